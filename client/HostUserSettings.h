// The logged-on user's settings and layout blobs as the host and its plug-ins read and write them
// (kept on the server by the settings module TDMData), and the export and import of settings
// through the visual plug-in "plgTransport" when a module has it.
#pragma once

#include "client/HostPart.h"
#include "client/api/HostInterfaces.h"

class TDMClient;

class THostUserSettings final
    : public THostPart<Quorva::ISettings, Quorva::IUserSettingsStore, Quorva::ITransportHost>
{
public:
    explicit THostUserSettings(TDMClient &client);

    // --- Quorva::ISettings ------------------------------------------------------------------------
    QString GetUserSetting(const QString &key, const QString &defaultValue) override;
    void SetUserSetting(const QString &key, const QString &value) override;
    std::optional<QByteArray> LoadUserBlob(const QString &name) override;
    void SaveUserBlob(const QString &name, const QByteArray *stream) override;
    bool ClearUserSetting(const QString &name) override;

    // --- Quorva::IUserSettingsStore ---------------------------------------------------------------
    bool StoreUserSettings(QString &failure) override;

    // --- Quorva::ITransportHost -------------------------------------------------------------------
    // Both run "plgTransport" modally; without it they do nothing.
    void ExportSettings() override;
    void ImportSettings() override;

private:
    void RunTransport();

    TDMClient &m_client;
};
