// The grid of the schedule view, both the events and the functions: its open cell editor can be
// written into the model on demand, and its rows follow its font.
#pragma once

#include <QTableView>

class TScheduleGrid : public QTableView
{
public:
    using QTableView::QTableView;
    // Writes and closes the cell editor that is open; false when none was.
    bool CommitPendingEdit();

protected:
    // The rows are as high as the grid's font needs, whatever font it is given.
    void changeEvent(QEvent *event) override;
};
