// The centre of the client host: it owns the server channels, the discovery client, the plug-in
// module manager, the event receiver, the current user and the settings, runs the start-up and
// takes the server's events. What plug-ins ask of it, its parts answer, one per family (HostPart.h).
// Everything runs on the GUI thread. Operations whose window is a piece of its own go through the
// components of HostComponents.h; while one is missing, the operation logs one Warning line and
// answers as it does when it fails.
#pragma once

#include "client/ClientConfiguration.h"
#include "client/HostComponents.h"
#include "client/api/HostInterfaces.h"
#include "client/api/PluginInterfaces.h"
#include "client/uxBaseForm.h"
#include "remoting/RemotingLimits.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>

class QTimer;
class TAutoScheduleFollower;
class TBasePlugin;
class TDAQuorva;
class TDMData;
enum class TSettingsFailure;
class THostBasics;
class THostDocuments;
class THostMail;
class THostSearchAndReports;
class THostUserSettings;
class THostWindowFacade;
class THYModuleManager;
class TQorPluginManager;
class TRODiscoveryClient;
class TROEventReceiver;
class TROHTTPChannel;
class TROMessage;
class TVOResourceHandler;

// One server found by discovery: the list text ("http://" host ":" port) and its record
// (URL with "/BIN", version, port, resolved host name).
struct TDiscoveredServer
{
    QString Text;
    TFieldID Record;
};

class TDMClient : public QObject,
                  public Quorva::IAutoScheduleRunner,
                  public Quorva::IAutoScheduleEvent_Writer,
                  public Quorva::IClientPopupEvent_Writer
{
    Q_OBJECT
public:
    // The sender of the data module's log lines; its parts speak for it too.
    static inline const QString kDMClient = QStringLiteral("DMClient");
    // Logs that the operation has no component in this build.
    static void Missing(const QString &operation);

    // CheckForUpdate answers.
    static constexpr int UpdateWaiting = 3;
    static constexpr int NoUpdate = 4;
    // The program every client update is handed to, in the program folder.
    static inline const QString UpdaterName = QStringLiteral("Update");
    static inline const QString DefaultServerURL = QStringLiteral("http://localhost:8099/BIN");
    // How often one call is sent again on the main and the events channel.
    static constexpr int MainChannelRetries = 3;
    static constexpr int EventsChannelRetries = 3;
    // A probe that has no answer by then counts as a server that does not answer.
    static constexpr std::chrono::seconds ProbeTimeout{5};
    // How long each call of the start-up and the log-on waits for its answer on the main
    // channel (RemotingLimits::kStartupCallTimeout unless a test sets it).
    std::chrono::milliseconds StartupCallTimeout() const { return m_startupCallTimeout; }
    void SetStartupCallTimeout(std::chrono::milliseconds timeout) { m_startupCallTimeout = timeout; }
    static constexpr int AutoScheduleDelayMs = 100;
    static constexpr int EventPollIntervalMs = 750;
    // How soon the plug-ins are told of a new log-on or a scheduling run's end, and told again
    // while a call or a dialog still waits.
    static constexpr int LoggedOnAgainDelayMs = 50;

    // Creates the user, the discovered-server list, the plug-in manager, the settings module
    // and the language handler. programPath: the program file, beside which everything lives.
    explicit TDMClient(const QString &programPath, QObject *parent = nullptr);
    // Lets the plug-ins go before the data module they ask things of.
    ~TDMClient() override;

    // --- components -------------------------------------------------------------------------
    std::shared_ptr<TROHTTPChannel> ROHTTP() const { return m_ROHTTP; }
    std::shared_ptr<TROHTTPChannel> ROHTTPEvents() const { return m_ROHTTPEvents; }
    std::shared_ptr<TROHTTPChannel> ROProbeHTP() const { return m_ROProbeHTP; }
    std::shared_ptr<TROMessage> ROBinMgs() const { return m_ROBinMgs; }
    TRODiscoveryClient *RODiscoveryClient() const { return m_RODiscoveryClient; }
    TROEventReceiver *ROEventReceiver() const { return m_ROEventReceiver; }
    THYModuleManager &HYROMgr() const { return *m_HYROMgr; }
    // Null once the plug-ins are unloaded.
    TQorPluginManager *PluginManager() const { return m_pluginManager.get(); }
    TDMData *DMData() const { return m_data.get(); }
    TDAQuorva *DAQuorva() const { return m_daQuorva.get(); }
    TVOResourceHandler *LanguageHandler() const { return m_language.get(); }
    QTimer *tmrAutoSchedule() const;
    TxBaseForm *SplashForm() const { return m_splashForm.get(); }
    const TClientConfiguration &Configuration() const { return m_config; }
    // The session every channel of this data module speaks for: the program's own unless set,
    // so that two data modules in one process stay two clients to the server.
    QUuid SessionID() const;
    void SetSessionID(const QUuid &id);
    // A channel of its own on the main channel's server and session, for a call that must leave
    // the main channel free (a scheduling run, its stop).
    std::shared_ptr<TROHTTPChannel> CreateAutoScheduleChannel();

    // --- state ------------------------------------------------------------------------------
    QString ApplicationID() const { return m_applicationId; }
    QString OwnVersion() const { return m_ownVersion; }
    // The higher of the program's own version and the one the updater recorded.
    QString InstalledVersion() const;
    QString LoadedModules() const { return m_loadedModules; }
    QString PluginsFolder() const { return m_pluginsFolder; }
    QString ReportFolder() const { return m_reportFolder; }
    bool UseDiscovery() const { return m_useDiscovery; }
    QString CurrentServerURL() const { return m_currentServerURL; }
    void SetCurrentServerURL(const QString &url) { m_currentServerURL = url; }
    QList<TDiscoveredServer> &DiscoveredServers() { return m_discoveredServers; }
    TvoUser *User() const { return m_user.get(); }
    bool AutoScheduleRunning() const;
    // The language text of that number: every caption and message of the host comes from here.
    QString GetText(int number, bool emptyIfMissing = false) const;
    // The status bar's texts: text 300 and the version (with " SP " and the service pack when
    // there is one), and the server's URL followed by text 301.
    QString GetVersionText() const;
    QString GetServerStatusText() const;
    // The what's-new page of this version (<program folder><version>.html), unless the user
    // asked not to see it again.
    void ShowWhatsNew();

    // --- components made elsewhere ------------------------------------------------------------
    // The main window is the caller's; the others become the data module's.
    void SetMainWindow(IQuorvaMainWindow *window) { m_mainWindow = window; }
    IQuorvaMainWindow *MainWindow() const { return m_mainWindow; }
    void SetServerConnector(std::unique_ptr<IServerConnector> component);
    void SetLogOnSteps(std::unique_ptr<ILogOnSteps> component);
    void SetSearchDialog(std::unique_ptr<ISearchDialog> component);
    void SetReportChooser(std::unique_ptr<IReportChooser> component);
    void SetMailComposer(std::unique_ptr<IMailComposer> component);
    void SetPopupNotifier(std::unique_ptr<IPopupNotifier> component);
    void SetServerProgressFactory(std::unique_ptr<IServerProgressFactory> component);

    // --- start-up and shut-down ---------------------------------------------------------------
    // Raises "Missing plugins folder!" when the plug-ins folder does not exist, and the language
    // handler's error when the language module is missing.
    void ReadConfiguration();
    void CreateDataAccessModule();
    // How many modules loaded; 0 (logged) on an error.
    int LoadHydraModules();
    void UnLoadHydraModules();
    TBasePlugin *FindPlugin(const QString &name) const;
    void LoadSplash();
    void ShowSplash();
    void UpdateSplash(const QString &text);
    void UnloadSplash();
    int ConnectToServer();
    // Where this user cannot write the program folder, a waiting update is told and logged and
    // the start goes on without it. So it does when the offer is one this user's client handed
    // to the updater before and still finds offered: that update could not be installed, which
    // is told once (the session log says why); it is tried again once the server offers another.
    int CheckForUpdate();
    // Starts the updater with the main channel's URL, the application id, the program path and
    // the program's own arguments, with which the updater starts it again.
    bool StartUpdater();
    int CheckInitialSetup();
    bool RunInitialSetup();
    int ProcessLogon();
    // Called by the log-on once the server accepted the user: the user's settings are read.
    void SetLoggedOnUser(const QString &userId, const QString &userName, int userLevel);
    // The main channel's answer to a call the server refused for a session it does not know:
    // the user logs on again; true when the call may go once more. The plug-ins then read their
    // rows again, once no call waits any more.
    bool SessionLost(const QString &error);
    void ConnectEventHandler();
    void DisConnectEventHandler();
    void CloseDatamodule();

    // Runs a visual plug-in in a modal borderless host window (800 by 570) owned by the main
    // window and answers what an initial-setup wizard left in it; nothing when no module has it.
    std::optional<TxBaseForm::TInitialSetupResults> RunModalPlugin(const QString &pluginName, bool screenCentred);

    // --- what plug-ins are offered, by family ---------------------------------------------------
    THostWindowFacade &WindowFacade() const { return *m_windowFacade; }
    THostDocuments &Documents() const { return *m_documents; }
    THostBasics &Basics() const { return *m_basics; }
    THostUserSettings &UserSettings() const { return *m_userSettings; }
    THostMail &Mail() const { return *m_mail; }
    THostSearchAndReports &SearchAndReports() const { return *m_searchAndReports; }
    // The host as each of its parts answers for it: one query and one count of references.
    IQorUnknown &Unknown() { return *static_cast<Quorva::IAutoScheduleRunner *>(this); }

    // --- IQorUnknown --------------------------------------------------------------------------
    // Each interface is answered by the part of its family; the look of windows by the main window.
    bool queryInterface(const QUuid &id, void **object) override;
    int addRef() override { return ++m_references; }
    int release() override { return --m_references; }

    // --- the log-on choices (Quorva::IHostApplication's first four operations) ------------------------
    bool GetUseWindowsLogon() const { return m_useWindowsLogon; }
    // A user's change of the choice: kept in the registry store at once for the next start.
    void SetUseWindowsLogon(bool value);
    // The session's flag alone, as read from the store at log-on: nothing is written.
    void SetSessionWindowsLogon(bool value) { m_useWindowsLogon = value; }
    bool GetAlwaysUsePreferredServer() const;
    void SetAlwaysUsePreferredServer(bool value);

    // --- Quorva::IAutoScheduleRunner ------------------------------------------------------------------
    void RunAutoScheduleWithProgress(const QStringList &templateIds, const QStringList &ministryFunctionIds,
                                     const QDateTime &fromDate, const QDateTime &toDate) override;

    // --- server events ------------------------------------------------------------------------
    void OnAutoScheduleProgress(qint32 APosition, qint32 AMax) override;
    void OnAutoScheduleBegin() override;
    void OnAutoScheduleEnd() override;
    void OnNewPopup(const QString &ToUser, const QString &Title, const QString &Text, qint32 EventType) override;

private:
    class TEventSink;

    void HYROMgrBeforeLoadModule(const QString &fileName);
    void HYROMgrLoadModuleError(const QString &message);

    TClientConfiguration m_config;
    std::shared_ptr<TROMessage> m_ROBinMgs;
    std::shared_ptr<TROHTTPChannel> m_ROHTTP;
    std::shared_ptr<TROHTTPChannel> m_ROHTTPEvents;
    std::shared_ptr<TROHTTPChannel> m_ROProbeHTP;
    TRODiscoveryClient *m_RODiscoveryClient;
    TROEventReceiver *m_ROEventReceiver;
    std::unique_ptr<TEventSink> m_eventSink;
    std::unique_ptr<THYModuleManager> m_HYROMgr;
    std::unique_ptr<TQorPluginManager> m_pluginManager;

    std::unique_ptr<TvoUser> m_user;
    std::unique_ptr<TDMData> m_data;
    std::unique_ptr<TDAQuorva> m_daQuorva;
    std::unique_ptr<TVOResourceHandler> m_language;
    QList<TDiscoveredServer> m_discoveredServers;

    QString m_applicationId = QStringLiteral("A01");
    // The version the last update check found waiting, for the updater.
    QString m_offeredUpdate;
    QString m_ownVersion;
    QString m_loadedModules;
    QString m_pluginsFolder;
    QString m_reportFolder;
    QString m_currentServerURL;
    bool m_useDiscovery = true;
    std::chrono::milliseconds m_startupCallTimeout = RemotingLimits::kStartupCallTimeout;
    bool m_useWindowsLogon = false;
    bool m_eventsConnectionLost = false;
    bool m_loggingOnAgain = false;
    // Tells the plug-ins what is pending for them (a new log-on, a run's end) once no call and
    // no dialog waits; until then it looks again.
    void TellPluginsOnceIdle();
    void Pending(bool &flag);
    // A failure of the user's settings or layouts on the server, in the planner's words.
    void TellSettingsFailure(TSettingsFailure failure, const QString &name, const QString &reason);
    // The user declined the log-on that a refused poll asked for.
    bool m_pollLogOnDeclined = false;
    // The plug-ins are still to be told of a new log-on.
    bool m_loggedOnAgainPending = false;
    // The plug-ins are still to be told that a scheduling run ended.
    bool m_runEndedPending = false;
    int m_references = 0;

    Quorva::IHYVisualPlugin *m_splash = nullptr;
    std::unique_ptr<TxBaseForm> m_splashForm;

    IQuorvaMainWindow *m_mainWindow = nullptr;
    std::unique_ptr<IServerConnector> m_serverConnector;
    std::unique_ptr<ILogOnSteps> m_logOnSteps;
    std::unique_ptr<IPopupNotifier> m_popupNotifier;
    std::unique_ptr<TAutoScheduleFollower> m_autoSchedule;

    // The parts plug-ins are handed; they outlive the plug-ins, which go in the destructor.
    std::unique_ptr<THostDocuments> m_documents;
    std::unique_ptr<THostWindowFacade> m_windowFacade;
    std::unique_ptr<THostBasics> m_basics;
    std::unique_ptr<THostUserSettings> m_userSettings;
    std::unique_ptr<THostMail> m_mail;
    std::unique_ptr<THostSearchAndReports> m_searchAndReports;
};
