// Work done for a client that hangs up, measured in this thread's processor time: other
// programs' load slows the clock, not the work, so the figures hold on a busy machine.
#pragma once

#include "foundation/RequestScope.h"

#include <chrono>
#include <functional>
#include <thread>

#include <time.h>

namespace kestrova::test {

// The processor time this thread has used.
inline std::chrono::nanoseconds ThreadCpu()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct HangUpOutcome
{
    bool Ended = false;                  // the work stopped with EClientGone
    std::chrono::nanoseconds CpuAfter{}; // processor time it went on for after the hang-up
};

// Runs the work on this thread as a request whose client hangs up once the work has used
// `before` of processor time.
inline HangUpOutcome RunUntilHangUp(std::chrono::nanoseconds before, const std::function<void()> &work)
{
    const std::chrono::nanoseconds start = ThreadCpu();
    const QorRequest::TClientWatchScope watch([&] { return ThreadCpu() - start >= before; });
    HangUpOutcome outcome;
    try {
        work();
    } catch (const QorRequest::EClientGone &) {
        outcome.Ended = true;
    }
    outcome.CpuAfter = ThreadCpu() - start - before;
    return outcome;
}

// Runs the work as a request whose client hung up before it started; the first check point
// reached throws EClientGone.
inline void RunAfterHangUp(const std::function<void()> &work)
{
    const QorRequest::TClientWatchScope watch([] { return true; });
    // The check point asks the client only once an interval has passed since the request began.
    std::this_thread::sleep_for(QorRequest::kClientCheckInterval + std::chrono::milliseconds(10));
    work();
}

} // namespace kestrova::test
