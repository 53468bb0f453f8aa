// The data server's central data module: reads "Settings.ini", opens and patches the database,
// switches on discovery and the HTTP server, and holds what the services share (connection
// manager, event repository, language texts, report folder, the scheduler's two flags).
// One instance per process, reached by the services through DMServer.
#pragma once

#include "foundation/uCommon.h"
#include "foundation/uResourceHandler.h"
#include "pgdriver/uDAADODriver.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class IDAConnection;
class QNetworkAccessManager;
class QTimer;
class TDAConnectionManager;
class TRODiscoveryServer;
class TROHTTPServer;
class TROInMemoryEventRepository;
class TROInMemorySessionManager;
class UpdateFiles;

class TDMServer : public QObject
{
    Q_OBJECT
public:
    // programFolder: where the settings file, language module, reports and backups are; the
    // program's own folder unless a test names another.
    explicit TDMServer(const QString &programFolder = QString(), QObject *owner = nullptr);
    ~TDMServer() override;

    // Raises std::runtime_error with the settings file, language module or report folder that is missing.
    void LoadConfiguration();
    // True when start-up failed (already logged).
    bool InitializeServer();
    // The shut-down's first step: the database work of the requests in service is cancelled,
    // every later statement fails, and the HTTP server stops, waiting at most that long for
    // its requests. False (logged) when some still ran: they run on with this module, which must
    // then outlive them; the process is to end without freeing it.
    bool StopServing(std::chrono::milliseconds wait);

    QString GetText(int number) const;
    void AutoBackup();
    void CreateBackup();
    void tmrWebCheckTimer();
    void StartConfigurator();
    // The highest version above the client's whose folder the server can send: a folder that
    // leads outside "Updates", holds a file or folder it cannot read, or whose files would pass
    // the reply limit is left out, with one Warning line naming it and why.
    bool CheckClientUpdate(const QString &appId, const QString &clientVersion, QString &newVersion) const;
    // No list when the version names no direct sub-folder of "Updates" (by its version, any
    // spelling of it) or one that cannot be sent. Each file carries its size.
    std::unique_ptr<UpdateFiles> GetUpdateFiles(const QString &version) const;
    QString GetServerVersionText() const { return ServerVersion; }
    QString GetLocalIPAddress() const;
    static QString FormatSQLDate(const QDate &date);
    static QString QuoteSQLText(const QString &text);
    // "Server", "Database" and "UserID" items become the provider's "Data Source", "Initial
    // Catalog" and "User ID"; every other item, and every value, keeps its place and text. A
    // quoted value is one value, whatever it holds ("p;Database=q" stays a password).
    static QString NormalizeConnectionString(const QString &connectionString);
    // The connection string with the value of its password item hidden, for log lines.
    static QString MaskPassword(const QString &connectionString);

    QString ProgramFolder() const { return m_programFolder; }
    QString ReportPath() const { return m_reportPath; }
    QString DataType() const { return m_dataType; }
    TvoLocalConfigFile *ConfigFile() const { return m_configFile.get(); }
    TDAConnectionManager &ConnectionManager() const { return *m_connectionManager; }
    TROInMemoryEventRepository &EventRepository() const { return *m_eventRepository; }
    TROInMemorySessionManager &SessionManager() const { return *m_sessionManager; }
    // The settings as start-up reads them, each with its default when the key is missing. A
    // port that is written but no whole number from 1 to 65535 throws, naming key and value.
    int ConfiguredHttpPort() const;
    int ConfiguredDiscoveryPort() const;
    bool ConfiguredDiscovery() const;
    int HttpPort() const;
    int DiscoveryPort() const;
    bool WebCheckActive() const;

    // The patch ladder run inside the start-up transaction; tests may put another in its place.
    using PatchLadder = std::function<bool(IDAConnection &connection)>;
    void SetPatchLadder(PatchLadder ladder) { m_patchLadder = std::move(ladder); }

    // Below the program folder: the packed copies of the client updates it sends.
    static inline const QString PackedUpdatesFolder = QStringLiteral("UpdateCache");

    QString ServerVersion;
    // Shared by request threads: each access is one atomic read or write. A run's start (the
    // running flag taken and a stop from before it dropped) and a stop request are each one step
    // under FAutoScheduleFlags, so a stop asked once a run holds the flag is never dropped by
    // that run's start; the run reads and clears the stop flag without it.
    std::atomic<bool> FAutoScheduleRunning{false};
    std::atomic<bool> FStopAutoSchedule{false};
    std::mutex FAutoScheduleFlags;

private:
    void CheckUpdateServer();
    // The version folders below updates, each version once, highest first: (version, name).
    std::vector<std::pair<QString, QString>> VersionFolders(const QString &updates) const;
    // The files of one version folder as its download sends them; none when it cannot be sent.
    std::unique_ptr<UpdateFiles> ListUpdate(const QString &updates, const QString &name, const QString &context) const;
    // A Warning line for what is not served, once while it stays as it is.
    void WarnOnce(const QString &context, const QString &path, const QString &why) const;
    QString SettingsPath() const;
    int ConfiguredPort(const QString &section, int defaultPort) const;

    TDAADODriver m_driver;
    QString m_programFolder;
    std::unique_ptr<TvoLocalConfigFile> m_configFile;
    std::unique_ptr<TVOResourceHandler> m_languageTexts;
    QString m_dataType;
    QString m_reportPath;
    std::unique_ptr<IDAConnection> m_connection;
    std::unique_ptr<TDAConnectionManager> m_connectionManager;
    std::unique_ptr<TROInMemorySessionManager> m_sessionManager;
    std::unique_ptr<TROInMemoryEventRepository> m_eventRepository;
    std::unique_ptr<TROHTTPServer> m_httpServer;
    TRODiscoveryServer *m_discovery = nullptr;
    QTimer *m_webCheck = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    PatchLadder m_patchLadder;
    bool m_usageReportSkippedLogged = false;
    mutable std::mutex m_warnedMutex;
    mutable QHash<QString, QString> m_warned;
};

// The process's data module; set while it exists.
extern TDMServer *DMServer;
