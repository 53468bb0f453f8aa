// What a grid export writes: every row of the model in the columns the grid shows, in their
// order and under their captions, read back by the tools users open the files with.
#include "plugins/contacts/uGridExport.h"

#include "foundation/QorDateForm.h"
#include "foundation/QorDateTime.h"
#include "testsupport/DocumentReaders.h"
#include "testsupport/FixedRows.h"
#include "ui/TDATableModel.h"
#include "testsupport/QtPrinters.h"

#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace {

class GridExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setHorizontalHeaderLabels({QStringLiteral("First name"), QStringLiteral("Last name"), QStringLiteral("Hidden"),
                                         QStringLiteral("Born")});
        const QList<QStringList> rows = {{"Ann", "Lee", "x", ""}, {"Zoë", "Øberg", "y", ""}, {"Tom", "Okafor", "z", ""}};
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(rows[r][c]));
            auto *born = new QStandardItem;
            born->setData(QDate(1980 + r, 5, 17), Qt::EditRole);
            model.setItem(r, 3, born);
        }
        view.setModel(&model);
        view.setColumnHidden(2, true);
        view.horizontalHeader()->moveSection(1, 0); // last name shown first
    }

    QString Export(TGridExportKind kind)
    {
        const QString path = folder.filePath(QStringLiteral("grid.") + GridExportExtension(kind));
        ExportGridFile(kind, model, GridColumns(view), path);
        return path;
    }

    QStandardItemModel model;
    QTableView view;
    QTemporaryDir folder;
};

TEST_F(GridExport, ShownColumnsGoOutInTheirOrderUnderTheirCaptions)
{
    const QList<TGridColumn> columns = GridColumns(view);
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].Caption, QStringLiteral("Last name"));
    EXPECT_EQ(columns[1].Caption, QStringLiteral("First name"));
    EXPECT_EQ(columns[2].Caption, QStringLiteral("Born"));
}

TEST_F(GridExport, SpreadsheetOpensWithTheGridsColumnsAndRows)
{
    const QMap<QString, XlsxCell> cells = XlsxCells(Export(TGridExportKind::Excel));
    EXPECT_EQ(cells.value("A1").Value, QStringLiteral("Last name"));
    EXPECT_EQ(cells.value("B1").Value, QStringLiteral("First name"));
    EXPECT_EQ(cells.value("C1").Value, QStringLiteral("Born"));
    EXPECT_EQ(cells.value("A2").Value, QStringLiteral("Lee"));
    EXPECT_EQ(cells.value("B3").Value, QStringLiteral("Zoë"));
    EXPECT_EQ(cells.value("A4").Value, QStringLiteral("Okafor"));
    EXPECT_EQ(cells.value("C2").Type, QStringLiteral("datetime"));
    EXPECT_TRUE(cells.value("C2").Value.startsWith(QStringLiteral("1980-05-17")));
    EXPECT_FALSE(cells.contains("D1")) << "the hidden column stays out";
    EXPECT_FALSE(cells.contains("A5"));
}

TEST_F(GridExport, TextIsTabSeparatedWithTheCaptionsFirst)
{
    QFile file(Export(TGridExportKind::Text));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Last name\tFirst name\tBorn"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Øberg\tZoë\t")));
}

// A grid of a client table, its dates of birth shown as dates and its stamps as moments, under
// each locale: text and HTML write what the grid shows, the spreadsheet real dates that show in
// the same form.
TEST(GridExportOfATable, DatesGoOutAsTheGridShowsThemAndStayDatesInTheSpreadsheet)
{
    TFixedRowsAdapter adapter;
    adapter.Data.Name = QStringLiteral("Contacts");
    adapter.Data.Fields = {FixedField(QStringLiteral("PK_ContactID"), TDADataType::datString, true),
                           FixedField(QStringLiteral("DateOfBirth"), TDADataType::datDateTime),
                           FixedField(QStringLiteral("ModifiedDateTime"), TDADataType::datDateTime)};
    adapter.Data.Rows = {{QStringLiteral("{1}"), WallClock(QDate(1975, 3, 5)), WallClock(QDate(2026, 12, 13), QTime(17, 0))},
                         {QStringLiteral("{2}"), WallClock(QDate(2001, 11, 30)), WallClock(QDate(2027, 1, 2))}};
    TDACDSDataTable table(QStringLiteral("Contacts"), &adapter);
    table.Open();
    TDATableModel model(&table);
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(0, true);
    model.SetDateForm(1, QorDateForm::Kind::Date);
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QTemporaryDir folder;
    for (const char *name : {"C", "en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        const auto path = [&](TGridExportKind kind) {
            const QString file = folder.filePath(QLatin1String(name) + QStringLiteral(".") + GridExportExtension(kind));
            ExportGridFile(kind, model, GridColumns(view), file);
            return file;
        };
        QFile text(path(TGridExportKind::Text));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(text.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QFile html(path(TGridExportKind::Html));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        const QMap<QString, XlsxCell> cells = XlsxCells(path(TGridExportKind::Excel));
        ASSERT_EQ(lines.size(), 3) << name;
        for (int row = 0; row < 2; ++row) {
            QStringList shown;
            for (int column : {1, 2}) {
                const QModelIndex index = model.index(row, column);
                const QString expected = QorDateForm::Text(index.data(Qt::EditRole), model.DateForm(column));
                EXPECT_EQ(index.data().toString(), expected) << name;
                shown << expected;
                EXPECT_TRUE(page.contains(QStringLiteral("<td>") + expected.toHtmlEscaped() + QStringLiteral("</td>"))) << name;
                const XlsxCell cell = cells.value(QStringLiteral("%1%2").arg(QLatin1Char(char('A' + column - 1))).arg(row + 2));
                EXPECT_EQ(cell.Type, QStringLiteral("datetime")) << name;
                const QorDateForm::Kind kind =
                    column == 1 ? QorDateForm::Kind::Date : QorDateForm::KindOf(index.data(Qt::EditRole).toDateTime());
                EXPECT_EQ(cell.Format, QorDateForm::SpreadsheetFormat(kind)) << name << " row " << row << " column " << column;
            }
            EXPECT_EQ(lines[row + 1], shown.join(QLatin1Char('\t'))) << name;
        }
    }
}

TEST_F(GridExport, AFileThatCannotBeWrittenIsAnErrorNotASilentSuccess)
{
    EXPECT_THROW(ExportGridFile(TGridExportKind::Xml, model, GridColumns(view), folder.filePath("missing/folder/grid.xml")),
                 std::runtime_error);
}

} // namespace
