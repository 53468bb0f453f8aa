// The four-page set-up wizard "plgInitialSetup": page 1 the administrator account, page 2 the
// locations, page 3 the liturgies per location, page 4 the ministry functions and the templates
// that combine them. Everything stays in the client tables of TDASetup until Finish writes it;
// then the host reads the account through IInitialSetupController and logs the user on.
// Pages 2 to 4 are classes of their own (TSetupLocationsPage, TSetupLiturgiesPage,
// TSetupMinistryPage); this frame holds page 1, the pictures, the steps between pages and Finish.
// Widgets carry object names (edUserName, btnNext, tvTemplates, ...) for tests and screenshots.
#pragma once

#include "client/api/ModuleKit.h"

#include "plugins/setup/uSetupPage.h"
#include "plugins/setup/uSetupRules.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TDASetup;
class TSetupLiturgiesPage;
class TSetupLocationsPage;
class TSetupMinistryPage;

Quorva::IHYPlugin *CreateInitialSetupPlugin();

class TplgInitialSetup : public THYVisualPlugin<Quorva::IHYVisualPlugin, Quorva::IInitialSetupController>,
                         private ISetupPageHost
{
public:
    TplgInitialSetup();

    // IInitialSetupController
    int GetResultCode() override { return m_resultCode; }
    QString GetUserName() override { return m_userName; }
    void SetUserName(const QString &value) override { m_userName = value; }
    QString GetReserved6() override { return {}; }
    void SetReserved7(const QString &) override {}
    QString GetReserved8() override { return {}; }
    void SetReserved9(const QString &) override {}
    QString GetUserID() override { return m_userId; }
    int GetUserLevel() override { return m_rights; }
    QString GetPassword() override { return m_password; }
    void SetPassword(const QString &value) override { m_password = value; }
    bool GetUseWindowsLogon() override { return m_useWindowsLogon; }
    void SetUseWindowsLogon(bool value) override { m_useWindowsLogon = value; }
    void Prepare() override;

    void ShowParented(QWidget *parent) override;

    int Step() const { return m_step; }
    SetupRules::TWizardState State() const;
    // How long Finish waits before it closes the host's window (1000 milliseconds).
    void SetFinishDelay(int milliseconds) { m_finishDelay = milliseconds; }

    // The actions of the navigation, as their buttons run them.
    void acNextExecute();
    void acPreviousExecute();
    void acFinishExecute();
    void acCancelExecute();
    // A function dropped on (or double-clicked towards) a node of page 4's template tree.
    void AddFunctionToTemplate(QTreeWidgetItem *templateNode, QTreeWidgetItem *functionNode);

protected:
    ~TplgInitialSetup() override = default;

private:
    // ISetupPageHost
    TDASetup &Data() const override;
    QString Text(int number, bool emptyIfMissing = false) const override;
    void UpdateActions() override;

    // The pages in their order, each under its picture, and the navigation row below them.
    void BuildPages();
    // A panel of the page stack with its picture on top; Place puts the page made in it below.
    QWidget *NewPanel(int index);
    static void Place(QWidget *page);
    void BuildAccountPage(QWidget *body);
    void BuildNavigation(QVBoxLayout *outer);
    void SetCaptions();
    void doStep();
    void LoadPictures();
    // Next leaves page 2 or 3 only when every location or liturgy has a name; otherwise it says
    // so and shows the one without.
    bool NamesGiven();

    int m_step = 1;
    int m_resultCode = 0;
    QString m_userName;
    QString m_userId;
    int m_rights = 0;
    QString m_password;
    bool m_useWindowsLogon = false;
    int m_finishDelay = 1000;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_images[4] = {};
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnPrevious = nullptr;
    QPushButton *m_btnNext = nullptr;
    QPushButton *m_btnFinish = nullptr;
    // Page 1
    QLabel *m_lblUserName = nullptr;
    QLabel *m_lblPassword1 = nullptr;
    QLabel *m_lblPassword2 = nullptr;
    QLabel *m_lblExplanation = nullptr;
    QLabel *m_lblNextHint = nullptr;
    QLineEdit *m_edUserName = nullptr;
    QLineEdit *m_edPassword1 = nullptr;
    QLineEdit *m_edPassword2 = nullptr;
    QCheckBox *m_chkWindowsLogon = nullptr;
    // Pages 2 to 4
    TSetupLocationsPage *m_locations = nullptr;
    TSetupLiturgiesPage *m_liturgies = nullptr;
    TSetupMinistryPage *m_ministry = nullptr;
};
