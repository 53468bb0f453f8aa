// A client update's download (or any request) as a client that reads as it pleases: the request
// goes out over a plain TCP connection, and the test decides how much of the reply it reads and
// when it hangs up. What a proxy cannot do: stall, or leave in the middle.
#pragma once

#include "Quorva_Data_Service_Intf.h"
#include "remoting/ROMessage.h"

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
    RawDownload(int port, const QString &version) : RawDownload(port, DownloadRequest(version)) {}

    // Any other request, sent as the same kind of client.
    RawDownload(int port, const TROMessage &request)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        // A small window: a stalled reader holds the server's writer soon.
        const int window = 64 * 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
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

    void HangUp()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The reply's first bytes (at most 64 KiB, head included) as they arrived.
    const std::string &Received() const { return m_received; }

private:
    static TROMessage DownloadRequest(const QString &version)
    {
        TROMessage request;
        request.InitializeRequest(QuorvaLibraryName, QStringLiteral("LogOnService"), QStringLiteral("DownloadClientUpdateEX"));
        request.WriteAnsiString(QStringLiteral("AppID"), QStringLiteral("A01"));
        request.WriteAnsiString(QStringLiteral("ClientVersion"), version);
        return request;
    }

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
        if (m_received.size() < 64 * 1024)
            m_received.append(buffer, std::size_t(n));
        return true;
    }

    int m_fd = -1;
    std::string m_received;
    std::size_t m_total = 0;
};

} // namespace kestrova::test
