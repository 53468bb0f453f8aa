// Starts the real Brennic program from a copy of the staging folder against a fresh database.
#include "Quorva_Data_Service_Intf.h"
#include "testsupport/RealBrennic.h"
#include "contract/DAWire.h"
#include "dataaccess/TDAConnectionManager.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDAWhere.h"
#include "foundation/RequestScope.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryBudget.h"
#include "remoting/RODiscovery.h"
#include "remoting/ROHTTPChannel.h"
#include "remoting/ROErrors.h"
#include "remoting/ROMessage.h"
#include "remoting/RemotingLimits.h"
#include "testsupport/DocumentReaders.h"
#include "pgdriver/uDAADODriver.h"
#include "server/database/uDMServerDatabase.h"
#include "testsupport/CurrentSchema.h"
#include "testsupport/FreePorts.h"
#include "testsupport/RawDownload.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <semaphore>
#include <csignal>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kestrova::test::RawDownload;
using kestrova::test::TestDatabase;

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 60s)
{
    return kestrova::test::WaitFor(done, limit);
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class BrennicProcess : public ::testing::Test
{
protected:
    BrennicProcess() : BrennicProcess(std::make_unique<kestrova::test::TestDatabase>()) {}
    explicit BrennicProcess(std::unique_ptr<kestrova::test::TestDatabase> database) : ownDb(std::move(database)), db(*ownDb) {}

    void SetUp() override
    {
        if (!db.available())
            return;
        ASSERT_TRUE(work.isValid());
        folder = work.filePath(QStringLiteral("stage"));
        // Hard links: the copy is instant, and the program finds its libraries beside it.
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), QStringLiteral(KESTROVA_STAGE_DIR), folder}), 0);
        const QString settings = folder + QStringLiteral("/Settings.ini");
        QFile::remove(settings);
        httpPort = kestrova::test::FreeTcpPort();
        discoveryPort = kestrova::test::FreeUdpPort();
        const auto set = [&](const char *section, const char *key, const QString &value) {
            ASSERT_TRUE(IniFile::writeString(settings, QString::fromLatin1(section), QString::fromLatin1(key), value));
        };
        set("Data Access", "Datatype", QStringLiteral("MSSQL"));
        set("Data Access", "DataSource", QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=%1,%2;Database=%3;UserID=postgres;Password=unused;")
                                             .arg(db.socketDir()).arg(db.port()).arg(db.name()));
        set("Server", "Port", QString::number(httpPort));
        set("Discovery Service", "Port", QString::number(discoveryPort));
        set("Updater", "Use Web check", QStringLiteral("False"));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTROVA_LOCK_DIR"), work.path());
        env.insert(QStringLiteral("KESTROVA_REGISTRY_DIR"), work.path());
        env.remove(QStringLiteral("DISPLAY"));
    }

    std::unique_ptr<QProcess> start()
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(folder + QStringLiteral("/Brennic"), {QStringLiteral("--service")});
        return process;
    }

    bool probe()
    {
        try {
            auto channel = std::make_shared<TROHTTPChannel>();
            channel->SetTargetURL(QStringLiteral("http://127.0.0.1:%1/Bin").arg(httpPort));
            channel->SetTimeout(2s);
            return CoProbeService::Create(std::make_shared<TROMessage>(), channel)->ProbeServer();
        } catch (const std::exception &) {
            return false;
        }
    }

    std::unique_ptr<kestrova::test::TestDatabase> ownDb;
    kestrova::test::TestDatabase &db;
    QTemporaryDir work{QStringLiteral(KESTROVA_STAGE_DIR "/../brennic-test-XXXXXX")};
    QString folder;
    int httpPort = 0;
    int discoveryPort = 0;
    QProcessEnvironment env;
};

TEST_F(BrennicProcess, StartsPatchesServesAndShutsDownInOrder)
{
    if (!db.available())
        GTEST_SKIP();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT max(Version) FROM dbo.tblDBVersion")), QStringLiteral("14"));
    auto server = start();
    ASSERT_TRUE(server->waitForStarted());
    // The climb to the current version imports the whole calendar; a loaded machine needs its time.
    ASSERT_TRUE(waitFor([&] { return probe() || server->state() == QProcess::NotRunning; }, 240s))
        << readFile(folder + QStringLiteral("/server_session.txt")).toStdString();
    ASSERT_EQ(server->state(), QProcess::Running) << readFile(folder + QStringLiteral("/server_session.txt")).toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT max(Version) FROM dbo.tblDBVersion")), QString::number(kDatabaseVersion));

    // Discovery on loopback finds it, with its HTTP port.
    TRODiscoveryClient discovery;
    discovery.SetTargetAddress(QHostAddress::LocalHost);
    discovery.SetTargetPort(quint16(discoveryPort));
    int answeredPort = 0;
    QObject::connect(&discovery, &TRODiscoveryClient::NewServiceFound,
                     [&](const QString &, const QString &, const TVODiscoveryResultOptions &options) { answeredPort = options.Port; });
    discovery.RefreshServerList(QStringLiteral("Kestrova"));
    ASSERT_TRUE(waitFor([&] { return answeredPort != 0; }, 10s));
    EXPECT_EQ(answeredPort, httpPort);

    // Without a display the service still renders reports: the engine's fonts need the GUI
    // application it runs on the offscreen platform. (No user yet: the calls are allowed.)
    db.exec(QStringLiteral("DELETE FROM dbo.tblUsers; INSERT INTO dbo.tblLocations (PK_LocationID, LocationName) "
                           "VALUES ('{0B000000-0000-0000-0000-000000000001}', 'Chapel of Ease');"));
    {
        auto channel = std::make_shared<TROHTTPChannel>();
        channel->SetTargetURL(QStringLiteral("http://127.0.0.1:%1/Bin").arg(httpPort));
        channel->SetSessionID(QUuid::createUuid());
        auto message = std::make_shared<TROMessage>();
        message->SetClientID(channel->SessionID());
        const auto pdf = CoReportService::Create(message, channel)
                             ->GenerateReport(QStringLiteral("Locations.rtm"), QStringLiteral("rptDALocations"), {}, QStringLiteral("LocationName"));
        ASSERT_TRUE(pdf);
        const QStringList pages = kestrova::test::PdfPages(pdf->Bytes());
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages.first().contains(QStringLiteral("Chapel of Ease"))) << pages.first().toStdString();
    }

    // A second instance refuses to start and leaves the first serving.
    auto second = start();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_NE(second->exitCode(), 0);
    EXPECT_TRUE(probe());

    ::kill(pid_t(server->processId()), SIGTERM);
    ASSERT_TRUE(server->waitForFinished(30000));
    EXPECT_EQ(server->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server->exitCode(), 0);

    const QString log = readFile(folder + QStringLiteral("/server_session.txt"));
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 8);
    const QString frame(82, QLatin1Char('*'));
    EXPECT_EQ(lines[0], frame);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("* Application   : Quorva Data Service\t1.")));
    EXPECT_EQ(lines[2], QStringLiteral("* Path          : Server path: %1/ ").arg(folder));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral(" : Information\tBrennic\t\tServer initialize "))) << lines[6].toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Information\tBrennic\t\t running as a service")));
    EXPECT_TRUE(log.contains(QStringLiteral("Information\tDMServer\tData Access :  MSSQL")));
    EXPECT_TRUE(log.contains(QStringLiteral("Information\tBrennic\t\tShutdown ")));
    EXPECT_EQ(lines.last(), frame);
    EXPECT_FALSE(log.contains(QStringLiteral("unused"))) << "the password reached the log";

    // Both listeners say when they listen; nothing of a first start on a new database is a failure.
    const QString http = QStringLiteral("Information\tDMServer\tHTTP server listening on port %1").arg(httpPort);
    const QString udp = QStringLiteral("Information\tDMServer\tDiscovery listening on UDP port %1 ").arg(discoveryPort);
    EXPECT_TRUE(log.contains(http)) << log.toStdString();
    EXPECT_TRUE(log.contains(udp)) << log.toStdString();
    const QStringList severe = lines.filter(QStringLiteral(" : Severe "));
    EXPECT_TRUE(severe.isEmpty()) << severe.join(QLatin1Char('\n')).toStdString();

    // A service writes the same lines to standard error, for its console and the journal.
    const QString console = QString::fromUtf8(server->readAllStandardError());
    EXPECT_TRUE(console.startsWith(frame + QLatin1Char('\n'))) << console.toStdString();
    EXPECT_TRUE(console.contains(http)) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral(" : Information\tBrennic\t\tShutdown \n"))) << console.toStdString();
}

// A database at the current schema: the server starts in seconds.
class CurrentBrennic : public BrennicProcess
{
protected:
    CurrentBrennic() : BrennicProcess(std::make_unique<kestrova::test::TestDatabase>(kestrova::test::CurrentSchemaStage())) {}
};

TEST_F(CurrentBrennic, AStopEndsTheServerWithinSecondsWhileARequestWaitsOnTheDatabase)
{
    if (!db.available())
        GTEST_SKIP();
    auto server = start();
    ASSERT_TRUE(waitFor([&] { return probe() || server->state() == QProcess::NotRunning; }, 120s))
        << readFile(folder + QStringLiteral("/server_session.txt")).toStdString();

    // A log-on reads the users' table, which a second session holds: the request waits on it.
    TDAADODriver driver;
    TDAEADOConnection holder;
    holder.SetConnectionString(db.connectionString());
    holder.BeginTransaction();
    holder.NewCommand(QStringLiteral("LOCK TABLE dbo.tblUsers IN ACCESS EXCLUSIVE MODE"))->Execute();
    // 0 is a log-on; an answer that the database work failed is another number.
    std::atomic<int> answer{-1};
    std::unique_ptr<QThread> client(QThread::create([&] {
        try {
            auto channel = std::make_shared<TROHTTPChannel>();
            channel->SetTargetURL(QStringLiteral("http://127.0.0.1:%1/Bin").arg(httpPort));
            channel->SetSessionID(QUuid::createUuid());
            channel->SetTimeout(120s);
            auto message = std::make_shared<TROMessage>();
            message->SetClientID(channel->SessionID());
            std::unique_ptr<ROUser> user;
            answer = CoLogOnService::Create(message, channel)->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("someone"),
                                                                         QStringLiteral("pw"), false, QString(), false, user);
        } catch (const std::exception &) {
            // Answered with an error or cut off: either is an end.
        }
    }));
    client->start();
    ASSERT_TRUE(waitFor([&] {
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                        "WHERE NOT l.granted AND d.datname = current_database()")) != QStringLiteral("0");
    }, 30s));

    QElapsedTimer stopping;
    stopping.start();
    ::kill(pid_t(server->processId()), SIGTERM);
    ASSERT_TRUE(server->waitForFinished(30000));
    EXPECT_LT(stopping.elapsed(), 8000);
    EXPECT_EQ(server->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server->exitCode(), 0);
    EXPECT_TRUE(client->wait(10000));
    EXPECT_NE(answer, 0);
    holder.RollbackTransaction();
    const QString log = readFile(folder + QStringLiteral("/server_session.txt"));
    EXPECT_TRUE(log.contains(QStringLiteral("Information\tBrennic\t\tShutdown "))) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QString(82, QLatin1Char('*')))) << "no footer";
}

TEST_F(BrennicProcess, AMissingSettingsFileEndsTheProgramWithItsReason)
{
    if (!db.available())
        GTEST_SKIP();
    QFile::remove(folder + QStringLiteral("/Settings.ini"));
    auto server = start();
    ASSERT_TRUE(server->waitForFinished(30000));
    EXPECT_NE(server->exitCode(), 0);
    const QString log = readFile(folder + QStringLiteral("/server_session.txt"));
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to locate configuration file,please fix this before continuing")));
    EXPECT_TRUE(QString::fromUtf8(server->readAllStandardError())
                    .contains(QStringLiteral("Severe     \tBrennic\tServer startup Unable to locate configuration file")));
}

// Requests that once grew the server without bound or overran its stack, sent by a logged-on
// user to one shared server; each is refused, and the server serves the next call.
class BrennicUnderLoad : public kestrova::test::RealBrennicSuite
{
protected:
    static void SetUpTestSuite()
    {
        RealBrennicSuite::SetUpTestSuite();
        if (Server().Available() && s_error.isEmpty()) {
            Server().AddUser(QStringLiteral("{B0000000-0000-0000-0000-00000000B0B0}"), QStringLiteral("loader"), kPassword, 1);
            Server().AddUser(QStringLiteral("{B0000000-0000-0000-0000-00000000AD00}"), QStringLiteral("keeper"), kPassword,
                             0x7FFFFFFF);
        }
    }

    using Session = kestrova::test::RealBrennic::Session;
    static Session LogOn(const QString &name = QStringLiteral("loader"))
    {
        int answer = -1;
        Session session = Server().LogOn(name, kPassword, 120s, answer);
        EXPECT_EQ(answer, 0);
        return session;
    }
    // Another channel of the session, for a call beside one in flight on it (made on the thread
    // that calls through it).
    static Session Beside(const Session &session)
    {
        Session more;
        more.Channel->SetTargetURL(Server().URL());
        more.Channel->SetSessionID(session.Channel->SessionID());
        more.Channel->SetTimeout(120s);
        more.Message->SetClientID(session.Channel->SessionID());
        return more;
    }
    // Statements of the server's database waiting for a lock.
    static int WaitingForLocks()
    {
        return Server().Db().scalar(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                                   "WHERE NOT l.granted AND d.datname = current_database()")).toInt();
    }
    // The rows of the first table, or "refused: " and the error.
    static QString GetData(const Session &session, const QString &service, const QString &dataset, const QStringList &columns,
                           int *rows = nullptr)
    {
        TableRequestInfoV5 info;
        info.DynamicSelectFieldNames = columns;
        try {
            std::unique_ptr<IDataAbstractService> proxy;
            if (service == QLatin1String("ContactsService"))
                proxy = CoContactsService::Create(session.Message, session.Channel);
            else if (service == QLatin1String("SettingsService"))
                proxy = CoSettingsService::Create(session.Message, session.Channel);
            else
                proxy = CoResourceService::Create(session.Message, session.Channel);
            const QList<TDATableData> tables = TDADataStreamer::ReadDatasets(proxy->GetData({dataset}, {info})->Bytes());
            if (rows)
                *rows = int(tables.at(0).Rows.size());
            return QStringLiteral("%1 fields").arg(tables.at(0).Fields.size());
        } catch (const std::exception &e) {
            return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
    }
    // The resident size now, or its peak ("VmHWM").
    static qint64 ResidentKB(const QString &field = QStringLiteral("VmRSS"))
    {
        const QStringList lines = readFile(QStringLiteral("/proc/%1/status").arg(Server().Pid())).split(QLatin1Char('\n'));
        for (const QString &line : lines)
            if (line.startsWith(field + QLatin1Char(':')))
                return line.mid(field.size() + 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
        return -1;
    }

    // The server's peak resident size from now on is read with ResidentKB("VmHWM").
    static void ResetPeak()
    {
        QFile peakReset(QStringLiteral("/proc/%1/clear_refs").arg(Server().Pid()));
        ASSERT_TRUE(peakReset.open(QIODevice::WriteOnly) && peakReset.write("5") == 1);
    }

    // The CPU time the server has used, in seconds, from its /proc entry.
    static double ServerCpuSeconds()
    {
        const QString stat = readFile(QStringLiteral("/proc/%1/stat").arg(Server().Pid()));
        // The fields after the program's name, which sits in parentheses and may hold blanks.
        const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() < 13)
            return -1;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    }

    // The server's processor time from now until it has gone quiet (a stretch of 300 ms in which
    // it used less than 30 ms), in seconds; -1 when it did not within a minute.
    static double CpuUntilQuiet()
    {
        const double from = ServerCpuSeconds();
        double last = from;
        for (int i = 0; i < 200; ++i) {
            QThread::msleep(300);
            const double now = ServerCpuSeconds();
            if (now - last < 0.03)
                return now - from;
            last = now;
        }
        return -1;
    }

    // A client update of one file that packs as a program does, about to half its size, and
    // costs the packer real work: every byte one of sixteen values.
    static QString StageUpdate(const QString &version, qint64 size)
    {
        const QString folder = Server().Folder() + QStringLiteral("/Updates/") + version;
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Large.qor"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random{quint32(size)};
        for (qint64 written = 0; written < size; written += block.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            for (char &byte : block)
                byte = char(byte & 0x0F);
            EXPECT_EQ(file.write(block.constData(), std::min<qint64>(block.size(), size - written)),
                      std::min<qint64>(block.size(), size - written));
        }
        return file.fileName();
    }

    static inline const QString kPassword = QStringLiteral("Loader-Secret1");
};

TEST_F(BrennicUnderLoad, AColumnListNamesEachFieldOnceAndTheServerServesOn)
{
    if (!Ready())
        return;
    // Every field of the families once, then the same names in other letter cases: 4,097 names.
    QStringList familyNames;
    for (const char *name : {"PK_FamilyID", "FamilyName", "FamilyStreet", "FamilyCity", "FamilyState", "FamilyZip", "FamilyEmail1", "FamilyPhone1"})
        familyNames << QString::fromLatin1(name);
    for (int i = 0; familyNames.size() <= TDADataStreamer::kMaxFields; ++i) {
        QString variant = familyNames[i % 8];
        for (qsizetype k = 0; k < variant.size(); ++k)
            if ((i / 8 + 1) & (1 << (k % 12)))
                variant[k] = variant[k].isUpper() ? variant[k].toLower() : variant[k].toUpper();
        familyNames << variant;
    }
    const struct
    {
        const char *what;
        QString service;
        QString dataset;
        QStringList columns;
        QString refusal; // empty: served
    } cases[] = {
        {"one name 5,000 times", "ContactsService", "DAContactList", QStringList(5000, QStringLiteral("LastName")),
         "Dataset \"DAContactList\" has no field \"LastName\" beyond the one named already"},
        {"4,097 names", "ContactsService", "DAFamilyList", familyNames, "beyond the one named already"},
        {"one name 400 times over the calendar", "ResourceService", "DACalenderData", QStringList(400, QStringLiteral("FullName")),
         "Dataset \"DACalenderData\" has no field \"FullName\" beyond the one named already"},
        {"an unknown name", "ContactsService", "DAContactList", {QStringLiteral("LastName"), QStringLiteral("NoSuchField")},
         "Dataset \"DAContactList\" has no field \"NoSuchField\""},
        {"each name once", "ResourceService", "DACalenderData", {QStringLiteral("FullName"), QStringLiteral("ID")}, {}},
    };
    const Session session = LogOn();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString answer = GetData(session, c.service, c.dataset, c.columns);
        if (c.refusal.isEmpty())
            EXPECT_EQ(answer, QStringLiteral("%1 fields").arg(c.columns.size()));
        else
            EXPECT_TRUE(answer.startsWith(QStringLiteral("refused: ")) && answer.contains(c.refusal)) << answer.toStdString();
        EXPECT_EQ(GetData(session, c.service, c.dataset, {c.columns.first()}), QStringLiteral("1 fields")) << "the next call";
    }
}

// One caller's 64 reads at once, each held up by a lock on what it reads, take his share of the
// connection pool and no more: meanwhile an administrator's small reads are answered within a
// second. Of the flood's own reads as many wait for his share as one caller's may (a waiting read
// holds a request thread of the server), and are served; the rest are refused at once, in words.
// A logged-on user is one caller over all his sessions; before log-on an address is.
TEST_F(BrennicUnderLoad, OneCallersSixtyFourHeavyReadsLeaveAnothersSmallReadsUnderASecond)
{
    if (!Ready())
        return;
    constexpr int kFlood = 64;
    const int share = TDAConnectionManager::kDefaultMaxPoolSize / TDAConnectionManager::kCallerShareOfPool;
    const Session keeper = LogOn(QStringLiteral("keeper"));
    // The user's reads go over eight sessions, each read on a channel of its own thread.
    std::vector<Session> loader;
    for (int i = 0; i < 8; ++i)
        loader.push_back(LogOn());
    const auto userList = [] {
        TROMessage request;
        request.InitializeRequest(QuorvaLibraryName, QStringLiteral("LogOnService"), QStringLiteral("GetUserList"));
        request.WriteAnsiString(QStringLiteral("AppID"), QStringLiteral("Quorva"));
        RawDownload client(Server().HttpPort(), request, "127.0.0.2");
        TROMessage reply = client.ReadReply(120s);
        for (const RONamedValue &value : reply.Values()) {
            if (value.Name == QLatin1String("Result"))
                return value.Value.ToString().contains(QStringLiteral("loader")) ? QStringLiteral("served") : QStringLiteral("no users");
            if (value.Name == TROMessage::ErrorMessageValue)
                return QStringLiteral("refused: ") + value.Value.ToString();
        }
        return QStringLiteral("no reply");
    };
    const struct
    {
        const char *what;
        QString lockedTable;
        std::function<QString(int)> read; // "served", or what came instead
    } floods[] = {
        {"one user over eight sessions", QStringLiteral("tblCalenderData"),
         [&loader](int i) {
             const QString answer = GetData(Beside(loader[std::size_t(i) % loader.size()]), QStringLiteral("ResourceService"),
                                            QStringLiteral("DACalenderData"), {QStringLiteral("ID")});
             return answer == QLatin1String("1 fields") ? QStringLiteral("served") : answer;
         }},
        {"one address before log-on", QStringLiteral("tblUsers"), [&userList](int) { return userList(); }},
    };
    TDAADODriver driver;
    for (const auto &flood : floods) {
        SCOPED_TRACE(flood.what);
        TDAEADOConnection holder;
        holder.SetConnectionString(Server().Db().connectionString());
        holder.BeginTransaction();
        holder.NewCommand(QStringLiteral("LOCK TABLE dbo.%1 IN ACCESS EXCLUSIVE MODE").arg(flood.lockedTable))->Execute();
        std::vector<QString> answers(kFlood);
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < kFlood; ++i)
            clients.emplace_back([&flood, &answers, &answered, i] {
                answers[std::size_t(i)] = flood.read(i);
                ++answered;
            });
        // Every read of the flood arrived: the share waits on the lock, the rest wait or were refused.
        const int waiting = TDAConnectionManager::kCallerWaitingForPool;
        const bool flooded =
            kestrova::test::WaitFor([&] { return WaitingForLocks() >= share && answered >= kFlood - share - waiting; }, 60s);
        EXPECT_TRUE(flooded);
        for (int i = 0; flooded && i < 5; ++i) {
            QElapsedTimer read;
            read.start();
            const QString answer = GetData(keeper, QStringLiteral("SettingsService"), QStringLiteral("DALocations"), {});
            EXPECT_FALSE(answer.startsWith(QStringLiteral("refused"))) << answer.toStdString();
            EXPECT_LT(read.elapsed(), 1000) << "read " << i;
        }
        EXPECT_EQ(WaitingForLocks(), share) << "the flood holds more than its share";
        holder.RollbackTransaction();
        for (std::thread &client : clients)
            client.join();
        const auto served = std::count(answers.begin(), answers.end(), QStringLiteral("served"));
        EXPECT_EQ(served, share + waiting);
        for (const QString &answer : answers) {
            if (answer != QLatin1String("served")) {
                EXPECT_TRUE(answer.contains(QStringLiteral("other requests of yours already wait for a database connection")))
                    << answer.toStdString();
            }
        }
    }
}

// Requests that name one dataset hundreds of times in their table list (about 10 KB each) would
// each make a reply of a gigabyte. Two at once are refused before anything is read: the server
// neither grows by them nor spends its processor on them, and serves the next call.
TEST_F(BrennicUnderLoad, TwoRequestsNamingTheCalendar480TimesAreRefusedAtOnceWithoutGrowing)
{
    if (!Ready())
        return;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the resident size under AddressSanitizer says nothing of glibc's arenas; run in the release-tests build";
#endif
    const Session session = LogOn();
    ASSERT_EQ(GetData(session, QStringLiteral("ResourceService"), QStringLiteral("DACalenderData"), {}), QStringLiteral("9 fields"));
    ASSERT_TRUE(Server().Probe());
    QString answers[2];
    std::atomic<int> loggedOn{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (QString &answer : answers)
        clients.emplace_back([&] {
            // Each client on a thread and channel of its own, logged on first, both sending at once.
            const Session own = LogOn();
            ++loggedOn;
            while (!go)
                std::this_thread::yield();
            try {
                CoResourceService::Create(own.Message, own.Channel)->GetData(QStringList(480, QStringLiteral("DACalenderData")), {});
                answer = QStringLiteral("served");
            } catch (const std::exception &e) {
                answer = QString::fromUtf8(e.what());
            }
        });
    while (loggedOn < 2)
        std::this_thread::yield();
    const qint64 before = ResidentKB();
    const double cpuBefore = ServerCpuSeconds();
    EXPECT_GT(before, 0);
    ResetPeak();
    go = true;
    for (std::thread &client : clients)
        client.join();
    const qint64 peak = ResidentKB(QStringLiteral("VmHWM"));
    const qint64 cpu = qint64((ServerCpuSeconds() - cpuBefore) * 1000);
    for (const QString &answer : answers)
        EXPECT_TRUE(answer.contains(QStringLiteral("Dataset \"DACalenderData\" is named more than once"))) << answer.toStdString();
    EXPECT_LT(peak - before, 100 * 1024) << "before " << before << " kB, at most " << peak << " kB";
    EXPECT_LT(cpu, 2000) << "the server spent " << cpu << " ms of processor time on two refusals";
    EXPECT_EQ(GetData(session, QStringLiteral("ResourceService"), QStringLiteral("DACalenderData"), {QStringLiteral("ID")}),
              QStringLiteral("1 fields"))
        << "the next call";
    std::cout << "two requests of 480 datasets: before " << before << " kB, at most " << peak << " kB, " << cpu
              << " ms of the server's processor\n";
}

// After many large requests at once the server gives back what they took. AddressSanitizer's
// allocator keeps freed memory in quarantine and is not glibc's: the size is measured in the
// release-tests build.
TEST_F(BrennicUnderLoad, TheServerComesBackNearItsSizeAfterLargeRequests)
{
    if (!Ready())
        return;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the resident size under AddressSanitizer says nothing of glibc's arenas; run in the release-tests build";
#endif
    const Session session = LogOn();
    int rows = 0;
    ASSERT_EQ(GetData(session, QStringLiteral("ResourceService"), QStringLiteral("DACalenderData"), {}, &rows), QStringLiteral("9 fields"));
    ASSERT_GT(rows, 20000);
    // Its base: what the first read leaves, once an idle call has let it give back the rest.
    QThread::msleep(1100);
    ASSERT_TRUE(Server().Probe());
    const qint64 before = ResidentKB();
    ASSERT_GT(before, 0);
    // Sixty planners read the whole calendar at once, each in one reply (a request names each
    // dataset once: as much as twenty replies of three calendars each). Sixty requests of one
    // user, or sixty log-ons from one address at once, would mostly be refused as more than one
    // caller may have waiting, so each is a planner of his own and they log on a few at a time.
    constexpr int kRequests = 60;
    std::vector<std::thread> clients;
    std::atomic<int> served{0};
    std::counting_semaphore<8> loggingOn(8);
    std::latch loggedOn(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        const QString name = QStringLiteral("reader%1").arg(i);
        Server().AddUser(QStringLiteral("{B0000000-0000-0000-0000-0000000E%1}").arg(i, 4, 10, QLatin1Char('0')), name, kPassword, 1);
        clients.emplace_back([&, name] {
            loggingOn.acquire();
            const Session own = LogOn(name);
            loggingOn.release();
            loggedOn.arrive_and_wait();
            try {
                const QStringList tables{QStringLiteral("DACalenderData")};
                const auto reply = CoResourceService::Create(own.Message, own.Channel)->GetData(tables, {});
                if (TDADataStreamer::ReadDatasets(reply->Bytes()).size() == tables.size())
                    ++served;
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        });
    }
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(served, kRequests);
    // Clients go on calling, as their polls do: a call that finds the server idle lets it give
    // back what the load took.
    qint64 after = 0;
    kestrova::test::WaitFor([&] { return Server().Probe() && (after = ResidentKB()) - before < 100 * 1024; }, 10s);
    EXPECT_LT(after - before, 100 * 1024) << "before " << before << " kB, after " << after << " kB";

    // A client update of 300 MB (sparse, so made at once) goes out from disk: the server does
    // not grow by it while it sends it, nor after.
    const QString version = QStringLiteral("9.0.0.1");
    const QString updates = Server().Folder() + QStringLiteral("/Updates/") + version;
    ASSERT_TRUE(QDir().mkpath(updates));
    constexpr qint64 kUpdateSize = qint64(300) * 1024 * 1024;
    QFile update(updates + QStringLiteral("/Large.qor"));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly) && update.resize(kUpdateSize));
    update.close();
    const qint64 beforeUpdate = ResidentKB();
    // Its peak from here on.
    ResetPeak();
    {
        const Session own = LogOn();
        const std::unique_ptr<UpdateFiles> files =
            CoLogOnService::Create(own.Message, own.Channel)->DownloadClientUpdateEX(QStringLiteral("Quorva"), version);
        ASSERT_TRUE(files);
        ASSERT_EQ(files->GetCount(), 1);
        EXPECT_EQ(files->Items(0).FileName, QStringLiteral("\\Large.qor"));
        EXPECT_EQ(files->Items(0).Filedata().Size(), kUpdateSize);
    }
    const qint64 whileSending = ResidentKB(QStringLiteral("VmHWM"));
    qint64 afterUpdate = 0;
    kestrova::test::WaitFor([&] { return Server().Probe() && (afterUpdate = ResidentKB()) - beforeUpdate < 100 * 1024; }, 10s);
    EXPECT_LT(whileSending - beforeUpdate, 100 * 1024) << "before " << beforeUpdate << " kB, at most " << whileSending << " kB";
    EXPECT_LT(afterUpdate - beforeUpdate, 100 * 1024) << "before " << beforeUpdate << " kB, after " << afterUpdate << " kB";
    std::cout << "serving a 300 MB update: before " << beforeUpdate << " kB, at most " << whileSending << " kB, after "
              << afterUpdate << " kB\n";
}

// Work done for a client that hangs up ends within a second of the server's processor, whatever
// it is: a condition of 200,000 attributes (2.1 MB) is refused before it is read, and a report
// of many rows is rendered no further.
// Nobody reads the answer: the end is no Severe failure.
TEST_F(BrennicUnderLoad, WorkForAClientThatHangsUpEndsWithinASecondOfTheServersProcessor)
{
    if (!Ready())
        return;
    // Rows enough for some ten seconds of the server's processor in either build.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kLocations = 20000;
#else
    constexpr int kLocations = 160000;
#endif
    kestrova::test::TestDatabase &db = Server().Db();
    db.exec(QStringLiteral("INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, LocationAddress, LocationPhone1) "
                           "SELECT '{7E570000-0000-0000-0000-' || lpad(g::text, 12, '0') || '}', 'Chapel ' || g, g || ' Church Street', "
                           "'555-' || g FROM generate_series(1, %1) g").arg(kLocations));
    const auto clean = qScopeGuard([&db] { db.exec(QStringLiteral("DELETE FROM dbo.tblLocations WHERE PK_LocationID LIKE '{7E570000-%'")); });
    const Session session = LogOn();

    TableRequestInfoV5 attributes;
    QString term = QStringLiteral("<Where><Term Field=\"LastName\" Op=\"Equal\" Type=\"String\"");
    for (int i = 0; i < 200000; ++i)
        term += QStringLiteral(" a%1=\"\"").arg(i);
    attributes.WhereClause = term + QStringLiteral(">x</Term></Where>");
    const QString refusal = QStringLiteral("an element with more than %1 attributes").arg(DAConditionLimits::kMaxAttributes);
    try {
        CoContactsService::Create(session.Message, session.Channel)->GetData({QStringLiteral("DAContactList")}, {attributes});
        ADD_FAILURE() << "a term of 200,000 attributes was read";
    } catch (const EROServerError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(refusal)) << e.what();
    }

    const auto request = [&](const QString &service, const QString &operation) {
        TROMessage message;
        message.SetClientID(session.Channel->SessionID());
        message.InitializeRequest(QuorvaLibraryName, service, operation);
        return message;
    };
    TROMessage condition = request(QStringLiteral("ContactsService"), QStringLiteral("GetData"));
    DAWire::WriteStringArray(condition, QStringLiteral("aTableNameArray"), {QStringLiteral("DAContactList")});
    DAWire::WriteTableRequestInfoArray(condition, QStringLiteral("aTableRequestInfoArray"), {attributes});
    TROMessage report = request(QStringLiteral("ReportService"), QStringLiteral("GenerateReport"));
    report.WriteAnsiString(QStringLiteral("ReportName"), QStringLiteral("Locations.rtm"));
    report.WriteAnsiString(QStringLiteral("DataSetName"), QStringLiteral("rptDALocations"));
    report.WriteAnsiString(QStringLiteral("ACriteria"), QString());
    report.WriteAnsiString(QStringLiteral("AOrderBy"), QStringLiteral("LocationName"));
    const struct
    {
        const char *what;
        const TROMessage &message;
        double busyFor;     // the server's processor time spent on it before the client hangs up
        QString endLogged;  // the line its end writes, when it is ended rather than refused
    } cases[] = {
        {"a condition of 200,000 attributes", condition, 0, {}},
        // Past reading its rows: the hang-up comes while the pages are laid out or painted.
        {"a report of many rows", report, 3.0,
         TQorLog::LevelWord(llWarning) + QStringLiteral("\tReportService\tGenerateReport ") + QString::fromUtf8(QorRequest::EClientGone().what())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString logBefore = Server().Log();
        const double before = ServerCpuSeconds();
        kestrova::test::RawDownload client(Server().HttpPort(), c.message);
        ASSERT_TRUE(client.Open());
        EXPECT_TRUE(waitFor([&] { return ServerCpuSeconds() - before >= c.busyFor; }, 120s));
        client.HangUp();
        const double after = CpuUntilQuiet();
        std::cout << c.what << ": " << ServerCpuSeconds() - before << " s of the server's processor, " << after
                  << " s of it after the hang-up\n";
        EXPECT_GE(after, 0) << "the server did not go quiet";
        EXPECT_LT(after, 1.0);
        // Ended at the request's check point, as an everyday event.
        if (!c.endLogged.isEmpty()) {
            const QString log = Server().Log().mid(logBefore.size());
            EXPECT_TRUE(log.contains(c.endLogged)) << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral(" : Severe"))) << log.toStdString();
        }
    }
    EXPECT_TRUE(Server().Probe());
}

// Eight clients at once send each kind of large request the server must bound: a layout too
// large to answer, a condition with a 50 MB attribute, a settings read of more than a request
// may take, and large reports. While they run the server stays within the budget they draw on,
// and a margin for what no budget counts; after each kind it comes back near its base within
// 30 s. AddressSanitizer's allocator is not glibc's: measured in the release-tests build.
TEST_F(BrennicUnderLoad, AfterEightLargeRequestsOfEachKindTheServerComesBackNearItsBase)
{
    if (!Ready())
        return;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the resident size under AddressSanitizer says nothing of glibc's arenas; run in the release-tests build";
#endif
    constexpr int kClients = 8;
    constexpr qint64 kKiB = 1024;
    // What no budget counts: the stacks and arena slack of the threads serving, the fonts a
    // report loads, and the row libpq holds whole before it can be counted (one large one at a
    // time across the server).
    constexpr qint64 kUncountedMargin = 256 * 1024 * kKiB;
    constexpr qint64 kBackWithin = 100 * 1024 * kKiB;
    const QString loader = QStringLiteral("{B0000000-0000-0000-0000-00000000B0B0}");
    TestDatabase &db = Server().Db();
    // A 60 MiB layout, 300 settings of 1 MiB each, and 20,000 contacts for the reports.
    db.exec(QStringLiteral("INSERT INTO dbo.tblBlobSettings (AppID, F_UserID, BlobName, BlobData) VALUES ('A01', '%1', 'Huge', "
                           "decode(repeat(md5('layout'), %2), 'hex'));"
                           "INSERT INTO dbo.tblSettings (APPID, F_UserID, SettingsKey, SettingsValue, SystemSetting) "
                           "SELECT 'A01', '%1', 'Large ' || i, repeat(md5(i::text), 32768), 0 FROM generate_series(1, 300) i;"
                           "INSERT INTO dbo.tblContacts (PK_ContactID, Title, FirstName, LastName, Street, City, Zip, phone1, EMail1) "
                           "SELECT 'C' || i, 'Mx', 'First ' || i, 'Last ' || (i % 977), i || ' Long Road', 'Town', '12345', "
                           "'555-' || i, 'person' || i || '@example.org' FROM generate_series(1, 20000) i;")
                .arg(loader)
                .arg(60 * 1024 * 1024 / 16));
    const auto cleanUp = qScopeGuard([&] {
        db.exec(QStringLiteral("DELETE FROM dbo.tblBlobSettings WHERE BlobName = 'Huge'; DELETE FROM dbo.tblSettings WHERE "
                               "SettingsKey LIKE 'Large %'; DELETE FROM dbo.tblContacts WHERE PK_ContactID LIKE 'C%';"));
    });
    QString hugeAttribute = QStringLiteral("<Where><Term Field=\"FamilyName\" Op=\"Equal\" Type=\"String\" Note=\"");
    hugeAttribute += QString(50 * 1000 * 1000, QLatin1Char('a'));
    hugeAttribute += QStringLiteral("\">Smith</Term></Where>");

    const qint64 replies = qint64(kReplyDataBudget) + 8 * 1024 * kKiB; // with the requests' own few bytes
    const struct
    {
        const char *what;
        qint64 budget; // what the kind draws on
        std::function<void(const Session &)> call;
    } loads[] = {
        {"a layout of 60 MiB", replies, [&](const Session &s) {
             CoSettingsService::Create(s.Message, s.Channel)->LoadBlobSetting(QStringLiteral("A01"), loader, QStringLiteral("Huge"));
         }},
        {"a condition with a 50 MB attribute", qint64(kPeerDataBudget), [&](const Session &s) {
             TableRequestInfoV5 info;
             info.WhereClause = hugeAttribute;
             CoContactsService::Create(s.Message, s.Channel)->GetData({QStringLiteral("DAFamilyList")}, {info});
         }},
        {"settings of 300 MiB", replies, [&](const Session &s) {
             TableRequestInfoV5 info;
             info.Parameters << DataParameter{QStringLiteral("UserID"), loader};
             CoSettingsService::Create(s.Message, s.Channel)->GetData({QStringLiteral("DASettings")}, {info});
         }},
        {"a report of 20,000 contacts", replies, [&](const Session &s) {
             CoReportService::Create(s.Message, s.Channel)->GenerateReport(QStringLiteral("ContactList.rtm"), QStringLiteral("rptContacts"),
                                                                           QString(), QStringLiteral("LastName, FirstName"));
         }},
        {"the Word data of 20,000 contacts", replies, [&](const Session &s) {
             CoReportService::Create(s.Message, s.Channel)->GetWordReportData(QStringLiteral("rptContacts"), QString(),
                                                                              QStringLiteral("LastName, FirstName"));
         }},
    };

    {
        const Session session = LogOn();
        ASSERT_EQ(GetData(session, QStringLiteral("ResourceService"), QStringLiteral("DACalenderData"), {}), QStringLiteral("9 fields"));
    }
    QThread::msleep(1100);
    ASSERT_TRUE(Server().Probe());
    const qint64 base = ResidentKB();
    ASSERT_GT(base, 0);
    for (const auto &load : loads) {
        SCOPED_TRACE(load.what);
        // Each client on a thread and channel of its own, logged on first, all sending at once.
        std::vector<std::thread> clients;
        QStringList answers;
        std::mutex answersMutex;
        std::atomic<int> loggedOn{0};
        std::atomic<bool> go{false};
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&] {
                const Session session = LogOn();
                ++loggedOn;
                while (!go)
                    std::this_thread::yield();
                QString answer = QStringLiteral("answered");
                try {
                    load.call(session);
                } catch (const std::exception &e) {
                    answer = QString::fromUtf8(e.what());
                }
                std::lock_guard lock(answersMutex);
                answers << answer;
            });
        while (loggedOn < kClients)
            QThread::msleep(10);
        ResetPeak();
        go = true;
        for (std::thread &client : clients)
            client.join();
        const qint64 peak = ResidentKB(QStringLiteral("VmHWM"));
        // From the moment the last answer came.
        QElapsedTimer back;
        back.start();
        qint64 after = 0;
        const bool cameBack = kestrova::test::WaitFor([&] { return Server().Probe() && (after = ResidentKB()) - base < kBackWithin / kKiB; }, 30s);
        answers.removeDuplicates();
        std::cout << load.what << ": base " << base << " kB, at most " << peak << " kB, then " << after << " kB after "
                  << back.elapsed() << " ms; answers: " << answers.join(QStringLiteral(" | ")).toStdString() << std::endl;
        EXPECT_LT(peak - base, (load.budget + kUncountedMargin) / kKiB) << "base " << base << " kB, at most " << peak << " kB";
        EXPECT_TRUE(cameBack) << "base " << base << " kB, after " << after << " kB";
        for (const QString &answer : std::as_const(answers))
            EXPECT_TRUE(answer == QLatin1String("answered") || answer.contains(QStringLiteral("Too much data is being sent at once"))
                        || answer.contains(QStringLiteral("would take more than")) || answer.contains(QStringLiteral("too many messages at once"))
                        || answer.contains(QStringLiteral("Invalid where condition"))
                        || answer.contains(QStringLiteral("characters it may hold")))
                << "answered or refused in plain words: " << answer.toStdString();
    }
}

// A read of a million rows (about 60 MB of values) is answered: what it takes is counted as its
// rows arrive, not guessed from the planner's estimate of their number and width.
TEST_F(BrennicUnderLoad, AReadOfAMillionRowsIsAnswered)
{
    if (!Ready())
        return;
    constexpr int kRows = 1000000;
    TestDatabase &db = Server().Db();
    db.exec(QStringLiteral("INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, LocationPhone1, LocationEMail, SortIndex, "
                           "CreatedDateTime) SELECT 'M' || i, 'Location number ' || i, '555-' || i, 'place' || i || '@example.org', "
                           "i, timestamp '2020-01-01' + i * interval '1 minute' FROM generate_series(1, %1) i;")
                .arg(kRows));
    // Counted but not analysed, as a table often is: the planner knows the rows, and takes each
    // text for 32 bytes; its guess of the reply is over 450 MB.
    db.exec(QStringLiteral("VACUUM dbo.tblLocations"));
    const auto cleanUp = qScopeGuard([&] { db.exec(QStringLiteral("DELETE FROM dbo.tblLocations WHERE PK_LocationID LIKE 'M%';")); });
    QElapsedTimer timer;
    timer.start();
    int rows = 0;
    EXPECT_EQ(GetData(LogOn(), QStringLiteral("SettingsService"), QStringLiteral("DALocations"), {}, &rows).toStdString(), "14 fields");
    EXPECT_EQ(rows, kRows);
    std::cout << "a read of " << rows << " rows: " << timer.elapsed() << " ms\n";
}

// A staged client update is packed once: the first download pays for it, every later one only
// reads the packed file; and a download ends when its client hangs up, whether the server is
// still packing or already sending.
TEST_F(BrennicUnderLoad, AClientUpdateIsPackedOnceAndADownloadEndsWithItsClient)
{
    if (!Ready())
        return;
    constexpr qint64 kUpdateSize = qint64(300) * 1024 * 1024;
    const auto unstage = qScopeGuard([] { QDir(Server().Folder() + QStringLiteral("/Updates")).removeRecursively(); });
    const QString staged = StageUpdate(QStringLiteral("9.1.0.1"), kUpdateSize);
    QByteArray stagedHash;
    {
        QFile file(staged);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && hash.addData(&file));
        stagedHash = hash.result();
    }
    const Session session = LogOn();
    const auto download = [&](const QString &version) {
        const double before = ServerCpuSeconds();
        const std::unique_ptr<UpdateFiles> files =
            CoLogOnService::Create(session.Message, session.Channel)->DownloadClientUpdateEX(QStringLiteral("A01"), version);
        EXPECT_TRUE(files && files->GetCount() == 1);
        if (files && files->GetCount() == 1) {
            EXPECT_EQ(files->Items(0).FileSize, QString::number(kUpdateSize));
            EXPECT_EQ(QCryptographicHash::hash(files->Items(0).Filedata().Bytes(), QCryptographicHash::Sha1), stagedHash);
        }
        return ServerCpuSeconds() - before;
    };
    const double first = download(QStringLiteral("9.1.0.1"));
    const double second = download(QStringLiteral("9.1.0.1"));
    const double third = download(QStringLiteral("9.1.0.1"));
    std::cout << "server CPU per 300 MB download: first " << first << " s, second " << second << " s, third " << third << " s\n";
    EXPECT_LT(second, first / 3) << "the second download packed the file again";
    EXPECT_LT(third, first / 3) << "the third download packed the file again";

    // The CPU the server spends in the seconds after a client hung up.
    const auto busyAfterHangUp = [](RawDownload &client) {
        client.HangUp();
        QThread::msleep(1000);
        const double from = ServerCpuSeconds();
        QThread::msleep(2000);
        return ServerCpuSeconds() - from;
    };
    {
        // Hung up while the reply goes out from the packed file.
        RawDownload client(Server().HttpPort(), QStringLiteral("9.1.0.1"));
        ASSERT_TRUE(client.Open());
        EXPECT_NE(client.ReadHead(30s).find("200"), std::string::npos);
        EXPECT_GT(client.ReadAtLeast(1024 * 1024, 30s), std::size_t(1024 * 1024));
        const double busy = busyAfterHangUp(client);
        std::cout << "server CPU in the 2 s after a hang-up while sending: " << busy << " s\n";
        EXPECT_LT(busy, 0.3);
    }
    {
        // Hung up while the server packs a file it has not packed before.
        StageUpdate(QStringLiteral("9.1.0.2"), kUpdateSize);
        RawDownload client(Server().HttpPort(), QStringLiteral("9.1.0.2"));
        ASSERT_TRUE(client.Open());
        QThread::msleep(300);
        const double busy = busyAfterHangUp(client);
        std::cout << "server CPU in the 2 s after a hang-up while packing: " << busy << " s\n";
        EXPECT_LT(busy, 0.3);
    }

    EXPECT_TRUE(Server().Probe());
}

// Eight downloads from one address whose clients read nothing: the address holds its share of
// the download slots and its other downloads wait for them; another client's download is served
// meanwhile, and each stalled download ends within the stall bound, handing its slot on.
TEST_F(BrennicUnderLoad, StalledDownloadsFromOneAddressLeaveAnotherClientsDownloadServed)
{
    if (!Ready())
        return;
    using Clock = std::chrono::steady_clock;
    constexpr auto kStall = RemotingLimits::kReplyStallLimit;
    constexpr std::size_t kShare = RemotingLimits::kMaxDownloadsPerCaller;
    // Packed, still far more than the sockets of both ends hold.
    constexpr qint64 kUpdateSize = qint64(32) * 1024 * 1024;
    const auto unstage = qScopeGuard([] { QDir(Server().Folder() + QStringLiteral("/Updates")).removeRecursively(); });
    StageUpdate(QStringLiteral("9.2.0.1"), kUpdateSize);
    const Session session = LogOn();

    struct Stalled
    {
        std::unique_ptr<RawDownload> Client;
        Clock::time_point Head{};
        Clock::time_point End{};
    };
    std::vector<Stalled> stalled(RemotingLimits::kMaxDownloadsAtOnce);
    for (Stalled &download : stalled) {
        download.Client = std::make_unique<RawDownload>(Server().HttpPort(), QStringLiteral("9.2.0.1"), "127.0.0.2");
        ASSERT_TRUE(download.Client->Open());
    }
    // Notes when each reply starts and when the server ends it; false once the time is up.
    const auto watch = [&](const std::function<bool()> &done, std::chrono::seconds limit) {
        const auto until = Clock::now() + limit;
        while (!done() && Clock::now() < until) {
            for (Stalled &download : stalled) {
                if (download.Head == Clock::time_point{}) {
                    if (!download.Client->ReadHead(0ms).empty())
                        download.Head = Clock::now();
                } else if (download.End == Clock::time_point{} && download.Client->Ended(0ms)) {
                    download.End = Clock::now();
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return done();
    };
    const auto started = [&] {
        return std::size_t(std::count_if(stalled.begin(), stalled.end(), [](const Stalled &d) { return d.Head != Clock::time_point{}; }));
    };
    ASSERT_TRUE(watch([&] { return started() >= kShare; }, 60s));

    // Another client's download while they hold their slots and the rest of them wait.
    Clock::time_point served{};
    try {
        const std::unique_ptr<UpdateFiles> files =
            CoLogOnService::Create(session.Message, session.Channel)->DownloadClientUpdateEX(QStringLiteral("A01"), QStringLiteral("9.2.0.1"));
        ASSERT_TRUE(files && files->GetCount() == 1);
        EXPECT_EQ(files->Items(0).Filedata().Size(), kUpdateSize);
        served = Clock::now();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "another client's download was not served: " << e.what();
    }
    ASSERT_TRUE(watch([&] { return started() == stalled.size(); }, 120s)) << started() << " of the stalled downloads started";
    const auto goingOn = [&] {
        std::string heads;
        for (const Stalled &download : stalled)
            if (download.End == Clock::time_point{})
                heads += download.Client->ReadHead(0ms) + "\n";
        return heads;
    };
    ASSERT_TRUE(watch([&] { return std::all_of(stalled.begin(), stalled.end(), [](const Stalled &d) { return d.End != Clock::time_point{}; }); },
                      30s))
        << "stalled downloads went on:\n" << goingOn();

    std::sort(stalled.begin(), stalled.end(), [](const Stalled &a, const Stalled &b) { return a.Head < b.Head; });
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    for (const Stalled &download : stalled) {
        // It ended once its client had taken nothing for the stall bound.
        EXPECT_GE(download.End - download.Head, kStall - 500ms);
        EXPECT_LT(download.End - download.Head, kStall + 5s);
    }
    const Stalled &next = stalled[kShare];
    // The address held no more than its share: the next of its downloads started only when one
    // of the first ended, and at once then.
    const auto firstEnd = std::min_element(stalled.begin(), stalled.begin() + kShare, [](const Stalled &a, const Stalled &b) {
                              return a.End < b.End;
                          })->End;
    EXPECT_GE(next.Head, stalled.front().Head + kStall - 500ms);
    EXPECT_LT(next.Head, firstEnd + 3s) << "started " << ms(next.Head - firstEnd) << " ms after a slot came free";
    EXPECT_LT(served, next.Head) << "another client's download waited for the stalled ones";
    std::cout << "stalled downloads ended " << ms(stalled.front().End - stalled.front().Head) << " ms after their replies began; "
              << "the other client's download was done " << ms(next.Head - served) << " ms before the next stalled one began\n";
    EXPECT_TRUE(Server().Probe());
}

} // namespace
