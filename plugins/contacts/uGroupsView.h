// The groups view "plgGroups": on the left the tree of functions, liturgies, those who can
// fill in and the groups (TGroupsTreePane); on the right the contacts of the chosen node as the
// server lists them (TGroupsMembersPane). The view holds the two panes, the actions with their
// bars and menus, and what it keeps in the user's settings between activations.
#pragma once

#include "client/api/ModuleKit.h"
#include "plugins/contacts/uGroupsRules.h"

#include "reporting/ReportDocument.h"

#include <QHash>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TGroupsMembersPane;
class TGroupsTreePane;
class TRvContactsController;

class TplgGroups : public THYVisualPlugin<Quorva::IHYVisualPlugin, Quorva::INavBarPlugin, Quorva::ILogOnObserver>
{
public:
    static inline const QString PluginName = QStringLiteral("plgGroups");
    static inline const QString HelpTopic = QStringLiteral("Groups");

    explicit TplgGroups(TRvContactsController &controller);

    // INavBarPlugin
    QList<QToolBar *> GetBarManager() override;
    QList<QIcon> GetToolbarImages() override;
    QList<QIcon> GetToolbarDisabledImages() override;
    void GetStatusText(QString &text) override;
    void Activate(QObject *navigationItem) override;
    // ILogOnObserver: the groups and their members read again, as Refresh does.
    void LoggedOnAgain() override { Refresh(); }
    void Deactivate(QObject *navigationItem) override;

    QTreeWidget *Tree() const;
    QTableView *Grid() const;
    QLabel *Sum() const;
    QSplitter *Splitter() const { return m_splitter; }
    // The action by its name (acHYNew, acHYEdit, ...); null for a name the view has not.
    QAction *Action(const QString &name) const { return m_actions.value(name); }

    // The tree pane's nodes, drops and group edits, as the view's own.
    QTreeWidgetItem *FindNode(TGroupsNodeKind kind, const QString &id) const;
    static TGroupsNodeKind KindOf(const QTreeWidgetItem *item);
    static QString IDOf(const QTreeWidgetItem *item);
    bool CanDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const;
    void DropGroup(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    void EditGroupNode(QTreeWidgetItem *item, const QString &caption);
    // The members pane's selection and last request.
    QStringList SelectedContacts() const;
    TGroupsRequest LastRequest() const;
    // Shows the printed member list (acHYPreview); tests look at the document instead.
    std::function<void(const ReportDocument &document)> RunPreview;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString Text(int number) const;
    QAction *MakeAction(const char *name, int icon = -1);
    // The actions with their handlers, each run under the module's guard; then the bars, the
    // menus, the keys of the tree and the grid, and what the panes tell the view.
    void Wire();
    void SetCaptions();
    void ApplyTreeWidth();
    void FillGroupListView();
    void UpdateActions();
    void Refresh();

    TRvContactsController &m_controller;
    QToolBar *m_bar;
    QToolBar *m_menuBar;
    QSplitter *m_splitter;
    TGroupsTreePane *m_tree;
    TGroupsMembersPane *m_members;
    QMenu *m_treeMenu;
    QMenu *m_gridMenu;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    bool m_mailGone = false;
    int m_treeWidth = 250;
    bool m_widthPending = true;
};
