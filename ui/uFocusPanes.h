// The keyboard's way through the main window and every dialog of the client. Tab and Shift+Tab go
// from control to control, and a grid (any item view) is one stop with all its cells and cell
// editors, so the keyboard always gets out of it again; inside a grid Ctrl+Tab, Ctrl+Shift+Tab, F6
// and Shift+F6 leave it as well. The grid that has the focus shows a frame round it (an empty grid
// has no cell to mark), and one that takes the focus without a current cell gets one; a text box
// passes Tab on rather than typing it. Menus and drop-down lists keep their own keys.
#pragma once

#include "ui/UiExport.h"

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QFocusFrame;
class QKeyEvent;
class QWidget;

class UI_EXPORT TFocusPanes : public QObject
{
public:
    // Serves the keys of every window of the application (but menus and drop-down lists) while
    // the owner lives.
    explicit TFocusPanes(QObject *owner);
    ~TFocusPanes() override;

    // One for the application's whole run, for the host's windows from its first dialog on;
    // calling it again does nothing.
    static void Install();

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
    static bool Served(QObject *object);
    void Entered(QWidget *widget, int reason);
    // The frame round the grid that has the focus, or round nothing.
    void Frame(QAbstractItemView *grid);

    // The focus before the present one: where a Tab that landed inside a grid came from.
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_current;
    // Parented beside its grid while it marks one; a view or dialog that goes takes it along.
    QPointer<QFocusFrame> m_frame;
};
