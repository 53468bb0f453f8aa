// Logging on to the real Brennic, offscreen: the password, a restart of the server, three
// refusals, Cancel, the operating-system account, a password change and a database without users.
#include "client/tests/EndToEndFixture.h"
#include "client/HostUserSettings.h"
#include "client/uPluginManager.h"

#include <QRegularExpression>

using namespace end_to_end_test;

// --- logging on ---------------------------------------------------------------------------------

TEST_F(EndToEnd, TheRightPasswordLogsOnAndTheNameIsKeptForNextTime)
{
    ConnectTo(Server().URL());
    QStringList names;
    QString version;
    QString server;
    script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
        for (int i = 0; i < dialog.cbUsers()->count(); ++i)
            names << dialog.cbUsers()->itemText(i);
        version = dialog.lblVersion()->text();
        server = dialog.lblServer()->text();
        LogOnAs(QStringLiteral("anna"), kAnnaPassword)(dialog);
    });
    TLogOnSteps steps(Client());
    EXPECT_EQ(steps.CheckInitialSetup(), 4);
    EXPECT_EQ(steps.ProcessLogon(), 0);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("anna"), QStringLiteral("bob")}));
    EXPECT_EQ(version, QStringLiteral("version: 3.0\nbuild " KESTROVA_VERSION));
    EXPECT_EQ(server, Server().URL());
    EXPECT_EQ(Client().User()->UserID, kAnna);
    EXPECT_EQ(Client().User()->UserName, QStringLiteral("anna"));
    EXPECT_EQ(Client().User()->UserLevel, 1);
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Last known user")), QStringLiteral("anna"));
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon")), QStringLiteral("No")) << "the box as it was left";
    EXPECT_TRUE(prompt.Prompts().isEmpty());
    // The session is logged on: the user's settings reach the server.
    Client().UserSettings().SetUserSetting(QStringLiteral("WorkhourStart"), QStringLiteral("07:30"));
    EXPECT_TRUE(Client().DMData()->SendChanges());
    EXPECT_EQ(Stored(kAnna, QStringLiteral("WorkhourStart")), QStringLiteral("07:30"));
}

// Polls the session's events on the channel without waiting for it; the reply's fault, or
// nothing when the server answered the poll.
QString PollAnswer(TROHTTPChannel &channel)
{
    TROMessage poll;
    poll.InitializeRequest(QString(), QStringLiteral("EventsService"), TROInMemoryEventRepository::PollOperation);
    std::optional<QString> failure;
    channel.DispatchAsync(poll, [&](const QByteArray &reply, const QString &error) {
        QString fault = error;
        if (fault.isEmpty())
            try {
                TROMessage answer;
                answer.LoadFromBytes(reply, RemotingLimits::kMaxReplySize);
                answer.RaiseIfError();
            } catch (const EROException &e) {
                fault = e.Message();
            }
        failure = fault;
    });
    return kestrova::test::WaitFor([&] { return failure.has_value(); }, std::chrono::seconds(20)) ? *failure
                                                                                                : QStringLiteral("no answer");
}

TEST_F(EndToEnd, AfterTheServerRestartsTheFirstCallOfEveryChannelLogsOnAgainWithTheNameFilledInAndLands)
{
    ConnectTo(Server().URL());
    Client().SetLogOnSteps(std::make_unique<TLogOnSteps>(Client()));
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword));
    ASSERT_EQ(Client().ProcessLogon(), 0);
    Client().UserSettings().SetUserSetting(QStringLiteral("Before the restart"), QStringLiteral("sent"));
    ASSERT_TRUE(Client().DMData()->SendChanges());

    // Each call finds the server restarted: a save on the main channel, a poll of the events
    // channel while nobody works, a call on a channel of its own as a scheduling run makes.
    const struct
    {
        const char *call;
        std::function<QString()> send;
    } cases[] = {
        {"a save", [&] {
             Client().UserSettings().SetUserSetting(QStringLiteral("After the restart"), QStringLiteral("landed"));
             if (!Client().DMData()->SendChanges())
                 return QStringLiteral("not saved");
             return Stored(kAnna, QStringLiteral("After the restart")) == QStringLiteral("landed") ? QString()
                                                                                                 : QStringLiteral("not stored");
         }},
        {"an event poll", [&] { return PollAnswer(*Client().ROHTTPEvents()); }},
        {"a run's own channel", [&] { return PollAnswer(*Client().CreateAutoScheduleChannel()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Server().Restart(), QString());
        QString shownName;
        bool nameFixed = false;
        script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
            shownName = dialog.UserName();
            nameFixed = !dialog.cbUsers()->isEnabled();
            dialog.ePwd()->setText(kAnnaPassword);
            PressLater(dialog.btnOK());
        });
        EXPECT_EQ(c.send(), QString()) << "the call landed";
        EXPECT_EQ(script.Pending(), 0) << "the log-on dialog came once";
        EXPECT_EQ(shownName, QStringLiteral("anna"));
        EXPECT_TRUE(nameFixed);
        EXPECT_TRUE(prompt.Prompts().isEmpty());
    }
}

// The progress window of this program that is open now, if any.
TfServerProgress *OpenProgressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TfServerProgress *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// A run held at its first save by a lock on the assignments table, followed by the client (its
// own run, or one another user started that it only watches); the server is restarted under it.
// The run is gone: the client logs on again, learns it and closes its window with the message.
// The run's failure at the shut-down left one Severe line in the server's log.
TEST_F(EndToEnd, AClientFollowingARunCutOffByARestartClosesItsProgressWindowWithAMessage)
{
    const struct
    {
        const char *name;
        bool running;
    } cases[] = {{"watching a run another client started", false}, {"running its own run", true}};
    if (Server().Db().scalar(QStringLiteral("SELECT count(*) FROM dbo.tblEvents WHERE PK_EventID = 'E1'")) == QLatin1String("0"))
        Server().Db().exec(QStringLiteral("SET search_path=dbo;") + ParishSql(4));
    TVOResourceHandler texts;
    texts.LoadResourceFile(program.Path(QStringLiteral("Quorva.lng")));
    const QDateTime from(QDate(2026, 11, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 1), QTime(0, 0));
    TDAConnectionManager manager;
    manager.AddConnection(QStringLiteral("MSSQL"), Server().Db().connectionString(), true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Server().Db().exec(QStringLiteral("UPDATE dbo.tblScheduledMinistryFunctions SET F_MinistryMemberID = NULL, F_MinistryMemberTypeID = NULL;"));
        client.reset();
        ConnectTo(Server().URL());
        Client().SetLogOnSteps(std::make_unique<TLogOnSteps>(Client()));
        Client().SetServerProgressFactory(std::make_unique<TServerProgressFactory>(Client(), TServerProgressTimings{50ms, 180s}));
        script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword));
        ASSERT_EQ(Client().ProcessLogon(), 0);
        Client().ConnectEventHandler();
        // After the restart the first poll finds the session gone: the user logs on again.
        script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
            dialog.ePwd()->setText(kAnnaPassword);
            PressLater(dialog.btnOK());
        });
        std::unique_ptr<IDAConnection> lock = manager.NewConnection(QStringLiteral("MSSQL"));
        lock->BeginTransaction();
        lock->NewCommand(QStringLiteral("LOCK TABLE tblScheduledMinistryFunctions IN SHARE MODE"))->Execute();

        const qsizetype promptsBefore = prompt.Prompts().size();
        QString shutdownLog;
        QString restarted = QStringLiteral("not restarted");
        bool sawWindow = false;
        QTimer director;
        director.setInterval(20);
        QObject::connect(&director, &QTimer::timeout, [&] {
            const bool held = Server().Db().scalar(QStringLiteral(
                                  "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()")) != QLatin1String("0");
            if (!OpenProgressWindow() || !held)
                return;
            director.stop();
            sawWindow = true;
            Server().Stop();
            shutdownLog = Server().Log();
            restarted = Server().Restart();
            lock->RollbackTransaction();
        });
        director.start();
        std::unique_ptr<IEventsService_Async> other;
        if (c.running) {
            Client().RunAutoScheduleWithProgress({}, {}, from, to);
        } else {
            auto channel = std::make_shared<TROHTTPChannel>();
            channel->SetTargetURL(Server().URL());
            channel->SetSessionID(QUuid::createUuid());
            auto message = std::make_shared<TROMessage>();
            message->SetClientID(channel->SessionID());
            std::unique_ptr<ROUser> user;
            ASSERT_EQ(CoLogOnService::Create(message, channel)->VerifyUser(QStringLiteral("A01"), QStringLiteral("bob"), kBobPassword, false, QString(), false, user), 0);
            other = CoEventsService_Async::Create(message, channel);
            other->Invoke_RunAutoSchedule(from, to, QString(), QString());
            EXPECT_TRUE(WaitFor([&] { return sawWindow && !OpenProgressWindow(); }, 120s));
        }
        EXPECT_TRUE(WaitFor([&] { return prompt.Prompts().size() > promptsBefore && script.Pending() == 0 && !Client().AutoScheduleRunning(); },
                            60s));
        director.stop();
        if (lock->GetInTransaction())
            lock->RollbackTransaction();
        EXPECT_TRUE(sawWindow);
        EXPECT_EQ(restarted, QString());
        EXPECT_EQ(OpenProgressWindow(), nullptr);
        ASSERT_EQ(prompt.Prompts().size(), promptsBefore + 1);
        EXPECT_EQ(prompt.Prompts().last().Text, texts.GetString(213));
        EXPECT_EQ(prompt.Prompts().last().Icon, QMessageBox::Warning);
        EXPECT_FALSE(Client().AutoScheduleRunning());
        const QStringList severe = shutdownLog.split(QStringLiteral("\r\n")).filter(QRegularExpression(QStringLiteral(": Severe +\t")));
        EXPECT_EQ(severe.size(), 1) << shutdownLog.toStdString();
        EXPECT_EQ(severe.filter(QStringLiteral("\tAutoschedule\tRunAutoSchedule ")).size(), 1) << "the run's failure in one line";
        EXPECT_LT(QFileInfo(Server().Folder() + QStringLiteral("/TraceLog.txt")).size(), 100 * 1024);
        other.reset();
    }
}

// Every view of the staged plug-ins, open in the host: each one reads its rows again when told
// of a new log-on (while the server is down each says so and is marked not current), and after a
// restart of the server and the new log-on that the next call brings, each shows what it read.
TEST_F(EndToEnd, AfterTheNewLogOnThatARestartBringsEveryOpenViewReadsItsRowsAgain)
{
    const QDir staged(QStringLiteral(KESTROVA_STAGE_DIR "/PlugIns"));
    for (const QString &file : staged.entryList({QStringLiteral("*.qor"), QStringLiteral("*.lng")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(staged.filePath(file), QDir(program.PluginsFolder()).filePath(file)));
    ConnectTo(Server().URL());
    Client().SetLogOnSteps(std::make_unique<TLogOnSteps>(Client()));
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("bob"), kBobPassword));
    ASSERT_EQ(Client().ProcessLogon(), 0);

    // Every navigation-bar view of the staged modules, shown and activated as the host does.
    QWidget frame;
    frame.resize(900, 600);
    struct TView
    {
        QString Name;
        Quorva::IHYVisualPlugin *Plugin;
    };
    QList<TView> views;
    // The staged modules' (the in-tree test modules beside them show no server's rows).
    const auto fromStaged = [&](Quorva::IHYModuleController *controller) {
        for (int m = 0; m < Client().HYROMgr().ModuleCount(); ++m)
            if (Client().HYROMgr().Module(m).Controller() == controller)
                return staged.exists(QFileInfo(Client().HYROMgr().Module(m).FileName()).fileName());
        return false;
    };
    TQorPluginManager &plugins = *Client().PluginManager();
    for (int i = 0; i < plugins.GetPluginCount(TBasePlugin::NavBarKind); ++i) {
        const TBasePlugin *listed = plugins.GetPlugin(TBasePlugin::NavBarKind, i);
        if (!fromStaged(listed->Controller()))
            continue;
        Quorva::IHYVisualPlugin *plugin = Client().HYROMgr().CreateVisualPlugin(listed->Name());
        ASSERT_NE(plugin, nullptr) << listed->Name().toStdString();
        EXPECT_TRUE(host_cast<Quorva::ILogOnObserver>(plugin)) << listed->Name().toStdString() << " hears of a new log-on";
        plugin->ShowParented(&frame);
        if (auto navigation = host_cast<Quorva::INavBarPlugin>(plugin))
            navigation->Activate(nullptr);
        views << TView{listed->Name(), plugin};
    }
    const auto notCurrent = [](const TView &view) { return ViewRefresh::NotCurrent(*view.Plugin->GetWidget()); };
    QStringList names;
    for (const TView &view : views)
        names << view.Name;
    ASSERT_GE(views.size(), 6) << names.join(QLatin1Char(' ')).toStdString();
    for (const TView &view : views)
        EXPECT_FALSE(notCurrent(view)) << view.Name.toStdString();

    // Told while the server is down: each view tries, says so and is marked.
    Server().Stop();
    Client().HYROMgr().NotifyLoggedOnAgain();
    for (const TView &view : views)
        EXPECT_TRUE(notCurrent(view)) << view.Name.toStdString() << " read again";
    EXPECT_GE(prompt.Prompts().size(), views.size());

    // Back: the next call logs on again, and every view reads its rows and is current.
    ASSERT_EQ(Server().Restart(), QString());
    script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
        dialog.ePwd()->setText(kBobPassword);
        PressLater(dialog.btnOK());
    });
    Client().UserSettings().SetUserSetting(QStringLiteral("After the restart"), QStringLiteral("sent"));
    ASSERT_TRUE(Client().DMData()->SendChanges());
    EXPECT_EQ(script.Pending(), 0);
    for (const TView &view : views)
        EXPECT_TRUE(WaitFor([&] { return !notCurrent(view); }, 20s)) << view.Name.toStdString() << " current again";

    for (TView &view : views) {
        if (auto navigation = host_cast<Quorva::INavBarPlugin>(view.Plugin))
            navigation->Deactivate(nullptr);
        Client().HYROMgr().ReleasePlugin(view.Plugin);
    }
}

TEST_F(EndToEnd, AWrongPasswordThreeTimesEndsTheLogOnWithThreeMessages)
{
    ConnectTo(Server().URL());
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Last known user"), QStringLiteral("nobody-listed"));
    QStringList preselected;
    QString firstName;
    const auto wrong = [&](TfDlgLogin &dialog) {
        preselected << dialog.cbUsers()->currentText();
        firstName = dialog.cbUsers()->itemText(0);
        EXPECT_TRUE(dialog.ePwd()->text().isEmpty());
        dialog.cbUsers()->setCurrentIndex(dialog.cbUsers()->findText(QStringLiteral("bob")));
        dialog.ePwd()->setText(QStringLiteral("not-his"));
        PressLater(dialog.btnOK());
    };
    script.Then<TfDlgLogin>(wrong).Then<TfDlgLogin>(wrong).Then<TfDlgLogin>(wrong);
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 7);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(preselected, (QStringList{QStringLiteral("nobody-listed"), QStringLiteral("bob"), QStringLiteral("bob")}))
        << "a last user the list lacks stays as it is (never the first name listed), then the name last entered";
    EXPECT_NE(firstName, QStringLiteral("nobody-listed"));
    TVOResourceHandler texts;
    texts.LoadResourceFile(program.Path(QStringLiteral("Quorva.lng")));
    ASSERT_EQ(prompt.Prompts().size(), 3);
    for (const TScriptedPrompt::Shown &shown : prompt.Prompts()) {
        EXPECT_EQ(shown.Icon, QMessageBox::Critical);
        EXPECT_EQ(shown.Caption, texts.GetString(100));
        EXPECT_EQ(shown.Text, texts.GetString(500));
    }
    EXPECT_EQ(Client().User()->UserID, EmptyGUID);
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Last known user")), QStringLiteral("nobody-listed"));
}

// A server gone in the middle of any way of logging on is told, and the log-on dialog comes (again)
// with the name as it was, so that the user logs on once the server is back: the automatic log-on
// of the start, the log-on again after the server lost the session, the log-on of the account the
// set-up wizard made.
TEST_F(EndToEnd, EveryWayOfLoggingOnTellsAFailureAndTheDialogComesForAnotherTry)
{
    TVOResourceHandler texts;
    texts.LoadResourceFile(program.Path(QStringLiteral("Quorva.lng")));
    const QString gone = texts.GetString(TLogOnSteps::TextServerGone).section(QStringLiteral("%1"), 0, 0);
    // The names could not be read: the user chooses Cancel and types his name.
    const QString noNames = texts.GetString(TLogOnSteps::TextUserListFailed).section(QStringLiteral("%1"), 0, 0);
    const auto restartThenLogOn = [&](const QString &name, const QString &password) {
        return [&, name, password](TfDlgLogin &dialog) {
            EXPECT_EQ(dialog.UserName(), name) << "the name as it was";
            ASSERT_EQ(Server().Restart(), QString());
            dialog.ePwd()->setText(password);
            dialog.chkShow()->setChecked(false);
            PressLater(dialog.btnOK());
        };
    };
    const struct
    {
        const char *way;
        std::function<void()> before;
        std::function<bool()> logOn;
        QStringList toldStart; // the beginning of each message, in order
    } rows[] = {
        {"the automatic log-on at the start",
         [&] {
             SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Last known user"), QStringLiteral("anna"));
             SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon"), QStringLiteral("Yes"));
             Server().Stop();
             prompt.Answer(QMessageBox::Ok);
             prompt.Answer(QMessageBox::Cancel);
             script.Then<TfDlgLogin>(restartThenLogOn(QStringLiteral("anna"), kAnnaPassword));
         },
         [&] { return TLogOnSteps(Client()).ProcessLogon() == 0; },
         // The automatic log-on, then the list of names for the dialog.
         {gone, noNames}},
        {"the log-on again after the server lost the session",
         [&] {
             script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword));
             ASSERT_EQ(TLogOnSteps(Client()).ProcessLogon(), 0);
             ASSERT_EQ(script.Pending(), 0);
             Server().Stop();
             prompt.Answer(QMessageBox::Cancel);
             // OK while the server is still away, then once it is back.
             script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
                 EXPECT_FALSE(dialog.cbUsers()->isEnabled()) << "the same user logs on again";
                 dialog.ePwd()->setText(kAnnaPassword);
                 PressLater(dialog.btnOK());
             });
             script.Then<TfDlgLogin>(restartThenLogOn(QStringLiteral("anna"), kAnnaPassword));
         },
         [&] { return TLogOnSteps(Client()).LogOnAgain(QStringLiteral("anna")) && Client().User()->UserID == kAnna; },
         // The list of names, then the first OK.
         {noNames, gone}},
        {"the account the set-up wizard made",
         [&] {
             Server().ClearUsersAndSettings();
             // The account is not in the database yet when the wizard's log-on asks for it.
             script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
                 EXPECT_EQ(dialog.UserName(), QStringLiteral("Pastor"));
                 Server().AddUser(QStringLiteral("{5E700000-0000-0000-0000-000000000001}"), QStringLiteral("Pastor"),
                                  QStringLiteral("Secret1"), kAdministrator);
                 dialog.ePwd()->setText(QStringLiteral("Secret1"));
                 PressLater(dialog.btnOK());
             });
         },
         [&] { return TLogOnSteps(Client()).RunInitialSetup() && Client().User()->UserName == QStringLiteral("Pastor"); },
         {texts.GetString(TLogOnSteps::TextRefused)}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.way);
        client.reset();
        ConnectTo(Server().URL());
        const qsizetype before = prompt.Prompts().size();
        row.before();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(row.logOn()) << "logged on at the end";
        EXPECT_EQ(script.Pending(), 0) << "every dialog came";
        QStringList told;
        for (qsizetype i = before; i < prompt.Prompts().size(); ++i)
            told << prompt.Prompts()[i].Text;
        ASSERT_EQ(told.size(), row.toldStart.size()) << told.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < told.size(); ++i)
            EXPECT_TRUE(told[i].startsWith(row.toldStart[i])) << told[i].toStdString();
        // The server runs for the next row and test.
        if (!Server().Probe()) {
            ASSERT_EQ(Server().Restart(), QString());
        }
    }
}

TEST_F(EndToEnd, CancelEndsTheLogOn)
{
    ConnectTo(Server().URL());
    script.Then<TfDlgLogin>([](TfDlgLogin &dialog) { PressLater(dialog.btnCancel()); });
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 2);
}

TEST_F(EndToEnd, TheOperatingSystemAccountLogsOnWithoutTheDialogNextTime)
{
    ConnectTo(Server().URL());
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword, true));
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 0);
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon")), QStringLiteral("Yes")) << "at once";
    EXPECT_EQ(Server().Db().scalar(QStringLiteral("SELECT UseInteractiveLogon || ' ' || WindowsAccount FROM dbo.tblUsers WHERE PK_UserID = '%1'").arg(kAnna)),
              QStringLiteral("1 ") + TvoSysInfo::GetUserName());
    // What is kept for the next start is a secret in a store only the user reads, never the password.
    const QString store = TQorReg::StorePath(HKEY_CURRENT_USER);
    EXPECT_EQ(QFile::permissions(store) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                           QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(FileLines(store).join(QLatin1Char('\n')).contains(kAnnaPassword));
#if __has_include("foundation/InteractiveLogon.h")
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Logon secret")),
              DeriveInteractiveLogonSecret(kAnnaPassword, QStringLiteral("anna"), TvoSysInfo::GetUserName()));
#endif
    client.reset(); // the program ends: the choice stays
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon")), QStringLiteral("Yes"));

    // The next start: no dialog at all.
    bool dialogShown = false;
    script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
        dialogShown = true;
        PressLater(dialog.btnCancel());
    });
    ConnectTo(Server().URL());
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 0);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(Client().User()->UserID, kAnna);
    EXPECT_TRUE(Client().GetUseWindowsLogon());
}

TEST_F(EndToEnd, AClearedWindowsAccountTickHoldsAcrossARestartAndTheNextStartShowsTheLogOnDialog)
{
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword, true));
    factory.inLoop = [](TfMain &, TDMClient &host) {
        // As a plug-in's Tools menu does it when the user clears the tick.
        auto application = host_cast<IHostApplication>(&host.HYROMgr());
        ASSERT_TRUE(application);
        ASSERT_TRUE(application->GetUseWindowsLogon());
        application->SetUseWindowsLogon(false);
        EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon")), QStringLiteral("No")) << "at once";
    };
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon")), QStringLiteral("No"));

    bool dialogShown = false;
    bool ticked = true;
    factory.loopRan = false;
    factory.inLoop = {};
    script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
        dialogShown = true;
        ticked = dialog.chkShow()->isChecked();
        LogOnAs(QStringLiteral("bob"), kBobPassword)(dialog);
    });
    RunStart();
    EXPECT_TRUE(dialogShown) << "the next start asks who logs on";
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(factory.loopRan) << "and another user can log on";
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Last known user")), QStringLiteral("bob"));
}

TEST_F(EndToEnd, ARunThatEndsBeforeTheLogOnLeavesTheWindowsLogOnChoiceAsItWas)
{
    struct Case
    {
        const char *Name;
        bool ServerFound;
    };
    for (const Case c : {Case{"no server found", false}, Case{"log-on cancelled", true}}) {
        SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon"), QStringLiteral("Yes"));
        SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Last known user"), QStringLiteral("anna"));
        SetRegistry(HKEY_LOCAL_MACHINE, QStringLiteral("Installation Type"), QStringLiteral("Client"));
        if (c.ServerFound) {
            // The automatic log-on has no secret to send: refused, the dialog, Cancel.
            program.SetSetting(QStringLiteral("Use discovery"), QStringLiteral("True"));
            script.Then<TfDlgLogin>([](TfDlgLogin &dialog) { PressLater(dialog.btnCancel()); });
        } else {
            program.SetSetting(QStringLiteral("Use discovery"), QStringLiteral("False"));
            script.Then<TfDlgServerAddress>([](TfDlgServerAddress &dialog) { PressLater(dialog.btnCancel()); });
        }
        factory.loopRan = false;
        RunStart();
        EXPECT_FALSE(factory.loopRan) << c.Name;
        EXPECT_EQ(script.Pending(), 0) << c.Name;
        EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon")), QStringLiteral("Yes")) << c.Name;
    }
}

TEST_F(EndToEnd, AnAutomaticLogOnTheServerRefusesFallsBackToTheDialogWithTheLastUser)
{
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Last known user"), QStringLiteral("bob"));
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon"), QStringLiteral("Yes"));
    ConnectTo(Server().URL());
    QString preselected;
    script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
        preselected = dialog.cbUsers()->currentText();
        EXPECT_TRUE(dialog.chkShow()->isChecked());
        PressLater(dialog.btnCancel());
    });
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 2);
    EXPECT_EQ(preselected, QStringLiteral("bob"));
}

TEST_F(EndToEnd, YesInLowerCaseIsNoAutomaticLogOn)
{
    ConnectTo(Server().URL());
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword, true));
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 0);
    client.reset();
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon"), QStringLiteral("yes"));
    bool dialogShown = false;
    script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
        dialogShown = true;
        PressLater(dialog.btnCancel());
    });
    ConnectTo(Server().URL());
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 2);
    EXPECT_TRUE(dialogShown);
}

TEST_F(EndToEnd, APasswordChangesOnlyOnceTheCurrentOneIsProved)
{
    ConnectTo(Server().URL());
    bool passwordDialogShown = false;
    script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
        // A wrong current password: the change is refused before it is asked for.
        dialog.cbUsers()->setCurrentIndex(dialog.cbUsers()->findText(QStringLiteral("anna")));
        dialog.ePwd()->setText(QStringLiteral("wrong"));
        emit dialog.changePasswordRequested();
        dialog.ePwd()->setText(kAnnaPassword);
        QTimer::singleShot(0, &dialog, [&dialog] { emit dialog.changePasswordRequested(); });
    });
    script.Then<TfPassword>([&](TfPassword &dialog) {
        passwordDialogShown = true;
        // Typed as a user types: the second entry holds lower case only.
        QTest::keyClicks(dialog.edPwd1(), QStringLiteral("newcredo1"));
        QTest::keyClicks(dialog.edPwd2(), QStringLiteral("NewCredo1"));
        PressLater(dialog.btnChange());
    });
    // The log-on dialog stayed open: the user logs on with the new password.
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), QStringLiteral("newcredo1")));
    EXPECT_EQ(TLogOnSteps(Client()).ProcessLogon(), 0) << "logged on";
    EXPECT_TRUE(passwordDialogShown);
    ASSERT_GE(prompt.Prompts().size(), 2);
    EXPECT_EQ(prompt.Prompts()[0].Icon, QMessageBox::Critical) << "the wrong current password";
    EXPECT_EQ(prompt.Prompts()[1].Text, QStringLiteral("You have successfully changed your password"));
    EXPECT_EQ(prompt.Prompts()[1].Caption, QStringLiteral("Information"));
    // The new password is the one that counts.
    std::unique_ptr<ROUser> user;
    auto service = CoLogOnService::Create(std::make_shared<TROMessage>(), Client().ROHTTP());
    EXPECT_EQ(service->VerifyUser(QStringLiteral("A01"), QStringLiteral("anna"), QStringLiteral("newcredo1"), false, QString(), false, user), 0);
    EXPECT_EQ(service->VerifyUser(QStringLiteral("A01"), QStringLiteral("anna"), kAnnaPassword, false, QString(), false, user), 7);
}

TEST_F(EndToEnd, TheSetUpWizardsNewAccountIsLoggedOn)
{
    Server().ClearUsersAndSettings();
    ConnectTo(Server().URL());
    TLogOnSteps steps(Client());
    EXPECT_EQ(steps.CheckInitialSetup(), 6);
    // What the wizard would have stored: its administrator (the test module's account).
    Server().AddUser(QStringLiteral("{5E700000-0000-0000-0000-000000000001}"), QStringLiteral("Pastor"), QStringLiteral("Secret1"), kAdministrator);
    EXPECT_TRUE(steps.RunInitialSetup());
    EXPECT_EQ(Client().User()->UserName, QStringLiteral("Pastor"));
    EXPECT_EQ(Client().User()->UserLevel, int(kAdministrator));
    Client().UserSettings().SetUserSetting(QStringLiteral("ActiveGroup"), QStringLiteral("1"));
    EXPECT_TRUE(Client().DMData()->SendChanges()) << "the session is logged on";
}

TEST_F(EndToEnd, ADatabaseWithoutUsersReachesTheSetUpHandOverAndWithoutItsModuleTheStartEnds)
{
    Server().ClearUsersAndSettings();
    // Only navigation modules: nothing offers the set-up wizard.
    QFile::remove(program.Path(QStringLiteral("PlugIns/TestService.qor")));
    RunStart();
    EXPECT_FALSE(factory.loopRan);
    TVOResourceHandler texts;
    texts.LoadResourceFile(program.Path(QStringLiteral("Quorva.lng")));
    ASSERT_EQ(prompt.Prompts().size(), 1);
    EXPECT_EQ(prompt.Prompts()[0].Text, texts.GetString(13));
    const QStringList lines = StartLog();
    const int handOver = IndexOf(lines, QStringLiteral("Main\tMain Start initial setup"));
    EXPECT_NE(handOver, -1);
    EXPECT_GT(IndexOf(lines, QStringLiteral("DMClient\tRunInitialSetup The database has no users yet")), handOver);
    EXPECT_GT(IndexOf(lines, QStringLiteral("Quorva\tMain Unable to run Initial Setup")), handOver);
    EXPECT_EQ(IndexOf(lines, QStringLiteral("ProcessLogon")), -1);
}
