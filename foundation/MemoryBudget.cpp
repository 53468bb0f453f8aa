#include "foundation/MemoryBudget.h"

#include <QLocale>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

bool TMemoryBudget::TryTake(std::size_t bytes)
{
    std::size_t used = m_inUse.load(std::memory_order_relaxed);
    do {
        if (used > m_capacity || bytes > m_capacity - used)
            return false;
    } while (!m_inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void TMemoryBudget::Give(std::size_t bytes)
{
    m_inUse.fetch_sub(bytes, std::memory_order_relaxed);
}

TMemoryBudget &PeerDataBudget()
{
    static TMemoryBudget budget(kPeerDataBudget);
    return budget;
}

TMemoryBudget &ReplyDataBudget()
{
    static TMemoryBudget budget(kReplyDataBudget);
    return budget;
}

TMemoryLease::~TMemoryLease()
{
    // Most leases of small requests never draw: the shared counter is left alone then.
    if (m_budget && m_taken > 0)
        m_budget->Give(m_taken);
}

bool TMemoryLease::Take(std::size_t bytes)
{
    if (!m_budget) {
        m_pending += bytes;
        return true;
    }
    if (m_pending + bytes < kStep) {
        m_pending += bytes;
        return true;
    }
    if (!m_budget->TryTake(m_pending + bytes))
        return false;
    m_taken += m_pending + bytes;
    m_pending = 0;
    return true;
}

void TMemoryLease::MoveTo(TMemoryLease &other)
{
    assert(other.m_budget == m_budget);
    other.m_taken += m_taken;
    other.m_pending += m_pending;
    m_taken = m_pending = 0;
    // Gathered small amounts are drawn once they make a step; what does not fit stays counted.
    (void)other.Take(0);
}

// ---------------------------------------------------------------- reply memory

namespace {
thread_local ReplyMemory::TRequestReply *t_reply = nullptr;
thread_local std::uint64_t t_replySerial = 0;
thread_local bool t_requestLarge = false;
} // namespace

QString ReplyMemory::RefusalText(TTake refusal, std::size_t limit)
{
    if (refusal == TTake::TooLarge)
        return QStringLiteral("The data asked for would take more than %1; ask for fewer rows or columns")
            .arg(QLocale::c().formattedDataSize(qint64(limit), 0));
    return QStringLiteral("Too much data is being sent at once; try again later");
}

ReplyMemory::TRequestReply::TRequestReply() : Held(&ReplyDataBudget()), Serial(++t_replySerial)
{
}

TReplyLease::~TReplyLease()
{
    Release();
}

ReplyMemory::TRequestReply *TReplyLease::Request() const
{
    // The request of the first take, while it is still served on this thread.
    return m_request && m_request == t_reply && m_request->Serial == m_serial ? m_request : nullptr;
}

ReplyMemory::TTake TReplyLease::Take(std::size_t bytes)
{
    if (!m_lease) {
        m_request = t_reply;
        m_serial = m_request ? m_request->Serial : 0;
        m_lease.emplace(m_request ? &ReplyDataBudget() : nullptr);
    }
    ReplyMemory::TRequestReply *request = Request();
    if (request && (request->Taken > ReplyMemory::kMaxShare || bytes > ReplyMemory::kMaxShare - request->Taken))
        return ReplyMemory::TTake::TooLarge;
    if (!m_lease->Take(bytes))
        return ReplyMemory::TTake::Busy;
    m_taken += bytes;
    if (request) {
        request->Taken += bytes;
        if (request->Taken >= ProcessMemory::kReturnAfterBytes)
            t_requestLarge = true;
    }
    return ReplyMemory::TTake::Taken;
}

void TReplyLease::Release()
{
    if (ReplyMemory::TRequestReply *request = Request())
        request->Taken -= m_taken;
    m_lease.reset();
    m_request = nullptr;
    m_taken = 0;
}

void TReplyLease::HandToReply()
{
    ReplyMemory::TRequestReply *request = Request();
    if (!request) {
        Release();
        return;
    }
    m_lease->MoveTo(request->Held);
    m_lease.reset();
    m_request = nullptr;
    m_taken = 0;
}

// ---------------------------------------------------------------- reply buffer

TReplyBuffer::TReplyBuffer()
{
    open(QIODevice::WriteOnly);
}

TReplyBuffer::~TReplyBuffer() = default;

qint64 TReplyBuffer::writeData(const char *data, qint64 size)
{
    if (m_refusal != ReplyMemory::TTake::Taken)
        return -1;
    const qsizetype needed = m_bytes.size() + qsizetype(size);
    if (needed > m_bytes.capacity()) {
        const qsizetype room = std::max<qsizetype>({needed, 2 * m_bytes.capacity(), 4096});
        m_refusal = m_lease.Take(std::size_t(room - m_bytes.capacity()));
        if (m_refusal != ReplyMemory::TTake::Taken) {
            setErrorString(ReplyMemory::RefusalText(m_refusal));
            return -1;
        }
        m_bytes.reserve(room);
    }
    m_bytes.append(data, qsizetype(size));
    return size;
}

QByteArray TReplyBuffer::Take()
{
    m_lease.HandToReply();
    return std::exchange(m_bytes, QByteArray());
}

// ---------------------------------------------------------------- giving memory back

namespace {

std::atomic<int> g_requestsInService{0};

// The thread that gives freed memory back when asked: once no request has been in service for
// kReturnQuiet (so a return never stalls requests, nor they it), at most once per
// kReturnInterval; under a load without pause, after kReturnAtLatest. Asks that come meanwhile
// are served by the same return.
class TReturner
{
public:
    static TReturner &Instance()
    {
        // Never freed: its thread waits on it until the process ends.
        static TReturner *returner = [] {
            auto *made = new TReturner;
            std::thread([made] { made->Run(); }).detach();
            return made;
        }();
        return *returner;
    }

    void Ask()
    {
        if (m_asked.exchange(true, std::memory_order_acq_rel))
            return;
        std::lock_guard lock(m_mutex);
        m_wake.notify_one();
    }

    std::uint64_t Returns() const { return m_returns.load(std::memory_order_acquire); }

private:
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point last;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_asked.load(std::memory_order_acquire); });
            }
            const Clock::time_point asked = Clock::now();
            std::this_thread::sleep_until(std::max(asked + ProcessMemory::kReturnQuiet, last + ProcessMemory::kReturnInterval));
            while (g_requestsInService.load(std::memory_order_acquire) > 0 && Clock::now() < asked + ProcessMemory::kReturnAtLatest)
                std::this_thread::sleep_for(ProcessMemory::kReturnQuiet);
            m_asked.store(false, std::memory_order_release);
            ProcessMemory::ReturnFreed();
            last = Clock::now();
            m_returns.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_asked{false};
    std::atomic<std::uint64_t> m_returns{0};
};

} // namespace

void ProcessMemory::LimitRetention()
{
#ifdef __GLIBC__
    // A fixed threshold also keeps glibc from raising it after each large block it frees, so
    // large blocks always go straight back to the system; freed small ones stay for the next
    // request until the server gives them back when quiet. Every thread keeps an arena of its
    // own: shared ones would make the pool's threads wait for one another at allocations. What
    // the arenas keep goes back with the rest when the server is quiet.
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_ARENA_MAX, kMaxArenas);
#endif
}

void ProcessMemory::ReturnFreed()
{
    // Under a sanitizer the allocator is the sanitizer's: glibc's heap was never set up and
    // trimming it reads through a null arena.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    malloc_trim(0);
#endif
}

void ProcessMemory::ReturnThreadFreed()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A block of this size freed into the thread's arena makes glibc trim its top down to the
    // threshold; with the threshold at nothing for that moment, the whole free top goes back.
    // Threads doing so at once would restore each other's threshold too early: one at a time.
    constexpr std::size_t kTrimmingFree = 64 * 1024;
    // The main thread's arena is the heap that malloc_trim gives back already.
    if (::gettid() == ::getpid())
        return;
    static std::mutex trimming;
    const std::lock_guard lock(trimming);
    mallopt(M_TRIM_THRESHOLD, 0);
    // Held in a volatile: the compiler may drop a block allocated and freed unused.
    void *volatile block = std::malloc(kTrimmingFree);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

std::uint64_t ProcessMemory::Returns()
{
    return TReturner::Instance().Returns();
}

void ProcessMemory::MarkRequestLarge()
{
    t_requestLarge = true;
}

ProcessMemory::TRequestScope::TRequestScope() : m_previous(t_reply)
{
    t_requestLarge = false;
    t_reply = &m_reply;
    g_requestsInService.fetch_add(1, std::memory_order_relaxed);
}

ProcessMemory::TRequestScope::~TRequestScope()
{
    t_reply = m_previous;
    const bool last = g_requestsInService.fetch_sub(1, std::memory_order_acq_rel) == 1;
    if (t_requestLarge)
        ReturnThreadFreed();
    if (t_requestLarge || last)
        TReturner::Instance().Ask();
    t_requestLarge = false;
}
