// The client data module against a real data server over HTTP: the user's settings read at
// log-on and sent soon after each write, blobs kept under the configured application id, the
// update check with its hand-over, and a whole start-up from the preferred server to the end.
#include "client/HostUserSettings.h"
#include "client/HostComponentFactory.h"
#include "client/QuorvaStartup.h"
#include "client/QuorvaSteps.h"
#include "client/THYModuleManager.h"
#include "client/uDMClient.h"
#include "client/uDMData.h"

#include "client/uLogOn.h"
#include "client/ufDlgLogin.h"

#include "server/services/ServiceLimits.h"
#include "testsupport/ClientTestSupport.h"
#include "testsupport/DialogScript.h"
#include "testsupport/LogCapture.h"
#include "testsupport/LoopbackHostFactory.h"
#include "testsupport/ServiceHarness.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/Wait.h"

#include "foundation/InteractiveLogon.h"
#include "foundation/uRegistry.h"
#include "foundation/uResourceHandler.h"
#include "remoting/ROHTTPChannel.h"
#include "ui/PromptService.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUuid>

#include <functional>

using namespace kestrova::test;
using namespace Quorva;
using namespace std::chrono_literals;

namespace {

const QString kCarol = QStringLiteral("{C0000000-0000-0000-0000-00000000000C}");
const QString kCarolPassword = QStringLiteral("Carol-Secret1");

class ClientAgainstServer : public ServiceHarness
{
protected:
    void SetUp() override
    {
        ServiceHarness::SetUp();
        if (IsSkipped())
            return;
        AddUser(kCarol, QStringLiteral("carol"), HashPassword(kCarolPassword));
        url = QStringLiteral("http://127.0.0.1:%1/Bin").arg(http.Port());
    }

    // The client's kept-alive connections close before the server stops, which would otherwise
    // wait for them.
    void TearDown() override
    {
        client.reset();
        ServiceHarness::TearDown();
    }

    TDMClient &Client()
    {
        if (!client) {
            client = std::make_unique<TDMClient>(program.ProgramPath());
            client->ReadConfiguration();
            client->ROHTTP()->SetTargetURL(url);
            client->ROHTTPEvents()->SetTargetURL(url);
        }
        return *client;
    }

    // Logs carol on through the client's own channel, as the log-on does, and hands her over.
    static void LogOnCarol(TDMClient &host)
    {
        std::unique_ptr<ROUser> user;
        ASSERT_EQ(CoLogOnService::Create(host.ROBinMgs(), host.ROHTTP())
                      ->VerifyUser(host.ApplicationID(), QStringLiteral("carol"), kCarolPassword, false, QString(), false, user),
                  0);
        host.SetLoggedOnUser(user->UserID, user->UserName, user->UserLevel);
    }

    QString Stored(const QString &key)
    {
        return db.scalar(QStringLiteral("SELECT APPID || ':' || SettingsValue FROM dbo.tblSettings WHERE F_UserID = '%1' AND SettingsKey = '%2'")
                             .arg(kCarol, key));
    }
    QString Blob(const QString &name)
    {
        return db.scalar(QStringLiteral("SELECT AppID || ':' || convert_from(BlobData, 'UTF8') FROM dbo.tblBlobSettings "
                                        "WHERE F_UserID = '%1' AND BlobName = '%2'").arg(kCarol, name));
    }

    LogCapture log;
    ProgramFolder program;
    QString url;
    std::unique_ptr<TDMClient> client;
};

} // namespace

TEST_F(ClientAgainstServer, TheUsersSettingsAreReadAtLogOnWithKeysMatchedExactly)
{
    Sql(QStringLiteral("INSERT INTO tblSettings (APPID, F_UserID, SettingsKey, SettingsValue, SystemSetting) "
                       "VALUES ('A01', '%1', 'WorkhourStart', '07:30', 0)").arg(kCarol));
    LogOnCarol(Client());
    EXPECT_EQ(Client().UserSettings().GetUserSetting(QStringLiteral("WorkhourStart"), QStringLiteral("08:00")), QStringLiteral("07:30"));
    EXPECT_EQ(Client().UserSettings().GetUserSetting(QStringLiteral("workhourstart"), QStringLiteral("08:00")), QStringLiteral("08:00"));
    EXPECT_EQ(Client().UserSettings().GetUserSetting(QStringLiteral("StandardDuration"), QStringLiteral("60")), QStringLiteral("60"));
}

TEST_F(ClientAgainstServer, AWriteReachesTheServerSoonWithoutAShutdown)
{
    Sql(QStringLiteral("INSERT INTO tblSettings (APPID, F_UserID, SettingsKey, SettingsValue, SystemSetting) "
                       "VALUES ('A01', '%1', 'NavBarVisible', '-1', 0)").arg(kCarol));
    LogOnCarol(Client());
    Client().UserSettings().SetUserSetting(QStringLiteral("NavBarVisible"), QStringLiteral("0"));
    Client().UserSettings().SetUserSetting(QStringLiteral("Contacts_ViewType"), QStringLiteral("1"));
    // The same session reads its own writes at once.
    EXPECT_EQ(Client().UserSettings().GetUserSetting(QStringLiteral("NavBarVisible"), QStringLiteral("-1")), QStringLiteral("0"));
    EXPECT_TRUE(WaitFor([&] { return Stored(QStringLiteral("Contacts_ViewType")) == QLatin1String("A01:1"); }, 10s));
    EXPECT_EQ(Stored(QStringLiteral("NavBarVisible")), QStringLiteral("A01:0"));
    EXPECT_FALSE(Client().DMData()->HasPendingChanges());
}

TEST_F(ClientAgainstServer, WhatIsStillPendingAtShutdownIsSent)
{
    LogOnCarol(Client());
    Client().UserSettings().SetUserSetting(QStringLiteral("ActiveGroup"), QStringLiteral("2"));
    Client().CloseDatamodule();
    EXPECT_EQ(Stored(QStringLiteral("ActiveGroup")), QStringLiteral("A01:2"));
}

// Two clients of one user write one setting in turn, each from the rows it read before the
// other's writes: every send is taken, the last write stands and each client reads back its own,
// and nothing is logged as Severe.
TEST_F(ClientAgainstServer, TwoClientsOfOneUserWritingOneSettingEachSendTheirWritesAndTheLastStands)
{
    const QString key = QStringLiteral("ActiveGroup");
    std::unique_ptr<TDMClient> other = std::make_unique<TDMClient>(program.ProgramPath());
    other->ReadConfiguration();
    other->SetSessionID(QUuid::createUuid());
    other->ROHTTP()->SetTargetURL(url);
    LogOnCarol(Client());
    LogOnCarol(*other);
    ASSERT_NE(other->SessionID(), Client().SessionID());
    const struct
    {
        bool first; // which client writes
        const char *value;
    } writes[] = {{true, "1"}, {false, "2"}, {true, "3"}, {false, "4"}, {false, "5"}, {true, "6"}};
    for (const auto &write : writes) {
        SCOPED_TRACE(write.value);
        TDMClient &writer = write.first ? Client() : *other;
        writer.UserSettings().SetUserSetting(key, QLatin1String(write.value));
        QString failure;
        EXPECT_TRUE(writer.UserSettings().StoreUserSettings(failure)) << failure.toStdString();
        EXPECT_FALSE(writer.DMData()->HasPendingChanges());
        EXPECT_EQ(Stored(key), QStringLiteral("A01:") + QLatin1String(write.value));
        EXPECT_EQ(writer.UserSettings().GetUserSetting(key, QString()), QLatin1String(write.value));
    }
    other->CloseDatamodule();
    Client().CloseDatamodule();
    other.reset();
    EXPECT_EQ(Stored(key), QStringLiteral("A01:6"));
    for (const QString &sender : {QStringLiteral("SettingsService"), QStringLiteral("DMDATA"), QStringLiteral("DMClient")})
        EXPECT_EQ(log.lines().filter(TQorLog::LevelWord(llSevere) + QLatin1Char('\t') + sender + QLatin1Char('\t')), QStringList());
}

TEST_F(ClientAgainstServer, BlobsAndSettingsAreKeptUnderTheConfiguredApplicationId)
{
    program.SetSetting(QStringLiteral("ApplicationID"), QStringLiteral("B07"));
    LogOnCarol(Client());
    const QByteArray layout("grid layout");
    Client().UserSettings().SaveUserBlob(QStringLiteral("ContactsListView"), &layout);
    EXPECT_EQ(Blob(QStringLiteral("ContactsListView")), QStringLiteral("B07:grid layout"));
    EXPECT_EQ(Client().UserSettings().LoadUserBlob(QStringLiteral("ContactsListView")), std::optional<QByteArray>(layout));
    EXPECT_EQ(Client().UserSettings().LoadUserBlob(QStringLiteral("FamilyListView")), std::nullopt);
    Client().UserSettings().SaveUserBlob(QStringLiteral("GroupsListView"), nullptr);
    EXPECT_EQ(Blob(QStringLiteral("GroupsListView")), QString());
    EXPECT_TRUE(Client().UserSettings().ClearUserSetting(QStringLiteral("ContactsListView")));
    EXPECT_EQ(Blob(QStringLiteral("ContactsListView")), QString());
    EXPECT_EQ(Client().UserSettings().LoadUserBlob(QStringLiteral("ContactsListView")), std::nullopt);
    Client().UserSettings().SetUserSetting(QStringLiteral("ShowMonthNumber"), QStringLiteral("-1"));
    EXPECT_TRUE(WaitFor([&] { return Stored(QStringLiteral("ShowMonthNumber")) == QLatin1String("B07:-1"); }, 10s));
}

// Every failure of the user's layouts and settings reaches the planner as a warning in his words
// (the text of its kind, naming the layout or setting, with the reason) and a Severe line; a kind
// is told once until its work goes through again, so that a view whose every grid fails asks for
// one answer. Reads meanwhile give no layout, so each grid stays as designed.
TEST_F(ClientAgainstServer, AFailureOfTheUsersStoreIsToldOnceUntilItsWorkGoesThroughAgain)
{
    LogOnCarol(Client());
    TScriptedPrompt prompt;
    const QString unreachable = QStringLiteral("http://127.0.0.1:1/Bin");
    const QString name = QStringLiteral("ContactsListView");
    const QByteArray layout("grid layout");
    const struct
    {
        const char *what;
        std::function<void()> work;
        int text;
        const char *location;
    } cases[] = {
        {"load", [&] { EXPECT_EQ(Client().UserSettings().LoadUserBlob(name), std::nullopt); }, 600, "LoadUserBlob"},
        {"save", [&] { Client().UserSettings().SaveUserBlob(name, &layout); }, 601, "SaveUserBlob"},
        {"clear", [&] { Client().UserSettings().ClearUserSetting(name); }, 602, "ClearUserSetting"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = prompt.Prompts().size();
        const qsizetype logged = log.texts(QStringLiteral("Severe"), QStringLiteral("DMClient"), QLatin1String(c.location)).size();
        const auto fails = [&] {
            Client().ROHTTP()->SetTargetURL(unreachable);
            c.work();
            Client().ROHTTP()->SetTargetURL(url);
        };
        fails();
        fails();
        ASSERT_EQ(prompt.Prompts().size(), before + 1) << "told once";
        const TScriptedPrompt::Shown told = prompt.Prompts().last();
        EXPECT_EQ(told.Icon, QMessageBox::Warning);
        const QString start = Client().GetText(c.text).section(QLatin1Char('"'), 0, 0);
        EXPECT_FALSE(start.isEmpty());
        EXPECT_TRUE(told.Text.startsWith(start)) << told.Text.toStdString();
        EXPECT_TRUE(told.Text.contains(QLatin1Char('"') + name + QLatin1Char('"'))) << told.Text.toStdString();
        c.work(); // goes through
        fails();
        EXPECT_EQ(prompt.Prompts().size(), before + 2) << "told again after the work went through";
        EXPECT_EQ(log.texts(QStringLiteral("Severe"), QStringLiteral("DMClient"), QLatin1String(c.location)).size(), logged + 3);
    }

    // A refusal of the server reaches the planner in the server's words, and nothing is stored.
    Client().UserSettings().SaveUserBlob(QStringLiteral("FamilyListView"), &layout);
    const QByteArray tooLarge(int(ServiceLimits::kMaxLayoutBytes) + 1, 'x');
    Client().UserSettings().SaveUserBlob(QStringLiteral("FamilyListView"), &tooLarge);
    ASSERT_FALSE(prompt.Prompts().isEmpty());
    EXPECT_TRUE(prompt.Prompts().last().Text.contains(QStringLiteral("a layout may take"))) << prompt.Prompts().last().Text.toStdString();
    EXPECT_EQ(Blob(QStringLiteral("FamilyListView")), QStringLiteral("A01:grid layout"));

    // Settings written while the server cannot be reached: told once, however many sends fail,
    // and at shutdown that they are lost.
    const qsizetype before = prompt.Prompts().size();
    Client().ROHTTP()->SetTargetURL(unreachable);
    Client().UserSettings().SetUserSetting(QStringLiteral("ActiveGroup"), QStringLiteral("1"));
    EXPECT_TRUE(WaitFor([&] { return prompt.Prompts().size() == before + 1; }, 10s));
    EXPECT_TRUE(prompt.Prompts().last().Text.startsWith(Client().GetText(604).section(QLatin1Char('('), 0, 0)));
    Client().UserSettings().SetUserSetting(QStringLiteral("ActiveGroup"), QStringLiteral("2"));
    EXPECT_TRUE(WaitFor([&] { return log.texts(QStringLiteral("Severe"), QStringLiteral("DMDATA"), QStringLiteral("SendSettings")).size() >= 2; }, 10s));
    EXPECT_EQ(prompt.Prompts().size(), before + 1);
    const QString lost = Client().GetText(605).section(QLatin1Char('('), 0, 0);
    Client().CloseDatamodule();
    ASSERT_EQ(prompt.Prompts().size(), before + 2);
    EXPECT_TRUE(prompt.Prompts().last().Text.startsWith(lost)) << prompt.Prompts().last().Text.toStdString();
    EXPECT_EQ(Stored(QStringLiteral("ActiveGroup")), QString());
}

TEST_F(ClientAgainstServer, ANewerClientOnTheServerIsHandedToTheUpdater)
{
    QDir(folder.path()).mkpath(QStringLiteral("Updates/9.0.0.0"));
    const QString received = program.Path(QStringLiteral("arguments.txt"));
    program.AddFile(QStringLiteral("Update"),
                    QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part' && mv '%1.part' '%1'\n").arg(received).toUtf8());
    QFile(program.Path(QStringLiteral("Update"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Client().CheckForUpdate(), TDMClient::UpdateWaiting);
    EXPECT_EQ(log.texts(QStringLiteral("Information"), QStringLiteral("DMClient"), QStringLiteral("CheckForUpdate")),
              QStringList{QStringLiteral("A new update is available")});
    ASSERT_TRUE(Client().StartUpdater());
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(received); }, 10s));
    EXPECT_EQ(FileLines(received).join(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({url, QStringLiteral("A01"), program.ProgramPath()}) + QCoreApplication::arguments().mid(1));
}

TEST_F(ClientAgainstServer, WithoutANewerClientThereIsNoUpdate)
{
    QDir(folder.path()).mkpath(QStringLiteral("Updates/0.9.0.0"));
    program.AddFile(QStringLiteral("Update"), "#!/bin/sh\n");
    EXPECT_EQ(Client().CheckForUpdate(), TDMClient::NoUpdate);
}

namespace {

// The log-on of a later piece of work, reduced to what the start-up needs of it.
class CarolLogsOn : public ILogOnSteps
{
public:
    explicit CarolLogsOn(TDMClient &host) : m_host(host) {}
    int CheckInitialSetup() override { return CoLogOnService::Create(m_host.ROBinMgs(), m_host.ROHTTP())->VerifyInitialSetup(m_host.ApplicationID()); }
    bool RunInitialSetup() override { return false; }
    int ProcessLogon() override
    {
        std::unique_ptr<ROUser> user;
        const int answer = CoLogOnService::Create(m_host.ROBinMgs(), m_host.ROHTTP())
                               ->VerifyUser(m_host.ApplicationID(), QStringLiteral("carol"), kCarolPassword, false, QString(), false, user);
        if (answer == 0)
            m_host.SetLoggedOnUser(user->UserID, user->UserName, user->UserLevel);
        return answer;
    }

private:
    TDMClient &m_host;
};

class ServerStartFactory : public THostComponentFactory
{
public:
    QString title;
    void InstallComponents(TDMClient &client) override
    {
        THostComponentFactory::InstallComponents(client); // the preferred server
        client.SetLogOnSteps(std::make_unique<CarolLogsOn>(client));
        m_client = &client;
    }
    // The session as a plug-in lives it: one setting written through the host, then the end.
    void RunMessageLoop(IQuorvaMainWindow &window) override
    {
        title = window.Widget()->windowTitle();
        if (auto settings = host_cast<ISettings>(&m_client->HYROMgr()))
            settings->SetUserSetting(QStringLiteral("NavBarVisible"), QStringLiteral("0"));
    }

private:
    TDMClient *m_client = nullptr;
};

} // namespace

TEST_F(ClientAgainstServer, AWholeStartReachesTheMainWindowAndEndsInOrder)
{
    TQorReg::WriteString(HKEY_CURRENT_USER, ProductKey, url, QStringLiteral("Preferred server"));
    program.AddModule(QStringLiteral("TestService"));
    program.AddModule(QStringLiteral("TestViews"));
    QDir(program.Path()).mkdir(QStringLiteral("help"));
    program.AddFile(QStringLiteral("help/index.html"), "<html></html>");
    QDir(program.Path()).mkdir(QStringLiteral("Reports"));
    ServerStartFactory factory;
    {
        TQuorvaSteps steps(program.ProgramPath(), factory);
        TQuorvaStartup(steps, program.ProgramPath(), QStringLiteral(KESTROVA_VERSION)).Run();
    }
    EXPECT_EQ(factory.title, QStringLiteral("carol - Kestrova"));
    const QStringList lines = FileLines(program.Path(QStringLiteral("session.txt")));
    const int serverLine = IndexOf(lines, QStringLiteral("Main\tServer: ") + url);
    const int update = IndexOf(lines, QStringLiteral("CheckForUpdate Could not locate Update"));
    const int complete = IndexOf(lines, QStringLiteral("CloseDatamodule Complete"));
    EXPECT_NE(serverLine, -1);
    EXPECT_GT(update, serverLine);
    EXPECT_GT(complete, update);
    EXPECT_EQ(IndexOf(lines, QStringLiteral("Severe")), -1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.last(), QString(82, QLatin1Char('*')));
    EXPECT_EQ(Stored(QStringLiteral("NavBarVisible")), QStringLiteral("A01:0"));
}

namespace {

// The whole host of a real start, with a session of its own; the message loop only notes the
// main window's title.
class WaitingStartFactory : public THostComponentFactory
{
public:
    std::chrono::milliseconds callTimeout = RemotingLimits::kStartupCallTimeout;
    QString title;
    void InstallComponents(TDMClient &client) override
    {
        THostComponentFactory::InstallComponents(client);
        FreshSession(client);
        client.SetStartupCallTimeout(callTimeout);
    }
    void RunMessageLoop(IQuorvaMainWindow &window) override { title = window.Widget()->windowTitle(); }
};

// The scripted user, who also acts when a message comes (a table let go) before he answers.
class ActingPrompt : public TScriptedPrompt
{
public:
    std::function<QMessageBox::StandardButton(const Shown &)> onAsk;
    QMessageBox::StandardButton Ask(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) override
    {
        TScriptedPrompt::Ask(parent, icon, caption, text, buttons, defaultButton);
        return onAsk ? onAsk(Prompts().last()) : defaultButton;
    }
};

// When, on the test's clock, a statement of the server first waited for a lock the test holds.
class LockWaitWatch
{
public:
    LockWaitWatch(const TestDatabase &db, const QElapsedTimer &clock) : m_db(db), m_clock(clock)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_first < 0 && m_db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                                          "AND datname = current_database()")) != QLatin1String("0"))
                m_first = m_clock.elapsed();
        });
        m_timer.start();
    }
    qint64 First() const { return m_first; }

private:
    const TestDatabase &m_db;
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    qint64 m_first = -1;
};

} // namespace

// Every wait of a start that reads the users, against another session holding the table it
// reads (and the other tables each reads) for longer than the server's statement limit: each is
// told within the limit of its start, by the server's answer, or by the client's own time-out
// where the server would answer later still; and the start goes on to the main window once the
// table is free and the user tries again.
TEST_F(ClientAgainstServer, EveryStartupWaitOnAHeldTableIsToldWithinTheLimitAndTheUserMayTryAgain)
{
    using namespace std::chrono_literals;
    constexpr auto kServerLimit = 2500ms;
    // What a loaded machine may add between the server's answer and the message.
    constexpr auto kMargin = 5s;
    http.SetActive(false);
    http.SetStatementTimeLimit(kServerLimit);
    http.SetActive(true);
    url = QStringLiteral("http://127.0.0.1:%1/Bin").arg(http.Port());
    TQorReg::WriteString(HKEY_CURRENT_USER, ProductKey, url, QStringLiteral("Preferred server"));
    program.SetSetting(QStringLiteral("Use discovery"), QStringLiteral("False"));
    program.AddModule(QStringLiteral("TestService"));
    program.AddModule(QStringLiteral("TestViews"));
    // Carol may log on without the dialog once she chose so.
    const QString account = TvoSysInfo::GetUserName();
    Sql(QStringLiteral("UPDATE tblUsers SET UseInteractiveLogon = 1, WindowsAccount = '%1', InteractiveLogonHash = '%2' "
                       "WHERE PK_UserID = '%3'")
            .arg(account, HashInteractiveLogonSecret(kCarolPassword, QStringLiteral("carol"), account), kCarol));
    TVOResourceHandler texts;
    texts.LoadResourceFile(program.Path(QStringLiteral("Quorva.lng")));

    const struct
    {
        const char *wait;
        const char *table;
        const char *mode;
        bool automatic;
        std::chrono::milliseconds clientTimeout;
        int told;
    } waits[] = {
        {"the set-up check", "tblUsers", "ACCESS EXCLUSIVE", false, RemotingLimits::kStartupCallTimeout,
         TLogOnSteps::TextSetupCheckFailed},
        {"the set-up check, the client giving up before the server", "tblUsers", "ACCESS EXCLUSIVE", false, 1200ms,
         TLogOnSteps::TextSetupCheckFailed},
        {"the list of users", "tblUserLevels", "ACCESS EXCLUSIVE", false, RemotingLimits::kStartupCallTimeout,
         TLogOnSteps::TextUserListFailed},
        {"the automatic log-on", "tblUserLevels", "ACCESS EXCLUSIVE", true, RemotingLimits::kStartupCallTimeout,
         TLogOnSteps::TextNotCheckedInTime},
        {"the automatic log-on writing its time", "tblUsers", "EXCLUSIVE", true, RemotingLimits::kStartupCallTimeout,
         TLogOnSteps::TextNotCheckedInTime},
        {"the log-on dialog's OK", "tblUsers", "EXCLUSIVE", false, RemotingLimits::kStartupCallTimeout,
         TLogOnSteps::TextNotCheckedInTime},
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(std::string(w.wait) + " against " + w.table);
        TQorReg::WriteString(HKEY_CURRENT_USER, ProductKey, QStringLiteral("carol"), QStringLiteral("Last known user"));
        TQorReg::WriteString(HKEY_CURRENT_USER, ProductKey, w.automatic ? QStringLiteral("Yes") : QStringLiteral("No"),
                             QStringLiteral("Use Windows logon"));
        TQorReg::WriteSecretString(HKEY_CURRENT_USER, ProductKey,
                                   DeriveInteractiveLogonSecret(kCarolPassword, QStringLiteral("carol"), account),
                                   QStringLiteral("Logon secret"));
        std::unique_ptr<IDAConnection> holder = Connection();
        holder->BeginTransaction();
        holder->NewCommand(QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(QLatin1String(w.table), QLatin1String(w.mode)))->Execute();
        const auto letGo = [&] {
            if (holder->GetInTransaction())
                holder->RollbackTransaction();
        };

        QElapsedTimer clock;
        clock.start();
        const LockWaitWatch watch(db, clock);
        qint64 toldAfter = -1;
        bool givenUp = false;
        ActingPrompt prompt;
        prompt.onAsk = [&](const TScriptedPrompt::Shown &shown) {
            if (toldAfter < 0 && watch.First() >= 0)
                toldAfter = clock.elapsed() - watch.First();
            letGo();
            if (!shown.Buttons.testFlag(QMessageBox::Retry))
                return QMessageBox::Ok;
            return givenUp ? QMessageBox::Cancel : QMessageBox::Retry;
        };
        DialogScript script;
        const auto logOn = [](TfDlgLogin &dialog) {
            dialog.cbUsers()->setCurrentText(QStringLiteral("carol"));
            dialog.ePwd()->setText(kCarolPassword);
            PressLater(dialog.btnOK());
        };
        script.Then<TfDlgLogin>(logOn);
        if (QLatin1String(w.wait) == QLatin1String("the log-on dialog's OK"))
            script.Then<TfDlgLogin>(logOn);
        // Should the start never tell, the table goes after a while and the user gives up, so
        // that the test ends.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            givenUp = true;
            letGo();
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TfDlgLogin *>(window); dialog && dialog->isVisible())
                    dialog->reject();
        });
        deadline.start(60s);

        WaitingStartFactory factory;
        factory.callTimeout = w.clientTimeout;
        {
            TQuorvaSteps steps(program.ProgramPath(), factory);
            TQuorvaStartup(steps, program.ProgramPath(), QStringLiteral(KESTROVA_VERSION)).Run();
        }
        letGo();
        const std::chrono::milliseconds limit = std::min<std::chrono::milliseconds>(kServerLimit, w.clientTimeout);
        ASSERT_EQ(prompt.Prompts().size(), 1) << "one message";
        const QString expected = texts.GetString(w.told);
        EXPECT_TRUE(prompt.Prompts()[0].Text.startsWith(expected.section(QStringLiteral("%1"), 0, 0)))
            << prompt.Prompts()[0].Text.toStdString();
        EXPECT_GE(watch.First(), 0) << "the server waited for the table";
        EXPECT_GE(toldAfter, 0);
        EXPECT_LE(toldAfter, (limit + kMargin).count()) << "told within the limit";
        EXPECT_EQ(factory.title, QStringLiteral("carol - Kestrova")) << "tried again, the start went on";
        EXPECT_EQ(script.Pending(), 0);
    }
}
