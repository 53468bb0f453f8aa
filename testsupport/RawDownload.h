// A client update's download (or any request) as a client that reads as it pleases: the request
// goes out over a plain TCP connection from a loopback address of the test's choosing, and the
// test decides how much of the reply it reads and when it hangs up. What a proxy cannot do:
// stall, leave in the middle, or call from another address.
#pragma once

#include "Quorva_Data_Service_Intf.h"
#include "remoting/ROMessage.h"
#include "remoting/RemotingLimits.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kestrova::test {

class RawDownload
{
public:
    // Asks the server on the loopback port for the files of the version; Open() tells whether
    // the request went out.
    RawDownload(int port, const QString &version, const char *from = "127.0.0.1")
        : RawDownload(port, DownloadRequest(version), from)
    {
    }

    RawDownload(int port, const TROMessage &request, const char *from = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        // A small window: a stalled reader holds the server's writer soon.
        const int window = 64 * 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            HangUp();
            return;
        }
        const QByteArray body = request.SaveToBytes();
        const std::string head = "POST /BIN HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        const std::string all = head + body.toStdString();
        if (::send(m_fd, all.data(), all.size(), MSG_NOSIGNAL) != ssize_t(all.size()))
            HangUp();
    }
    ~RawDownload() { HangUp(); }
    RawDownload(const RawDownload &) = delete;
    RawDownload &operator=(const RawDownload &) = delete;

    bool Open() const { return m_fd >= 0; }

    static TROMessage DownloadRequest(const QString &version)
    {
        TROMessage request;
        request.InitializeRequest(QuorvaLibraryName, QStringLiteral("LogOnService"), QStringLiteral("DownloadClientUpdateEX"));
        request.WriteAnsiString(QStringLiteral("AppID"), QStringLiteral("A01"));
        request.WriteAnsiString(QStringLiteral("ClientVersion"), version);
        return request;
    }

    // Reads until the reply's status line and headers arrived or the time is up; answers them.
    std::string ReadHead(std::chrono::milliseconds limit)
    {
        while (m_received.find("\r\n\r\n") == std::string::npos && Read(limit)) {
        }
        const auto end = m_received.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : m_received.substr(0, end);
    }

    // Reads at least that many bytes of the whole reply (head included) or until the time is up.
    std::size_t ReadAtLeast(std::size_t bytes, std::chrono::milliseconds limit)
    {
        while (m_total < bytes && Read(limit)) {
        }
        return m_total;
    }

    // Reads the whole reply within the time and answers its message; an empty request when it did
    // not come whole.
    TROMessage ReadReply(std::chrono::milliseconds limit)
    {
        const std::string head = ReadHead(limit);
        const auto length = head.find("Content-Length: ");
        TROMessage reply;
        if (length == std::string::npos)
            return reply;
        const std::size_t total = head.size() + 4 + std::stoull(head.substr(length + 16));
        m_keep = total;
        if (ReadAtLeast(total, limit) < total || m_received.size() < total)
            return reply;
        reply.LoadFromBytes(QByteArray::fromStdString(m_received.substr(head.size() + 4, total - head.size() - 4)),
                            RemotingLimits::kMaxReplySize);
        return reply;
    }

    // Whether the server ended the connection (its reset or close) within the time, while the
    // client reads nothing of what waits for it.
    bool Ended(std::chrono::milliseconds limit)
    {
        if (m_fd < 0)
            return false;
        pollfd p{m_fd, 0, 0};
        return ::poll(&p, 1, int(limit.count())) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
    }

    void HangUp()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The reply's first bytes (at most 64 KiB, head included) as they arrived.
    const std::string &Received() const { return m_received; }

private:
    bool Read(std::chrono::milliseconds limit)
    {
        if (m_fd < 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(limit.count())) <= 0)
            return false;
        char buffer[64 * 1024];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_total += std::size_t(n);
        if (m_received.size() < m_keep)
            m_received.append(buffer, std::size_t(n));
        return true;
    }

    int m_fd = -1;
    std::string m_received;
    std::size_t m_keep = 64 * 1024; // of the reply's first bytes, kept
    std::size_t m_total = 0;
};

} // namespace kestrova::test
