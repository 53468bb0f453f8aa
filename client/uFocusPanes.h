// The keyboard's way through the main window. Tab and Shift+Tab go from control to control, and a
// grid (any item view) is one stop with all its cells and cell editors, so the keyboard always
// gets out of it again; inside a grid Ctrl+Tab, Ctrl+Shift+Tab, F6 and Shift+F6 leave it as well.
// The grid that has the focus shows a frame round it (an empty grid has no cell to mark), and one
// that takes the focus without a current cell gets one; a text box passes Tab on rather than
// typing it.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QFocusFrame;
class QKeyEvent;
class QWidget;

class TFocusPanes : public QObject
{
public:
    // Serves that window's keys while both live.
    explicit TFocusPanes(QWidget *window);
    ~TFocusPanes() override;

    // The grid the widget is, or lies inside (its viewport, a cell editor), within its window;
    // none for other widgets.
    static QAbstractItemView *GridOf(QWidget *widget);
    // Where Tab (forward) or Shift+Tab goes from `from`: the next widget of the window's focus
    // chain that takes the focus by Tab, is shown and enabled and is no part inside a grid; from
    // inside a grid the walk starts at the grid. Null when there is no other.
    static QWidget *NextStop(QWidget *from, bool forward);
    // Whether the key leaves a grid, and in which direction.
    static bool LeavesGrid(const QKeyEvent &key, bool &forward);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool InWindow(QObject *object) const;
    void Entered(QWidget *widget, int reason);
    // The frame round the grid that has the focus, or round nothing.
    void Frame(QAbstractItemView *grid);

    QPointer<QWidget> m_window;
    // The focus before the present one: where a Tab that landed inside a grid came from.
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_current;
    // Parented beside its grid while it marks one; a view that goes takes it along.
    QPointer<QFocusFrame> m_frame;
};
