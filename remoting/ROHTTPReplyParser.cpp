#include "remoting/ROHTTPReplyParser.h"

#include <algorithm>
#include <limits>

namespace {

// What a reply's body reserves up front before it has arrived.
constexpr qsizetype kMaxReserve = 16 * 1024 * 1024;

// A decimal or hexadecimal count of at most max; -1 for anything else.
qint64 ParseCount(QByteArrayView text, int base, qint64 max)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        if (value > (max - digit) / base)
            return max + 1;
        value = value * base + digit;
    }
    return value;
}

bool HasToken(QByteArrayView list, QByteArrayView token)
{
    for (qsizetype start = 0; start <= list.size();) {
        qsizetype end = list.indexOf(',', start);
        if (end < 0)
            end = list.size();
        if (list.sliced(start, end - start).trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

TROHTTPReplyParser::Outcome TROHTTPReplyParser::Feed(QByteArrayView bytes, qsizetype *used)
{
    qsizetype at = 0;
    while (m_outcome == Outcome::NeedMore && at < bytes.size()) {
        const QByteArrayView rest = bytes.sliced(at);
        if (const qint64 wanted = BodyBytesWanted(); wanted > 0) {
            const qsizetype n = qsizetype(std::min<qint64>(wanted, rest.size()));
            m_body.append(rest.first(n));
            at += n;
            BodyAdded(n);
        } else {
            at += TakeLine(rest);
        }
    }
    if (used)
        *used = at;
    return m_outcome;
}

TROHTTPReplyParser::Outcome TROHTTPReplyParser::Closed()
{
    if (m_outcome == Outcome::NeedMore && m_stage == Stage::UntilClose)
        m_outcome = Outcome::Complete;
    return m_outcome;
}

qint64 TROHTTPReplyParser::BodyBytesWanted() const
{
    if (m_outcome != Outcome::NeedMore)
        return 0;
    switch (m_stage) {
    case Stage::Body:
    case Stage::ChunkData:
        return m_remaining;
    case Stage::UntilClose:
        return kMaxReplyBytes - m_body.size() + 1;
    default:
        return 0;
    }
}

char *TROHTTPReplyParser::BodySpace(qint64 n)
{
    m_spaceAt = m_body.size();
    m_body.resize(m_spaceAt + qsizetype(n));
    return m_body.data() + m_spaceAt;
}

TROHTTPReplyParser::Outcome TROHTTPReplyParser::BodyFilled(qint64 count)
{
    m_body.resize(m_spaceAt + qsizetype(std::max<qint64>(count, 0)));
    if (count < 0)
        m_outcome = Outcome::Malformed;
    else
        BodyAdded(count);
    return m_outcome;
}

void TROHTTPReplyParser::BodyAdded(qint64 n)
{
    if (m_stage == Stage::UntilClose) {
        if (m_body.size() > kMaxReplyBytes)
            m_outcome = Outcome::TooLarge;
        return;
    }
    m_remaining -= n;
    if (m_remaining > 0)
        return;
    if (m_stage == Stage::Body)
        m_outcome = Outcome::Complete;
    else
        m_stage = Stage::ChunkEnd;
}

// The status line, the headers, the chunk sizes and trailers: one line at a time, each bounded
// before it is kept, and the head as a whole.
qsizetype TROHTTPReplyParser::TakeLine(QByteArrayView bytes)
{
    const bool head = m_stage == Stage::StatusLine || m_stage == Stage::Headers || m_stage == Stage::Trailers;
    const qint64 budget =
        std::min<qint64>(kMaxLine, head ? qint64(RemotingLimits::kMaxReplyHeadSize) - m_headBytes : kMaxLine);
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype take = end < 0 ? bytes.size() : end + 1;
    if (m_line.size() + take > budget) {
        m_outcome = Outcome::Malformed;
        return take;
    }
    if (end < 0) {
        m_line.append(bytes);
        return take;
    }
    if (m_line.isEmpty()) {
        // The usual case: the whole line is in these bytes and is read where it lies.
        EndOfLine(bytes.first(take), head);
        return take;
    }
    m_line.append(bytes.first(take));
    EndOfLine(m_line, head);
    m_line.clear();
    return take;
}

void TROHTTPReplyParser::EndOfLine(QByteArrayView line, bool head)
{
    if (head)
        m_headBytes += line.size();
    line.chop(line.size() > 1 && line[line.size() - 2] == '\r' ? 2 : 1);
    Line(line);
}

void TROHTTPReplyParser::Line(QByteArrayView line)
{
    switch (m_stage) {
    case Stage::StatusLine:
        ReadStatusLine(line);
        break;
    case Stage::Headers:
        if (line.isEmpty())
            EndOfHead();
        else
            ReadHeader(line);
        break;
    case Stage::ChunkSize:
        ReadChunkSize(line);
        break;
    case Stage::ChunkEnd:
        if (line.isEmpty())
            m_stage = Stage::ChunkSize;
        else
            m_outcome = Outcome::Malformed;
        break;
    case Stage::Trailers:
        if (line.isEmpty())
            m_outcome = Outcome::Complete;
        break;
    case Stage::Body:
    case Stage::ChunkData:
    case Stage::UntilClose:
        break;
    }
}

void TROHTTPReplyParser::ReadStatusLine(QByteArrayView line)
{
    // "HTTP/1.1 200 OK"
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' ') {
        m_outcome = Outcome::Malformed;
        return;
    }
    const qint64 status = ParseCount(line.sliced(9, 3), 10, 999);
    if (status < 100 || status > 599 || (line.size() > 12 && line[12] != ' ')) {
        m_outcome = Outcome::Malformed;
        return;
    }
    m_status = int(status);
    m_keepAlive = line[7] != '0';
    m_length = -1;
    m_chunked = false;
    m_stage = Stage::Headers;
}

void TROHTTPReplyParser::ReadHeader(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        m_outcome = Outcome::Malformed;
        return;
    }
    const QByteArrayView name = line.first(colon).trimmed();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        const qint64 length = ParseCount(value, 10, std::numeric_limits<qint64>::max() / 16);
        if (length < 0 || (m_length >= 0 && m_length != length)) {
            m_outcome = Outcome::Malformed;
            return;
        }
        m_length = length;
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        m_chunked = HasToken(value, "chunked");
    } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
        if (HasToken(value, "close"))
            m_keepAlive = false;
        else if (HasToken(value, "keep-alive"))
            m_keepAlive = true;
    }
}

void TROHTTPReplyParser::EndOfHead()
{
    if (m_status < 200) {
        // An interim answer ("100 Continue"): the real one follows.
        m_stage = Stage::StatusLine;
        return;
    }
    if (m_status == 204 || m_status == 304) {
        m_outcome = Outcome::Complete;
        return;
    }
    if (m_chunked) {
        m_stage = Stage::ChunkSize;
        return;
    }
    if (m_length < 0) {
        // Neither length nor chunks: the body ends where the server closes.
        m_keepAlive = false;
        m_stage = Stage::UntilClose;
        return;
    }
    if (m_length > kMaxReplyBytes) {
        m_outcome = Outcome::TooLarge;
        return;
    }
    if (m_length == 0) {
        m_outcome = Outcome::Complete;
        return;
    }
    m_body.reserve(qsizetype(std::min<qint64>(m_length, kMaxReserve)));
    m_remaining = m_length;
    m_stage = Stage::Body;
}

void TROHTTPReplyParser::ReadChunkSize(QByteArrayView line)
{
    const qsizetype extension = line.indexOf(';');
    const qint64 size = ParseCount(line.first(extension < 0 ? line.size() : extension).trimmed(), 16, kMaxReplyBytes);
    if (size < 0) {
        m_outcome = Outcome::Malformed;
        return;
    }
    if (m_body.size() + size > kMaxReplyBytes) {
        m_outcome = Outcome::TooLarge;
        return;
    }
    m_remaining = size;
    m_stage = size == 0 ? Stage::Trailers : Stage::ChunkData;
}
