#include "ui/ufBaseDialog.h"

#include "ui/PromptService.h"
#include "ui/uTypedInput.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

TfBaseDialog::TfBaseDialog(QWidget *parent) : TfStyleForm(parent), m_firstPanel(new QLabel(this))
{
    statusBar()->addWidget(m_firstPanel, 1);
    // The bar manager takes no customising: tool bars stay where the dialog put them.
    setContextMenuPolicy(Qt::NoContextMenu);
}

QStatusBar *TfBaseDialog::statusbar() const
{
    return statusBar();
}

void TfBaseDialog::SetStatusText(const QString &text)
{
    m_firstPanel->setText(text);
}

QString TfBaseDialog::StatusText() const
{
    return m_firstPanel->text();
}

bool TfBaseDialog::TakeTypedText()
{
    bool untaken = false;
    for (const TTypedInputTaker *taker : findChildren<TTypedInputTaker *>())
        untaken |= !taker->Take();
    // A line read when the typing ends (Enter or leaving it), such as a full name that is then
    // split: read as that end would. A typed field's own line went through its taker; an open
    // cell's editor is its view's to take or drop.
    auto *line = qobject_cast<QLineEdit *>(focusWidget());
    if (line && line->isModified() && line->window() == this) {
        bool own = true;
        for (QObject *up = line->parent(); up && own; up = up->parent())
            own = !qobject_cast<QAbstractItemView *>(up) && !up->findChild<TTypedInputTaker *>(QString(), Qt::FindDirectChildrenOnly);
        if (own) {
            line->setModified(false);
            emit line->editingFinished();
        }
    }
    return untaken;
}

void TfBaseDialog::closeEvent(QCloseEvent *event)
{
    if (ModalResult() != TModalResult::Ok) {
        // Only a dialog that asks reads what is still typed (one that never saves has nothing to
        // lose). Typed text that names nothing is a change too: Yes meets the save's own refusal,
        // No drops it, Cancel keeps it as typed.
        TSaveQuestion question = SaveQuestion();
        const bool untaken = !question.Text.isEmpty() && TakeTypedText();
        if (UnsavedChanges() || untaken) {
            if (!isVisible())
                question.Buttons &= ~QMessageBox::Cancel;
            const QMessageBox::StandardButton answer =
                Prompt().Ask(this, question.Icon, question.Caption, question.Text, question.Buttons, question.Default);
            // Inside a close the window is not closed a second time: a save that ends the dialog
            // with OK only sets the result.
            const bool closes = answer == QMessageBox::Yes ? SaveOnClose() : answer == QMessageBox::No && DropOnClose();
            if (!closes) {
                KeepModalRunning();
                event->ignore();
                return;
            }
        }
    }
    TfStyleForm::closeEvent(event);
}
