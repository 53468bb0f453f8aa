#include "plugins/settings/uDASettings.h"

#include "plugins/settings/hcRvSettingsController.h"
#include "plugins/settings/uSettingsRules.h"

#include "Quorva_Data_Service_Intf.h"
#include "dataaccess/DAException.h"
#include "dataaccess/DARowStamp.h"
#include "foundation/uCommon.h"

namespace {

const QString kNotConnected = QStringLiteral("The settings module is not connected to a server");

// The list text the server's deletions take: each id followed by a line break.
QString IdList(const QStringList &ids)
{
    QString list;
    for (const QString &id : ids)
        list += id + QStringLiteral("\r\n");
    return list;
}

} // namespace

TDASettings::TDASettings(TRvSettingsController &controller)
    : m_resourceAdapter(kNotConnected)
    , m_settingsAdapter(kNotConnected)
    , Users(QStringLiteral("tblUsers"), &m_settingsAdapter)
    , UserLevels(QStringLiteral("UserLevels"), &m_settingsAdapter)
    , tblHistoryDate(QStringLiteral("DA_HistoryDate"), &m_settingsAdapter)
    , Locations(QStringLiteral("Locations"), &m_resourceAdapter)
    , LiturgyTemplates(QStringLiteral("LiturgyTemplates"), &m_resourceAdapter)
    , MinistryFunctions(QStringLiteral("MinistryFunctions"), &m_resourceAdapter)
    , MinistryTemplates(QStringLiteral("MinistryTemplates"), &m_resourceAdapter)
    , LnkMinistryTemplateToMinistryFunction(QStringLiteral("LnkMinistryTemplateToMinistryFunction"), &m_resourceAdapter)
    , DAEventColors(QStringLiteral("DAEventColors"), &m_resourceAdapter)
    , m_controller(controller)
{
    BindStamps();
}

TDASettings::~TDASettings() = default;

void TDASettings::Connect(std::shared_ptr<TROMessage> message, std::shared_ptr<TROTransportChannel> channel)
{
    if (!message || !channel) {
        Disconnect();
        return;
    }
    m_resources = CoResourceService::Create(message, channel);
    m_settings = CoSettingsService::Create(message, channel);
    m_resourceAdapter.SetService(m_resources);
    m_settingsAdapter.SetService(m_settings);
}

void TDASettings::Disconnect()
{
    m_resourceAdapter.SetService(nullptr);
    m_settingsAdapter.SetService(nullptr);
    m_resources.reset();
    m_settings.reset();
}

std::shared_ptr<IResourceService> TDASettings::ResourceService() const
{
    if (!m_resources)
        throw EDAException(kNotConnected);
    return m_resources;
}

std::shared_ptr<ISettingsService> TDASettings::SettingsService() const
{
    if (!m_settings)
        throw EDAException(kNotConnected);
    return m_settings;
}

void TDASettings::OpenTable(TDACDSDataTable &table)
{
    table.Open();
    if (&table == &Locations || &table == &MinistryFunctions || &table == &MinistryTemplates)
        SettingsRules::RenumberSort(table);
}

bool TDASettings::DeleteMinistryFunctions(const QStringList &ids)
{
    return ResourceService()->DeleteMinistryFunctions(IdList(ids));
}

bool TDASettings::DeleteUser(const QStringList &ids)
{
    return SettingsService()->DeleteUser(IdList(ids));
}

QString TDASettings::UserID() const
{
    const TvoUser *user = m_controller.GetCurrentUser();
    return user ? user->UserID : EmptyGUID;
}

void TDASettings::BindStamps()
{
    Locations.OnAfterInsert = [this](TDACDSDataTable &t) {
        DAStampNewRow(t, QStringLiteral("PK_LocationID"), TDANewRowStamp::CreatedAndModified, UserID());
    };
    MinistryFunctions.OnAfterInsert = [this](TDACDSDataTable &t) {
        DAStampNewRow(t, QStringLiteral("PK_MinistryFunctionID"), TDANewRowStamp::CreatedAndModified, UserID());
        t.SetValue(QStringLiteral("AllowDuplicate"), false);
    };
    MinistryTemplates.OnAfterInsert = [this](TDACDSDataTable &t) {
        DAStampNewRow(t, QStringLiteral("PK_MinistryTemplateID"), TDANewRowStamp::Created, UserID());
    };
    LiturgyTemplates.OnAfterInsert = [this](TDACDSDataTable &t) {
        DAStampNewRow(t, QStringLiteral("PK_LiturgyTemplateID"), TDANewRowStamp::Created, UserID());
    };
    LnkMinistryTemplateToMinistryFunction.OnAfterInsert = [](TDACDSDataTable &t) {
        DAStampNewRow(t, QStringLiteral("PK_LinkID"), TDANewRowStamp::Key);
    };
    Users.OnAfterInsert = [this](TDACDSDataTable &t) {
        DAStampNewRow(t, QStringLiteral("PK_UserID"), TDANewRowStamp::CreatedAndModified, UserID());
        t.SetValue(QStringLiteral("F_Userlevel"), UserLevelID);
        // No password until one is set: an empty text would be stored as the hash of an empty
        // password, and NULL is what the server keeps as "none given".
        t.SetValue(QStringLiteral("LogonPassword"), QVariant());
        t.SetValue(QStringLiteral("UseInteractiveLogon"), false);
    };
    for (TDACDSDataTable *table : {&Locations, &MinistryFunctions, &MinistryTemplates, &LiturgyTemplates, &Users})
        table->OnAfterEdit = [this](TDACDSDataTable &t) { DAStampChangedRow(t, UserID()); };
}
