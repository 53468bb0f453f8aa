#include "ui/RowConflict.h"

#include "dataaccess/DADatasetWords.h"
#include "dataaccess/TDACDSDataTable.h"
#include "ui/PromptService.h"

bool OfferStoredRow(QWidget *parent, const EDAChangedByAnotherUser &refusal, const QString &caption, const QString &question,
                    const QString &rowName)
{
    // A row without a name of its own is named by what its table holds, in the planner's words.
    const QString name = rowName.trimmed().isEmpty() ? DADatasetWords(refusal.Table->GetLogicalName()) : rowName.trimmed();
    if (Prompt().Ask(parent, QMessageBox::Warning, caption, question.arg(name), QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) != QMessageBox::Yes)
        return false;
    refusal.Table->ReloadRow(refusal.RecID);
    return true;
}
