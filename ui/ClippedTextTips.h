// A cell of any grid, list or tree of the client whose text is cut off (a long member name in a
// narrow column) shows its whole text as its tooltip when the mouse rests on it; a cell that
// shows its whole text shows no tooltip of its own making. One filter for the application, so
// that every view of every plug-in has it without asking.
#pragma once

#include "ui/UiExport.h"

#include <QModelIndex>
#include <QString>

class QAbstractItemView;

namespace ClippedTextTips {

// Watches every item view of the application from now on; calling it again does nothing.
UI_EXPORT void Install();
// The text a cell shows cut off, whole; empty when the cell shows all of it.
UI_EXPORT QString ClippedText(const QAbstractItemView &view, const QModelIndex &index);

} // namespace ClippedTextTips
