// The SQL pieces the client sends are exactly the shapes the server reads back: a quote inside a
// value stays inside its literal, and a list of values gives one term each.
#include "client/api/ClientSqlFragments.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct FragmentCase
{
    const char *name;
    std::function<QString()> compose;
    QString expected;
};

class ClientSqlFragment : public ::testing::TestWithParam<FragmentCase>
{
};

const QString kKey = QStringLiteral("PK_ContactID");
const QStringList kTwoKeys = {QStringLiteral("{A}"), QStringLiteral("{B}")};

QString Joined(const QStringList &terms)
{
    return terms.join(QLatin1Char('|'));
}

} // namespace

TEST_P(ClientSqlFragment, HasTheShapeTheServerReads)
{
    EXPECT_EQ(GetParam().compose(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachShape, ClientSqlFragment,
    ::testing::Values(
        FragmentCase{"QuotedPlain", [] { return ClientSqlFragments::Quoted(QStringLiteral("{A}")); }, QStringLiteral("'{A}'")},
        FragmentCase{"QuotedDoublesInnerQuotes", [] { return ClientSqlFragments::Quoted(QStringLiteral("O'Brien")); },
                     QStringLiteral("'O''Brien'")},
        FragmentCase{"QuotedQuotesOnly", [] { return ClientSqlFragments::Quoted(QStringLiteral("''")); }, QStringLiteral("''''''")},
        FragmentCase{"QuotedEmpty", [] { return ClientSqlFragments::Quoted(QString()); }, QStringLiteral("''")},
        FragmentCase{"EqualsOne", [] { return ClientSqlFragments::Equals(QStringLiteral("F_MemberID"), QStringLiteral("{C}")); },
                     QStringLiteral("(F_MemberID='{C}')")},
        FragmentCase{"EqualsKeepsTheColumnAsSpelled",
                     [] { return ClientSqlFragments::Equals(QStringLiteral(" tblGroups.PK_GroupID"), QStringLiteral("{G}")); },
                     QStringLiteral("( tblGroups.PK_GroupID='{G}')")},
        FragmentCase{"EqualsEachKey", [] { return Joined(ClientSqlFragments::EqualsEach(kKey, kTwoKeys)); },
                     QStringLiteral("(PK_ContactID='{A}')|(PK_ContactID='{B}')")},
        FragmentCase{"EqualsEachOfNone", [] { return Joined(ClientSqlFragments::EqualsEach(kKey, {})); }, QString()},
        FragmentCase{"EqualsAnyOfTwo",
                     [] { return ClientSqlFragments::EqualsAny(QStringLiteral("F_MinistryFunctionID"), {QStringLiteral("f1"), QStringLiteral("f2")}); },
                     QStringLiteral("(F_MinistryFunctionID='f1') OR (F_MinistryFunctionID='f2')")},
        FragmentCase{"EqualsAnyOfOne",
                     [] { return ClientSqlFragments::EqualsAny(QStringLiteral("F_MinistryFunctionID"), {QStringLiteral("f1")}); },
                     QStringLiteral("(F_MinistryFunctionID='f1')")},
        FragmentCase{"EqualsAnyOfNone", [] { return ClientSqlFragments::EqualsAny(kKey, {}); }, QString()},
        FragmentCase{"EqualsAnyQuotesEachValue", [] { return ClientSqlFragments::EqualsAny(kKey, {QStringLiteral("a'b")}); },
                     QStringLiteral("(PK_ContactID='a''b')")},
        FragmentCase{"LikeOne", [] { return ClientSqlFragments::Like(kKey, QStringLiteral("{A}")); }, QStringLiteral("(PK_ContactID LIKE '{A}')")},
        FragmentCase{"LikeEachKey", [] { return Joined(ClientSqlFragments::LikeEach(kKey, kTwoKeys)); },
                     QStringLiteral("(PK_ContactID LIKE '{A}')|(PK_ContactID LIKE '{B}')")},
        FragmentCase{"LikeEachQuotesEachValue", [] { return Joined(ClientSqlFragments::LikeEach(kKey, {QStringLiteral("x'")})); },
                     QStringLiteral("(PK_ContactID LIKE 'x''')")}),
    [](const ::testing::TestParamInfo<FragmentCase> &param) { return std::string(param.param.name); });
