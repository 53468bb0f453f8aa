// The log-on and probe services and the log-on gate through the generated proxies, over the
// real HTTP server and channel, against a database at the current schema.
#include "testsupport/ServiceHarness.h"
#include "testsupport/LogCapture.h"
#include "testsupport/OrdinaryUser.h"
#include "testsupport/TestFiles.h"

#include "contract/LogOnAnswers.h"
#include "foundation/InteractiveLogon.h"
#include "contract/Catalogue.h"
#include "remoting/ROErrors.h"
#include "remoting/ROEventRepository.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <functional>

namespace {

using kestrova::test::kAdministratorLevel;
const QString kAnna = QStringLiteral("{A0000000-0000-0000-0000-000000000001}");
const QString kBen = QStringLiteral("{A0000000-0000-0000-0000-000000000002}");

class LogOnOverHttp : public kestrova::test::ServiceHarness
{
protected:
    void TearDown() override
    {
        logOn.reset();
        ServiceHarness::TearDown();
    }

    QVariant Column(const QString &id, const QString &column)
    {
        auto connection = Connection();
        auto row = connection->NewDataset(QStringLiteral("SELECT %1 FROM tblUsers WHERE PK_UserID = :ID").arg(column));
        row->ParamByName(QStringLiteral("ID")).Value = id;
        row->Open();
        return row->FieldByName(column);
    }

    std::shared_ptr<ILogOnService> Client()
    {
        client = NewClient();
        channel = client.Channel;
        message = client.Message;
        logOn = client.Service<CoLogOnService>();
        return logOn;
    }

    int Verify(const QString &name, const QString &password, std::unique_ptr<ROUser> &user)
    {
        return logOn->VerifyUser(QStringLiteral("Quorva"), name, password, false, QString(), false, user);
    }

    kestrova::test::ServiceClient client;
    std::shared_ptr<TROHTTPChannel> channel;
    std::shared_ptr<TROMessage> message;
    std::shared_ptr<ILogOnService> logOn;
};

TEST_F(LogOnOverHttp, InitialSetupIsAskedForOnlyWhileNoUserExists)
{
    Client();
    EXPECT_EQ(logOn->VerifyInitialSetup(QStringLiteral("Quorva")), 6);
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    EXPECT_EQ(logOn->VerifyInitialSetup(QStringLiteral("Quorva")), 4);
}

TEST_F(LogOnOverHttp, ThePasswordLogOnMatchesTheHashAndNeverAPattern)
{
    AddUser(kAnna, QStringLiteral("Anna"), HashPassword(QStringLiteral("Credo")), kAdministratorLevel);
    Client();
    std::unique_ptr<ROUser> user;
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("credo"), user), 7);
    EXPECT_EQ(user->UserID, QString());
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("%"), user), 7);
    EXPECT_EQ(Verify(QStringLiteral("%"), QStringLiteral("Credo"), user), 7);
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 0);
    EXPECT_EQ(user->UserID, kAnna);
    EXPECT_EQ(user->UserName, QStringLiteral("Anna"));
    EXPECT_EQ(user->UserLevel, kAdministratorRights);
    EXPECT_EQ(Column(kAnna, QStringLiteral("LastLoginDate")).toDateTime().date(), QDate::currentDate());
}

TEST_F(LogOnOverHttp, AnEmptyOrNullStoredPasswordLogsOnWithAnEmptyPassword)
{
    AddUser(kAnna, QStringLiteral("anna"), QString());
    AddUser(kBen, QStringLiteral("ben"), QStringLiteral(""));
    Client();
    std::unique_ptr<ROUser> user;
    EXPECT_EQ(Verify(QStringLiteral("anna"), QString(), user), 0);
    EXPECT_EQ(Verify(QStringLiteral("ben"), QString(), user), 0);
    EXPECT_EQ(Verify(QStringLiteral("ben"), QStringLiteral("x"), user), 7);
    EXPECT_TRUE(Column(kBen, QStringLiteral("LastLoginDate")).isValid());
}

TEST_F(LogOnOverHttp, AnOlderClearTextPasswordBecomesAHashAtItsLogOn)
{
    AddUser(kAnna, QStringLiteral("anna"), QStringLiteral("Agnus"));
    Client();
    std::unique_ptr<ROUser> user;
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Agnus"), user), 0);
    const QString stored = Column(kAnna, QStringLiteral("LogonPassword")).toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("Agnus")));
}

TEST_F(LogOnOverHttp, TheAutomaticLogOnNeedsTheSecretDerivedAtAPasswordLogOn)
{
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")), kAdministratorLevel);
    Client();
    const QString account = QStringLiteral("PARISH\\anna");
    const QString secret = DeriveInteractiveLogonSecret(QStringLiteral("Credo"), QStringLiteral("anna"), account);
    std::unique_ptr<ROUser> user;
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), secret, true, account, false, user), 7);
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), QStringLiteral("Credo"), false, account, true, user), 0);
    EXPECT_EQ(Column(kAnna, QStringLiteral("WindowsAccount")).toString(), account);
    EXPECT_EQ(Column(kAnna, QStringLiteral("UseInteractiveLogon")).toInt(), 1);
    // Only a hash of the secret is kept.
    const QString stored = Column(kAnna, QStringLiteral("InteractiveLogonHash")).toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(secret));

    Client();
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), QString(), true, account, false, user), 7);
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), QStringLiteral("Credo"), true, account, false, user), 7);
    EXPECT_EQ(user->UserID, QString());
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), secret, true, QStringLiteral("parish\\anna"), false, user), 0);
    EXPECT_EQ(user->UserID, kAnna);
    EXPECT_EQ(user->UserLevel, kAdministratorRights);
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), secret, true, QStringLiteral("PARISH\\%"), false, user), 7);

    // A new password withdraws the secret.
    ASSERT_TRUE(logOn->RequestPasswordChange(QStringLiteral("anna"), QStringLiteral("Noster")));
    EXPECT_TRUE(Column(kAnna, QStringLiteral("InteractiveLogonHash")).isNull());
    Client();
    EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("anna"), secret, true, account, false, user), 7);
}

TEST_F(LogOnOverHttp, AKnownAccountWithoutTheSecretIsRefused)
{
    // An account stored before the secret existed, or set through the users' data.
    AddUser(kAnna, QStringLiteral("admin"), HashPassword(QStringLiteral("Credo")), kAdministratorLevel);
    Sql(QStringLiteral("UPDATE tblUsers SET UseInteractiveLogon = 1, WindowsAccount = 'PARISH\\admin'"));
    Client();
    std::unique_ptr<ROUser> user;
    for (const QString &password : {QString(), QStringLiteral("PARISH\\admin"), QStringLiteral("Credo"),
                                    DeriveInteractiveLogonSecret(QString(), QStringLiteral("admin"), QStringLiteral("PARISH\\admin"))})
        EXPECT_EQ(logOn->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("admin"), password, true,
                                    QStringLiteral("PARISH\\admin"), false, user), 7);
    EXPECT_EQ(user->UserID, QString());
    auto events = client.Service<CoEventsService>();
    EXPECT_THROW(events->GetSchema(QString()), EROServerError);
}

TEST_F(LogOnOverHttp, TheUserListEndsEachNameWithCrLfAndSkipsUsersWithoutALevel)
{
    AddUser(kAnna, QStringLiteral("anna"), QString());
    AddUser(kBen, QStringLiteral("ben"), QString());
    AddUser(QStringLiteral("{A0000000-0000-0000-0000-000000000003}"), QStringLiteral("nolevel"), QString(),
            QStringLiteral("{00000000-0000-0000-0000-0000000000FF}"));
    Client();
    QStringList names = logOn->GetUserList(QStringLiteral("Quorva")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(names.takeLast(), QString());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("anna"), QStringLiteral("ben")}));
}

// With the database down the log-on answers its code for a failed server; the check for users
// and the list of names are errors in words, never an answer that reads as users or as none.
TEST_F(LogOnOverHttp, VerifyUserAnswersOneWhenTheDatabaseIsDown)
{
    server->ConnectionManager().AddConnection(QStringLiteral("MSSQL"),
                                              kestrova::test::TestDatabase::connectionString(QStringLiteral("127.0.0.1"), 1, QStringLiteral("none")), true);
    Client();
    std::unique_ptr<ROUser> user;
    EXPECT_EQ(Verify(QStringLiteral("anna"), QString(), user), 1);
    for (const std::function<void()> &call : {std::function<void()>([&] { logOn->VerifyInitialSetup(QStringLiteral("Quorva")); }),
                                              std::function<void()>([&] { logOn->GetUserList(QStringLiteral("Quorva")); })}) {
        try {
            call();
            ADD_FAILURE() << "answered";
        } catch (const EROException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The database cannot be reached"));
        }
    }
}

// A log-on whose check the database cannot finish within the statement limit answers that, told
// apart from a wrong password (7) and a broken server (1); nothing is logged on, and the same
// log-on succeeds once the table is free again. So do the other reads of the users before a
// log-on: whether the set-up is made, and the list of names.
TEST_F(LogOnOverHttp, ALogOnTheDatabaseCannotFinishInTimeAnswersThreeAndLogsNothingOn)
{
    using namespace std::chrono_literals;
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    http.SetActive(false);
    http.SetStatementTimeLimit(1000ms);
    http.SetActive(true);
    const struct
    {
        const char *held;
        const char *lockMode;
    } cases[] = {
        {"the whole table: the user is not even read", "ACCESS EXCLUSIVE"},
        {"its rows for changes: the password is checked, the log-on not written", "EXCLUSIVE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        const kestrova::test::LogCapture log;
        std::unique_ptr<IDAConnection> holder = Connection();
        holder->BeginTransaction();
        holder->NewCommand(QStringLiteral("LOCK TABLE tblUsers IN %1 MODE").arg(QLatin1String(c.lockMode)))->Execute();
        Client();
        std::unique_ptr<ROUser> user;
        EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), LogOnAnswer::NotCheckedInTime);
        EXPECT_EQ(user->UserID, QString());
        if (QLatin1String(c.lockMode) == QLatin1String("ACCESS EXCLUSIVE")) {
            // Neither "set up" nor "not set up", nor no names: the client is told why.
            for (const std::function<void()> &call :
                 {std::function<void()>([&] { logOn->VerifyInitialSetup(QStringLiteral("Quorva")); }),
                  std::function<void()>([&] { logOn->GetUserList(QStringLiteral("Quorva")); })}) {
                try {
                    call();
                    ADD_FAILURE() << "answered";
                } catch (const EROServerError &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("The database did not finish the statement within 1 s: it was cancelled"));
                }
            }
        }
        holder->RollbackTransaction();
        EXPECT_EQ(log.texts(QStringLiteral("Severe"), QStringLiteral("LogOnService"), QStringLiteral("VerifyUser")).size(), 1);
        EXPECT_EQ(log.texts(QStringLiteral("Severe"), QStringLiteral("LogOnService"), QStringLiteral("GetUserLIst")).size(),
                  QLatin1String(c.lockMode) == QLatin1String("ACCESS EXCLUSIVE") ? 1 : 0);
        // Not logged on: the other services refuse the session.
        try {
            client.Service<CoEventsService>()->GetSchema(QString());
            ADD_FAILURE() << "the session was served";
        } catch (const EROServerError &e) {
            EXPECT_EQ(e.ClassName(), QStringLiteral("EROSessionNotLoggedOn"));
        }
        EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), LogOnAnswer::LoggedOn);
        EXPECT_EQ(user->UserID, kAnna);
    }
}

TEST_F(LogOnOverHttp, APasswordChangesOnlyFromTheUsersOwnOrAnAdministratorsSession)
{
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    AddUser(kBen, QStringLiteral("ben"), HashPassword(QStringLiteral("Pater")));
    Client();
    EXPECT_FALSE(logOn->RequestPasswordChange(QStringLiteral("anna"), QStringLiteral("Noster")));
    std::unique_ptr<ROUser> user;
    ASSERT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 0);
    EXPECT_FALSE(logOn->RequestPasswordChange(QStringLiteral("ben"), QStringLiteral("Noster")));
    EXPECT_TRUE(logOn->RequestPasswordChange(QStringLiteral("ANNA"), QStringLiteral("Noster")));
    const QString stored = Column(kAnna, QStringLiteral("LogonPassword")).toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("Noster")));
    EXPECT_TRUE(VerifyPassword(Column(kBen, QStringLiteral("LogonPassword")).toString(), QStringLiteral("Pater")));
}

TEST_F(LogOnOverHttp, NoLogLineHoldsAPassword)
{
    kestrova::test::LogCapture log;
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    Client();
    std::unique_ptr<ROUser> user;
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("WrongSecret1"), user), 7);
    ASSERT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 0);
    EXPECT_TRUE(logOn->RequestPasswordChange(QStringLiteral("anna"), QStringLiteral("Noster7")));
    // With the database gone the operations write their error lines as well.
    server->ConnectionManager().AddConnection(QStringLiteral("MSSQL"),
                                              kestrova::test::TestDatabase::connectionString(QStringLiteral("127.0.0.1"), 1, QStringLiteral("none")), true);
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 1);
    EXPECT_THROW(logOn->RequestPasswordChange(QStringLiteral("anna"), QStringLiteral("Later99")), EROException);
    const QString text = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("VerifyUser")));
    for (const char *secret : {"WrongSecret1", "Credo", "Noster7", "Later99"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
}

TEST_F(LogOnOverHttp, RepeatedFailuresAreLoggedWithNameAndAddressAndSlowFurtherAttempts)
{
    std::atomic<std::chrono::steady_clock::rep> ticks{std::chrono::steady_clock::now().time_since_epoch().count()};
    TLogOnThrottle::Server().SetClock([&ticks] { return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks.load())); });
    kestrova::test::LogCapture log;
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    Client();
    std::unique_ptr<ROUser> user;
    for (int i = 0; i < TLogOnThrottle::kFreeFailuresPerName; ++i)
        EXPECT_EQ(Verify(QStringLiteral("Anna"), QStringLiteral("Guess%1").arg(i), user), 7);
    // Even the right password waits its turn, answered at once rather than held.
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 7);
    ticks += std::chrono::duration_cast<std::chrono::steady_clock::duration>(TLogOnThrottle::kFirstDelay).count();
    EXPECT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 0);

    const QStringList warnings = log.texts(QStringLiteral("Warning"), QStringLiteral("LogOnService"), QStringLiteral("VerifyUser"));
    ASSERT_EQ(warnings.size(), TLogOnThrottle::kFreeFailuresPerName + 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(warnings.first(), QStringLiteral("Failed log-on of \"Anna\" from 127.0.0.1"));
    EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("Log-on of \"anna\" from 127.0.0.1 refused unchecked"))) << warnings.last().toStdString();
    EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("Guess")));
}

TEST_F(LogOnOverHttp, VersionProbeAndOlderUpdateOperationsAnswer)
{
    Client();
    EXPECT_FALSE(logOn->GetServerVersion().isEmpty());
    EXPECT_FALSE(logOn->UpdateClient(QStringLiteral("Quorva"), 3));
    EXPECT_TRUE(CoProbeService::Create(std::make_shared<TROMessage>(), channel)->ProbeServer());
}

TEST_F(LogOnOverHttp, UpdatesComeFromAVersionFolderOnly)
{
    const QString updates = folder.path() + QStringLiteral("/Updates/");
    ASSERT_TRUE(QDir().mkpath(updates + QStringLiteral("1.0.0.9/plugins")));
    ASSERT_TRUE(QDir().mkpath(updates + QStringLiteral("1.0.0.5")));
    QFile top(updates + QStringLiteral("1.0.0.9/Quorva"));
    ASSERT_TRUE(top.open(QIODevice::WriteOnly));
    top.write("client");
    top.close();
    QFile plugin(updates + QStringLiteral("1.0.0.9/plugins/RvEvents.qor"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.write("plugin");
    plugin.close();
    Client();
    QString newVersion;
    EXPECT_TRUE(logOn->UpdateClientEx(QStringLiteral("Quorva"), QStringLiteral("1.0.0.6"), newVersion));
    EXPECT_EQ(newVersion, QStringLiteral("1.0.0.9"));
    EXPECT_FALSE(logOn->UpdateClientEx(QStringLiteral("Quorva"), QStringLiteral("1.0.0.9"), newVersion));
    std::unique_ptr<UpdateFiles> files = logOn->DownloadClientUpdateEX(QStringLiteral("Quorva"), QStringLiteral("1.0.0.9"));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->GetCount(), 2);
    EXPECT_EQ(files->Items(0).FileName, QStringLiteral("\\Quorva"));
    EXPECT_EQ(files->Items(1).FileName, QStringLiteral("\\plugins\\RvEvents.qor"));
    std::unique_ptr<UpdateFiles> outside = logOn->DownloadClientUpdateEX(QStringLiteral("Quorva"), QStringLiteral(".."));
    EXPECT_TRUE(!outside || outside->GetCount() == 0);
}

// The log-on service's operations that offer or send client updates, as the catalogue lists
// them, with the types of what they are asked with.
struct UpdateOperation
{
    QString Name;
    std::vector<std::pair<QString, QString>> In;
};

std::vector<UpdateOperation> UpdateOperationsOfTheCatalogue()
{
    std::vector<UpdateOperation> operations;
    QFile catalogue(QStringLiteral(KESTROVA_SOURCE_DIR "/contract/Quorva_Data_Service.rodl"));
    if (!catalogue.open(QIODevice::ReadOnly))
        return operations;
    QXmlStreamReader xml(&catalogue);
    bool logOnService = false;
    UpdateOperation *current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Service")) {
            logOnService = xml.attributes().value(QLatin1String("Name")) == QLatin1String("LogOnService");
            current = nullptr;
        } else if (logOnService && xml.isStartElement() && xml.name() == QLatin1String("Operation")) {
            const QString name = xml.attributes().value(QLatin1String("Name")).toString();
            current = name.contains(QLatin1String("Update")) ? &operations.emplace_back(UpdateOperation{name, {}}) : nullptr;
        } else if (current && xml.isStartElement() && xml.name() == QLatin1String("Parameter")
                   && xml.attributes().value(QLatin1String("Flag")) == QLatin1String("In")) {
            current->In.emplace_back(xml.attributes().value(QLatin1String("Name")).toString(),
                                     xml.attributes().value(QLatin1String("DataType")).toString());
        }
    }
    return operations;
}

// Whether a value of a reply names the version, and whether it carries any file's bytes.
void Inspect(const ROValue &value, const QString &version, bool &named, bool &sent)
{
    if (value.IsNil())
        return;
    if (ROTypeIsString(value.Type()) && value.ToString() == version)
        named = true;
    else if (value.Type() == ROType::Binary && !value.ToBinary().isEmpty())
        sent = true;
    else if (value.Type() == ROType::Record)
        for (const RONamedValue &field : value.Fields())
            Inspect(field.Value, version, named, sent);
    else if (value.Type() == ROType::Array)
        for (const ROValue &item : value.Items())
            Inspect(item, version, named, sent);
}

// A version the server cannot send (too large for a reply, a file or folder it cannot read, a
// folder that leads outside "Updates") is offered by no operation of the catalogue that offers
// updates and sent by none that sends them, whatever they are asked with; it is named in one
// Warning line with the reason, and the version below it is offered instead.
TEST_F(LogOnOverHttp, AVersionTheServerCannotSendIsNeitherOfferedNorSent)
{
    const std::vector<UpdateOperation> operations = UpdateOperationsOfTheCatalogue();
    ASSERT_GE(operations.size(), 2u);
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther));
    QTemporaryDir elsewhere, logs;
    ASSERT_TRUE(elsewhere.isValid() && logs.isValid());
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFile::permissions(elsewhere.path()) | QFile::ReadOther | QFile::ExeOther));
    // A log the server writes to as the ordinary user it runs as here.
    ASSERT_TRUE(QFile::setPermissions(logs.path(), QFile::permissions(logs.path()) | QFile::WriteOther | QFile::ExeOther));
    TQorLog log;
    log.SetFileName(logs.filePath(QStringLiteral("session.txt")));
    TQorLog *const previous = SessionLog;
    SessionLog = &log;
    const auto restoreLog = qScopeGuard([&] { SessionLog = previous; });

    const QString updates = folder.path() + QStringLiteral("/Updates/");
    const QString version = QStringLiteral("1.0.0.7");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const struct
    {
        const char *what;
        std::function<void(const QString &)> stage; // given the version's folder
        const char *why;                            // empty: the server sends it
    } rows[] = {
        {"a version it can send", [&](const QString &at) { write(at + "/Quorva", "client 1.0.0.7"); }, ""},
        {"files too large for a reply",
         [&](const QString &at) {
             write(at + "/Quorva", "client 1.0.0.7");
             write(at + "/Large.qor", QByteArray());
             ASSERT_TRUE(QFile::resize(at + "/Large.qor", qint64(RemotingLimits::kMaxReplySize)));
         },
         "more than one reply may carry"},
        {"a file it cannot read",
         [&](const QString &at) {
             write(at + "/Quorva", "client 1.0.0.7");
             write(at + "/plugins/RvEvents.qor", "events");
             ASSERT_TRUE(QFile::setPermissions(at + "/plugins/RvEvents.qor", QFileDevice::Permissions()));
         },
         "cannot be read"},
        {"a folder it cannot read",
         [&](const QString &at) {
             write(at + "/Quorva", "client 1.0.0.7");
             write(at + "/plugins/RvEvents.qor", "events");
             ASSERT_TRUE(QFile::setPermissions(at + "/plugins", QFileDevice::Permissions()));
         },
         "cannot be read"},
        {"a folder that leads outside",
         [&](const QString &at) {
             write(elsewhere.filePath("Quorva"), "client 1.0.0.7");
             ASSERT_TRUE(QFile::link(elsewhere.path(), at));
         },
         "only files inside the Updates folder are"},
    };
    // What a row made unreadable, readable again so that it can be removed.
    const auto unstage = [&] {
        for (const char *path : {"plugins", "plugins/RvEvents.qor"})
            QFile::setPermissions(updates + version + QLatin1Char('/') + QLatin1String(path),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(updates + version);
        QDir(updates).removeRecursively();
    };
    const auto unstageAtEnd = qScopeGuard(unstage);
    Client();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        unstage();
        write(updates + "1.0.0.5/Quorva", "client 1.0.0.5");
        row.stage(updates + version);
        const qsizetype linesBefore = QString::fromUtf8(kestrova::test::ReadFile(log.FileName())).count(QLatin1Char('\n'));
        // The server reads its folders as the ordinary user a server runs as, whom a file's
        // permissions bind (root's would not).
        const kestrova::test::AsOrdinaryUser user;
        ASSERT_TRUE(user.Ordinary());
        bool offered = false, sent = false;
        for (const UpdateOperation &operation : operations) {
            // Asked as a client below the version asks, and for the version itself.
            for (const auto &[text, number] : {std::pair{QStringLiteral("1.0.0.0"), 0}, std::pair{version, 7}}) {
                TROMessage call;
                call.InitializeRequest(QuorvaLibraryName, QStringLiteral("LogOnService"), operation.Name);
                for (const auto &[name, type] : operation.In) {
                    if (type == QLatin1String("Integer"))
                        call.WriteInteger(name, number);
                    else
                        call.WriteAnsiString(name, name == QLatin1String("AppID") ? QStringLiteral("A01") : text);
                }
                try {
                    channel->Dispatch(call);
                } catch (const EROServerError &e) {
                    EXPECT_TRUE(*row.why) << operation.Name.toStdString() << " refused: " << e.what();
                    continue;
                }
                for (const RONamedValue &value : call.Values())
                    Inspect(value.Value, version, offered, sent);
            }
        }
        const bool sendable = !*row.why;
        EXPECT_EQ(offered, sendable);
        EXPECT_EQ(sent, sendable);
        QString newVersion;
        EXPECT_TRUE(logOn->UpdateClientEx(QStringLiteral("A01"), QStringLiteral("1.0.0.0"), newVersion));
        EXPECT_EQ(newVersion, sendable ? version : QStringLiteral("1.0.0.5"));

        const QStringList lines = QString::fromUtf8(kestrova::test::ReadFile(log.FileName())).split(QStringLiteral("\r\n")).mid(linesBefore);
        const QStringList told = lines.filter(QDir::toNativeSeparators(updates + version) + QStringLiteral(" is not served: "));
        if (sendable) {
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        } else {
            ASSERT_EQ(told.size(), 1) << lines.join('\n').toStdString();
            EXPECT_TRUE(told[0].startsWith(TQorLog::LevelWord(llWarning) + QStringLiteral("\tDMServer\t"))) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(QLatin1String(row.why))) << told[0].toStdString();
        }
    }
}

TEST_F(LogOnOverHttp, OtherServicesRefuseASessionNotLoggedOnWhileUsersExist)
{
    Client();
    auto events = CoEventsService::Create(message, channel);
    const auto refusal = [&]() -> QString {
        try {
            events->GetSchema(QString());
        } catch (const EROServerError &e) {
            return e.ClassName();
        }
        return QString();
    };
    // No user: the initial set-up reaches every service.
    EXPECT_NE(refusal(), QStringLiteral("EROSessionNotLoggedOn"));
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    EXPECT_EQ(refusal(), QStringLiteral("EROSessionNotLoggedOn"));
    EXPECT_EQ(logOn->VerifyInitialSetup(QStringLiteral("Quorva")), 4);
    std::unique_ptr<ROUser> user;
    ASSERT_EQ(Verify(QStringLiteral("anna"), QStringLiteral("Credo"), user), 0);
    EXPECT_NE(refusal(), QStringLiteral("EROSessionNotLoggedOn"));
    // Any logged-on user passes, administrator or not; another client's session does not.
    EXPECT_TRUE(Member().Service<CoEventsService>()->GetSchema(QString()).contains(QStringLiteral("DAScheduledMinistryFunctions")));
    EXPECT_THROW(NewClient().Service<CoEventsService>()->GetSchema(QString()), EROServerError);
}

// Every operation of every service the catalogue names, with those its ancestors give it.
QMap<QString, QStringList> CatalogueOperations()
{
    QDomDocument doc;
    doc.setContent(QuorvaCatalogue());
    QMap<QString, QDomElement> byName;
    const QDomElement services = doc.documentElement().firstChildElement(QStringLiteral("Services"));
    for (QDomElement e = services.firstChildElement(QStringLiteral("Service")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("Service")))
        byName.insert(e.attribute(QStringLiteral("Name")), e);
    QMap<QString, QStringList> result;
    for (const QDomElement &service : std::as_const(byName)) {
        if (service.attribute(QStringLiteral("Abstract")) == QLatin1String("1"))
            continue;
        QStringList &operations = result[service.attribute(QStringLiteral("Name"))];
        for (QDomElement s = service; !s.isNull(); s = byName.value(s.attribute(QStringLiteral("Ancestor"))))
            for (QDomElement o = s.firstChildElement(QStringLiteral("Interfaces")).firstChildElement(QStringLiteral("Interface"))
                                     .firstChildElement(QStringLiteral("Operations")).firstChildElement(QStringLiteral("Operation"));
                 !o.isNull(); o = o.nextSiblingElement(QStringLiteral("Operation")))
                operations << o.attribute(QStringLiteral("Name"));
    }
    return result;
}

// While users exist, a session nobody logged on in (one the server knows, and one it does not, as
// after its restart) reaches only the log-on and probe services' own operations; every other
// operation of every service, and a poll under any service's name, is refused as not logged on.
TEST_F(LogOnOverHttp, OnlyTheLogOnAndProbeOperationsPassTheGateWithoutALogOnAndNoPollDoes)
{
    AddUser(kAnna, QStringLiteral("anna"), HashPassword(QStringLiteral("Credo")));
    kestrova::test::ServiceClient known = NewClient();
    ASSERT_EQ(known.Service<CoLogOnService>()->VerifyInitialSetup(QStringLiteral("Quorva")), 4) << "a session the server knows";
    const auto answer = [&](const kestrova::test::ServiceClient &caller, const QString &service, const QString &operation) {
        TROMessage request;
        request.InitializeRequest(QStringLiteral("Quorva_Data_Service"), service, operation);
        try {
            caller.Channel->Dispatch(request);
        } catch (const EROServerError &e) {
            return e.ClassName();
        }
        return QStringLiteral("answered");
    };
    const QMap<QString, QStringList> catalogue = CatalogueOperations();
    ASSERT_TRUE(catalogue.contains(QStringLiteral("LogOnService")) && catalogue.contains(QStringLiteral("EventsService")));
    QStringList open;
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
        for (const QString &operation : it.value() + QStringList{TROInMemoryEventRepository::PollOperation}) {
            const QString call = it.key() + QLatin1Char('.') + operation;
            const QString asKnown = answer(known, it.key(), operation);
            const QString asUnknown = answer(NewClient(), it.key(), operation);
            const bool own = (it.key() == QLatin1String("LogOnService") || it.key() == QLatin1String("ProbeService")) &&
                             operation != TROInMemoryEventRepository::PollOperation;
            EXPECT_EQ(asKnown == QLatin1String("EROSessionNotLoggedOn"), !own) << call.toStdString() << " " << asKnown.toStdString();
            EXPECT_EQ(asUnknown == QLatin1String("EROSessionNotLoggedOn"), !own) << call.toStdString() << " " << asUnknown.toStdString();
            if (own)
                open << call;
        }
    EXPECT_EQ(open.size(), catalogue.value(QStringLiteral("LogOnService")).size() + catalogue.value(QStringLiteral("ProbeService")).size());
}

} // namespace
