#include "pgdriver/PgRowReader.h"

#include "dataaccess/DAException.h"
#include "pgdriver/PgValues.h"
#include "pgdriver/uDAADODriver.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

using pgdriver::Result;

namespace {

// A read through the cursor asks for its first rows in a small batch (smaller still where the
// planner expects wide rows), then for as many as fill about kBatchBytes of libpq's memory by
// the rows seen so far, at most kGrowth times the last batch and kMaxBatchRows: one batch is
// read while the next is on its way, so a read holds about two. Each batch costs a round trip in
// which the server waits; larger ones than these left every pooled connection's libpq holding
// megabytes after many reads at once.
constexpr int kFirstBatchRows = 128;
constexpr int kGrowth = 4;
constexpr int kMaxBatchRows = 1024;
constexpr std::size_t kBatchBytes = std::size_t(256) << 10;
constexpr const char *kCursorName = "kestrova_rows";

int nextBatchRows(const PGresult *batch, int asked)
{
    const int rows = PQntuples(batch);
    const std::size_t perRow = std::max<std::size_t>(PQresultMemorySize(batch) / std::size_t(std::max(rows, 1)), 1);
    return int(std::clamp<std::size_t>(kBatchBytes / perRow, 1, std::size_t(std::min(kGrowth * asked, kMaxBatchRows))));
}

// Rows that libpq takes in whole before any of them can be counted, one request at a time.
class LargeRowGate
{
public:
    static LargeRowGate &Instance()
    {
        static LargeRowGate gate;
        return gate;
    }
    // False when the wait ran out (after a watch interval) without the gate.
    bool Enter(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        if (!m_free.wait_for(lock, wait, [this] { return !m_taken; }))
            return false;
        m_taken = true;
        return true;
    }
    void Leave()
    {
        {
            std::lock_guard lock(m_mutex);
            m_taken = false;
        }
        m_free.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_taken = false;
};

} // namespace

int TPgRowReader::FirstBatchRows(double rowBytes)
{
    if (!(rowBytes >= 1))
        return kFirstBatchRows;
    return int(std::clamp(double(kBatchBytes) / rowBytes, 1.0, double(kFirstBatchRows)));
}

bool TPgRowReader::ConsumeInput()
{
    PGconn *const conn = m_connection.m_conn;
    if (m_reading && !m_cursor) {
        // A row still not whole after this much came (as the socket showed it before each
        // read) is a large one: libpq takes it in whole, and reads on as it arrives, before any
        // of it can be counted, so such rows come one at a time across the server.
        if (!m_largeRow && m_rowSoFar >= kLargeRowBytes)
            EnterLargeRow();
        int pending = 0;
        if (::ioctl(PQsocket(conn), FIONREAD, &pending) == 0 && pending > 0)
            m_rowSoFar += std::size_t(pending);
    }
    return PQconsumeInput(conn) != 0;
}

void TPgRowReader::EnterLargeRow()
{
    // Waits as a statement does, within its limit and its client's watch.
    for (;;) {
        m_connection.StopIf(m_connection.WaitEnd(m_connection.m_deadline));
        if (LargeRowGate::Instance().Enter(TDAEADOConnection::kWatchInterval)) {
            m_largeRow = true;
            return;
        }
    }
}

void TPgRowReader::LeaveLargeRow()
{
    if (std::exchange(m_largeRow, false))
        LargeRowGate::Instance().Leave();
}

void TPgRowReader::HoldMemory()
{
    // libpq holds the rows twice: in its buffer, which keeps the size of the largest row that
    // passed through it, and in the result it handed out.
    const std::size_t held = m_buffer + m_handedOut;
    if (held <= m_memory.Taken())
        return;
    m_connection.NoteMessage(held);
    const ReplyMemory::TTake taken = m_memory.Take(held - m_memory.Taken());
    if (taken == ReplyMemory::TTake::Taken)
        return;
    // The rest of the rows is not read: a row half taken in leaves the connection of no further
    // use, and a transaction of the caller's that the read was part of is lost with it.
    const QString why = ReplyMemory::RefusalText(taken);
    if (m_inTransaction)
        m_connection.GiveUp(why, true);
    m_connection.CancelAside();
    m_connection.Close();
    throw EDAException(why);
}

void TPgRowReader::HandOut(const PGresult *rows)
{
    // What came into libpq's buffer: a row as it came (its message head, and a length before
    // each value); for a batch, what its result takes, a little more than the batch.
    std::size_t came = PQresultMemorySize(rows);
    if (PQntuples(rows) == 1) {
        const int columns = PQnfields(rows);
        came = 7 + 4 * std::size_t(columns);
        for (int c = 0; c < columns; ++c)
            came += std::size_t(PQgetlength(rows, 0, c));
    }
    m_buffer = std::max(m_buffer, came);
    m_handedOut = PQresultMemorySize(rows);
    m_rowSoFar = 0;
    LeaveLargeRow();
    HoldMemory();
}

void TPgRowReader::Stop()
{
    m_reading = false;
    m_cursor = false;
    m_fetchSent = false;
    ReleaseMemory();
    m_connection.EndStatement();
}

void TPgRowReader::Forget()
{
    m_reading = false;
    m_cursor = false;
    m_fetchSent = false;
    ReleaseMemory();
}

void TPgRowReader::ReleaseMemory()
{
    LeaveLargeRow();
    m_memory.Release();
    m_handedOut = m_buffer = m_rowSoFar = 0;
}

void TPgRowReader::Send(const QString &sql, const QVariantList &values, const QList<TDADataType> &declared, int firstBatch)
{
    TDAEADOConnection &c = m_connection;
    c.ReadyForStatement();
    const QByteArray text = sql.toUtf8();
    const pgdriver::BoundParams bound = c.Bind(values, declared);
    m_inTransaction = PQtransactionStatus(c.m_conn) != PQTRANS_IDLE;
    // Running until the last result is taken.
    c.BeginStatement();
    try {
        // One result per row costs libpq more than the rows themselves; a cursor's batches do not.
        if (firstBatch > 0 && TDAEADOConnection::BeginsWith(text, "SELECT") && !m_inTransaction && Declare(text, bound)) {
            m_reading = true;
            m_cursor = true;
            SendFetch(firstBatch);
            return;
        }
        c.NoteStatement(text, bound);
        if (!PQsendQueryParams(c.m_conn, text.constData(), bound.count(), bound.types(), bound.values(), bound.lengths(),
                               bound.formats(), 0))
            c.RaiseServerError(nullptr, QStringLiteral("The statement"));
        m_reading = true;
        // Without it the rows still come, in one result: Next's callers take either. libpq
        // keeps the mode for statements sent ahead after it, until a statement is sent alone.
        c.m_singleRowLeft = PQsetSingleRowMode(c.m_conn) != 0;
        c.Flush();
    } catch (...) {
        Stop();
        throw;
    }
}

bool TPgRowReader::Declare(const QByteArray &text, const pgdriver::BoundParams &bound)
{
    TDAEADOConnection &c = m_connection;
    Result begun(c.Exchange("BEGIN"));
    if (PQresultStatus(begun.get()) != PGRES_COMMAND_OK)
        c.RaiseServerError(begun.release(), QStringLiteral("The statement"));
    const QByteArray declare = QByteArray("DECLARE ") + kCursorName + " NO SCROLL CURSOR FOR " + text;
    c.NoteMessage(std::size_t(declare.size()));
    if (!PQsendQueryParams(c.m_conn, declare.constData(), bound.count(), bound.types(), bound.values(), bound.lengths(),
                           bound.formats(), 0))
        c.RaiseServerError(nullptr, QStringLiteral("The statement"));
    Result declared(c.Collect());
    if (PQresultStatus(declared.get()) == PGRES_COMMAND_OK)
        return true;
    // A query no cursor takes (SELECT ... INTO, say) runs as it is, and fails there if it is wrong.
    PQclear(c.Exchange("ROLLBACK"));
    return false;
}

void TPgRowReader::SendFetch(int rows)
{
    const QByteArray fetch = "FETCH " + QByteArray::number(rows) + " FROM " + kCursorName;
    if (!PQsendQuery(m_connection.m_conn, fetch.constData()))
        m_connection.RaiseServerError(nullptr, QStringLiteral("The statement"));
    m_fetchSent = true;
    m_batchRows = rows;
    m_connection.Flush();
}

PGresult *TPgRowReader::NextBatch()
{
    try {
        if (!m_fetchSent) {
            EndCursor();
            return nullptr;
        }
        Result batch(m_connection.Collect());
        m_fetchSent = false;
        if (PQresultStatus(batch.get()) != PGRES_TUPLES_OK) {
            EndCursor(); // the connection is ready again before the error is raised
            m_connection.RaiseServerError(batch.release(), QStringLiteral("The statement"));
        }
        HandOut(batch.get());
        // The next batch is made while this one is read; a short one was the last.
        if (PQntuples(batch.get()) == m_batchRows)
            SendFetch(nextBatchRows(batch.get(), m_batchRows));
        return batch.release();
    } catch (...) {
        Stop();
        throw;
    }
}

void TPgRowReader::EndCursor()
{
    // Only the cursor's own transaction ends here, committed as the statement alone would be.
    TDAEADOConnection &c = m_connection;
    m_reading = false;
    m_cursor = false;
    const bool fetchSent = std::exchange(m_fetchSent, false);
    struct Ending
    {
        TPgRowReader *Reader;
        ~Ending()
        {
            Reader->ReleaseMemory();
            Reader->m_connection.EndStatement();
        }
    } ending{this};
    if (fetchSent)
        PQclear(c.Collect());
    const bool failed = PQtransactionStatus(c.m_conn) == PQTRANS_INERROR;
    Result ended(c.Exchange(failed ? "ROLLBACK" : "COMMIT"));
    if (!failed && (PQresultStatus(ended.get()) != PGRES_COMMAND_OK || qstrcmp(PQcmdStatus(ended.get()), "COMMIT") != 0))
        c.RaiseServerError(ended.release(), QStringLiteral("The statement"));
    c.RetireIfLarge();
}

PGresult *TPgRowReader::Next()
{
    if (!m_reading)
        return nullptr;
    if (m_cursor)
        return NextBatch();
    TDAEADOConnection &c = m_connection;
    try {
        c.AwaitResult();
    } catch (...) {
        Stop();
        throw;
    }
    PGresult *result = PQgetResult(c.m_conn);
    if (!result) {
        Stop();
        c.RetireIfLarge();
        return nullptr;
    }
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
        End(); // the connection is ready again before the error is raised
        c.RaiseServerError(result, QStringLiteral("The statement"));
    }
    try {
        HandOut(result);
    } catch (...) {
        PQclear(result);
        throw;
    }
    return result;
}

void TPgRowReader::TakeInput()
{
    // A failure shows at the next wait for a result, which reports it.
    if (m_reading && m_connection.m_conn && ConsumeInput())
        PQisBusy(m_connection.m_conn);
}

void TPgRowReader::End()
{
    if (!m_reading)
        return;
    if (m_cursor) {
        try {
            EndCursor();
        } catch (const std::exception &) {
            // As below: a lost connection reports itself at the next statement.
        }
        return;
    }
    TDAEADOConnection &c = m_connection;
    try {
        for (;;) {
            c.AwaitResult();
            Result rest(PQgetResult(c.m_conn));
            if (!rest)
                break;
            HandOut(rest.get());
        }
    } catch (const std::exception &) {
        // The connection is closed or lost now; its next statement reports that.
    }
    if (c.m_conn)
        Stop();
    c.RetireIfLarge();
}

void TPgRowReader::Abandon()
{
    if (!m_reading)
        return;
    // A cursor holds at most a batch more; rows inside a caller's transaction are read to their
    // end, so the transaction goes on. Any other read is cancelled and its connection closed:
    // reading the rest could take as long, and as much memory, as the whole read.
    if (m_cursor || m_inTransaction) {
        End();
        return;
    }
    m_connection.CancelAside();
    m_connection.Close();
}
