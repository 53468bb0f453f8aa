#include "remoting/ROSessionManager.h"

#include "remoting/ROErrors.h"

#include <algorithm>
#include <functional>

std::optional<TvoUser> TROSession::User() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

void TROSession::SetUser(const TvoUser &user)
{
    std::lock_guard lock(m_mutex);
    m_user = user;
}

void TROSession::ClearUser()
{
    std::lock_guard lock(m_mutex);
    m_user.reset();
}

TROInMemorySessionManager::TROInMemorySessionManager(ROClock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return std::chrono::steady_clock::now(); };
}

void TROInMemorySessionManager::SetIdleTimeout(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_idleTimeout = timeout;
}

void TROInMemorySessionManager::SetMaxSessions(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    m_maxSessions = std::max<std::size_t>(count, 1);
}

void TROInMemorySessionManager::SetExpiredHandler(std::function<void(const QList<QUuid> &)> handler)
{
    std::unique_lock lock(m_mutex);
    m_expiredHandler = std::move(handler);
}

bool TROInMemorySessionManager::IdleTooLong(const Entry &entry, TimePoint now) const
{
    const TimePoint lastUse{TimePoint::duration(entry.LastUse.load(std::memory_order_relaxed))};
    return now - lastUse >= m_idleTimeout;
}

bool TROInMemorySessionManager::Use(Entry &entry, TimePoint now)
{
    // An idle session is not revived by a late request.
    if (IdleTooLong(entry, now))
        return false;
    // Requests of one session may read the clock in one order and get here in the other.
    const TimePoint::rep at = now.time_since_epoch().count();
    TimePoint::rep seen = entry.LastUse.load(std::memory_order_relaxed);
    while (seen < at && !entry.LastUse.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
    }
    entry.Serial.store(m_useSerial.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

std::shared_ptr<TROSession> TROInMemorySessionManager::UseShared(const QUuid &id, TimePoint now)
{
    std::shared_lock lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end() || !Use(it->second, now))
        return nullptr;
    return it->second.Session;
}

QList<QUuid> TROInMemorySessionManager::ExpireLocked(TimePoint now)
{
    std::vector<std::map<QUuid, Entry>::iterator> idle;
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        if (IdleTooLong(it->second, now))
            idle.push_back(it);
    // The longest idle first.
    std::sort(idle.begin(), idle.end(), [](const auto &a, const auto &b) {
        return a->second.Serial.load(std::memory_order_relaxed) < b->second.Serial.load(std::memory_order_relaxed);
    });
    QList<QUuid> expired;
    for (const auto it : idle) {
        expired.append(it->first);
        m_sessions.erase(it);
    }
    return expired;
}

void TROInMemorySessionManager::Notify(const QList<QUuid> &expired)
{
    if (expired.isEmpty())
        return;
    std::function<void(const QList<QUuid> &)> handler;
    {
        std::shared_lock lock(m_mutex);
        handler = m_expiredHandler;
    }
    if (handler)
        handler(expired);
}

std::map<QUuid, TROInMemorySessionManager::Entry>::iterator
TROInMemorySessionManager::UseLocked(const QUuid &id, TimePoint now, QList<QUuid> &expired)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end() || Use(it->second, now))
        return it;
    expired.append(id);
    m_sessions.erase(it);
    return m_sessions.end();
}

std::shared_ptr<TROSession> TROInMemorySessionManager::Touch(const QUuid &id)
{
    const auto now = m_clock();
    if (std::shared_ptr<TROSession> known = UseShared(id, now))
        return known;
    std::shared_ptr<TROSession> session;
    QList<QUuid> expired;
    {
        std::unique_lock lock(m_mutex);
        auto it = UseLocked(id, now, expired);
        if (it == m_sessions.end()) {
            if (m_sessions.size() >= m_maxSessions)
                expired.append(ExpireLocked(now));
            if (m_sessions.size() >= m_maxSessions) {
                // Still full: the session idle longest among those without a user makes room.
                using Candidate = std::pair<std::uint64_t, std::map<QUuid, Entry>::iterator>;
                std::vector<Candidate> byUse;
                byUse.reserve(m_sessions.size());
                for (auto candidate = m_sessions.begin(); candidate != m_sessions.end(); ++candidate)
                    byUse.emplace_back(candidate->second.Serial.load(std::memory_order_relaxed), candidate);
                const auto later = [](const Candidate &a, const Candidate &b) { return a.first > b.first; };
                std::make_heap(byUse.begin(), byUse.end(), later);
                while (m_sessions.size() >= m_maxSessions && !byUse.empty()) {
                    std::pop_heap(byUse.begin(), byUse.end(), later);
                    const auto candidate = byUse.back().second;
                    byUse.pop_back();
                    if (candidate->second.Session->User())
                        continue;
                    expired.append(candidate->first);
                    m_sessions.erase(candidate);
                }
            }
            if (m_sessions.size() < m_maxSessions) {
                const std::uint64_t serial = m_useSerial.fetch_add(1, std::memory_order_relaxed) + 1;
                it = m_sessions.try_emplace(id, std::make_shared<TROSession>(id), now, serial).first;
            }
        }
        if (it != m_sessions.end())
            session = it->second.Session;
    }
    Notify(expired);
    if (!session)
        throw EROException(QStringLiteral("EROSessionLimit"),
                           QStringLiteral("The server holds %1 sessions; no new one can start").arg(m_maxSessions));
    return session;
}

std::shared_ptr<TROSession> TROInMemorySessionManager::TouchKnown(const QUuid &id)
{
    const auto now = m_clock();
    if (std::shared_ptr<TROSession> known = UseShared(id, now))
        return known;
    // Unknown, or expired and to be dropped.
    std::shared_ptr<TROSession> session;
    QList<QUuid> expired;
    {
        std::unique_lock lock(m_mutex);
        const auto it = UseLocked(id, now, expired);
        if (it != m_sessions.end())
            session = it->second.Session;
    }
    Notify(expired);
    return session;
}

std::shared_ptr<TROSession> TROInMemorySessionManager::Find(const QUuid &id)
{
    const auto now = m_clock();
    std::shared_lock lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end() || IdleTooLong(it->second, now))
        return nullptr;
    return it->second.Session;
}

QList<QUuid> TROInMemorySessionManager::SessionIDs()
{
    const auto now = m_clock();
    std::shared_lock lock(m_mutex);
    QList<QUuid> ids;
    for (const auto &[id, entry] : m_sessions)
        if (!IdleTooLong(entry, now))
            ids.append(id);
    return ids;
}

std::vector<std::shared_ptr<TROSession>> TROInMemorySessionManager::LiveSessions()
{
    const auto now = m_clock();
    std::shared_lock lock(m_mutex);
    std::vector<std::shared_ptr<TROSession>> live;
    live.reserve(m_sessions.size());
    for (const auto &[id, entry] : m_sessions)
        if (!IdleTooLong(entry, now))
            live.push_back(entry.Session);
    return live;
}

QList<QUuid> TROInMemorySessionManager::ExpireIdle()
{
    QList<QUuid> expired;
    {
        std::unique_lock lock(m_mutex);
        expired = ExpireLocked(m_clock());
    }
    Notify(expired);
    return expired;
}

void TROInMemorySessionManager::Sweep()
{
    const auto now = m_clock();
    const auto due = [this, now] {
        return now - TimePoint(TimePoint::duration(m_lastSweep.load(std::memory_order_relaxed))) >= std::chrono::seconds(1);
    };
    // Asked at every request: only the request that finds a sweep due takes the lock.
    if (!due())
        return;
    QList<QUuid> expired;
    {
        std::unique_lock lock(m_mutex);
        if (!due())
            return;
        m_lastSweep.store(now.time_since_epoch().count(), std::memory_order_relaxed);
        expired = ExpireLocked(now);
    }
    Notify(expired);
}
