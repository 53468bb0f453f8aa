// Every operation of every service in the contract's catalogue (read from it, so a new one is
// walked too), called over HTTP as a logged-on administrator against the real services and
// database: a failure is never answered as a result. With every table held by another session
// past the statement time limit, each operation answers an error in words, or, where it needs no
// table, what it answers otherwise. A NUL or an oversize text in any string parameter is refused
// in words or changes nothing, and no text of the walk is stored cut short anywhere.
#include "contract/DAWire.h"
#include "contract/LogOnAnswers.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDASchema.h"
#include "remoting/ROErrors.h"
#include "remoting/RORegistry.h"
#include "server/services/ServiceParameters.h"
#include "server/services/uReportService.h"
#include "testsupport/CatalogueOperations.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PlainMessage.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/ServiceHarness.h"

#include "Quorva_Data_Service_Invk.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace kestrova::test;
using namespace std::chrono_literals;

const QString kSourceReports = QStringLiteral(KESTROVA_SOURCE_DIR "/server/Reports/");
// Keys of rows nobody stores: the operations that change rows by key run their statements and
// change nothing.
const QString kKey = QStringLiteral("{D0000000-0000-0000-0000-0000000000A1}");
const QString kOtherUser = QStringLiteral("{D0000000-0000-0000-0000-0000000000A2}");
// Every text the walk sends in place of a parameter's value starts with this, so that any of
// them stored, whole or cut short, is found.
const QString kMarker = QStringLiteral("KWalk");
// Each statement of a request while the tables are held: far below the default, far above what
// an operation that needs no table takes.
constexpr std::chrono::milliseconds kHeldLimit{500};

using TParam = TCatalogueParam;
using TOperation = TCatalogueOperation;

bool IsText(const TParam &param)
{
    return param.Type == QLatin1String("String") || param.Type == QLatin1String("Widestring") || param.Type == QLatin1String("Utf8String");
}

// The service's schema, where it has one of its own.
const TDASchema *SchemaOf(const QString &service)
{
    static QMap<QString, std::shared_ptr<TDASchema>> schemas;
    if (!schemas.contains(service)) {
        const QString file = QStringLiteral(":/schemas/%1.xml").arg(service);
        std::shared_ptr<TDASchema> schema;
        if (QFile::exists(file)) {
            schema = std::make_shared<TDASchema>();
            schema->LoadFromFile(file);
        }
        schemas[service] = schema;
    }
    return schemas[service].get();
}

QString FirstDataset(const QString &service)
{
    const TDASchema *schema = SchemaOf(service);
    return schema && !schema->Datasets().isEmpty() ? schema->Datasets().first().Name : QString();
}

QString FirstCommand(const QString &service)
{
    const TDASchema *schema = SchemaOf(service);
    return schema && !schema->Commands().isEmpty() ? schema->Commands().first().Name : QString();
}

// What the walk gives a text parameter: values that take each operation to its statements (a
// known dataset, report or query shape; keys of rows nobody stores), else a plain word.
QString TextOf(const TOperation &op, const TParam &param)
{
    const QString &name = param.Name;
    const auto is = [&](const char *candidate) { return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0; };
    if (is("AppID"))
        return QStringLiteral("A01");
    if (is("UserID"))
        return ServiceServer::kAdministratorId;
    if (is("Username"))
        return QStringLiteral("admin");
    if (is("Password"))
        return QStringLiteral("admin-Secret1");
    if (is("AUserList"))
        return kOtherUser;
    if (is("ADataSet"))
        return op.Name == QLatin1String("RemoveGroupMembers") ? QStringLiteral("tblLnkGroupMembers") : QStringLiteral("DAContactsByGroups");
    if (is("AWhere"))
        return QStringLiteral("F_GroupID = '%1'").arg(kKey);
    if (is("ASearchQuery"))
        return QStringLiteral("SELECT DISTINCT PK_FamilyID, FamilyName FROM tblFamilies WHERE Familyname LIKE 'A%'");
    if (is("ReportName") || is("Reportname"))
        return QStringLiteral("ContactList.rtm");
    if (is("AWordDoc"))
        return QStringLiteral("ContactList.docx");
    if (is("DataSetName") || is("DatasetName") || is("ADatasetName"))
        return QStringLiteral("rptContacts");
    if (is("aCommandName"))
        return FirstCommand(op.Service);
    if (is("aTableName") || is("DatasetNames"))
        return FirstDataset(op.Service);
    if (is("aSQLText"))
        return QStringLiteral("SELECT 1");
    if (is("ClientVersion"))
        return QStringLiteral("1.0.0.0");
    if (is("EventSubject") || is("EventLocationCaption") || is("EventMessage") || is("Blobname") || is("BlobName"))
        return QStringLiteral("Walk");
    if (is("AWhereClause") || is("ACriteria") || is("AOrderBy") || is("ACategory") || is("aFilter") || is("WindowsAccount")
        || is("ATemplateList") || is("AMinistryFunctionList") || is("ConnectionString"))
        return QString();
    // Keys and key lists.
    return kKey;
}

qint32 IntegerOf(const TParam &param)
{
    if (param.Name == QLatin1String("EventAction"))
        return 1; // an update
    return param.Name.contains(QLatin1String("Max"), Qt::CaseInsensitive) ? 10 : 0;
}

// Writes the operation's parameters, text as given where a text is given for it.
void Write(TROMessage &message, const TOperation &op, const QMap<QString, QString> &texts)
{
    for (const TParam &p : op.In()) {
        const QString text = texts.contains(p.Name) ? texts[p.Name] : TextOf(op, p);
        if (p.Type == QLatin1String("String"))
            message.WriteAnsiString(p.Name, text);
        else if (p.Type == QLatin1String("Widestring"))
            message.WriteWideString(p.Name, text);
        else if (p.Type == QLatin1String("Utf8String"))
            message.WriteUtf8String(p.Name, text);
        else if (p.Type == QLatin1String("Integer"))
            message.WriteInteger(p.Name, IntegerOf(p));
        else if (p.Type == QLatin1String("Boolean"))
            message.WriteBoolean(p.Name, false);
        else if (p.Type == QLatin1String("DateTime"))
            message.WriteDateTime(p.Name, QDateTime(QDate(2031, 3, p.Name.contains(QLatin1String("To")) ? 9 : 2), QTime(10, 0)));
        else if (p.Type == QLatin1String("Binary")) {
            const TROBinaryMemoryStream bytes(op.Name == QLatin1String("UpdateData") ? TDADataStreamer::WriteDeltas({}) : QByteArray("layout"));
            message.WriteBinary(p.Name, &bytes);
        } else if (p.Type == QLatin1String("StringArray")) {
            const QString name = p.Name.contains(QLatin1String("Command")) ? FirstCommand(op.Service) : FirstDataset(op.Service);
            DAWire::WriteStringArray(message, p.Name, name.isEmpty() ? QStringList() : QStringList{name});
        } else if (p.Type == QLatin1String("TableRequestInfoArray")) {
            TableRequestInfoV5 info;
            info.MaxRecords = 10;
            info.IncludeSchema = true;
            DAWire::WriteTableRequestInfoArray(message, p.Name, FirstDataset(op.Service).isEmpty() ? QList<TableRequestInfoV5>() : QList<TableRequestInfoV5>{info});
        } else if (p.Type == QLatin1String("DataParameterArray")) {
            DAWire::WriteDataParameterArray(message, p.Name, {});
        } else {
            ADD_FAILURE() << op.Title().toStdString() << ": a parameter type the walk does not know: " << p.Type.toStdString();
        }
    }
}

struct TAnswer
{
    bool Error = false;
    QString Text; // the error's, or the values answered
    bool operator==(const TAnswer &other) const { return Error == other.Error && Text == other.Text; }
};

std::ostream &operator<<(std::ostream &out, const TAnswer &answer)
{
    return out << (answer.Error ? "error: " : "answer: ") << answer.Text.left(300).toStdString();
}

TAnswer Call(const ServiceClient &client, const TOperation &op, const QMap<QString, QString> &texts = {})
{
    TROMessage message;
    message.SetClientID(client.Channel->SessionID());
    message.InitializeRequest(QuorvaLibraryName, op.Service, op.Name);
    Write(message, op, texts);
    try {
        client.Channel->Dispatch(message);
    } catch (const EROException &e) {
        return {true, e.Message()};
    } catch (const std::exception &e) {
        return {true, QString::fromUtf8(e.what())};
    }
    QStringList values;
    for (const RONamedValue &value : message.Values())
        values << value.Name + QLatin1Char('=') + value.Value.Describe();
    TAnswer answer{false, values.join(QLatin1Char(' '))};
    // The log-on tells its failures by its answer, which the client puts in words.
    if (op.Name == QLatin1String("VerifyUser") && !message.Values().empty()) {
        const qint32 result = message.Values().front().Value.ToInteger();
        answer.Error = result == LogOnAnswer::ServerFailed || result == LogOnAnswer::NotCheckedInTime;
    }
    return answer;
}

struct WalkServer : ServiceServer
{
    // The report service on a folder of the shipped reports, with the door of the registered ones.
    void ServeReports()
    {
        const QString reports = folder.path() + QStringLiteral("/Reports/");
        ASSERT_TRUE(QDir().mkpath(reports));
        for (const QString &name : QDir(kSourceReports).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kSourceReports + name, reports + name));
        UnregisterClassFactory(QStringLiteral("ReportService"));
        TDAConnectionManager *manager = &server->ConnectionManager();
        RegisterClassFactory(std::make_shared<TROClassFactory>(
            QStringLiteral("ReportService"), [manager, reports] { return std::make_unique<TReportService>(TReportServiceContext{*manager, reports}); },
            std::make_shared<TCheckedInvoker<TReportService_Invoker>>()));
    }

    void RestartWithLimit(std::chrono::milliseconds limit)
    {
        http.SetActive(false);
        http.SetStatementTimeLimit(limit);
        http.SetActive(true);
    }

    // The text columns of every table, as "table.column".
    QStringList TextColumns()
    {
        QStringList columns;
        for (const QStringList &row : db.rows(QStringLiteral(
                 "SELECT table_name || '.' || column_name FROM information_schema.columns c JOIN information_schema.tables t "
                 "USING (table_schema, table_name) WHERE table_schema = 'dbo' AND table_type = 'BASE TABLE' "
                 "AND udt_name IN ('varchar', 'text', 'citext', 'bpchar') ORDER BY 1")))
            columns << row.at(0);
        return columns;
    }

    // Where a text starting with the marker is stored.
    QStringList Marked()
    {
        QStringList found;
        for (const QString &column : TextColumns()) {
            const QString table = column.section(QLatin1Char('.'), 0, 0);
            const QString name = column.section(QLatin1Char('.'), 1);
            if (db.scalar(QStringLiteral("SELECT count(*) FROM dbo.%1 WHERE %2::text LIKE '%3%'").arg(table, name, kMarker)) != QLatin1String("0"))
                found << column;
        }
        return found;
    }
};

class EveryOperationWalk : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        shared = std::make_unique<WalkServer>();
        shared->Start();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFailure())
            return;
        shared->ServeReports();
    }
    static void TearDownTestSuite()
    {
        if (shared)
            shared->Stop();
        shared.reset();
    }
    void SetUp() override
    {
        if (!shared || !shared->db.available())
            GTEST_SKIP();
        ASSERT_TRUE(shared->server);
    }

    static inline std::unique_ptr<WalkServer> shared;
};

TEST_F(EveryOperationWalk, AFailureIsAnsweredInWordsAndNoTextIsStoredCutShort)
{
    const QList<TOperation> operations = CatalogueOperations();
    // The catalogue as read: every service of the contract with its operations.
    ASSERT_GE(operations.size(), 100);
    ServiceClient administrator = shared->Administrator();

    // What each operation answers when nothing stands in its way; an error there is in words too.
    QMap<QString, TAnswer> usual;
    for (const TOperation &op : operations) {
        SCOPED_TRACE(op.Title().toStdString());
        const TAnswer answer = Call(administrator, op);
        if (answer.Error) {
            EXPECT_EQ(Unclear(answer.Text), QString()) << answer;
        }
        usual[op.Title()] = answer;
    }

    // A NUL, and one character past the parameter's bound, in each text parameter.
    int texts = 0;
    for (const TOperation &op : operations)
        for (const TParam &param : op.In()) {
            if (!IsText(param))
                continue;
            ++texts;
            const qsizetype bound = ServiceParameters::TextBound(op.Service, op.Name, param.Name);
            const QString oversize = (kMarker + TextOf(op, param)).leftJustified(bound + 1, QLatin1Char('x'));
            for (const QString &text : {kMarker + QChar(0) + TextOf(op, param), oversize}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 of %3 characters").arg(op.Title(), param.Name).arg(text.size()).toStdString());
                const TAnswer answer = Call(administrator, op, {{param.Name, text}});
                if (answer.Error) {
                    EXPECT_EQ(Unclear(answer.Text), QString()) << answer;
                } else {
                    EXPECT_EQ(answer, usual[op.Title()]);
                }
            }
        }
    EXPECT_GE(texts, 90);
    EXPECT_EQ(shared->Marked(), QStringList()) << "a text of the walk stored";

    // Every table held by another session past the limit. A session of its own, on the server
    // with the short limit, logged on while the tables are free.
    shared->RestartWithLimit(kHeldLimit);
    administrator = shared->Administrator();
    std::unique_ptr<IDAConnection> holder = shared->Connection();
    const QString tables = shared->db.scalar(
        QStringLiteral("SELECT string_agg('dbo.' || quote_ident(tablename), ', ') FROM pg_tables WHERE schemaname = 'dbo'"));
    holder->BeginTransaction();
    holder->NewCommand(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tables))->Execute();
    int errors = 0;
    for (const TOperation &op : operations) {
        SCOPED_TRACE(op.Title().toStdString());
        const LogCapture log;
        const TAnswer answer = Call(administrator, op);
        if (answer.Error) {
            ++errors;
            EXPECT_EQ(Unclear(answer.Text), QString()) << answer;
            continue;
        }
        // Answered as usual: only where no statement of it was cut off at the limit.
        EXPECT_EQ(answer, usual[op.Title()]);
        EXPECT_EQ(log.lines().filter(QStringLiteral("cancelled")), QStringList());
    }
    holder->RollbackTransaction();
    // Most operations need a table; the walk is no walk if they all got past the held ones.
    EXPECT_GE(errors, int(operations.size()) / 2);
    shared->RestartWithLimit(std::chrono::duration_cast<std::chrono::milliseconds>(RemotingLimits::kStatementTimeLimit));
}

} // namespace
