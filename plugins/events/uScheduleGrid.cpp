#include "plugins/events/uScheduleGrid.h"

#include <QEvent>
#include <QHeaderView>

void TScheduleGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

bool TScheduleGrid::CommitPendingEdit()
{
    QWidget *editor = indexWidget(currentIndex());
    if (!editor || state() != QAbstractItemView::EditingState)
        return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}
