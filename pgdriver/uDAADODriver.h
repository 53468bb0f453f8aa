// The system's database driver "ADO". Its connection strings keep the ADO grammar and the
// SQL Server provider names (SQLOLEDB.1, SQLNCLI.1) so stored settings keep working, but the
// engine behind those provider kinds is PostgreSQL, reached through libpq. Other provider
// kinds are refused when a connection opens.
#pragma once

#include "dataaccess/IDAConnection.h"
#include "dataaccess/uDADriverManager.h"
#include "foundation/MemoryBudget.h"
#include "pgdriver/PgDriverExport.h"

#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_cancel;
struct pg_result;
namespace pgdriver {
class BoundParams;
}

enum class TDAOleDBProviderType : int {
    oledb_Unknown = 0,
    oledb_MSSQL = 1,
    oledb_Jet = 2,
    oledb_Oracle = 3,
    oledb_ODBC = 4,
    oledb_MSSQL2005 = 5,
    oledb_Postgresql = 6,
    oledb_VFP = 7,
};

// Provider ids per kind; the first id of each kind is the one listed as auxiliary driver.
PGDRIVER_EXPORT QStringList OleDBProviders(TDAOleDBProviderType kind);
PGDRIVER_EXPORT TDAOleDBProviderType OleDBDriverIdToOleDBProviderType(const QString &providerId);
PGDRIVER_EXPORT bool IsSQLServerKind(TDAOleDBProviderType kind);

enum class TDAADOCursorLocation { clUseServer, clUseClient };
enum class TDAADOCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum class TDAADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

class PGDRIVER_EXPORT TDAEADODriver : public IDADriver
{
public:
    QString GetDriverID() const override;
    QString GetDescription() const override;
    QStringList GetAuxDrivers() const override;
    QStringList GetAuxParams(const QString &auxDriver) const override;
    QString GetDefaultConnectionType(const QString &auxDriver) const override;
    int GetDriverOptions() const override;
    std::unique_ptr<IDAConnection> NewConnection(const QString &connectionString) override;
    QString GetProviderDefaultParameters(const QString &providerId) const;
};

// The process-wide driver, created on the first call.
PGDRIVER_EXPORT IDADriver *GetDriverObject();

// Placing one of these in a program makes sure the driver is registered (the library
// registers itself when loaded; this keeps the library from being dropped by the linker).
class PGDRIVER_EXPORT TDAADODriver
{
public:
    TDAADODriver();
};

class PGDRIVER_EXPORT TDAEADOConnection : public IDAConnection
{
public:
    TDAEADOConnection();
    ~TDAEADOConnection() override;

    QString GetConnectionString() const override { return m_connectionString; }
    void SetConnectionString(const QString &connectionString) override;
    void Open(const QString &userId = {}, const QString &password = {}) override;
    void Close() override;
    bool GetConnected() const override;
    bool IsAlive() const override;
    // Rolls back, then DISCARD ALL and the settings every connection starts with.
    bool ResetSession() override;
    // max_connections less the connections kept for superusers.
    int GetServerConnectionLimit() override;
    // Asks the server to cancel what runs now (libpq's cancel request).
    void Abort() override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool GetInTransaction() const override;
    void Savepoint(const QString &name) override;
    void ReleaseSavepoint(const QString &name) override;
    void RollbackToSavepoint(const QString &name) override;

    // Statements of one text and with values go in libpq's pipeline mode; others run at once.
    void Queue(TDAEDataset &statement, bool keepRows) override;
    TDAAnswer TakeAnswer() override;
    int QueuedCount() const override { return int(m_answers.size()) + m_aheadStatements; }

    std::unique_ptr<TDAEDataset> NewDataset(const QString &sql) override;
    std::unique_ptr<TDAEStoredProcedure> NewStoredProcedure(const QString &name) override;

    QStringList GetTableNames() override;
    QStringList GetViewNames() override;
    QStringList GetStoredProcedureNames() override;
    TDAFieldList GetTableFields(const QString &tableName) override;
    QList<TDAForeignKey> GetForeignKeys() override;
    QStringList GetDatabaseNames() override;
    qlonglong GetLastAutoInc(const QString &generatorName) override;
    QPair<QChar, QChar> GetQuoteChars() const override;
    bool IdentifierNeedsQuoting(const QString &identifier) const override;
    QString GetSPSelectSyntax(bool hasArguments) const override;
    QString GetFieldSQLType(const TDAField &field) const override;
    QString BuildCreateTableSQL(const TDAFieldList &fields, const QString &tableName) const override;
    void CreateTable(const TDAFieldList &fields, const QString &tableName) override;

    // Provider information.
    QString GetProviderName() const { return m_providerName; }
    TDAOleDBProviderType GetProviderKind() const { return m_providerKind; }
    bool GetNativeSchemas() const { return m_nativeSchemas; }
    TDAADOCursorLocation GetCursorLocation() const { return m_cursorLocation; }
    TDAADOCursorType GetCursorType() const { return m_cursorType; }
    TDAADOLockType GetLockType() const { return m_lockType; }
    // The provider text the connection string amounts to, in the provider's own grammar.
    QString GetADOConnectionString() const { return m_adoConnectionString; }

    // Where libpq goes when the connection opens, for the PostgreSQL programs (pg_dump,
    // pg_restore) that must reach the same database; empty items are left to libpq.
    struct LibpqTarget
    {
        QString Host;
        QString Port;
        QString Database;
        QString User;
        QString Password;
    };
    LibpqTarget GetLibpqTarget() const { return {m_host, m_port, m_database, m_userId, m_password}; }

    // For the driver's commands: runs one statement with positional values bound ("$n").
    // Opens the connection first when it is closed. Throws EDAException with the server's
    // message on failure. The result is owned by the caller (free with PQclear).
    pg_result *Run(const QString &sql, const QVariantList &values = {},
                   const QList<TDADataType> &declared = {});
    // Sends one statement (one only: the text may not hold several) whose rows are then taken a
    // result at a time, so a large result never lies in memory whole: a query outside a
    // transaction through a cursor in batches of rows, inside a transaction of its own; any
    // other statement in libpq's single-row mode. NextRows gives the results in turn (each
    // holds rows or, last, none but still describes the fields) and nullptr after the last.
    // Nothing else may run on the connection until NextRows gave nullptr or EndRows read or
    // closed the rest. Failures raise as Run's do; the whole read is one statement to the
    // time limit, the client's watch and Abort.
    // Whatever the way, what libpq holds of the rows (its buffer, and the row or batch it handed
    // out last) is drawn from the reply budget of the request being served as each arrives,
    // and the read is refused in the budget's words when it is spent.
    // firstBatch: rows a cursor's first batch asks for, when the planner expects enough rows
    // that its batches beat its extra round trips; 0 for no cursor.
    void SendForRows(const QString &sql, const QVariantList &values, const QList<TDADataType> &declared, int firstBatch);
    pg_result *NextRows();
    // Reads and drops the rest of the rows (a cursor's are closed).
    void EndRows();
    // Ends a read that its reader gave up on: the rest is not read where that can be avoided.
    void AbandonRows();
    // Reads what the server has sent of the rows so far, without waiting: called now and then
    // while rows are written, it lets the server go on making rows instead of stopping at a
    // full socket until the next NextRows.
    void TakeInput();
    // The rows a cursor's first batch asks for, for rows of about that many bytes each.
    static int FirstBatchRows(double rowBytes);
    // libpq never shrinks its buffers: a connection that moved a message of this size or more
    // (a row, a result, a statement with its values) is closed once it is outside a transaction,
    // so that no pooled connection holds a large read's or write's memory after it.
    static constexpr std::size_t kRetireAfterBytes = std::size_t(1024) * 1024;

private:
    void DoApplyConnectionString(const QString &connectionString);
    void RunSimple(const QString &sql);
    [[noreturn]] void RaiseServerError(pg_result *result, const QString &what);
    // The failure a result (or, without one, the connection) reports; frees the result.
    EDAException ServerError(pg_result *result, const QString &what);
    QString BareName(const QString &name) const;

    QString m_connectionString;
    QString m_adoConnectionString;
    QString m_providerName;
    bool m_nativeSchemas = true;
    TDAOleDBProviderType m_providerKind = TDAOleDBProviderType::oledb_Unknown;
    TDAADOCursorType m_cursorType = TDAADOCursorType::ctOpenForwardOnly;
    TDAADOCursorLocation m_cursorLocation = TDAADOCursorLocation::clUseServer;
    TDAADOLockType m_lockType = TDAADOLockType::ltReadOnly;

    // What libpq is given when the connection opens.
    QString m_host;
    QString m_port;
    QString m_database;
    QString m_userId;
    QString m_password;
    QString m_connectTimeout;
    QString m_applicationName;

    // Statements a transaction runs again and again (a delta's generated INSERT, UPDATE and
    // DELETE) are prepared on their second use and run prepared from then on, so the server
    // parses and plans them once. Only within one transaction, where the tables they touch are
    // locked against other sessions' changes; forgotten when it ends or a statement without
    // values (a script, DDL) runs, and deallocated before the next transaction begins.
    struct Reuse
    {
        int Uses = 0;
        QByteArray Name; // set once prepared
    };
    // The prepared name to run the text under, preparing it first on its second use (in the
    // pipeline when one is open); empty when it runs unprepared.
    QByteArray ReusedName(const QByteArray &text, const pgdriver::BoundParams &bound, bool inTransaction);
    // Sends the text under its prepared name, or unprepared; the answer is the caller's to read.
    void SendReused(const QByteArray &text, const pgdriver::BoundParams &bound, bool inTransaction);
    pg_result *RunReused(const QByteArray &text, const pgdriver::BoundParams &bound);
    void ForgetPrepared();
    // Around every statement: a running one is what Abort cancels; after Abort none starts.
    void BeginStatement();
    void EndStatement();

    // Statements are sent without blocking and their answers awaited in short steps, so that
    // one ends when the program stops, when its client hangs up, or when the time limit of the
    // client's request passes (QorRequest): it is cancelled and the connection closed, as a
    // database that does not answer (its processes stopped) never ends it by itself.
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kWatchInterval{100};
    pg_conn *Connect(const char *const *keys, const char *const *values);
    // True when the socket is ready (or failed), false after one watch interval or at the deadline.
    static bool WaitFor(int socket, short events, Clock::time_point deadline);
    // Why a wait on the database must end now, if it must: the connection aborted, the client
    // gone or the deadline passed; the waits of connecting and of a statement share it.
    enum class TWaitEnd { None, Aborted, ClientGone, TimeUp };
    TWaitEnd WaitEnd(Clock::time_point deadline);
    void Await(short events);
    [[noreturn]] void GiveUp(const QString &why, bool cancel);
    // The connection failed: it is closed, the answers read before stand, and every answer it
    // still owed is answered with why.
    void Lose(const EDAException &why);
    void Flush();
    void AwaitResult();
    pg_result *Collect();
    // Sends a statement without values and takes its result, inside a statement already begun.
    pg_result *Exchange(const char *sql);
    // Ends a read of rows, read whole or failed: the connection takes statements again.
    void StopRows();
    // PQconsumeInput, watching for a large row while rows are read (false when libpq failed).
    bool ConsumeInput();
    // Draws what libpq holds of the rows being read on the reply budget; refuses the read when
    // the budget cannot cover it.
    void HoldRowMemory();
    // The result handed out to the reader of the rows: what it holds moves from libpq's input.
    void HandOutRows(const pg_result *rows);
    void ReleaseRowMemory();
    // A row read one at a time (single-row mode) that is still not whole after kLargeRowBytes
    // came waits, before more is taken in, until no other read holds such a row: libpq takes a row in whole, and reads
    // on as it arrives, before any of it can be counted against the budget.
    static constexpr std::size_t kLargeRowBytes = std::size_t(64) * 1024;
    void EnterLargeRow();
    void LeaveLargeRow();
    // A connection whose libpq buffers grew large is closed once it is outside a transaction.
    void NoteMessage(std::size_t bytes);
    void RetireIfLarge();
    // The cursor's side of SendForRows and NextRows.
    bool DeclareRows(const QByteArray &text, const pgdriver::BoundParams &bound);
    void SendFetch(int rows);
    pg_result *NextBatch();
    void EndCursor();

    // What the pipeline still owes, in the order sent: a statement's answer, the result of
    // preparing the statement after it, or the end of a run of statements (a sync).
    enum class TAhead : char { Statement, StatementKeepingRows, Prepare, Sync };
    void ReadAhead();  // reads the oldest item owed into m_answers
    void SettleAhead(); // reads every item owed and leaves pipeline mode
    void DropAhead();
    std::deque<TAhead> m_ahead;
    int m_aheadStatements = 0;
    int m_unsynced = 0; // statements sent since the last sync
    bool m_aheadInTransaction = false;
    std::optional<EDAException> m_prepareFailure; // of a Prepare read, for the statement it was for
    // Why the answers still owed were lost with the connection: each TakeAnswer past the answers
    // read before raises it, until the connection is closed, opened or a transaction begins.
    std::optional<EDAException> m_lostAnswers;

    pg_conn *m_conn = nullptr;
    // Abort comes from another thread: the cancel handle and the two flags are under this mutex.
    std::mutex m_abortMutex;
    pg_cancel *m_cancel = nullptr;
    bool m_running = false;
    bool m_aborted = false;
    bool m_sendingRows = false;
    bool m_rowsInTransaction = false; // the read runs inside a transaction of the caller's
    bool m_singleRowLeft = false;     // libpq is in single-row mode until a statement goes alone
    // What libpq holds of the rows being read: its buffer, as large as the largest row that
    // passed, and the result handed out last; their most at once is drawn from the reply
    // budget until the read ends.
    TReplyLease m_rowMemory;
    std::size_t m_rowsHandedOut = 0;
    std::size_t m_rowsBuffer = 0;
    std::size_t m_rowSoFar = 0; // seen coming since the last row was handed out
    bool m_largeRow = false;     // this read holds the gate of large rows
    // libpq keeps its buffers as large as the largest message it moved until the connection
    // closes: set once one reached kRetireAfterBytes.
    bool m_retire = false;
    bool m_cursorRows = false; // the rows come from the cursor, in its own transaction
    bool m_fetchSent = false; // a FETCH is on its way
    int m_batchRows = 0; // what the FETCH on its way asks for
    std::chrono::milliseconds m_limit{0};
    Clock::time_point m_deadline = Clock::time_point::max();
    Clock::time_point m_nextWatch; // when a wait next asks WaitEnd
    QString m_broken; // why the connection was given up on: every later statement fails with it
    std::unordered_map<std::string, Reuse> m_reuse;
    // The text last looked up and its entry: a delta sends one statement's text over and over,
    // and looking a long text up costs more than binding it. Holding the text keeps its bytes
    // from being reused for another.
    QByteArray m_lastText;
    std::vector<unsigned> m_lastTypes;
    Reuse *m_lastReuse = nullptr;
    bool m_preparedLeft = false; // prepared statements of an ended transaction are on the server
    int m_preparedCount = 0;
    unsigned m_textOid = 0; // citext's type, else text
};
