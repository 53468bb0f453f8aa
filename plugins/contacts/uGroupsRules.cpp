#include "plugins/contacts/uGroupsRules.h"

#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/uGroupTree.h"

#include "client/api/ClientSqlFragments.h"
#include "dataaccess/TDACDSDataTable.h"
#include "foundation/uCommon.h"

#include "reporting/ReportExpression.h"

#include <QSet>

namespace {

void OpenIfClosed(TDACDSDataTable &table)
{
    if (!table.GetActive())
        table.Open();
}

// The rows of a table opened again with one parameter set.
void Reopen(TDACDSDataTable &table, const QString &param, const QString &value)
{
    table.Close();
    table.ParamByName(param).Value = value;
    table.Open();
}

QString Text(const TDACDSDataTable &table, int row, const QString &field)
{
    return table.ValueAt(row, table.FieldIndex(field)).toString();
}

TGroupsViewNode GroupNodes(const TGroupNode &group)
{
    TGroupsViewNode node{group.ID, {}, TGroupsNodeKind::Group, group.Caption, {}};
    for (const TGroupNode &child : group.Children)
        node.Children << GroupNodes(child);
    return node;
}

} // namespace

QList<TGroupsViewNode> TGroupsRules::BuildTree(TDAContacts &data, const QString &functions, const QString &liturgies,
                                              const QString &canFillIn, const QString &groups)
{
    TGroupsViewNode functionRoot{EmptyGUID, {}, TGroupsNodeKind::MinistryFunction, functions, {}};
    TDACDSDataTable &functionTable = data.MinistryFunctions();
    OpenIfClosed(functionTable);
    TDACDSDataTable &linkedLiturgies = data.DALinkLiturgyToMinistry();
    for (int row = 0; row < functionTable.GetRecordCount(); ++row) {
        const QString key = Text(functionTable, row, QStringLiteral("PK_MinistryFunctionID"));
        TGroupsViewNode function{key, {}, TGroupsNodeKind::MinistryFunction,
                                 Text(functionTable, row, QStringLiteral("MinistryFunctionName")), {}};
        Reopen(linkedLiturgies, QStringLiteral("MIN_ID"), key);
        // Without a linked liturgy "Any liturgy" would only repeat the function's own list.
        if (linkedLiturgies.GetRecordCount() > 0)
            function.Children << TGroupsViewNode{{}, key, TGroupsNodeKind::AnyLiturgy, AnyLiturgyCaption, {}};
        for (int l = 0; l < linkedLiturgies.GetRecordCount(); ++l)
            function.Children << TGroupsViewNode{Text(linkedLiturgies, l, QStringLiteral("F_LiturgyTemplateID")), {},
                                                 TGroupsNodeKind::LiturgyOfFunction,
                                                 Text(linkedLiturgies, l, QStringLiteral("LiturgyTemplateName")), {}};
        functionRoot.Children << function;
    }
    linkedLiturgies.Close();

    TGroupsViewNode liturgyRoot{EmptyGUID, {}, TGroupsNodeKind::Liturgy, liturgies, {}};
    TDACDSDataTable &liturgyTable = data.LiturgyTemplates();
    OpenIfClosed(liturgyTable);
    liturgyTable.Sort(QStringLiteral("LiturgyIndex"), true);
    TDACDSDataTable &liturgyFunctions = data.DAMinistryfunctionByLiturgy();
    for (int row = 0; row < liturgyTable.GetRecordCount(); ++row) {
        const QString key = Text(liturgyTable, row, QStringLiteral("PK_LiturgyTemplateID"));
        TGroupsViewNode liturgy{key, {}, TGroupsNodeKind::Liturgy, Text(liturgyTable, row, QStringLiteral("LiturgyTemplateName")), {}};
        Reopen(liturgyFunctions, QStringLiteral("LIT_ID"), key);
        for (int f = 0; f < liturgyFunctions.GetRecordCount(); ++f)
            liturgy.Children << TGroupsViewNode{Text(liturgyFunctions, f, QStringLiteral("PK_MinistryFunctionID")), {},
                                                TGroupsNodeKind::FunctionOfLiturgy,
                                                Text(liturgyFunctions, f, QStringLiteral("MinistryFunctionName")), {}};
        liturgyRoot.Children << liturgy;
    }
    liturgyFunctions.Close();

    TGroupsViewNode fillIn{{}, {}, TGroupsNodeKind::CanFillIn, canFillIn, {}};
    TGroupsViewNode groupRoot = GroupNodes(TGroupTree(data).Build(groups));
    return {functionRoot, liturgyRoot, fillIn, groupRoot};
}

QStringList TGroupsRules::DescendantIDs(const TGroupsViewNode &node)
{
    QStringList ids;
    for (const TGroupsViewNode &child : node.Children) {
        ids << child.ID;
        ids << DescendantIDs(child);
    }
    return ids;
}

QStringList TGroupsRules::NewKeys(QStringList written, const QStringList &keys)
{
    QStringList added;
    for (const QString &key : keys) {
        if (key.isEmpty() || written.contains(key))
            continue;
        written << key;
        added << key;
    }
    return added;
}

namespace {

// The node's where-clause in the given spelling: the data request's or the report templates'.
QString MemberWhere(TGroupsNodeKind kind, const QString &id, const QString &id2, const QString &parentID,
                    const QStringList &descendants, bool showChildren, const ClientSqlFragments::TSpelling &s)
{
    using namespace ClientSqlFragments;
    // The terms of the nodes below, each key once, when the list takes them in.
    const auto below = [&](const QString &column, const QStringList &written) {
        return showChildren ? AnyOf(EqualsEach(column, TGroupsRules::NewKeys(written, descendants), s)) : QString();
    };
    const QString &function = TGroupsRules::FunctionColumn;
    const QString &liturgy = TGroupsRules::LiturgyColumn;
    switch (kind) {
    case TGroupsNodeKind::MinistryFunction:
        if (id.isEmpty())
            return below(function, {});
        return AnyOf({Compare(function, TComparison::Equal, Quoted(id), s), below(function, {id})});
    case TGroupsNodeKind::Group:
        return AnyOf({Compare(TGroupsRules::GroupColumn, TComparison::Equal, Quoted(id), s),
                      below(TGroupsRules::GroupColumn, {id})});
    case TGroupsNodeKind::CanFillIn:
        return {};
    case TGroupsNodeKind::Liturgy:
        return AnyOf({Compare(liturgy, TComparison::Like, Quoted(id), s), below(liturgy, {id}), LikeNull(liturgy, s)});
    case TGroupsNodeKind::FunctionOfLiturgy:
        return AllOf({Group(AnyOf({Compare(liturgy, TComparison::Equal, Quoted(parentID), s), LikeNull(liturgy, s)})),
                      Compare(function, TComparison::SpacedEqual, Quoted(id), s)});
    case TGroupsNodeKind::LiturgyOfFunction:
        return AllOf({Group(AnyOf({Compare(liturgy, TComparison::Equal, Quoted(id), s), LikeNull(liturgy, s)})),
                      Compare(function, TComparison::SpacedEqual, Quoted(parentID), s)});
    case TGroupsNodeKind::AnyLiturgy:
        return AllOf({ClientSqlTexts::NoLiturgyPreference,
                      Compare(TGroupsRules::AnyLiturgyFunctionColumn, TComparison::SpacedEqual, Quoted(id2), s)});
    }
    return {};
}

QString MemberDataset(TGroupsNodeKind kind)
{
    switch (kind) {
    case TGroupsNodeKind::MinistryFunction:
    case TGroupsNodeKind::AnyLiturgy: return QStringLiteral("DAContactByMinistryFunction");
    case TGroupsNodeKind::Group: return QStringLiteral("DAContactsByGroups");
    case TGroupsNodeKind::CanFillIn: return TGroupsRules::CanFillInDataset;
    case TGroupsNodeKind::Liturgy: return QStringLiteral("DAContactsByLitugy");
    case TGroupsNodeKind::FunctionOfLiturgy:
    case TGroupsNodeKind::LiturgyOfFunction: return QStringLiteral("DAContactsByLiturgyByMinistryfunction");
    }
    return {};
}

} // namespace

TGroupsRequest TGroupsRules::MemberRequest(TGroupsNodeKind kind, const QString &id, const QString &id2, const QString &parentID,
                                          const QStringList &descendants, bool showChildren)
{
    // The report templates name each node's key "theID" and compare it with LIKE.
    static const ClientSqlFragments::TSpelling reports =
        ClientSqlFragments::TSpelling::ForReports({GroupColumn, FunctionColumn, LiturgyColumn});
    TGroupsRequest request;
    request.Dataset = MemberDataset(kind);
    request.Where = MemberWhere(kind, id, id2, parentID, descendants, showChildren, {});
    request.Criteria = MemberWhere(kind, id, id2, parentID, descendants, showChildren, reports);
    return request;
}

QString TGroupsRules::GroupMembersWhere(const QString &group)
{
    return ClientSqlFragments::Compare(GroupColumn, ClientSqlFragments::TComparison::Equal, ClientSqlFragments::Quoted(group));
}

QString TGroupsRules::RemoveMemberWhere(const QString &group, const QStringList &subGroups, const QString &contact)
{
    using namespace ClientSqlFragments;
    const QStringList groups = QStringList{group} + NewKeys({group}, subGroups);
    return AllOf({Group(AnyOf(EqualsEach(LinkGroupColumn, groups))), Equals(QStringLiteral("F_MemberID"), contact)});
}

QString TGroupsRules::ReportCriteria(const TGroupsRequest &request)
{
    using namespace ClientSqlFragments;
    if (request.Dataset == CanFillInDataset)
        return Spaced(Group(Compare(QStringLiteral("tblLnkServingPrefrence.ContactCanFillIn"), TComparison::Equal, Number(1))));
    return request.Criteria;
}

ReportTemplate TGroupsRules::ListReport(const QString &title, const QString &footnote, const QList<TListColumn> &columns)
{
    ReportTemplate report;
    report.Name = QStringLiteral("GroupsListView");
    report.Title = title;
    report.PageSize = QPageSize(QPageSize::Letter);
    report.Margins = QMarginsF(36, 36, 36, 36);
    const double width = report.PageSizePoints().width() - 72;
    double screen = 0;
    for (const TListColumn &column : columns)
        screen += qMax(1, column.Width);
    const auto text = [](ReportItemKind kind, const QRectF &rect, const QString &value, bool bold, double size) {
        ReportItem item;
        item.Kind = kind;
        item.Rect = rect;
        if (kind == ReportItemKind::Text)
            item.Text = value;
        else if (kind == ReportItemKind::Field)
            item.FieldName = value;
        else
            item.Expression = ReportExpression::Parse(value);
        item.Font.Bold = bold;
        item.Font.PointSize = size;
        return item;
    };
    ReportBand titleBand{ReportBandKind::Title, 28, true, {text(ReportItemKind::Text, QRectF(0, 0, width, 20), title, true, 14)}};
    ReportBand header{ReportBandKind::PageHeader, 18, true, {}};
    ReportBand detail{ReportBandKind::Detail, 14, true, {}};
    double x = 0;
    for (int c = 0; c < int(columns.size()); ++c) {
        const double w = width * qMax(1, columns[c].Width) / screen;
        header.Items << text(ReportItemKind::Text, QRectF(x, 2, w - 4, 12), columns[c].Caption, true, 9);
        detail.Items << text(ReportItemKind::Field, QRectF(x, 1, w - 4, 12), QStringLiteral("C%1").arg(c), false, 9);
        x += w;
    }
    ReportItem rule;
    rule.Kind = ReportItemKind::Line;
    rule.Rect = QRectF(0, 16, width, 0);
    rule.PenWidth = 0.75;
    header.Items << rule;
    ReportBand footer{ReportBandKind::PageFooter, 20, true, {}};
    footer.Items << text(ReportItemKind::Text, QRectF(0, 6, width * 0.6, 12), footnote, false, 7);
    ReportItem pages = text(ReportItemKind::Expression, QRectF(width * 0.6, 6, width * 0.4, 12),
                            QStringLiteral("'Page ' + PageNo() + ' of ' + PageCount()"), false, 7);
    pages.Alignment = Qt::AlignRight | Qt::AlignTop;
    footer.Items << pages;
    report.TitleBand = titleBand;
    report.PageHeader = header;
    report.Detail = detail;
    report.PageFooter = footer;
    return report;
}

TDATableData TGroupsRules::ListData(const QList<QStringList> &rows, int columnCount)
{
    TDATableData data;
    data.Name = QStringLiteral("GroupsListView");
    for (int c = 0; c < columnCount; ++c) {
        TDAField field;
        field.Name = QStringLiteral("C%1").arg(c);
        field.DataType = TDADataType::datWideString;
        data.Fields << field;
    }
    for (const QStringList &row : rows) {
        QVariantList values;
        for (int c = 0; c < columnCount; ++c)
            values << row.value(c);
        data.Rows << values;
    }
    return data;
}

void TGroupsRules::SetGroupContacts(TDAContacts &data, const QString &group, const QStringList &contacts)
{
    TDACDSDataTable &links = data.DALnkGroupMembers();
    const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    QSet<QString> wanted;
    for (const QString &contact : contacts)
        wanted.insert(contact.toUpper());
    // The links as they are now, so that nobody's other change is undone.
    links.Close();
    links.SetWhere(TDAWhere());
    links.Open();
    try {
        QSet<QString> linked;
        for (int row = links.GetRecordCount() - 1; row >= 0; --row) {
            links.SetRecNo(row);
            if (!same(links.AsString(QStringLiteral("F_GroupID")), group) ||
                !same(links.AsString(QStringLiteral("F_MemberTypeID")), TDAContacts::ContactMemberType))
                continue;
            const QString member = links.AsString(QStringLiteral("F_MemberID")).toUpper();
            if (wanted.contains(member) && !linked.contains(member))
                linked.insert(member);
            else
                links.Delete(); // left out of the choice, or a second link of the same person
        }
        for (const QString &contact : contacts) {
            if (linked.contains(contact.toUpper()))
                continue;
            links.Insert();
            links.SetValue(QStringLiteral("F_GroupID"), group);
            links.SetValue(QStringLiteral("F_MemberID"), contact);
            links.SetValue(QStringLiteral("F_MemberTypeID"), TDAContacts::ContactMemberType);
            links.Post();
            linked.insert(contact.toUpper());
        }
        if (links.HasChanges())
            links.ApplyUpdates(true);
    } catch (...) {
        if (links.GetState() != TDATableState::dsBrowse)
            links.Cancel();
        links.CancelUpdates();
        throw;
    }
}
