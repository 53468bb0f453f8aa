#include "remoting/ROMessage.h"

#include "remoting/ROErrors.h"
#include "remoting/ROPackedFiles.h"

#include "foundation/CallerShares.h"
#include "foundation/MemoryBudget.h"
#include "foundation/RequestScope.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

const char kMagic[4] = {'K', 'Q', 'M', '1'};
constexpr quint8 kVersion = 1;
constexpr quint8 kFlagCompressed = 0x01;
constexpr std::size_t kHeaderSize = 4 + 1 + 1 + 1 + 16;
constexpr qsizetype kFlagsAt = 4 + 1 + 1;
// Every named value needs at least its name length and its tag; every element its tag.
constexpr std::size_t kMinNamedValue = 5;
constexpr std::size_t kMinElement = 1;
// What one value read costs in memory beside its payload, for the shared budget: the value and
// the room its list keeps for growing.
constexpr std::size_t kValueMemory = 2 * sizeof(RONamedValue);
// Counts never size an allocation beyond this; longer arrays grow as their elements arrive.
constexpr std::size_t kMaxReserve = 1024;
// A body is packed and unpacked this much at a time, so that work whose client hung up stops
// between two pieces instead of at the end of a large one.
constexpr std::size_t kPackPiece = std::size_t(1024) * 1024;

// What reading one message may take: a number of values proportional to its body, and the
// memory it allocates from the shared budget when one is given.
class Allowance
{
public:
    explicit Allowance(TMemoryBudget *shared) : m_shared(shared), m_lease(shared), m_body(shared) {}

    void SetBody(std::size_t bodySize)
    {
        m_values = RemotingLimits::kMinValueBudget + bodySize / RemotingLimits::kBodyBytesPerValue;
    }
    // Taken when a count is read, before any of its values: a hostile count is refused at
    // once instead of after reading (and allocating) all the values the budget allows.
    void Values(std::size_t n)
    {
        if (n > m_values)
            throw EROMessageError(QStringLiteral("The message holds more values than its size allows"));
        m_values -= n;
        Memory(n * kValueMemory);
    }
    void Memory(std::size_t bytes) { Take(m_lease, bytes); }
    // The unpacked body, freed once the message is read.
    void Body(std::size_t bytes) { Take(m_body, bytes); }
    // The values' memory, to be held for as long as the message keeps them.
    std::shared_ptr<TMemoryLease> KeepValues()
    {
        if (!m_shared)
            return nullptr;
        auto kept = std::make_shared<TMemoryLease>(m_shared);
        m_lease.MoveTo(*kept);
        return kept;
    }

private:
    static void Take(TMemoryLease &lease, std::size_t bytes)
    {
        if (!lease.Take(bytes))
            throw EROMessageError(QStringLiteral("The server is reading too many messages at once; try again later"));
    }

    TMemoryBudget *m_shared;
    TMemoryLease m_lease;
    TMemoryLease m_body;
    std::size_t m_values = 0;
};

// A stretch of a message body laid out for TROMessageWriter: bytes, or a Binary that stands for a file.
struct BodyPart
{
    QByteArray Bytes;
    ROValue File;
};

// What a writer's buffer holds before it first grows.
constexpr qsizetype kSmallBody = 256;

// Writes a message body. Given where the packed message goes, a body that grows past
// kPackWhileWritingAfter is deflated from then on as it is written, so a large reply is never
// held plain and packed at once. Given parts instead, files are left where they are: the body
// is laid out as the bytes around them.
class Writer
{
public:
    explicit Writer(std::size_t limit, QByteArray *packed = nullptr, std::vector<BodyPart> *parts = nullptr,
                    TReplyLease *lease = nullptr)
        : m_limit(limit), m_packed(packed), m_parts(parts), m_lease(lease)
    {
        // Room for a small message's names and values: most bodies never grow it.
        Reserve(m_out, kSmallBody);
    }
    ~Writer()
    {
        if (m_packing)
            deflateEnd(&m_zs);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void Byte(quint8 v) { Append(&v, 1); }
    void U32(quint32 v)
    {
        const quint32 le = qToLittleEndian(v);
        Append(&le, 4);
    }
    void I64(qint64 v)
    {
        const qint64 le = qToLittleEndian(v);
        Append(&le, 8);
    }
    void F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        I64(qint64(bits));
    }
    void Bytes(const QByteArray &b)
    {
        if (std::size_t(b.size()) > std::numeric_limits<quint32>::max())
            throw EROMessageError(QStringLiteral("A value is too large for a message"));
        U32(quint32(b.size()));
        Append(b.constData(), std::size_t(b.size()));
    }
    void Str(const QString &s)
    {
        // Names and most texts are ASCII: they are their own UTF-8 and go in without a copy of
        // their own; any other text is converted whole.
        const QChar *in = s.constData();
        const qsizetype n = s.size();
        if (std::any_of(in, in + n, [](QChar c) { return c.unicode() >= 0x80; })) {
            Bytes(s.toUtf8());
            return;
        }
        U32(quint32(n));
        char ascii[1024];
        for (qsizetype done = 0; done < n;) {
            const qsizetype piece = std::min<qsizetype>(n - done, qsizetype(sizeof ascii));
            for (qsizetype k = 0; k < piece; ++k)
                ascii[k] = char(in[done + k].unicode());
            Append(ascii, std::size_t(piece));
            done += piece;
        }
    }

    void Value(const ROValue &v, int depth)
    {
        if (depth > RemotingLimits::kMaxNesting)
            throw EROMessageError(QStringLiteral("Values nest too deep"));
        QorRequest::ThrowIfClientGone();
        Byte(static_cast<quint8>(v.Type()));
        Payload(v, depth);
    }

    void Payload(const ROValue &v, int depth)
    {
        switch (v.Type()) {
        case ROType::Nil:
            return;
        case ROType::Integer:
            U32(quint32(v.ToInteger()));
            return;
        case ROType::Int64:
            I64(v.ToInt64());
            return;
        case ROType::Double:
            F64(v.ToDouble());
            return;
        case ROType::Currency:
            I64(v.ToCurrency());
            return;
        case ROType::Boolean:
            Byte(v.ToBoolean() ? 1 : 0);
            return;
        case ROType::DateTime:
            F64(v.ToDateTime());
            return;
        case ROType::AnsiString:
        case ROType::Utf8String:
        case ROType::WideString:
        case ROType::Xml:
            Str(v.ToString());
            return;
        case ROType::Guid: {
            const QByteArray raw = v.ToGuid().toRfc4122();
            Append(raw.constData(), 16);
            return;
        }
        case ROType::Binary:
            Byte(v.IsNil() ? 0 : 1);
            if (v.IsNil())
                return;
            if (m_parts && v.IsFile())
                File(v);
            else
                Bytes(v.ToBinary());
            return;
        case ROType::Variant:
            Value(v.Inner(), depth + 1);
            return;
        case ROType::Record:
            Byte(v.IsNil() ? 0 : 1);
            if (v.IsNil())
                return;
            Str(v.TypeName());
            U32(quint32(v.Fields().size()));
            for (const RONamedValue &f : v.Fields()) {
                Str(f.Name);
                Value(f.Value, depth + 1);
            }
            return;
        case ROType::Array:
            Byte(v.IsNil() ? 0 : 1);
            if (v.IsNil())
                return;
            Str(v.TypeName());
            U32(quint32(v.Items().size()));
            for (const ROValue &item : v.Items())
                Value(item, depth + 1);
            return;
        case ROType::Enum:
            Str(v.TypeName());
            U32(v.Ordinal());
            return;
        }
    }

    // The plain body, when it was not packed as it was written.
    QByteArray Take() { return std::move(m_out); }
    // Whether the body went packed into the given array; its end is then written by Finish.
    bool Packed() const { return m_packing; }
    std::size_t Size() const { return m_size; }
    void Finish()
    {
        Deflate(nullptr, 0, Z_FINISH);
        m_packed->truncate(m_packedSize);
    }

private:
    void File(const ROValue &v)
    {
        const qint64 size = v.FileSize();
        if (quint64(size) > std::numeric_limits<quint32>::max())
            throw EROMessageError(QStringLiteral("A value is too large for a message"));
        U32(quint32(size));
        Grow(std::size_t(size));
        m_parts->push_back({std::exchange(m_out, QByteArray()), ROValue()});
        m_parts->push_back({QByteArray(), v});
    }

    void Grow(std::size_t size)
    {
        if (size > m_limit - m_size)
            throw EROMessageError(QStringLiteral("The message exceeds %1 bytes").arg(m_limit));
        m_size += size;
    }

    void Append(const void *data, std::size_t size)
    {
        Grow(size);
        if (!m_packing && m_packed && m_size > RemotingLimits::kPackWhileWritingAfter) {
            if (deflateInit(&m_zs, Z_BEST_SPEED) != Z_OK)
                throw EROMessageError(QStringLiteral("Compression could not start"));
            m_packing = true;
            m_packedSize = m_packed->size();
            const QByteArray head = std::move(m_out);
            m_out = QByteArray();
            Deflate(head.constData(), std::size_t(head.size()), Z_NO_FLUSH);
        }
        if (m_packing) {
            Deflate(data, size, Z_NO_FLUSH);
            return;
        }
        if (m_out.size() + qsizetype(size) > m_out.capacity())
            Reserve(m_out, std::max(m_out.capacity() * 2, m_out.size() + qsizetype(size)));
        m_out.append(static_cast<const char *>(data), qsizetype(size));
    }

public:
    // Room for size bytes in bytes, drawn from the lease first when there is one.
    void Reserve(QByteArray &bytes, qsizetype size) { TakeRoom(m_lease, bytes, size); }
    static void TakeRoom(TReplyLease *lease, QByteArray &bytes, qsizetype size)
    {
        if (lease && size > bytes.capacity()) {
            const ReplyMemory::TTake taken = lease->Take(std::size_t(size - bytes.capacity()));
            if (taken != ReplyMemory::TTake::Taken)
                throw EROException(QStringLiteral("Exception"), ReplyMemory::RefusalText(taken));
        }
        bytes.reserve(size);
    }

private:

    void Deflate(const void *data, std::size_t size, int flush)
    {
        const auto *in = static_cast<const char *>(data);
        for (;;) {
            const std::size_t piece = std::min(size, kPackPiece);
            DeflatePiece(in, piece, piece == size ? flush : Z_NO_FLUSH);
            in += piece;
            size -= piece;
            if (size == 0)
                return;
            QorRequest::ThrowIfClientGone();
        }
    }

    void DeflatePiece(const char *data, std::size_t size, int flush)
    {
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_zs.avail_in = uInt(size);
        for (;;) {
            if (m_packedSize == m_packed->size()) {
                const qsizetype grown = m_packedSize + qMax<qsizetype>(m_packedSize / 2, qsizetype(size / 2) + 64 * 1024);
                Reserve(*m_packed, grown);
                m_packed->resize(grown);
            }
            m_zs.next_out = reinterpret_cast<Bytef *>(m_packed->data() + m_packedSize);
            m_zs.avail_out = uInt(m_packed->size() - m_packedSize);
            const int rc = deflate(&m_zs, flush);
            m_packedSize = m_packed->size() - qsizetype(m_zs.avail_out);
            if (rc == Z_STREAM_ERROR)
                throw EROMessageError(QStringLiteral("Compression failed (%1)").arg(rc));
            if (flush == Z_FINISH ? rc == Z_STREAM_END : m_zs.avail_in == 0 && m_zs.avail_out > 0)
                return;
        }
    }

    std::size_t m_limit;
    std::size_t m_size = 0;
    QByteArray m_out;
    QByteArray *m_packed;
    std::vector<BodyPart> *m_parts;
    TReplyLease *m_lease;
    bool m_packing = false;
    qsizetype m_packedSize = 0;
    z_stream m_zs{};
};

class Reader
{
public:
    Reader(const char *data, std::size_t size, Allowance *allowance = nullptr)
        : m_data(data), m_size(size), m_allowance(allowance)
    {
    }

    std::size_t Remaining() const { return m_size - m_pos; }

    const char *Raw(std::size_t n)
    {
        if (n > Remaining())
            throw EROMessageError(QStringLiteral("The message is truncated"));
        const char *p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    quint8 Byte() { return quint8(*Raw(1)); }
    quint32 U32() { return qFromLittleEndian<quint32>(Raw(4)); }
    qint64 I64() { return qFromLittleEndian<qint64>(Raw(8)); }
    double F64()
    {
        const quint64 bits = quint64(I64());
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QByteArray Bytes()
    {
        const quint32 n = U32();
        const char *p = Raw(n);
        Spend(n);
        return QByteArray(p, qsizetype(n));
    }
    QString Str()
    {
        const quint32 n = U32();
        const char *p = Raw(n);
        Spend(std::size_t(n) * 2);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString s = decoder(QByteArrayView(p, qsizetype(n)));
        if (decoder.hasError())
            throw EROMessageError(QStringLiteral("A text is not valid UTF-8"));
        return s;
    }
    // A count of values, each at least minItemSize bytes on the wire.
    quint32 Count(std::size_t minItemSize)
    {
        const quint32 n = U32();
        if (std::size_t(n) > Remaining() / minItemSize)
            throw EROMessageError(QStringLiteral("A count of %1 exceeds what the message holds").arg(n));
        TakeValues(n);
        return n;
    }
    void TakeValues(std::size_t n)
    {
        if (m_allowance)
            m_allowance->Values(n);
    }
    bool Present()
    {
        const quint8 b = Byte();
        if (b > 1)
            throw EROMessageError(QStringLiteral("Bad presence marker %1").arg(b));
        return b == 1;
    }

    ROValue Value(int depth)
    {
        if (depth > RemotingLimits::kMaxNesting)
            throw EROMessageError(QStringLiteral("Values nest too deep"));
        QorRequest::ThrowIfClientGone();
        const quint8 tag = Byte();
        if (tag > kROTypeLast)
            throw EROMessageError(QStringLiteral("Unknown type tag %1").arg(tag));
        const auto type = static_cast<ROType>(tag);
        switch (type) {
        case ROType::Nil:
            return ROValue();
        case ROType::Integer:
            return ROValue::FromInteger(qint32(U32()));
        case ROType::Int64:
            return ROValue::FromInt64(I64());
        case ROType::Double:
            return ROValue::FromDouble(F64());
        case ROType::Currency:
            return ROValue::FromCurrency(I64());
        case ROType::Boolean: {
            const quint8 b = Byte();
            if (b > 1)
                throw EROMessageError(QStringLiteral("Bad Boolean %1").arg(b));
            return ROValue::FromBoolean(b == 1);
        }
        case ROType::DateTime:
            return ROValue::FromDateTime(F64());
        case ROType::AnsiString:
        case ROType::Utf8String:
        case ROType::WideString:
            return ROValue::FromString(type, Str());
        case ROType::Xml:
            return ROValue::FromXml(Str());
        case ROType::Guid:
            return ROValue::FromGuid(QUuid::fromRfc4122(QByteArrayView(Raw(16), 16)));
        case ROType::Binary:
            return Present() ? ROValue::FromBinary(Bytes()) : ROValue::NilOf(ROType::Binary);
        case ROType::Variant:
            // FromVariant refuses inner records, arrays, enums and variants.
            TakeValues(1);
            return ROValue::FromVariant(Value(depth + 1));
        case ROType::Record: {
            if (!Present())
                return ROValue::NilOf(ROType::Record);
            const QString typeName = Str();
            const quint32 n = Count(kMinNamedValue);
            std::vector<RONamedValue> fields;
            fields.reserve(std::min<std::size_t>(n, kMaxReserve));
            for (quint32 i = 0; i < n; ++i) {
                QString name = Str();
                fields.push_back({std::move(name), Value(depth + 1)});
            }
            return ROValue::FromRecord(typeName, std::move(fields));
        }
        case ROType::Array: {
            if (!Present())
                return ROValue::NilOf(ROType::Array);
            const QString elementType = Str();
            const quint32 n = Count(kMinElement);
            std::vector<ROValue> items;
            items.reserve(std::min<std::size_t>(n, kMaxReserve));
            for (quint32 i = 0; i < n; ++i)
                items.push_back(Value(depth + 1));
            return ROValue::FromArray(elementType, std::move(items));
        }
        case ROType::Enum: {
            const QString typeName = Str();
            return ROValue::FromEnum(typeName, U32());
        }
        }
        throw EROMessageError(QStringLiteral("Unknown type tag %1").arg(tag));
    }

private:
    void Spend(std::size_t bytes)
    {
        if (m_allowance)
            m_allowance->Memory(bytes);
    }

    const char *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    Allowance *m_allowance;
};

// Appends the packed body to out, straight into its buffer: a large reply is held twice at
// most (plain and packed), never three times.
void CompressInto(const QByteArray &body, QByteArray &out)
{
    const qsizetype at = out.size();
    uLongf bound = compressBound(uLong(body.size()));
    out.resize(at + qsizetype(bound));
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data() + at), &bound,
                             reinterpret_cast<const Bytef *>(body.constData()), uLong(body.size()), Z_BEST_SPEED);
    if (rc != Z_OK)
        throw EROMessageError(QStringLiteral("Compression failed (%1)").arg(rc));
    out.truncate(at + qsizetype(bound));
}

// Inflates into a buffer of the stated size, taken from the allowance first. Pages the stream
// does not fill are never touched, so a forged size claim costs address space, not memory.
QByteArray Decompress(const char *data, std::size_t size, std::size_t expected, Allowance &allowance)
{
    allowance.Body(expected);
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EROMessageError(QStringLiteral("Decompression could not start"));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = uInt(size);
    // Unpacked a piece at a time: zlib answers Z_BUF_ERROR once no progress is possible (the
    // stated size is filled, or the input ended), so the loop always ends.
    const auto end = qScopeGuard([&zs] { inflateEnd(&zs); });
    std::size_t filled = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        QorRequest::ThrowIfClientGone();
        const std::size_t piece = std::min(expected - filled, kPackPiece);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + filled);
        zs.avail_out = uInt(piece);
        rc = inflate(&zs, Z_NO_FLUSH);
        filled += piece - zs.avail_out;
    }
    const uInt trailing = zs.avail_in;
    if (rc == Z_BUF_ERROR && filled == expected)
        throw EROMessageError(QStringLiteral("The body unpacks to more than its stated size"));
    if (rc == Z_BUF_ERROR)
        throw EROMessageError(QStringLiteral("The compressed body is truncated"));
    if (rc != Z_STREAM_END)
        throw EROMessageError(QStringLiteral("The compressed body is damaged"));
    if (filled != expected || trailing != 0)
        throw EROMessageError(QStringLiteral("The compressed body does not match its stated size"));
    return out;
}

// The header; a compressed message's unpacked size is the writer's to append.
QByteArray Head(const TROMessage &message, bool compressed)
{
    QByteArray out;
    out.reserve(qsizetype(kHeaderSize + 4));
    out.append(kMagic, 4);
    out.append(char(kVersion));
    out.append(char(message.Kind()));
    out.append(char(compressed ? kFlagCompressed : 0));
    out.append(message.ClientID().toRfc4122());
    return out;
}

void WriteBody(const TROMessage &message, Writer &body)
{
    body.Str(message.LibraryName());
    body.Str(message.InterfaceName());
    body.Str(message.MessageName());
    body.U32(quint32(message.Values().size()));
    for (const RONamedValue &v : message.Values()) {
        body.Str(v.Name);
        body.Value(v.Value, 0);
    }
}

} // namespace

void TROMessage::Reset(ROMessageKind kind, const QString &library, const QString &interfaceName, const QString &name)
{
    ClearValues();
    m_valuesMemory.reset();
    m_kind = kind;
    m_library = library;
    m_interface = interfaceName;
    m_messageName = name;
}

void TROMessage::InitializeRequest(const QString &library, const QString &interfaceName, const QString &operation)
{
    Reset(ROMessageKind::Request, library, interfaceName, operation);
}

void TROMessage::InitializeResponse(const QString &library, const QString &interfaceName, const QString &operation)
{
    Reset(ROMessageKind::Response, library, interfaceName, operation + ResponseSuffix);
}

void TROMessage::InitializeEvent(const QString &library, const QString &sinkName, const QString &eventName)
{
    Reset(ROMessageKind::Event, library, sinkName, eventName);
}

void TROMessage::InitializeError(const QString &library, const QString &interfaceName, const QString &operation,
                                 const QString &className, const QString &text)
{
    Reset(ROMessageKind::Error, library, interfaceName, operation);
    WriteUtf8String(ErrorClassValue, className);
    WriteUtf8String(ErrorMessageValue, text);
}

QByteArray TROMessage::SaveToBytes(std::size_t limit, TReplyLease *lease) const
{
    // The head of a packed message, with room for the stated size; a body packed as it is
    // written follows straight away.
    QByteArray out = Head(*this, true);
    out.append(4, '\0');
    Writer body(limit, &out, nullptr, lease);
    WriteBody(*this, body);
    if (body.Packed()) {
        body.Finish();
        qToLittleEndian(quint32(body.Size()), out.data() + kHeaderSize);
        return out;
    }
    QByteArray plain = body.Take();
    const bool compress = std::size_t(plain.size()) > RemotingLimits::kCompressThreshold;

    // A new array of the final size, not the head's grown: glibc grows a block in the arena it
    // came from, and a small block a thread reuses may have come from another thread's arena,
    // whose lock every request would then take.
    QByteArray message;
    Writer::TakeRoom(lease, message,
                     qsizetype(kHeaderSize + 4) + (compress ? qsizetype(compressBound(uLong(plain.size()))) : plain.size()));
    message.append(out.constData(), qsizetype(kHeaderSize));
    message[kFlagsAt] = char(compress ? kFlagCompressed : 0);
    if (compress) {
        char size[4];
        qToLittleEndian(quint32(plain.size()), size);
        message.append(size, 4);
        CompressInto(plain, message);
    } else {
        message.append(plain);
    }
    return message;
}

std::size_t TROMessage::BodySize(std::size_t limit) const
{
    std::vector<BodyPart> parts;
    Writer body(limit, nullptr, &parts);
    WriteBody(*this, body);
    return body.Size();
}

void TROMessage::LoadFromBytes(const QByteArray &data, std::size_t limit, TMemoryBudget *shared)
{
    Reset(ROMessageKind::Request, QString(), QString(), QString());
    m_clientId = QUuid();
    Reader header(data.constData(), std::size_t(data.size()));
    if (std::memcmp(header.Raw(4), kMagic, 4) != 0)
        throw EROMessageError(QStringLiteral("Not a message (bad signature)"));
    const quint8 version = header.Byte();
    if (version != kVersion)
        throw EROMessageError(QStringLiteral("Unsupported message version %1").arg(version));
    const quint8 kind = header.Byte();
    if (kind < quint8(ROMessageKind::Request) || kind > quint8(ROMessageKind::Event))
        throw EROMessageError(QStringLiteral("Unknown message kind %1").arg(kind));
    const quint8 flags = header.Byte();
    if ((flags & ~kFlagCompressed) != 0)
        throw EROMessageError(QStringLiteral("Unknown message flags %1").arg(flags));
    const QUuid clientId = QUuid::fromRfc4122(QByteArrayView(header.Raw(16), 16));

    // Declared before the unpacked body, so its memory is given back only once the body is freed.
    Allowance allowance(shared);
    QByteArray unpacked;
    const char *bodyData = nullptr;
    std::size_t bodySize = 0;
    if (flags & kFlagCompressed) {
        const quint32 stated = header.U32();
        if (stated > limit)
            throw EROMessageError(QStringLiteral("The body would unpack to %1 bytes, more than %2").arg(stated).arg(limit));
        unpacked = Decompress(data.constData() + kHeaderSize + 4, header.Remaining(), stated, allowance);
        bodyData = unpacked.constData();
        bodySize = std::size_t(unpacked.size());
    } else {
        bodyData = data.constData() + kHeaderSize;
        bodySize = header.Remaining();
        if (bodySize > limit)
            throw EROMessageError(QStringLiteral("The message exceeds %1 bytes").arg(limit));
    }

    allowance.SetBody(bodySize);
    Reader body(bodyData, bodySize, &allowance);
    const QString library = body.Str();
    const QString interfaceName = body.Str();
    const QString messageName = body.Str();
    const quint32 count = body.Count(kMinNamedValue);
    std::vector<RONamedValue> values;
    values.reserve(std::min<std::size_t>(count, kMaxReserve));
    for (quint32 i = 0; i < count; ++i) {
        QString name = body.Str();
        values.push_back({std::move(name), body.Value(0)});
    }
    if (body.Remaining() != 0)
        throw EROMessageError(QStringLiteral("%1 stray bytes follow the message").arg(body.Remaining()));

    m_kind = static_cast<ROMessageKind>(kind);
    m_library = library;
    m_interface = interfaceName;
    m_messageName = messageName;
    m_clientId = clientId;
    SetValues(std::move(values));
    m_valuesMemory = allowance.KeepValues();
}

void TROMessage::RaiseIfError() const
{
    if (m_kind != ROMessageKind::Error)
        return;
    QString className = QStringLiteral("EROServerError");
    QString text;
    for (const RONamedValue &v : Values()) {
        if (v.Name == ErrorClassValue && ROTypeIsString(v.Value.Type()))
            className = v.Value.ToString();
        else if (v.Name == ErrorMessageValue && ROTypeIsString(v.Value.Type()))
            text = v.Value.ToString();
    }
    throw EROServerError(className, text);
}

bool TROMessage::IsErrorMessage(const QByteArray &data)
{
    return std::size_t(data.size()) >= kHeaderSize && std::memcmp(data.constData(), kMagic, 4) == 0
           && quint8(data.at(5)) == quint8(ROMessageKind::Error);
}

bool TROMessage::HoldsFiles() const
{
    return std::any_of(Values().begin(), Values().end(), [](const RONamedValue &v) { return v.Value.HoldsFile(); });
}

namespace {

// Replies that carry files being written now, over the process, shared out among callers. Never
// freed: a request the stop left running may give its slot back while the process ends.
TCallerShares &DownloadSlots()
{
    static auto *downloads = new TCallerShares(RemotingLimits::kMaxDownloadsAtOnce, RemotingLimits::kMaxDownloadsPerCaller,
                                               RemotingLimits::kMaxDownloadsAtOnce - RemotingLimits::kMaxDownloadsPerCaller,
                                               RemotingLimits::kMaxDownloadsWaiting);
    return *downloads;
}

class DownloadSlot
{
public:
    DownloadSlot() : m_caller(QorRequest::Caller())
    {
        const auto answer = DownloadSlots().Take(m_caller, RemotingLimits::kDownloadSlotWait);
        if (answer == TCallerShares::TTake::Taken)
            return;
        if (answer == TCallerShares::TTake::ClientGone)
            throw EROServerBusy(QStringLiteral("The client closed its connection before a download slot came free"));
        throw EROServerBusy(QStringLiteral("The server is sending %1 client updates at once, as many as it sends at a "
                                           "time (%2 to one client), and more wait; try again in a few minutes")
                                .arg(RemotingLimits::kMaxDownloadsAtOnce)
                                .arg(RemotingLimits::kMaxDownloadsPerCaller));
    }
    ~DownloadSlot() { DownloadSlots().Give(m_caller); }
    DownloadSlot(const DownloadSlot &) = delete;
    DownloadSlot &operator=(const DownloadSlot &) = delete;

private:
    const std::string m_caller;
};

// A stretch of the reply: bytes laid out in memory, or a range of a file read as it goes.
struct Segment
{
    QByteArray Bytes;
    QString Path;
    qint64 Offset = 0;
    qint64 Size = 0;
    // What the file must be when it is opened: of this size, and (for a packed copy, which may
    // be packed anew meanwhile) beginning with these bytes.
    qint64 FileSize = 0;
    QByteArray Head;

    qint64 Length() const { return Path.isEmpty() ? Bytes.size() : Size; }

    static Segment Memory(QByteArray bytes)
    {
        Segment segment;
        segment.Bytes = std::move(bytes);
        return segment;
    }
    static Segment FileRange(const QString &path, qint64 offset, qint64 size, qint64 fileSize, QByteArray head = {})
    {
        Segment segment;
        segment.Path = path;
        segment.Offset = offset;
        segment.Size = size;
        segment.FileSize = fileSize;
        segment.Head = std::move(head);
        return segment;
    }
};

// Packs the bytes around the files as raw deflate data, each stretch ended by a full flush so
// that the packed files between them are taken as they are.
class StretchPacker
{
public:
    StretchPacker()
    {
        if (deflateInit2(&m_zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EROMessageError(QStringLiteral("Compression could not start"));
    }
    ~StretchPacker() { deflateEnd(&m_zs); }
    StretchPacker(const StretchPacker &) = delete;
    StretchPacker &operator=(const StretchPacker &) = delete;

    QByteArray Pack(const QByteArray &plain, bool last)
    {
        QByteArray out(qsizetype(deflateBound(&m_zs, uLong(plain.size()))) + 64, Qt::Uninitialized);
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
        m_zs.avail_in = uInt(plain.size());
        qsizetype used = 0;
        for (;;) {
            m_zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            m_zs.avail_out = uInt(out.size() - used);
            const int rc = deflate(&m_zs, last ? Z_FINISH : Z_FULL_FLUSH);
            used = out.size() - qsizetype(m_zs.avail_out);
            if (rc == Z_STREAM_ERROR)
                throw EROMessageError(QStringLiteral("Compression failed (%1)").arg(rc));
            if (last ? rc == Z_STREAM_END : m_zs.avail_out > 0)
                break;
            out.resize(out.size() * 2);
        }
        out.truncate(used);
        return out;
    }

private:
    z_stream m_zs{};
};

// The zlib stream header a packed body starts with: deflate, 32 KiB window, fastest level.
const char kZlibHeader[2] = {char(0x78), char(0x01)};

} // namespace

struct TROMessageWriter::Impl
{
    DownloadSlot Slot;
    std::vector<Segment> Segments;
    std::size_t Length = 0;

    // Where the writing stands.
    std::size_t Index = 0;
    qint64 At = 0;
    std::size_t Written = 0;
    QFile File;

    void Open(const Segment &segment)
    {
        File.setFileName(segment.Path);
        if (!File.open(QIODevice::ReadOnly) || File.size() != segment.FileSize
            || File.read(segment.Head.size()) != segment.Head || !File.seek(segment.Offset))
            throw EROMessageError(QStringLiteral("The file %1 can no longer be sent: it is not the file it was")
                                      .arg(QDir::toNativeSeparators(segment.Path)));
    }

    // The reply's next bytes, at most room of them; none once it is written.
    std::size_t Fill(char *into, std::size_t room)
    {
        std::size_t used = 0;
        for (; Index < Segments.size() && used < room; ++Index, At = 0) {
            const Segment &segment = Segments[Index];
            const qint64 n = std::min(qint64(room - used), segment.Length() - At);
            if (n > 0) {
                if (segment.Path.isEmpty()) {
                    std::memcpy(into + used, segment.Bytes.constData() + At, std::size_t(n));
                } else {
                    if (!File.isOpen())
                        Open(segment);
                    for (qint64 done = 0; done < n;) {
                        const qint64 got = File.read(into + used + done, n - done);
                        if (got <= 0)
                            throw EROMessageError(QStringLiteral("The file %1 can no longer be sent: it is not the file it was")
                                                      .arg(QDir::toNativeSeparators(segment.Path)));
                        done += got;
                    }
                }
                At += n;
                used += std::size_t(n);
            }
            if (At < segment.Length())
                break;
            File.close();
        }
        return used;
    }
};

TROMessageWriter::TROMessageWriter(const TROMessage &message, std::size_t limit) : d(std::make_unique<Impl>())
{
    std::vector<BodyPart> parts;
    Writer body(limit, nullptr, &parts);
    WriteBody(message, body);
    parts.push_back({body.Take(), ROValue()});
    const bool compressed = body.Size() > RemotingLimits::kCompressThreshold;
    std::vector<Segment> &segments = d->Segments;
    if (!compressed) {
        segments.push_back(Segment::Memory(Head(message, false)));
        for (const BodyPart &part : parts) {
            if (part.File.IsFile())
                segments.push_back(Segment::FileRange(part.File.FilePath(), 0, part.File.FileSize(), part.File.FileSize()));
            else
                segments.push_back(Segment::Memory(part.Bytes));
        }
    } else {
        // The packed body is one zlib stream: its header, the stretches around the files packed
        // here, each file as packed once and kept, and the check value of the whole.
        QByteArray head = Head(message, true);
        char size[4];
        qToLittleEndian(quint32(body.Size()), size);
        head.append(size, 4).append(kZlibHeader, 2);
        segments.push_back(Segment::Memory(head));
        StretchPacker packer;
        uLong adler = adler32(0, nullptr, 0);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const BodyPart &part = parts[i];
            if (!part.File.IsFile()) {
                adler = adler32(adler, reinterpret_cast<const Bytef *>(part.Bytes.constData()), uInt(part.Bytes.size()));
                segments.push_back(Segment::Memory(packer.Pack(part.Bytes, i + 1 == parts.size())));
                continue;
            }
            const qint64 fileSize = part.File.FileSize();
            if (fileSize == 0)
                continue;
            const TROPackedFiles::Packed packed = TROPackedFiles::Instance().Get(part.File.FilePath(), fileSize);
            adler = adler32_combine(adler, packed.Adler, z_off_t(fileSize));
            QFile copy(packed.Path);
            if (!copy.open(QIODevice::ReadOnly))
                throw EROMessageError(QStringLiteral("The packed copy %1 cannot be read").arg(QDir::toNativeSeparators(packed.Path)));
            segments.push_back(
                Segment::FileRange(packed.Path, packed.Offset, packed.Size, packed.Offset + packed.Size, copy.read(packed.Offset)));
        }
        char check[4];
        qToBigEndian(quint32(adler), check);
        segments.push_back(Segment::Memory(QByteArray(check, 4)));
    }
    for (const Segment &segment : segments)
        d->Length += std::size_t(segment.Length());
}

TROMessageWriter::~TROMessageWriter() = default;

std::size_t TROMessageWriter::Length() const
{
    return d->Length;
}

bool TROMessageWriter::Next(QByteArray &piece)
{
    piece.resize(qsizetype(RemotingLimits::kReplyPieceSize));
    const std::size_t n = d->Fill(piece.data(), std::size_t(piece.size()));
    piece.resize(qsizetype(n));
    d->Written += n;
    if (d->Written > d->Length || (n == 0 && d->Written != d->Length))
        throw EROMessageError(QStringLiteral("The files of the message changed while it was written"));
    return n > 0;
}
