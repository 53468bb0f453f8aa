#include "foundation/CallerShares.h"

#include "foundation/RequestScope.h"

#include <algorithm>
#include <tuple>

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
    m_changed.notify_all();
}

// Callers that hold their share wait out of line; of the others the one holding fewest goes
// first, so a caller with many requests waiting cannot keep one with few out. A request without
// a caller holds nothing of a share: it goes first.
bool TCallerShares::FirstInLineLocked(const Waiter &waiter) const
{
    const auto held = [this](const Waiter &w) { return w.Who->empty() ? 0 : m_callers.at(*w.Who).Held; };
    const std::size_t mine = held(waiter);
    if (!waiter.Who->empty() && mine >= m_share)
        return false;
    for (const Waiter &other : m_waiting) {
        if (other.Serial == waiter.Serial)
            continue;
        const std::size_t theirs = held(other);
        if (!other.Who->empty() && theirs >= m_share)
            continue;
        if (std::tie(theirs, other.Serial) < std::tie(mine, waiter.Serial))
            return false;
    }
    return true;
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
    Caller *own = caller.empty() ? nullptr : &m_callers[caller];
    const auto waiter = m_waiting.insert(m_waiting.end(), Waiter{&caller, ++m_serial});
    if (own)
        ++own->Waiting;
    const auto leave = [&](TTake answer) {
        m_waiting.erase(waiter);
        if (own) {
            --own->Waiting;
            if (answer == TTake::Taken)
                ++own->Held;
            ForgetIfIdleLocked(caller);
        }
        if (answer == TTake::Taken)
            ++m_held;
        // Whoever is first in line now may have a place.
        m_changed.notify_all();
        return answer;
    };
    for (bool first = true;; first = false) {
        if (stop && stop())
            return leave(TTake::Stopped);
        if (m_held < m_places && FirstInLineLocked(*waiter))
            return leave(TTake::Taken);
        if (first && ((own && own->Waiting > m_maxWaitingPerCaller) || m_waiting.size() > m_maxWaiting))
            return leave(TTake::NoRoom);
        if (QorRequest::ClientGone())
            return leave(TTake::ClientGone);
        const bool full = own && own->Held >= m_share;
        const auto moved = std::max(since, full ? own->LastGiven : m_lastGiven);
        const auto now = Clock::now();
        if (now - moved >= patience)
            return leave(full ? TTake::CallerFull : TTake::TimedOut);
        m_changed.wait_until(lock, std::min(moved + patience, now + kClientWatch));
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
    m_changed.notify_all();
}

void TCallerShares::WakeAll()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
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
