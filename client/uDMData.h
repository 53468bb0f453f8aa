// The settings module: the logged-on user's key-value settings in the client table "DASettings"
// (read once per log-on, written locally, sent to the server soon after each write and again at
// shutdown, so that a crash loses nothing), and the user's layout blobs, which go straight to the
// settings service on each call. Reads never fail: they fall back to the caller's default (a grid
// keeps its designed layout). A failure is logged and told to the planner through the teller, once
// until the same kind of work goes through again, so that a server that refuses every layout
// of a view does not ask for one answer per grid.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ISettingsService;
class QTimer;
class TDACDSDataTable;
class TDAProxyDataAdapter;
class TROMessage;
class TROTransportChannel;

// What of the user's store failed.
enum class TSettingsFailure {
    LayoutNotLoaded,
    LayoutNotSaved,
    LayoutNotCleared,
    SettingsNotRead,
    SettingNotKept,  // a write that did not reach the local rows
    SettingsNotSent, // sent again with the next write and at shutdown
    SettingsLost,    // at shutdown
};
constexpr int kSettingsFailureKinds = int(TSettingsFailure::SettingsLost) + 1;

class TDMData : public QObject
{
    Q_OBJECT
public:
    // Tells the planner of a failure: the layout or setting it concerns (empty for the settings
    // as a whole) and the reason in the server's words.
    using FailureTeller = std::function<void(TSettingsFailure failure, const QString &name, const QString &reason)>;

    // How long after a write its change goes to the server; further writes in that time join it.
    static constexpr std::chrono::milliseconds SendDelay{1000};

    TDMData(std::shared_ptr<TROMessage> message, std::shared_ptr<TROTransportChannel> channel,
            QObject *parent = nullptr);
    ~TDMData() override;

    // The application id the rows and blobs are kept under.
    void SetApplicationID(const QString &id) { m_applicationId = id; }
    QString ApplicationID() const { return m_applicationId; }
    QString UserID() const { return m_userId; }
    // At each log-on: the user's rows are fetched afresh.
    void OpenForUser(const QString &userId);

    QString GetUserSetting(const QString &key, const QString &defaultValue);
    void SetUserSetting(const QString &key, const QString &value);
    std::optional<QByteArray> LoadUserBlob(const QString &name);
    void SaveUserBlob(const QString &name, const QByteArray *stream);
    bool ClearUserSetting(const QString &name);

    // Sends what is pending now; false (logged, and the reason in failure) when the server did
    // not take it: it stays pending.
    bool SendChanges(QString *failure = nullptr);
    // At shutdown: the pending edit is posted and every change sent.
    void CloseDataset();
    bool HasPendingChanges() const;

    TDACDSDataTable &DASettings() const { return *m_settings; }
    void SetFailureTeller(FailureTeller teller) { m_teller = std::move(teller); }

private:
    int FindRow(const QString &key) const;
    void EnsureOpen();
    // Sends what is pending; a failure is logged under location and told as tell, if given.
    bool Send(const QString &location, std::optional<TSettingsFailure> tell, QString *failure = nullptr);
    // Logs the failure under location; tells it unless its kind was told and has not gone
    // through since.
    void Failed(TSettingsFailure failure, const QString &location, const QString &name, const std::exception &error);
    void WentThrough(TSettingsFailure kind) { m_told[std::size_t(kind)] = false; }

    std::shared_ptr<TROTransportChannel> m_channel;
    std::shared_ptr<ISettingsService> m_service;
    std::unique_ptr<TDAProxyDataAdapter> m_adapter;
    std::unique_ptr<TDACDSDataTable> m_settings;
    QTimer *m_sendTimer;
    QString m_applicationId = QStringLiteral("A01");
    QString m_userId;
    FailureTeller m_teller;
    std::array<bool, kSettingsFailureKinds> m_told{};
};
