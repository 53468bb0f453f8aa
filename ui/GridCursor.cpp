#include "ui/GridCursor.h"

#include "ui/TDATableModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// The input that moved a view's current row, as far as the highlight's rule needs it.
struct TInput
{
    enum class Kind { None, Key, Mouse };
    Kind By = Kind::None;
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    // The current cell before the view handled it: a key that moved nothing changes nothing.
    QPersistentModelIndex Before;
    // The event loop it came in: the planner works there (a server call's wait takes no input).
    int Level = 0;
};

struct TViewState
{
    QPointer<QAbstractItemView> View;
    QPointer<QItemSelectionModel> Selection;
    QPointer<QAbstractItemModel> Model;
    TInput Input;
    // Where Shift extends the highlight from: the current row after the last move without it.
    QPersistentModelIndex Anchor;
    bool Pending = false;
    // The table's cursor moved or the rows were read again: the view goes to the cursor's row.
    bool FollowTable = false;
};

bool IsModifier(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

bool MovesTheCursor(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

QItemSelectionModel::SelectionFlags Behaviour(const QAbstractItemView &view)
{
    switch (view.selectionBehavior()) {
    case QAbstractItemView::SelectRows:
        return QItemSelectionModel::Rows;
    case QAbstractItemView::SelectColumns:
        return QItemSelectionModel::Columns;
    default:
        return QItemSelectionModel::NoUpdate;
    }
}

bool Highlighted(const QAbstractItemView &view, const QModelIndex &index)
{
    const QItemSelectionModel &selection = *view.selectionModel();
    if (view.selectionBehavior() == QAbstractItemView::SelectRows)
        return selection.isRowSelected(index.row(), index.parent());
    return selection.isSelected(index);
}

// Views this rule leaves alone: a drop-down's or completer's list, the parts Qt's own compound
// widgets are made of (a calendar's day table), and views that choose by checking, not by moving.
bool Served(const QAbstractItemView &view)
{
    if (!view.selectionModel() || !view.model())
        return false;
    if (view.selectionMode() == QAbstractItemView::NoSelection || view.selectionMode() == QAbstractItemView::MultiSelection)
        return false;
    // A header shares its grid's selection model; the grid is the one served.
    if (qobject_cast<const QHeaderView *>(&view) || view.objectName().startsWith(QLatin1String("qt_")))
        return false;
    const Qt::WindowType type = view.window()->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

// The view's index of a row of the table model under it, through the proxies between them.
QModelIndex ViewIndex(const QAbstractItemView &view, const TDATableModel &table, int row, int column)
{
    QList<const QAbstractProxyModel *> proxies;
    for (const QAbstractItemModel *m = view.model(); m != &table;) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m);
        if (!proxy)
            return {};
        proxies.prepend(proxy);
        m = proxy->sourceModel();
    }
    QModelIndex index = table.index(row, 0);
    for (const QAbstractProxyModel *proxy : proxies)
        index = proxy->mapFromSource(index);
    return index.isValid() ? view.model()->index(index.row(), column, index.parent()) : QModelIndex();
}

int TableRow(const QModelIndex &viewIndex)
{
    QModelIndex index = viewIndex;
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        index = proxy->mapToSource(index);
    return qobject_cast<const TDATableModel *>(index.model()) ? index.row() : -1;
}

class TGridCursor : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    static QEvent::Type ReconcileEvent()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    static QAbstractItemView *ViewOf(QObject *watched);
    // Held by a shared pointer: a view may come or go while another's state is being settled.
    std::shared_ptr<TViewState> Watch(QAbstractItemView *view);
    void Schedule(QAbstractItemView *view);
    void Post();
    void RetryLater();
    // Settles the view; false when it waits to get out of a wait a handler of the input started.
    static bool Reconcile(TViewState &state);
    static bool Highlight(TViewState &state, const TInput &input);
    static void FollowTable(TViewState &state);
    void MoveTable(QAbstractItemView *view);

    QHash<QAbstractItemView *, std::shared_ptr<TViewState>> m_views;
    bool m_posted = false;
    bool m_retrying = false;
};

// How soon work held back by a wait is looked at again: often enough that the grid follows as the
// wait ends, seldom enough that a long wait costs nothing.
constexpr int kRetryMs = 20;

QAbstractItemView *TGridCursor::ViewOf(QObject *watched)
{
    if (!watched->isWidgetType())
        return nullptr;
    if (auto *view = qobject_cast<QAbstractItemView *>(watched))
        return view;
    auto *widget = static_cast<QWidget *>(watched);
    auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
    return view && view->viewport() == widget ? view : nullptr;
}

bool TGridCursor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::Show:
    case QEvent::Paint:
        break;
    default:
        return false;
    }
    QAbstractItemView *view = ViewOf(watched);
    if (!view || !Served(*view))
        return false;
    const std::shared_ptr<TViewState> state = Watch(view);
    // Keys come to the view (a cell's own box passes it the keys it leaves), clicks to its
    // viewport: each input is taken once, where the view handles it.
    const bool key = event->type() == QEvent::KeyPress && watched == view && !IsModifier(static_cast<QKeyEvent *>(event)->key());
    const bool mouse = event->type() != QEvent::KeyPress && watched == view->viewport() &&
                       (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                        event->type() == QEvent::MouseButtonDblClick);
    if (!key && !mouse)
        return false;
    // The input before this one is settled first, so that each key is judged by its own kind.
    if (state->Pending && !Reconcile(*state))
        RetryLater();
    TInput input;
    input.Before = view->currentIndex();
    input.Level = QThread::currentThread()->loopLevel();
    if (key) {
        const auto *press = static_cast<QKeyEvent *>(event);
        input.By = TInput::Kind::Key;
        input.Key = press->key();
        input.Modifiers = press->modifiers() & ~Qt::KeypadModifier;
    } else {
        input.By = TInput::Kind::Mouse;
        input.Modifiers = static_cast<QMouseEvent *>(event)->modifiers();
    }
    state->Input = input;
    Schedule(view);
    return false;
}

std::shared_ptr<TViewState> TGridCursor::Watch(QAbstractItemView *view)
{
    std::shared_ptr<TViewState> &held = m_views[view];
    if (!held) {
        held = std::make_shared<TViewState>();
        held->View = view;
        connect(view, &QObject::destroyed, this, [this, view] { m_views.remove(view); });
    }
    const std::shared_ptr<TViewState> kept = held;
    TViewState &state = *kept;
    // A view given another model gets another selection model: the new ones are watched.
    if (state.Selection != view->selectionModel()) {
        state.Selection = view->selectionModel();
        // Connected after the view's own handlers of the move (made with its model), so that the
        // table follows once they are done, never inside a wait one of them started (a server
        // call), where moving the table would start another.
        connect(state.Selection, &QItemSelectionModel::currentChanged, view, [this, view] {
            MoveTable(view);
            Schedule(view);
        });
        connect(state.Selection, &QItemSelectionModel::selectionChanged, view, [this, view] { Schedule(view); });
        Schedule(view);
    }
    if (state.Model != view->model()) {
        state.Model = view->model();
        if (TDATableModel *table = GridCursor::TableModelOf(*view)) {
            const auto follow = [this, view] {
                if (const std::shared_ptr<TViewState> followed = m_views.value(view)) {
                    followed->FollowTable = true;
                    Schedule(view);
                }
            };
            connect(table, &TDATableModel::currentRowChanged, view, follow);
            connect(table, &QAbstractItemModel::modelReset, view, follow);
        }
    }
    return kept;
}

void TGridCursor::Schedule(QAbstractItemView *view)
{
    const std::shared_ptr<TViewState> state = m_views.value(view);
    if (!state)
        return;
    state->Pending = true;
    Post();
}

void TGridCursor::RetryLater()
{
    if (m_retrying)
        return;
    m_retrying = true;
    QTimer::singleShot(kRetryMs, this, [this] {
        m_retrying = false;
        Post();
    });
}

void TGridCursor::Post()
{
    // Settled once the view has handled the whole input (a Shift+key selects after it moved the
    // current cell), before the view paints (a high priority comes before the paint request).
    if (!m_posted) {
        m_posted = true;
        QCoreApplication::postEvent(this, new QEvent(ReconcileEvent()), Qt::HighEventPriority);
    }
}

void TGridCursor::customEvent(QEvent *event)
{
    if (event->type() != ReconcileEvent())
        return;
    m_posted = false;
    QList<std::shared_ptr<TViewState>> pending;
    for (const std::shared_ptr<TViewState> &state : std::as_const(m_views))
        if (state->Pending)
            pending << state;
    bool heldBack = false;
    for (const std::shared_ptr<TViewState> &state : pending)
        if (state->Pending && !Reconcile(*state))
            heldBack = true;
    if (heldBack)
        RetryLater();
}

void TGridCursor::FollowTable(TViewState &state)
{
    QAbstractItemView &view = *state.View;
    TDATableModel *table = GridCursor::TableModelOf(view);
    const int cursor = table ? table->CurrentRow() : -1;
    if (cursor < 0 || TableRow(view.currentIndex()) == cursor)
        return;
    const int column = view.currentIndex().isValid() ? view.currentIndex().column() : qMax(0, view.indexAt(QPoint(0, 0)).column());
    const QModelIndex index = ViewIndex(view, *table, cursor, column);
    if (index.isValid())
        view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | Behaviour(view));
}

bool TGridCursor::Reconcile(TViewState &state)
{
    state.Pending = false;
    const TInput input = std::exchange(state.Input, TInput());
    const bool followTable = std::exchange(state.FollowTable, false);
    if (!state.View || !Served(*state.View))
        return true;
    // The view goes where the table is: its handlers of the move find the table there already.
    if (followTable && input.By == TInput::Kind::None)
        FollowTable(state);
    if (!Highlight(state, input)) {
        state.Input = input;
        state.Pending = true;
        return false;
    }
    // What this changed is settled already.
    state.Pending = false;
    state.FollowTable = false;
    return true;
}

bool TGridCursor::Highlight(TViewState &state, const TInput &input)
{
    QAbstractItemView &view = *state.View;
    QItemSelectionModel &selection = *view.selectionModel();
    const QModelIndex current = selection.currentIndex();
    if (!current.isValid()) {
        state.Anchor = QPersistentModelIndex();
        return true;
    }
    const QItemSelectionModel::SelectionFlags rows = Behaviour(view);
    const bool several = view.selectionMode() != QAbstractItemView::SingleSelection;
    const bool shift = input.Modifiers & Qt::ShiftModifier;
    const bool ctrl = input.Modifiers & Qt::ControlModifier;
    if (input.By == TInput::Kind::Key && MovesTheCursor(input.Key) && ctrl && several && current != input.Before) {
        // Qt moves the cursor alone with Ctrl held in a grid of several rows: here the highlight
        // goes with it, as with the key alone (and with Shift, from where the move began).
        const QModelIndex anchor = state.Anchor;
        if (shift && anchor.isValid() && anchor.parent() == current.parent() && anchor.model() == current.model()) {
            const int last = view.model()->columnCount(current.parent()) - 1;
            const QItemSelection range(view.model()->index(qMin(anchor.row(), current.row()), 0, current.parent()),
                                       view.model()->index(qMax(anchor.row(), current.row()), last, current.parent()));
            selection.select(range, QItemSelectionModel::ClearAndSelect | rows);
        } else {
            selection.select(current, QItemSelectionModel::ClearAndSelect | rows);
        }
    } else if (!Highlighted(view, current)) {
        // Ctrl with a click or Space took the current row out of a highlight of several rows: the
        // cursor goes to the nearest row still highlighted. Anything else highlights the current
        // row alone.
        const QModelIndexList chosen = selection.selectedIndexes();
        const bool toggled = ctrl && (input.By == TInput::Kind::Mouse || input.Key == Qt::Key_Space);
        if (toggled && !chosen.isEmpty()) {
            // A move of the planner's: made where he works, not inside a wait that the click's
            // handlers started (a server call), where the move would start another call.
            if (QThread::currentThread()->loopLevel() > input.Level)
                return false;
            QModelIndex nearest = chosen.first();
            for (const QModelIndex &index : chosen)
                if (index.parent() == current.parent() &&
                    (nearest.parent() != current.parent() || qAbs(index.row() - current.row()) < qAbs(nearest.row() - current.row())))
                    nearest = index;
            selection.setCurrentIndex(view.model()->index(nearest.row(), current.column(), nearest.parent()),
                                      QItemSelectionModel::NoUpdate);
        } else {
            selection.select(current, QItemSelectionModel::ClearAndSelect | rows);
        }
    }
    if (!shift)
        state.Anchor = selection.currentIndex();
    return true;
}

void TGridCursor::MoveTable(QAbstractItemView *view)
{
    // The table's cursor, which panes and actions read, goes where the current row is now (a
    // handler that took the move back has put it back); a cursor the program moved to a row the
    // view cannot show stays where it is.
    const int row = TableRow(view->currentIndex());
    TDATableModel *table = GridCursor::TableModelOf(*view);
    if (!table || row < 0 || !Served(*view))
        return;
    try {
        table->SetCurrentRow(row);
    } catch (const std::exception &) {
        // The table stays where it was (the view's own handler of the move has told why): the
        // grid goes back to the row it edits.
        if (const std::shared_ptr<TViewState> state = m_views.value(view)) {
            state->FollowTable = true;
            Schedule(view);
        }
    }
}

} // namespace

void GridCursor::Install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new TGridCursor(qApp));
}

TDATableModel *GridCursor::TableModelOf(const QAbstractItemView &view)
{
    QAbstractItemModel *model = view.model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<TDATableModel *>(model);
}
