// What is highlighted in a grid is what is edited: in every grid, list and tree of the client the
// current row and the highlight (the selection) move together, whatever moved the current row (a
// key with or without Ctrl and Shift, a click, the program), and a grid over a client data table
// keeps the table's cursor, which its panes, dialogs and actions read, on that row. One filter for
// the application, so that every view of the host and its plug-ins has it without asking; a view
// never keeps a current row that is not highlighted.
#pragma once

#include "ui/UiExport.h"

class QAbstractItemView;
class TDATableModel;

namespace GridCursor {

// Watches every item view of the application from now on; calling it again does nothing.
UI_EXPORT void Install();
// The client data table model under the view's model and its proxies; null for other models.
UI_EXPORT TDATableModel *TableModelOf(const QAbstractItemView &view);

} // namespace GridCursor
