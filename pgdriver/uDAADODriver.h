// The system's database driver "ADO" and its connection: opening, running statements and
// waiting for them (each bounded by the request's time limit, its client and the program's
// stop, and cancelled on the server when one ends it), statements sent ahead in libpq's
// pipeline, transactions. Its connection strings keep the ADO grammar and the SQL Server
// provider names (SQLOLEDB.1, SQLNCLI.1) so stored settings keep working, but the engine behind
// those provider kinds is PostgreSQL, reached through libpq (PgConnectionSettings maps them).
// Other provider kinds are refused when a connection opens. Rows read a result at a time go
// through the connection's row reader (PgRowReader), metadata through PgCatalog.
#pragma once

#include "dataaccess/IDAConnection.h"
#include "dataaccess/uDADriverManager.h"
#include "pgdriver/PgConnectionSettings.h"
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

class TDAEADOAnswerFields;
class TPgRowReader;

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
    void Queue(TDAEDataset &statement, TDAKeep keep) override;
    TDAAnswer TakeAnswer() override;
    int QueuedCount() const override { return int(m_answers.size()) + m_aheadStatements; }

    std::unique_ptr<TDAEDataset> NewDataset(const QString &sql) override;
    std::unique_ptr<TDAEStoredProcedure> NewStoredProcedure(const QString &name) override;

    // Metadata, from PgCatalog.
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

    // Provider information, as the connection string gave it.
    QString GetProviderName() const { return m_settings.ProviderName; }
    TDAOleDBProviderType GetProviderKind() const { return m_settings.ProviderKind; }
    bool GetNativeSchemas() const { return m_settings.NativeSchemas; }
    TDAADOCursorLocation GetCursorLocation() const { return m_settings.CursorLocation; }
    TDAADOCursorType GetCursorType() const { return m_settings.CursorType; }
    TDAADOLockType GetLockType() const { return m_settings.LockType; }
    QString GetADOConnectionString() const { return m_settings.ADOConnectionString; }
    using LibpqTarget = TPgConnectionSettings::LibpqTarget;
    LibpqTarget GetLibpqTarget() const { return m_settings.Target; }

    // For the driver's commands: runs one statement with positional values bound ("$n").
    // Opens the connection first when it is closed. Throws EDAException with the server's
    // message on failure. The result is owned by the caller (free with PQclear).
    pg_result *Run(const QString &sql, const QVariantList &values = {},
                   const QList<TDADataType> &declared = {});
    // Reads a statement's rows a result at a time (see PgRowReader).
    TPgRowReader &Rows() { return *m_rows; }
    // libpq never shrinks its buffers: a connection that moved a message of this size or more
    // (a row, a result, a statement with its values) is closed once it is outside a transaction,
    // so that no pooled connection holds a large read's or write's memory after it.
    static constexpr std::size_t kRetireAfterBytes = std::size_t(1024) * 1024;

private:
    // The row reader runs its statements through the waits below.
    friend class TPgRowReader;

    void RunSimple(const QString &sql);
    [[noreturn]] void RaiseServerError(pg_result *result, const QString &what);
    // The failure a result (or, without one, the connection) reports; frees the result.
    EDAException ServerError(pg_result *result, const QString &what);
    // Before a statement that runs alone: refused on a connection given up on, opened when
    // closed, and every read of rows and answer owed taken first.
    void ReadyForStatement();
    pgdriver::BoundParams Bind(const QVariantList &values, const QList<TDADataType> &declared) const;
    // Whether the statement's first word, past leading white space, is this one (case ignored).
    static bool BeginsWith(const QByteArray &text, QByteArrayView word);

    QString m_connectionString;
    TPgConnectionSettings m_settings;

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
    // Gives the statement up (GiveUp) for the cause, when there is one.
    void StopIf(TWaitEnd end);
    void Await(short events);
    [[noreturn]] void GiveUp(const QString &why, bool cancel);
    // The cancel request for what the server runs for this connection, sent on a thread of its own.
    void CancelAside();
    // The connection failed: it is closed, the answers read before stand, and every answer it
    // still owed is answered with why.
    void Lose(const EDAException &why);
    void Flush();
    void AwaitResult();
    pg_result *Collect();
    // Sends a statement without values and takes its result, inside a statement already begun.
    pg_result *Exchange(const char *sql);
    // A connection whose libpq buffers grew large is closed once it is outside a transaction.
    void NoteMessage(std::size_t bytes);
    void NoteStatement(const QByteArray &text, const pgdriver::BoundParams &bound);
    void RetireIfLarge();

    // What the pipeline still owes, in the order sent: a statement's answer, the result of
    // preparing the statement after it, or the end of a run of statements (a sync).
    enum class TAhead : char { Statement, Prepare, Sync };
    struct TOwed
    {
        TAhead What;
        TDAKeep Keep = TDAKeep::Nothing; // of a statement's answer
        bool operator==(TAhead what) const { return What == what; }
    };
    void ReadAhead();  // reads the oldest item owed into m_answers
    void SettleAhead(); // reads every item owed and leaves pipeline mode
    void DropAhead();
    std::deque<TOwed> m_ahead;
    int m_aheadStatements = 0;
    int m_unsynced = 0; // statements sent since the last sync
    bool m_aheadInTransaction = false;
    std::optional<EDAException> m_prepareFailure; // of a Prepare read, for the statement it was for
    // Why the answers still owed were lost with the connection: each TakeAnswer past the answers
    // read before raises it, until the connection is closed, opened or a transaction begins.
    std::optional<EDAException> m_lostAnswers;

    pg_conn *m_conn = nullptr;
    std::unique_ptr<TPgRowReader> m_rows;
    // The values of the statement being sent ahead, bound into buffers that the next one reuses.
    std::unique_ptr<pgdriver::BoundParams> m_aheadBound;
    std::unique_ptr<TDAEADOAnswerFields> m_answerFields;
    // Abort comes from another thread: the cancel handle and the two flags are under this mutex.
    std::mutex m_abortMutex;
    pg_cancel *m_cancel = nullptr;
    bool m_running = false;
    bool m_aborted = false;
    bool m_singleRowLeft = false; // libpq is in single-row mode until a statement goes alone
    // libpq keeps its buffers as large as the largest message it moved until the connection
    // closes: set once one reached kRetireAfterBytes.
    bool m_retire = false;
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
