// The highlight goes where the current row goes, in every kind of view and selection mode, for
// every moving key with and without Ctrl and Shift, a click, a Ctrl+click and the program; a grid
// over a client data table keeps the table's cursor on that row, and follows the cursor when the
// program moves it.
#include "ui/GridCursor.h"
#include "ui/TDATableModel.h"

#include "dataaccess/TDACDSDataTable.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDARemoteDataAdapter.h"
#include "testsupport/GridAgreement.h"

#include <QApplication>
#include <QListView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace {

constexpr int kRows = 60;

class PeopleAdapter : public TDARemoteDataAdapter
{
public:
    QByteArray GetData(const QStringList &, const QList<TableRequestInfoV5> &) override
    {
        TDATableData data;
        data.Name = QStringLiteral("People");
        TDAField key;
        key.Name = QStringLiteral("PK_ID");
        key.DataType = TDADataType::datString;
        key.InPrimaryKey = true;
        TDAField name;
        name.Name = QStringLiteral("Name");
        name.DataType = TDADataType::datWideString;
        data.Fields = {key, name};
        for (int row = 0; row < kRows; ++row)
            data.Rows << QList<QVariant>{QStringLiteral("{%1}").arg(row), QStringLiteral("Person %1").arg(row)};
        return TDADataStreamer::WriteDatasets({data});
    }
    QByteArray UpdateData(const QByteArray &) override { return {}; }
};

// One kind of view over the table's rows.
struct TKind
{
    const char *Name;
    std::function<QAbstractItemView *(TDATableModel &)> Make;
};

QList<TKind> Kinds()
{
    const auto table = [](QAbstractItemView::SelectionMode mode) {
        return [mode](TDATableModel &model) -> QAbstractItemView * {
            auto *grid = new QTableView;
            grid->setModel(&model);
            grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            grid->setSelectionMode(mode);
            return grid;
        };
    };
    return {
        {"a table of several rows", table(QAbstractItemView::ExtendedSelection)},
        {"a table of one row", table(QAbstractItemView::SingleSelection)},
        {"a list of cards",
         [](TDATableModel &model) -> QAbstractItemView * {
             auto *cards = new QListView;
             cards->setModel(&model);
             cards->setModelColumn(1);
             cards->setSelectionMode(QAbstractItemView::ExtendedSelection);
             return cards;
         }},
        {"a tree",
         [](TDATableModel &model) -> QAbstractItemView * {
             auto *tree = new QTreeWidget;
             for (int row = 0; row < model.rowCount(); ++row)
                 tree->addTopLevelItem(new QTreeWidgetItem({model.index(row, 1).data().toString()}));
             tree->setSelectionMode(QAbstractItemView::SingleSelection);
             return tree;
         }},
    };
}

class GridCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GridCursor::Install();
        table.Open();
    }

    // The view in a window, shown and with the keyboard, its rows a few screens long.
    QAbstractItemView *Show(const TKind &kind)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        QAbstractItemView *view = kind.Make(model);
        layout->addWidget(view);
        window->resize(400, 300);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view->setFocus();
        return view;
    }

    // A click on the row, with the modifiers held.
    static void Click(QAbstractItemView *view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex index = view->model()->index(row, view->currentIndex().isValid() ? view->currentIndex().column() : 0);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
        Settle();
    }

    // Until the posted work of the keys and clicks has run.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    PeopleAdapter adapter;
    TDACDSDataTable table{QStringLiteral("People"), &adapter};
    TDATableModel model{&table};
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(GridCursorTest, EveryMovingKeyAndClickMovesTheHighlightWithTheCurrentRowInEveryKindOfView)
{
    for (const TKind &kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        QAbstractItemView *view = Show(kind);
        Click(view, 10);
        ASSERT_EQ(view->currentIndex().row(), 10);
        EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
        int moved = 0;
        bool alone = true;
        for (const TMovingKey &key : MovingKeys()) {
            SCOPED_TRACE(key.XName);
            const QModelIndex before = view->currentIndex();
            QTest::keyClick(view, key.Key, key.Modifiers);
            Settle();
            // A key that moves nothing (Down on the last row) leaves the highlight as it was.
            if (view->currentIndex() != before)
                alone = !key.Extends() || view->selectionMode() == QAbstractItemView::SingleSelection;
            moved += view->currentIndex().row() != before.row() ? 1 : 0;
            EXPECT_EQ(GridDisagreement(*view, alone).toStdString(), std::string());
        }
        EXPECT_GE(moved, MovingKeys().size() - 6) << "the keys move the row (Home and End stay in a table's row)";

        // A click, then Ctrl+click on a second row: both highlighted, the second current; Ctrl+click
        // on it again takes it out, and the cursor goes back to the row still highlighted.
        Click(view, 5);
        EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
        Click(view, 8, Qt::ControlModifier);
        EXPECT_EQ(view->currentIndex().row(), 8);
        EXPECT_EQ(GridDisagreement(*view, view->selectionMode() == QAbstractItemView::SingleSelection).toStdString(), std::string());
        Click(view, 8, Qt::ControlModifier);
        EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
        EXPECT_EQ(view->currentIndex().row(), view->selectionMode() == QAbstractItemView::ExtendedSelection ? 5 : 8)
            << "the cursor on the row still highlighted, or the only row kept";
        // Ctrl+Space on the current row.
        QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());

        // The program: a cursor set without a highlight, and a highlight cleared.
        view->selectionModel()->setCurrentIndex(view->model()->index(20, 0), QItemSelectionModel::NoUpdate);
        Settle();
        EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
        view->selectionModel()->clearSelection();
        Settle();
        EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
        window.reset();
    }
}

TEST_F(GridCursorTest, AGridOverATableKeepsTheTablesCursorOnItsCurrentRowAndFollowsTheCursor)
{
    const TKind kind = Kinds().first();
    QAbstractItemView *view = Show(kind);
    Click(view, 3);
    EXPECT_EQ(model.CurrentRow(), 3);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(model.CurrentRow(), kRows - 1);
    EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());

    // The program moves the cursor (a row located, the rows read again): the grid goes with it.
    table.SetRecNo(12);
    Settle();
    EXPECT_EQ(view->currentIndex().row(), 12);
    EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
    table.Refresh();
    table.SetRecNo(30);
    Settle();
    EXPECT_EQ(view->currentIndex().row(), 30);
    EXPECT_EQ(GridDisagreement(*view, true).toStdString(), std::string());
}

// A grid's own handler of a move that waits for the server runs a local event loop: the table is
// not moved under it inside that wait, only once the handler has returned.
TEST_F(GridCursorTest, NothingMovesInsideAWaitThatTheGridsOwnHandlerStarted)
{
    auto *grid = new QTableView;
    grid->setModel(&model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    int waits = 0;
    int movedInside = 0;
    // Connected with the model, as the views do, before the grid is first shown.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid, [&] {
        const int cursor = model.CurrentRow();
        QEventLoop call;
        QTimer::singleShot(60, &call, &QEventLoop::quit);
        call.exec();
        ++waits;
        movedInside += model.CurrentRow() != cursor ? 1 : 0;
    });
    QAbstractItemView *view = Show({"a grid with a handler that waits", [grid](TDATableModel &) -> QAbstractItemView * { return grid; }});
    Click(view, 3);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.CurrentRow() == kRows - 1; }, 2000));
    EXPECT_GE(waits, 2);
    EXPECT_EQ(movedInside, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridDisagreement(*view, true).isEmpty(); }, 2000))
        << GridDisagreement(*view, true).toStdString();
}
