#include "plugins/contacts/uGroupsMembersPane.h"

#include "plugins/contacts/hcRvContactsController.h"
#include "ui/uWaitCursor.h"
#include "plugins/contacts/uContactsViewRules.h"
#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/uGroupsTreePane.h"

#include "Quorva_Data_Service_Intf.h"
#include "client/api/ClientSqlFragments.h"
#include "dataaccess/TDACDSDataTable.h"
#include "foundation/uCommon.h"
#include "reporting/ReportEngine.h"
#include "reporting/ReportExport.h"
#include "ui/DialogService.h"
#include "ui/PromptService.h"
#include "ui/ufPreview.h"
#include "ui/TDATableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

using namespace Quorva;

namespace {

// The grid's fields: shown first, then hidden, each with its caption's text number.
struct TGridColumn
{
    const char *Field;
    int Caption;
    int Width; // 0: hidden until the user shows it
};
const TGridColumn kColumns[] = {
    {"FirstName", 1252, 120}, {"LastName", 1254, 150}, {"Street", 1255, 210}, {"zip", 1270, 80},
    {"city", 1268, 140},      {"state", 1269, 70},     {"MiddleName", 1253, 0}, {"DateOfBirth", 1256, 0},
    {"EMail1", 1261, 0},      {"EMail2", 1262, 0},     {"EMail3", 1263, 0},  {"Fax", 0, 0},
    {"phone1", 1257, 0},      {"phone2", 1258, 0},     {"phone3", 1259, 0},  {"Web", 0, 0},
    {"Comments", 1271, 0},    {"PK_ContactID", 0, 0}};


// Fills the "%s" (or "%d") places of a language text in order.
QString FillIn(QString format, const QStringList &values)
{
    for (const QString &value : values) {
        qsizetype at = format.indexOf(QStringLiteral("%s"));
        if (at < 0)
            at = format.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        format.replace(at, 2, value);
    }
    return format;
}

// The report chooser's criteria: one entry.
class TCriteriaText final : public IReportCriteriaProvider
{
public:
    explicit TCriteriaText(QString text) : m_text(std::move(text)) {}
    bool queryInterface(const QUuid &id, void **object) override { return QorQueryInterface<IReportCriteriaProvider>(this, id, object); }
    int addRef() override { return 1; }
    int release() override { return 1; }
    QString GetCriteriaText() override { return m_text; }

private:
    QString m_text;
};

// Where a failed listing logs: the failure with the request it ran and the step it reached,
// then how many fields the member table had.
struct TMemberListLog
{
    const TRvContactsController &Controller;
    const TGroupsRequest &Request;
    const int &Step;
    const TDACDSDataTable &Members;

    void WriteLog(quint8 level, const QorLogLocation &location, const QString &message) const
    {
        Controller.WriteLog(level, location,
                            message + QLatin1Char('\t') +
                                QStringLiteral("Dataset : %1 \t WHERE : %2  ErrorPos: %3").arg(Request.Dataset, Request.Where).arg(Step));
        Controller.WriteLog(level, location, QStringLiteral("Fields : %1").arg(Members.GetFields().size()));
    }
};

} // namespace

TGroupsMembersPane::TGroupsMembersPane(TRvContactsController &controller, TGroupsTreePane &tree)
    : m_controller(controller), m_tree(tree), m_sum(new QLabel), m_grid(new QTableView),
      m_model(new TDATableModel(&controller.Data().DAContactByGroup(), this))
{
    m_grid->setObjectName(QStringLiteral("grdTblView"));
    m_grid->setModel(m_model);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    TRvContactsController::StyleGrid(m_grid);
    m_model->SetReadOnly(true);
    QStringList fields;
    for (const TGridColumn &column : kColumns)
        fields << QLatin1String(column.Field);
    m_model->SetColumns(fields);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        m_grid->setColumnHidden(c, kColumns[c].Width == 0);
        if (kColumns[c].Width)
            m_grid->setColumnWidth(c, kColumns[c].Width);
    }
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_sum->setObjectName(QStringLiteral("lblSum"));
    m_sum->setContentsMargins(6, 4, 6, 4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sum);
    layout->addWidget(m_grid);
}

QString TGroupsMembersPane::Text(int number) const
{
    return m_controller.GetText(number);
}

void TGroupsMembersPane::LoadCaptions()
{
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        if (kColumns[c].Caption)
            m_model->SetCaption(QLatin1String(kColumns[c].Field), Text(kColumns[c].Caption));
    m_sumFormat = Text(6201);
}

// ---- the member list ----

void TGroupsMembersPane::ListMembers()
{
    TWaitCursor busy;
    TDAContacts &store = m_controller.Data();
    int step = 0;
    const TMemberListLog log{m_controller, m_request, step, store.DAContactByGroup()};
    QorGuarded(&log, QStringLiteral("tvGroupsChange"), [&] {
        store.DAContactByGroup().Close();
        step = 1;
        QTreeWidgetItem *item = m_tree.currentItem();
        if (!item) {
            UpdateSum();
            return;
        }
        const QStringList descendants = TGroupsTreePane::DescendantIDs(item);
        step = 2;
        m_request = TGroupsRules::MemberRequest(TGroupsTreePane::KindOf(item), TGroupsTreePane::IDOf(item), TGroupsTreePane::ID2Of(item),
                                               TGroupsTreePane::IDOf(item->parent()), descendants, m_showChildren);
        step = 3;
        store.SetGroupedRequest(m_request.Dataset, m_request.Where);
        step = 4;
        store.DAContactByGroup().Open();
        step = 5;
        const int lastName = m_model->ColumnOf(QStringLiteral("LastName"));
        m_grid->sortByColumn(lastName, Qt::DescendingOrder);
        if (m_model->rowCount() > 0) {
            m_grid->setCurrentIndex(m_model->index(0, lastName));
            m_grid->selectRow(0);
        }
    });
    UpdateSum();
}

QStringList TGroupsMembersPane::SelectedContacts() const
{
    QStringList keys;
    const int key = m_model->ColumnOf(QStringLiteral("PK_ContactID"));
    QList<QModelIndex> rows = m_grid->selectionModel()->selectedRows(key);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : rows)
        keys << index.data().toString();
    return keys;
}

void TGroupsMembersPane::UpdateSum()
{
    TDACDSDataTable &members = m_controller.Data().DAContactByGroup();
    if (!members.GetActive()) {
        m_sum->setText(Text(7654));
        return;
    }
    const int selected = m_grid->selectionModel() ? int(m_grid->selectionModel()->selectedRows().size()) : 0;
    m_sum->setText(FillIn(m_sumFormat, {QString::number(members.GetRecordCount()), QString::number(selected)}));
}

QStringList TGroupsMembersPane::EmailAddresses() const
{
    const int mail = m_model->ColumnOf(QStringLiteral("EMail1"));
    QList<int> rows;
    if (m_grid->hasFocus()) {
        for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else {
        for (int row = 0; row < m_model->rowCount(); ++row)
            rows << row;
    }
    QStringList addresses;
    for (int row : rows) {
        const QString address = m_model->index(row, mail).data().toString().trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

// ---- members ----

void TGroupsMembersPane::SetMembers()
{
    QTreeWidgetItem *item = m_tree.currentItem();
    if (!TGroupsTreePane::BelowRootGroup(item) || !ContactsViewRules::HasEditorRights(m_controller.GetCurrentUser()))
        return;
    const QString group = TGroupsTreePane::IDOf(item);
    TDAContacts &store = m_controller.Data();
    const int focused = m_grid->currentIndex().row();
    const bool set = store.RevertOnFailure(QStringLiteral("acHYAddContactExecute ") + group, {&store.DALnkGroupMembers()}, [&] {
        m_grid->setUpdatesEnabled(false);
        const auto paint = qScopeGuard([this] { m_grid->setUpdatesEnabled(true); });
        TDACDSDataTable &members = store.DAContactByGroup();
        members.Close();
        store.SetGroupedRequest(store.DARemoteGroups().GroupedDataset(), TGroupsRules::GroupMembersWhere(group));
        members.Open();
        QMap<QString, TSearchListItem> byName;
        for (int row = 0; row < members.GetRecordCount(); ++row) {
            const QString first = members.ValueAt(row, members.FieldIndex(QStringLiteral("FirstName"))).toString();
            const QString last = members.ValueAt(row, members.FieldIndex(QStringLiteral("LastName"))).toString();
            const QString key = members.ValueAt(row, members.FieldIndex(QStringLiteral("PK_ContactID"))).toString();
            byName.insert(last + QLatin1Char(' ') + first + key, TDAContacts::ContactSearchItem(key, first, last, last + QLatin1Char(' ') + first));
        }
        const TSearchObjectList preselected = byName.values();
        std::unique_ptr<TSearchObjectList> result;
        if (m_controller.PerformSearch(1, FillIn(Text(6017), {item->text(0)}), 0, true, &preselected, nullptr, result) && result) {
            members.Close();
            QStringList contacts;
            for (const TSearchListItem &hit : *result)
                if (hit.Object.TypeID.isEmpty() || hit.Object.TypeID == TDAContacts::ContactMemberType)
                    contacts << hit.Object.Caption;
            TGroupsRules::SetGroupContacts(store, group, contacts);
        }
    });
    ListMembers();
    if (set && focused >= 0 && focused < m_model->rowCount())
        m_grid->selectRow(focused);
}

void TGroupsMembersPane::RemoveMembers()
{
    const int count = int(m_grid->selectionModel()->selectedRows().size());
    const QString question = count < 2 ? Text(6014) : FillIn(Text(6015), {QString::number(count)});
    const QMessageBox::StandardButton answer =
        Prompt().Ask(this, QMessageBox::Critical, Text(6016), question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                     QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        RemoveGroupMembers(true);
    else if (answer == QMessageBox::No)
        RemoveGroupMembers(false);
}

void TGroupsMembersPane::RemoveGroupMembers(bool includeSubGroups)
{
    QTreeWidgetItem *item = m_tree.currentItem();
    if (!item || TGroupsTreePane::KindOf(item) != TGroupsNodeKind::Group)
        return;
    TWaitCursor busy;
    const QStringList subGroups = includeSubGroups ? TGroupsTreePane::DescendantIDs(item) : QStringList();
    TDAContacts &store = m_controller.Data();
    store.CallOrRevert(QStringLiteral("RemoveGroupMembers"), {}, [&] {
        const std::shared_ptr<IContactsService> service = store.ContactService();
        int refused = 0;
        for (const QString &contact : SelectedContacts())
            if (!service->RemoveGroupMembers(QStringLiteral("tblLnkGroupMembers"), TGroupsRules::RemoveMemberWhere(TGroupsTreePane::IDOf(item), subGroups, contact)))
                ++refused;
        return refused == 0;
    });
    // The list shows what the server holds, after a refusal too.
    ListMembers();
}

void TGroupsMembersPane::EditContact()
{
    const QStringList selected = SelectedContacts();
    if (selected.isEmpty())
        return;
    TWaitCursor busy;
    const int focused = m_grid->currentIndex().row();
    if (m_controller.Data().EditContact(selected.first())) {
        ListMembers();
        if (focused >= 0 && focused < m_model->rowCount())
            m_grid->selectRow(focused);
    }
}

void TGroupsMembersPane::CopyRows()
{
    QStringList lines;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_model->columnCount(); ++column)
            if (!m_grid->isColumnHidden(column))
                cells << m_model->index(row, column).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TGroupsMembersPane::PrintList()
{
    // The log names the step that failed: the guard reads the location when a failure comes.
    QString location;
    const auto step = [&location](const QString &name) { location = name + QStringLiteral(" in groups:acHYmnuPrintExecute"); };
    step(QStringLiteral("CreateExcludeList"));
    QorGuarded(&m_controller, location, [&] {
        QTreeWidgetItem *item = m_tree.currentItem();
        const QString exclusion = TGroupsTreePane::KindOf(item) == TGroupsNodeKind::Group ? QString() : TGroupsTreePane::IDOf(item);
        step(QStringLiteral("GetSelectedGroups"));
        TCriteriaText criteria(TGroupsRules::ReportCriteria(m_request));
        step(QStringLiteral("GetSelectedGroupMembers"));
        const QStringList selection = ClientSqlFragments::LikeEach(QStringLiteral("PK_ContactID"), SelectedContacts());
        step(QStringLiteral("GetSelectedGroupCount"));
        TDACDSDataTable &contacts = m_controller.Data().DAContactList();
        const int count = contacts.GetActive() ? contacts.GetRecordCount() : 0;
        step(QStringLiteral("ShowReportDialog "));
        TDAGroupedContactsAdapter &request = m_controller.Data().DARemoteGroups();
        m_controller.ShowReportDlg(TGroupsRules::ReportCategory, &selection, count, &criteria, 0, exclusion, TGroupsRules::ReportOverride,
                                   QStringLiteral("rpt") + request.GroupedDataset(), request.GroupedWhere());
    });
}

ReportDocument TGroupsMembersPane::ListDocument() const
{
    QTreeWidgetItem *item = m_tree.currentItem();
    QList<int> shown;
    QList<TListColumn> columns;
    const QHeaderView *header = m_grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        shown << column;
        columns << TListColumn{m_model->headerData(column, Qt::Horizontal).toString(), header->sectionSize(column)};
    }
    QList<QStringList> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStringList cells;
        for (int column : shown)
            cells << m_model->index(row, column).data().toString();
        rows << cells;
    }
    const ReportTemplate report = TGroupsRules::ListReport(Text(8501) + (item ? item->text(0) : QString()), Text(8502), columns);
    return ReportEngine::Render(report, TGroupsRules::ListData(rows, int(columns.size())));
}

void TGroupsMembersPane::ShowPreview(const ReportDocument &document)
{
    m_controller.PreviewDocument(this, document, QStringLiteral("GroupsListView"));
}

void TGroupsMembersPane::SendEmail()
{
    const QStringList addresses = EmailAddresses();
    if (!addresses.isEmpty())
        m_controller.SendSimpleEmail(addresses);
}
