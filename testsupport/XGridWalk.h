// Grids worked through the X server as a user works them: every grid a view or dialog shows,
// found in it, walked with every key that moves the current row and with clicks, and after each
// step the highlight, the current row and the table cursor under the grid are checked to agree;
// and the keys that leave a grid (Ctrl+Tab, F6 and the others), from the grid and from its cell
// editor. Each walk answers what went wrong, in words, so that a test lists every grid's faults.
#pragma once

#include "testsupport/GridAgreement.h"
#include "testsupport/Wait.h"
#include "testsupport/XServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTabWidget>

#include <chrono>

namespace kestrova::test {

// Longer than any grid takes to answer a key or a click (a row change may read its detail from
// the server).
constexpr std::chrono::seconds kGridStepLimit{5};

inline QString GridName(const QAbstractItemView &grid)
{
    const QString name = grid.objectName().isEmpty() ? QString::fromLatin1(grid.metaObject()->className()) : grid.objectName();
    return name + QStringLiteral(" in ") + QString::fromLatin1(grid.window()->metaObject()->className());
}

// The grids inside `within` that a user can work now: shown, enabled and choosing rows by
// moving (not the headers, a drop-down's list or the parts of Qt's own compound widgets).
inline QList<QAbstractItemView *> WorkableGrids(const QWidget &within)
{
    QList<QAbstractItemView *> grids;
    for (QAbstractItemView *grid : within.findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QHeaderView *>(grid) || !grid->isVisible() || !grid->isEnabled() || !grid->model() ||
            !grid->selectionModel() || grid->objectName().startsWith(QLatin1String("qt_")) ||
            grid->window()->windowType() == Qt::Popup)
            continue;
        if (grid->selectionMode() == QAbstractItemView::NoSelection || grid->selectionMode() == QAbstractItemView::MultiSelection)
            continue;
        grids << grid;
    }
    return grids;
}

// Counts the keys and clicks that reach a grid (its viewport and cell editors too), so that a
// step waits until its input arrived rather than for a time.
class TGridInputCount : public QObject
{
public:
    explicit TGridInputCount(QAbstractItemView *grid) : m_grid(grid) { qApp->installEventFilter(this); }
    ~TGridInputCount() override { qApp->removeEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonRelease) && m_grid && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Once per input: the event travels on to the parents when a child ignores it, and the
            // modifiers held with a key come as keys of their own.
            if ((widget == m_grid || m_grid->isAncestorOf(widget)) &&
                (event->type() != QEvent::KeyPress || (widget == QApplication::focusWidget() && !Modifier(*static_cast<QKeyEvent *>(event)))))
                ++m_count;
        }
        return false;
    }

private:
    static bool Modifier(const QKeyEvent &key)
    {
        switch (key.key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return true;
        default:
            return false;
        }
    }

    QPointer<QAbstractItemView> m_grid;
    int m_count = 0;
};

// Where a click on the row lands: in a column shown, on its text rather than on a check box or
// the buttons at a cell's right edge.
// The rows a walk clicks: the grid's own, or in a tree under one top node (all groups) the
// rows below it.
inline QModelIndex WalkedParent(const QAbstractItemView &grid)
{
    const QAbstractItemModel &model = *grid.model();
    const QModelIndex root = grid.rootIndex();
    if (model.rowCount(root) == 1 && model.rowCount(model.index(0, 0, root)) >= 3)
        return model.index(0, 0, root);
    return root;
}

inline QPoint GridRowPoint(QAbstractItemView &grid, int row)
{
    const QAbstractItemModel &model = *grid.model();
    const QModelIndex parent = WalkedParent(grid);
    int column = -1;
    for (int c = 0; c < model.columnCount(parent) && column < 0; ++c) {
        const QModelIndex index = model.index(row, c, parent);
        const QRect rect = grid.visualRect(index);
        const bool shown = rect.width() > 24 && grid.viewport()->rect().intersects(rect);
        const bool checked = index.data(Qt::CheckStateRole).isValid() || (model.flags(index) & Qt::ItemIsUserCheckable);
        if (shown && !checked && !(model.flags(index) & Qt::ItemIsEditable))
            column = c;
    }
    for (int c = 0; c < model.columnCount(parent) && column < 0; ++c) {
        const QModelIndex index = model.index(row, c, parent);
        if (grid.visualRect(index).width() > 24 && !index.data(Qt::CheckStateRole).isValid())
            column = c;
    }
    const QModelIndex index = model.index(row, qMax(0, column), parent);
    grid.scrollTo(index);
    const QRect rect = grid.visualRect(index).intersected(grid.viewport()->rect());
    return grid.viewport()->mapToGlobal(QPoint(rect.left() + qMin(rect.width() - 4, qMax(rect.width() / 3, 40)), rect.center().y()));
}

// A click on the row, every moving key, then a Ctrl+click on another row and on it again: after
// each the grid's highlight, current row and table cursor agree. The grid needs a few rows.
inline QStringList WalkGrid(const XServer &x, QAbstractItemView &grid)
{
    QStringList faults;
    const QString name = GridName(grid);
    const QModelIndex parent = WalkedParent(grid);
    const int rows = grid.model()->rowCount(parent);
    if (rows < 3)
        return {name + QStringLiteral(": fewer than three rows to walk")};
    TGridInputCount inputs(&grid);
    int arrived = 0;
    // After the input: it reached the grid, and what the grid shows settled into agreement.
    const auto agreed = [&](const QString &step, bool alone) {
        ++arrived;
        const bool reached = WaitInLoop([&] { return inputs.Count() >= arrived; }, kGridStepLimit);
        if (!reached) {
            faults << QStringLiteral("%1: %2 did not reach the grid").arg(name, step);
            arrived = inputs.Count();
            return;
        }
        if (!WaitInLoop([&] { return GridDisagreement(grid, alone).isEmpty(); }, kGridStepLimit))
            faults << QStringLiteral("%1 after %2: %3").arg(name, step, GridDisagreement(grid, alone));
    };
    const auto click = [&](int row, bool ctrl) {
        return x.Click(GridRowPoint(grid, row), 1, ctrl ? QStringList{QStringLiteral("ctrl")} : QStringList());
    };
    // A row that is not highlighted: a click on a highlighted one may open its cell editor.
    const bool onMiddle = grid.currentIndex().parent() == parent && grid.currentIndex().row() == rows / 2;
    const int start = onMiddle ? rows / 2 + 1 : rows / 2;
    if (!click(start, false))
        return {name + QStringLiteral(": the click did not go through the X server")};
    agreed(QStringLiteral("a click on row %1").arg(start), true);
    // A view may send the keyboard on to the row's details at a click (a name to type): the keys
    // below are the grid's.
    if (!grid.hasFocus()) {
        grid.setFocus(Qt::OtherFocusReason);
        WaitInLoop([&] { return grid.hasFocus(); }, kGridStepLimit);
    }
    // Rows by their row and their parent's, so that a tree's child rows count apart.
    QSet<QPair<int, int>> visited;
    bool alone = true;
    for (const TMovingKey &key : MovingKeys()) {
        const QModelIndex before = grid.currentIndex();
        if (!x.Key(QString::fromLatin1(key.XName))) {
            faults << name + QStringLiteral(": xdotool refused ") + QString::fromLatin1(key.XName);
            continue;
        }
        // What the key moves to settles before it is judged; a key that moves nothing (Down on
        // the last row) leaves the highlight as it was.
        WaitInLoop([&] { return inputs.Count() > arrived; }, kGridStepLimit);
        if (grid.currentIndex() != before)
            alone = !key.Extends() || grid.selectionMode() == QAbstractItemView::SingleSelection;
        agreed(QString::fromLatin1(key.XName), alone);
        visited << qMakePair(grid.currentIndex().row(), grid.currentIndex().parent().row());
    }
    if (visited.size() < 3) {
        QWidget *focus = QApplication::focusWidget();
        faults << QStringLiteral("%1: the keys visited %2 rows only; the keyboard is on %3").arg(name).arg(visited.size())
                      .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName() : QStringLiteral("nothing"));
    }
    // Ctrl+click adds a row where several may be highlighted; again on it takes it out, and the
    // cursor goes to a row still highlighted. Apart by more than a double click's time.
    const int other = grid.currentIndex().row() > 1 ? 1 : rows - 2;
    const std::chrono::milliseconds apart(QApplication::doubleClickInterval() + 150);
    if (click(other, false))
        agreed(QStringLiteral("a click on row %1").arg(other), true);
    WaitInLoop([] { return false; }, apart);
    const int added = other == 1 ? 2 : other - 1;
    if (click(added, true))
        agreed(QStringLiteral("a Ctrl+click on row %1").arg(added), grid.selectionMode() == QAbstractItemView::SingleSelection);
    WaitInLoop([] { return false; }, apart);
    if (click(added, true))
        agreed(QStringLiteral("a second Ctrl+click on row %1").arg(added), true);
    return faults;
}

// Each key that leaves a grid, pressed with the focus in it (and once from its open cell editor
// where a cell takes one): the focus goes out of the grid.
inline QStringList LeaveGrid(const XServer &x, QAbstractItemView &grid)
{
    QStringList faults;
    const QString name = GridName(grid);
    const auto inGrid = [&grid] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == &grid || grid.isAncestorOf(focus));
    };
    bool fromEditor = false;
    for (const char *key : {"ctrl+Tab", "F6", "ctrl+shift+Tab", "shift+F6", "Tab", "shift+Tab", "ctrl+Tab"}) {
        grid.activateWindow();
        grid.setFocus(Qt::OtherFocusReason);
        if (!WaitInLoop(inGrid, kGridStepLimit)) {
            faults << name + QStringLiteral(": the grid does not take the focus");
            return faults;
        }
        // The last key once more, from the cell editor of the current cell where it takes one.
        bool editing = false;
        if (fromEditor && (grid.editTriggers() & QAbstractItemView::EditKeyPressed) && grid.currentIndex().isValid() &&
            (grid.model()->flags(grid.currentIndex()) & Qt::ItemIsEditable)) {
            x.Key(QStringLiteral("F2"));
            editing = WaitInLoop([&] { return inGrid() && QApplication::focusWidget() != &grid; }, std::chrono::seconds(2));
        }
        fromEditor = true;
        x.Key(QString::fromLatin1(key));
        if (!WaitInLoop([&] { return !inGrid(); }, kGridStepLimit))
            faults << QStringLiteral("%1: %2 %3does not leave it").arg(name, QString::fromLatin1(key),
                                                                   editing ? QStringLiteral("from the cell editor ") : QString());
    }
    return faults;
}

// What a walk over a window's grids did, and what went wrong.
struct TGridWalks
{
    QStringList Faults;
    QStringList Walked;
    QStringList Left;
};

// Every grid of the window on every page of its tab widgets (pages inside pages too): walked
// where it has rows enough to walk, and, with leave, left by each key that leaves a grid.
inline void WalkEveryGrid(const XServer &x, QWidget &window, bool leave, TGridWalks &walks, QSet<QAbstractItemView *> &done)
{
    const auto walkShown = [&] {
        bool found = false;
        for (QAbstractItemView *grid : WorkableGrids(window)) {
            if (done.contains(grid))
                continue;
            done << grid;
            found = true;
            if (grid->model()->rowCount(WalkedParent(*grid)) >= 3) {
                walks.Walked << GridName(*grid);
                walks.Faults << WalkGrid(x, *grid);
            }
            if (leave) {
                walks.Left << GridName(*grid);
                walks.Faults << LeaveGrid(x, *grid);
            }
        }
        return found;
    };
    walkShown();
    // A page shown may hold tab widgets of its own: round again until no page shows a new grid.
    for (bool again = true; again;) {
        again = false;
        for (QTabWidget *pages : window.findChildren<QTabWidget *>())
            for (int page = 0; page < pages->count(); ++page) {
                if (!pages->isVisible() || !pages->isTabVisible(page) || !pages->isTabEnabled(page))
                    continue;
                pages->setCurrentIndex(page);
                WaitInLoop([&] { return pages->currentWidget()->isVisible(); }, kGridStepLimit);
                again = walkShown() || again;
            }
    }
}

} // namespace kestrova::test
