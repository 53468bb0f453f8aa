// The family dialog: a family's name, address, phones, e-mail, comments and picture, and its
// members. It shows and forwards; TFamilyRules decides; the data module saves after OK.
#pragma once

#include "plugins/contacts/uFamilyRules.h"
#include "ui/ufBaseDialog.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class TDATableModel;
class TDAContacts;
class TAddressBlock;
class TRvContactsController;

class TfFamilyDlg : public TfBaseDialog
{
    Q_OBJECT
public:
    TfFamilyDlg(TDAContacts &contacts, TRvContactsController &controller, QWidget *parent = nullptr);
    ~TfFamilyDlg() override;

    // mode 0 a new family, 1 an existing one.
    void Prepare(int mode);
    TFamilyRules &Editor() { return m_editor; }
    QTableView *Members() const { return m_members; }

    QAction *acClose() const { return m_acClose; }
    QAction *acExit() const { return m_acExit; }
    QAction *acAddmember() const { return m_acAddmember; }
    QAction *acRemoveMember() const { return m_acRemoveMember; }
    QAction *acCopy() const { return m_acCopy; }
    QAction *acEditContact() const { return m_acEditContact; }
    QAction *acHelp() const { return m_acHelp; }
    QAction *acPrint() const { return m_acPrint; }

protected:
    bool UnsavedChanges() const override;
    TSaveQuestion SaveQuestion() const override;
    bool SaveOnClose() override;

private:
    // OK's road, also taken by Yes to the close question: a family needs its name; without one
    // the user is told and the dialog stays open as it is.
    bool Save();
    QString Text(int number) const;
    void LoadFields();
    void AddMembers();
    void EditMember();
    void LoadPicture();
    void Print();
    void UpdateActions();

    TDAContacts &m_data;
    TRvContactsController &m_controller;
    TFamilyRules m_editor;
    int m_mode = 0;
    bool m_loading = false;

    QLineEdit *m_name;
    TAddressBlock *m_address;
    QPlainTextEdit *m_comments;
    QLabel *m_picture;
    QTableView *m_members;
    TDATableModel *m_model;
    QList<QLabel *> m_labels;
    QAction *m_acClose;
    QAction *m_acExit;
    QAction *m_acAddmember;
    QAction *m_acRemoveMember;
    QAction *m_acCopy;
    QAction *m_acEditContact;
    QAction *m_acHelp;
    QAction *m_acPrint;
};
