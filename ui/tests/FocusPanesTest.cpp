// The keyboard's way through a window of controls and grids, offscreen: where Tab and Shift+Tab
// go from every control (a grid with its cells and editors is one stop), which keys leave a
// grid, and that a grid the keyboard enters has a cell to mark.
#include "ui/uFocusPanes.h"
#include "ui/GridCursor.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window as a view shows it: a filter field, a grid whose cell editor is open, a button, a
// list of cards that shows its third column, and a grid without rows.
struct PanesWindow
{
    PanesWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        for (int row = 0; row < 3; ++row)
            model.appendRow({new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("b")),
                             new QStandardItem(QStringLiteral("c"))});
        filter->setObjectName(QStringLiteral("filter"));
        grid->setObjectName(QStringLiteral("grid"));
        grid->setModel(&model);
        button->setObjectName(QStringLiteral("button"));
        cards->setObjectName(QStringLiteral("cards"));
        cards->setModel(&model);
        cards->setModelColumn(2);
        empty->setObjectName(QStringLiteral("empty"));
        empty->setModel(&none);
        for (QWidget *w : std::initializer_list<QWidget *>{filter, grid, button, cards, empty})
            layout->addWidget(w);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setCurrentIndex(model.index(1, 1));
        grid->edit(grid->currentIndex());
        editor = window.focusWidget();
    }
    QWidget window;
    QStandardItemModel model;
    QStandardItemModel none;
    QLineEdit *filter = new QLineEdit;
    QTableView *grid = new QTableView;
    QPushButton *button = new QPushButton(QStringLiteral("OK"));
    QListView *cards = new QListView;
    QTableView *empty = new QTableView;
    QWidget *editor = nullptr;
    TFocusPanes panes{&window};
};

} // namespace

TEST(FocusPanes, TabGoesFromStopToStopAndAGridWithItsEditorIsOne)
{
    PanesWindow w;
    ASSERT_NE(w.editor, nullptr);
    ASSERT_NE(w.editor, w.grid) << "the cell editor is open";
    EXPECT_EQ(TFocusPanes::GridOf(w.editor), w.grid);
    EXPECT_EQ(TFocusPanes::GridOf(w.grid->viewport()), w.grid);
    EXPECT_EQ(TFocusPanes::GridOf(w.filter), nullptr);
    const struct
    {
        QWidget *from;
        QWidget *forward;
        QWidget *backward;
    } rows[] = {
        {w.filter, w.grid, w.empty},
        {w.grid, w.button, w.filter},
        {w.editor, w.button, w.filter},
        {w.grid->horizontalHeader(), w.button, w.filter},
        {w.button, w.cards, w.grid},
        {w.cards, w.empty, w.button},
        {w.empty, w.filter, w.cards},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.from->objectName().isEmpty() ? row.from->metaObject()->className() : qPrintable(row.from->objectName()));
        EXPECT_EQ(TFocusPanes::NextStop(row.from, true), row.forward);
        EXPECT_EQ(TFocusPanes::NextStop(row.from, false), row.backward);
    }
}

TEST(FocusPanes, TabCtrlTabAndF6LeaveTheGridFromItsCellEditorWithTheEditKept)
{
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool leaves;
        bool forward;
    } rows[] = {
        {Qt::Key_Tab, Qt::NoModifier, true, true},
        {Qt::Key_Backtab, Qt::ShiftModifier, true, false},
        {Qt::Key_Tab, Qt::ControlModifier, true, true},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true, false},
        {Qt::Key_F6, Qt::NoModifier, true, true},
        {Qt::Key_F6, Qt::ShiftModifier, true, false},
        // Keys that stay the grid's.
        {Qt::Key_Right, Qt::NoModifier, false, true},
        {Qt::Key_F6, Qt::ControlModifier, false, true},
        {Qt::Key_Tab, Qt::AltModifier, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QKeySequence(row.key | row.modifiers).toString().toStdString());
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        bool forward = !row.forward;
        EXPECT_EQ(TFocusPanes::LeavesGrid(event, forward), row.leaves);
        if (!row.leaves)
            continue;
        EXPECT_EQ(forward, row.forward);
        // Pressed in the open cell editor: the focus goes to the stop beside the grid, and what
        // the editor held is in the grid's row.
        PanesWindow w;
        auto *edit = qobject_cast<QLineEdit *>(w.editor);
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("typed"));
        QTest::keyClick(edit, row.key, row.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), row.forward ? static_cast<QWidget *>(w.button) : w.filter);
        EXPECT_EQ(w.model.item(1, 1)->text(), QStringLiteral("typed"));
    }
}

TEST(FocusPanes, AGridTheKeyboardEntersHasACellToMarkInAColumnItShows)
{
    GridCursor::Install(); // as the host does: the row of the current cell is highlighted
    PanesWindow w;
    w.button->setFocus();
    ASSERT_FALSE(w.cards->currentIndex().isValid());
    QTest::keyClick(w.button, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.cards);
    EXPECT_EQ(w.cards->currentIndex(), w.model.index(0, 2)) << "the cards' own column";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.cards->selectionModel()->isSelected(w.cards->currentIndex()); }, 2000))
        << "marked and highlighted: what is highlighted is what an action takes";
    QTest::keyClick(w.cards, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.empty);
    EXPECT_FALSE(w.empty->currentIndex().isValid()) << "no rows, no cell";
}

// A dialog is served as the main window is: the keys that leave a grid leave the dialog's grid
// for the control beside it.
TEST(FocusPanes, TheKeysThatLeaveAGridLeaveADialogsGridToo)
{
    QStandardItemModel model;
    for (int row = 0; row < 3; ++row)
        model.appendRow({new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("b"))});
    QDialog dialog;
    TFocusPanes panes{qApp};
    auto *layout = new QVBoxLayout(&dialog);
    auto *name = new QLineEdit;
    auto *grid = new QTableView;
    grid->setModel(&model);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    for (QWidget *widget : std::initializer_list<QWidget *>{name, grid, ok})
        layout->addWidget(widget);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget *to;
    } rows[] = {{Qt::Key_Tab, Qt::ControlModifier, ok},
                {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, name},
                {Qt::Key_F6, Qt::NoModifier, ok},
                {Qt::Key_F6, Qt::ShiftModifier, name},
                {Qt::Key_Tab, Qt::NoModifier, ok}};
    for (const auto &row : rows) {
        SCOPED_TRACE(QKeySequence(row.key | row.modifiers).toString().toStdString());
        grid->setFocus();
        grid->setCurrentIndex(model.index(1, 1));
        ASSERT_EQ(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, row.key, row.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), row.to);
        EXPECT_EQ(grid->currentIndex(), model.index(1, 1)) << "the key moved no cell";
    }
}
