// Reads one HTTP/1.x reply from the bytes a connection delivers, in whatever pieces they come:
// the status line, the headers, interim replies, and a body by length, in chunks or up to the
// close. It never touches a connection and never takes more than the reply's own bytes; every
// line, the head and the body are bounded before anything is kept.
#pragma once

#include "remoting/RemotingExport.h"
#include "remoting/RemotingLimits.h"

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

class REMOTING_EXPORT TROHTTPReplyParser
{
public:
    // What the server may send at most: a whole reply message, compressed or not.
    static constexpr qint64 kMaxReplyBytes = qint64(RemotingLimits::kMaxReplySize) + 64 * 1024;
    // One line of a reply's head, or a chunk's size line, with its line end.
    static constexpr qint64 kMaxLine = 8 * 1024;

    enum class Outcome { NeedMore, Complete, Malformed, TooLarge };

    // Takes the next bytes of the reply. It stops at the reply's end or at a fault; used, when
    // given, receives how many bytes it took (the rest belongs to whatever follows the reply).
    Outcome Feed(QByteArrayView bytes, qsizetype *used = nullptr);
    // The connection closed: a body that runs until the close is complete now; any other
    // reply not yet complete stays so.
    Outcome Closed();
    Outcome State() const { return m_outcome; }

    // How many of the next bytes are body, to be read straight into it through BodySpace and
    // BodyFilled instead of Feed, so that a large body is copied once, from the connection to
    // its place; 0 while a line is due. A body that runs until the close takes one byte more
    // than it may hold, which then fails it as too large.
    qint64 BodyBytesWanted() const;
    // Room for n more bytes at the body's end (n at most BodyBytesWanted()); BodyFilled then
    // says how many were written there (a count below zero, a failed read, fails the reply).
    char *BodySpace(qint64 n);
    Outcome BodyFilled(qint64 count);

    // Progress: the body's bytes so far and, for a body by length, its length (else 0).
    qint64 BodySize() const { return m_body.size(); }
    qint64 ExpectedBodySize() const { return !m_chunked && m_length >= 0 ? m_length : 0; }

    // The final reply's status; interim (1xx) replies are read past.
    int Status() const { return m_status; }
    // Whether the connection may carry the next request after this reply.
    bool KeepAlive() const { return m_keepAlive; }
    QByteArray TakeBody() { return std::exchange(m_body, QByteArray()); }

private:
    enum class Stage { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose };

    qsizetype TakeLine(QByteArrayView bytes);
    // A whole line with its line end.
    void EndOfLine(QByteArrayView line, bool head);
    void Line(QByteArrayView line);
    void ReadStatusLine(QByteArrayView line);
    void ReadHeader(QByteArrayView line);
    void EndOfHead();
    void ReadChunkSize(QByteArrayView line);
    void BodyAdded(qint64 n);

    Outcome m_outcome = Outcome::NeedMore;
    Stage m_stage = Stage::StatusLine;
    int m_status = 0;
    qint64 m_length = -1;
    bool m_chunked = false;
    bool m_keepAlive = true;
    // Bytes still due of the body by length or of the chunk being read.
    qint64 m_remaining = 0;
    // The head's bytes so far, interim replies and trailers included.
    qint64 m_headBytes = 0;
    // A line not yet ended.
    QByteArray m_line;
    QByteArray m_body;
    qsizetype m_spaceAt = 0;
};
