#include "plugins/contacts/uGroupsView.h"

#include "plugins/contacts/hcRvContactsController.h"
#include "ui/uWaitCursor.h"
#include "plugins/contacts/uContactsViewRules.h"
#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/uGroupsMembersPane.h"
#include "plugins/contacts/uGroupsTreePane.h"

#include "Quorva_Data_Service_Intf.h"
#include "dataaccess/TDACDSDataTable.h"
#include "foundation/uCommon.h"
#include "ui/TDATableModel.h"
#include "ui/ViewRefresh.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Quorva;

namespace {

const QString kLayout = QStringLiteral("GroupsListView");
const QString kShowChildrenSetting = QStringLiteral("GroupsView_ShowChildren");
const QString kWidthSetting = QStringLiteral("GroupGridWidth");
const QString kActiveNodeSetting = QStringLiteral("ActiveGroupNodeID");

bool SettingTrue(const QString &value)
{
    return value != QStringLiteral("0") && value.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) != 0;
}

// An action of the view: its picture (-1: none), shortcut and check box, the location a failure
// of its handler is logged at, and the handler.
struct TGroupsAction
{
    const char *Name;
    int Image;
    QKeySequence Shortcut;
    bool Checkable;
    const char *Location;
    std::function<void()> Run;
};

} // namespace

TplgGroups::TplgGroups(TRvContactsController &controller)
    : THYVisualPlugin(PluginName), m_controller(controller), m_bar(new QToolBar(this)), m_menuBar(new QToolBar(this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)), m_tree(new TGroupsTreePane(controller)),
      m_members(new TGroupsMembersPane(controller, *m_tree)), m_treeMenu(new QMenu(this)), m_gridMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("TplgGroups"));
    m_bar->setObjectName(QStringLiteral("ClientBar"));
    // By this name the host's copy works as a menu bar: each menu opens from its word.
    m_menuBar->setObjectName(QStringLiteral("barMenu"));
    m_bar->hide();
    m_menuBar->hide();
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_members);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({250, 700});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    Wire();
    SetCaptions();
    m_members->UpdateSum();
    UpdateActions();
}

QTreeWidget *TplgGroups::Tree() const
{
    return m_tree;
}

QTableView *TplgGroups::Grid() const
{
    return m_members->Grid();
}

QLabel *TplgGroups::Sum() const
{
    return m_members->Sum();
}

QTreeWidgetItem *TplgGroups::FindNode(TGroupsNodeKind kind, const QString &id) const
{
    return m_tree->FindNode(kind, id);
}

TGroupsNodeKind TplgGroups::KindOf(const QTreeWidgetItem *item)
{
    return TGroupsTreePane::KindOf(item);
}

QString TplgGroups::IDOf(const QTreeWidgetItem *item)
{
    return TGroupsTreePane::IDOf(item);
}

bool TplgGroups::CanDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    return m_tree->CanDrop(dragged, target);
}

void TplgGroups::DropGroup(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    m_tree->DropGroup(dragged, target);
}

void TplgGroups::EditGroupNode(QTreeWidgetItem *item, const QString &caption)
{
    m_tree->EditGroupNode(item, caption);
}

QStringList TplgGroups::SelectedContacts() const
{
    return m_members->SelectedContacts();
}

TGroupsRequest TplgGroups::LastRequest() const
{
    return m_members->LastRequest();
}

QString TplgGroups::Text(int number) const
{
    return m_controller.GetText(number);
}

QAction *TplgGroups::MakeAction(const char *name, int icon)
{
    auto *action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    if (icon >= 0) {
        const QList<QIcon> icons = m_controller.ToolbarImages();
        if (icon < icons.size())
            action->setIcon(icons[icon]);
    }
    m_actions.insert(action->objectName(), action);
    return action;
}

void TplgGroups::Wire()
{
    const auto hostApplication = [this] { return host_cast<IHostApplication>(m_controller.Host()); };
    const auto checked = [this](const char *name) { return Action(QLatin1String(name))->isChecked(); };
    const TGroupsAction actions[] = {
        {"acHYNew", 0, {}, false, "EditGroupNode", [this] { m_tree->NewGroup(); }},
        {"acHYEdit", 1, {}, false, "EditGroupNode", [this] { m_tree->StartEdit(); }},
        {"acHYDelete", 2, {}, false, "acHYDeleteExecute", [this] { m_tree->DeleteGroup(); }},
        {"acHYRefresh", 3, {}, false, "acHYRefreshExecute", [this] { Refresh(); }},
        {"acHYAddContact", 6, {}, false, "acHYAddContactExecute", [this] { m_members->SetMembers(); }},
        {"acHYRemoveContact", 2, {}, false, "RemoveGroupMembers", [this] { m_members->RemoveMembers(); }},
        {"acHYEditContact", 1, {}, false, "acHYEditContactExecute", [this] { m_members->EditContact(); }},
        {"acShowChildren", -1, {}, true, "acShowChildrenExecute",
         [this, checked] {
             m_members->SetShowChildren(checked("acShowChildren"));
             m_members->ListMembers();
         }},
        {"acHYExpandAll", -1, {}, false, "acHYExpandAllExecute",
         [this] {
             m_tree->setUpdatesEnabled(false);
             m_tree->expandAll();
             m_tree->setUpdatesEnabled(true);
         }},
        {"acSelectAll", -1, QKeySequence(Qt::CTRL | Qt::Key_A), false, "acSelectAllExecute", [this] { Grid()->selectAll(); }},
        {"acHYCopy", -1, {}, false, "acHYCopyExecute", [this] { m_members->CopyRows(); }},
        {"acHYPrint", 4, QKeySequence(Qt::CTRL | Qt::Key_P), false, "acHYmnuPrintExecute", [this] { m_members->PrintList(); }},
        {"acHYPreview", 5, QKeySequence(Qt::CTRL | Qt::Key_R), false, "acHYPreviewExecute",
         [this] {
             const ReportDocument document = m_members->ListDocument();
             RunPreview(document);
         }},
        {"acEmail", 7, {}, false, "acEmailExecute", [this] { m_members->SendEmail(); }},
        {"acHYHelp", 10, QKeySequence(Qt::Key_F1), false, "acHYHelpExecute", [this] { m_controller.ShowHelp(HelpTopic); }},
        {"acHelp", -1, {}, false, "acHelpExecute", [this] { m_controller.ShowHelp(QStringLiteral("Preface")); }},
        {"acVisit", -1, {}, false, "acVisitExecute", [this] { m_controller.OpenWebSite(); }},
        {"acHYAbout", -1, {}, false, "acHYAboutExecute",
         [this] {
             if (auto about = host_cast<IAboutHost>(m_controller.Host()))
                 about->ShowAboutDialog();
         }},
        {"acFaq", -1, {}, false, "acFaqExecute",
         [hostApplication] {
             if (auto application = hostApplication())
                 application->OpenInstallFAQ();
         }},
        {"acGettingStarted", -1, {}, false, "acGettingStartedExecute",
         [hostApplication] {
             if (auto application = hostApplication())
                 application->OpenGettingStartedGuide();
         }},
        {"acLogon", -1, {}, true, "acLogonExecute",
         [hostApplication, checked] {
             if (auto application = hostApplication())
                 application->SetUseWindowsLogon(checked("acLogon"));
         }},
        {"acUsePreferredServer", -1, {}, true, "acUsePreferredServerExecute",
         [hostApplication, checked] {
             if (auto application = hostApplication())
                 application->SetAlwaysUsePreferredServer(checked("acUsePreferredServer"));
         }},
        {"acHYExit", -1, {}, false, "acHYExitExecute",
         [hostApplication] {
             if (auto application = hostApplication())
                 application->CloseMainWindow();
         }},
    };
    for (const TGroupsAction &row : actions) {
        QAction *action = MakeAction(row.Name, row.Image);
        if (!row.Shortcut.isEmpty())
            action->setShortcut(row.Shortcut);
        action->setCheckable(row.Checkable);
        connect(action, &QAction::triggered, this, [this, location = QString::fromLatin1(row.Location), run = row.Run] {
            QorGuarded(&m_controller, location, run);
            UpdateActions();
        });
    }
    Action(QStringLiteral("acShowChildren"))->setChecked(m_members->ShowChildren());

    for (const char *name : {"acHYNew", "acHYEdit", "acHYDelete", "acEmail", "acHYPrint", "acHYRefresh", "acHYAddContact",
                             "acHYEditContact", "acHYRemoveContact", "acShowChildren", "acHYHelp"})
        m_bar->addAction(Action(QLatin1String(name)));
    // The menus File, Edit, View, Tools and Help travel as actions with a menu each.
    const QList<QPair<const char *, QStringList>> menus = {
        {"File", {"acHYPrint", "acHYPreview", "acEmail", "", "acHYExit"}},
        {"Edit", {"acHYNew", "acHYEdit", "acHYDelete", "", "acHYAddContact", "acHYEditContact", "acHYRemoveContact", "",
                  "acSelectAll", "acHYCopy"}},
        {"View", {"acHYRefresh", "acShowChildren", "acHYExpandAll"}},
        {"Tools", {"acLogon", "acUsePreferredServer"}},
        {"Help", {"acHYHelp", "acHelp", "acGettingStarted", "acFaq", "", "acVisit", "acHYAbout"}}};
    for (const auto &[title, items] : menus) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mnu") + QLatin1String(title));
        for (const QString &item : items) {
            if (item.isEmpty())
                menu->addSeparator();
            else
                menu->addAction(Action(item));
        }
        m_menus.insert(QLatin1String(title), menu);
        m_menuBar->addAction(menu->menuAction());
    }
    for (const char *name : {"acHYNew", "acHYEdit", "acHYDelete"})
        m_treeMenu->addAction(Action(QLatin1String(name)));
    m_treeMenu->addAction(Action(QStringLiteral("acHYExpandAll")));
    m_gridMenu->addAction(Action(QStringLiteral("acHYAddContact")));
    m_gridMenu->addAction(Action(QStringLiteral("acHYRemoveContact")));
    addActions({Action(QStringLiteral("acSelectAll")), Action(QStringLiteral("acHYPrint")), Action(QStringLiteral("acHYPreview")),
                Action(QStringLiteral("acHYHelp"))});
    RunPreview = [this](const ReportDocument &document) { m_members->ShowPreview(document); };

    // Keys of the tree and the grid run their action only while it is enabled.
    const auto key = [this](QWidget *widget, QKeySequence sequence, const QString &action) {
        auto *shortcut = new QShortcut(sequence, widget, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (QAction *a = Action(action); a && a->isEnabled())
                a->trigger();
        });
    };
    key(m_tree, QKeySequence(Qt::Key_F2), QStringLiteral("acHYEdit"));
    key(m_tree, QKeySequence(Qt::Key_Return), QStringLiteral("acHYEdit"));
    key(m_tree, QKeySequence(Qt::Key_Delete), QStringLiteral("acHYDelete"));
    key(Grid(), QKeySequence(Qt::Key_Delete), QStringLiteral("acHYRemoveContact"));
    key(Grid(), QKeySequence(Qt::Key_Return), QStringLiteral("acHYEditContact"));
    connect(Grid(), &QTableView::doubleClicked, this, [this] {
        if (QAction *a = Action(QStringLiteral("acHYEditContact")); a->isEnabled())
            a->trigger();
    });

    m_tree->CurrentChanged = [this] {
        m_members->ListMembers();
        UpdateActions();
    };
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click selects the node under it first.
        if (QTreeWidgetItem *item = m_tree->itemAt(at))
            m_tree->setCurrentItem(item);
        UpdateActions();
        m_treeMenu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    connect(Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateActions();
        m_gridMenu->popup(Grid()->viewport()->mapToGlobal(at));
    });
    connect(Grid()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_members->UpdateSum();
        UpdateActions();
    });
    connect(m_members->Model(), &QAbstractItemModel::modelReset, this, [this] {
        m_members->UpdateSum();
        UpdateActions();
    });
}

void TplgGroups::SetCaptions()
{
    const QList<QPair<const char *, int>> captions = {
        {"acHYNew", 1100},        {"acHYEdit", 1101},          {"acHYDelete", 1102},      {"acHYRefresh", 1104},
        {"acHYAddContact", 1110}, {"acHYRemoveContact", 1111}, {"acHYEditContact", 1450}, {"acShowChildren", 6018},
        {"acHYExpandAll", 1709},  {"acSelectAll", 2120},       {"acHYCopy", 1221},        {"acHYPrint", 1303}, {"acHYPreview", 3009},
        {"acEmail", 1460},        {"acHYHelp", 1105},          {"acHelp", 1123},          {"acVisit", 1122},
        {"acHYAbout", 1112},      {"acFaq", 1114},             {"acGettingStarted", 1115}, {"acLogon", 10018},
        {"acUsePreferredServer", 10020}, {"acHYExit", 1107}};
    for (const auto &[name, number] : captions)
        Action(QLatin1String(name))->setText(Text(number));
    Action(QStringLiteral("acShowChildren"))->setToolTip(Text(6019));
    const QList<QPair<const char *, int>> menus = {{"File", 1201}, {"Edit", 1202}, {"View", 1203}, {"Tools", 10019}, {"Help", 1205}};
    for (const auto &[title, number] : menus)
        m_menus.value(QLatin1String(title))->setTitle(Text(number));
    m_members->LoadCaptions();
}

QList<QToolBar *> TplgGroups::GetBarManager()
{
    return {m_menuBar, m_bar};
}

QList<QIcon> TplgGroups::GetToolbarImages()
{
    return m_controller.ToolbarImages();
}

QList<QIcon> TplgGroups::GetToolbarDisabledImages()
{
    return m_controller.ToolbarDisabledImages();
}

void TplgGroups::GetStatusText(QString &text)
{
    text = Text(1003);
}

void TplgGroups::Activate(QObject *)
{
    // Captions also when the tree cannot be read (no server).
    SetCaptions();
    QorGuarded(&m_controller, QStringLiteral("onActivate"), [&] {
        m_bar->hide();
        m_menuBar->hide();
        m_controller.LoadGridLayout(kLayout, Grid()->horizontalHeader());
        if (m_controller.Data().DAContactList().GetActive())
            m_controller.Data().DAContactList().ClearFilter();
        auto settings = host_cast<ISettings>(m_controller.Host());
        m_members->SetShowChildren(!settings || SettingTrue(settings->GetUserSetting(kShowChildrenSetting, QStringLiteral("TRUE"))));
        Action(QStringLiteral("acShowChildren"))->setChecked(m_members->ShowChildren());
        const int width = settings ? settings->GetUserSetting(kWidthSetting, QStringLiteral("250")).toInt() : 250;
        m_treeWidth = width > 0 ? width : 250;
        m_widthPending = true;
        if (isVisible())
            ApplyTreeWidth();
        if (auto application = host_cast<IHostApplication>(m_controller.Host())) {
            Action(QStringLiteral("acLogon"))->setChecked(application->GetUseWindowsLogon());
            Action(QStringLiteral("acUsePreferredServer"))->setChecked(application->GetAlwaysUsePreferredServer());
        }
        FillGroupListView();
        if (!m_controller.IsMailAvailable()) {
            m_mailGone = true;
            Action(QStringLiteral("acEmail"))->setEnabled(false);
            Action(QStringLiteral("acEmail"))->setVisible(false);
        }
        if (auto smartHelp = host_cast<ISmartHelp>(m_controller.Host()))
            smartHelp->SetSmartHelpText(m_controller.GetHTML(103), 101);
        const QString active = settings ? settings->GetUserSetting(kActiveNodeSetting, QString()) : QString();
        // The very node left in this session, while the setting still names it.
        QTreeWidgetItem *left = m_tree->NodeOfPath(m_controller.GroupsNodeLeft);
        if (left && IDOf(left).compare(active, Qt::CaseInsensitive) != 0)
            left = nullptr;
        if (!left && !active.isEmpty())
            for (QTreeWidgetItemIterator it(m_tree); *it && !left; ++it)
                if (IDOf(*it).compare(active, Qt::CaseInsensitive) == 0)
                    left = *it;
        if (left) {
            m_tree->setCurrentItem(left);
            m_tree->scrollToItem(left);
        }
    },
        // An empty tree would look like a parish without groups.
        [this](const std::exception &e) { ViewRefresh::Failed(*this, [this](int number) { return Text(number); }, e); });
    m_members->UpdateSum();
    UpdateActions();
}

void TplgGroups::Deactivate(QObject *)
{
    QorGuarded(&m_controller, QStringLiteral("onDeactivate"), [&] {
        m_controller.SaveGridLayout(kLayout, Grid()->horizontalHeader());
        if (auto settings = host_cast<ISettings>(m_controller.Host())) {
            settings->SetUserSetting(kShowChildrenSetting, m_members->ShowChildren() ? QStringLiteral("-1") : QStringLiteral("0"));
            settings->SetUserSetting(kWidthSetting, QString::number(m_widthPending ? m_treeWidth : m_tree->width()));
            if (QTreeWidgetItem *item = m_tree->currentItem())
                settings->SetUserSetting(kActiveNodeSetting, IDOf(item));
        }
        m_controller.GroupsNodeLeft.clear();
        for (QTreeWidgetItem *node = m_tree->currentItem(); node; node = node->parent())
            m_controller.GroupsNodeLeft.prepend({int(KindOf(node)), IDOf(node)});
        m_controller.Data().SaveOrRevert(QStringLiteral("onDeactivate"), {&m_controller.Data().DAGroupsList()}, true);
        m_controller.Data().MinistryFunctions().Close();
        m_controller.Data().MinistryFunctions().SetWhere(TDAWhere());
    });
}

// The host shows the view after activating it: the stored width of the tree can only be
// given once the splitter has its own.
void TplgGroups::showEvent(QShowEvent *event)
{
    THYVisualPlugin::showEvent(event);
    if (m_widthPending)
        ApplyTreeWidth();
}

void TplgGroups::ApplyTreeWidth()
{
    const int total = m_splitter->width() - m_splitter->handleWidth();
    m_splitter->setSizes({m_treeWidth, qMax(1, total - m_treeWidth)});
    m_widthPending = false;
}

void TplgGroups::UpdateActions()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    const bool rights = ContactsViewRules::HasEditorRights(m_controller.GetCurrentUser());
    const bool group = item && KindOf(item) == TGroupsNodeKind::Group;
    const bool below = TGroupsTreePane::BelowRootGroup(item);
    const bool open = m_controller.Data().DAContactByGroup().GetActive();
    const int rows = open ? m_members->Model()->rowCount() : 0;
    const bool selectedRows = Grid()->selectionModel() && Grid()->selectionModel()->hasSelection();
    Action(QStringLiteral("acHYNew"))->setEnabled(group && rights);
    Action(QStringLiteral("acHYEdit"))->setEnabled(below && rights);
    Action(QStringLiteral("acHYDelete"))->setEnabled(below && rights);
    Action(QStringLiteral("acHYAddContact"))->setEnabled(below && rights);
    Action(QStringLiteral("acHYRemoveContact"))->setEnabled(group && rights && selectedRows);
    Action(QStringLiteral("acHYEditContact"))->setEnabled(item && rights && selectedRows);
    Action(QStringLiteral("acSelectAll"))->setEnabled(rows > 0);
    Action(QStringLiteral("acHYCopy"))->setEnabled(rows > 0 && Grid()->currentIndex().isValid());
    if (!m_mailGone) {
        QAction *mail = Action(QStringLiteral("acEmail"));
        QorGuarded(
            &m_controller, QStringLiteral("EMAIL"), [&] { mail->setEnabled(!m_members->EmailAddresses().isEmpty()); },
            [mail](const std::exception &) { mail->setEnabled(false); });
    }
}

void TplgGroups::FillGroupListView()
{
    m_tree->Reload();
    m_members->ListMembers();
}

void TplgGroups::Refresh()
{
    TWaitCursor busy;
    const int selected = m_tree->CurrentIndex();
    TDAContacts &store = m_controller.Data();
    TDACDSDataTable &groups = store.DAGroupsList();
    store.SaveOrRevert(QStringLiteral("acHYRefreshExecute"), {&groups}, true);
    // What others changed meanwhile is read again.
    for (TDACDSDataTable *table : {&groups, &store.MinistryFunctions(), &store.LiturgyTemplates()})
        if (!table->HasChanges())
            table->Close();
    QorGuarded(
        &m_controller, QStringLiteral("acHYRefreshExecute"),
        [this] {
            m_tree->FillTree();
            ViewRefresh::Succeeded(*this);
        },
        [this](const std::exception &e) { ViewRefresh::Failed(*this, [this](int number) { return Text(number); }, e); });
    // The log shows when a planner read the groups again.
    m_controller.WriteLog(QorLogLevel::Severe, QorLogLocation{QStringLiteral("acHYRefreshExecute")}, QStringLiteral("c"));
    m_tree->SetCurrentIndexQuietly(selected);
    m_members->ListMembers();
}
