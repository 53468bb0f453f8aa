// Places that the requests of many callers share (database connections, download slots), and
// what one caller (QorRequest::Caller(): a user, or an address before log-on) may hold of them
// at once. A request that finds no place for its caller waits; a place that comes free goes to
// the waiting request whose caller holds the fewest, the earliest of those: one caller's excess
// requests queue behind his own and never take a place another caller waits for. Work without
// a caller (start-up, tools, a request's second place) is held to the places alone.
// Only as many waiting requests are woken as places came free, and a request that arrives while
// the woken one is still on its way takes the place when its caller holds no more than the
// woken one's: a busy machine's delay in running a woken thread never leaves a place unused.
#pragma once

#include "foundation/FoundationExport.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

class FOUNDATION_EXPORT TCallerShares
{
public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
    // How often a waiting request looks whether its client is still there.
    static constexpr std::chrono::milliseconds kClientWatch{250};

    enum class TTake {
        Taken,
        NoRoom,     // as many requests wait already as may, of the caller or in all
        TimedOut,   // no place the request waits for came free within its patience
        CallerFull, // the same, while the caller held his whole share
        ClientGone, // the request's client hung up
        Stopped,    // the stop asked for says so
    };

    // share: what one caller may hold; maxWaitingPerCaller and maxWaiting: how many requests
    // may wait for a place, of one caller and in all (beyond them one is answered NoRoom at once).
    TCallerShares(std::size_t places, std::size_t share, std::size_t maxWaitingPerCaller = kUnbounded,
                  std::size_t maxWaiting = kUnbounded);
    TCallerShares(const TCallerShares &) = delete;
    TCallerShares &operator=(const TCallerShares &) = delete;

    // Holders beyond new limits keep their places; no one new gets one until they fit.
    void SetLimits(std::size_t places, std::size_t share);

    // A place for the caller, waiting as long as places the request waits for keep coming free:
    // it gives up once none came free within patience (one of the caller's own while he holds
    // his share, else any). stop is asked whenever the waiting request wakes (WakeAll wakes it).
    TTake Take(const std::string &caller, std::chrono::milliseconds patience, const std::function<bool()> &stop = {});
    void Give(const std::string &caller);
    void WakeAll();

    std::size_t Places() const;
    std::size_t Share() const;
    std::size_t Held() const;
    std::size_t HeldBy(const std::string &caller) const;
    std::size_t Waiting() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Caller
    {
        std::size_t Held = 0;
        std::size_t Waiting = 0;
        Clock::time_point LastGiven;
    };
    struct Waiter
    {
        const std::string *Who;
        std::uint64_t Serial;
        std::condition_variable Woken;
    };

    // What the caller holds, and whether he may hold one more.
    std::size_t HeldLocked(const std::string &caller) const;
    bool BelowShareLocked(const std::string &caller) const;
    // Whether a request of the caller (a waiting one with its serial, or one arriving) may take a
    // free place now: no waiting request below its share stands before it, by fewer places held
    // or, among those that wait, by arriving earlier.
    bool MayTakeLocked(const std::string &caller, const Waiter *waiting) const;
    // Wakes the first waiting requests in line, as many as places are free.
    void WakeFirstLocked();
    void ForgetIfIdleLocked(const std::string &caller);

    mutable std::mutex m_mutex;
    std::size_t m_places;
    std::size_t m_share;
    const std::size_t m_maxWaitingPerCaller;
    const std::size_t m_maxWaiting;
    std::size_t m_held = 0;
    std::uint64_t m_serial = 0;
    Clock::time_point m_lastGiven;
    std::unordered_map<std::string, Caller> m_callers; // only those that hold or wait, the empty caller never
    std::list<Waiter> m_waiting;
};
