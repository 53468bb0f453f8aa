// How connection strings in the system's grammar become provider settings, libpq targets and
// the keywords libpq is given.
#include "dataaccess/DAException.h"
#include "dataaccess/TDAConnectionStringParser.h"
#include "dataaccess/uDADriverManager.h"
#include "foundation/ConnectionString.h"
#include "pgdriver/PgConnectionSettings.h"
#include "pgdriver/uDAADODriver.h"

#include "testsupport/ConnectionStringCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

const TDAADODriver kRegistration;

std::optional<TPgConnectionSettings> applied(const QString &text)
{
    return TPgConnectionSettings::Read(text);
}

} // namespace

TEST(ConnectionStringParser, ReadsDriverAndFrameworkItems)
{
    TDAConnectionStringParser p(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=HOST;Database=Kestrova;UserID=sa;Password=pw;"));
    EXPECT_EQ(p.DriverID(), QStringLiteral("ADO"));
    EXPECT_EQ(p.AuxDriver(), QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(p.Server(), QStringLiteral("HOST"));
    EXPECT_EQ(p.Database(), QStringLiteral("Kestrova"));
    EXPECT_EQ(p.UserID(), QStringLiteral("sa"));
    EXPECT_EQ(p.Password(), QStringLiteral("pw"));
    EXPECT_TRUE(p.AuxParams().isEmpty());
}

TEST(ConnectionStringParser, MatchesItemNamesWithoutCaseAndKeepsOtherItemsInOrder)
{
    TDAConnectionStringParser p(QStringLiteral(" ado ? auxdriver = SQLNCLI.1 ; SERVER=h;Data Source=x;@Mode=Read;;Schemas=1"));
    EXPECT_EQ(p.DriverID(), QStringLiteral("ado"));
    EXPECT_EQ(p.AuxDriver(), QStringLiteral("SQLNCLI.1"));
    EXPECT_EQ(p.Server(), QStringLiteral("h"));
    ASSERT_EQ(p.AuxParams().size(), 3);
    EXPECT_EQ(p.AuxParams()[0].first, QStringLiteral("Data Source"));
    EXPECT_EQ(p.AuxParams()[1].first, QStringLiteral("@Mode"));
    EXPECT_EQ(p.AuxParams()[2].second, QStringLiteral("1"));
}

TEST(ConnectionStringParser, QuotedValuesMayHoldSemicolonsAndEqualSigns)
{
    TDAConnectionStringParser p(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Password=\"a;b=\"\"c\"\"\";UserID='x;y';Database=d=e"));
    EXPECT_EQ(p.Password(), QStringLiteral("a;b=\"c\""));
    EXPECT_EQ(p.UserID(), QStringLiteral("x;y"));
    EXPECT_EQ(p.Database(), QStringLiteral("d=e"));
}

TEST(ConnectionStringParser, ReadsTheBareProviderFormAsTheADODriver)
{
    TDAConnectionStringParser p(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=Kestrova;Data Source=HOST"));
    EXPECT_EQ(p.DriverID(), QStringLiteral("ADO"));
    EXPECT_EQ(p.AuxDriver(), QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(p.AuxParam(QStringLiteral("initial catalog")), QStringLiteral("Kestrova"));
}

TEST(ConnectionStringParser, RefusesTextWithoutDriver)
{
    EXPECT_THROW(TDAConnectionStringParser(QStringLiteral("Server=x;Database=y")), EDADriverException);
    EXPECT_THROW(TDAConnectionStringParser{QString()}, EDADriverException);
}

TEST(ADOConnectionString, DefaultDefinitionGivesSixPartsInOrder)
{
    const auto c = applied(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=HOST;Database=Kestrova;UserID=sa;Password=pw;"));
    EXPECT_EQ(c->ADOConnectionString,
              QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=pw;Initial Catalog=Kestrova;Data Source=HOST;OLE DB SERVICES=-2;"));
    EXPECT_FALSE(c->NativeSchemas);
    EXPECT_EQ(c->ProviderKind, TDAOleDBProviderType::oledb_MSSQL);
}

// Whatever a value holds, it reaches libpq whole under either spelling of its name, and the item
// after it is untouched; the provider's text the driver keeps reads back the same.
TEST(ADOConnectionString, EveryValueReachesLibpqWholeUnderEitherName)
{
    using Target = TPgConnectionSettings::LibpqTarget;
    const struct
    {
        QString names[2];
        QString Target::*field;
        QString adoName;
    } fields[] = {
        {{QStringLiteral("Server"), QStringLiteral("Data Source")}, &Target::Host, QStringLiteral("Data Source")},
        {{QStringLiteral("Database"), QStringLiteral("Initial Catalog")}, &Target::Database, QStringLiteral("Initial Catalog")},
        {{QStringLiteral("UserID"), QStringLiteral("User ID")}, &Target::User, QStringLiteral("User ID")},
        {{QStringLiteral("Password"), QStringLiteral("Password")}, &Target::Password, QStringLiteral("Password")},
    };
    for (const auto &f : fields) {
        const bool password = f.field == &Target::Password;
        // The item after the one under test, of another target.
        const QString after = password ? QStringLiteral("Database=after;") : QStringLiteral("Password=after;");
        for (const QString &value : kestrova::test::kConnectionStringValues) {
            // A server's "host,port" and instance suffix are read apart: plain names here.
            if (f.field == &Target::Host && (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\\'))))
                continue;
            std::optional<Target> first;
            for (const QString &name : f.names) {
                const QString text = QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;") + ConnectionString::Item(name, value) + after;
                SCOPED_TRACE(text.toStdString());
                const auto c = applied(text);
                const Target target = c->Target;
                EXPECT_EQ(target.*f.field, f.field == &Target::Host ? value.trimmed() : value);
                EXPECT_EQ(password ? target.Database : target.Password, QStringLiteral("after"));
                if (first) {
                    EXPECT_EQ(target.Host, first->Host);
                    EXPECT_EQ(target.Database, first->Database);
                    EXPECT_EQ(target.User, first->User);
                    EXPECT_EQ(target.Password, first->Password);
                }
                first = target;
                const ConnectionString::TItems ado(c->ADOConnectionString);
                const qsizetype at = ado.IndexOf(f.adoName);
                ASSERT_EQ(at >= 0, !value.isEmpty());
                if (at >= 0) {
                    EXPECT_EQ(ado.Value(at), value);
                }
            }
        }
    }
}

// What libpq is given for each way a connection string names where to go and who goes there.
TEST(ADOConnectionString, MapsItsItemsToLibpqKeywords)
{
    const QString d = QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;");
    const QStringList always = {QStringLiteral("application_name=Kestrova"), QStringLiteral("client_encoding=UTF8")};
    const struct
    {
        QString items;
        QString user, password; // given to Open
        QStringList keywords;   // beside those every connection has, in libpq's order
    } cases[] = {
        {QStringLiteral("Server=db.example;Database=Kestrova;UserID=sa;Password=pw;"), {}, {},
         {QStringLiteral("host=db.example"), QStringLiteral("dbname=Kestrova"), QStringLiteral("user=sa"), QStringLiteral("password=pw")}},
        {QStringLiteral("Server=db.example,5433;"), {}, {}, {QStringLiteral("host=db.example"), QStringLiteral("port=5433")}},
        {QStringLiteral("Server=/run/postgresql , 5433;"), {}, {}, {QStringLiteral("host=/run/postgresql"), QStringLiteral("port=5433")}},
        {QStringLiteral("Server=/run/post\\gresql;"), {}, {}, {QStringLiteral("host=/run/post\\gresql")}},
        {QStringLiteral("Server=(local);Database=k;"), {}, {}, {QStringLiteral("dbname=k")}},
        {QStringLiteral("Server=.,5433;"), {}, {}, {QStringLiteral("port=5433")}},
        {QStringLiteral("Server=HOST\\SQLEXPRESS;"), {}, {}, {QStringLiteral("host=HOST")}},
        {QStringLiteral("Data Source=h;Initial Catalog=d;User ID=u;"), {}, {},
         {QStringLiteral("host=h"), QStringLiteral("dbname=d"), QStringLiteral("user=u")}},
        {QStringLiteral("Address=h;Location=d;"), {}, {}, {QStringLiteral("host=h"), QStringLiteral("dbname=d")}},
        {QStringLiteral("Server=a;Data Source=b;Database=c;Initial Catalog=e;UserID=f;User ID=g;"), {}, {},
         {QStringLiteral("host=a"), QStringLiteral("dbname=c"), QStringLiteral("user=f")}},
        {QStringLiteral("Integrated Security=SSPI;Server=h;UserID=sa;Password=pw;Database=k;"), QStringLiteral("me"), {},
         {QStringLiteral("dbname=k"), QStringLiteral("user=me")}},
        {QStringLiteral("Integrated Security=SSPI;Server=/tmp/sock,5433;UserID=sa;"), {}, {},
         {QStringLiteral("host=/tmp/sock"), QStringLiteral("port=5433")}},
        {QStringLiteral("Integrated Security=false;Server=h;UserID=u;"), {}, {}, {QStringLiteral("host=h"), QStringLiteral("user=u")}},
        {QStringLiteral("Integrated Security=no;Server=h;"), {}, {}, {QStringLiteral("host=h")}},
        {QStringLiteral("UserID=sa;Password=pw;"), QStringLiteral("other"), QStringLiteral("secret"),
         {QStringLiteral("user=other"), QStringLiteral("password=secret")}},
        {QStringLiteral("UserID=sa;Password=pw;"), QStringLiteral("other"), {}, {QStringLiteral("user=other"), QStringLiteral("password=pw")}},
        {QStringLiteral("Connect Timeout=7;Application Name=Brennic;"), {}, {},
         {QStringLiteral("connect_timeout=7"), QStringLiteral("application_name=Brennic"), QStringLiteral("client_encoding=UTF8")}},
        {QStringLiteral("@Connection Timeout=3;"), {}, {}, {QStringLiteral("connect_timeout=3")}},
        {QStringLiteral("Password=\"p;Database=q\";Database=k;"), {}, {},
         {QStringLiteral("dbname=k"), QStringLiteral("password=p;Database=q")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((d + c.items).toStdString());
        QStringList got;
        QString options;
        for (const auto &[key, value] : TPgConnectionSettings::Read(d + c.items).LibpqKeywords(c.user, c.password)) {
            if (key == "options")
                options = QString::fromUtf8(value);
            else
                got << QString::fromUtf8(key + '=' + value);
        }
        QStringList expected = c.keywords;
        const auto key = [](const QString &keyword) { return keyword.section(QLatin1Char('='), 0, 0); };
        for (const QString &k : always)
            if (std::none_of(expected.begin(), expected.end(), [&](const QString &e) { return key(e) == key(k); }))
                expected << k;
        EXPECT_EQ(got, expected);
        // Every connection finds plain and dbo-qualified names and reads date-times in ISO form.
        EXPECT_TRUE(options.contains(QStringLiteral("search_path=dbo,public")));
        EXPECT_TRUE(options.contains(QStringLiteral("DateStyle=ISO")));
    }
}

// The connection opens where its string says, whichever way it is given.
TEST(ADOConnectionString, TheConnectionTakesWhatItsStringMapsTo)
{
    const QString text = QStringLiteral("ADO?AuxDriver=SQLNCLI.1;Server=h,5433;Initial Catalog=k;User ID=u;Password=\"a;b\";CursorType=ctStatic;");
    TDAEADOConnection c;
    c.SetConnectionString(text);
    const TPgConnectionSettings read = TPgConnectionSettings::Read(text);
    EXPECT_EQ(c.GetADOConnectionString(), read.ADOConnectionString);
    EXPECT_EQ(c.GetLibpqTarget().Host, QStringLiteral("h"));
    EXPECT_EQ(c.GetLibpqTarget().Port, QStringLiteral("5433"));
    EXPECT_EQ(c.GetLibpqTarget().Password, QStringLiteral("a;b"));
    EXPECT_EQ(c.GetProviderKind(), TDAOleDBProviderType::oledb_MSSQL2005);
    EXPECT_TRUE(c.GetNativeSchemas());
    EXPECT_EQ(c.GetCursorType(), TDAADOCursorType::ctStatic);
}

TEST(ADOConnectionString, WithoutUserAndPasswordThosePartsAreMissing)
{
    const auto c = applied(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=HOST;Database=Kestrova;"));
    EXPECT_EQ(c->ADOConnectionString, QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=Kestrova;Data Source=HOST;OLE DB SERVICES=-2;"));
}

TEST(ADOConnectionString, ProviderNamesStandInForFrameworkNames)
{
    const auto c = applied(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Data Source=HOST;Initial Catalog=Kestrova;User ID=sa;"));
    EXPECT_EQ(c->ADOConnectionString, QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=Kestrova;Data Source=HOST;OLE DB SERVICES=-2;"));
}

TEST(ADOConnectionString, NativeClientSetsNativeSchemas)
{
    EXPECT_TRUE(applied(QStringLiteral("ADO?AuxDriver=SQLNCLI.1;Server=h;"))->NativeSchemas);
    EXPECT_TRUE(applied(QStringLiteral("ADO?AuxDriver=MSDASQL.1;Schemas=1;"))->NativeSchemas);
    EXPECT_FALSE(applied(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Schemas=0;"))->NativeSchemas);
}

TEST(ADOConnectionString, AtPrefixedItemsPassWithoutPrefixAndCursorSettingsAreConsumed)
{
    const auto c = applied(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;CursorLocation=clUseClient;@Mode=Read;CursorType=ctStatic;LockType=nonsense"));
    EXPECT_EQ(c->ADOConnectionString, QStringLiteral("Provider=SQLOLEDB.1;OLE DB SERVICES=-2;Mode=Read;"));
    EXPECT_EQ(c->CursorLocation, TDAADOCursorLocation::clUseClient);
    EXPECT_EQ(c->CursorType, TDAADOCursorType::ctStatic);
    EXPECT_EQ(c->LockType, TDAADOLockType::ltReadOnly);
}

TEST(ADOConnectionString, AccessPutsTheDatabaseFileInDataSource)
{
    const auto c = applied(QStringLiteral("ADO?AuxDriver=Microsoft.Jet.OLEDB.4.0;Server=ignored;Database=C:\\a.mdb;"));
    EXPECT_EQ(c->ADOConnectionString, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.mdb;"));
}

TEST(ADOConnectionString, MissingAuxDriverRaisesAndLeavesTheStringUnchanged)
{
    TDAEADOConnection c;
    c.SetConnectionString(QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=a;"));
    try {
        c.SetConnectionString(QStringLiteral("ADO?Server=HOST;"));
        FAIL() << "no exception";
    } catch (const EDADriverException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No aux driver specified for ADO connection"));
    }
    EXPECT_EQ(c.GetConnectionString(), QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=a;"));
}

TEST(ADOConnectionString, OtherProviderKindsAreRefusedWhenOpening)
{
    TDAEADOConnection c;
    c.SetConnectionString(QStringLiteral("ADO?AuxDriver=OraOLEDB.Oracle;Server=x;"));
    try {
        c.Open();
        FAIL() << "no exception";
    } catch (const EDADriverException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("OraOLEDB.Oracle")));
    }
    EXPECT_FALSE(c.GetConnected());
}

TEST(ADODriver, DescribesItselfAndItsProviders)
{
    IDADriver *driver = DriverByID(QStringLiteral("ado"));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetDescription(), QStringLiteral("Borland ADOExpress Driver"));
    EXPECT_EQ(driver->GetDriverOptions(), 31);
    EXPECT_EQ(driver->GetDefaultConnectionType(QStringLiteral("SQLNCLI.1")), QStringLiteral("MSSQL"));
    EXPECT_EQ(driver->GetDefaultConnectionType(QStringLiteral("Microsoft.Jet.OLEDB.4.0")), QStringLiteral("Access"));
    const QStringList aux = driver->GetAuxParams(QStringLiteral(" sqloledb.1 "));
    EXPECT_EQ(aux.last(), QStringLiteral("CursorLocation=clUseServer;@Mode=Read"));
    EXPECT_EQ(aux.size() - aux.indexOf(QStringLiteral("CursorLocation=(clUseServer,clUseClient)")), 6);
    EXPECT_EQ(driver->GetAuxDrivers().size(), 7);
    auto *ado = static_cast<TDAEADODriver *>(driver);
    EXPECT_EQ(ado->GetProviderDefaultParameters(QStringLiteral("sqlncli.1")), QStringLiteral("Schemas=1;Integrated Security=SSPI;"));
    EXPECT_EQ(ado->GetProviderDefaultParameters(QStringLiteral("SQLOLEDB.1")), QStringLiteral("Integrated Security=SSPI;"));
    EXPECT_EQ(ado->GetProviderDefaultParameters(QStringLiteral("x")), QString());
}

TEST(DriverRegistry, UnknownDriverIsNamedInTheError)
{
    try {
        DriverByID(QStringLiteral("SDAC"));
        FAIL() << "no exception";
    } catch (const EDADriverException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("SDAC")));
    }
}

TEST(DriverRegistry, UnregisteredDriverIsNoLongerFound)
{
    UnregisterDriverProc(&GetDriverObject);
    EXPECT_THROW(DriverByID(QStringLiteral("ADO")), EDADriverException);
    RegisterDriverProc(&GetDriverObject);
    EXPECT_NO_THROW(DriverByID(QStringLiteral("ADO")));
}
