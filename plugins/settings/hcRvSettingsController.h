// The entry object of the settings module: answers the host's navigation-bar questions (only a
// user holding every right sees the item), owns the data module and the language texts, and is
// the one gateway through which the settings view reaches the host.
#pragma once

#include "client/api/ModuleKit.h"

#include <QPixmap>
#include <QVariant>

#include <memory>

class TDASettings;
class TvoUser;

class TRvSettingsController : public TQorModuleController<Quorva::INavBarPluginCtrl>
{
public:
    static inline const QString SettingsPlugin = QStringLiteral("plgSystemSettings");
    static inline const QString UserSettingsPlugin = QStringLiteral("plgUserSettings");
    static inline const QString WebSite = QStringLiteral("https://www.orbek.com/kestrova/");

    TRvSettingsController();
    ~TRvSettingsController() override;

    // INavBarPluginCtrl
    int GetRequiredRights() override { return 0x7FFFFFFF; }
    void GetCaption(const QString &pluginName, QString &caption) override;
    int GetGroupIndex(const QString &) override { return 2; }
    QPixmap GetBitmap(const QString &pluginName) override;

    TDASettings &Data() const { return *m_data; }
    bool HasTexts() const { return LanguageModule() != nullptr; }

    // Empty while no language module is loaded.
    QString GetText(int number) const;
    QString GetHTML(int number) const;
    // The logged-on user (the host's object), null while there is none.
    TvoUser *GetCurrentUser() const;
    QString GetUserSetting(const QString &key, const QString &defaultValue) const;
    void SetUserSetting(const QString &key, const QString &value) const;
    // False when the host has no settings or the setting was not there.
    bool ClearUserSetting(const QString &key) const;
    // Has the host send the settings written so far now; raises with the reason when the server
    // did not take them (they stay to be sent again). A host that cannot be asked sends them itself.
    void StoreUserSettings() const;
    // The host's report chooser for the category at the page.
    void ShowReport(const QString &category, int pageIndex) const;
    // The host's mail configuration; invalid while the host has none or cannot read it.
    QVariant GetCDOConfiguration() const;
    bool IsMailAvailable() const;
    void ShowHelp(const QString &keyword) const;

protected:
    void OnCreate() override;
    void ConnectData(Quorva::IROHostConnection &connection) override;
    void DisconnectData() override;
    void OnDestroy() override;

private:
    std::unique_ptr<TDASettings> m_data;
};
