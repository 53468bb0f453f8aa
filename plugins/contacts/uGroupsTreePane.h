// The groups view's left pane: the tree of functions, liturgies, those who can fill in and the
// groups, read from the data module; groups are made, renamed, moved and deleted in it, and
// every change of a group is stored at once.
#pragma once

#include "plugins/contacts/uGroupsRules.h"
#include "plugins/contacts/uGroupsTreeWidget.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TRvContactsController;

class TGroupsTreePane : public TGroupsTreeWidget
{
public:
    explicit TGroupsTreePane(TRvContactsController &controller);

    // Runs when another node becomes current, unless the tree is being filled.
    std::function<void()> CurrentChanged;

    // The tree from the data module as it stands; raises what reading it raised.
    void FillTree();
    // The same with a failure logged: the tree shows what could be read.
    void Reload();

    static TGroupsNodeKind KindOf(const QTreeWidgetItem *item);
    static QString IDOf(const QTreeWidgetItem *item);
    // The node's second key: the function of an "Any liturgy" node.
    static QString ID2Of(const QTreeWidgetItem *item);
    // The keys of every node below the item, depth first, siblings in order.
    static QStringList DescendantIDs(const QTreeWidgetItem *item);
    // A group other than the groups root.
    static bool BelowRootGroup(const QTreeWidgetItem *item);

    // The first node of the kind with the key (any key when empty), in tree order.
    QTreeWidgetItem *FindNode(TGroupsNodeKind kind, const QString &id) const;
    // The node the kinds and ids lead to from the top, or none.
    QTreeWidgetItem *NodeOfPath(const QList<QPair<int, QString>> &path) const;
    // Where the current node stands in tree order (-1 for none), and the node standing there
    // made current without listing anything (the first top node when there is none).
    int CurrentIndex() const;
    void SetCurrentIndexQuietly(int index);

    // Whether a drop of the dragged node onto the target is accepted, and the drop itself.
    bool CanDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const;
    void DropGroup(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    // Stores the node's caption and parent (after an edit and after a drop).
    void EditGroupNode(QTreeWidgetItem *item, const QString &caption);

    // A new group below the current one, named for editing; the name being edited (F2); the
    // current group with its sub-groups and links, after the question.
    void NewGroup();
    void StartEdit();
    void DeleteGroup();

private:
    QString Text(int number) const;
    bool EditorRights() const;
    void AddNodes(QTreeWidgetItem *parent, const TGroupsViewNode &node);

    TRvContactsController &m_controller;
    bool m_filling = false;
};
