#include "pgdriver/PgConnectionSettings.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDAConnectionStringParser.h"
#include "foundation/ConnectionString.h"

#include <initializer_list>

namespace {

// Settings every connection starts with: plain and dbo-qualified names both resolve (public
// holds the citext extension), and date-times read back in ISO form.
// A cursor is planned as the statement alone would be (a dataset read through one wants all its rows).
constexpr const char *kSessionOptions = "-c search_path=dbo,public -c DateStyle=ISO,MDY -c cursor_tuple_fraction=1";
constexpr const char *kDefaultApplicationName = "Kestrova";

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

// The provider's text quotes a value as the framework's does, so a ";" in a password stays in it.
QString providerText(const TDAConnectionStringParser &parser, TDAOleDBProviderType kind, const QString &server, const QString &database,
                     const QString &user)
{
    using ConnectionString::Item;
    QString ado = Item(QStringLiteral("Provider"), parser.AuxDriver());
    if (!user.isEmpty())
        ado += Item(QStringLiteral("User ID"), user);
    if (!parser.Password().isEmpty())
        ado += Item(QStringLiteral("Password"), parser.Password());
    if (kind == TDAOleDBProviderType::oledb_Jet)
        return ado + Item(QStringLiteral("Data Source"), database);
    if (!database.isEmpty())
        ado += Item(kind == TDAOleDBProviderType::oledb_Postgresql ? QStringLiteral("Location") : QStringLiteral("Initial Catalog"), database);
    if (!server.isEmpty())
        ado += Item(QStringLiteral("Data Source"), server);
    if (kind != TDAOleDBProviderType::oledb_Postgresql)
        ado += QStringLiteral("OLE DB SERVICES=-2;");
    return ado;
}

template <typename Enum, std::size_t N>
void readChoice(const QString &value, const char *const (&names)[N], Enum &choice)
{
    for (std::size_t i = 0; i < N; ++i)
        if (is(value, names[i]))
            choice = static_cast<Enum>(i);
}

// Server: "host", "host,port", a socket folder ("/run/postgresql" or "/path,port"), or the local
// machine ("(local)", "."); a SQL Server instance suffix "\NAME" is dropped. Integrated security
// means the operating-system user over the local socket.
void readServer(const QString &server, bool integrated, TPgConnectionSettings::LibpqTarget &target)
{
    QString host = server.trimmed();
    const int comma = int(host.lastIndexOf(QLatin1Char(',')));
    if (comma >= 0) {
        target.Port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    if (!host.startsWith(QLatin1Char('/'))) {
        const int backslash = int(host.indexOf(QLatin1Char('\\')));
        if (backslash >= 0)
            host = host.left(backslash);
        if (host == QLatin1String("(local)") || host == QLatin1String("."))
            host.clear();
    }
    if (integrated && !host.startsWith(QLatin1Char('/')))
        host.clear();
    target.Host = host;
}

} // namespace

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

TPgConnectionSettings TPgConnectionSettings::Read(const QString &connectionString)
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

    TPgConnectionSettings s;
    s.ProviderName = parser.AuxDriver();
    s.ProviderKind = OleDBDriverIdToOleDBProviderType(s.ProviderName);
    s.ADOConnectionString = providerText(parser, s.ProviderKind, server, database, user);
    bool integrated = false;
    static const QStringList kProviderNamesTaken = {
        QStringLiteral("Data Source"), QStringLiteral("Initial Catalog"), QStringLiteral("User ID"),
        QStringLiteral("Location"), QStringLiteral("Address"), QStringLiteral("Addr")};
    static const char *const kCursorTypes[] = {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"};
    static const char *const kLockTypes[] = {"ltUnspecified", "ltReadOnly", "ltPessimistic", "ltOptimistic", "ltBatchOptimistic"};
    static const char *const kCursorLocations[] = {"clUseServer", "clUseClient"};
    for (const auto &item : parser.AuxParams()) {
        const QString name = item.first.trimmed();
        const QString &value = item.second;
        if (name.isEmpty() || kProviderNamesTaken.contains(name, Qt::CaseInsensitive))
            continue; // placed above
        if (is(name, "SCHEMAS")) {
            s.NativeSchemas = value == QLatin1String("1");
        } else if (is(name, "CursorLocation")) {
            readChoice(value, kCursorLocations, s.CursorLocation);
        } else if (is(name, "CursorType")) {
            readChoice(value, kCursorTypes, s.CursorType);
        } else if (is(name, "LockType")) {
            readChoice(value, kLockTypes, s.LockType);
        } else {
            const QString bare = name.startsWith(QLatin1Char('@')) ? name.mid(1) : name;
            s.ADOConnectionString += ConnectionString::Item(bare, value);
            if (is(bare, "Integrated Security"))
                integrated = !is(value, "false") && !is(value, "no");
            else if (is(bare, "Connect Timeout") || is(bare, "Connection Timeout"))
                s.ConnectTimeout = value;
            else if (is(bare, "Application Name"))
                s.ApplicationName = value;
        }
    }
    if (!s.NativeSchemas) {
        const QString upper = s.ProviderName.toUpper();
        s.NativeSchemas = upper == QLatin1String("SQLNCLI") || upper == QLatin1String("SQLNCLI.1");
    }
    readServer(server, integrated, s.Target);
    s.Target.Database = database;
    s.Target.User = integrated ? QString() : user;
    s.Target.Password = integrated ? QString() : parser.Password();
    return s;
}

QList<QPair<QByteArray, QByteArray>> TPgConnectionSettings::LibpqKeywords(const QString &userId, const QString &password) const
{
    QList<QPair<QByteArray, QByteArray>> keywords;
    auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            keywords.append({QByteArray(key), value.toUtf8()});
    };
    put("host", Target.Host);
    put("port", Target.Port);
    put("dbname", Target.Database);
    put("user", firstNonEmpty({userId, Target.User}));
    put("password", firstNonEmpty({password, Target.Password}));
    put("connect_timeout", ConnectTimeout);
    put("application_name", firstNonEmpty({ApplicationName, QString::fromLatin1(kDefaultApplicationName)}));
    put("client_encoding", QStringLiteral("UTF8"));
    put("options", QString::fromLatin1(kSessionOptions));
    return keywords;
}
