#include "remoting/ROHTTPChannel.h"

#include "remoting/ROErrors.h"
#include "remoting/ROHTTPReplyParser.h"
#include "remoting/ROMessage.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

thread_local int t_synchronousCalls = 0;

// A body up to this size leaves in one write with its headers, so one segment carries a small call.
constexpr qsizetype kOneWriteBody = 64 * 1024;
// Bytes the socket holds unread; a reply's head must fit, a body streams through.
constexpr qint64 kReadBuffer = 1024 * 1024;

using Clock = std::chrono::steady_clock;
using Outcome = TROHTTPReplyParser::Outcome;

QString Malformed()
{
    return QStringLiteral("The server's reply is not valid HTTP");
}

QString TooLarge()
{
    return QStringLiteral("The reply is larger than %1 bytes").arg(TROHTTPReplyParser::kMaxReplyBytes);
}

} // namespace

// One call from sending to its reply: the request for resending, and the reply as it is read.
struct TROHTTPChannel::Exchange
{
    QByteArray Body;
    AsyncDone Done;
    // A synchronous call's completion runs at once; an asynchronous one's is posted, so that
    // whatever it starts runs outside the socket's signals.
    bool Waiting = false;
    int Attempt = 0;
    // Sent on a connection that carried an earlier call: the server may have closed it as idle
    // just then, so a close before any reply byte sends the request once more on a new one.
    bool Reused = false;
    bool Resent = false;
    bool ReplyStarted = false;
    // A connection stood for this attempt: from then on the server may have seen the request.
    bool Connected = false;
    Clock::time_point LastProgress;

    TROHTTPReplyParser Reply;

    void StartReply()
    {
        ReplyStarted = false;
        Reply = TROHTTPReplyParser();
    }
};

QUuid ROClientSessionID()
{
    static const QUuid id = QUuid::createUuid();
    return id;
}

TROTransportChannel::~TROTransportChannel() = default;

TROHTTPChannel::TROHTTPChannel(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_sessionId(ROClientSessionID())
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TROHTTPChannel::CheckProgress);
}

TROHTTPChannel::~TROHTTPChannel()
{
    // A call still in flight ends without its completion, as the channel's owner has gone.
    if (m_socket)
        m_socket->disconnect(this);
}

int TROHTTPChannel::SynchronousCallsInProgress()
{
    return t_synchronousCalls;
}

void TROHTTPChannel::SetTargetURL(const QString &url)
{
    const QUrl target(url);
    if (target == m_url && !m_requestHead.isEmpty())
        return;
    m_url = target;
    m_requestHead.clear();
    // A call in flight keeps its connection; the next request opens one to the new address.
    m_staleConnection = true;
    if (m_url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || m_url.host().isEmpty())
        return;
    QByteArray path = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (m_url.hasQuery())
        path += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());
    m_requestHead = "POST " + path + " HTTP/1.1\r\nHost: " + host
                    + "\r\nContent-Type: application/octet-stream\r\nContent-Length: ";
}

void TROHTTPChannel::Post(const QByteArray &body, bool waiting, AsyncDone done)
{
    m_exchange = std::make_unique<Exchange>();
    m_exchange->Body = body;
    m_exchange->Done = std::move(done);
    m_exchange->Waiting = waiting;
    Send();
}

void TROHTTPChannel::Send()
{
    Exchange &x = *m_exchange;
    x.StartReply();
    if (m_requestHead.isEmpty()) {
        Fail(QStringLiteral("The target URL is not an http URL"));
        return;
    }
    if (m_socket
        && (m_staleConnection || m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0))
        DropConnection();
    m_staleConnection = false;
    x.Reused = m_socket != nullptr;
    x.Connected = x.Reused;
    if (!m_socket)
        OpenConnection();

    x.LastProgress = Clock::now();
    if (m_timeout.count() > 0)
        m_timer->start(int(std::min<qint64>(m_timeout.count(), std::numeric_limits<int>::max())));
    QByteArray head;
    head.reserve(m_requestHead.size() + 24 + (x.Body.size() <= kOneWriteBody ? x.Body.size() : 0));
    head += m_requestHead;
    head += QByteArray::number(x.Body.size());
    head += "\r\n\r\n";
    if (x.Body.size() <= kOneWriteBody) {
        head += x.Body;
        m_socket->write(head);
    } else {
        m_socket->write(head);
        m_socket->write(x.Body);
    }
    // Hand the bytes to the system now rather than at the next turn of the event loop. A failure
    // here may end the call, so nothing of it is touched afterwards.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
}

void TROHTTPChannel::OpenConnection()
{
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kReadBuffer);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Without it the last segment of a request waits for the server's delayed acknowledgement.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_exchange)
            m_exchange->Connected = true;
    });
    connect(m_socket, &QIODevice::readyRead, this, &TROHTTPChannel::ReadReply);
    connect(m_socket, &QIODevice::bytesWritten, this, [this] {
        if (m_exchange)
            m_exchange->LastProgress = Clock::now();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { ConnectionFailed(m_socket->errorString()); });
    connect(m_socket, &QAbstractSocket::disconnected, this,
            [this] { ConnectionFailed(QStringLiteral("The server closed the connection")); });
    m_socket->connectToHost(m_url.host(), quint16(m_url.port(80)));
}

void TROHTTPChannel::DropConnection()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    // It may be the sender of the signal being handled.
    socket->deleteLater();
}

void TROHTTPChannel::ReadReply()
{
    if (!m_exchange) {
        // Bytes nobody asked for: the connection is out of step.
        DropConnection();
        return;
    }
    Exchange &x = *m_exchange;
    TROHTTPReplyParser &reply = x.Reply;
    if (m_socket->bytesAvailable() > 0) {
        x.ReplyStarted = true;
        x.LastProgress = Clock::now();
    }
    for (qint64 available = m_socket->bytesAvailable(); available > 0; available = m_socket->bytesAvailable()) {
        Outcome outcome = Outcome::NeedMore;
        if (const qint64 wanted = std::min(available, reply.BodyBytesWanted()); wanted > 0) {
            // The body goes from the socket straight to its place, so a large one is copied once.
            outcome = reply.BodyFilled(m_socket->read(reply.BodySpace(wanted), wanted));
            if (outcome == Outcome::NeedMore || outcome == Outcome::Complete)
                emit ReceiveProgress(reply.BodySize(), reply.ExpectedBodySize());
        } else {
            // A line at a time, so that whatever follows the reply stays in the socket.
            char line[TROHTTPReplyParser::kMaxLine + 2];
            const qint64 read = m_socket->canReadLine()
                                    ? m_socket->readLine(line, qint64(sizeof line))
                                    : m_socket->read(line, std::min<qint64>(available, qint64(sizeof line)));
            outcome = read > 0 ? reply.Feed(QByteArrayView(line, read)) : Outcome::Malformed;
        }
        switch (outcome) {
        case Outcome::NeedMore:
            break;
        case Outcome::Complete:
            FinishReply();
            return;
        case Outcome::Malformed:
            Fail(Malformed());
            return;
        case Outcome::TooLarge:
            Fail(TooLarge());
            return;
        }
    }
}

void TROHTTPChannel::FinishReply()
{
    Exchange &x = *m_exchange;
    if (!x.Reply.KeepAlive() || m_socket->bytesAvailable() > 0)
        DropConnection();
    if (x.Reply.Status() != 200) {
        Fail(QStringLiteral("The server answered HTTP %1").arg(x.Reply.Status()));
        return;
    }
    Complete(x.Reply.TakeBody(), QString());
}

void TROHTTPChannel::ConnectionFailed(const QString &error)
{
    if (!m_exchange) {
        // The server closed an idle connection.
        DropConnection();
        return;
    }
    // What arrived before the close is still to be read.
    QTcpSocket *const socket = m_socket;
    if (socket->bytesAvailable() > 0) {
        ReadReply();
        if (!m_exchange || m_socket != socket)
            return;
    }
    Exchange &x = *m_exchange;
    if (x.Reply.Closed() == Outcome::Complete) {
        FinishReply();
        return;
    }
    if (x.Reused && !x.ReplyStarted && !x.Resent) {
        x.Resent = true;
        DropConnection();
        Send();
        return;
    }
    Fail(error);
}

void TROHTTPChannel::CheckProgress()
{
    if (!m_exchange || m_timeout.count() <= 0)
        return;
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_exchange->LastProgress);
    if (idle >= m_timeout) {
        Fail(QStringLiteral("No reply from the server for %1 ms").arg(m_timeout.count()));
        return;
    }
    m_timer->start(int(std::min<qint64>((m_timeout - idle).count(), std::numeric_limits<int>::max())));
}

void TROHTTPChannel::Fail(const QString &error)
{
    DropConnection();
    Exchange &x = *m_exchange;
    const QString text = QStringLiteral("%1 (%2)").arg(error, m_url.toString());
    const TROCallFailure failure{text, x.Attempt, x.Connected};
    if (x.Attempt < RemotingLimits::kMaxCallRetries && m_failureHandler && m_failureHandler(failure)) {
        ++x.Attempt;
        x.Resent = false;
        Send();
        return;
    }
    Complete(QByteArray(), text);
}

void TROHTTPChannel::Complete(const QByteArray &data, const QString &error)
{
    m_timer->stop();
    const std::unique_ptr<Exchange> x = std::move(m_exchange);
    if (x->Waiting) {
        x->Done(data, error);
        return;
    }
    QMetaObject::invokeMethod(
        this, [done = std::move(x->Done), data, error] { done(data, error); }, Qt::QueuedConnection);
}

QByteArray TROHTTPChannel::SendAndWait(const QByteArray &body)
{
    m_busy = true;
    ++t_synchronousCalls;
    bool finished = false;
    QByteArray reply;
    QString error;
    QEventLoop loop;
    Post(body, true, [&](const QByteArray &data, const QString &failure) {
        reply = data;
        error = failure;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    --t_synchronousCalls;
    m_busy = false;
    if (!error.isEmpty())
        throw EROTransportError(error);
    return reply;
}

void TROHTTPChannel::Dispatch(TROMessage &message)
{
    if (m_busy)
        throw EROChannelBusy(QStringLiteral("The channel is busy with another call"));
    message.SetClientID(m_sessionId);
    const QByteArray body = message.SaveToBytes(RemotingLimits::kMaxRequestSize);

    // A refused session may log on again once; the server did nothing with the refused call.
    for (bool mayLogOnAgain = bool(m_sessionLostHandler);; mayLogOnAgain = false) {
        const QByteArray reply = SendAndWait(body);
        if (reply.isEmpty()) {
            // A one-way call: nothing comes back.
            message.ClearValues();
            return;
        }
        message.LoadFromBytes(reply, RemotingLimits::kMaxReplySize);
        try {
            message.RaiseIfError();
            return;
        } catch (const EROServerError &refusal) {
            if (!mayLogOnAgain || refusal.ClassName() != SessionNotLoggedOn || !m_sessionLostHandler(refusal.Message()))
                throw;
        }
    }
}

void TROHTTPChannel::DispatchAsync(const TROMessage &message, AsyncDone done)
{
    if (m_busy)
        throw EROChannelBusy(QStringLiteral("The channel is busy with another call"));
    TROMessage stamped = message;
    stamped.SetClientID(m_sessionId);
    const QByteArray body = stamped.SaveToBytes(RemotingLimits::kMaxRequestSize);
    m_busy = true;
    PostAsync(body, bool(m_sessionLostHandler), std::move(done));
}

void TROHTTPChannel::PostAsync(const QByteArray &body, bool mayLogOnAgain, AsyncDone done)
{
    Post(body, false, [this, body, mayLogOnAgain, done = std::move(done)](const QByteArray &data, const QString &error) {
        // As a synchronous call: a refused session may log on again once, and the refused call
        // did nothing at the server, so it goes once more. The channel stays busy meanwhile.
        if (mayLogOnAgain && error.isEmpty() && m_sessionLostHandler) {
            const std::optional<QString> refusal = SessionRefusal(data);
            if (refusal && m_sessionLostHandler(*refusal)) {
                PostAsync(body, false, done);
                return;
            }
        }
        m_busy = false;
        done(data, error);
    });
}

std::optional<QString> TROHTTPChannel::SessionRefusal(const QByteArray &reply)
{
    if (!TROMessage::IsErrorMessage(reply))
        return {};
    try {
        TROMessage answer;
        answer.LoadFromBytes(reply, RemotingLimits::kMaxReplySize);
        answer.RaiseIfError();
    } catch (const EROServerError &refusal) {
        if (refusal.ClassName() == SessionNotLoggedOn)
            return refusal.Message();
    } catch (const EROException &) {
        // Not a refusal of the session: the caller reads the reply and tells its fault.
    }
    return {};
}
