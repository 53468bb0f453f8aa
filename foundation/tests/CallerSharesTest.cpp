// Places shared among callers: what one caller may hold, who waits, to whom a place that comes
// free goes, and when a waiting request gives up.
#include "foundation/CallerShares.h"
#include "foundation/RequestScope.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TTake = TCallerShares::TTake;

// Requests that wait on threads of their own, and the order in which they were answered.
class Requests
{
public:
    explicit Requests(TCallerShares &shares) : m_shares(shares) {}
    ~Requests()
    {
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Starts a request and returns once it waits.
    void Start(const std::string &caller, std::chrono::milliseconds patience = 30s)
    {
        const std::size_t waiting = m_shares.Waiting();
        m_threads.emplace_back([this, caller, patience] {
            const TTake answer = m_shares.Take(caller, patience);
            std::lock_guard lock(m_mutex);
            m_answers.push_back({caller, answer});
        });
        while (m_shares.Waiting() == waiting)
            std::this_thread::yield();
    }

    // Waits until that many requests were answered; the callers in the order they were, with
    // their answers.
    std::vector<std::pair<std::string, TTake>> Answered(std::size_t count)
    {
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_answers.size() >= count)
                    return m_answers;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    TCallerShares &m_shares;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, TTake>> m_answers;
};

// A walk through four places of which one caller holds at most two; a request that would wait
// answers at once (no patience), saying why it would.
TEST(CallerShares, ACallerHoldsAtMostHisShareAndTheRestStaysForTheOthers)
{
    TCallerShares shares(4, 2);
    const struct
    {
        const char *what;
        bool take; // else give
        std::string caller;
        TTake answer;
    } steps[] = {
        {"a first place", true, "user anna", TTake::Taken},
        {"her second", true, "user anna", TTake::Taken},
        {"her third is past her share", true, "user anna", TTake::CallerFull},
        {"another caller's", true, "address 10.0.0.7", TTake::Taken},
        {"work without a caller is held to the places alone", true, "", TTake::Taken},
        {"every place is taken", true, "user bert", TTake::TimedOut},
        {"even without a caller", true, "", TTake::TimedOut},
        {"one of hers comes back", false, "user anna", TTake::Taken},
        {"so another caller gets it", true, "user bert", TTake::Taken},
        {"hers back again", false, "user anna", TTake::Taken},
        {"she holds one again", true, "user anna", TTake::Taken},
        {"and all four are taken", true, "user anna", TTake::TimedOut},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.take)
            EXPECT_EQ(shares.Take(step.caller, 0ms), step.answer);
        else
            shares.Give(step.caller);
    }
    EXPECT_EQ(shares.Held(), 4u);
    EXPECT_EQ(shares.HeldBy("user anna"), 1u);
    EXPECT_EQ(shares.HeldBy("user bert"), 1u);
}

// A place that comes free goes to the waiting caller who holds the fewest, however late he came;
// among equals the earliest goes first, and a caller at his share waits out of line.
TEST(CallerShares, AFreePlaceGoesToTheWaitingCallerWhoHoldsTheFewest)
{
    TCallerShares shares(3, 2);
    ASSERT_EQ(shares.Take("anna", 0ms), TTake::Taken);
    ASSERT_EQ(shares.Take("anna", 0ms), TTake::Taken);
    ASSERT_EQ(shares.Take("bert", 0ms), TTake::Taken);
    Requests requests(shares);
    requests.Start("anna"); // at her share
    requests.Start("bert"); // holds one
    requests.Start("cora"); // holds none, came last
    shares.Give("anna");
    // One who arrives now holding more than a waiting caller does not take the place from her,
    // whether or not she has woken yet.
    EXPECT_EQ(shares.Take("bert", 0ms), TTake::TimedOut);
    EXPECT_EQ(requests.Answered(1).back().first, "cora");
    shares.Give("anna"); // anna holds one of hers, bert one: the earlier goes first
    EXPECT_EQ(requests.Answered(2).back().first, "anna");
    shares.Give("bert");
    EXPECT_EQ(requests.Answered(3).back().first, "bert");
    for (const auto &[caller, answer] : requests.Answered(3))
        EXPECT_EQ(answer, TTake::Taken) << caller;
}

// A caller at his share queues behind his own: he gives up only when none of his own came back
// within his patience, whatever others give back meanwhile.
TEST(CallerShares, ACallerAtHisShareGivesUpOnlyWhenHisOwnStoppedComingBack)
{
    constexpr auto kPatience = 600ms;
    TCallerShares shares(4, 2);
    ASSERT_EQ(shares.Take("anna", 0ms), TTake::Taken);
    ASSERT_EQ(shares.Take("anna", 0ms), TTake::Taken);
    ASSERT_EQ(shares.Take("bert", 0ms), TTake::Taken);
    Requests requests(shares);
    requests.Start("anna", kPatience);
    requests.Start("anna", kPatience);
    std::this_thread::sleep_for(kPatience / 2);
    shares.Give("bert"); // not hers: counts nothing for her
    shares.Give("anna");
    QElapsedTimer sinceHers;
    sinceHers.start();
    const auto answers = requests.Answered(2);
    EXPECT_EQ(answers[0].second, TTake::Taken);
    EXPECT_EQ(answers[1].second, TTake::CallerFull);
    // Its patience restarted when one of hers came back.
    EXPECT_GE(sinceHers.elapsed(), std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count() - 20);
    EXPECT_EQ(shares.HeldBy("anna"), 2u);
}

TEST(CallerShares, WaitingIsBoundedPerCallerAndInAll)
{
    TCallerShares shares(2, 1, 1, 2);
    ASSERT_EQ(shares.Take("anna", 0ms), TTake::Taken);
    ASSERT_EQ(shares.Take("bert", 0ms), TTake::Taken);
    Requests requests(shares);
    requests.Start("anna", 2s);
    EXPECT_EQ(shares.Take("anna", 2s), TTake::NoRoom) << "her second waiting request";
    requests.Start("bert", 2s);
    EXPECT_EQ(shares.Take("cora", 2s), TTake::NoRoom) << "a third waiting request in all";
    shares.Give("anna");
    shares.Give("bert");
    for (const auto &[caller, answer] : requests.Answered(2))
        EXPECT_EQ(answer, TTake::Taken) << caller;
}

// A waiting request ends when its client hangs up, or when the owner of the places stops.
TEST(CallerShares, AWaitEndsWithItsClientOrWhenStopped)
{
    TCallerShares shares(1, 1);
    ASSERT_EQ(shares.Take("anna", 0ms), TTake::Taken);
    std::atomic<bool> gone{false};
    std::atomic<bool> stopping{false};
    TTake hungUp = TTake::Taken;
    TTake stopped = TTake::Taken;
    std::thread client([&] {
        const QorRequest::TClientWatchScope watch([&] { return gone.load(); });
        hungUp = shares.Take("bert", 30s);
    });
    std::thread stop([&] { stopped = shares.Take("cora", 30s, [&] { return stopping.load(); }); });
    while (shares.Waiting() < 2)
        std::this_thread::yield();
    QElapsedTimer since;
    since.start();
    gone = true;
    client.join();
    EXPECT_EQ(hungUp, TTake::ClientGone);
    EXPECT_LT(since.elapsed(), 5000);
    stopping = true;
    shares.WakeAll();
    stop.join();
    EXPECT_EQ(stopped, TTake::Stopped);
    EXPECT_EQ(shares.Waiting(), 0u);
    EXPECT_EQ(shares.Held(), 1u);
}

} // namespace
