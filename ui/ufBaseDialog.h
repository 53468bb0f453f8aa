// A window with a status bar and a bar manager (its tool bars): the base of the larger dialogs,
// which write into the first panel of the status bar. A dialog that edits asks here, in one
// place, whether to save when it is closed without OK (Cancel, Escape, the close box), and Yes
// takes the same road as its save button, refusals included. What is still being typed is read
// here first, so that a close never drops it unasked.
#pragma once

#include "ui/uStyleForm.h"

#include <QMessageBox>

class QLabel;
class QStatusBar;

class UI_EXPORT TfBaseDialog : public TfStyleForm
{
    Q_OBJECT
public:
    explicit TfBaseDialog(QWidget *parent = nullptr);

    QStatusBar *statusbar() const;
    // The first panel of the status bar.
    void SetStatusText(const QString &text);
    QString StatusText() const;

protected:
    struct TSaveQuestion
    {
        QString Caption;
        QString Text;
        // Cancel (keep the dialog open) is offered only while the window is shown.
        QMessageBox::StandardButtons Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        QMessageBox::StandardButton Default = QMessageBox::Yes;
        QMessageBox::Icon Icon = QMessageBox::Warning;
    };
    // Whether a close without OK has changes to ask about. A dialog that asks overrides this,
    // SaveQuestion (a text) and SaveOnClose.
    virtual bool UnsavedChanges() const { return false; }
    virtual TSaveQuestion SaveQuestion() const { return {}; }
    // Yes: the dialog's own save, with every check its save button makes. False when a check
    // refused (the dialog has said what is missing): it then stays open with what was typed.
    virtual bool SaveOnClose() { return true; }
    // No: what is dropped; false keeps the dialog open (the dialog has said why).
    virtual bool DropOnClose() { return true; }
    void closeEvent(QCloseEvent *event) override;

private:
    // Reads what is typed but not yet taken, as leaving its field would, telling nothing: the
    // typed fields through their takers, and the line being typed into when its reader waits for
    // the typing to end. True while a field holds a text that names no value of it.
    bool TakeTypedText();

    QLabel *m_firstPanel;
};
