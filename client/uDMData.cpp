#include "client/uDMData.h"

#include "Quorva_Data_Service_Intf.h"
#include "contract/TDAProxyDataAdapter.h"
#include "dataaccess/TDACDSDataTable.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"
#include "remoting/ROHTTPChannel.h"

#include <QTimer>

namespace {

const QString kClient = QStringLiteral("DMClient");
const QString kData = QStringLiteral("DMDATA");
const QString kKey = QStringLiteral("SettingsKey");
const QString kValue = QStringLiteral("SettingsValue");

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

TDMData::TDMData(std::shared_ptr<TROMessage> message, std::shared_ptr<TROTransportChannel> channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_service(CoSettingsService::Create(message, channel))
    , m_adapter(std::make_unique<TDAProxyDataAdapter>(m_service))
    , m_settings(std::make_unique<TDACDSDataTable>(QStringLiteral("DASettings"), m_adapter.get()))
    , m_sendTimer(new QTimer(this))
    , m_userId(EmptyGUID)
{
    m_settings->ParamByName(QStringLiteral("UserID")).Value = m_userId;
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setInterval(SendDelay);
    connect(m_sendTimer, &QTimer::timeout, this, [this] {
        // Never inside another call of the channel: try again a little later.
        if (m_channel && m_channel->Busy())
            m_sendTimer->start();
        else
            Send(QStringLiteral("SendSettings"), TSettingsFailure::SettingsNotSent);
    });
}

TDMData::~TDMData() = default;

void TDMData::OpenForUser(const QString &userId)
{
    try {
        m_settings->Close();
        m_userId = userId;
        m_settings->ParamByName(QStringLiteral("UserID")).Value = userId;
        m_settings->Open();
        WentThrough(TSettingsFailure::SettingsNotRead);
    } catch (const std::exception &e) {
        Failed(TSettingsFailure::SettingsNotRead, QStringLiteral("OpenSettings"), QString(), e);
    }
}

void TDMData::Failed(TSettingsFailure failure, const QString &location, const QString &name, const std::exception &error)
{
    const bool ofSettings = failure == TSettingsFailure::SettingsNotSent || failure == TSettingsFailure::SettingsLost;
    AddToLog(llSevere, ofSettings ? kData : kClient, location, errorText(error));
    // Before a log-on there is no user's store to tell of.
    bool &told = m_told[std::size_t(failure)];
    if (told || !m_teller || m_userId == EmptyGUID)
        return;
    told = true;
    m_teller(failure, name, errorText(error));
}

void TDMData::EnsureOpen()
{
    if (!m_settings->GetActive()) {
        m_settings->Open();
        WentThrough(TSettingsFailure::SettingsNotRead);
    }
}

int TDMData::FindRow(const QString &key) const
{
    const int field = m_settings->FieldIndex(kKey);
    for (int row = 0; row < m_settings->GetRecordCount(); ++row)
        if (m_settings->ValueAt(row, field).toString() == key)
            return row;
    return -1;
}

QString TDMData::GetUserSetting(const QString &key, const QString &defaultValue)
{
    try {
        EnsureOpen();
        const int row = FindRow(key);
        if (row < 0)
            return defaultValue;
        return m_settings->ValueAt(row, m_settings->FieldIndex(kValue)).toString();
    } catch (const std::exception &e) {
        Failed(TSettingsFailure::SettingsNotRead, QStringLiteral("GetUserSetting"), key, e);
        return defaultValue;
    }
}

void TDMData::SetUserSetting(const QString &key, const QString &value)
{
    try {
        EnsureOpen();
        m_settings->Post();
        const int row = FindRow(key);
        if (row >= 0) {
            m_settings->SetRecNo(row);
            m_settings->Edit();
            m_settings->SetValue(kValue, value);
        } else {
            m_settings->Append();
            m_settings->SetValue(QStringLiteral("APPID"), m_applicationId);
            m_settings->SetValue(QStringLiteral("F_UserID"), m_userId);
            m_settings->SetValue(kKey, key);
            m_settings->SetValue(kValue, value);
            m_settings->SetValue(QStringLiteral("SystemSetting"), false);
        }
        m_settings->Post();
        WentThrough(TSettingsFailure::SettingNotKept);
        if (m_settings->HasChanges())
            m_sendTimer->start();
    } catch (const std::exception &e) {
        m_settings->Cancel();
        Failed(TSettingsFailure::SettingNotKept, QStringLiteral("SetUserSetting"), key, e);
    }
}

bool TDMData::HasPendingChanges() const
{
    return m_settings->GetActive() && (m_settings->HasChanges() || m_settings->GetState() != TDATableState::dsBrowse);
}

bool TDMData::Send(const QString &location, std::optional<TSettingsFailure> tell, QString *failure)
{
    if (!HasPendingChanges())
        return true;
    try {
        m_settings->Post();
        m_settings->ApplyUpdates();
        WentThrough(TSettingsFailure::SettingsNotSent);
        return true;
    } catch (const std::exception &e) {
        if (failure)
            *failure = errorText(e);
        if (tell)
            Failed(*tell, location, QString(), e);
        else
            AddToLog(llSevere, kData, location, errorText(e));
        return false;
    }
}

bool TDMData::SendChanges(QString *failure)
{
    m_sendTimer->stop();
    // The caller tells the planner.
    return Send(QStringLiteral("SendSettings"), std::nullopt, failure);
}

void TDMData::CloseDataset()
{
    m_sendTimer->stop();
    Send(QStringLiteral("CloseDataset"), TSettingsFailure::SettingsLost);
}

std::optional<QByteArray> TDMData::LoadUserBlob(const QString &name)
{
    try {
        const std::unique_ptr<TROBinaryMemoryStream> blob = m_service->LoadBlobSetting(m_applicationId, m_userId, name);
        WentThrough(TSettingsFailure::LayoutNotLoaded);
        if (!blob)
            return std::nullopt;
        return blob->Bytes();
    } catch (const std::exception &e) {
        Failed(TSettingsFailure::LayoutNotLoaded, QStringLiteral("LoadUserBlob"), name, e);
        return std::nullopt;
    }
}

void TDMData::SaveUserBlob(const QString &name, const QByteArray *stream)
{
    if (!stream)
        return;
    try {
        const TROBinaryMemoryStream data(*stream);
        m_service->SaveBlobSetting(m_applicationId, m_userId, name, &data);
        WentThrough(TSettingsFailure::LayoutNotSaved);
    } catch (const std::exception &e) {
        Failed(TSettingsFailure::LayoutNotSaved, QStringLiteral("SaveUserBlob"), name, e);
    }
}

bool TDMData::ClearUserSetting(const QString &name)
{
    try {
        const bool cleared = m_service->ClearBlobSetting(m_applicationId, m_userId, name);
        WentThrough(TSettingsFailure::LayoutNotCleared);
        return cleared;
    } catch (const std::exception &e) {
        Failed(TSettingsFailure::LayoutNotCleared, QStringLiteral("ClearUserSetting"), name, e);
        return false;
    }
}
