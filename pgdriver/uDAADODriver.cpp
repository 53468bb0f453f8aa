#include "pgdriver/uDAADODriver.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDAConnectionStringParser.h"
#include "foundation/ConnectionString.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/RequestScope.h"
#include "pgdriver/PgValues.h"
#include "pgdriver/uDAADOQuery.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct ResultDeleter { void operator()(PGresult *r) const { PQclear(r); } };
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Settings every connection starts with: plain and dbo-qualified names both resolve (public
// holds the citext extension), and date-times read back in ISO form.
// A cursor is planned as the statement alone would be (a dataset read through one wants all its rows).
constexpr const char *kSessionOptions = "-c search_path=dbo,public -c DateStyle=ISO,MDY -c cursor_tuple_fraction=1";
constexpr const char *kDefaultApplicationName = "Kestrova";
constexpr const char *kAbortedText = "The program is stopping: its database work was ended";
// SQLSTATE codes the driver gives its own failures: no connection, and a statement cancelled.
constexpr const char *kCannotConnect = "08001";
constexpr const char *kCancelled = "57014";

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

// The cancel request goes out on a thread of its own: libpq waits for the server to take it,
// which a database whose processes are stopped never does.
void cancelAside(PGconn *conn)
{
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }).detach();
}

bool is(const QString &a, const char *b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const QString &v : values)
        if (!v.isEmpty())
            return v;
    return {};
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

// ---------------------------------------------------------------- providers

QStringList OleDBProviders(TDAOleDBProviderType kind)
{
    switch (kind) {
    case TDAOleDBProviderType::oledb_MSSQL: return {QStringLiteral("SQLOLEDB.1"), QStringLiteral("SQLOLEDB")};
    case TDAOleDBProviderType::oledb_Jet: return {QStringLiteral("Microsoft.Jet.OLEDB.4.0")};
    case TDAOleDBProviderType::oledb_Oracle: return {QStringLiteral("OraOLEDB.Oracle")};
    case TDAOleDBProviderType::oledb_ODBC: return {QStringLiteral("MSDASQL.1"), QStringLiteral("MSDASQL")};
    case TDAOleDBProviderType::oledb_MSSQL2005: return {QStringLiteral("SQLNCLI.1"), QStringLiteral("SQLNCLI")};
    case TDAOleDBProviderType::oledb_Postgresql: return {QStringLiteral("PostgreSQL.1"), QStringLiteral("PostgreSQL OLE DB Provider")};
    case TDAOleDBProviderType::oledb_VFP: return {QStringLiteral("VFPOLEDB.1")};
    case TDAOleDBProviderType::oledb_Unknown: break;
    }
    return {};
}

TDAOleDBProviderType OleDBDriverIdToOleDBProviderType(const QString &providerId)
{
    const QString id = providerId.trimmed();
    for (int k = 1; k <= 7; ++k) {
        const auto kind = static_cast<TDAOleDBProviderType>(k);
        for (const QString &known : OleDBProviders(kind))
            if (id.compare(known, Qt::CaseInsensitive) == 0)
                return kind;
    }
    return TDAOleDBProviderType::oledb_Unknown;
}

bool IsSQLServerKind(TDAOleDBProviderType kind)
{
    return kind == TDAOleDBProviderType::oledb_MSSQL || kind == TDAOleDBProviderType::oledb_MSSQL2005;
}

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

TDAEADOConnection::TDAEADOConnection() = default;

TDAEADOConnection::~TDAEADOConnection()
{
    Close();
}

void TDAEADOConnection::SetConnectionString(const QString &connectionString)
{
    Close();
    DoApplyConnectionString(connectionString);
    m_connectionString = connectionString;
}

void TDAEADOConnection::DoApplyConnectionString(const QString &connectionString)
{
    const TDAConnectionStringParser parser(connectionString);
    if (parser.AuxDriver().isEmpty())
        throw EDADriverException(QStringLiteral("No aux driver specified for ADO connection"));

    // The provider's own names stand in for the framework's where those are missing.
    const QString server = firstNonEmpty({parser.Server(), parser.AuxParam(QStringLiteral("Data Source")),
                                          parser.AuxParam(QStringLiteral("Address")), parser.AuxParam(QStringLiteral("Addr"))});
    const QString database = firstNonEmpty({parser.Database(), parser.AuxParam(QStringLiteral("Initial Catalog")),
                                            parser.AuxParam(QStringLiteral("Location"))});
    const QString user = firstNonEmpty({parser.UserID(), parser.AuxParam(QStringLiteral("User ID"))});
    const QString password = parser.Password();

    // The provider's text quotes a value as the framework's does, so a ";" in a password stays in it.
    using ConnectionString::Item;
    QString ado = Item(QStringLiteral("Provider"), parser.AuxDriver());
    m_providerName = parser.AuxDriver();
    m_providerKind = OleDBDriverIdToOleDBProviderType(m_providerName);
    if (!user.isEmpty())
        ado += Item(QStringLiteral("User ID"), user);
    if (!password.isEmpty())
        ado += Item(QStringLiteral("Password"), password);
    if (m_providerKind == TDAOleDBProviderType::oledb_Jet) {
        ado += Item(QStringLiteral("Data Source"), database);
    } else {
        if (!database.isEmpty())
            ado += Item(m_providerKind == TDAOleDBProviderType::oledb_Postgresql ? QStringLiteral("Location")
                                                                                  : QStringLiteral("Initial Catalog"),
                        database);
        if (!server.isEmpty())
            ado += Item(QStringLiteral("Data Source"), server);
        if (m_providerKind != TDAOleDBProviderType::oledb_Postgresql)
            ado += QStringLiteral("OLE DB SERVICES=-2;");
    }

    m_nativeSchemas = false;
    bool integrated = false;
    m_connectTimeout.clear();
    m_applicationName.clear();
    static const QStringList kProviderNamesTaken = {
        QStringLiteral("Data Source"), QStringLiteral("Initial Catalog"), QStringLiteral("User ID"),
        QStringLiteral("Location"), QStringLiteral("Address"), QStringLiteral("Addr")};
    for (const auto &item : parser.AuxParams()) {
        const QString name = item.first.trimmed();
        const QString &value = item.second;
        if (name.isEmpty())
            continue;
        if (kProviderNamesTaken.contains(name, Qt::CaseInsensitive))
            continue; // already placed above
        if (is(name, "SCHEMAS")) {
            m_nativeSchemas = value == QLatin1String("1");
        } else if (is(name, "CursorLocation")) {
            if (is(value, "clUseServer"))
                m_cursorLocation = TDAADOCursorLocation::clUseServer;
            else if (is(value, "clUseClient"))
                m_cursorLocation = TDAADOCursorLocation::clUseClient;
        } else if (is(name, "CursorType")) {
            static const char *const names[] = {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"};
            for (int i = 0; i < 5; ++i)
                if (is(value, names[i]))
                    m_cursorType = static_cast<TDAADOCursorType>(i);
        } else if (is(name, "LockType")) {
            static const char *const names[] = {"ltUnspecified", "ltReadOnly", "ltPessimistic", "ltOptimistic", "ltBatchOptimistic"};
            for (int i = 0; i < 5; ++i)
                if (is(value, names[i]))
                    m_lockType = static_cast<TDAADOLockType>(i);
        } else {
            const QString bare = name.startsWith(QLatin1Char('@')) ? name.mid(1) : name;
            ado += Item(bare, value);
            if (is(bare, "Integrated Security"))
                integrated = !is(value, "false") && !is(value, "no");
            else if (is(bare, "Connect Timeout") || is(bare, "Connection Timeout"))
                m_connectTimeout = value;
            else if (is(bare, "Application Name"))
                m_applicationName = value;
        }
    }
    m_adoConnectionString = ado;
    if (!m_nativeSchemas) {
        const QString upper = m_providerName.toUpper();
        m_nativeSchemas = upper == QLatin1String("SQLNCLI") || upper == QLatin1String("SQLNCLI.1");
    }

    // Server: "host", "host,port", a socket folder ("/run/postgresql" or "/path,port"), or
    // the local machine ("(local)", "."); a SQL Server instance suffix "\NAME" is dropped.
    QString host = server.trimmed();
    m_port.clear();
    const int comma = int(host.lastIndexOf(QLatin1Char(',')));
    if (comma >= 0) {
        m_port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    if (!host.startsWith(QLatin1Char('/'))) {
        const int backslash = int(host.indexOf(QLatin1Char('\\')));
        if (backslash >= 0)
            host = host.left(backslash);
        if (host == QLatin1String("(local)") || host == QLatin1String("."))
            host.clear();
    }
    // Integrated security means the operating-system user over the local socket.
    if (integrated && !host.startsWith(QLatin1Char('/')))
        host.clear();
    m_host = host;
    m_database = database;
    m_userId = integrated ? QString() : user;
    m_password = integrated ? QString() : password;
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
    if (!IsSQLServerKind(m_providerKind))
        throw EDADriverException(QStringLiteral("The database provider \"%1\" is not supported: use SQLOLEDB.1 or SQLNCLI.1")
                                     .arg(m_providerName));
    QList<QByteArray> keys;
    QList<QByteArray> values;
    auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys << QByteArray(key);
            values << value.toUtf8();
        }
    };
    put("host", m_host);
    put("port", m_port);
    put("dbname", m_database);
    put("user", firstNonEmpty({userId, m_userId}));
    put("password", firstNonEmpty({password, m_password}));
    put("connect_timeout", m_connectTimeout);
    put("application_name", firstNonEmpty({m_applicationName, QString::fromLatin1(kDefaultApplicationName)}));
    put("client_encoding", QStringLiteral("UTF8"));
    put("options", QString::fromLatin1(kSessionOptions));
    std::vector<const char *> k;
    std::vector<const char *> v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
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
    m_sendingRows = false;
    m_singleRowLeft = false;
    ReleaseRowMemory();
    m_retire = false;
    DropAhead();
    m_answers.clear();
    m_cursorRows = false;
    m_fetchSent = false;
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

// Whether the statement's first word, past leading white space, is this one (case ignored).
bool beginsWith(const QByteArray &text, QByteArrayView word)
{
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    qsizetype i = 0;
    while (i < text.size() && space(text[i]))
        ++i;
    const QByteArrayView rest = QByteArrayView(text).sliced(i);
    return rest.size() > word.size() && qstrnicmp(rest.data(), word.data(), word.size()) == 0 && space(rest[word.size()]);
}

// The generated statements of a delta; a SELECT may read through functions that change tables.
bool isChange(const QByteArray &text)
{
    return beginsWith(text, "INSERT") || beginsWith(text, "UPDATE") || beginsWith(text, "DELETE");
}

bool isSavepointCommand(const QByteArray &text)
{
    return text.startsWith("SAVEPOINT ") || text.startsWith("RELEASE SAVEPOINT ") || text.startsWith("ROLLBACK TO SAVEPOINT ");
}

} // namespace

PGresult *TDAEADOConnection::Run(const QString &sql, const QVariantList &values, const QList<TDADataType> &declared)
{
    if (!m_broken.isEmpty())
        throw EDAException(m_broken, QString::fromLatin1(kCancelled));
    if (!m_conn)
        Open();
    EndRows();
    SettleAhead();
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
        pgdriver::BoundParams bound(m_textOid);
        for (int i = 0; i < values.size(); ++i)
            bound.add(values[i], i < declared.size() ? declared[i] : TDADataType::datUnknown);
        result = RunReused(text, bound);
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
    if (!inTransaction || !isChange(text))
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
            m_ahead.push_back(TAhead::Prepare);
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
    std::size_t bytes = std::size_t(text.size());
    for (int i = 0; i < bound.count(); ++i)
        bytes += std::size_t(bound.lengths()[i]);
    NoteMessage(bytes);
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
    const int given = m_connectTimeout.toInt();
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
            switch (WaitEnd(m_deadline)) {
            case TWaitEnd::Aborted:
                GiveUp(QString::fromLatin1(kAbortedText), false);
            case TWaitEnd::ClientGone:
                GiveUp(QStringLiteral("The client closed its connection: its database statement was cancelled"), true);
            case TWaitEnd::TimeUp:
                GiveUp(QStringLiteral("The database did not finish the statement within %1 s: it was cancelled").arg(seconds(m_limit)),
                       true);
            case TWaitEnd::None:
                break;
            }
        }
        if (WaitFor(PQsocket(m_conn), events, std::min(m_deadline, m_nextWatch)))
            return;
    }
}

void TDAEADOConnection::GiveUp(const QString &why, bool cancel)
{
    // What the server still does for this connection is cancelled, and the connection closed:
    // a late cancel must not meet a later statement, and a stopped database may never answer.
    if (cancel)
        cancelAside(m_conn);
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
        if (!ConsumeInput())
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

// A plain query, which a cursor can be declared for; anything else is read in single-row mode.
bool isPlainQuery(const QByteArray &text)
{
    return beginsWith(text, "SELECT");
}

int nextBatchRows(const PGresult *batch, int asked)
{
    const int rows = PQntuples(batch);
    const std::size_t perRow = std::max<std::size_t>(PQresultMemorySize(batch) / std::size_t(std::max(rows, 1)), 1);
    return int(std::clamp<std::size_t>(kBatchBytes / perRow, 1, std::size_t(std::min(kGrowth * asked, kMaxBatchRows))));
}

} // namespace

int TDAEADOConnection::FirstBatchRows(double rowBytes)
{
    if (!(rowBytes >= 1))
        return kFirstBatchRows;
    return int(std::clamp(double(kBatchBytes) / rowBytes, 1.0, double(kFirstBatchRows)));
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

void TDAEADOConnection::RetireIfLarge()
{
    // Only between statements and outside a transaction: nothing the caller holds is lost.
    if (m_retire && m_conn && !m_sendingRows && m_ahead.empty() && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        Close();
}

bool TDAEADOConnection::ConsumeInput()
{
    if (m_sendingRows && !m_cursorRows) {
        // A row still not whole after this much came (as the socket showed it before each
        // read) is a large one: libpq takes it in whole, and reads on as it arrives, before any
        // of it can be counted, so such rows come one at a time across the server.
        if (!m_largeRow && m_rowSoFar >= kLargeRowBytes)
            EnterLargeRow();
        int pending = 0;
        if (::ioctl(PQsocket(m_conn), FIONREAD, &pending) == 0 && pending > 0)
            m_rowSoFar += std::size_t(pending);
    }
    return PQconsumeInput(m_conn) != 0;
}

namespace {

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

void TDAEADOConnection::EnterLargeRow()
{
    // Waits as a statement does, within its limit and its client's watch.
    for (;;) {
        switch (WaitEnd(m_deadline)) {
        case TWaitEnd::Aborted:
            GiveUp(QString::fromLatin1(kAbortedText), false);
        case TWaitEnd::ClientGone:
            GiveUp(QStringLiteral("The client closed its connection: its database statement was cancelled"), true);
        case TWaitEnd::TimeUp:
            GiveUp(QStringLiteral("The database did not finish the statement within %1 s: it was cancelled").arg(seconds(m_limit)), true);
        case TWaitEnd::None:
            break;
        }
        if (LargeRowGate::Instance().Enter(kWatchInterval)) {
            m_largeRow = true;
            return;
        }
    }
}

void TDAEADOConnection::LeaveLargeRow()
{
    if (std::exchange(m_largeRow, false))
        LargeRowGate::Instance().Leave();
}

void TDAEADOConnection::HoldRowMemory()
{
    // libpq holds the rows twice: in its buffer, which keeps the size of the largest row that
    // passed through it, and in the result it handed out.
    const std::size_t held = m_rowsBuffer + m_rowsHandedOut;
    if (held <= m_rowMemory.Taken())
        return;
    NoteMessage(held);
    const ReplyMemory::TTake taken = m_rowMemory.Take(held - m_rowMemory.Taken());
    if (taken == ReplyMemory::TTake::Taken)
        return;
    // The rest of the rows is not read: a row half taken in leaves the connection of no further
    // use, and a transaction of the caller's that the read was part of is lost with it.
    const QString why = ReplyMemory::RefusalText(taken);
    if (m_rowsInTransaction)
        GiveUp(why, true);
    cancelAside(m_conn);
    Close();
    throw EDAException(why);
}

void TDAEADOConnection::HandOutRows(const PGresult *rows)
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
    m_rowsBuffer = std::max(m_rowsBuffer, came);
    m_rowsHandedOut = PQresultMemorySize(rows);
    m_rowSoFar = 0;
    LeaveLargeRow();
    HoldRowMemory();
}

void TDAEADOConnection::StopRows()
{
    m_sendingRows = false;
    m_cursorRows = false;
    m_fetchSent = false;
    ReleaseRowMemory();
    EndStatement();
}

void TDAEADOConnection::ReleaseRowMemory()
{
    LeaveLargeRow();
    m_rowMemory.Release();
    m_rowsHandedOut = m_rowsBuffer = m_rowSoFar = 0;
}

void TDAEADOConnection::SendForRows(const QString &sql, const QVariantList &values, const QList<TDADataType> &declared, int firstBatch)
{
    if (!m_broken.isEmpty())
        throw EDAException(m_broken, QString::fromLatin1(kCancelled));
    if (!m_conn)
        Open();
    EndRows();
    SettleAhead();
    const QByteArray text = sql.toUtf8();
    pgdriver::BoundParams bound(m_textOid);
    for (int i = 0; i < values.size(); ++i)
        bound.add(values[i], i < declared.size() ? declared[i] : TDADataType::datUnknown);
    m_rowsInTransaction = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    // Running until the last result is taken.
    BeginStatement();
    try {
        // One result per row costs libpq more than the rows themselves; a cursor's batches do not.
        if (firstBatch > 0 && isPlainQuery(text) && !m_rowsInTransaction && DeclareRows(text, bound)) {
            m_sendingRows = true;
            m_cursorRows = true;
            SendFetch(firstBatch);
            return;
        }
        std::size_t bytes = std::size_t(text.size());
        for (int i = 0; i < bound.count(); ++i)
            bytes += std::size_t(bound.lengths()[i]);
        NoteMessage(bytes);
        if (!PQsendQueryParams(m_conn, text.constData(), bound.count(), bound.types(), bound.values(), bound.lengths(),
                               bound.formats(), 0))
            RaiseServerError(nullptr, QStringLiteral("The statement"));
        m_sendingRows = true;
        // Without it the rows still come, in one result: NextRows' callers take either. libpq
        // keeps the mode for statements sent ahead after it, until a statement is sent alone.
        m_singleRowLeft = PQsetSingleRowMode(m_conn) != 0;
        Flush();
    } catch (...) {
        StopRows();
        throw;
    }
}

bool TDAEADOConnection::DeclareRows(const QByteArray &text, const pgdriver::BoundParams &bound)
{
    Result begun(Exchange("BEGIN"));
    if (PQresultStatus(begun.get()) != PGRES_COMMAND_OK)
        RaiseServerError(begun.release(), QStringLiteral("The statement"));
    const QByteArray declare = QByteArray("DECLARE ") + kCursorName + " NO SCROLL CURSOR FOR " + text;
    NoteMessage(std::size_t(declare.size()));
    if (!PQsendQueryParams(m_conn, declare.constData(), bound.count(), bound.types(), bound.values(), bound.lengths(),
                           bound.formats(), 0))
        RaiseServerError(nullptr, QStringLiteral("The statement"));
    Result declared(Collect());
    if (PQresultStatus(declared.get()) == PGRES_COMMAND_OK)
        return true;
    // A query no cursor takes (SELECT ... INTO, say) runs as it is, and fails there if it is wrong.
    PQclear(Exchange("ROLLBACK"));
    return false;
}

void TDAEADOConnection::SendFetch(int rows)
{
    const QByteArray fetch = "FETCH " + QByteArray::number(rows) + " FROM " + kCursorName;
    if (!PQsendQuery(m_conn, fetch.constData()))
        RaiseServerError(nullptr, QStringLiteral("The statement"));
    m_fetchSent = true;
    m_batchRows = rows;
    Flush();
}

PGresult *TDAEADOConnection::NextBatch()
{
    try {
        if (!m_fetchSent) {
            EndCursor();
            return nullptr;
        }
        Result batch(Collect());
        m_fetchSent = false;
        if (PQresultStatus(batch.get()) != PGRES_TUPLES_OK) {
            EndCursor(); // the connection is ready again before the error is raised
            RaiseServerError(batch.release(), QStringLiteral("The statement"));
        }
        HandOutRows(batch.get());
        // The next batch is made while this one is read; a short one was the last.
        if (PQntuples(batch.get()) == m_batchRows)
            SendFetch(nextBatchRows(batch.get(), m_batchRows));
        return batch.release();
    } catch (...) {
        StopRows();
        throw;
    }
}

void TDAEADOConnection::EndCursor()
{
    // Only the cursor's own transaction ends here, committed as the statement alone would be.
    m_sendingRows = false;
    m_cursorRows = false;
    const bool fetchSent = std::exchange(m_fetchSent, false);
    struct Ending
    {
        TDAEADOConnection *Connection;
        ~Ending()
        {
            Connection->ReleaseRowMemory();
            Connection->EndStatement();
        }
    } ending{this};
    if (fetchSent)
        PQclear(Collect());
    const bool failed = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
    Result ended(Exchange(failed ? "ROLLBACK" : "COMMIT"));
    if (!failed && (PQresultStatus(ended.get()) != PGRES_COMMAND_OK || qstrcmp(PQcmdStatus(ended.get()), "COMMIT") != 0))
        RaiseServerError(ended.release(), QStringLiteral("The statement"));
    RetireIfLarge();
}

PGresult *TDAEADOConnection::NextRows()
{
    if (!m_sendingRows)
        return nullptr;
    if (m_cursorRows)
        return NextBatch();
    try {
        AwaitResult();
    } catch (...) {
        StopRows();
        throw;
    }
    PGresult *result = PQgetResult(m_conn);
    if (!result) {
        StopRows();
        RetireIfLarge();
        return nullptr;
    }
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
        EndRows(); // the connection is ready again before the error is raised
        RaiseServerError(result, QStringLiteral("The statement"));
    }
    try {
        HandOutRows(result);
    } catch (...) {
        PQclear(result);
        throw;
    }
    return result;
}

void TDAEADOConnection::TakeInput()
{
    // A failure shows at the next wait for a result, which reports it.
    if (m_sendingRows && m_conn && ConsumeInput())
        PQisBusy(m_conn);
}

void TDAEADOConnection::EndRows()
{
    if (!m_sendingRows)
        return;
    if (m_cursorRows) {
        try {
            EndCursor();
        } catch (const std::exception &) {
            // As below: a lost connection reports itself at the next statement.
        }
        return;
    }
    try {
        for (;;) {
            AwaitResult();
            Result rest(PQgetResult(m_conn));
            if (!rest)
                break;
            HandOutRows(rest.get());
        }
    } catch (const std::exception &) {
        // The connection is closed or lost now; its next statement reports that.
    }
    if (m_conn)
        StopRows();
    RetireIfLarge();
}

void TDAEADOConnection::AbandonRows()
{
    if (!m_sendingRows)
        return;
    // A cursor holds at most a batch more; rows inside a caller's transaction are read to their
    // end, so the transaction goes on. Any other read is cancelled and its connection closed:
    // reading the rest could take as long, and as much memory, as the whole read.
    if (m_cursorRows || m_rowsInTransaction) {
        EndRows();
        return;
    }
    cancelAside(m_conn);
    Close();
}

void TDAEADOConnection::Queue(TDAEDataset &statement, bool keepRows)
{
    const auto *query = dynamic_cast<const TDAEADOQuery *>(&statement);
    QByteArray text;
    pgdriver::BoundParams bound(m_textOid);
    // A connection closed or given up on answers as Open does; so does one that read rows one at
    // a time last, as libpq would read the pipeline's answers so too.
    if (!query || !m_conn || !m_broken.isEmpty() || m_singleRowLeft || !query->BoundAhead(text, bound)) {
        IDAConnection::Queue(statement, keepRows);
        return;
    }
    EndRows();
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
        m_ahead.push_back(keepRows ? TAhead::StatementKeepingRows : TAhead::Statement);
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
            m_ahead.push_back(TAhead::Sync);
            m_unsynced = 0;
        }
        // Each answer has the statement time limit to come.
        const Clock::time_point now = Clock::now();
        m_deadline = m_limit.count() > 0 ? now + m_limit : Clock::time_point::max();
        const TAhead item = m_ahead.front();
        TDAAnswer answer;
        for (;;) {
            AwaitResult();
            Result r(PQgetResult(m_conn));
            if (!r)
                break;
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_PIPELINE_SYNC)
                break; // a sync's one result, with no end after it
            if (item == TAhead::Prepare) {
                if (status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_ABORTED)
                    m_prepareFailure = ServerError(r.release(), QStringLiteral("The statement"));
            } else if (status == PGRES_PIPELINE_ABORTED) {
                answer.Failure = m_prepareFailure.value_or(
                    EDAException(QStringLiteral("The statement was not run: an earlier statement of its transaction failed")));
                m_prepareFailure.reset();
            } else if (failedResult(r.get())) {
                answer.Failure = ServerError(r.release(), QStringLiteral("The statement"));
            } else {
                TDAEADOQuery::ReadAnswer(r.get(), answer, item == TAhead::StatementKeepingRows);
            }
        }
        m_ahead.pop_front();
        if (item == TAhead::Statement || item == TAhead::StatementKeepingRows) {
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

namespace {

QStringList firstColumn(PGresult *r)
{
    QStringList list;
    for (int i = 0; i < PQntuples(r); ++i)
        list << QString::fromUtf8(PQgetvalue(r, i, 0));
    PQclear(r);
    return list;
}

} // namespace

QString TDAEADOConnection::BareName(const QString &name) const
{
    // "dbo.Name", "[dbo].[Name]" and "\"Name\"" all name the object Name of schema dbo.
    QString n = name.trimmed();
    n.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    const int dot = int(n.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 ? n.mid(dot + 1) : n;
}

QStringList TDAEADOConnection::GetTableNames()
{
    return firstColumn(Run(QStringLiteral(
        "SELECT CASE WHEN $1 = 1 THEN table_schema || '.' ELSE '' END || table_name FROM information_schema.tables "
        "WHERE table_schema = 'dbo' AND table_type = 'BASE TABLE' ORDER BY table_name"), {m_nativeSchemas ? 1 : 0},
        {TDADataType::datInteger}));
}

QStringList TDAEADOConnection::GetViewNames()
{
    return firstColumn(Run(QStringLiteral(
        "SELECT CASE WHEN $1 = 1 THEN table_schema || '.' ELSE '' END || table_name FROM information_schema.views "
        "WHERE table_schema = 'dbo' ORDER BY table_name"), {m_nativeSchemas ? 1 : 0}));
}

QStringList TDAEADOConnection::GetStoredProcedureNames()
{
    return firstColumn(Run(QStringLiteral(
        "SELECT DISTINCT CASE WHEN $1 = 1 THEN n.nspname || '.' ELSE '' END || p.proname FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'dbo' ORDER BY 1"), {m_nativeSchemas ? 1 : 0}));
}

TDAFieldList TDAEADOConnection::GetTableFields(const QString &tableName)
{
    const QString bare = BareName(tableName);
    Result r(Run(QStringLiteral(
        "SELECT a.attname, a.atttypid, CASE WHEN a.atttypmod > 4 AND t.typname IN ('varchar','bpchar') "
        "THEN a.atttypmod - 4 ELSE 0 END, a.attnotnull, coalesce(pg_get_expr(d.adbin, d.adrelid), ''), "
        "coalesce(col_description(c.oid, a.attnum), ''), "
        "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY(i.indkey)), "
        "t.typname, a.attidentity <> '' "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
        "WHERE n.nspname = 'dbo' AND lower(c.relname) = lower($1) ORDER BY a.attnum"), {bare}));
    TDAFieldList fields;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        TDAField f;
        f.Name = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        const QString typname = QString::fromUtf8(PQgetvalue(r.get(), i, 7));
        f.DataType = pgdriver::dataTypeOfOid(QByteArray(PQgetvalue(r.get(), i, 1)).toUInt());
        if (typname == QLatin1String("text") || typname == QLatin1String("citext"))
            f.DataType = TDADataType::datMemo;
        f.Size = QByteArray(PQgetvalue(r.get(), i, 2)).toInt();
        f.Required = PQgetvalue(r.get(), i, 3)[0] == 't';
        f.DefaultValue = QString::fromUtf8(PQgetvalue(r.get(), i, 4));
        f.Description = QString::fromUtf8(PQgetvalue(r.get(), i, 5));
        f.InPrimaryKey = PQgetvalue(r.get(), i, 6)[0] == 't';
        if (PQgetvalue(r.get(), i, 8)[0] == 't' || f.DefaultValue.startsWith(QLatin1String("nextval(")))
            f.DataType = f.DataType == TDADataType::datLargeInt ? TDADataType::datLargeAutoInc : TDADataType::datAutoInc;
        fields << f;
    }
    if (fields.isEmpty())
        throw EDAException(QStringLiteral("Table \"%1\" not found").arg(tableName));
    return fields;
}

QList<TDAForeignKey> TDAEADOConnection::GetForeignKeys()
{
    Result r(Run(QStringLiteral(
        "SELECT CASE WHEN $1 = 1 THEN fn.nspname || '.' ELSE '' END || fc.relname, "
        "CASE WHEN $1 = 1 THEN pn.nspname || '.' ELSE '' END || pc.relname, "
        "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(con.conkey) WITH ORDINALITY k(att, n) "
        " JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.att), "
        "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(con.confkey) WITH ORDINALITY k(att, n) "
        " JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.att) "
        "FROM pg_constraint con JOIN pg_class fc ON fc.oid = con.conrelid JOIN pg_namespace fn ON fn.oid = fc.relnamespace "
        "JOIN pg_class pc ON pc.oid = con.confrelid JOIN pg_namespace pn ON pn.oid = pc.relnamespace "
        "WHERE con.contype = 'f' AND fn.nspname = 'dbo' ORDER BY 1, 2, 3"), {m_nativeSchemas ? 1 : 0}));
    QList<TDAForeignKey> keys;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        keys << TDAForeignKey{QString::fromUtf8(PQgetvalue(r.get(), i, 0)), QString::fromUtf8(PQgetvalue(r.get(), i, 1)),
                              QString::fromUtf8(PQgetvalue(r.get(), i, 2)), QString::fromUtf8(PQgetvalue(r.get(), i, 3))};
    return keys;
}

QStringList TDAEADOConnection::GetDatabaseNames()
{
    return firstColumn(Run(QStringLiteral(
        "SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn ORDER BY datname")));
}

qlonglong TDAEADOConnection::GetLastAutoInc(const QString &generatorName)
{
    Result r(generatorName.isEmpty()
                 ? Run(QStringLiteral("SELECT lastval()"))
                 : Run(QStringLiteral("SELECT currval($1::regclass)"), {generatorName}));
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

QPair<QChar, QChar> TDAEADOConnection::GetQuoteChars() const
{
    // The engine quotes names with double quotes where SQL Server uses brackets.
    return {QLatin1Char('"'), QLatin1Char('"')};
}

bool TDAEADOConnection::IdentifierNeedsQuoting(const QString &identifier) const
{
    // Names are written unquoted and fold to lower case; quoting a plain name in mixed case
    // would make it a different name, so only names that cannot stand bare are quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QStringList reserved = {
        QStringLiteral("all"), QStringLiteral("and"), QStringLiteral("as"), QStringLiteral("by"),
        QStringLiteral("case"), QStringLiteral("check"), QStringLiteral("column"), QStringLiteral("create"),
        QStringLiteral("default"), QStringLiteral("desc"), QStringLiteral("end"), QStringLiteral("from"),
        QStringLiteral("group"), QStringLiteral("order"), QStringLiteral("select"), QStringLiteral("table"),
        QStringLiteral("to"), QStringLiteral("user"), QStringLiteral("where"), QStringLiteral("with")};
    return !plain.match(identifier).hasMatch() || reserved.contains(identifier.toLower());
}

QString TDAEADOConnection::GetSPSelectSyntax(bool hasArguments) const
{
    return hasArguments ? QStringLiteral("SELECT * FROM {0}({1})") : QStringLiteral("SELECT * FROM {0}()");
}

QString TDAEADOConnection::GetFieldSQLType(const TDAField &field) const
{
    switch (field.DataType) {
    case TDADataType::datUnknown: return QStringLiteral("unknown");
    case TDADataType::datString: return QStringLiteral("citext");
    case TDADataType::datDateTime: return QStringLiteral("timestamp");
    case TDADataType::datFloat: return QStringLiteral("double precision");
    case TDADataType::datCurrency: return QStringLiteral("numeric(19,4)");
    case TDADataType::datAutoInc: return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY");
    case TDADataType::datInteger: return QStringLiteral("integer");
    case TDADataType::datLargeInt: return QStringLiteral("bigint");
    case TDADataType::datBoolean: return QStringLiteral("smallint");
    case TDADataType::datMemo: return QStringLiteral("citext");
    case TDADataType::datBlob: return QStringLiteral("bytea");
    default: return {};
    }
}

QString TDAEADOConnection::BuildCreateTableSQL(const TDAFieldList &fields, const QString &tableName) const
{
    if (tableName.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A table needs a name to be created"));
    QStringList columns;
    QStringList keys;
    for (const TDAField &f : fields) {
        QString type = GetFieldSQLType(f);
        if (type.isEmpty() && f.DataType == TDADataType::datGuid)
            type = QStringLiteral("varchar(38)"); // keys are braced GUID texts
        if (type.isEmpty() || type == QLatin1String("unknown"))
            throw EDAException(QStringLiteral("Field \"%1\" has no column type for table \"%2\"").arg(f.Name, tableName));
        columns << QuoteIdentifierIfNeeded(f.Name) + QLatin1Char(' ') + type
                       + (f.Required || f.InPrimaryKey ? QStringLiteral(" NOT NULL") : QString());
        if (f.InPrimaryKey)
            keys << QuoteIdentifierIfNeeded(f.Name);
    }
    if (!keys.isEmpty())
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    QStringList nameParts;
    for (const QString &part : tableName.split(QLatin1Char('.')))
        nameParts << QuoteIdentifierIfNeeded(part.trimmed());
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(nameParts.join(QLatin1Char('.')), columns.join(QStringLiteral(", ")));
}

void TDAEADOConnection::CreateTable(const TDAFieldList &fields, const QString &tableName)
{
    RunSimple(BuildCreateTableSQL(fields, tableName));
}
