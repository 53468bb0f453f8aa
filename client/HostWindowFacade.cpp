#include "client/HostWindowFacade.h"

#include "client/HostDocuments.h"
#include "client/uDMClient.h"
#include "client/ufProgress.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"

#include <QCoreApplication>

#include <type_traits>

THostWindowFacade::THostWindowFacade(TDMClient &client) : THostPart(client.Unknown()), m_client(client) {}

THostWindowFacade::~THostWindowFacade() = default;

template <class Call>
auto THostWindowFacade::OnMainWindow(const QString &operation, Call call)
{
    using Answer = std::invoke_result_t<Call, IQuorvaMainWindow &>;
    IQuorvaMainWindow *const window = m_client.MainWindow();
    if (!window) {
        TDMClient::Missing(operation);
        return Answer();
    }
    return call(*window);
}

bool THostWindowFacade::GetUseWindowsLogon()
{
    return m_client.GetUseWindowsLogon();
}

void THostWindowFacade::SetUseWindowsLogon(bool value)
{
    m_client.SetUseWindowsLogon(value);
}

bool THostWindowFacade::GetAlwaysUsePreferredServer()
{
    return m_client.GetAlwaysUsePreferredServer();
}

void THostWindowFacade::SetAlwaysUsePreferredServer(bool value)
{
    m_client.SetAlwaysUsePreferredServer(value);
}

void THostWindowFacade::CloseMainWindow()
{
    OnMainWindow(QStringLiteral("CloseMainWindow"), [](IQuorvaMainWindow &window) { window.CloseMainWindow(); });
}

void THostWindowFacade::OpenInstallFAQ()
{
    m_client.Documents().OpenInstallFAQ();
}

void THostWindowFacade::OpenGettingStartedGuide()
{
    m_client.Documents().OpenGettingStartedGuide();
}

bool THostWindowFacade::GetNavBarVisible()
{
    return OnMainWindow(QStringLiteral("GetNavBarVisible"), [](IQuorvaMainWindow &window) { return window.GetNavBarVisible(); });
}

void THostWindowFacade::SetNavBarVisible(bool value)
{
    OnMainWindow(QStringLiteral("SetNavBarVisible"), [value](IQuorvaMainWindow &window) { window.SetNavBarVisible(value); });
}

bool THostWindowFacade::GetSmartHelpVisible()
{
    return OnMainWindow(QStringLiteral("GetSmartHelpVisible"),
                        [](IQuorvaMainWindow &window) { return window.GetSmartHelpVisible(); });
}

void THostWindowFacade::SetSmartHelpVisible(bool value)
{
    OnMainWindow(QStringLiteral("SetSmartHelpVisible"),
                 [value](IQuorvaMainWindow &window) { window.SetSmartHelpVisible(value); });
}

QString THostWindowFacade::GetReportFolder()
{
    return m_client.ReportFolder();
}

void THostWindowFacade::ShowProgress(quint8 style)
{
    m_progress = std::make_unique<TfProgress>();
    m_progress->SetProgressLayout(style == 1 ? 1 : 0);
    m_progress->show();
}

void THostWindowFacade::SetProgress(int position, const QString &text)
{
    if (m_progress)
        m_progress->Progress(position, text);
    QCoreApplication::processEvents();
}

void THostWindowFacade::HideProgress()
{
    if (m_progress)
        m_progress->close();
    m_progress.reset();
}

void THostWindowFacade::SetSmartHelpText(const QString &text, int)
{
    OnMainWindow(QStringLiteral("SetSmartHelpText"), [&text](IQuorvaMainWindow &window) { window.ShowSmartHelp(text); });
}

void THostWindowFacade::ShowAboutDialog()
{
    try {
        OnMainWindow(QStringLiteral("ShowAboutDialog"), [](IQuorvaMainWindow &window) { window.ShowAboutDialog(); });
    } catch (const std::exception &e) {
        AddToLog(llSevere, TDMClient::kDMClient, QStringLiteral("ShowAboutDialog"), ExceptionText(e));
    }
}
