// The check point of long work for a request: it ends the work once the client has gone, asks
// the client seldom, and does nothing outside a request.
#include "foundation/RequestScope.h"
#include "testsupport/ClientHangUp.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;
using kestrova::test::ThreadCpu;

// Calls the check point in a tight loop for that much processor time; how many calls it made.
long long Spin(std::chrono::nanoseconds cpu)
{
    long long calls = 0;
    for (const auto start = ThreadCpu(); ThreadCpu() - start < cpu; ++calls)
        QorRequest::ThrowIfClientGone();
    return calls;
}

} // namespace

TEST(RequestCheckPoint, AsksTheClientAtMostOncePerIntervalAndThrowsFromTheFirstCallAfterItWent)
{
    std::atomic<int> asked{0};
    std::atomic<bool> gone{false};
    const QorRequest::TClientWatchScope watch([&] {
        ++asked;
        return gone.load();
    });
    const auto started = std::chrono::steady_clock::now();
    const long long calls = Spin(200ms);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GT(calls, 1000);
    // One ask per interval of the clock, and one more for the coarse clock's step.
    EXPECT_LE(asked.load(), elapsed / QorRequest::kClientCheckInterval + 2) << calls << " calls";

    gone = true;
    const auto cpuAtHangUp = ThreadCpu();
    EXPECT_THROW(Spin(10s), QorRequest::EClientGone);
    EXPECT_LT(ThreadCpu() - cpuAtHangUp, 200ms);
    // Gone stays gone, without asking again.
    const int asks = asked;
    EXPECT_THROW(QorRequest::ThrowIfClientGone(), QorRequest::EClientGone);
    EXPECT_EQ(asked.load(), asks);
}

TEST(RequestCheckPoint, NeverThrowsOutsideARequestNorWhileTheWatchIsSetAside)
{
    EXPECT_NO_THROW(Spin(50ms));
    const QorRequest::TClientWatchScope watch([] { return true; });
    {
        // An error reply is built this way: nothing stops it.
        const QorRequest::TClientWatchScope unwatched({});
        EXPECT_NO_THROW(Spin(50ms));
    }
    EXPECT_THROW(Spin(10s), QorRequest::EClientGone);
}
