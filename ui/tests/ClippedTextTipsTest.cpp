// A cut-off cell of any kind of item view shows its whole text as its tip; one shown whole shows
// none of the filter's making.
#include "ui/ClippedTextTips.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QString kLong = QStringLiteral("Bartholomew Fitzgerald-Worthington, the Younger");
const QString kShort = QStringLiteral("Ann");

// A view of one kind with the long text in row 0 and the short one in row 1, in one column.
struct TKind
{
    const char *Name;
    std::function<QAbstractItemView *()> Make;
};

QString TipAt(QAbstractItemView *view, int row)
{
    QToolTip::hideText();
    (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
    const QModelIndex index = view->model()->index(row, 0);
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    (void)QTest::qWaitFor([] { return QToolTip::isVisible(); }, 300);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

TEST(ClippedTextTips, ACutOffCellOfEveryKindOfViewShowsItsWholeTextAndAWholeOneNone)
{
    ClippedTextTips::Install();
    ClippedTextTips::Install(); // once is enough, twice changes nothing
    const TKind kinds[] = {
        {"table", [] {
             auto *view = new QTableView;
             auto *model = new QStandardItemModel(2, 1, view);
             model->setItem(0, 0, new QStandardItem(kLong));
             model->setItem(1, 0, new QStandardItem(kShort));
             view->setModel(model);
             view->setColumnWidth(0, 80);
             return static_cast<QAbstractItemView *>(view);
         }},
        {"checkable table", [] {
             auto *view = new QTableView;
             auto *model = new QStandardItemModel(0, 1, view);
             for (const QString &text : {kLong, kShort}) {
                 auto *item = new QStandardItem(text);
                 item->setCheckable(true);
                 model->appendRow(item);
             }
             view->setModel(model);
             view->setColumnWidth(0, 80);
             return static_cast<QAbstractItemView *>(view);
         }},
        {"tree", [] {
             auto *view = new QTreeWidget;
             view->setColumnCount(1);
             new QTreeWidgetItem(view, {kLong});
             new QTreeWidgetItem(view, {kShort});
             view->header()->setStretchLastSection(false);
             view->setColumnWidth(0, 110);
             return static_cast<QAbstractItemView *>(view);
         }},
        {"list", [] {
             auto *view = new QListWidget;
             view->addItems({kLong, kShort});
             view->setFixedWidth(90);
             return static_cast<QAbstractItemView *>(view);
         }},
    };
    for (const TKind &kind : kinds) {
        SCOPED_TRACE(kind.Name);
        std::unique_ptr<QAbstractItemView> view(kind.Make());
        view->resize(view->width() > 0 ? std::min(view->width(), 200) : 200, 120);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_EQ(ClippedTextTips::ClippedText(*view, view->model()->index(0, 0)), kLong);
        EXPECT_EQ(ClippedTextTips::ClippedText(*view, view->model()->index(1, 0)), QString());
        EXPECT_EQ(TipAt(view.get(), 0), kLong);
        EXPECT_EQ(TipAt(view.get(), 1), QString());
    }
}
