#include "pgdriver/uDAADODriver.h"

#include "dataaccess/DAException.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/RequestScope.h"
#include "pgdriver/PgCatalog.h"
#include "pgdriver/PgRowReader.h"
#include "pgdriver/PgValues.h"
#include "pgdriver/uDAADOQuery.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using pgdriver::Result;

constexpr const char *kAbortedText = "The program is stopping: its database work was ended";
// SQLSTATE codes the driver gives its own failures: no connection, and a statement cancelled.
constexpr const char *kCannotConnect = "08001";
constexpr const char *kCancelled = "57014";

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

bool is(const QString &a, const char *b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TDAEADODriver> &driverSingleton()
{
    static std::unique_ptr<TDAEADODriver> driver;
    return driver;
}

std::mutex &driverMutex()
{
    static std::mutex m;
    return m;
}

// Registers the driver when the library loads and removes it when the library unloads.
struct UnitRegistration
{
    UnitRegistration() { RegisterDriverProc(&GetDriverObject); }
    ~UnitRegistration() { UnregisterDriverProc(&GetDriverObject); }
} unitRegistration;

} // namespace

// ---------------------------------------------------------------- driver

IDADriver *GetDriverObject()
{
    std::lock_guard lock(driverMutex());
    auto &driver = driverSingleton();
    if (!driver)
        driver = std::make_unique<TDAEADODriver>();
    return driver.get();
}

TDAADODriver::TDAADODriver()
{
    RegisterDriverProc(&GetDriverObject);
}

QString TDAEADODriver::GetDriverID() const
{
    return QStringLiteral("ADO");
}

QString TDAEADODriver::GetDescription() const
{
    return QStringLiteral("Borland ADOExpress Driver");
}

QStringList TDAEADODriver::GetAuxDrivers() const
{
    QStringList list;
    for (int k = 1; k <= 7; ++k)
        list << OleDBProviders(static_cast<TDAOleDBProviderType>(k)).first();
    return list;
}

QStringList TDAEADODriver::GetAuxParams(const QString &auxDriver) const
{
    QStringList list;
    const QString id = auxDriver.trimmed();
    if (is(id, "SQLNCLI.1") || is(id, "SQLOLEDB.1"))
        list << QStringLiteral("Integrated Security=SSPI") << QStringLiteral("Schemas=(0,1)");
    list << QStringLiteral("CursorLocation=(clUseServer,clUseClient)")
         << QStringLiteral("CursorType=(ctUnspecified,ctOpenForwardOnly,ctKeyset,ctDynamic,ctStatic)")
         << QStringLiteral("LockType=(ltUnspecified,ltReadOnly,ltPessimistic,ltOptimistic,ltBatchOptimistic)")
         << QString()
         << QStringLiteral("You can pass any parameters directly to driver. Use the prefix '@' for this, e.g.:")
         << QStringLiteral("CursorLocation=clUseServer;@Mode=Read");
    return list;
}

QString TDAEADODriver::GetDefaultConnectionType(const QString &auxDriver) const
{
    switch (OleDBDriverIdToOleDBProviderType(auxDriver)) {
    case TDAOleDBProviderType::oledb_MSSQL:
    case TDAOleDBProviderType::oledb_MSSQL2005: return QStringLiteral("MSSQL");
    case TDAOleDBProviderType::oledb_Jet: return QStringLiteral("Access");
    case TDAOleDBProviderType::oledb_Oracle: return QStringLiteral("Oracle");
    case TDAOleDBProviderType::oledb_Postgresql: return QStringLiteral("PostgreSQL");
    case TDAOleDBProviderType::oledb_VFP: return QStringLiteral("FoxPro");
    case TDAOleDBProviderType::oledb_ODBC: return {};
    case TDAOleDBProviderType::oledb_Unknown: break;
    }
    return QStringLiteral("MSSQL"); // the framework's default
}

int TDAEADODriver::GetDriverOptions() const
{
    return doAutoCommit | doServerList | doDatabaseList | doCustomConnectionString | doLoginPrompt;
}

QString TDAEADODriver::GetProviderDefaultParameters(const QString &providerId) const
{
    if (is(providerId, "SQLNCLI.1"))
        return QStringLiteral("Schemas=1;Integrated Security=SSPI;");
    if (is(providerId, "SQLOLEDB.1"))
        return QStringLiteral("Integrated Security=SSPI;");
    return {};
}

std::unique_ptr<IDAConnection> TDAEADODriver::NewConnection(const QString &connectionString)
{
    auto connection = std::make_unique<TDAEADOConnection>();
    connection->SetConnectionString(connectionString);
    return connection;
}

// ---------------------------------------------------------------- connection

TDAEADOConnection::TDAEADOConnection()
    : m_rows(std::make_unique<TPgRowReader>(*this))
    , m_aheadBound(std::make_unique<pgdriver::BoundParams>(pgdriver::kOidText))
    , m_answerFields(std::make_unique<TDAEADOAnswerFields>())
{
}

TDAEADOConnection::~TDAEADOConnection()
{
    Close();
}

void TDAEADOConnection::SetConnectionString(const QString &connectionString)
{
    Close();
    m_settings = TPgConnectionSettings::Read(connectionString);
    m_connectionString = connectionString;
}

void TDAEADOConnection::Open(const QString &userId, const QString &password)
{
    if (m_conn)
        return;
    {
        std::lock_guard lock(m_abortMutex);
        if (m_aborted)
            throw EDAException(QString::fromLatin1(kAbortedText));
    }
    if (!IsSQLServerKind(m_settings.ProviderKind))
        throw EDADriverException(QStringLiteral("The database provider \"%1\" is not supported: use SQLOLEDB.1 or SQLNCLI.1")
                                     .arg(m_settings.ProviderName));
    const QList<QPair<QByteArray, QByteArray>> keywords = m_settings.LibpqKeywords(userId, password);
    std::vector<const char *> k;
    std::vector<const char *> v;
    for (const auto &[key, value] : keywords) {
        k.push_back(key.constData());
        v.push_back(value.constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    m_conn = Connect(k.data(), v.data());
    m_broken.clear();
    m_lostAnswers.reset();
    {
        std::lock_guard lock(m_abortMutex);
        m_cancel = PQgetCancel(m_conn);
    }
    // The server's notices ("... does not exist, skipping") belong in the session log, not on stderr.
    PQsetNoticeProcessor(m_conn, [](void *, const char *message) {
        AddToLog(llDebug, QStringLiteral("ADODriver"), QStringLiteral("Notice"), QString::fromUtf8(message).trimmed());
    }, nullptr);
    m_textOid = pgdriver::kOidText;
    Result citext(Run(QStringLiteral("SELECT coalesce(to_regtype('citext')::oid, 25)")));
    if (PQntuples(citext.get()) == 1)
        m_textOid = QByteArray(PQgetvalue(citext.get(), 0, 0)).toUInt();
}

void TDAEADOConnection::Close()
{
    m_broken.clear();
    m_lostAnswers.reset();
    m_rows->Forget();
    m_singleRowLeft = false;
    m_retire = false;
    DropAhead();
    m_answers.clear();
    ForgetPrepared();
    m_preparedLeft = false;
    {
        std::lock_guard lock(m_abortMutex);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = nullptr;
        m_running = false;
    }
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool TDAEADOConnection::GetConnected() const
{
    return m_conn != nullptr;
}

bool TDAEADOConnection::IsAlive() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool TDAEADOConnection::ResetSession()
{
    if (!IsAlive())
        return false;
    try {
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            RunSimple(QStringLiteral("ROLLBACK"));
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            return false;
        // Temporary tables, prepared statements, settings and advisory locks of the last user go,
        // and so do answers he left.
        RunSimple(QStringLiteral("DISCARD ALL"));
        m_answers.clear();
        m_preparedLeft = false;
        RunSimple(QStringLiteral("SET search_path = dbo, public; SET DateStyle = ISO, MDY"));
        return PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    } catch (const std::exception &) {
        // A database that did not answer in time will not answer the next connection either.
        if (!m_broken.isEmpty())
            throw;
        return false;
    }
}

int TDAEADOConnection::GetServerConnectionLimit()
{
    Result r(Run(QStringLiteral("SELECT current_setting('max_connections')::int - current_setting('superuser_reserved_connections')::int")));
    return PQntuples(r.get()) == 1 ? QByteArray(PQgetvalue(r.get(), 0, 0)).toInt() : 0;
}

void TDAEADOConnection::Abort()
{
    std::lock_guard lock(m_abortMutex);
    m_aborted = true;
    // A cancel that reaches the server before the statement itself is lost; the stopping
    // program's own bound on its wait covers that moment.
    if (m_running && m_cancel) {
        char error[256];
        PQcancel(m_cancel, error, int(sizeof error));
    }
}

void TDAEADOConnection::BeginStatement()
{
    std::lock_guard lock(m_abortMutex);
    if (m_aborted)
        throw EDAException(QString::fromLatin1(kAbortedText));
    m_running = true;
    m_limit = QorRequest::StatementLimit();
    const Clock::time_point now = Clock::now();
    m_deadline = m_limit.count() > 0 ? now + m_limit : Clock::time_point::max();
    m_nextWatch = now; // a client gone before the statement is seen at its first wait
}

void TDAEADOConnection::EndStatement()
{
    std::lock_guard lock(m_abortMutex);
    m_running = false;
}

EDAException TDAEADOConnection::ServerError(PGresult *result, const QString &what)
{
    QString message;
    QString state;
    QString field;
    if (result) {
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        field = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_COLUMN_NAME));
        // A unique violation names its columns only in the detail: "Key (a, b)=(...) already exists."
        static const QRegularExpression key(QStringLiteral("^Key \\((.*?)\\)="));
        const QRegularExpressionMatch m = key.match(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)));
        if (field.isEmpty() && m.hasMatch())
            field = m.captured(1);
    }
    if (message.isEmpty()) {
        // The connection's text leads with the severity ("FATAL:  ..."), which a result's
        // primary message does not: one error reads the same whichever way it arrived.
        static const QRegularExpression severity(QStringLiteral("^(?:ERROR|FATAL|PANIC):\\s+"));
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed().remove(severity);
    }
    if (state.isEmpty() && PQstatus(m_conn) == CONNECTION_BAD)
        state = QStringLiteral("08006"); // the connection was lost
    if (message.isEmpty())
        message = what + QStringLiteral(" failed");
    PQclear(result);
    return EDAException(message, state, field);
}

void TDAEADOConnection::RaiseServerError(PGresult *result, const QString &what)
{
    throw ServerError(result, what);
}

namespace {

constexpr int kMaxReused = 256;
// Statements sent ahead between two pushes of what libpq holds to the database.
constexpr int kAheadFlush = 16;

bool isSavepointCommand(const QByteArray &text)
{
    return text.startsWith("SAVEPOINT ") || text.startsWith("RELEASE SAVEPOINT ") || text.startsWith("ROLLBACK TO SAVEPOINT ");
}

} // namespace

bool TDAEADOConnection::BeginsWith(const QByteArray &text, QByteArrayView word)
{
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    qsizetype i = 0;
    while (i < text.size() && space(text[i]))
        ++i;
    const QByteArrayView rest = QByteArrayView(text).sliced(i);
    return rest.size() > word.size() && qstrnicmp(rest.data(), word.data(), word.size()) == 0 && space(rest[word.size()]);
}

void TDAEADOConnection::ReadyForStatement()
{
    if (!m_broken.isEmpty())
        throw EDAException(m_broken, QString::fromLatin1(kCancelled));
    if (!m_conn)
        Open();
    m_rows->End();
    SettleAhead();
}

pgdriver::BoundParams TDAEADOConnection::Bind(const QVariantList &values, const QList<TDADataType> &declared) const
{
    pgdriver::BoundParams bound(m_textOid);
    bound.reserve(int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        bound.add(values[i], i < declared.size() ? declared[i] : TDADataType::datUnknown);
    return bound;
}

PGresult *TDAEADOConnection::Run(const QString &sql, const QVariantList &values, const QList<TDADataType> &declared)
{
    ReadyForStatement();
    BeginStatement();
    struct Running
    {
        TDAEADOConnection *Connection;
        ~Running() { Connection->EndStatement(); }
    } running{this};
    PGresult *result = nullptr;
    const QByteArray text = sql.toUtf8();
    if (values.isEmpty()) {
        // Without values a text may hold several statements (scripts), DDL among them.
        if (!isSavepointCommand(text))
            ForgetPrepared();
        NoteMessage(std::size_t(text.size()));
        if (!PQsendQuery(m_conn, text.constData()))
            RaiseServerError(nullptr, QStringLiteral("The statement"));
        m_singleRowLeft = false;
        result = Collect();
    } else {
        result = RunReused(text, Bind(values, declared));
    }
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        RaiseServerError(result, QStringLiteral("The statement"));
    // The result stands on its own: the connection may go.
    RetireIfLarge();
    return result;
}

QByteArray TDAEADOConnection::ReusedName(const QByteArray &text, const pgdriver::BoundParams &bound, bool inTransaction)
{
    if (!m_reuse.empty() && !inTransaction)
        ForgetPrepared(); // their transaction ended
    // The generated statements of a delta; a SELECT may read through functions that change tables.
    if (!inTransaction || !(BeginsWith(text, "INSERT") || BeginsWith(text, "UPDATE") || BeginsWith(text, "DELETE")))
        return {};
    // The same text with values of other types is another statement.
    const Oid *const types = bound.types();
    const std::size_t count = std::size_t(bound.count());
    if (!m_lastReuse || !text.isSharedWith(m_lastText) || m_lastTypes.size() != count ||
        !std::equal(types, types + count, m_lastTypes.begin())) {
        std::string key(text.constData(), size_t(text.size()));
        key.append(1, '\0');
        key.append(reinterpret_cast<const char *>(bound.types()), size_t(bound.count()) * sizeof(Oid));
        auto it = m_reuse.find(key);
        if (it == m_reuse.end()) {
            if (m_reuse.size() >= kMaxReused)
                return {};
            it = m_reuse.emplace(std::move(key), Reuse()).first;
        }
        m_lastReuse = &it->second; // an entry stays where it is while the map grows
        m_lastText = text;
        m_lastTypes.assign(types, types + count);
    }
    Reuse &reuse = *m_lastReuse;
    if (reuse.Name.isEmpty() && ++reuse.Uses >= 2) {
        const QByteArray name = "kestrova_" + QByteArray::number(++m_preparedCount);
        if (!PQsendPrepare(m_conn, name.constData(), text.constData(), bound.count(), bound.types()))
            RaiseServerError(nullptr, QStringLiteral("The statement"));
        if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF) {
            m_ahead.push_back({TAhead::Prepare});
        } else {
            PGresult *prepared = Collect();
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
                RaiseServerError(prepared, QStringLiteral("The statement"));
            PQclear(prepared);
        }
        reuse.Name = name;
        m_preparedLeft = true;
    }
    return reuse.Name;
}

void TDAEADOConnection::SendReused(const QByteArray &text, const pgdriver::BoundParams &bound, bool inTransaction)
{
    NoteStatement(text, bound);
    const QByteArray name = ReusedName(text, bound, inTransaction);
    const int sent = !name.isEmpty() ? PQsendQueryPrepared(m_conn, name.constData(), bound.count(), bound.values(), bound.lengths(),
                                                           bound.formats(), 0)
                                     : PQsendQueryParams(m_conn, text.constData(), bound.count(), bound.types(), bound.values(),
                                                         bound.lengths(), bound.formats(), 0);
    if (!sent)
        RaiseServerError(nullptr, QStringLiteral("The statement"));
}

PGresult *TDAEADOConnection::RunReused(const QByteArray &text, const pgdriver::BoundParams &bound)
{
    SendReused(text, bound, GetInTransaction());
    m_singleRowLeft = false;
    return Collect();
}

PGconn *TDAEADOConnection::Connect(const char *const *keys, const char *const *values)
{
    PGconn *conn = PQconnectStartParams(keys, values, 0);
    if (!conn)
        throw EDAException(QStringLiteral("Cannot connect to the database"), QString::fromLatin1(kCannotConnect));
    const auto failure = [conn](const QString &message, const char *state) {
        PQfinish(conn);
        return EDAException(message, QString::fromLatin1(state));
    };
    // libpq honours connect_timeout only while it blocks; here it bounds the wait beside the
    // request's own limit.
    std::chrono::milliseconds limit = QorRequest::StatementLimit();
    const int given = m_settings.ConnectTimeout.toInt();
    if (given > 0 && (limit.count() <= 0 || std::chrono::milliseconds(std::chrono::seconds(given)) < limit))
        limit = std::chrono::seconds(given);
    const Clock::time_point deadline = limit.count() > 0 ? Clock::now() + limit : Clock::time_point::max();
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        for (;;) {
            switch (WaitEnd(deadline)) {
            case TWaitEnd::Aborted:
                throw failure(QString::fromLatin1(kAbortedText), kCannotConnect);
            case TWaitEnd::ClientGone:
                throw failure(QStringLiteral("The client closed its connection: no database connection was made"), kCancelled);
            case TWaitEnd::TimeUp:
                throw failure(QStringLiteral("The database did not answer within %1 s: no connection was made").arg(seconds(limit)),
                     kCannotConnect);
            case TWaitEnd::None:
                break;
            }
            if (WaitFor(PQsocket(conn), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline))
                break;
        }
        state = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        throw failure(message.isEmpty() ? QStringLiteral("Cannot connect to the database") : message, kCannotConnect);
    }
    // Sending never blocks: a statement larger than the socket takes waits in Flush, within its limit.
    PQsetnonblocking(conn, 1);
    return conn;
}

bool TDAEADOConnection::WaitFor(int socket, short events, Clock::time_point deadline)
{
    using std::chrono::milliseconds;
    const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    const milliseconds wait = std::clamp(left, milliseconds(0), kWatchInterval);
    pollfd p{socket, events, 0};
    const int n = ::poll(&p, 1, int(wait.count()));
    // An error of the socket itself is libpq's to find and report.
    return n > 0 || (n < 0 && errno != EINTR);
}

TDAEADOConnection::TWaitEnd TDAEADOConnection::WaitEnd(Clock::time_point deadline)
{
    {
        std::lock_guard lock(m_abortMutex);
        if (m_aborted)
            return TWaitEnd::Aborted;
    }
    if (QorRequest::ClientGone())
        return TWaitEnd::ClientGone;
    return Clock::now() >= deadline ? TWaitEnd::TimeUp : TWaitEnd::None;
}

void TDAEADOConnection::Await(short events)
{
    for (;;) {
        // A result read row by row waits many times a second; asking why to stop (a lock, the
        // client's socket) once per watch interval keeps every bound without costing each wait.
        const Clock::time_point now = Clock::now();
        if (now >= m_nextWatch || now >= m_deadline) {
            m_nextWatch = now + kWatchInterval;
            StopIf(WaitEnd(m_deadline));
        }
        if (WaitFor(PQsocket(m_conn), events, std::min(m_deadline, m_nextWatch)))
            return;
    }
}

void TDAEADOConnection::StopIf(TWaitEnd end)
{
    switch (end) {
    case TWaitEnd::Aborted:
        GiveUp(QString::fromLatin1(kAbortedText), false);
    case TWaitEnd::ClientGone:
        GiveUp(QStringLiteral("The client closed its connection: its database statement was cancelled"), true);
    case TWaitEnd::TimeUp:
        GiveUp(QStringLiteral("The database did not finish the statement within %1 s: it was cancelled").arg(seconds(m_limit)), true);
    case TWaitEnd::None:
        break;
    }
}

void TDAEADOConnection::CancelAside()
{
    // libpq waits for the server to take the request, which a database whose processes are
    // stopped never does.
    PGcancel *cancel = PQgetCancel(m_conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }).detach();
}

void TDAEADOConnection::GiveUp(const QString &why, bool cancel)
{
    // What the server still does for this connection is cancelled, and the connection closed:
    // a late cancel must not meet a later statement, and a stopped database may never answer.
    if (cancel)
        CancelAside();
    const EDAException failure(why, QString::fromLatin1(kCancelled));
    Lose(failure);
    m_broken = why;
    throw failure;
}

void TDAEADOConnection::Lose(const EDAException &why)
{
    const bool owed = m_aheadStatements > 0;
    std::deque<TDAAnswer> read = std::move(m_answers);
    Close();
    m_answers = std::move(read);
    if (owed)
        m_lostAnswers = why;
}

void TDAEADOConnection::Flush()
{
    for (;;) {
        const int left = PQflush(m_conn);
        if (left == 0)
            return;
        if (left < 0)
            RaiseServerError(nullptr, QStringLiteral("The statement"));
        Await(POLLOUT | POLLIN);
        if (!PQconsumeInput(m_conn))
            RaiseServerError(nullptr, QStringLiteral("The statement"));
    }
}

void TDAEADOConnection::AwaitResult()
{
    Flush();
    while (PQisBusy(m_conn)) {
        Await(POLLIN);
        if (!m_rows->ConsumeInput())
            RaiseServerError(nullptr, QStringLiteral("The statement"));
    }
}

namespace {

bool failedResult(const PGresult *r)
{
    const ExecStatusType status = PQresultStatus(r);
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY;
}

} // namespace

PGresult *TDAEADOConnection::Collect()
{
    // As PQexec answers: the last result, or the error (the server runs nothing after it).
    Result last;
    for (;;) {
        AwaitResult();
        PGresult *next = PQgetResult(m_conn);
        if (!next)
            break;
        if (last && failedResult(last.get()))
            PQclear(next);
        else
            last.reset(next);
    }
    if (!last)
        RaiseServerError(nullptr, QStringLiteral("The statement"));
    NoteMessage(PQresultMemorySize(last.get()));
    return last.release();
}


void TDAEADOConnection::ForgetPrepared()
{
    m_reuse.clear();
    m_lastReuse = nullptr;
    m_lastText.clear();
}

PGresult *TDAEADOConnection::Exchange(const char *sql)
{
    if (!PQsendQuery(m_conn, sql))
        RaiseServerError(nullptr, QStringLiteral("The statement"));
    m_singleRowLeft = false;
    return Collect();
}

void TDAEADOConnection::NoteMessage(std::size_t bytes)
{
    if (bytes >= kRetireAfterBytes)
        m_retire = true;
}

void TDAEADOConnection::NoteStatement(const QByteArray &text, const pgdriver::BoundParams &bound)
{
    NoteMessage(std::size_t(text.size()) + bound.bytes());
}

void TDAEADOConnection::RetireIfLarge()
{
    // Only between statements and outside a transaction: nothing the caller holds is lost.
    if (m_retire && m_conn && !m_rows->Reading() && m_ahead.empty() && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        Close();
}

void TDAEADOConnection::Queue(TDAEDataset &statement, TDAKeep keep)
{
    const auto *query = dynamic_cast<const TDAEADOQuery *>(&statement);
    QByteArray text;
    pgdriver::BoundParams &bound = *m_aheadBound;
    bound.reset(m_textOid);
    // A connection closed or given up on answers as Open does; so does one that read rows one at
    // a time last, as libpq would read the pipeline's answers so too.
    if (!query || !m_conn || !m_broken.isEmpty() || m_singleRowLeft || !query->BoundAhead(text, bound)) {
        IDAConnection::Queue(statement, keep);
        return;
    }
    m_rows->End();
    try {
        if (PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF) {
            m_aheadInTransaction = GetInTransaction();
            BeginStatement();
            if (!PQenterPipelineMode(m_conn)) {
                EndStatement();
                RaiseServerError(nullptr, QStringLiteral("The statement"));
            }
        }
        SendReused(text, bound, m_aheadInTransaction);
        m_ahead.push_back({TAhead::Statement, keep});
        ++m_aheadStatements;
        // The database starts on the first statements while the next are bound.
        if (++m_unsynced % kAheadFlush == 0 && PQflush(m_conn) < 0)
            RaiseServerError(nullptr, QStringLiteral("The statement"));
    } catch (const EDAException &e) {
        // A pipeline that could not be sent is of no further use, nor is its transaction.
        if (m_conn)
            Lose(e);
        throw;
    } catch (...) {
        if (m_conn)
            Lose(EDAException(QStringLiteral("The statement could not be sent to the database")));
        throw;
    }
}

TDAAnswer TDAEADOConnection::TakeAnswer()
{
    while (m_answers.empty() && m_aheadStatements > 0)
        ReadAhead();
    if (m_answers.empty() && m_lostAnswers)
        throw *m_lostAnswers;
    return IDAConnection::TakeAnswer();
}

void TDAEADOConnection::ReadAhead()
{
    try {
        // The database sends what it owes at a sync; one covers every statement sent so far.
        if (m_unsynced > 0 && std::find(m_ahead.begin(), m_ahead.end(), TAhead::Sync) == m_ahead.end()) {
            if (!PQpipelineSync(m_conn))
                RaiseServerError(nullptr, QStringLiteral("The statement"));
            m_ahead.push_back({TAhead::Sync});
            m_unsynced = 0;
        }
        // Each answer has the statement time limit to come.
        const Clock::time_point now = Clock::now();
        m_deadline = m_limit.count() > 0 ? now + m_limit : Clock::time_point::max();
        const TOwed item = m_ahead.front();
        TDAAnswer answer;
        for (;;) {
            AwaitResult();
            Result r(PQgetResult(m_conn));
            if (!r)
                break;
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_PIPELINE_SYNC)
                break; // a sync's one result, with no end after it
            if (item.What == TAhead::Prepare) {
                if (status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_ABORTED)
                    m_prepareFailure = ServerError(r.release(), QStringLiteral("The statement"));
            } else if (status == PGRES_PIPELINE_ABORTED) {
                answer.Failure = m_prepareFailure.value_or(
                    EDAException(QStringLiteral("The statement was not run: an earlier statement of its transaction failed")));
                m_prepareFailure.reset();
            } else if (failedResult(r.get())) {
                answer.Failure = ServerError(r.release(), QStringLiteral("The statement"));
            } else {
                TDAEADOQuery::ReadAnswer(r.release(), answer, item.Keep, *m_answerFields);
            }
        }
        m_ahead.pop_front();
        if (item.What == TAhead::Statement) {
            --m_aheadStatements;
            m_answers.push_back(std::move(answer));
        }
        if (m_ahead.empty()) {
            if (!PQexitPipelineMode(m_conn))
                RaiseServerError(nullptr, QStringLiteral("The statement"));
            EndStatement();
        }
    } catch (const EDAException &e) {
        if (m_conn)
            Lose(e); // the connection's own failure: what it still owed is lost with it
        throw;
    } catch (...) {
        if (m_conn)
            Lose(EDAException(QStringLiteral("The database's answer could not be read")));
        throw;
    }
}

void TDAEADOConnection::SettleAhead()
{
    while (!m_ahead.empty())
        ReadAhead();
}

void TDAEADOConnection::DropAhead()
{
    m_ahead.clear();
    m_aheadStatements = 0;
    m_unsynced = 0;
    m_prepareFailure.reset();
}

void TDAEADOConnection::RunSimple(const QString &sql)
{
    PQclear(Run(sql));
}

void TDAEADOConnection::BeginTransaction()
{
    if (GetInTransaction())
        throw EDAException(QStringLiteral("A transaction is already open on this connection"));
    m_answers.clear(); // answers nobody took belong to work that ended
    m_lostAnswers.reset();
    // Statements an earlier transaction prepared go in the same round trip.
    const bool deallocate = m_preparedLeft;
    RunSimple(deallocate ? QStringLiteral("DEALLOCATE ALL; BEGIN") : QStringLiteral("BEGIN"));
    if (deallocate)
        m_preparedLeft = false;
}

void TDAEADOConnection::CommitTransaction()
{
    if (!GetInTransaction())
        throw EDAException(QStringLiteral("There is no open transaction to commit"));
    Result r(Run(QStringLiteral("COMMIT")));
    if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
        throw EDAException(QStringLiteral("The transaction was rolled back: a statement in it had failed"));
}

void TDAEADOConnection::RollbackTransaction()
{
    if (m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
        try {
            RunSimple(QStringLiteral("ROLLBACK"));
        } catch (const EDAException &) {
            // A connection that ended took its transaction with it: nothing is left to undo.
            if (m_conn && PQstatus(m_conn) != CONNECTION_BAD)
                throw;
            if (m_conn)
                Close();
        }
    }
    m_answers.clear(); // undone with the transaction
}

bool TDAEADOConnection::GetInTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void TDAEADOConnection::Savepoint(const QString &name)
{
    if (!GetInTransaction())
        throw EDAException(QStringLiteral("A savepoint needs an open transaction"));
    RunSimple(QStringLiteral("SAVEPOINT ") + QuoteIdentifier(name));
}

void TDAEADOConnection::ReleaseSavepoint(const QString &name)
{
    RunSimple(QStringLiteral("RELEASE SAVEPOINT ") + QuoteIdentifier(name));
}

void TDAEADOConnection::RollbackToSavepoint(const QString &name)
{
    RunSimple(QStringLiteral("ROLLBACK TO SAVEPOINT ") + QuoteIdentifier(name));
}

std::unique_ptr<TDAEDataset> TDAEADOConnection::NewDataset(const QString &sql)
{
    auto query = std::make_unique<TDAEADOQuery>(this);
    query->SetSQL(sql);
    return query;
}

std::unique_ptr<TDAEStoredProcedure> TDAEADOConnection::NewStoredProcedure(const QString &name)
{
    auto proc = std::make_unique<TDAEADOStoredProcedure>(this);
    proc->SetProcedureName(name);
    return proc;
}

// ---------------------------------------------------------------- metadata

QStringList TDAEADOConnection::GetTableNames()
{
    return PgCatalog::TableNames(*this, m_settings.NativeSchemas);
}

QStringList TDAEADOConnection::GetViewNames()
{
    return PgCatalog::ViewNames(*this, m_settings.NativeSchemas);
}

QStringList TDAEADOConnection::GetStoredProcedureNames()
{
    return PgCatalog::StoredProcedureNames(*this, m_settings.NativeSchemas);
}

TDAFieldList TDAEADOConnection::GetTableFields(const QString &tableName)
{
    return PgCatalog::TableFields(*this, tableName);
}

QList<TDAForeignKey> TDAEADOConnection::GetForeignKeys()
{
    return PgCatalog::ForeignKeys(*this, m_settings.NativeSchemas);
}

QStringList TDAEADOConnection::GetDatabaseNames()
{
    return PgCatalog::DatabaseNames(*this);
}

qlonglong TDAEADOConnection::GetLastAutoInc(const QString &generatorName)
{
    return PgCatalog::LastAutoInc(*this, generatorName);
}

QPair<QChar, QChar> TDAEADOConnection::GetQuoteChars() const
{
    // The engine quotes names with double quotes where SQL Server uses brackets.
    return {QLatin1Char('"'), QLatin1Char('"')};
}

bool TDAEADOConnection::IdentifierNeedsQuoting(const QString &identifier) const
{
    return PgCatalog::IdentifierNeedsQuoting(identifier);
}

QString TDAEADOConnection::GetSPSelectSyntax(bool hasArguments) const
{
    return hasArguments ? QStringLiteral("SELECT * FROM {0}({1})") : QStringLiteral("SELECT * FROM {0}()");
}

QString TDAEADOConnection::GetFieldSQLType(const TDAField &field) const
{
    return PgCatalog::FieldSQLType(field);
}

QString TDAEADOConnection::BuildCreateTableSQL(const TDAFieldList &fields, const QString &tableName) const
{
    return PgCatalog::CreateTableSQL(*this, fields, tableName);
}

void TDAEADOConnection::CreateTable(const TDAFieldList &fields, const QString &tableName)
{
    RunSimple(BuildCreateTableSQL(fields, tableName));
}
