#include "plugins/contacts/uGroupsTreePane.h"

#include "plugins/contacts/hcRvContactsController.h"
#include "plugins/contacts/uContactsViewRules.h"
#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/uGroupTree.h"

#include "dataaccess/TDACDSDataTable.h"
#include "ui/PromptService.h"
#include "ui/uFieldBinder.h"

#include <QScopeGuard>

namespace {

constexpr int IDRole = Qt::UserRole;
constexpr int ID2Role = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;

} // namespace

TGroupsTreePane::TGroupsTreePane(TRvContactsController &controller) : m_controller(controller)
{
    setObjectName(QStringLiteral("tvGroups"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::InternalMove);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling && CurrentChanged)
            CurrentChanged();
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling)
            return;
        QorGuarded(&m_controller, QStringLiteral("EditGroupNode"), [&] { EditGroupNode(item, item->text(0)); });
    });
    Accepts = [this](const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) { return CanDrop(dragged, target); };
    Dropped = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
        QorGuarded(&m_controller, QStringLiteral("tvGroupsDragDrop"), [&] { DropGroup(dragged, target); });
    };
}

QString TGroupsTreePane::Text(int number) const
{
    return m_controller.GetText(number);
}

bool TGroupsTreePane::EditorRights() const
{
    return ContactsViewRules::HasEditorRights(m_controller.GetCurrentUser());
}

QTreeWidgetItem *TGroupsTreePane::NodeOfPath(const QList<QPair<int, QString>> &path) const
{
    QTreeWidgetItem *found = nullptr;
    for (const auto &[kind, id] : path) {
        const int count = found ? found->childCount() : topLevelItemCount();
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *node = found ? found->child(i) : topLevelItem(i);
            if (int(KindOf(node)) == kind && IDOf(node).compare(id, Qt::CaseInsensitive) == 0)
                next = node;
        }
        if (!next)
            return nullptr;
        found = next;
    }
    return found;
}

TGroupsNodeKind TGroupsTreePane::KindOf(const QTreeWidgetItem *item)
{
    return item ? TGroupsNodeKind(item->data(0, KindRole).toInt()) : TGroupsNodeKind::Group;
}

QString TGroupsTreePane::IDOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, IDRole).toString() : QString();
}

QString TGroupsTreePane::ID2Of(const QTreeWidgetItem *item)
{
    return item ? item->data(0, ID2Role).toString() : QString();
}

QStringList TGroupsTreePane::DescendantIDs(const QTreeWidgetItem *item)
{
    QStringList ids;
    for (int c = 0; item && c < item->childCount(); ++c) {
        ids << IDOf(item->child(c));
        ids << DescendantIDs(item->child(c));
    }
    return ids;
}

void TGroupsTreePane::AddNodes(QTreeWidgetItem *parent, const TGroupsViewNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent, {node.Caption}) : new QTreeWidgetItem(this, {node.Caption});
    item->setData(0, IDRole, node.ID);
    item->setData(0, ID2Role, node.ID2);
    item->setData(0, KindRole, int(node.Kind));
    Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsDragEnabled & ~Qt::ItemIsDropEnabled;
    if (node.Kind == TGroupsNodeKind::Group) {
        flags |= Qt::ItemIsDropEnabled;
        if (parent)
            flags |= Qt::ItemIsDragEnabled | Qt::ItemIsEditable;
    }
    item->setFlags(flags);
    for (const TGroupsViewNode &child : node.Children)
        AddNodes(item, child);
}

void TGroupsTreePane::FillTree()
{
    m_filling = true;
    setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] {
        setUpdatesEnabled(true);
        m_filling = false;
    });
    clear();
    const auto text = [this](int number) { return Text(number); };
    const QList<TGroupsViewNode> roots = TGroupsRules::BuildTree(m_controller.Data(), text(6001), text(6005), text(6003), text(6002));
    for (const TGroupsViewNode &root : roots)
        AddNodes(nullptr, root);
    if (QTreeWidgetItem *groups = topLevelItem(topLevelItemCount() - 1)) {
        groups->setExpanded(true);
        setCurrentItem(groups);
    }
}

void TGroupsTreePane::Reload()
{
    QorGuarded(&m_controller, QStringLiteral("FillGroupListView"), [this] { FillTree(); });
}

QTreeWidgetItem *TGroupsTreePane::FindNode(TGroupsNodeKind kind, const QString &id) const
{
    for (QTreeWidgetItemIterator it(const_cast<TGroupsTreePane *>(this)); *it; ++it)
        if (KindOf(*it) == kind && (id.isEmpty() || IDOf(*it).compare(id, Qt::CaseInsensitive) == 0))
            return *it;
    return nullptr;
}

int TGroupsTreePane::CurrentIndex() const
{
    int index = 0;
    for (QTreeWidgetItemIterator it(const_cast<TGroupsTreePane *>(this)); *it; ++it, ++index)
        if (*it == currentItem())
            return index;
    return -1;
}

void TGroupsTreePane::SetCurrentIndexQuietly(int index)
{
    int at = 0;
    QTreeWidgetItem *target = topLevelItem(0);
    for (QTreeWidgetItemIterator it(this); *it; ++it, ++at)
        if (at == index)
            target = *it;
    m_filling = true;
    setCurrentItem(target);
    m_filling = false;
}

bool TGroupsTreePane::BelowRootGroup(const QTreeWidgetItem *item)
{
    return item && item->parent() && KindOf(item) == TGroupsNodeKind::Group;
}

bool TGroupsTreePane::CanDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    if (!target || !dragged || dragged == target || KindOf(target) != TGroupsNodeKind::Group || !BelowRootGroup(dragged) ||
        !EditorRights())
        return false;
    // Under itself a group would hang in the air: no root reaches it any more.
    for (const QTreeWidgetItem *at = target; at; at = at->parent())
        if (at == dragged)
            return false;
    return true;
}

void TGroupsTreePane::DropGroup(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    if (!CanDrop(dragged, target))
        return;
    m_filling = true;
    QTreeWidgetItem *parent = dragged->parent();
    parent->takeChild(parent->indexOfChild(dragged));
    target->addChild(dragged);
    target->setExpanded(true);
    m_filling = false;
    setCurrentItem(dragged);
    EditGroupNode(dragged, dragged->text(0));
}

void TGroupsTreePane::EditGroupNode(QTreeWidgetItem *item, const QString &caption)
{
    if (!BelowRootGroup(item))
        return;
    TDAContacts &store = m_controller.Data();
    TGroupTree tree(store);
    const QString name = tree.RenameGroup(IDOf(item), caption);
    if (item->text(0) != name) {
        m_filling = true;
        item->setText(0, name);
        m_filling = false;
    }
    // An empty name is refused as in the picker: the group keeps its own, and the user sees why.
    if (TFieldBinder::Blank(caption))
        ShowMessage(this, QMessageBox::Warning, Text(8010), Text(8012) + name);
    // Where the node now hangs; the drop already refused a place below the group itself.
    tree.MoveGroup(IDOf(item), IDOf(item->parent()));
    if (!store.SaveOrRevert(QStringLiteral("EditGroupNode"), {&store.DAGroupsList()}, true))
        Reload(); // the names and places the server holds
}

void TGroupsTreePane::NewGroup()
{
    QTreeWidgetItem *parent = currentItem();
    if (!parent || KindOf(parent) != TGroupsNodeKind::Group || !EditorRights())
        return;
    TGroupTree groups(m_controller.Data());
    const QString key = groups.AddGroup(IDOf(parent), Text(6004));
    if (!m_controller.Data().SaveOrRevert(QStringLiteral("acHYNewExecute"), {&m_controller.Data().DAGroupsList()}))
        return;
    m_filling = true;
    AddNodes(parent, TGroupsViewNode{key, {}, TGroupsNodeKind::Group, Text(6004), {}});
    m_filling = false;
    parent->setExpanded(true);
    QTreeWidgetItem *item = parent->child(parent->childCount() - 1);
    setCurrentItem(item);
    if (isVisible())
        editItem(item);
}

void TGroupsTreePane::StartEdit()
{
    QTreeWidgetItem *item = currentItem();
    if (BelowRootGroup(item) && EditorRights())
        editItem(item);
}

void TGroupsTreePane::DeleteGroup()
{
    QTreeWidgetItem *item = currentItem();
    if (!BelowRootGroup(item) || !EditorRights())
        return;
    const int question = item->childCount() > 0 ? 6013 : 6011;
    if (Prompt().Ask(this, QMessageBox::Critical, Text(6012), Text(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    TDAContacts &store = m_controller.Data();
    const bool deleted = store.RevertOnFailure(QStringLiteral("acHYDeleteExecute"), {&store.DAGroupsList(), &store.DALnkGroupMembers()}, [&] {
        // The links as the server has them now, so that every one of the group's goes too.
        TDACDSDataTable &links = store.DALnkGroupMembers();
        if (!links.GetActive() || !links.HasChanges()) {
            links.Close();
            links.SetWhere(TDAWhere());
            links.Open();
        }
        TGroupTree(store).DeleteGroup(IDOf(item));
        store.ApplyGroupChanges();
    });
    if (!deleted)
        return;
    QTreeWidgetItem *parent = item->parent();
    m_filling = true;
    delete item;
    m_filling = false;
    setCurrentItem(parent);
    viewport()->update();
}
