// How long a client's condition of many terms takes on each way a condition reaches the data
// server: a condition in terms (a table request's where clause), the groups view's
// where-clause, the group members' removal, the search dialog's query and a report's
// criteria, each sent by an administrator through the generated proxies to a real server on a
// scratch database of the private cluster. Prints, for 1,000, 4,000 and 10,000 terms, the best
// of three calls; a text that would pass the 262,144 characters a condition may hold carries as
// many terms as fit (the groups view's column name is long). Every answer is checked. Then the
// same paths over 20,000 rows each, with inequalities joined by AND (a condition that excludes
// values one by one), where every row must be compared with every value.
//   condition_bench      (needs $KESTROVA_TEST_PG, as scripts/pg url prints it)
#include "testsupport/ServiceHarness.h"

#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDAWhere.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kestrova::test;

namespace {

// "term joiner term ..." of up to count terms, as many as the character limit lets in.
QString Terms(const std::function<QString(int)> &term, int count, const QString &joiner, qsizetype fixedLength, int &written)
{
    QString text;
    written = 0;
    for (int i = 0; i < count; ++i) {
        const QString next = (i > 0 ? joiner : QString()) + term(i);
        if (fixedLength + text.size() + next.size() > DAConditionLimits::kMaxCharacters)
            break;
        text += next;
        ++written;
    }
    return text;
}

int Rows(const std::unique_ptr<TROBinaryMemoryStream> &reply)
{
    return reply ? int(TDADataStreamer::ReadDatasets(reply->Bytes()).value(0).Rows.size()) : -1;
}

struct Path
{
    const char *name;
    // Sends a condition of up to count terms; gives the terms sent, the characters and the rows.
    std::function<int(int count, int &terms, qsizetype &characters)> send;
    int rows; // what every answer must hold
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KESTROVA_TEST_PG")) {
        std::fprintf(stderr, "Set KESTROVA_TEST_PG to the private cluster's URL (scripts/pg url).\n");
        return 2;
    }
    ServiceServer server;
    server.Start();
    if (!server.db.available()) {
        std::fprintf(stderr, "The private cluster cannot be reached.\n");
        return 2;
    }
    server.Sql(QStringLiteral("INSERT INTO tblLocations (PK_LocationID, LocationName) VALUES ('{L1}', 'St. Mary'), ('{L2}', 'St. Anne');"
                              "INSERT INTO tblGroups (PK_GroupID, GroupName) VALUES ('g1', 'Choir');"
                              "INSERT INTO tblFamilies (PK_FamilyID, FamilyName) VALUES ('f1', 'Miller');"));
    const ServiceClient client = server.Administrator();
    const auto settings = client.Service<CoSettingsService>();
    const auto contacts = client.Service<CoContactsService>();
    const auto reports = client.Service<CoReportService>();
    const QString familySelect = QStringLiteral("SELECT DISTINCT PK_FamilyID, FamilyName FROM tblFamilies WHERE ");

    const Path paths[] = {
        {"terms (GetData where clause)",
         [&](int count, int &terms, qsizetype &characters) {
             TDAWhere where;
             for (int i = 0; i < count; ++i)
                 where.AddCondition(QStringLiteral("LocationName"), TDAWhereOperator::woNotEqual, QStringLiteral("x%1").arg(i));
             TableRequestInfoV5 info;
             info.WhereClause = where.ToXml();
             terms = count;
             characters = info.WhereClause.size();
             return Rows(settings->GetData({QStringLiteral("DALocations")}, {info}));
         },
         2},
        {"text (GetGroupedContacts)",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = Terms([](int i) { return QStringLiteral("tblGroups.PK_GroupID='%1'").arg(i); }, count,
                                        QStringLiteral(" OR "), 0, terms);
             characters = text.size();
             return Rows(contacts->GetGroupedContacts(QStringLiteral("DAContactsByGroups"), text));
         },
         0},
        {"text (RemoveGroupMembers)",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = Terms([](int i) { return QStringLiteral("F_GroupID='%1'").arg(i); }, count, QStringLiteral(" OR "), 0, terms);
             characters = text.size();
             return contacts->RemoveGroupMembers(QString(), text) ? 0 : -1;
         },
         0},
        {"search query (GetSearchData)",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = familySelect + Terms([](int i) { return QStringLiteral("Familyname<>'%1'").arg(i); }, count,
                                                       QStringLiteral(" AND "), familySelect.size(), terms);
             characters = text.size();
             return Rows(contacts->GetSearchData(text, -1));
         },
         1},
        {"report criteria (GetReportDataAsDataset)",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = Terms([](int i) { return QStringLiteral("theID='%1'").arg(i); }, count, QStringLiteral(" OR "), 0, terms);
             characters = text.size();
             return Rows(reports->GetReportDataAsDataset(QStringLiteral("DARtpGroupLabels"), text, QString()));
         },
         0},
    };

    bool ok = true;
    const auto measure = [&](const Path &path) {
        for (const int count : {1000, 4000, 10000}) {
            double best = 1e9;
            int terms = 0;
            qsizetype characters = 0;
            for (int round = 0; round < 3; ++round) {
                QElapsedTimer timer;
                timer.start();
                int rows = -1;
                try {
                    rows = path.send(count, terms, characters);
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "%s, %d terms: %s\n", path.name, count, e.what());
                }
                best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
                if (rows != path.rows) {
                    std::fprintf(stderr, "%s, %d terms: %d rows instead of %d\n", path.name, count, rows, path.rows);
                    ok = false;
                }
            }
            std::printf("%-42s %8d %10lld %9.3f s\n", path.name, terms, static_cast<long long>(characters), best);
            std::fflush(stdout);
        }
    };
    std::printf("%-42s %8s %10s %10s\n", "path", "terms", "characters", "best of 3");
    for (const Path &path : paths)
        measure(path);

    // 20,000 rows on each path: locations, families, and groups of one member each.
    constexpr int kRows = 20000;
    server.Sql(QStringLiteral(
        "INSERT INTO tblLocations (PK_LocationID, LocationName) SELECT 'L' || i, 'Location ' || i FROM generate_series(1, %1) i;"
        "INSERT INTO tblFamilies (PK_FamilyID, FamilyName) SELECT 'F' || i, 'Family ' || i FROM generate_series(1, %1) i;"
        "INSERT INTO tblContacts (PK_ContactID, FirstName, LastName) SELECT 'C' || i, 'First ' || i, 'Last ' || i FROM generate_series(1, %1) i;"
        "INSERT INTO tblGroups (PK_GroupID, GroupName) SELECT 'G' || i, 'Group ' || i FROM generate_series(1, %1) i;"
        "INSERT INTO tblLnkGroupmembers (PK_LinkID, F_GroupID, F_MemberID) SELECT 'K' || i, 'G' || i, 'C' || i FROM generate_series(1, %1) i;"
        "ANALYZE tblLocations, tblFamilies, tblContacts, tblGroups, tblLnkGroupmembers;").arg(kRows));
    const auto excluded = [](const QString &column) { return [column](int i) { return column + QStringLiteral("<>'x%1'").arg(i); }; };
    const Path unequal[] = {
        {"terms (GetData), AND of <> over 20,000",
         [&](int count, int &terms, qsizetype &characters) {
             TDAWhere where;
             for (int i = 0; i < count; ++i)
                 where.AddCondition(QStringLiteral("LocationName"), TDAWhereOperator::woNotEqual, QStringLiteral("x%1").arg(i));
             TableRequestInfoV5 info;
             info.WhereClause = where.ToXml();
             terms = count;
             characters = info.WhereClause.size();
             return Rows(settings->GetData({QStringLiteral("DALocations")}, {info}));
         },
         kRows + 2},
        {"text (GetGroupedContacts), AND of <>",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = Terms(excluded(QStringLiteral("tblGroups.PK_GroupID")), count, QStringLiteral(" AND "), 0, terms);
             characters = text.size();
             return Rows(contacts->GetGroupedContacts(QStringLiteral("DAContactsByGroups"), text));
         },
         kRows},
        {"text (RemoveGroupMembers), AND of <>",
         [&](int count, int &terms, qsizetype &characters) {
             // Every link is compared with every value; none is of the member named last.
             const QString tail = QStringLiteral(" AND F_MemberID='nobody'");
             const QString text = Terms(excluded(QStringLiteral("F_GroupID")), count - 1, QStringLiteral(" AND "), tail.size(), terms) + tail;
             ++terms;
             characters = text.size();
             return contacts->RemoveGroupMembers(QString(), text) ? 0 : -1;
         },
         0},
        {"search query (GetSearchData), AND of <>",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = familySelect + Terms(excluded(QStringLiteral("Familyname")), count, QStringLiteral(" AND "),
                                                       familySelect.size(), terms);
             characters = text.size();
             return Rows(contacts->GetSearchData(text, -1));
         },
         kRows + 1},
        {"report criteria (GetReportDataAsDataset), AND",
         [&](int count, int &terms, qsizetype &characters) {
             const QString text = Terms(excluded(QStringLiteral("theID")), count, QStringLiteral(" AND "), 0, terms);
             characters = text.size();
             return Rows(reports->GetReportDataAsDataset(QStringLiteral("DARtpGroupLabels"), text, QString()));
         },
         kRows},
    };
    for (const Path &path : unequal)
        measure(path);
    server.Stop();
    return ok ? 0 : 1;
}
