#include "ui/uFocusPanes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

TFocusPanes::TFocusPanes(QObject *owner) : QObject(owner)
{
    // Keys reach the application's filters before the grid's own handling and before the
    // delegate's filter on a cell editor, which would move on to the next cell.
    qApp->installEventFilter(this);
}

TFocusPanes::~TFocusPanes()
{
    // The application's own one goes as the application ends, when it has none to leave.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void TFocusPanes::Install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    new TFocusPanes(qApp);
}

QAbstractItemView *TFocusPanes::GridOf(QWidget *widget)
{
    QAbstractItemView *grid = nullptr;
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(w))
            grid = view;
    return grid;
}

QWidget *TFocusPanes::NextStop(QWidget *from, bool forward)
{
    if (!from)
        return nullptr;
    QWidget *start = GridOf(from) ? GridOf(from) : from;
    QWidget *window = start->window();
    const auto stop = [window](QWidget *w) {
        if (w->window() != window || w->isWindow() || !w->isVisible() || !w->isEnabled() || w->focusProxy())
            return false;
        if (!(w->focusPolicy() & Qt::TabFocus))
            return false;
        // A grid's cells, header and editors are reached through the grid.
        const QAbstractItemView *grid = GridOf(w);
        return !grid || grid == w;
    };
    for (QWidget *w = forward ? start->nextInFocusChain() : start->previousInFocusChain(); w && w != start;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain())
        if (stop(w))
            return w;
    return nullptr;
}

bool TFocusPanes::LeavesGrid(const QKeyEvent &key, bool &forward)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Tab:
        forward = !(modifiers & Qt::ShiftModifier);
        return (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier)) == Qt::NoModifier;
    case Qt::Key_Backtab:
        forward = false;
        return (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier)) == Qt::NoModifier;
    case Qt::Key_F6:
        forward = !(modifiers & Qt::ShiftModifier);
        return (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

bool TFocusPanes::Served(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return false;
    const Qt::WindowType type = widget->window()->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

bool TFocusPanes::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Once for the focus widget: a key it ignores travels on to its parents through here too.
        if (watched != QApplication::focusWidget() || !Served(watched) || QApplication::activePopupWidget())
            break;
        auto *focus = static_cast<QWidget *>(watched);
        bool forward = true;
        if (!GridOf(focus) || !LeavesGrid(*static_cast<QKeyEvent *>(event), forward))
            break;
        // The focus leaving a cell editor writes what it holds into the grid's row.
        if (QWidget *next = NextStop(focus, forward))
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    case QEvent::FocusIn:
        if (Served(watched))
            Entered(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TFocusPanes::Entered(QWidget *widget, int reason)
{
    if (widget != m_current) {
        m_previous = m_current;
        m_current = widget;
    }
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        text->setTabChangesFocus(true);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        plain->setTabChangesFocus(true);
    QAbstractItemView *grid = GridOf(widget);
    Frame(grid);
    if (!grid)
        return;
    const bool byTab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (grid != widget && byTab && m_previous && m_previous->window() == widget->window() && GridOf(m_previous) != grid) {
        // Qt's own walk went into a grid's editors (they come late in the focus chain): on to the
        // stop after the widget it came from, after this focus change has ended.
        const bool forward = reason == Qt::TabFocusReason;
        QTimer::singleShot(0, this, [this, from = m_previous, forward] {
            if (QWidget *next = from ? NextStop(from, forward) : nullptr)
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        });
        return;
    }
    // Without a current cell a focused grid draws no focus at all.
    if (grid != widget || grid->currentIndex().isValid() || !grid->selectionModel() || !grid->model() ||
        grid->model()->rowCount(grid->rootIndex()) == 0)
        return;
    // The first row in a column the grid shows: a list (the cards) shows one of its own.
    QModelIndex first = grid->indexAt(QPoint(0, 0));
    if (!first.isValid()) {
        const auto *list = qobject_cast<QListView *>(grid);
        first = grid->model()->index(0, list ? list->modelColumn() : 0, grid->rootIndex());
    }
    grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void TFocusPanes::Frame(QAbstractItemView *grid)
{
    if (!m_frame) {
        if (!grid)
            return;
        m_frame = new QFocusFrame(grid->window());
        // The style paints the frame in the text colour; the selection's colour says focus.
        QPalette palette = m_frame->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
        m_frame->setPalette(palette);
    }
    QFocusFrame *frame = m_frame;
    if (!frame || frame->widget() == grid)
        return;
    frame->setWidget(grid);
    // Out of a view that may go, into the window it was in (a closed dialog takes it along).
    QWidget *holder = grid ? nullptr : frame->parentWidget();
    if (holder) {
        frame->setParent(holder->window());
        frame->hide();
    }
}
