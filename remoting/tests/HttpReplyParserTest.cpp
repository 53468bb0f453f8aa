// The reader of a server's HTTP reply, without a connection: every framing, the faults and the
// limits, each reply fed in one piece, a byte at a time, and as the channel feeds it (lines
// through Feed, the body straight into its place).
#include "remoting/ROHTTPReplyParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <ostream>
#include <vector>

// Failures name the outcome rather than its bytes.
static void PrintTo(TROHTTPReplyParser::Outcome outcome, std::ostream *out)
{
    static const char *const names[] = {"NeedMore", "Complete", "Malformed", "TooLarge"};
    *out << names[int(outcome)];
}

namespace {

using Outcome = TROHTTPReplyParser::Outcome;

constexpr qint64 kMaxLine = TROHTTPReplyParser::kMaxLine;
constexpr qint64 kMaxHead = qint64(RemotingLimits::kMaxReplyHeadSize);
constexpr qint64 kMaxBytes = TROHTTPReplyParser::kMaxReplyBytes;

std::string Hex(qint64 n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<long long>(n));
    return text;
}

// Header lines of exactly bytes bytes in all, none longer than a line may be.
std::string Filler(qint64 bytes)
{
    std::string lines;
    while (bytes > 0) {
        qint64 length = std::min(bytes, kMaxLine);
        if (bytes - length > 0 && bytes - length < 4)
            length -= 4;
        lines += "X:" + std::string(std::size_t(length - 4), 'a') + "\r\n";
        bytes -= length;
    }
    return lines;
}

struct Reply
{
    const char *Name = "";
    std::string Bytes{};
    // The connection closes after the bytes.
    bool Close = false;
    Outcome Expected = Outcome::Complete;
    // For a complete reply:
    int Status = 200;
    bool KeepAlive = true;
    std::string Body{};
    qint64 Total = 0;
    // Bytes after the reply's end, left for what follows it.
    qsizetype Left = 0;
};

void PrintTo(const Reply &row, std::ostream *out)
{
    *out << row.Name;
}

enum class Feeding { OnePiece, ByteByByte, AsTheChannel };

// Feeds the bytes as told; returns how many the parser took.
qsizetype FeedAll(TROHTTPReplyParser &parser, const std::string &bytes, Feeding feeding)
{
    const QByteArrayView all(bytes.data(), qsizetype(bytes.size()));
    qsizetype at = 0;
    while (parser.State() == Outcome::NeedMore && at < all.size()) {
        const QByteArrayView rest = all.sliced(at);
        qsizetype used = 0;
        if (feeding == Feeding::OnePiece) {
            parser.Feed(rest, &used);
        } else if (feeding == Feeding::ByteByByte) {
            parser.Feed(rest.first(1), &used);
        } else if (const qint64 wanted = parser.BodyBytesWanted(); wanted > 0) {
            used = qsizetype(std::min<qint64>(wanted, rest.size()));
            std::memcpy(parser.BodySpace(used), rest.data(), std::size_t(used));
            parser.BodyFilled(used);
        } else {
            const qsizetype end = rest.indexOf('\n');
            parser.Feed(rest.first(end < 0 ? rest.size() : end + 1), &used);
        }
        at += used;
        if (feeding == Feeding::OnePiece)
            break;
    }
    return at;
}

class HttpReplyParser : public ::testing::TestWithParam<Reply>
{
};

TEST_P(HttpReplyParser, AReplyIsReadInItsFramingOrFailsAsMalformedOrTooLargeHoweverItArrives)
{
    const Reply &row = GetParam();
    for (const Feeding feeding : {Feeding::OnePiece, Feeding::ByteByByte, Feeding::AsTheChannel}) {
        SCOPED_TRACE(feeding == Feeding::OnePiece     ? "in one piece"
                     : feeding == Feeding::ByteByByte ? "byte by byte"
                                                      : "as the channel");
        TROHTTPReplyParser parser;
        const qsizetype used = FeedAll(parser, row.Bytes, feeding);
        if (row.Close)
            parser.Closed();
        ASSERT_EQ(parser.State(), row.Expected);
        if (row.Expected != Outcome::Complete)
            continue;
        EXPECT_EQ(parser.Status(), row.Status);
        EXPECT_EQ(parser.KeepAlive(), row.KeepAlive);
        EXPECT_EQ(parser.BodySize(), qint64(row.Body.size()));
        EXPECT_EQ(parser.ExpectedBodySize(), row.Total);
        EXPECT_EQ(qsizetype(row.Bytes.size()) - used, row.Left);
        EXPECT_EQ(parser.TakeBody().toStdString(), row.Body);
    }
}

std::vector<Reply> Replies()
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string empty = "Content-Length: 0\r\n\r\n";
    const qint64 headRoom = kMaxHead - qint64(ok.size() + empty.size());
    auto fails = [](const char *name, std::string bytes, Outcome outcome) {
        return Reply{.Name = name, .Bytes = std::move(bytes), .Expected = outcome};
    };
    return {
        {.Name = "ByLength",
         .Bytes = ok + "Content-Type: application/octet-stream\r\nContent-Length: 5\r\n\r\nhello",
         .Body = "hello",
         .Total = 5},
        {.Name = "ChunkedWithExtensionAndTrailer",
         .Bytes = chunked + "5;name=value\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n",
         .Body = "hello world"},
        {.Name = "ChunkedWinsOverLength",
         .Bytes = ok + "Content-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         .Body = "abc"},
        {.Name = "ContinueThenOk",
         .Bytes = "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok",
         .Body = "ok",
         .Total = 2},
        {.Name = "NoContent", .Bytes = "HTTP/1.1 204 No Content\r\n\r\n", .Status = 204},
        {.Name = "NotModifiedHasNoBody", .Bytes = "HTTP/1.1 304 Not Modified\r\n\r\nnext", .Status = 304, .Left = 4},
        {.Name = "UntilClose", .Bytes = ok + "\r\nall of it", .Close = true, .KeepAlive = false, .Body = "all of it"},
        {.Name = "UntilCloseWhileOpen", .Bytes = ok + "\r\nall of it", .Expected = Outcome::NeedMore},
        {.Name = "ClosedInTheBody", .Bytes = ok + "Content-Length: 5\r\n\r\nhe", .Close = true, .Expected = Outcome::NeedMore},
        {.Name = "ConnectionClose",
         .Bytes = ok + "Connection: close\r\nContent-Length: 2\r\n\r\nok",
         .KeepAlive = false,
         .Body = "ok",
         .Total = 2},
        {.Name = "ConnectionTokens",
         .Bytes = ok + "Connection: TE, Close\r\nContent-Length: 2\r\n\r\nok",
         .KeepAlive = false,
         .Body = "ok",
         .Total = 2},
        {.Name = "Http10", .Bytes = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", .KeepAlive = false, .Body = "ok", .Total = 2},
        {.Name = "Http10KeepAlive",
         .Bytes = "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok",
         .Body = "ok",
         .Total = 2},
        {.Name = "BareLineFeeds", .Bytes = "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", .Body = "ok", .Total = 2},
        {.Name = "BytesAfterTheReply", .Bytes = ok + "Content-Length: 2\r\n\r\nokHTTP/1.1 200", .Body = "ok", .Total = 2, .Left = 12},
        {.Name = "ServerError",
         .Bytes = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops",
         .Status = 500,
         .Body = "oops",
         .Total = 4},
        {.Name = "StatusWithoutReason", .Bytes = "HTTP/1.1 200\r\n" + empty},
        {.Name = "AgreeingLengths", .Bytes = ok + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok", .Body = "ok", .Total = 2},
        fails("ConflictingLengths", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok", Outcome::Malformed),
        fails("BadLength", ok + "Content-Length: 12x\r\n\r\n", Outcome::Malformed),
        fails("HeaderWithoutName", ok + ": x\r\n\r\n", Outcome::Malformed),
        fails("NotHttp", "HELLO THERE\r\n\r\n", Outcome::Malformed),
        fails("StatusBelowRange", "HTTP/1.1 099 Low\r\n\r\n", Outcome::Malformed),
        fails("StatusAboveRange", "HTTP/1.1 600 High\r\n\r\n", Outcome::Malformed),
        fails("StatusRunsOn", "HTTP/1.1 2000 OK\r\n\r\n", Outcome::Malformed),
        {.Name = "LineAtTheLimit", .Bytes = ok + Filler(kMaxLine) + empty},
        fails("LineOverTheLimit", ok + "X:" + std::string(std::size_t(kMaxLine - 3), 'a') + "\r\n" + empty, Outcome::Malformed),
        fails("EndlessLine", ok + "X-Long: " + std::string(70 * 1024, 'a'), Outcome::Malformed),
        {.Name = "HeadAtTheLimit", .Bytes = ok + Filler(headRoom) + empty},
        fails("HeadOverTheLimit", ok + Filler(headRoom + 1) + empty, Outcome::Malformed),
        fails("InterimRepliesCountInTheHead",
              "HTTP/1.1 100 Continue\r\n" + Filler(kMaxHead / 2) + "\r\n" + ok + Filler(kMaxHead / 2) + empty,
              Outcome::Malformed),
        fails("TrailersCountInTheHead",
              ok + Filler(kMaxHead / 2) + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + Filler(kMaxHead / 2) + "\r\n",
              Outcome::Malformed),
        fails("LengthOverTheLimit", ok + "Content-Length: " + std::to_string(kMaxBytes + 1) + "\r\n\r\n", Outcome::TooLarge),
        fails("LengthAtTheLimit", ok + "Content-Length: " + std::to_string(kMaxBytes) + "\r\n\r\n", Outcome::NeedMore),
        fails("LengthBeyondAnyCount", ok + "Content-Length: 99999999999999999999999\r\n\r\n", Outcome::TooLarge),
        fails("ChunksOverTheLimit", chunked + "1\r\na\r\n" + Hex(kMaxBytes) + "\r\n", Outcome::TooLarge),
        fails("ChunkAtTheLimit", chunked + Hex(kMaxBytes) + "\r\n", Outcome::NeedMore),
        fails("BadChunkSize", chunked + "zz\r\n", Outcome::Malformed),
        fails("EmptyChunkSize", chunked + "\r\n", Outcome::Malformed),
        fails("ChunkWithoutItsLineEnd", chunked + "2\r\nokX\r\n0\r\n\r\n", Outcome::Malformed),
        fails("ChunkSizeLineOverTheLimit", chunked + "2;" + std::string(std::size_t(kMaxLine), 'e') + "\r\nok\r\n",
              Outcome::Malformed),
    };
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpReplyParser, ::testing::ValuesIn(Replies()),
                         [](const ::testing::TestParamInfo<Reply> &row) { return std::string(row.param.Name); });

TEST(HttpReplyParserProgress, TheBodyGrowsTowardItsLengthAsItArrives)
{
    TROHTTPReplyParser parser;
    EXPECT_EQ(parser.Feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123"), Outcome::NeedMore);
    EXPECT_EQ(parser.BodySize(), 4);
    EXPECT_EQ(parser.ExpectedBodySize(), 10);
    EXPECT_EQ(parser.BodyBytesWanted(), 6);
    std::memcpy(parser.BodySpace(6), "456", 3);
    EXPECT_EQ(parser.BodyFilled(3), Outcome::NeedMore);
    EXPECT_EQ(parser.BodySize(), 7);
    EXPECT_EQ(parser.BodyBytesWanted(), 3);
    EXPECT_EQ(parser.Feed("789"), Outcome::Complete);
    EXPECT_EQ(parser.TakeBody(), QByteArray("0123456789"));
}

TEST(HttpReplyParserProgress, ABodyOfUnknownSizeReportsNoTotal)
{
    TROHTTPReplyParser chunks;
    chunks.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    EXPECT_EQ(chunks.BodySize(), 3);
    EXPECT_EQ(chunks.ExpectedBodySize(), 0);
    EXPECT_EQ(chunks.BodyBytesWanted(), 0);
    TROHTTPReplyParser untilClose;
    untilClose.Feed("HTTP/1.1 200 OK\r\n\r\nab");
    EXPECT_EQ(untilClose.ExpectedBodySize(), 0);
    EXPECT_EQ(untilClose.BodyBytesWanted(), kMaxBytes - 2 + 1);
}

TEST(HttpReplyParserFaults, AFailedReplyTakesNoMoreBytes)
{
    TROHTTPReplyParser parser;
    qsizetype used = -1;
    EXPECT_EQ(parser.Feed("HELLO\r\nmore", &used), Outcome::Malformed);
    EXPECT_EQ(used, 7);
    EXPECT_EQ(parser.Feed("HTTP/1.1 200 OK\r\n\r\n", &used), Outcome::Malformed);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(parser.Closed(), Outcome::Malformed);
}

TEST(HttpReplyParserFaults, AFailedReadIntoTheBodyFailsTheReply)
{
    TROHTTPReplyParser parser;
    parser.Feed("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab");
    parser.BodySpace(parser.BodyBytesWanted());
    EXPECT_EQ(parser.BodyFilled(-1), Outcome::Malformed);
    EXPECT_EQ(parser.BodySize(), 2);
}

} // namespace
