// Client sessions of the server, kept in memory: one per client program (its GUID travels in
// every message), kept alive by any request, holding the user that logged on, and expiring after
// a time without requests. The clock is injectable so expiry can be tested without waiting.
#pragma once

#include "remoting/RemotingExport.h"
#include "remoting/RemotingLimits.h"

#include "foundation/uCommon.h"

#include <QList>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

using ROClock = std::function<std::chrono::steady_clock::time_point()>;

class REMOTING_EXPORT TROSession
{
public:
    explicit TROSession(const QUuid &id) : m_id(id) {}

    QUuid SessionID() const { return m_id; }
    // The user logged on in this session; none until the log-on service sets one.
    std::optional<TvoUser> User() const;
    void SetUser(const TvoUser &user);
    void ClearUser();

private:
    const QUuid m_id;
    mutable std::mutex m_mutex;
    std::optional<TvoUser> m_user;
};

class REMOTING_EXPORT TROInMemorySessionManager
{
public:
    explicit TROInMemorySessionManager(ROClock clock = {});

    // The session of the id, made when new, with its idle time restarted. At the maximum count
    // a new session takes the place of the longest-idle session nobody has logged on in; only
    // when every session has a user is it refused with EROSessionLimit.
    std::shared_ptr<TROSession> Touch(const QUuid &id);
    // The session of the id with its idle time restarted; null (and nothing made) when the id
    // has no session or it has expired.
    std::shared_ptr<TROSession> TouchKnown(const QUuid &id);
    // Null when unknown or expired; does not restart the idle time.
    std::shared_ptr<TROSession> Find(const QUuid &id);
    QList<QUuid> SessionIDs();
    // The sessions that have not expired.
    std::vector<std::shared_ptr<TROSession>> LiveSessions();
    // Drops every session idle for the timeout or longer and answers their ids.
    QList<QUuid> ExpireIdle();
    // ExpireIdle at most once a second (by the manager's clock): cheap enough for every request.
    void Sweep();
    void SetIdleTimeout(std::chrono::milliseconds timeout);
    void SetMaxSessions(std::size_t count);
    // Called with the ids of expired sessions (outside the manager's lock).
    void SetExpiredHandler(std::function<void(const QList<QUuid> &)> handler);

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Every request of every client touches its entry: the use is recorded in atomics under the
    // shared lock, so requests never wait for one another here; the exclusive lock is for
    // making and dropping sessions.
    struct Entry
    {
        Entry(std::shared_ptr<TROSession> session, TimePoint now, std::uint64_t serial)
            : Session(std::move(session)), LastUse(now.time_since_epoch().count()), Serial(serial)
        {
        }
        std::shared_ptr<TROSession> Session;
        std::atomic<TimePoint::rep> LastUse;
        std::atomic<std::uint64_t> Serial; // of the last use: the lowest is the longest idle
    };

    // Restarts the entry's idle time; false (and nothing changed) when it has expired.
    bool Use(Entry &entry, TimePoint now);
    // The id's live session with its idle time restarted, under the shared lock; null when it
    // is unknown or has expired.
    std::shared_ptr<TROSession> UseShared(const QUuid &id, TimePoint now);
    // Finds the id's session, dropping it (into expired) when it has been idle too long, and
    // restarts its idle time.
    std::map<QUuid, Entry>::iterator UseLocked(const QUuid &id, TimePoint now, QList<QUuid> &expired);
    bool IdleTooLong(const Entry &entry, TimePoint now) const;
    QList<QUuid> ExpireLocked(TimePoint now);
    void Notify(const QList<QUuid> &expired);

    ROClock m_clock;
    std::shared_mutex m_mutex;
    std::map<QUuid, Entry> m_sessions;
    std::atomic<std::uint64_t> m_useSerial{0};
    std::chrono::milliseconds m_idleTimeout = RemotingLimits::kSessionIdleTimeout;
    std::function<void(const QList<QUuid> &)> m_expiredHandler;
    std::atomic<TimePoint::rep> m_lastSweep{0};
    std::size_t m_maxSessions = RemotingLimits::kMaxSessions;
};
