// Calls per second of the real data server under many clients: the Brennic program from the
// staging folder, on a scratch database made as the setup program makes one, answers 50
// clients (one thread, session and kept-alive HTTP connection each) that each log on, as one of
// kPlanners users (a parish's planners, several clients each: one user may hold only a share of
// the connection pool), and then
// make 200 calls, ProbeServer and SettingsService.GetData (20 locations) by turns, through the
// generated proxies and the binary message. Every answer is checked; a call that fails or
// answers wrongly counts as lost. Two rounds: the first meets empty connection pools.
// With --delta it measures instead one client's delta of many locations applied over HTTP
// (the client's own channel, SettingsService.UpdateData, one transaction), beside libpq
// applying the same changes row by row through prepared statements in one transaction, and the
// processor time per change that the server process and its database backends spent on it.
//   server_load_bench [libpq URL] [clients] [calls per client]
//   server_load_bench --delta [libpq URL] [changes ...]      (default 1000 and 100000)
//   (--rows N after --delta: N more stored locations that no delta touches, to see that the
//   cost of a change does not grow with the table)
//   (default URL: $KESTROVA_TEST_PG, as scripts/pg url prints it)
#include "Quorva_Data_Service_Intf.h"
#include "dataaccess/IDAConnection.h"
#include "dataaccess/TDAConnectionManager.h"
#include "contract/TDAProxyDataAdapter.h"
#include "dataaccess/TDADataStreamer.h"
#include "foundation/IniFile.h"
#include "foundation/QorDateTime.h"
#include "foundation/SqlScript.h"
#include "pgdriver/uDAADODriver.h"
#include "remoting/ROErrors.h"
#include "remoting/ROHTTPChannel.h"
#include "remoting/ROMessage.h"
#include "testsupport/FreePorts.h"

#include "PlainPostgres.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <cstdio>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLocations = 20;
const QString kAdministratorLevel = QStringLiteral("{86A13150-8F61-47CC-9503-A5BFAE09F465}");
const QString kBenchUser = QStringLiteral("{B0000000-0000-0000-0000-000000000001}");

// A plain HTTP client under the generated proxies: what a client written from
// docs/wire-format.md does, without the desktop client's Qt Network channel.
class PlainChannel : public TROTransportChannel
{
public:
    PlainChannel(int port, const QUuid &session) : m_client("127.0.0.1", port), m_session(session)
    {
        m_client.set_keep_alive(true);
        m_client.set_tcp_nodelay(true);
        m_client.set_read_timeout(60, 0);
    }

    void Dispatch(TROMessage &message) override
    {
        message.SetClientID(m_session);
        const QByteArray body = message.SaveToBytes();
        const auto reply = m_client.Post("/Bin", std::string(body.constData(), std::size_t(body.size())), "application/octet-stream");
        if (!reply || reply->status != 200)
            throw EROTransportError(QStringLiteral("HTTP failed: %1").arg(reply ? reply->status : int(reply.error())));
        message.LoadFromBytes(QByteArray(reply->body.data(), qsizetype(reply->body.size())), RemotingLimits::kMaxReplySize);
        message.RaiseIfError();
    }
    void DispatchAsync(const TROMessage &, AsyncDone) override { throw EROTransportError(QStringLiteral("not used")); }
    bool Busy() const override { return false; }

private:
    httplib::Client m_client;
    QUuid m_session;
};

void RunScript(IDAConnection &connection, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    for (const QString &batch : SqlScript::SplitBatches(file.readAll()))
        connection.NewCommand(batch)->Execute();
}

struct Round
{
    long long Answered = 0;
    long long Lost = 0;
    double Seconds = 0;
    std::vector<double> Latencies; // milliseconds
};

// The users the load's clients log on as, by turns; the first is the delta's administrator.
constexpr int kPlanners = 10;
QString PlannerName(int client)
{
    const int planner = client % kPlanners;
    return planner == 0 ? QStringLiteral("bench") : QStringLiteral("bench%1").arg(planner);
}

Round Load(int port, int clients, int calls)
{
    std::atomic<long long> answered{0};
    std::atomic<long long> lost{0};
    std::vector<std::vector<double>> latencies{std::size_t(clients)};
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // The clients connect and log on one after another before the clock starts: 50 connects
    // at once would measure the listen backlog, not the calls.
    std::mutex setup;
    QElapsedTimer total;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            auto channel = std::make_shared<PlainChannel>(port, QUuid::createUuid());
            auto message = std::make_shared<TROMessage>();
            std::unique_ptr<ROUser> user;
            bool loggedOn = false;
            std::unique_lock turn(setup);
            try {
                loggedOn = CoLogOnService::Create(message, channel)->VerifyUser(QStringLiteral("Quorva"), PlannerName(c),
                                                                                QString(), false, QString(), false, user) == 0;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "log-on failed: %s\n", e.what());
            }
            auto probe = CoProbeService::Create(message, channel);
            auto settings = CoSettingsService::Create(message, channel);
            ++ready;
            turn.unlock();
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < calls; ++i) {
                QElapsedTimer one;
                one.start();
                bool right = false;
                try {
                    if (i % 2 == 0) {
                        right = probe->ProbeServer();
                    } else {
                        const auto stream = settings->GetData({QStringLiteral("DALocations")}, {TableRequestInfoV5{}});
                        right = loggedOn && stream &&
                                TDADataStreamer::ReadDatasets(stream->Bytes()).value(0).Rows.size() == kLocations;
                    }
                } catch (const std::exception &e) {
                    if (lost == 0)
                        std::fprintf(stderr, "first lost call: %s\n", e.what());
                }
                latencies[std::size_t(c)].push_back(double(one.nsecsElapsed()) / 1e6);
                ++(right ? answered : lost);
            }
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    total.start();
    go = true;
    for (auto &t : threads)
        t.join();
    Round round{answered.load(), lost.load(), double(total.nsecsElapsed()) / 1e9, {}};
    for (const auto &l : latencies)
        round.Latencies.insert(round.Latencies.end(), l.begin(), l.end());
    std::sort(round.Latencies.begin(), round.Latencies.end());
    return round;
}

// The delta apply. Of each delta's changes two fifths are inserts, two fifths updates of a
// name and a sort index, one fifth deletes, as a planner's import or clean-up would send them.
// The rows updated and deleted are stored ones, a block of their own for each round of each
// way, so that both ways do the same work on rows of the same kind.
constexpr int kDeltaRounds = 3;
constexpr int kWays = 2; // over HTTP, plain libpq

struct DeltaShape
{
    int Changes = 0;
    int Inserts = 0;
    int Updates = 0;
    int Deletes = 0;
    int FirstStored = 0; // the number of this size's first stored row
    int Stored() const { return kDeltaRounds * kWays * (Updates + Deletes); }
    // The first stored row of a round's block for one way.
    int Block(int round, int way) const { return FirstStored + (round * kWays + way) * (Updates + Deletes); }
};

QString LocationKey(int prefix, int number)
{
    return QStringLiteral("{%1-0000-0000-0000-%2}").arg(prefix, 8, 10, QLatin1Char('0')).arg(number, 12, 10, QLatin1Char('0'));
}

QDateTime StoredCreated(int number)
{
    return WallClock(QDate(2024, 1, 1)).addSecs(qint64(number) * 60);
}

// The stored rows of every size, as the SQL below writes them (the client's old values are these).
struct StoredLocation
{
    QString Key, Name, Address, Phone, EMail;
    int SortIndex;
    QDateTime Created;
};

StoredLocation Stored(int number)
{
    return {LocationKey(0, number), QStringLiteral("Location %1").arg(number), QStringLiteral("Street %1").arg(number),
            QStringLiteral("044 %1").arg(number), QStringLiteral("office%1@parish.example").arg(number), number, StoredCreated(number)};
}

QString StoredRowsSql(int first, int last)
{
    return QStringLiteral(
               "INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, LocationAddress, LocationPhone1, LocationEMail, SortIndex, "
               "F_CreatedUserID, CreatedDateTime) "
               "SELECT '{00000000-0000-0000-0000-' || lpad(i::text, 12, '0') || '}', 'Location ' || i, 'Street ' || i, '044 ' || i, "
               "'office' || i || '@parish.example', i, '%1', timestamp '2024-01-01' + i * interval '1 minute' "
               "FROM generate_series(%2, %3) i")
        .arg(kBenchUser)
        .arg(first)
        .arg(last);
}

// The dataset's fields as a client knows them from the service's schema.
TDAFieldList LocationFields()
{
    const struct
    {
        const char *name;
        TDADataType type;
    } fields[] = {{"PK_LocationID", TDADataType::datGuid},       {"F_CreatedUserID", TDADataType::datGuid},
                  {"CreatedDateTime", TDADataType::datDateTime}, {"F_ModifiedUserID", TDADataType::datGuid},
                  {"ModifiedDateTime", TDADataType::datDateTime}, {"LocationName", TDADataType::datWideString},
                  {"LocationAddress", TDADataType::datMemo},     {"LocationPhone1", TDADataType::datWideString},
                  {"LocationPhone2", TDADataType::datWideString}, {"LocationFax", TDADataType::datWideString},
                  {"LocationEMail", TDADataType::datWideString}, {"LocationWeb", TDADataType::datWideString},
                  {"LocationComments", TDADataType::datMemo},    {"SortIndex", TDADataType::datInteger}};
    TDAFieldList list;
    for (const auto &f : fields) {
        TDAField field;
        field.Name = QString::fromLatin1(f.name);
        field.DataType = f.type;
        field.InPrimaryKey = list.isEmpty();
        field.Required = list.isEmpty();
        list << field;
    }
    return list;
}

enum LocationField { fKey, fCreatedBy, fCreated, fModifiedBy, fModified, fName, fAddress, fPhone1, fPhone2, fFax, fEMail, fWeb, fComments, fSortIndex };

const QDateTime kModified = WallClock(QDate(2026, 12, 1)).addSecs(9 * 3600);

QString Inserted(int way, const DeltaShape &shape, int round, int i)
{
    return LocationKey(way + 1, shape.FirstStored + round * shape.Inserts + i);
}

// The delta a client sends: new rows whole, and the old values it read of every row it changes.
TDADelta LocationDelta(const DeltaShape &shape, int round)
{
    TDADelta delta;
    delta.LogicalName = QStringLiteral("DALocations");
    delta.Fields = LocationFields();
    const int n = int(delta.Fields.size());
    delta.Changes.reserve(shape.Changes);
    int rec = 0;
    for (int i = 0; i < shape.Inserts; ++i) {
        TDADeltaChange c(++rec, TDAChangeType::ctInsert, n);
        c.SetNewValue(fKey, Inserted(0, shape, round, i));
        c.SetNewValue(fCreatedBy, kBenchUser);
        c.SetNewValue(fCreated, kModified.addSecs(i));
        c.SetNewValue(fName, QStringLiteral("New location %1").arg(i));
        c.SetNewValue(fAddress, QStringLiteral("New street %1").arg(i));
        c.SetNewValue(fPhone1, QStringLiteral("043 %1").arg(i));
        c.SetNewValue(fEMail, QStringLiteral("new%1@parish.example").arg(i));
        c.SetNewValue(fSortIndex, i);
        delta.Changes << c;
    }
    const auto setOld = [](TDADeltaChange &c, const StoredLocation &row) {
        for (int f = 0; f <= fSortIndex; ++f)
            c.SetOldValue(f, QVariant());
        c.SetOldValue(fKey, row.Key);
        c.SetOldValue(fCreatedBy, kBenchUser);
        c.SetOldValue(fCreated, row.Created);
        c.SetOldValue(fName, row.Name);
        c.SetOldValue(fAddress, row.Address);
        c.SetOldValue(fPhone1, row.Phone);
        c.SetOldValue(fEMail, row.EMail);
        c.SetOldValue(fSortIndex, row.SortIndex);
    };
    const int block = shape.Block(round, 0);
    for (int i = 0; i < shape.Updates; ++i) {
        TDADeltaChange c(++rec, TDAChangeType::ctUpdate, n);
        setOld(c, Stored(block + i));
        c.SetNewValue(fName, QStringLiteral("Renamed %1/%2").arg(round).arg(i));
        c.SetNewValue(fSortIndex, -i);
        c.SetNewValue(fModifiedBy, kBenchUser);
        c.SetNewValue(fModified, kModified);
        delta.Changes << c;
    }
    for (int i = 0; i < shape.Deletes; ++i) {
        TDADeltaChange c(++rec, TDAChangeType::ctDelete, n);
        setOld(c, Stored(block + shape.Updates + i));
        delta.Changes << c;
    }
    return delta;
}

// The same changes, on the other way's rows, as the libpq reference makes them.
std::vector<PlainChange> PlainLocationChanges(const DeltaShape &shape, int round)
{
    const auto text = [](const QString &s) { return s.toUtf8(); };
    const auto time = [](const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(); };
    std::vector<PlainChange> changes;
    changes.reserve(std::size_t(shape.Changes));
    for (int i = 0; i < shape.Inserts; ++i)
        changes.push_back({"ins",
                           {text(Inserted(1, shape, round, i)), text(kBenchUser), time(kModified.addSecs(i)), QByteArray(), QByteArray(),
                            text(QStringLiteral("New location %1").arg(i)), text(QStringLiteral("New street %1").arg(i)),
                            text(QStringLiteral("043 %1").arg(i)), QByteArray(), QByteArray(),
                            text(QStringLiteral("new%1@parish.example").arg(i)), QByteArray(), QByteArray(), QByteArray::number(i)}});
    const int block = shape.Block(round, 1);
    for (int i = 0; i < shape.Updates; ++i)
        changes.push_back({"upd",
                           {text(Stored(block + i).Key), text(QStringLiteral("Renamed %1/%2").arg(round).arg(i)), QByteArray::number(-i),
                            text(kBenchUser), time(kModified)}});
    for (int i = 0; i < shape.Deletes; ++i)
        changes.push_back({"del", {text(Stored(block + shape.Updates + i).Key)}});
    return changes;
}

void PrepareLocationStatements(const PlainConnection &pg)
{
    pg.Exec("SET search_path = dbo, public");
    pg.Prepare("ins",
               "INSERT INTO tblLocations (PK_LocationID, F_CreatedUserID, CreatedDateTime, F_ModifiedUserID, ModifiedDateTime, "
               "LocationName, LocationAddress, LocationPhone1, LocationPhone2, LocationFax, LocationEMail, LocationWeb, "
               "LocationComments, SortIndex) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
               14);
    pg.Prepare("upd",
               "UPDATE tblLocations SET LocationName = $2, SortIndex = $3, F_ModifiedUserID = $4, ModifiedDateTime = $5 "
               "WHERE PK_LocationID = $1",
               5);
    pg.Prepare("del", "DELETE FROM tblLocations WHERE PK_LocationID = $1", 1);
}

std::vector<DeltaShape> DeltaShapes(const std::vector<int> &sizes)
{
    std::vector<DeltaShape> shapes;
    int next = 1;
    for (int changes : sizes) {
        DeltaShape s;
        s.Changes = changes;
        s.Inserts = changes * 2 / 5;
        s.Updates = changes * 2 / 5;
        s.Deletes = changes - s.Inserts - s.Updates;
        s.FirstStored = next;
        next += s.Stored();
        shapes.push_back(s);
    }
    return shapes;
}

// Processor time, not wall time, so that the load of a shared machine does not move it: what the
// kernel counted on a processor for every thread of a process (/proc/<pid>/task/*/schedstat).
double ProcessorSeconds(qint64 pid)
{
    double seconds = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            seconds += double(stat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return seconds;
}

// The processor time of the database backends that serve the data server: every backend of the
// scratch database but the reference's own connection (one started meanwhile counts from zero).
std::map<qint64, double> BackendSeconds(const PlainConnection &pg)
{
    PGresult *r = PQexec(pg.Conn, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
    std::map<qint64, double> seconds;
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        const qint64 pid = QByteArray(PQgetvalue(r, i, 0)).toLongLong();
        seconds[pid] = ProcessorSeconds(pid);
    }
    PQclear(r);
    return seconds;
}

double BackendSecondsSince(const PlainConnection &pg, const std::map<qint64, double> &before)
{
    double spent = 0;
    for (const auto &[pid, now] : BackendSeconds(pg)) {
        const auto it = before.find(pid);
        spent += now - (it == before.end() ? 0.0 : it->second);
    }
    return spent;
}

// Both ways by turns, so that both meet the same load of the shared machine; the best of the rounds.
// The processor times are those of all rounds together: the server's and its backends' in one
// round meet the same state of the machine, whose speed varies more between rounds than theirs.
int MeasureDeltas(int httpPort, qint64 serverPid, const PlainConnection &pg, const std::vector<DeltaShape> &shapes)
{
    auto channel = std::make_shared<TROHTTPChannel>();
    channel->SetTargetURL(QStringLiteral("http://127.0.0.1:%1/Bin").arg(httpPort));
    channel->SetSessionID(QUuid::createUuid());
    auto message = std::make_shared<TROMessage>();
    std::unique_ptr<ROUser> user;
    if (CoLogOnService::Create(message, channel)->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("bench"), QString(), false, QString(), false,
                                                            user) != 0)
        throw std::runtime_error("the administrator's log-on was refused");
    TDAProxyDataAdapter settings(CoSettingsService::Create(message, channel));
    PrepareLocationStatements(pg);

    std::printf("delta apply: locations through SettingsService.UpdateData over HTTP (TROHTTPChannel, logged on as an administrator), "
                "beside libpq applying the same changes row by row (prepared statements, one transaction); best of %d\n",
                kDeltaRounds);
    std::printf("%9s %8s %8s %8s %11s %10s %10s %12s %8s %14s %15s %8s\n", "changes", "inserts", "updates", "deletes", "MB sent",
                "HTTP s", "libpq s", "HTTP ch/s", "ratio", "server us/ch", "backend us/ch", "cpu");
    int status = 0;
    for (const DeltaShape &shape : shapes) {
        double http = 1e9, plain = 1e9;
        double serverCpu = 0, backendCpu = 0;
        qsizetype sent = 0;
        for (int round = 0; round < kDeltaRounds; ++round) {
            const QByteArray request = TDADataStreamer::WriteDeltas({LocationDelta(shape, round)});
            sent = request.size();
            const std::map<qint64, double> backends = BackendSeconds(pg);
            const double server = ProcessorSeconds(serverPid);
            QElapsedTimer t;
            t.start();
            const QByteArray replyBytes = settings.UpdateData(request);
            const QList<TDADelta> reply = TDADataStreamer::ReadDeltas(replyBytes);
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            serverCpu += ProcessorSeconds(serverPid) - server;
            backendCpu += BackendSecondsSince(pg, backends);
            int resolved = 0;
            for (const TDADeltaChange &c : reply.value(0).Changes)
                if (c.Status == TDAChangeStatus::csResolved)
                    ++resolved;
                else if (status == 0) {
                    std::fprintf(stderr, "change %d failed: %s\n", c.RecID, qPrintable(c.Message));
                    status = 1;
                }
            if (resolved != shape.Changes)
                status = 1;
            http = std::min(http, seconds);
            plain = std::min(plain, PlainApply(pg, PlainLocationChanges(shape, round)));
        }
        const double server = serverCpu * 1e6 / (kDeltaRounds * shape.Changes);
        const double backend = backendCpu * 1e6 / (kDeltaRounds * shape.Changes);
        std::printf("%9d %8d %8d %8d %11.1f %10.3f %10.3f %12.0f %7.2fx %14.1f %15.1f %7.2fx\n", shape.Changes, shape.Inserts,
                    shape.Updates, shape.Deletes, double(sent) / 1e6, http, plain, shape.Changes / http, http / plain, server, backend,
                    server / backend);
        std::fflush(stdout);
    }
    return status;
}

double Percentile(const std::vector<double> &sorted, double p)
{
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

// The load of many clients, twice: the first round meets the empty pool.
int MeasureLoad(int httpPort, int clients, int calls)
{
    std::printf("server load benchmark: Brennic on port %d, %d clients x %d calls (ProbeServer and "
                "SettingsService.GetData of %d locations by turns), %d cores\n",
                httpPort, clients, calls, kLocations, std::max(1, int(std::thread::hardware_concurrency())));
    std::printf("%-18s %8s %8s %10s %10s %9s %9s %9s\n", "round", "calls", "lost", "seconds", "calls/s", "p50 ms", "p95 ms", "max ms");
    int status = 0;
    for (const char *name : {"first (cold pool)", "second"}) {
        const Round r = Load(httpPort, clients, calls);
        std::printf("%-18s %8lld %8lld %10.2f %10.0f %9.1f %9.1f %9.1f\n", name, r.Answered + r.Lost, r.Lost, r.Seconds,
                    double(r.Answered) / r.Seconds, Percentile(r.Latencies, 0.5), Percentile(r.Latencies, 0.95),
                    r.Latencies.empty() ? 0.0 : r.Latencies.back());
        std::fflush(stdout);
        if (r.Lost != 0)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool deltas = !args.isEmpty() && args.first() == QLatin1String("--delta");
    if (deltas)
        args.removeFirst();
    int padding = 0;
    if (deltas && args.size() >= 2 && args.first() == QLatin1String("--rows")) {
        padding = std::max(0, args[1].toInt());
        args.remove(0, 2);
    }
    const QString urlText = !args.isEmpty() && !args.first().isEmpty() ? args.first() : qEnvironmentVariable("KESTROVA_TEST_PG");
    const int clients = !deltas && args.size() > 1 ? std::max(1, args[1].toInt()) : 50;
    const int calls = !deltas && args.size() > 2 ? std::max(1, args[2].toInt()) : 200;
    std::vector<int> sizes;
    for (qsizetype i = 1; deltas && i < args.size(); ++i)
        sizes.push_back(std::max(5, args[i].toInt()));
    if (deltas && sizes.empty())
        sizes = {1000, 100000};
    if (urlText.isEmpty()) {
        std::fprintf(stderr, "usage: server_load_bench postgresql:///postgres?host=DIR&port=N&user=postgres [clients] [calls]\n"
                             "       server_load_bench --delta [--rows N] [postgresql:///...] [changes ...]\n");
        return 2;
    }
    const std::vector<DeltaShape> shapes = DeltaShapes(sizes);
    const QUrlQuery query{QUrl(urlText)};
    const QString host = query.queryItemValue(QStringLiteral("host"));
    const QString pgPort = query.queryItemValue(QStringLiteral("port"));
    const QString dbUser = query.queryItemValue(QStringLiteral("user"));
    const QString dbName = QStringLiteral("kestrova_load_%1").arg(getpid());
    const QString stage = QStringLiteral(KESTROVA_STAGE_DIR);

    const TDAADODriver registration;
    TDAConnectionManager manager;
    const QString server = host + QLatin1Char(',') + pgPort;
    manager.AddConnection(QStringLiteral("Admin"), QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=%1;Database=postgres;UserID=%2;").arg(server, dbUser));
    manager.AddConnection(QStringLiteral("Bench"),
                          QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=%1;Database=%2;UserID=%3;").arg(server, dbName, dbUser));
    auto admin = manager.NewConnection(QStringLiteral("Admin"));
    admin->NewCommand(QStringLiteral("CREATE DATABASE %1").arg(dbName))->Execute();

    int status = 0;
    QTemporaryDir work(stage + QStringLiteral("/../load-bench-XXXXXX"));
    std::unique_ptr<QProcess> brennic;
    try {
        // The database as the setup program makes it; the server's start climbs the ladder.
        {
            auto setup = manager.NewConnection(QStringLiteral("Bench"));
            for (const char *script : {"/mssqlScripts/CreateScript.sql", "/mssqlScripts/DefaultData.sql", "/mssqlScripts/CalenderData.sql"})
                RunScript(*setup, stage + QLatin1String(script));
            RunScript(*setup, QStringLiteral(KESTROVA_SOURCE_DIR "/server/database/NewDatabase.sql"));
            setup->NewCommand(QStringLiteral("INSERT INTO dbo.tblUsers (PK_UserID, LogonUsername, LogonPassword, F_Userlevel) "
                                             "VALUES ('%1', 'bench', NULL, '%2')")
                                  .arg(kBenchUser, kAdministratorLevel))->Execute();
            setup->NewCommand(QStringLiteral("INSERT INTO dbo.tblUsers (PK_UserID, LogonUsername, LogonPassword, F_Userlevel) "
                                             "SELECT '{' || upper(gen_random_uuid()::text) || '}', 'bench' || i, NULL, '%1' "
                                             "FROM generate_series(1, %2) i")
                                  .arg(kAdministratorLevel).arg(kPlanners - 1))->Execute();
            setup->NewCommand(QStringLiteral("INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, LocationAddress, CreatedDateTime, SortIndex) "
                                             "SELECT '{L' || i || '}', 'Church ' || i, 'Street ' || i, timestamp '2024-03-31 02:30' + i * interval '1 day', i "
                                             "FROM generate_series(1, %1) i")
                                  .arg(kLocations))->Execute();
            if (!shapes.empty()) {
                const int last = shapes.back().FirstStored + shapes.back().Stored() - 1;
                setup->NewCommand(StoredRowsSql(shapes.front().FirstStored, last + padding))->Execute();
                std::printf("the table holds %d locations\n", kLocations + last + padding);
                setup->NewCommand(QStringLiteral("ANALYZE dbo.tblLocations"))->Execute();
            }
        }

        // A copy of the staging folder (hard links) with settings of its own.
        const QString folder = work.filePath(QStringLiteral("stage"));
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), stage, folder}) != 0)
            throw std::runtime_error("cannot copy the staging folder");
        const QString settingsFile = folder + QStringLiteral("/Settings.ini");
        QFile::remove(settingsFile);
        const int httpPort = kestrova::test::FreeTcpPort();
        const auto set = [&](const char *section, const char *key, const QString &value) {
            IniFile::writeString(settingsFile, QString::fromLatin1(section), QString::fromLatin1(key), value);
        };
        set("Data Access", "Datatype", QStringLiteral("MSSQL"));
        set("Data Access", "DataSource", QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Server=%1;Database=%2;UserID=%3;").arg(server, dbName, dbUser));
        set("Server", "Port", QString::number(httpPort));
        set("Discovery Service", "Port", QString::number(kestrova::test::FreeUdpPort()));
        set("Updater", "Use Web check", QStringLiteral("False"));
        set("Backup", "Use Autobackup", QStringLiteral("FALSE"));

        brennic = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTROVA_LOCK_DIR"), work.path());
        env.insert(QStringLiteral("KESTROVA_REGISTRY_DIR"), work.path());
        env.remove(QStringLiteral("DISPLAY"));
        brennic->setProcessEnvironment(env);
        brennic->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer started;
        started.start();
        brennic->start(folder + QStringLiteral("/Brennic"), {QStringLiteral("--service")});
        if (!brennic->waitForStarted())
            throw std::runtime_error("Brennic did not start");
        // Its first start climbs the patch ladder (the whole calendar, twice).
        for (bool up = false; !up; std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
            if (brennic->state() == QProcess::NotRunning || started.elapsed() > 600000)
                throw std::runtime_error("Brennic ended or did not answer in time");
            try {
                up = CoProbeService::Create(std::make_shared<TROMessage>(), std::make_shared<PlainChannel>(httpPort, QUuid::createUuid()))
                         ->ProbeServer();
            } catch (const std::exception &) {
            }
        }
        if (deltas) {
            const PlainConnection pg(host, pgPort, dbUser, dbName);
            status = MeasureDeltas(httpPort, brennic->processId(), pg, shapes);
        } else {
            status = MeasureLoad(httpPort, clients, calls);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        status = 1;
    }
    if (brennic && brennic->state() != QProcess::NotRunning) {
        ::kill(pid_t(brennic->processId()), SIGTERM);
        if (!brennic->waitForFinished(30000))
            brennic->kill();
    }
    admin->NewCommand(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName))->Execute();
    return status;
}
