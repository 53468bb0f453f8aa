#include "plugins/contacts/uGroupsTreeWidget.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>

std::optional<QString> TGroupsTreeWidget::OpenCaption() const
{
    if (state() != QAbstractItemView::EditingState)
        return std::nullopt;
    if (const auto *editor = qobject_cast<QLineEdit *>(indexWidget(currentIndex())))
        return editor->text();
    return std::nullopt;
}

void TGroupsTreeWidget::EndOpenEditor(bool keep)
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        if (keep)
            commitData(editor);
        closeEditor(editor, keep ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
    }
}

bool TGroupsTreeWidget::Droppable(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    if (Accepts)
        return Accepts(dragged, target);
    return dragged && target && dragged != target && dragged->parent();
}

void TGroupsTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!Accepts) {
        QTreeWidget::dragMoveEvent(event);
        return;
    }
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (event->source() == this && Accepts(currentItem(), target)) {
        if (target->childCount() > 0)
            target->setExpanded(true);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TGroupsTreeWidget::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    QTreeWidgetItem *moved = currentItem();
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() == this && Dropped && Droppable(moved, target))
        Dropped(moved, target);
}
