// The reply budget every request of a server draws on: what a request may take of it, what it
// holds until its reply is written, and what goes back.
#include "foundation/MemoryBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Holds what the budget has left but `left`, as other requests would, until it ends.
class OtherReplies
{
public:
    explicit OtherReplies(std::size_t left)
    {
        TMemoryBudget &budget = ReplyDataBudget();
        m_held = budget.Capacity() - budget.InUse() - left;
        EXPECT_TRUE(budget.TryTake(m_held));
    }
    ~OtherReplies() { ReplyDataBudget().Give(m_held); }

private:
    std::size_t m_held = 0;
};

} // namespace

TEST(ReplyMemory, ARequestTakesAtMostItsShareAndFindsTheBudgetSpentByOthers)
{
    const std::size_t base = ReplyDataBudget().InUse();
    const struct
    {
        const char *what;
        std::size_t othersLeave; // 0: nobody else holds anything
        std::size_t first;
        std::size_t second;
        ReplyMemory::TTake expected;
    } cases[] = {
        {"well within its share", 0, 10 * kMiB, 10 * kMiB, ReplyMemory::TTake::Taken},
        {"up to its share", 0, ReplyMemory::kMaxShare - kMiB, kMiB, ReplyMemory::TTake::Taken},
        {"beyond its share, in two takes", 0, ReplyMemory::kMaxShare - kMiB, 2 * kMiB, ReplyMemory::TTake::TooLarge},
        {"beyond its share at once", 0, 0, ReplyMemory::kMaxShare + 1, ReplyMemory::TTake::TooLarge},
        {"more than others leave", 4 * kMiB, 3 * kMiB, 2 * kMiB, ReplyMemory::TTake::Busy},
        {"what others leave", 4 * kMiB, 3 * kMiB, kMiB, ReplyMemory::TTake::Taken},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<OtherReplies> others;
        if (c.othersLeave > 0)
            others.emplace(c.othersLeave);
        const std::size_t before = ReplyDataBudget().InUse();
        {
            const ProcessMemory::TRequestScope request;
            TReplyLease stream;
            TReplyLease rows;
            EXPECT_EQ(stream.Take(c.first), ReplyMemory::TTake::Taken);
            EXPECT_EQ(rows.Take(c.second), c.expected);
            // A refusal takes nothing.
            EXPECT_EQ(rows.Taken(), c.expected == ReplyMemory::TTake::Taken ? c.second : 0);
        }
        EXPECT_EQ(ReplyDataBudget().InUse(), before) << "a request gives back all it took";
    }
    EXPECT_EQ(ReplyDataBudget().InUse(), base);
}

TEST(ReplyMemory, WhatIsHandedToTheReplyIsHeldUntilTheRequestEndsAndTheRestGoesBackAtOnce)
{
    const std::size_t base = ReplyDataBudget().InUse();
    {
        const ProcessMemory::TRequestScope request;
        {
            TReplyLease stream;
            ASSERT_EQ(stream.Take(8 * kMiB), ReplyMemory::TTake::Taken);
            stream.HandToReply();
            EXPECT_EQ(stream.Taken(), 0u);
        }
        EXPECT_EQ(ReplyDataBudget().InUse(), base + 8 * kMiB) << "the stream travels on in the reply";
        {
            TReplyLease rows;
            ASSERT_EQ(rows.Take(4 * kMiB), ReplyMemory::TTake::Taken);
            EXPECT_EQ(ReplyDataBudget().InUse(), base + 12 * kMiB);
            rows.Release();
            EXPECT_EQ(ReplyDataBudget().InUse(), base + 8 * kMiB) << "rows read and closed go back";
        }
        // What is held counts toward the share.
        TReplyLease more;
        EXPECT_EQ(more.Take(ReplyMemory::kMaxShare - 4 * kMiB), ReplyMemory::TTake::TooLarge);
    }
    EXPECT_EQ(ReplyDataBudget().InUse(), base);
}

TEST(ReplyMemory, OutsideARequestOnlyCountsAndRequestsOnOtherThreadsShareOneBudget)
{
    const std::size_t base = ReplyDataBudget().InUse();
    TReplyLease tool;
    EXPECT_EQ(tool.Take(ReplyMemory::kMaxShare + kMiB), ReplyMemory::TTake::Taken);
    EXPECT_EQ(ReplyDataBudget().InUse(), base) << "work outside a request draws on no budget";
    tool.Release();

    // Two requests at once, each within its share, together beyond what others left.
    const OtherReplies others(10 * kMiB);
    ReplyMemory::TTake first = ReplyMemory::TTake::Busy;
    ReplyMemory::TTake second = ReplyMemory::TTake::Busy;
    std::atomic<int> taken{0};
    const auto serve = [&](ReplyMemory::TTake &answer, bool firstOne) {
        const ProcessMemory::TRequestScope request;
        TReplyLease stream;
        if (firstOne) {
            answer = stream.Take(6 * kMiB);
            ++taken;
            while (taken < 2)
                std::this_thread::yield();
        } else {
            while (taken < 1)
                std::this_thread::yield();
            answer = stream.Take(6 * kMiB);
            ++taken;
        }
    };
    std::thread one(serve, std::ref(first), true);
    std::thread two(serve, std::ref(second), false);
    one.join();
    two.join();
    EXPECT_EQ(first, ReplyMemory::TTake::Taken);
    EXPECT_EQ(second, ReplyMemory::TTake::Busy);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// glibc's own cap is eight arenas per core; a server's pool has more threads than that on a
// small machine.
TEST(ProcessMemory, ThreadsAllocatingAtOnceEachHaveAnArenaOfTheirOwn)
{
    ProcessMemory::LimitRetention();
    const int threads = std::min(8 * int(std::max(1u, std::thread::hardware_concurrency())) + 16,
                                 ProcessMemory::kMaxArenas - 8);
    std::atomic<int> allocated{0};
    std::atomic<bool> done{false};
    // Kept where the compiler must assume they are used, so the allocations stay.
    std::vector<void *> blocks(std::size_t(threads), nullptr);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            blocks[std::size_t(t)] = std::malloc(64 * 1024);
            ++allocated;
            while (!done)
                std::this_thread::yield();
        });
    while (allocated < threads)
        std::this_thread::yield();
    char *text = nullptr;
    std::size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    ASSERT_NE(out, nullptr);
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, length);
    std::free(text);
    done = true;
    for (auto &thread : running)
        thread.join();
    for (void *block : blocks)
        std::free(block);
    int arenas = 0;
    for (auto at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1))
        ++arenas;
    EXPECT_GT(arenas, threads);
}
#endif

// A producer that writes a reply to a device (a PDF writer, a text) draws on the reply budget
// before each growth: beyond what is left its write fails and says why, taking nothing more;
// what it wrote is held for the reply until the request ends.
TEST(ReplyMemory, AReplyWrittenToADeviceDrawsOnTheBudgetBeforeItGrows)
{
    const std::size_t base = ReplyDataBudget().InUse();
    const QByteArray piece(256 * 1024, 'p');
    {
        const ProcessMemory::TRequestScope request;
        const OtherReplies others(4 * kMiB);
        TReplyBuffer out;
        int written = 0;
        while (out.write(piece) == piece.size())
            ++written;
        EXPECT_EQ(out.Refusal(), ReplyMemory::TTake::Busy);
        EXPECT_EQ(out.errorString(), ReplyMemory::RefusalText(ReplyMemory::TTake::Busy));
        EXPECT_GT(written, 0);
        EXPECT_LE(std::size_t(written) * std::size_t(piece.size()), 4 * kMiB) << "nothing beyond what was left";
        EXPECT_EQ(out.write(piece), -1) << "a refused buffer stays refused";
    }
    EXPECT_EQ(ReplyDataBudget().InUse(), base);
    {
        const ProcessMemory::TRequestScope request;
        QByteArray bytes;
        {
            TReplyBuffer out;
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(out.write(piece), piece.size());
            bytes = out.Take();
        }
        EXPECT_EQ(bytes.size(), 16 * piece.size());
        EXPECT_GE(ReplyDataBudget().InUse(), base + 4 * kMiB) << "held for the reply";
    }
    EXPECT_EQ(ReplyDataBudget().InUse(), base);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {

std::size_t ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

// glibc keeps the free top of a thread's own arena for as long as it stays below the trim
// threshold the server sets, and malloc_trim leaves it alone: a large request gives its thread's
// back as it ends.
TEST(ProcessMemory, ALargeRequestGivesItsThreadsFreedMemoryBackAsItEnds)
{
    ProcessMemory::LimitRetention();
    // Within one of the arena's heaps (64 MiB): a heap freed whole would go back by itself.
    constexpr std::size_t kBlocks = 24 * 1024;
    constexpr std::size_t kBlock = 1024;
    std::size_t freed = 0;
    std::size_t ended = 0;
    std::thread([&] {
        {
            const ProcessMemory::TRequestScope request;
            ProcessMemory::MarkRequestLarge();
            std::vector<char *> blocks;
            blocks.reserve(kBlocks);
            for (std::size_t i = 0; i < kBlocks; ++i) {
                blocks.push_back(static_cast<char *>(std::malloc(kBlock)));
                std::memset(blocks.back(), 1, kBlock);
            }
            for (char *block : blocks)
                std::free(block);
            ProcessMemory::ReturnFreed();
            freed = ResidentBytes();
        }
        ended = ResidentBytes();
    }).join();
    EXPECT_GT(freed, ended + kBlocks * kBlock / 2) << "freed " << freed << " bytes resident, then " << ended;
}
#endif
