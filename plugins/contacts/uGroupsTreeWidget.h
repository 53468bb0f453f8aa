// The tree of groups in the groups view and in the group picker: a group dragged onto another
// node moves only through the caller, who stores the move first (the tree never moves items
// itself); a caption being typed can be read, taken or dropped before the caller saves.
#pragma once

#include <QString>
#include <QTreeWidget>

#include <functional>
#include <optional>

class TGroupsTreeWidget : public QTreeWidget
{
public:
    // Whether the dragged group may go under the target; the drag shows where it may. Without
    // it every group below the top may be dropped on any other node.
    std::function<bool(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target)> Accepts;
    // Runs the accepted drop.
    std::function<void(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> Dropped;

    // The caption being typed, when an edit is open.
    std::optional<QString> OpenCaption() const;
    // Ends a caption edit that is still open, keeping the text typed so far, or dropping it.
    void EndOpenEditor(bool keep);

protected:
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool Droppable(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const;
};
