// What a window shows of dates and times, held to the one form of every date and time
// (foundation/QorDateForm.h): every date or time field (its format and its text), every grid
// column of a date-time field of a client table (each row's text as the grid's delegate shows
// it), every list of times. A test walks its windows through this and reads what was checked
// and what was wrong.
#pragma once

#include "foundation/QorDateForm.h"
#include "ui/TDATableModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kestrova::test {

struct DateFormsSeen
{
    QStringList Checked;  // "place: widget (field)", once per widget or column
    QStringList Wrong;    // "place: widget shows ... where the one form is ..."
};

// A grid's rows checked: enough to meet every form, few enough for a large list.
constexpr int kDateFormRowsChecked = 40;

inline QString DateFormsName(const QObject &object)
{
    return object.objectName().isEmpty() ? QString::fromLatin1(object.metaObject()->className()) : object.objectName();
}

inline void CheckDateForms(const QWidget &root, const QString &place, DateFormsSeen &seen)
{
    for (const QDateTimeEdit *edit : root.findChildren<QDateTimeEdit *>()) {
        const QDateTimeEdit::Sections sections = edit->displayedSections();
        const bool date = sections & QDateTimeEdit::DateSections_Mask;
        const bool time = sections & QDateTimeEdit::TimeSections_Mask;
        const QorDateForm::Kind kind = date && time ? QorDateForm::Kind::DateTime : date ? QorDateForm::Kind::Date : QorDateForm::Kind::Time;
        const QString label = place + QStringLiteral(": ") + DateFormsName(*edit);
        seen.Checked << label;
        if (edit->displayFormat() != QorDateForm::Format(kind))
            seen.Wrong << label + QStringLiteral(" has the format ") + edit->displayFormat() + QStringLiteral(" where the one form is ") +
                              QorDateForm::Format(kind);
        // A field that may be empty shows its "none" as a blank.
        const bool none = !edit->specialValueText().isEmpty() && edit->dateTime() == edit->minimumDateTime();
        const QString expected = QorDateForm::Text(edit->dateTime(), kind);
        if (!none && edit->text() != expected)
            seen.Wrong << label + QStringLiteral(" shows ") + edit->text() + QStringLiteral(" where the one form is ") + expected;
    }
    for (const QAbstractItemView *view : root.findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *shown = view->model();
        // A header shows its model's captions, not its cells.
        if (!shown || qobject_cast<const QHeaderView *>(view))
            continue;
        QList<const QAbstractProxyModel *> proxies;
        const QAbstractItemModel *source = shown;
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source)) {
            proxies << proxy;
            source = proxy->sourceModel();
        }
        const auto *grid = qobject_cast<const TDATableModel *>(source);
        if (!grid)
            continue;
        const auto *table = qobject_cast<const QTableView *>(view);
        for (int c = 0; c < shown->columnCount(); ++c) {
            if (table && table->isColumnHidden(c))
                continue;
            int sourceColumn = -1;
            int rows = 0;
            for (int r = 0; r < shown->rowCount() && rows < kDateFormRowsChecked; ++r) {
                const QModelIndex index = shown->index(r, c);
                QModelIndex at = index;
                for (const QAbstractProxyModel *proxy : proxies)
                    at = proxy->mapToSource(at);
                if (!at.isValid() || !grid->IsDateTime(at.column()))
                    continue;
                sourceColumn = at.column();
                ++rows;
                const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
                const QVariant display = index.data(Qt::DisplayRole);
                const QString text = delegate ? delegate->displayText(display, view->locale()) : display.toString();
                const QString expected = QorDateForm::Text(at.data(Qt::EditRole), grid->DateForm(at.column()));
                if (text != expected)
                    seen.Wrong << place + QStringLiteral(": ") + DateFormsName(*view) + QStringLiteral(" (") + grid->FieldName(at.column()) +
                                      QStringLiteral(") shows ") + text + QStringLiteral(" where the one form is ") + expected;
            }
            if (sourceColumn >= 0)
                seen.Checked << place + QStringLiteral(": ") + DateFormsName(*view) + QStringLiteral(" (") + grid->FieldName(sourceColumn) +
                                    QStringLiteral(", %1 rows)").arg(rows);
        }
    }
    for (const QComboBox *box : root.findChildren<QComboBox *>()) {
        bool times = false;
        for (int i = 0; i < box->count(); ++i) {
            const QVariant value = box->itemData(i);
            if (value.typeId() != QMetaType::QTime)
                continue;
            times = true;
            const QString expected = QorDateForm::Time(value.toTime());
            if (box->itemText(i) != expected)
                seen.Wrong << place + QStringLiteral(": ") + DateFormsName(*box) + QStringLiteral(" lists ") + box->itemText(i) +
                                  QStringLiteral(" where the one form is ") + expected;
        }
        if (times)
            seen.Checked << place + QStringLiteral(": ") + DateFormsName(*box);
    }
}

} // namespace kestrova::test
