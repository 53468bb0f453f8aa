#include "ui/ufBaseDialog.h"

#include "ui/PromptService.h"

#include <QCloseEvent>
#include <QLabel>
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

void TfBaseDialog::closeEvent(QCloseEvent *event)
{
    if (ModalResult() != TModalResult::Ok) {
        TakeTyping();
        if (UnsavedChanges()) {
            TSaveQuestion question = SaveQuestion();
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
