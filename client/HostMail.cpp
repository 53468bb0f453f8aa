#include "client/HostMail.h"

#include "client/ClientConfiguration.h"
#include "client/uDMClient.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"

THostMail::THostMail(TDMClient &client) : THostPart(client.Unknown()) {}

void THostMail::SetComposer(std::unique_ptr<IMailComposer> component)
{
    m_composer = std::move(component);
}

void THostMail::ReadConfiguration(const TClientConfiguration &config)
{
    try {
        m_configuration = config.MailConfiguration();
        m_available = !m_configuration.value(QStringLiteral("smtpserver")).toString().trimmed().isEmpty();
    } catch (const std::exception &e) {
        AddToLog(llWarning, QStringLiteral("Main"), QStringLiteral("Unable to Initialize CDO:"), ExceptionText(e));
    }
}

void THostMail::Clear()
{
    m_configuration.clear();
    m_available = false;
}

void THostMail::ShowNewMessage()
{
    if (m_composer)
        m_composer->ShowNewMessage();
    else
        TDMClient::Missing(QStringLiteral("ShowNewMessage"));
}

void THostMail::SendSimpleEmail(const QStringList *recipients)
{
    if (!recipients || recipients->isEmpty())
        return;
    if (!m_composer) {
        TDMClient::Missing(QStringLiteral("SendSimpleEmail"));
        return;
    }
    try {
        m_composer->SendSimpleEmail(*recipients);
    } catch (const std::exception &e) {
        AddToLog(llSevere, TDMClient::kDMClient, QStringLiteral("SendSimpleEmail"), ExceptionText(e));
    }
}
