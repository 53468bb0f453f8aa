// The host's mail for itself and its plug-ins: the mail configuration of "Settings.ini", whether
// mail is set up, the composer and simple mail to a list of addresses (both through the mail
// component, IMailComposer). Sending errors are logged, never raised to the plug-in.
#pragma once

#include "client/HostComponents.h"
#include "client/HostPart.h"
#include "client/api/HostInterfaces.h"

#include <QVariantMap>

#include <memory>

class TClientConfiguration;
class TDMClient;

class THostMail final : public THostPart<Quorva::IEmailHost>
{
public:
    explicit THostMail(TDMClient &client);

    void SetComposer(std::unique_ptr<IMailComposer> component);
    // Mail counts as set up once the configuration names an SMTP server; a configuration that
    // cannot be read leaves mail off, with a Warning line.
    void ReadConfiguration(const TClientConfiguration &config);
    void Clear();

    // --- Quorva::IEmailHost -----------------------------------------------------------------------
    QVariant GetCDOConfiguration() override { return m_configuration; }
    void ShowNewMessage() override;
    void SendSimpleEmail(const QStringList *recipients) override;
    bool IsMailAvailable() override { return m_available; }

private:
    QVariantMap m_configuration;
    bool m_available = false;
    std::unique_ptr<IMailComposer> m_composer;
};
