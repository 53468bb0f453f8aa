// What every plug-in asks of the host, small and often: a line in the session log, the logged-on
// user, and the host's language texts. The user and the texts stay the host's; once its language
// handler is gone a text is left as the plug-in passed it.
#pragma once

#include "client/HostPart.h"
#include "client/api/HostInterfaces.h"

class TDMClient;

class THostBasics final : public THostPart<Quorva::IHostLog, Quorva::IUserHost, Quorva::ILanguageHost>
{
public:
    explicit THostBasics(TDMClient &client);

    void WriteLog(quint8 level, const QString &sender, const QString &location, const QString &message) override;
    TvoUser *GetCurrentUser() override;
    void GetResourceText(int number, bool emptyIfMissing, QString &text) override;

private:
    TDMClient &m_client;
};
