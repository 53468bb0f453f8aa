// Every way a client's condition reaches the data server, with inequalities on one column joined
// by AND (which the service writes as one NOT IN list) and equalities joined by OR (one IN list):
// the rows answered are those the database gives for the plain chain of terms on the same rows,
// NULLs included.
#include "testsupport/ServiceHarness.h"

#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDAWhere.h"

#include <QSet>

#include <functional>

namespace {

using namespace kestrova::test;

QSet<QString> Column(const std::unique_ptr<TROBinaryMemoryStream> &reply, const QString &field)
{
    QSet<QString> values;
    const QList<TDATableData> tables = TDADataStreamer::ReadDatasets(reply->Bytes());
    const TDATableData &table = tables.value(0);
    const int column = DAFindField(table.Fields, field);
    EXPECT_GE(column, 0) << field.toStdString();
    for (const QVariantList &row : table.Rows)
        values << row.value(column).toString();
    return values;
}

// "column <> 'a' AND column <> 'b' ...", or with "=" and OR.
QString Chain(const QString &column, const QStringList &values, bool inequalities)
{
    QStringList terms;
    for (const QString &value : values)
        terms << column + (inequalities ? QStringLiteral(" <> '") : QStringLiteral(" = '")) + value + QLatin1Char('\'');
    return terms.join(inequalities ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
}

class ConditionLists : public ServiceHarness
{
protected:
    QSet<QString> Expected(const QString &sql)
    {
        QSet<QString> values;
        for (const QStringList &row : db.rows(QStringLiteral("SET search_path=dbo; ") + sql))
            values << row.value(0);
        return values;
    }
};

} // namespace

TEST_F(ConditionLists, EveryPathAnswersTheRowsOfTheChainOfTermsNullsIncluded)
{
    if (IsSkipped())
        return;
    // Names and members that are NULL beside ones that are listed and ones that are not.
    Sql(QStringLiteral(
        "INSERT INTO tblLocations (PK_LocationID, LocationName) VALUES ('L1', 'A'), ('L2', 'B'), ('L3', 'C'), ('L4', NULL), ('L5', 'c');"
        "INSERT INTO tblFamilies (PK_FamilyID, FamilyName) VALUES ('F1', 'A'), ('F2', 'B'), ('F3', 'C'), ('F4', NULL);"
        "INSERT INTO tblContacts (PK_ContactID, FirstName, LastName) VALUES ('C1', 'Ann', 'A'), ('C2', 'Ben', 'B'), ('C3', 'Cy', 'C');"
        "INSERT INTO tblGroups (PK_GroupID, GroupName) VALUES ('G1', 'One'), ('G2', 'Two'), ('G3', 'Three');"
        "INSERT INTO tblLnkGroupmembers (PK_LinkID, F_GroupID, F_MemberID) VALUES ('K1', 'G1', 'C1'), ('K2', 'G2', 'C2'), "
        "('K3', 'G3', 'C3'), ('K4', 'G9', 'C1'), ('K5', 'G9', NULL), ('K6', 'G9', 'C3');"));
    const ServiceClient client = Administrator();
    const auto settings = client.Service<CoSettingsService>();
    const auto contacts = client.Service<CoContactsService>();
    const auto reports = client.Service<CoReportService>();
    const QStringList listed = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x")};
    const QStringList groups = {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("x")};
    const QString familySelect = QStringLiteral("SELECT DISTINCT PK_FamilyID, FamilyName FROM tblFamilies WHERE ");

    const struct
    {
        const char *path;
        bool inequalities;
        std::function<QSet<QString>()> answer;
        QString chain; // the same condition as the database reads it
    } cases[] = {
        {"terms (GetData)", true,
         [&] {
             TDAWhere where;
             for (const QString &value : listed)
                 where.AddCondition(QStringLiteral("LocationName"), TDAWhereOperator::woNotEqual, value);
             TableRequestInfoV5 info;
             info.WhereClause = where.ToXml();
             return Column(settings->GetData({QStringLiteral("DALocations")}, {info}), QStringLiteral("PK_LocationID"));
         },
         "SELECT PK_LocationID FROM tblLocations WHERE " + Chain("LocationName", listed, true)},
        {"text (GetGroupedContacts)", true,
         [&] {
             return Column(contacts->GetGroupedContacts(QStringLiteral("DAContactsByGroups"), Chain("tblGroups.PK_GroupID", groups, true)),
                           QStringLiteral("PK_ContactID"));
         },
         "SELECT DISTINCT F_MemberID FROM tblLnkGroupmembers l JOIN tblGroups g ON g.PK_GroupID = l.F_GroupID JOIN tblContacts c "
         "ON c.PK_ContactID = l.F_MemberID WHERE " + Chain("g.PK_GroupID", groups, true)},
        {"text (GetGroupedContacts)", false,
         [&] {
             return Column(contacts->GetGroupedContacts(QStringLiteral("DAContactsByGroups"), Chain("tblGroups.PK_GroupID", groups, false)),
                           QStringLiteral("PK_ContactID"));
         },
         "SELECT DISTINCT F_MemberID FROM tblLnkGroupmembers l JOIN tblGroups g ON g.PK_GroupID = l.F_GroupID JOIN tblContacts c "
         "ON c.PK_ContactID = l.F_MemberID WHERE " + Chain("g.PK_GroupID", groups, false)},
        {"search query (GetSearchData)", true,
         [&] { return Column(contacts->GetSearchData(familySelect + Chain("Familyname", listed, true), -1), QStringLiteral("PK_FamilyID")); },
         "SELECT PK_FamilyID FROM tblFamilies WHERE " + Chain("FamilyName", listed, true)},
        {"report criteria (GetReportDataAsDataset)", true,
         [&] {
             return Column(reports->GetReportDataAsDataset(QStringLiteral("DARtpGroupLabels"), Chain("theID", groups, true), QString()),
                           QStringLiteral("SortName"));
         },
         "SELECT DISTINCT SortName FROM GroupLabel WHERE " + Chain("theID", groups, true)},
        // Last: what the removal leaves is the answer.
        {"text (RemoveGroupMembers)", true,
         [&] {
             EXPECT_TRUE(contacts->RemoveGroupMembers(QString(), Chain("F_MemberID", {"C1", "x"}, true) + " AND F_GroupID = 'G9'"));
             return Expected(QStringLiteral("SELECT PK_LinkID FROM tblLnkGroupmembers"));
         },
         "SELECT PK_LinkID FROM tblLnkGroupmembers WHERE NOT (" + Chain("F_MemberID", {"C1", "x"}, true) +
             " AND F_GroupID = 'G9') OR (" + Chain("F_MemberID", {"C1", "x"}, true) + " AND F_GroupID = 'G9') IS NULL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.inequalities ? ", inequalities" : ", equalities"));
        const QSet<QString> expected = Expected(c.chain);
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(c.answer(), expected);
    }
}
