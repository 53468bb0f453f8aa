// Reading the rows of one statement a result at a time, so that a large result never lies in
// memory whole: a query outside a transaction through a cursor in batches, inside a transaction
// of its own; any other statement in libpq's single-row mode. What libpq holds of the rows is
// drawn from the reply budget of the request being served as each part arrives. It waits only
// through its connection's wait, so a read is one statement to the time limit, the client's
// watch and Abort.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "foundation/MemoryBudget.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstddef>

class TDAEADOConnection;
struct pg_result;
namespace pgdriver {
class BoundParams;
}

class TPgRowReader
{
public:
    explicit TPgRowReader(TDAEADOConnection &connection) : m_connection(connection) {}
    TPgRowReader(const TPgRowReader &) = delete;
    TPgRowReader &operator=(const TPgRowReader &) = delete;

    // Sends one statement (one only: the text may not hold several) whose rows Next then gives
    // a result at a time (each holds rows or, last, none but still describes the fields), and
    // nullptr after the last. Nothing else may run on the connection until Next gave nullptr or
    // End read or closed the rest. Failures raise as the connection's Run raises them. A read the
    // reply budget cannot cover is refused in the budget's words.
    // firstBatch: rows a cursor's first batch asks for, when the planner expects enough rows
    // that its batches beat its extra round trips; 0 for no cursor.
    void Send(const QString &sql, const QVariantList &values, const QList<TDADataType> &declared, int firstBatch);
    pg_result *Next();
    // Reads and drops the rest of the rows (a cursor's are closed).
    void End();
    // Ends a read that its reader gave up on: the rest is not read where that can be avoided.
    void Abandon();
    // Reads what the server has sent of the rows so far, without waiting: called now and then
    // while rows are written, it lets the server go on making rows instead of stopping at a
    // full socket until the next Next.
    void TakeInput();
    // The rows a cursor's first batch asks for, for rows of about that many bytes each.
    static int FirstBatchRows(double rowBytes);

    bool Reading() const { return m_reading; }
    // The connection's waits take their input through here while rows are read, so a large
    // row is seen as it comes (false when libpq failed).
    bool ConsumeInput();
    // The connection closed: nothing more is read, and what the read held is given back.
    void Forget();

private:
    // Draws what libpq holds of the rows on the reply budget; refuses the read when the budget
    // cannot cover it.
    void HoldMemory();
    // The result handed out to the reader: what it holds moves from libpq's input.
    void HandOut(const pg_result *rows);
    void ReleaseMemory();
    // Ends a read whole or failed: the connection takes statements again.
    void Stop();
    // A row read one at a time (single-row mode) that is still not whole after kLargeRowBytes
    // came waits, before more is taken in, until no other read holds such a row: libpq takes a
    // row in whole, and reads on as it arrives, before any of it can be counted.
    static constexpr std::size_t kLargeRowBytes = std::size_t(64) * 1024;
    void EnterLargeRow();
    void LeaveLargeRow();
    // The cursor's side.
    bool Declare(const QByteArray &text, const pgdriver::BoundParams &bound);
    void SendFetch(int rows);
    pg_result *NextBatch();
    void EndCursor();

    TDAEADOConnection &m_connection;
    bool m_reading = false;
    bool m_inTransaction = false; // the read runs inside a transaction of the caller's
    bool m_cursor = false;        // the rows come from the cursor, in its own transaction
    bool m_fetchSent = false;     // a FETCH is on its way
    int m_batchRows = 0;          // what the FETCH on its way asks for
    // What libpq holds of the rows: its buffer, as large as the largest row that passed, and the
    // result handed out last; their most at once is drawn from the reply budget until the read ends.
    TReplyLease m_memory;
    std::size_t m_handedOut = 0;
    std::size_t m_buffer = 0;
    std::size_t m_rowSoFar = 0; // seen coming since the last row was handed out
    bool m_largeRow = false;    // this read holds the gate of large rows
};
