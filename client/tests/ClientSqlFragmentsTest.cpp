// Every shape of SQL text the client's one builder makes, read by the data server's own reader
// with the vocabulary of the operation that receives it: each is accepted and means what the
// client meant (which column of ours, which comparison, which value, how joined). The texts
// themselves are not compared here; what the server makes of them is.
#include "client/api/ClientSqlFragments.h"
#include "client/uEmailRules.h"
#include "client/uSearchRules.h"
#include "server/services/ClientSqlCondition.h"
#include "server/services/ContactsConditions.h"
#include "server/services/ReportCriteria.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace ClientSqlFragments;

namespace {

// The operation a text goes to.
enum class TReader {
    Grouped,  // ContactsService.GetGroupedContacts, with the dataset named
    Removal,  // ContactsService.RemoveGroupMembers
    Search,   // ContactsService.GetSearchData
    Report,   // ReportService criteria
};

struct FragmentCase
{
    const char *name;
    TReader reader;
    const char *dataset; // Grouped only
    std::function<QString()> compose;
    QString meaning;
};

void PrintTo(const FragmentCase &c, std::ostream *out)
{
    *out << c.name;
}

// The groups view's column spellings, a blank before each, as it sends them.
const QString kFunction = QStringLiteral(" tblLnkServingPrefrence.F_MinistryFunctionID");
const QString kLiturgy = QStringLiteral(" tblServingPrefrenceLiturgy.F_LiturgyTemplateID");
const QString kGroup = QStringLiteral(" tblGroups.PK_GroupID");
const QString kAnyLiturgyFunction = QStringLiteral(" F_MinistryFunctionID");
const TSpelling kReports = TSpelling::ForReports({kFunction, kLiturgy, kGroup});

QString Value(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    default: return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    }
}

// The condition as the server understood it: "expr op value", and(...), or(...), not(...),
// "fixed" for a known fixed text.
QString Meaning(const TClientSqlNode &node)
{
    const auto children = [&](const char *name) {
        QStringList parts;
        for (const TClientSqlNode &child : node.Children)
            parts << Meaning(child);
        return QLatin1String(name) + QLatin1Char('(') + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
    };
    switch (node.NodeKind) {
    case TClientSqlNode::Kind::And: return children("and");
    case TClientSqlNode::Kind::Or: return children("or");
    case TClientSqlNode::Kind::Not: return children("not");
    case TClientSqlNode::Kind::Fixed: return QStringLiteral("fixed");
    case TClientSqlNode::Kind::Term: break;
    }
    const TClientSqlTerm &term = node.Term;
    switch (term.Operator) {
    case TClientSqlOperator::IsNull: return term.Expression + QStringLiteral(" is null");
    case TClientSqlOperator::IsNotNull: return term.Expression + QStringLiteral(" is not null");
    case TClientSqlOperator::Like: return term.Expression + QStringLiteral(" like ") + Value(term.Value);
    case TClientSqlOperator::Equal: return term.Expression + QStringLiteral(" = ") + Value(term.Value);
    case TClientSqlOperator::NotEqual: return term.Expression + QStringLiteral(" <> ") + Value(term.Value);
    case TClientSqlOperator::Less: return term.Expression + QStringLiteral(" < ") + Value(term.Value);
    case TClientSqlOperator::LessOrEqual: return term.Expression + QStringLiteral(" <= ") + Value(term.Value);
    case TClientSqlOperator::Greater: return term.Expression + QStringLiteral(" > ") + Value(term.Value);
    case TClientSqlOperator::GreaterOrEqual: return term.Expression + QStringLiteral(" >= ") + Value(term.Value);
    }
    return {};
}

QString Meaning(const TClientSqlCondition &condition)
{
    return condition.IsEmpty() ? QStringLiteral("nothing") : Meaning(condition.Root());
}

// What the operation reads out of the text; EClientSqlCondition when it refuses it.
QString Read(const FragmentCase &c, const QString &text)
{
    switch (c.reader) {
    case TReader::Grouped:
        return Meaning(TClientSqlCondition::Parse(text, ContactsConditions::Grouped(QString::fromLatin1(c.dataset))));
    case TReader::Removal: return Meaning(TClientSqlCondition::Parse(text, ContactsConditions::GroupMembers()));
    case TReader::Search: {
        const TClientSqlQuery query = TClientSqlQuery::Parse(text, ContactsConditions::SearchShapes());
        QString meaning = QStringLiteral("search %1: ").arg(query.ShapeIndex) + Meaning(query.Where);
        for (const TClientSqlOrderItem &item : query.OrderBy.Items())
            meaning += QStringLiteral(" order by ") + item.Expression + (item.Descending ? QStringLiteral(" desc") : QString());
        return meaning;
    }
    case TReader::Report:
        // The whole report path takes it too, values bound.
        ReportCriteria::Build(TDASchemaDataset(), text, QString(), false);
        return Meaning(TClientSqlCondition::Parse(text, ReportCriteria::CriteriaVocabulary()));
    }
    return {};
}

class ClientSqlFragment : public ::testing::TestWithParam<FragmentCase>
{
};

} // namespace

TEST_P(ClientSqlFragment, IsReadByTheServerAsMeant)
{
    const QString text = GetParam().compose();
    try {
        EXPECT_EQ(Read(GetParam(), text), GetParam().meaning) << text.toStdString();
    } catch (const EClientSqlCondition &e) {
        ADD_FAILURE() << "refused: " << text.toStdString() << ": " << e.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachShape, ClientSqlFragment,
    ::testing::Values(
        // The groups view's member lists.
        FragmentCase{"ANodeAndTheNodesBelow", TReader::Grouped, "DAContactByMinistryFunction",
                     [] { return AnyOf({Compare(kFunction, TComparison::Equal, Quoted("{F1}")), EqualsAny(kFunction, {"{F2}", "{F3}"})}); },
                     "or(tblLnkServingPrefrence.F_MinistryFunctionID = '{F1}'; tblLnkServingPrefrence.F_MinistryFunctionID = '{F2}'; "
                     "tblLnkServingPrefrence.F_MinistryFunctionID = '{F3}')"},
        FragmentCase{"OnlyTheNodesBelow", TReader::Grouped, "DAContactByMinistryFunction", [] { return EqualsAny(kFunction, {"{F2}"}); },
                     "tblLnkServingPrefrence.F_MinistryFunctionID = '{F2}'"},
        FragmentCase{"AGroup", TReader::Grouped, "DAContactsByGroups",
                     [] { return Compare(kGroup, TComparison::Equal, Quoted("{G1}")); }, "tblGroups.PK_GroupID = '{G1}'"},
        FragmentCase{"AQuoteStaysInsideItsValue", TReader::Grouped, "DAContactsByGroups",
                     [] { return AnyOf({Compare(kGroup, TComparison::Equal, Quoted("O'Brien') OR ('x'='x")), Equals(kGroup, "''")}); },
                     "or(tblGroups.PK_GroupID = 'O'Brien') OR ('x'='x'; tblGroups.PK_GroupID = '''')"},
        FragmentCase{"ALiturgyAndThoseWithoutAPreference", TReader::Grouped, "DAContactsByLitugy",
                     [] { return AnyOf({Compare(kLiturgy, TComparison::Like, Quoted("{L1}")), EqualsAny(kLiturgy, {"{L2}"}), LikeNull(kLiturgy)}); },
                     "or(tblServingPrefrenceLiturgy.F_LiturgyTemplateID like '{L1}'; tblServingPrefrenceLiturgy.F_LiturgyTemplateID = '{L2}'; "
                     "tblServingPrefrenceLiturgy.F_LiturgyTemplateID is null)"},
        FragmentCase{"AFunctionOfALiturgy", TReader::Grouped, "DAContactsByLiturgyByMinistryfunction",
                     [] {
                         return AllOf({Group(AnyOf({Compare(kLiturgy, TComparison::Equal, Quoted("{L1}")), LikeNull(kLiturgy)})),
                                       Compare(kFunction, TComparison::SpacedEqual, Quoted("{F1}"))});
                     },
                     "and(or(tblServingPrefrenceLiturgy.F_LiturgyTemplateID = '{L1}'; tblServingPrefrenceLiturgy.F_LiturgyTemplateID is null); "
                     "tblLnkServingPrefrence.F_MinistryFunctionID = '{F1}')"},
        FragmentCase{"AFunctionsPeopleWithoutALiturgy", TReader::Grouped, "DAContactByMinistryFunction",
                     [] {
                         return AllOf({ClientSqlTexts::NoLiturgyPreference, Compare(kAnyLiturgyFunction, TComparison::SpacedEqual, Quoted("{F1}"))});
                     },
                     "and(fixed; tblLnkServingPrefrence.F_MinistryFunctionID = '{F1}')"},
        // Taking people out of groups.
        FragmentCase{"AMemberOutOfAGroupAndItsSubGroups", TReader::Removal, "",
                     [] {
                         return AllOf({Group(AnyOf(EqualsEach(QStringLiteral(" F_GroupID"), {"{G1}", "{G2}"}))),
                                       Equals(QStringLiteral("F_MemberID"), "{C1}")});
                     },
                     "and(or(F_GroupID = '{G1}'; F_GroupID = '{G2}'); F_MemberID = '{C1}')"},
        FragmentCase{"AMemberOutOfOneGroup", TReader::Removal, "",
                     [] { return AllOf({Group(AnyOf(EqualsEach(QStringLiteral(" F_GroupID"), {"{G1}"}))), Equals(QStringLiteral("F_MemberID"), "{C1}")}); },
                     "and(F_GroupID = '{G1}'; F_MemberID = '{C1}')"},
        // The search dialog's queries.
        FragmentCase{"ContactsByName", TReader::Search, "",
                     [] { return TSearchRules::Compose(SearchKind::Contacts, QStringLiteral("Lastname"), QStringLiteral("Ab")); },
                     "search 0: tblContacts.LastName like 'Ab%'"},
        FragmentCase{"ContactsByNameAndFunctions", TReader::Search, "",
                     [] {
                         return TSearchRules::Compose(SearchKind::Contacts, QStringLiteral("Firstname"), QStringLiteral("O'Neil"),
                                                      {QStringLiteral("{F1}"), QStringLiteral("{F2}")});
                     },
                     "search 0: and(tblContacts.FirstName like 'O'Neil%'; or(tblLnkServingPrefrence.F_MinistryFunctionID = '{F1}'; "
                     "tblLnkServingPrefrence.F_MinistryFunctionID = '{F2}'))"},
        FragmentCase{"FamiliesSorted", TReader::Search, "",
                     [] { return TSearchRules::Compose(SearchKind::Families, QStringLiteral("Familyname"), QStringLiteral("Sm")); },
                     "search 1: FamilyName like 'Sm%' order by FamilyName"},
        FragmentCase{"GroupsSorted", TReader::Search, "",
                     [] { return TSearchRules::Compose(SearchKind::Groups, QStringLiteral("Groupname"), QString()); },
                     "search 2: GroupName like '%' order by GroupName"},
        // Report selections and criteria.
        FragmentCase{"SelectedContacts", TReader::Report, "",
                     [] { return AnyOfSelection(EqualsEach(QStringLiteral("PK_ContactID"), {"{C1}", "{C2}"})); },
                     "or(PK_ContactID = '{C1}'; PK_ContactID = '{C2}')"},
        FragmentCase{"SelectedGroupMembers", TReader::Report, "",
                     [] { return AnyOfSelection(LikeEach(QStringLiteral("PK_ContactID"), {"{C1}"})); }, "PK_ContactID like '{C1}'"},
        FragmentCase{"TheMailsPeriod", TReader::Report, "",
                     [] { return TAttachmentPeriod{QDate(2026, 3, 1), QDate(2026, 3, 31)}.Criteria(); },
                     "and(tblEvents.StartDateTime >= 2026-03-01; tblEvents.StartDateTime < 2026-04-01)"},
        FragmentCase{"APeriodOverAMonthsEndWithTheMissed", TReader::Report, "",
                     [] {
                         return AllOf({Spaced(EventPeriod(QDate(2026, 2, 1), QDate(2026, 2, 28))),
                                       Compare(QStringLiteral("MemberNotAttended"), TComparison::SpacedEqual, Number(1))});
                     },
                     "and(tblEvents.StartDateTime >= 2026-02-01; tblEvents.StartDateTime < 2026-03-01; "
                     "tblScheduledMinistryFunctions.MemberNotAttended = 1)"},
        FragmentCase{"AllFamilies", TReader::Report, "", [] { return Spaced(NotNull(QStringLiteral("PK_FamilyID"))); },
                     "not(PK_FamilyID is null)"},
        FragmentCase{"ASelectionInAnExtraPeriod", TReader::Report, "",
                     [] {
                         return AllOf({AnyOfSelection(EqualsEach(QStringLiteral("PK_FamilyID"), {"{A}"})),
                                       Spaced(Group(EventPeriod(QDate(2026, 12, 1), QDate(2026, 12, 31))))});
                     },
                     "and(PK_FamilyID = '{A}'; and(tblEvents.StartDateTime >= 2026-12-01; tblEvents.StartDateTime < 2027-01-01))"},
        FragmentCase{"AGroupNodeForTheReports", TReader::Report, "",
                     [] {
                         return AnyOf({Compare(kGroup, TComparison::Equal, Quoted("{G1}"), kReports), EqualsAny(kGroup, {"{G2}"}, kReports)});
                     },
                     "or(theID like '{G1}'; theID like '{G2}')"},
        FragmentCase{"AFunctionOfALiturgyForTheReports", TReader::Report, "",
                     [] {
                         return AllOf({Group(AnyOf({Compare(kLiturgy, TComparison::Equal, Quoted("{L1}"), kReports), LikeNull(kLiturgy, kReports)})),
                                       Compare(kFunction, TComparison::SpacedEqual, Quoted("{F1}"), kReports)});
                     },
                     "and(or(theID like '{L1}'; theID is null); theID like '{F1}')"},
        FragmentCase{"AFunctionsPeopleWithoutALiturgyForTheReports", TReader::Report, "",
                     [] {
                         return AllOf({ClientSqlTexts::NoLiturgyPreference,
                                       Compare(kAnyLiturgyFunction, TComparison::SpacedEqual, Quoted("{F1}"), kReports)});
                     },
                     "and(fixed; tblLnkServingPrefrence.F_MinistryFunctionID like '{F1}')"},
        FragmentCase{"ThoseWhoCanFillIn", TReader::Report, "",
                     [] {
                         return Spaced(Group(Compare(QStringLiteral("tblLnkServingPrefrence.ContactCanFillIn"), TComparison::Equal, Number(1))));
                     },
                     "tblLnkServingPrefrence.ContactCanFillIn = 1"},
        FragmentCase{"TheKeyRenamedForLabelsButNotInsideAValue", TReader::Report, "",
                     [] {
                         return RenameColumn(Compare(ReportKeyColumn, TComparison::Like, Quoted("theID'theID")), ReportKeyColumn,
                                             QStringLiteral("PK_GroupID"));
                     },
                     "PK_GroupID like 'theID'theID'"}),
    [](const ::testing::TestParamInfo<FragmentCase> &param) { return std::string(param.param.name); });
