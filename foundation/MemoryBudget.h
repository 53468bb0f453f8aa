// Memory that work on data from and for peers may take at once, shared by every thread that
// draws on it: request messages being unpacked and read, delta streams being parsed, and the
// replies being built (dataset streams, the rows read for them, reply messages). A reader or
// builder takes what it is about to allocate and gives it back when done; when the budget is
// spent it refuses its work instead of allocating, so many hostile requests at once cannot
// exhaust the server's memory.
#pragma once

#include "foundation/FoundationExport.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

class FOUNDATION_EXPORT TMemoryBudget
{
public:
    explicit TMemoryBudget(std::size_t capacity) : m_capacity(capacity) {}
    TMemoryBudget(const TMemoryBudget &) = delete;
    TMemoryBudget &operator=(const TMemoryBudget &) = delete;

    // False, taking nothing, when bytes do not fit beside what is in use.
    bool TryTake(std::size_t bytes);
    void Give(std::size_t bytes);
    std::size_t InUse() const { return m_inUse.load(std::memory_order_relaxed); }
    std::size_t Capacity() const { return m_capacity; }

private:
    const std::size_t m_capacity;
    std::atomic<std::size_t> m_inUse{0};
};

// The server's budget for reading what clients send. Room for two requests of the largest size
// at once (each needs its unpacked body and a copy of it as values).
constexpr std::size_t kPeerDataBudget = std::size_t(256) * 1024 * 1024;
FOUNDATION_EXPORT TMemoryBudget &PeerDataBudget();

// The server's budget for the replies its requests build, however many run at once: room for
// two of the largest one request may build (ReplyMemory::kMaxShare), and far above what the
// clients' own reads take.
constexpr std::size_t kReplyDataBudget = std::size_t(512) * 1024 * 1024;
FOUNDATION_EXPORT TMemoryBudget &ReplyDataBudget();

// Takes from a budget in steps as a reader goes, and gives everything back when it ends.
// Without a budget it only counts.
class FOUNDATION_EXPORT TMemoryLease
{
public:
    explicit TMemoryLease(TMemoryBudget *budget) : m_budget(budget) {}
    ~TMemoryLease();
    TMemoryLease(const TMemoryLease &) = delete;
    TMemoryLease &operator=(const TMemoryLease &) = delete;

    // False when the budget cannot cover bytes more; the lease keeps what it had.
    bool Take(std::size_t bytes);
    std::size_t Taken() const { return m_taken + m_pending; }
    // Hands everything it holds to other, a lease of the same budget; this one is empty after.
    void MoveTo(TMemoryLease &other);

private:
    // Small takes are gathered into steps of this size, so the shared counter is not touched per value.
    static constexpr std::size_t kStep = 256 * 1024;

    TMemoryBudget *m_budget;
    std::size_t m_taken = 0;   // drawn from the budget
    std::size_t m_pending = 0; // counted, not yet drawn
};

// What the request served on a thread may build for its reply.
namespace ReplyMemory {
// One request's reply, with what was read to build it, takes at most this much.
constexpr std::size_t kMaxShare = kReplyDataBudget / 2;

enum class TTake { Taken, TooLarge, Busy };
// What the client is told of a refusal (TooLarge: of more than limit).
FOUNDATION_EXPORT QString RefusalText(TTake refusal, std::size_t limit = kMaxShare);

// The reply memory of one request: what it holds until its reply is written, and all it took,
// held or still in leases.
struct FOUNDATION_EXPORT TRequestReply
{
    TRequestReply();
    TMemoryLease Held;
    std::size_t Taken = 0;
    std::uint64_t Serial;
};
} // namespace ReplyMemory

// Memory of a reply being built, or of rows read for one: while a request is served on this
// thread (ProcessMemory::TRequestScope) it is drawn from ReplyDataBudget() and counted toward
// the request's share; outside a request it is only counted. It goes back when the lease ends
// or is released, unless it was handed to the request, which holds it until its reply is
// written (a stream travels on in the reply after its writer is gone).
class FOUNDATION_EXPORT TReplyLease
{
public:
    TReplyLease() = default;
    ~TReplyLease();
    TReplyLease(const TReplyLease &) = delete;
    TReplyLease &operator=(const TReplyLease &) = delete;

    // Taken, or why not (nothing is taken then).
    ReplyMemory::TTake Take(std::size_t bytes);
    std::size_t Taken() const { return m_taken; }
    void Release();
    // The request holds what the lease took until its reply is written; the lease is empty after.
    void HandToReply();

private:
    ReplyMemory::TRequestReply *Request() const;

    std::optional<TMemoryLease> m_lease; // bound to the request of its first take
    ReplyMemory::TRequestReply *m_request = nullptr;
    std::uint64_t m_serial = 0;
    std::size_t m_taken = 0;
};

// A reply's bytes as a producer that writes to a device makes them (a PDF writer, a text): each
// growth is drawn from the reply budget of the request before it is allocated (TReplyLease),
// and a write the budget cannot cover fails, its refusal kept for the producer's caller.
class FOUNDATION_EXPORT TReplyBuffer : public QIODevice
{
public:
    TReplyBuffer();
    ~TReplyBuffer() override;

    bool isSequential() const override { return true; }
    // Taken when no write was refused, else why the first was.
    ReplyMemory::TTake Refusal() const { return m_refusal; }
    // The bytes written; the reply holds their memory from now on.
    QByteArray Take();

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    TReplyLease m_lease;
    QByteArray m_bytes;
    ReplyMemory::TTake m_refusal = ReplyMemory::TTake::Taken;
};

// Freed memory and the system. glibc keeps what a thread frees in that thread's arena and gives
// little of it back: after a few large requests a server of a hundred pool threads would stay
// at its peak for good. Large blocks are mapped on their own and go back when freed; the rest
// the server gives back from a thread of its own, off every request's way: a request only says
// that it was large, or that it left no other in service, and the return follows once the
// server is quiet. glibc gives back the top of a thread's own arena only when a block is freed
// into it, never from malloc_trim: a large request gives its thread's back as it ends.
namespace ProcessMemory {
// Blocks from this size on are mapped and unmapped on their own, whatever sizes went before.
constexpr int kMapThreshold = 1024 * 1024;
// Arenas glibc may make: one for each thread that allocates, up to this many. Its own cap of
// eight per core is below a pool of 128 threads and the server's other threads on a small
// machine, and threads that share an arena wait for one another at every allocation their
// thread cache does not serve.
constexpr int kMaxArenas = 512;
// Freed memory at the top of the heap is kept up to this much: shrinking it at every large
// free, only for the next request to fault it in again, would cost more than the return.
constexpr int kTrimThreshold = 128 * 1024 * 1024;
// A request or reply from this size on is large, and so is a request that took this much of
// the reply budget at once.
constexpr std::size_t kReturnAfterBytes = std::size_t(1024) * 1024;
// Freed memory goes back at most this often (clients poll the server all the time), once no
// request has been in service for kReturnQuiet, or kReturnAtLatest after it was asked for when
// requests never pause.
constexpr std::chrono::milliseconds kReturnInterval{1000};
constexpr std::chrono::milliseconds kReturnQuiet{100};
constexpr std::chrono::seconds kReturnAtLatest{5};

// Once, at the start of a server, before its threads.
FOUNDATION_EXPORT void LimitRetention();
// Gives the system the free pages of every arena (a few milliseconds for a large heap).
FOUNDATION_EXPORT void ReturnFreed();
// Gives the system the free top of the calling thread's own arena, which ReturnFreed leaves.
FOUNDATION_EXPORT void ReturnThreadFreed();
// How many returns the server's returning thread has made so far.
FOUNDATION_EXPORT std::uint64_t Returns();

// One request in service, from its start until its reply is written, on the thread that serves
// it: the reply memory it holds, and what it leaves to give back. After it moved a large message
// (MarkRequestLarge from within), or when it ends as the last one in service, the freed memory
// goes back once no request has been in service for a moment (at most once per
// kReturnInterval), so that after any load the server comes back near its base size; a large
// one gives back its thread's arena as it ends.
class FOUNDATION_EXPORT TRequestScope
{
public:
    TRequestScope();
    ~TRequestScope();
    TRequestScope(const TRequestScope &) = delete;
    TRequestScope &operator=(const TRequestScope &) = delete;

private:
    ReplyMemory::TRequestReply m_reply;
    ReplyMemory::TRequestReply *m_previous;
};
FOUNDATION_EXPORT void MarkRequestLarge();
} // namespace ProcessMemory
