// Every operation of every service that answers with data (a Binary result, as the catalogue
// lists them, the data services' generic ones with them) builds its reply within the one reply
// budget the server's requests share: while other requests hold it, each is refused in the
// budget's plain words and the server answers the next call; with the budget free, each is
// answered. An operation the catalogue adds must be walked here or say why it carries no data.
#include "testsupport/CatalogueOperations.h"
#include "testsupport/GeneratedParish.h"
#include "testsupport/ServiceHarness.h"
#include "testsupport/Wait.h"

#include "dataaccess/TDAWhere.h"
#include "foundation/MemoryBudget.h"
#include "remoting/ROErrors.h"

#include <QMap>

#include <functional>

namespace {

using namespace kestrova::test;

// "Service.Operation" of every operation whose result is Binary, of every service a client can
// call (abstract ones only through the services built on them).
QStringList DataOperations()
{
    QStringList operations;
    for (const TCatalogueOperation &op : CatalogueOperations())
        if (op.Returns(QStringLiteral("Binary")))
            operations << op.Title();
    return operations;
}

// Holds all the reply budget has left, as other requests would, until it ends.
class OtherReplies
{
public:
    OtherReplies() : m_held(ReplyDataBudget().Capacity() - ReplyDataBudget().InUse()) { EXPECT_TRUE(ReplyDataBudget().TryTake(m_held)); }
    ~OtherReplies() { ReplyDataBudget().Give(m_held); }

private:
    const std::size_t m_held;
};

// "answered", or the error the client got.
QString Outcome(const std::function<void()> &call)
{
    try {
        call();
        return QStringLiteral("answered");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

class ReplyBudget : public ServiceHarness
{
};

} // namespace

TEST_F(ReplyBudget, EveryOperationThatAnswersWithDataIsRefusedPlainlyWhileOthersHoldTheBudget)
{
    if (IsSkipped())
        return;
    // Enough of everything that each answer takes a few megabytes.
    TParishShape shape;
    shape.People = 3000;
    GenerateParish(db, shape);
    Sql(QStringLiteral(
        "INSERT INTO tblLocations (PK_LocationID, LocationName) SELECT 'L' || i, 'Location ' || i FROM generate_series(1, 20000) i;"
        "INSERT INTO tblCalenderData (ID, Date, FullName, ShortName) SELECT i, timestamp '2000-01-01' + i * interval '1 day', "
        "'A feast of the calendar ' || i, 'Feast ' || i FROM generate_series(1, 20000) i;"
        "INSERT INTO tblEvents (PK_EventID, EventSubject, StartDateTime, EndDateTime) SELECT 'E' || i, 'An event of the parish ' || i, "
        "timestamp '2030-01-01' + i * interval '1 hour', timestamp '2030-01-01' + i * interval '1 hour' FROM generate_series(1, 20000) i;"
        "INSERT INTO tblGroups (PK_GroupID, GroupName) VALUES ('G1', 'Everyone');"
        "INSERT INTO tblLnkGroupmembers (PK_LinkID, F_GroupID, F_MemberID) SELECT 'K' || left(md5(PK_ContactID), 30), 'G1', PK_ContactID FROM tblContacts;"
        "INSERT INTO tblMinistryTemplates (PK_MinistryTemplateID, MinistryTemplateName) VALUES ('T1', 'Many');"
        "INSERT INTO tblLnkMinistryTemplateToMinistryFunction (PK_LinkID, F_MinistryTemplateID, F_MinistryFunctionID, MinistryFunctionCount, SortIndex) "
        "SELECT 'M' || i, 'T1', (SELECT min(PK_MinistryFunctionID) FROM tblMinistryFunctions), 1, i FROM generate_series(1, 20000) i;"));
    const ServiceClient admin = Administrator();
    // A layout larger than one may be saved now, as one saved before the bound may be stored.
    Sql(QStringLiteral("INSERT INTO tblBlobSettings (AppID, F_UserID, BlobName, BlobData) SELECT 'Quorva', '%1', 'Big', "
                       "decode(string_agg(lpad(to_hex((i * 2654435761) >> 13 & 255), 2, '0'), ''), 'hex') "
                       "FROM generate_series(0, 4 * 1024 * 1024 - 1) i")
            .arg(ServiceServer::kAdministratorId));
    const QString everyone = QStringLiteral("SELECT DISTINCT tblContacts.PK_ContactID, Firstname +' '+Lastname AS Name, tblContacts.FirstName, "
                                            "tblContacts.LastName, FlagContact  FROM tblLnkServingPrefrence RIGHT JOIN tblContacts ON "
                                            "tblLnkServingPrefrence.F_ContactID = tblContacts.PK_ContactID WHERE Lastname LIKE '%'");
    const auto settings = admin.Service<CoSettingsService>();
    const auto contacts = admin.Service<CoContactsService>();
    const auto events = admin.Service<CoEventsService>();
    const auto resources = admin.Service<CoResourceService>();
    const auto reports = admin.Service<CoReportService>();
    // What each answers while others hold the budget: the budget's refusal.
    const QMap<QString, QString> answerWhileHeld;
    const QMap<QString, std::function<void()>> walked = {
        {"SettingsService.GetData", [&] { settings->GetData({"DALocations"}, {}); }},
        {"ContactsService.GetData", [&] { contacts->GetData({"DAContactList"}, {}); }},
        {"EventsService.GetData", [&] { events->GetData({"DAEventList"}, {}); }},
        {"ResourceService.GetData", [&] { resources->GetData({"DACalenderData"}, {}); }},
        {"SettingsService.LoadBlobSetting", [&] {
             const auto blob = settings->LoadBlobSetting("Quorva", ServiceServer::kAdministratorId, "Big");
             if (!blob)
                 throw std::runtime_error("none");
         }},
        {"ContactsService.GetGroupedContacts", [&] { contacts->GetGroupedContacts("DAContactsByGroups", QString()); }},
        {"ContactsService.GetSearchData", [&] { contacts->GetSearchData(everyone, -1); }},
        {"EventsService.GetLiturgyTemplate", [&] { QString total; events->GetLiturgyTemplate("T1", total); }},
        {"ReportService.GetReportData", [&] { qint32 rows = 0; reports->GetReportData(-1, "rptLabelsContacts", rows); }},
        {"ReportService.GetWordReportData", [&] { reports->GetWordReportData("rptLabelsContacts", QString(), QString()); }},
        {"ReportService.GetReportDataAsDataset", [&] { reports->GetReportDataAsDataset("rptLabelsContacts", QString(), QString()); }},
    };
    // Why the others carry no data of their own to bound here.
    const QMap<QString, QString> notWalked = {
        {"LSService.GetData", "its schema has no datasets"},
        {"SQLGetData", "refused before anything runs, on every data service"},
        {"UpdateData", "its reply repeats the client's own delta, read within the request budget, and is written by the same stream writer"},
        {"ContactsService.GetSearchSchema", "fields only, no rows"},
        {"ReportService.GetReportSchema", "fields only, no rows"},
        {"ReportService.GetReportDefinitionsEx", "answers nil"},
        {"LogOnService.DownloadClientUpdate", "answers nil"},
        {"ReportService.GenerateReport", "renders a template of the report folder (the report tests' server has one); its rows are read as GetReportData's"},
        {"ReportService.GetWordReportTemplate", "a file of the report folder: its reply is bounded where every reply is (the dispatcher's test)"},
        {"ReportService.GetReportFile", "a file of the report folder: its reply is bounded where every reply is (the dispatcher's test)"},
    };
    const QStringList operations = DataOperations();
    ASSERT_GT(operations.size(), walked.size());
    for (const QString &operation : operations) {
        SCOPED_TRACE(operation.toStdString());
        const auto call = walked.constFind(operation);
        if (call == walked.cend()) {
            EXPECT_TRUE(notWalked.contains(operation) || notWalked.contains(operation.section(QLatin1Char('.'), 1)))
                << "neither walked nor said why it carries no data";
            continue;
        }
        // The server's thread ends a request just after its reply has left.
        ASSERT_TRUE(WaitFor([] { return ReplyDataBudget().InUse() == 0; }, std::chrono::seconds(5)));
        {
            const OtherReplies others;
            EXPECT_EQ(Outcome(*call), answerWhileHeld.value(operation, ReplyMemory::RefusalText(ReplyMemory::TTake::Busy)));
        }
        EXPECT_TRUE(WaitFor([] { return ReplyDataBudget().InUse() == 0; }, std::chrono::seconds(5)))
            << "a refused reply gives back what it took";
        EXPECT_EQ(Outcome(*call), QStringLiteral("answered"));
    }
}
