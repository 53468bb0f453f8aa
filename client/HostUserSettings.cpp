#include "client/HostUserSettings.h"

#include "client/uDMClient.h"
#include "client/uDMData.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"

namespace {

const QString kTransportPlugin = QStringLiteral("plgTransport");

} // namespace

THostUserSettings::THostUserSettings(TDMClient &client) : THostPart(client.Unknown()), m_client(client) {}

QString THostUserSettings::GetUserSetting(const QString &key, const QString &defaultValue)
{
    TDMData *const data = m_client.DMData();
    return data ? data->GetUserSetting(key, defaultValue) : defaultValue;
}

void THostUserSettings::SetUserSetting(const QString &key, const QString &value)
{
    // Copies of the plug-in's texts: a literal of a module lives in the module's own memory, and
    // the settings go to the server only after the modules are unloaded.
    const auto owned = [](const QString &text) { return text.isNull() ? QString() : QString(text.constData(), text.size()); };
    if (TDMData *const data = m_client.DMData())
        data->SetUserSetting(owned(key), owned(value));
}

bool THostUserSettings::StoreUserSettings(QString &failure)
{
    TDMData *const data = m_client.DMData();
    return !data || data->SendChanges(&failure);
}

std::optional<QByteArray> THostUserSettings::LoadUserBlob(const QString &name)
{
    TDMData *const data = m_client.DMData();
    return data ? data->LoadUserBlob(name) : std::nullopt;
}

void THostUserSettings::SaveUserBlob(const QString &name, const QByteArray *stream)
{
    if (TDMData *const data = m_client.DMData())
        data->SaveUserBlob(name, stream);
}

bool THostUserSettings::ClearUserSetting(const QString &name)
{
    TDMData *const data = m_client.DMData();
    return data && data->ClearUserSetting(name);
}

void THostUserSettings::ExportSettings()
{
    RunTransport();
}

void THostUserSettings::ImportSettings()
{
    RunTransport();
}

// The plug-in is not told the direction: it asks its user.
void THostUserSettings::RunTransport()
{
    try {
        m_client.RunModalPlugin(kTransportPlugin, false);
    } catch (const std::exception &e) {
        AddToLog(llSevere, TDMClient::kDMClient, QStringLiteral("doTransport"), ExceptionText(e));
    }
}
