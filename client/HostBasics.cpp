#include "client/HostBasics.h"

#include "client/uDMClient.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uResourceHandler.h"

THostBasics::THostBasics(TDMClient &client) : THostPart(client.Unknown()), m_client(client) {}

void THostBasics::WriteLog(quint8 level, const QString &sender, const QString &location, const QString &message)
{
    AddToLog(level, sender, location, message);
}

TvoUser *THostBasics::GetCurrentUser()
{
    return m_client.User();
}

void THostBasics::GetResourceText(int number, bool emptyIfMissing, QString &text)
{
    if (TVOResourceHandler *const language = m_client.LanguageHandler())
        text = language->GetString(number, emptyIfMissing);
}
