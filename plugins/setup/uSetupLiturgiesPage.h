// The wizard's third page, the liturgies: each at a location, listed as "Name (Location)", and
// what their fields write into the LiturgyTemplates table.
#pragma once

#include "plugins/setup/uSetupPage.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

class TSetupLiturgiesPage : public TSetupPage
{
public:
    TSetupLiturgiesPage(ISetupPageHost &host, QWidget *parent);

    void LoadCaptions() override;
    void UpdateActions() override;
    // The liturgies the tree shows.
    int Count() const;
    // As the wizard turns to the page: the tree as the tables hold it, the first liturgy chosen.
    void Enter();
    // Whether every liturgy has a name; otherwise the user is told and the first one without is
    // chosen. Raises what the table raises.
    bool NamesGiven();

    void acAddLiturgyExecute();
    void acRemoveLiturgyExecute();

private:
    void PrepareLiturgyTab();
    void LiturgySelected();
    void LiturgyEdited();
    void FillLocationBox();

    bool m_addingLiturgy = false;
    QLabel *m_lblLiturgies = nullptr;
    QTreeWidget *m_tvLiturgies = nullptr;
    QLabel *m_lblLiturgyName = nullptr;
    QLabel *m_lblLiturgyLocation = nullptr;
    QLabel *m_lblLiturgyComments = nullptr;
    QLineEdit *m_edLiturgyName = nullptr;
    QComboBox *m_cbLocation = nullptr;
    QPlainTextEdit *m_memLiturgyComments = nullptr;
    QPushButton *m_btnAddLiturgy = nullptr;
    QPushButton *m_btnRemoveLiturgy = nullptr;
};
