// A real server against clients that mean harm: tiny requests that claim huge contents, and
// connections that hold on without finishing their requests.
#include "HostileMessages.h"
#include "ServerFixture.h"
#include "testsupport/LogCapture.h"

#include <QElapsedTimer>
#include <QFile>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

using namespace testsvc;

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
std::size_t StatusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toULongLong();
    return 0;
}

// Restarts the peak (VmHWM) at the present size.
void ResetPeakRss()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

class HostileClients : public LoopbackServer
{
};

// A TCP connection to the server from a loopback address of the test's choosing (all of
// 127.0.0.0/8 is loopback), so a test can play many clients; -1 on failure.
int ConnectFrom(const char *address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const std::string &bytes)
{
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// True when the server has closed (or answered on) the connection.
bool HeardFrom(int fd, int waitMs = 0)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
}

std::string ReadAnswer(int fd, int waitMs)
{
    std::string answer;
    char buffer[512];
    while (HeardFrom(fd, waitMs)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, std::size_t(n));
        if (answer.find("\r\n") != std::string::npos)
            break;
    }
    return answer;
}

// Raises the open-file limit of this process (client and server ends both count); false when
// the hard limit is too low.
bool AllowOpenFiles(rlim_t wanted)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct Sockets
{
    std::vector<int> Fds;
    ~Sockets()
    {
        for (int fd : Fds)
            ::close(fd);
    }
};

const std::string kSlowHead = "POST /Bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: appl";
const std::string kSlowBody = "POST /Bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\nKQM1";

TEST_F(HostileClients, TinyRequestsWithHostileCountsLeaveTheServersMemoryBounded)
{
    // 64 KB on the wire that unpack to 64 MiB of one-byte elements: before the value budget
    // each such request cost the server about nine gigabytes.
    const QByteArray bomb = hostile::NilArray(quint32(RemotingLimits::kMaxRequestSize - 100), true);
    ASSERT_LT(bomb.size(), 80 * 1024);
    // An uncompressed 64 KB request whose count claims far more elements than it holds.
    QByteArray claim = hostile::NilArray(64 * 1024, false);
    const quint32 huge = 0x7fffffff;
    claim.replace(claim.size() - 64 * 1024 - 4, 4, reinterpret_cast<const char *>(&huge), 4);

    const std::size_t before = StatusKb("VmRSS");
    ResetPeakRss();
    std::vector<std::thread> clients;
    std::atomic<int> refused{0};
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", s_server->Port());
            client.set_read_timeout(60, 0);
            const QByteArray &body = i == 0 ? claim : bomb;
            const auto res = client.Post("/Bin", body.constData(), std::size_t(body.size()), "application/octet-stream");
            if (!res || res->status != 200)
                return;
            TROMessage answer;
            answer.LoadFromBytes(QByteArray::fromStdString(res->body), RemotingLimits::kMaxReplySize);
            try {
                answer.RaiseIfError();
            } catch (const EROServerError &e) {
                if (e.ClassName() == QStringLiteral("EROMessageError"))
                    ++refused;
            }
        });
    for (auto &client : clients)
        client.join();
    const std::size_t growthMb = (StatusKb("VmHWM") - std::min(before, StatusKb("VmHWM"))) / 1024;
    std::cout << "peak memory growth while four hostile requests were read: " << growthMb << " MB\n";
    EXPECT_EQ(refused, 4);
    EXPECT_LT(growthMb, 400u);

    TestService_Proxy proxy(std::make_shared<TROMessage>(), Channel());
    EXPECT_EQ(proxy.Echo(QStringLiteral("after"), 1), QStringLiteral("after1"));
}

TEST_F(HostileClients, TwoThousandSlowConnectionsLeaveAFreshProbeAnsweredWithinASecond)
{
    constexpr int kSlow = 2000;
    constexpr int kPerAddress = 100;
    ASSERT_TRUE(AllowOpenFiles(2 * kSlow + 1024)) << "the open-file limit is too low for this test";
    Sockets slow;
    for (int i = 0; i < kSlow; ++i) {
        const std::string from = "127.0.0." + std::to_string(2 + i / kPerAddress);
        const int fd = ConnectFrom(from.c_str(), s_server->Port());
        ASSERT_GE(fd, 0) << "connection " << i;
        slow.Fds.push_back(fd);
        // Half stop inside their headers, half inside their bodies.
        Send(fd, i % 2 ? kSlowHead : kSlowBody);
    }
    QThread::msleep(200);

    auto channel = Channel();
    channel->SetTimeout(std::chrono::seconds(5));
    TestService_Proxy proxy(std::make_shared<TROMessage>(), channel);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(proxy.Echo(QStringLiteral("probe"), 1), QStringLiteral("probe1"));
    const qint64 latency = timer.elapsed();
    std::cout << "probe answered in " << latency << " ms with " << kSlow << " slow connections held\n";
    EXPECT_LT(latency, 1000);
    // They are held, not dropped to make room.
    int closed = 0;
    for (int fd : slow.Fds)
        closed += HeardFrom(fd) ? 1 : 0;
    EXPECT_EQ(closed, 0);
}

TEST_F(HostileClients, ConnectionsFromOneAddressAreBoundedAndOtherAddressesGoOn)
{
    const int extra = 8;
    const int total = int(RemotingLimits::kMaxConnectionsPerAddress) + extra;
    ASSERT_TRUE(AllowOpenFiles(2 * total + 1024));
    Sockets held;
    for (int i = 0; i < total; ++i) {
        const int fd = ConnectFrom("127.0.0.99", s_server->Port());
        ASSERT_GE(fd, 0);
        held.Fds.push_back(fd);
    }
    // Waited for until the server has closed as many as it refuses, however late a loaded machine
    // lets it: the rest stay open.
    const auto closed = [&held] {
        int count = 0;
        for (int fd : held.Fds)
            count += HeardFrom(fd) ? 1 : 0;
        return count;
    };
    WaitFor([&] { return closed() >= extra; }, 10000);
    EXPECT_EQ(closed(), extra);
    TestService_Proxy proxy(std::make_shared<TROMessage>(), Channel());
    EXPECT_EQ(proxy.Echo(QStringLiteral("other"), 2), QStringLiteral("other2"));
}

// A client that hangs up while the server packs its large reply: the packing stops within a
// second of processor time, and the end is logged as the everyday event it is.
TEST_F(HostileClients, AReplyIsNoLongerBuiltOnceItsClientHungUp)
{
    using namespace std::chrono_literals;
    const kestrova::test::LogCapture log;
    TROMessage request;
    request.InitializeRequest(kLibrary, kService, QStringLiteral("Noise"));
    // Bytes that do not pack cost the packer seconds.
    request.WriteInteger(QStringLiteral("Size"), 64 * 1024 * 1024);
    const QByteArray body = request.SaveToBytes();
    const int fd = ConnectFrom("127.0.0.1", s_server->Port());
    ASSERT_GE(fd, 0);
    const int made = g_noiseMade;
    Send(fd, "POST /Bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                 body.toStdString());
    ASSERT_TRUE(kestrova::test::WaitFor([&] { return g_noiseMade > made; }, 60s));
    timespec at{};
    const auto processCpu = [&at] {
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &at);
        return std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec);
    };
    const auto cpuAtHangUp = processCpu();
    ::close(fd);
    const QString ended = QStringLiteral("The client closed its connection");
    // Looked for seldom, so that the looking costs next to nothing of the time measured.
    for (int i = 0; i < 3000 && log.linesWith(ended).isEmpty(); ++i)
        std::this_thread::sleep_for(20ms);
    const auto cpu = processCpu() - cpuAtHangUp;
    EXPECT_LT(cpu, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count() << " ms after the hang-up";
    const QStringList lines = log.linesWith(ended);
    ASSERT_FALSE(lines.isEmpty()) << "the request did not end";
    EXPECT_TRUE(lines.first().startsWith(TQorLog::LevelWord(llWarning))) << lines.first().toStdString();
}

// A client that takes none of its reply, or a trickle of it, holds no thread and no reply memory
// for long: the reply ends within the stall bound after the client last took a good part of it,
// and the connection is reset. One that reads with pauses shorter than the bound gets it whole.
TEST_F(HostileClients, AReplyItsClientTakesNothingOfEndsWithinTheStallBound)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr auto kStall = RemotingLimits::kReplyStallLimit;
    constexpr std::size_t kReply = 32 * 1024 * 1024; // far more than the sockets of both ends hold
    TROMessage request;
    request.InitializeRequest(kLibrary, kService, QStringLiteral("Noise"));
    request.WriteInteger(QStringLiteral("Size"), int(kReply));
    const QByteArray body = request.SaveToBytes();
    const std::string post = "POST /Bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body.toStdString();
    struct Client
    {
        const char *what;
        const char *from;
        std::size_t readAtOnce; // after the head; 0: nothing
        milliseconds pause;     // after each read
        bool ends;              // the server ends the reply
        std::size_t received = 0;
        std::size_t expected = 0;
        bool reset = false;
        Clock::duration headToEnd{};
    } clients[] = {
        {"reads nothing", "127.0.0.31", 0, milliseconds(0), true},
        {"reads a kilobyte a second", "127.0.0.32", 1024, milliseconds(1000), true},
        {"reads with pauses below the bound", "127.0.0.33", kReply / 3,
         std::chrono::duration_cast<milliseconds>(kStall) * 3 / 5, false},
    };
    std::vector<std::thread> threads;
    for (Client &client : clients)
        threads.emplace_back([&post, &client] {
            const int fd = ConnectFrom(client.from, s_server->Port());
            if (fd < 0)
                return;
            Send(fd, post);
            std::string head;
            std::vector<char> buffer(64 * 1024);
            Clock::time_point headArrived;
            for (std::size_t sincePause = 0;;) {
                // A reset shows at once, though what had arrived before it can still be read.
                pollfd reset{fd, 0, 0};
                if (client.expected != 0 && ::poll(&reset, 1, 0) > 0 && (reset.revents & (POLLHUP | POLLERR)) != 0) {
                    client.reset = true;
                    client.headToEnd = Clock::now() - headArrived;
                    break;
                }
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 60000) <= 0)
                    break;
                const std::size_t want = client.expected == 0 ? 1 : std::min(buffer.size(), client.readAtOnce - sincePause);
                const ssize_t n = ::recv(fd, buffer.data(), want, 0);
                if (n <= 0) {
                    client.reset = n < 0 && errno == ECONNRESET;
                    client.headToEnd = Clock::now() - headArrived;
                    break;
                }
                client.received += std::size_t(n);
                if (client.expected == 0) {
                    head.append(buffer.data(), std::size_t(n));
                    if (head.find("\r\n\r\n") == std::string::npos)
                        continue;
                    headArrived = Clock::now();
                    const auto length = head.find("Content-Length: ");
                    client.expected = head.size() + std::stoull(head.substr(length + 16));
                    if (client.readAtOnce == 0) {
                        // Only the end of the connection is waited for: the reset.
                        pollfd end{fd, 0, 0};
                        ::poll(&end, 1, 60000);
                        client.headToEnd = Clock::now() - headArrived;
                        client.reset = (end.revents & (POLLHUP | POLLERR)) != 0;
                        break;
                    }
                    continue;
                }
                if (client.received >= client.expected)
                    break;
                sincePause += std::size_t(n);
                if (sincePause >= client.readAtOnce) {
                    sincePause = 0;
                    std::this_thread::sleep_for(client.pause);
                }
            }
            ::close(fd);
        });
    for (std::thread &thread : threads)
        thread.join();
    for (const Client &client : clients) {
        SCOPED_TRACE(client.what);
        EXPECT_GT(client.expected, kReply);
        EXPECT_EQ(client.reset, client.ends);
        if (client.ends) {
            EXPECT_LT(client.received, client.expected);
            EXPECT_GE(client.headToEnd, kStall - milliseconds(500));
            EXPECT_LT(client.headToEnd, kStall + std::chrono::seconds(5));
            std::cout << "the reply of a client that " << client.what << " ended "
                      << std::chrono::duration_cast<milliseconds>(client.headToEnd).count() << " ms after its head\n";
        } else {
            EXPECT_EQ(client.received, client.expected);
        }
    }
}

TEST(SlowRequests, HeadersAndBodiesAreCutOffAfterTheirTimeEvenWhileBytesKeepComing)
{
    RegisterTestService();
    TROHTTPServer server;
    server.SetBindAddress(QStringLiteral("127.0.0.1"));
    server.SetPort(0);
    server.SetRequestTimeouts(std::chrono::milliseconds(800), std::chrono::milliseconds(800));
    server.SetActive(true);
    Sockets both;
    const std::string starts[] = {"POST /Bin HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                                  "POST /Bin HTTP/1.1\r\nContent-Length: 100000\r\n\r\n"};
    for (const std::string &start : starts) {
        both.Fds.push_back(ConnectFrom("127.0.0.1", server.Port()));
        ASSERT_GE(both.Fds.back(), 0);
        Send(both.Fds.back(), start);
    }
    QElapsedTimer timer;
    timer.start();
    std::vector<bool> cut(2, false);
    while (timer.elapsed() < 4000 && !(cut[0] && cut[1])) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (cut[i])
                continue;
            // One byte every 100 ms: each read would be in time; the whole is not.
            Send(both.Fds[i], i == 0 ? "X-Slow: 1\r\n" : "a");
            if (HeardFrom(both.Fds[i], 100)) {
                const std::string answer = ReadAnswer(both.Fds[i], 100);
                EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << i << ": " << answer;
                cut[i] = true;
            }
        }
    }
    EXPECT_TRUE(cut[0]) << "the head was waited for";
    EXPECT_TRUE(cut[1]) << "the body was waited for";
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST_F(HostileClients, TheListenBacklogFitsThePool)
{
    // The listening socket is found among this process's files by its port.
    int backlog = -1;
    for (int fd = 0; fd < 65536 && backlog < 0; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
            ntohs(address.sin_port) != s_server->Port())
            continue;
        tcp_info info{};
        socklen_t infoSize = sizeof info;
        // For a listening socket the kernel reports its backlog here.
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) == 0)
            backlog = int(info.tcpi_sacked);
    }
    QFile somaxconn(QStringLiteral("/proc/sys/net/core/somaxconn"));
    ASSERT_TRUE(somaxconn.open(QIODevice::ReadOnly));
    const int cap = somaxconn.readAll().trimmed().toInt();
    EXPECT_EQ(backlog, std::min(RemotingLimits::kListenBacklog, cap));
    EXPECT_GE(backlog, RemotingLimits::kDefaultPoolSize);
}

TEST(SessionFlood, OverHttpTenThousandOneHundredRandomSessionIdsLeaveANewLogOnWorking)
{
    RegisterTestService();
    TROInMemorySessionManager sessions;
    TROInMemoryEventRepository repository(sessions);
    TROHTTPServer server;
    kestrova::test::StartOnLoopback(server, sessions, repository);

    TROMessage probe;
    probe.InitializeRequest(kLibrary, kService, QStringLiteral("WhoAmI"));
    std::string bytes = probe.SaveToBytes().toStdString();
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    int served = 0;
    for (int i = 0; i < 10'100; ++i) {
        const QByteArray id = QUuid::createUuid().toRfc4122();
        bytes.replace(7, 16, id.constData(), 16); // the session GUID of the header
        const auto res = client.Post("/Bin", bytes, "application/octet-stream");
        ASSERT_TRUE(res) << "probe " << i;
        TROMessage answer;
        answer.LoadFromBytes(QByteArray::fromStdString(res->body), RemotingLimits::kMaxReplySize);
        served += answer.Kind() == ROMessageKind::Response ? 1 : 0;
    }
    EXPECT_EQ(served, 10'100);

    const QUuid newcomer = QUuid::createUuid();
    auto channel = std::make_shared<TROHTTPChannel>();
    channel->SetTargetURL(QStringLiteral("http://127.0.0.1:%1/bin").arg(server.Port()));
    channel->SetSessionID(newcomer);
    TestService_Proxy proxy(std::make_shared<TROMessage>(), channel);
    proxy.Call(QStringLiteral("LogOn"), [](TROMessage &m) { m.WriteAnsiString(QStringLiteral("UserName"), QStringLiteral("bert")); });
    EXPECT_EQ(sessions.Find(newcomer)->User()->UserName, QStringLiteral("bert"));
}

} // namespace
