#include "foundation/CallerShares.h"

#include "foundation/RequestScope.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

TCallerShares::TCallerShares(std::size_t places, std::size_t share, std::size_t maxWaitingPerCaller, std::size_t maxWaiting)
    : m_places(places), m_share(std::max<std::size_t>(1, share)), m_maxWaitingPerCaller(maxWaitingPerCaller),
      m_maxWaiting(maxWaiting)
{
}

void TCallerShares::SetLimits(std::size_t places, std::size_t share)
{
    std::lock_guard lock(m_mutex);
    m_places = places;
    m_share = std::max<std::size_t>(1, share);
    WakeFirstLocked();
}

std::size_t TCallerShares::HeldLocked(const std::string &caller) const
{
    if (caller.empty())
        return 0;
    const auto it = m_callers.find(caller);
    return it == m_callers.end() ? 0 : it->second.Held;
}

bool TCallerShares::BelowShareLocked(const std::string &caller) const
{
    return caller.empty() || HeldLocked(caller) < m_share;
}

// Callers that hold their share wait out of line; of the others the one holding fewest goes
// first, so a caller with many requests waiting cannot keep one with few out. A request without
// a caller holds nothing of a share: it goes first.
bool TCallerShares::MayTakeLocked(const std::string &caller, const Waiter *waiting) const
{
    if (m_held >= m_places || !BelowShareLocked(caller))
        return false;
    const std::size_t mine = HeldLocked(caller);
    for (const Waiter &other : m_waiting) {
        if (&other == waiting || !BelowShareLocked(*other.Who))
            continue;
        const std::size_t theirs = HeldLocked(*other.Who);
        if (theirs < mine || (waiting && theirs == mine && other.Serial < waiting->Serial))
            return false;
    }
    return true;
}

void TCallerShares::WakeFirstLocked()
{
    if (m_held >= m_places || m_waiting.empty())
        return;
    std::vector<std::pair<std::size_t, Waiter *>> line;
    for (Waiter &waiter : m_waiting)
        if (BelowShareLocked(*waiter.Who))
            line.emplace_back(HeldLocked(*waiter.Who), &waiter);
    const std::size_t free = std::min(m_places - m_held, line.size());
    std::partial_sort(line.begin(), line.begin() + std::ptrdiff_t(free), line.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first, a.second->Serial) < std::tie(b.first, b.second->Serial);
    });
    for (std::size_t i = 0; i < free; ++i)
        line[i].second->Woken.notify_one();
}

void TCallerShares::ForgetIfIdleLocked(const std::string &caller)
{
    const auto it = m_callers.find(caller);
    if (it != m_callers.end() && it->second.Held == 0 && it->second.Waiting == 0)
        m_callers.erase(it);
}

TCallerShares::TTake TCallerShares::Take(const std::string &caller, std::chrono::milliseconds patience,
                                         const std::function<bool()> &stop)
{
    const auto since = Clock::now();
    std::unique_lock lock(m_mutex);
    const auto take = [&] {
        ++m_held;
        if (!caller.empty())
            ++m_callers[caller].Held;
        return TTake::Taken;
    };
    if ((!stop || !stop()) && MayTakeLocked(caller, nullptr))
        return take();

    Caller *own = caller.empty() ? nullptr : &m_callers[caller];
    const auto waiter = m_waiting.emplace(m_waiting.end());
    waiter->Who = &caller;
    waiter->Serial = ++m_serial;
    if (own)
        ++own->Waiting;
    const auto leave = [&](TTake answer) {
        m_waiting.erase(waiter);
        if (own)
            --own->Waiting;
        if (answer == TTake::Taken)
            take();
        else if (own)
            ForgetIfIdleLocked(caller);
        // Another in line may have become first.
        WakeFirstLocked();
        return answer;
    };
    if ((own && own->Waiting > m_maxWaitingPerCaller) || m_waiting.size() > m_maxWaiting)
        return leave(TTake::NoRoom);
    for (;;) {
        if (stop && stop())
            return leave(TTake::Stopped);
        if (MayTakeLocked(caller, &*waiter))
            return leave(TTake::Taken);
        if (QorRequest::ClientGone())
            return leave(TTake::ClientGone);
        const bool full = own && own->Held >= m_share;
        const auto moved = std::max(since, full ? own->LastGiven : m_lastGiven);
        const auto now = Clock::now();
        if (now - moved >= patience)
            return leave(full ? TTake::CallerFull : TTake::TimedOut);
        waiter->Woken.wait_until(lock, std::min(moved + patience, now + kClientWatch));
    }
}

void TCallerShares::Give(const std::string &caller)
{
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    if (m_held > 0)
        --m_held;
    m_lastGiven = now;
    if (!caller.empty()) {
        const auto it = m_callers.find(caller);
        if (it != m_callers.end()) {
            if (it->second.Held > 0)
                --it->second.Held;
            it->second.LastGiven = now;
            ForgetIfIdleLocked(caller);
        }
    }
    WakeFirstLocked();
}

void TCallerShares::WakeAll()
{
    std::lock_guard lock(m_mutex);
    for (Waiter &waiter : m_waiting)
        waiter.Woken.notify_one();
}

std::size_t TCallerShares::Places() const
{
    std::lock_guard lock(m_mutex);
    return m_places;
}

std::size_t TCallerShares::Share() const
{
    std::lock_guard lock(m_mutex);
    return m_share;
}

std::size_t TCallerShares::Held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t TCallerShares::HeldBy(const std::string &caller) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_callers.find(caller);
    return it == m_callers.end() ? 0 : it->second.Held;
}

std::size_t TCallerShares::Waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}
