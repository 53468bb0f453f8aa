// What plug-ins ask of the host's window: the application commands (closing the main window, its
// navigation-bar and smart-help panes, a progress window of their own, the about box), with the
// log-on choices, the report folder and the documents handed on to the parts of the host that keep
// them. While there is no main window each of its operations logs one Warning line and answers as
// it does when it fails.
#pragma once

#include "client/HostPart.h"
#include "client/api/HostInterfaces.h"

#include <memory>

class IQuorvaMainWindow;
class TDMClient;
class TfProgress;

class THostWindowFacade final : public THostPart<Quorva::IHostApplication, Quorva::ISmartHelp, Quorva::IAboutHost>
{
public:
    explicit THostWindowFacade(TDMClient &client);
    ~THostWindowFacade();

    // The progress window a plug-in asked for; null while none is shown.
    TfProgress *ProgressWindow() const { return m_progress.get(); }

    // --- Quorva::IHostApplication ---------------------------------------------------------------
    bool GetUseWindowsLogon() override;
    void SetUseWindowsLogon(bool value) override;
    bool GetAlwaysUsePreferredServer() override;
    void SetAlwaysUsePreferredServer(bool value) override;
    void CloseMainWindow() override;
    void OpenInstallFAQ() override;
    void OpenGettingStartedGuide() override;
    bool GetNavBarVisible() override;
    void SetNavBarVisible(bool value) override;
    bool GetSmartHelpVisible() override;
    void SetSmartHelpVisible(bool value) override;
    QString GetReportFolder() override;
    void ShowProgress(quint8 style) override;
    void SetProgress(int position, const QString &text) override;
    void HideProgress() override;

    // --- Quorva::ISmartHelp, Quorva::IAboutHost ----------------------------------------------------
    void SetSmartHelpText(const QString &text, int helpId) override;
    void ShowAboutDialog() override;

private:
    // The main window's answer to call; without a main window the operation is logged as missing
    // and answers nothing (false).
    template <class Call>
    auto OnMainWindow(const QString &operation, Call call);

    TDMClient &m_client;
    std::unique_ptr<TfProgress> m_progress;
};
