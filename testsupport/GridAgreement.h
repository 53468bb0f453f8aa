// What a grid shows against what it edits, for the tests that move through grids: the current
// row, the highlighted rows and the cursor of the client data table under the grid must agree
// after every key and click that moves the current row. The moving keys are listed once here, as
// Qt and as xdotool name them.
#pragma once

#include "ui/GridCursor.h"
#include "ui/TDATableModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QStringList>

namespace kestrova::test {

struct TMovingKey
{
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // As xdotool names it.
    const char *XName;
    bool Extends() const { return Modifiers & Qt::ShiftModifier; }
};

// Every key that moves a grid's current row, alone and with Ctrl, Shift and both, in an order
// that moves the row each time from a row in the middle.
inline const QList<TMovingKey> &MovingKeys()
{
    static const QList<TMovingKey> keys = {
        {Qt::Key_Down, Qt::NoModifier, "Down"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_End, Qt::ControlModifier, "ctrl+End"},
        {Qt::Key_Home, Qt::ControlModifier, "ctrl+Home"},
        {Qt::Key_PageDown, Qt::NoModifier, "Next"},
        {Qt::Key_PageUp, Qt::NoModifier, "Prior"},
        {Qt::Key_End, Qt::NoModifier, "End"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_Down, Qt::ControlModifier, "ctrl+Down"},
        {Qt::Key_Down, Qt::ShiftModifier, "shift+Down"},
        {Qt::Key_Up, Qt::ControlModifier, "ctrl+Up"},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, "ctrl+shift+End"},
        {Qt::Key_PageUp, Qt::ControlModifier, "ctrl+Prior"},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, "ctrl+shift+Home"},
        {Qt::Key_PageDown, Qt::ShiftModifier, "shift+Next"},
        {Qt::Key_End, Qt::ShiftModifier, "shift+End"},
        {Qt::Key_PageDown, Qt::ControlModifier, "ctrl+Next"},
        {Qt::Key_Home, Qt::ShiftModifier, "shift+Home"},
        {Qt::Key_Up, Qt::ShiftModifier, "shift+Up"},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, "ctrl+shift+Down"},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "ctrl+shift+Up"},
    };
    return keys;
}

// Why the grid's highlight, current row and table cursor disagree; empty when they agree. alone:
// the move was made without Shift, so the current row is the only one highlighted.
inline QString GridDisagreement(const QAbstractItemView &view, bool alone)
{
    const QItemSelectionModel *selection = view.selectionModel();
    if (!selection || !view.model())
        return QStringLiteral("no model");
    const QModelIndex current = view.currentIndex();
    if (!current.isValid())
        return QStringLiteral("no current row");
    const bool rows = view.selectionBehavior() == QAbstractItemView::SelectRows;
    if (rows ? !selection->isRowSelected(current.row(), current.parent()) : !selection->isSelected(current))
        return QStringLiteral("the current row %1 is not highlighted").arg(current.row());
    QStringList others;
    for (const QModelIndex &index : selection->selectedIndexes())
        if (index.row() != current.row() || index.parent() != current.parent())
            others << QString::number(index.row());
    others.removeDuplicates();
    if (alone && !others.isEmpty())
        return QStringLiteral("rows %1 are highlighted beside the current row %2").arg(others.join(QLatin1Char(',')), QString::number(current.row()));
    if (const TDATableModel *table = GridCursor::TableModelOf(view)) {
        QModelIndex source = current;
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
            source = proxy->mapToSource(source);
        if (source.isValid() && table->CurrentRow() != source.row())
            return QStringLiteral("the table's cursor is on row %1, the grid's current row is %2").arg(table->CurrentRow()).arg(source.row());
    }
    return {};
}

} // namespace kestrova::test
