// What plug-ins ask of the host's window: closing it, its navigation-bar and smart-help panes, the
// about box and a progress window of their own; the log-on choices, the report folder and the
// documents go on to where the host keeps them. Without a main window a call is logged as missing.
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
