#include "pgdriver/PgValues.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDADataStreamer.h"
#include "foundation/QorDateTime.h"

#include <QDateTime>
#include <QStringEncoder>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>

namespace pgdriver {
namespace {

constexpr Oid kOidName = 19;
constexpr Oid kOidNumeric = 1700;
constexpr Oid kOidDate = 1082;
constexpr Oid kOidTime = 1083;
constexpr Oid kOidTimestamp = 1114;
constexpr Oid kOidTimestampTz = 1184;
constexpr Oid kOidUuid = 2950;
constexpr Oid kOidXml = 142;
constexpr Oid kOidMoney = 790;
constexpr Oid kOidOid = 26;

// Latin-1 text widened into a buffer of at least length characters.
QStringView widened(const char *text, int length, char16_t *buffer)
{
    for (int i = 0; i < length; ++i)
        buffer[i] = char16_t(static_cast<unsigned char>(text[i]));
    return QStringView(buffer, length);
}

Oid oidOfType(TDADataType type)
{
    switch (DAValueKind(type)) {
    case TDAValueKind::Int32: return kOidInt4;
    case TDAValueKind::Int64: return kOidInt8;
    case TDAValueKind::Double: return kOidFloat8;
    case TDAValueKind::Boolean: return kOidInt2; // Boolean columns are smallint 0/1
    case TDAValueKind::DateTime: return kOidTimestamp;
    case TDAValueKind::Bytes: return kOidBytea;
    case TDAValueKind::Text:
    case TDAValueKind::None: break;
    }
    return 0;
}

} // namespace

void BoundParams::reset(Oid textOid)
{
    m_textOid = textOid;
    m_types.clear();
    m_bytes.clear();
    m_offsets.clear();
    m_lengths.clear();
    m_formats.clear();
}

void BoundParams::reserve(int count)
{
    m_types.reserve(size_t(count));
    m_offsets.reserve(size_t(count));
    m_lengths.reserve(size_t(count));
    m_formats.reserve(size_t(count));
}

char *BoundParams::grow(std::size_t size)
{
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + size);
    return m_bytes.data() + at;
}

void BoundParams::put(Oid oid, std::size_t from, int format)
{
    m_types.push_back(oid);
    m_offsets.push_back(std::ptrdiff_t(from));
    m_lengths.push_back(int(m_bytes.size() - from));
    m_formats.push_back(format);
    // libpq reads a value in text form to its NUL, whatever its length says.
    m_bytes.push_back('\0');
}

namespace {

char *digits(char *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
    return out + width;
}

} // namespace

void BoundParams::add(const QVariant &value, TDADataType declared)
{
    if (DAIsNull(value)) {
        m_types.push_back(DAValueKind(declared) == TDAValueKind::Text ? m_textOid : oidOfType(declared));
        m_offsets.push_back(-1);
        m_lengths.push_back(0);
        m_formats.push_back(0);
        return;
    }
    const std::size_t from = m_bytes.size();
    const auto number = [&](auto n) {
        char text[24];
        const auto end = std::to_chars(std::begin(text), std::end(text), n).ptr;
        m_bytes.append(text, std::size_t(end - text));
    };
    switch (DAValueKind(DADataTypeOfValue(value))) {
    case TDAValueKind::Boolean:
        m_bytes.push_back(value.toBool() ? '1' : '0');
        return put(kOidInt2, from);
    case TDAValueKind::Int32:
        number(value.toInt());
        return put(kOidInt4, from);
    case TDAValueKind::Int64:
        if (value.typeId() == QMetaType::ULongLong)
            number(value.toULongLong());
        else
            number(value.toLongLong());
        return put(kOidInt8, from);
    case TDAValueKind::Double: {
        const QByteArray text = QByteArray::number(value.toDouble(), 'g', 17);
        m_bytes.append(text.constData(), std::size_t(text.size()));
        return put(kOidFloat8, from);
    }
    case TDAValueKind::DateTime: {
        // The calendar fields as they are: no zone is consulted on the way to the database.
        const QDateTime dt = value.typeId() == QMetaType::QDateTime ? *static_cast<const QDateTime *>(value.constData())
                                                                    : DAConvertValue(value, TDADataType::datDateTime).toDateTime();
        if (!IsDateTimeInRange(dt))
            throw EDAException(QStringLiteral("The date-time %1 lies outside the years 1 to 9999").arg(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        const QDate date = dt.date();
        const QTime time = dt.time();
        char *out = grow(23); // "yyyy-MM-dd HH:mm:ss.zzz"
        out = digits(out, date.year(), 4);
        *out++ = '-';
        out = digits(out, date.month(), 2);
        *out++ = '-';
        out = digits(out, date.day(), 2);
        *out++ = ' ';
        out = digits(out, time.hour(), 2);
        *out++ = ':';
        out = digits(out, time.minute(), 2);
        *out++ = ':';
        out = digits(out, time.second(), 2);
        *out++ = '.';
        digits(out, time.msec(), 3);
        return put(kOidTimestamp, from);
    }
    case TDAValueKind::Bytes: {
        const QByteArray bytes = value.toByteArray();
        m_bytes.append(bytes.constData(), std::size_t(bytes.size()));
        return put(kOidBytea, from, 1); // raw bytes, no escaping
    }
    case TDAValueKind::Text:
    case TDAValueKind::None:
        break;
    }
    const QString converted = value.typeId() == QMetaType::QString ? QString() : DAConvertValue(value, TDADataType::datString).toString();
    const QString &text = value.typeId() == QMetaType::QString ? *static_cast<const QString *>(value.constData()) : converted;
    bool surrogates = false;
    for (const QChar c : text) {
        // libpq ends a text at its first NUL: the database would keep it cut short, under a name
        // or key that is not the one given.
        if (c.unicode() == 0)
            throw EDAException(QStringLiteral("A text holds a NUL character, which the database cannot store"));
        surrogates = surrogates || c.isSurrogate();
    }
    if (surrogates) {
        // As toUtf8 writes a surrogate without its pair ("?"), which the encoder writes otherwise.
        const QByteArray bytes = text.toUtf8();
        m_bytes.append(bytes.constData(), std::size_t(bytes.size()));
    } else {
        QStringEncoder utf8(QStringEncoder::Utf8);
        char *const out = grow(std::size_t(utf8.requiredSpace(text.size())));
        m_bytes.resize(std::size_t(utf8.appendToBuffer(out, text) - m_bytes.data()));
    }
    put(m_textOid, from);
}

const char *const *BoundParams::values() const
{
    m_pointers.clear();
    m_pointers.reserve(m_offsets.size());
    for (const std::ptrdiff_t at : m_offsets)
        m_pointers.push_back(at < 0 ? nullptr : m_bytes.data() + at);
    return m_pointers.data();
}

TDADataType dataTypeOfOid(Oid oid)
{
    switch (oid) {
    case kOidBool: return TDADataType::datBoolean;
    case kOidInt2: return TDADataType::datSmallInt;
    case kOidInt4:
    case kOidOid: return TDADataType::datInteger;
    case kOidInt8: return TDADataType::datLargeInt;
    case kOidFloat4:
    case kOidFloat8:
    case kOidNumeric: return TDADataType::datFloat;
    case kOidMoney: return TDADataType::datCurrency;
    case kOidDate:
    case kOidTime:
    case kOidTimestamp:
    case kOidTimestampTz: return TDADataType::datDateTime;
    case kOidBytea: return TDADataType::datBlob;
    case kOidUuid: return TDADataType::datGuid;
    case kOidXml: return TDADataType::datXml;
    case kOidText:
    case kOidName:
    default: return TDADataType::datString; // varchar, bpchar, citext and the rest read as text
    }
}

namespace {

// How a type's text output is read; one place for valueFromText and writeValue.
enum class Form { Text, Bool, Int, Int8, Float, Money, Stamp, Time, Bytea, Uuid };

Form formOf(Oid oid)
{
    switch (oid) {
    case kOidBool: return Form::Bool;
    case kOidInt2:
    case kOidInt4:
    case kOidOid: return Form::Int;
    case kOidInt8: return Form::Int8;
    case kOidFloat4:
    case kOidFloat8:
    case kOidNumeric: return Form::Float;
    case kOidMoney: return Form::Money;
    case kOidTimestamp:
    case kOidTimestampTz:
    case kOidDate: return Form::Stamp;
    case kOidTime: return Form::Time;
    case kOidBytea: return Form::Bytea;
    case kOidUuid: return Form::Uuid;
    default: return Form::Text;
    }
}

QByteArray rawBytes(const char *text, int length)
{
    return QByteArray::fromRawData(text, length);
}

// ISO output, "2024-05-01 10:20:30.123456" (DateStyle=ISO on every connection), read as the
// wall-clock time it shows; a time stamp with zone shows the session's time.
QDateTime stampFromText(const char *text, int length)
{
    // Read from a copy on the stack: one per value on the heap would cost more than the parse.
    char16_t wide[64];
    const QDateTime dt = length <= int(std::size(wide)) ? WallClockFromIso(widened(text, length, wide))
                                                        : WallClockFromIso(QString::fromLatin1(text, length));
    if (!IsDateTimeInRange(dt))
        throw EDAException(QStringLiteral("The database holds the date-time \"%1\", which lies outside the years 1 to 9999")
                               .arg(QString::fromLatin1(text, length)));
    return dt;
}

// The plain numbers the database writes, read straight from its text. Whatever from_chars does
// not take whole, and zeros and values at the edges of the double range (where Qt's reading
// decides signs, underflow and "Infinity" its own way), go the general way instead.
template <typename T> bool plainInteger(const char *text, int length, T &value)
{
    const auto [end, ec] = std::from_chars(text, text + length, value);
    return ec == std::errc() && end == text + length;
}

// "[-]digits[.digits]" with at most 15 significant digits: both the digits as a whole number
// and the power of ten are exact doubles, so one division rounds as a full reading does.
bool shortDecimal(const char *text, int length, double &value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *at = text;
    const char *const end = text + length;
    const bool negative = at < end && *at == '-';
    at += negative ? 1 : 0;
    std::int64_t digits = 0;
    int significant = 0;
    int decimals = -1;
    bool any = false;
    for (; at < end; ++at) {
        if (*at == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        const unsigned digit = unsigned(static_cast<unsigned char>(*at)) - '0';
        if (digit > 9)
            return false;
        any = true;
        if (digits != 0 || digit != 0)
            ++significant;
        digits = digits * 10 + digit;
        if (decimals >= 0)
            ++decimals;
        if (significant > 15 || decimals >= int(std::size(kPowers)))
            return false;
    }
    if (!any || digits == 0)
        return false;
    value = double(digits) / kPowers[decimals < 0 ? 0 : decimals];
    if (negative)
        value = -value;
    return true;
}

bool plainDouble(const char *text, int length, double &value)
{
    if (shortDecimal(text, length, value))
        return true;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    return ec == std::errc() && end == text + length && std::isfinite(value)
           && std::fabs(value) >= std::numeric_limits<double>::min();
}

} // namespace

QVariant valueFromText(const char *text, int length, Oid oid)
{
    switch (formOf(oid)) {
    case Form::Bool:
        return length > 0 && text[0] == 't';
    case Form::Int:
        return rawBytes(text, length).toInt();
    case Form::Int8:
        return rawBytes(text, length).toLongLong();
    case Form::Float:
        return rawBytes(text, length).toDouble();
    case Form::Money: {
        QByteArray digits;
        for (int i = 0; i < length; ++i)
            if ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-')
                digits += text[i];
        return digits.toDouble();
    }
    case Form::Stamp:
        return stampFromText(text, length);
    case Form::Time: {
        const QDateTime dt = WallClockFromIso(QStringLiteral("1899-12-30 ") + QString::fromLatin1(text, length));
        return dt.isValid() ? QVariant(dt) : QVariant(QMetaType::fromType<QDateTime>());
    }
    case Form::Bytea: {
        if (length >= 2 && text[0] == '\\' && text[1] == 'x')
            return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
        size_t size = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray bytes(reinterpret_cast<const char *>(raw), qsizetype(size));
        PQfreemem(raw);
        return bytes;
    }
    case Form::Uuid:
        return QUuid::fromString(QLatin1String(text, length)).toString(QUuid::WithBraces).toUpper();
    case Form::Text:
        break;
    }
    return QString::fromUtf8(text, length);
}

int ResultRows::Count() const
{
    return PQntuples(m_result.get());
}

QVariant ResultRows::Value(int row, int column) const
{
    PGresult *const r = m_result.get();
    if (PQgetisnull(r, row, column))
        return {};
    return valueFromText(PQgetvalue(r, row, column), PQgetlength(r, row, column), PQftype(r, column));
}

bool ResultRows::Same(int row, int column, const QVariant &value, TDADataType type) const
{
    PGresult *const r = m_result.get();
    if (PQgetisnull(r, row, column))
        return DAIsNull(value);
    if (DAIsNull(value))
        return false;
    const char *const text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    const TDAValueKind kind = DAValueKind(type);
    // Only an equal text or number is told here: anything else is made and compared in full.
    switch (formOf(PQftype(r, column))) {
    case Form::Text:
        if (kind == TDAValueKind::Text && value.typeId() == QMetaType::QString &&
            QAnyStringView::equal(QStringView(*static_cast<const QString *>(value.constData())), QUtf8StringView(text, length)))
            return true;
        break;
    case Form::Int:
    case Form::Int8: {
        qlonglong number = 0;
        const auto [end, error] = std::from_chars(text, text + length, number);
        const bool whole = error == std::errc() && end == text + length;
        if (whole && kind == TDAValueKind::Int32 && value.typeId() == QMetaType::Int && number == value.toInt())
            return true;
        if (whole && kind == TDAValueKind::Int64 && value.typeId() == QMetaType::LongLong && number == value.toLongLong())
            return true;
        break;
    }
    default:
        break;
    }
    return TDAAnswerRows::Same(row, column, value, type);
}

std::size_t valueMemory(int length, Oid oid)
{
    // A text's or an array's own block: its header and the terminating zero.
    constexpr std::size_t kBlock = 32;
    switch (formOf(oid)) {
    case Form::Text: return kBlock + 2 * std::size_t(length);
    case Form::Bytea: return kBlock + std::size_t(length) / 2;
    case Form::Uuid:
    case Form::Time: return kBlock + 2 * 38;
    case Form::Bool:
    case Form::Int:
    case Form::Int8:
    case Form::Float:
    case Form::Money:
    case Form::Stamp: break;
    }
    return 0;
}

bool writesDirectly(Oid oid, TDAValueKind kind)
{
    // Pairs whose value valueFromText gives in the kind's own form (DAConvertValue keeps it),
    // and smallint 0/1 for Booleans (any other number is true, as DAConvertValue reads it).
    const Form form = formOf(oid);
    switch (kind) {
    case TDAValueKind::Text: return form == Form::Text;
    case TDAValueKind::Int32: return form == Form::Int;
    case TDAValueKind::Int64: return form == Form::Int8;
    case TDAValueKind::Double: return form == Form::Float;
    case TDAValueKind::Boolean: return form == Form::Bool || form == Form::Int;
    case TDAValueKind::DateTime: return form == Form::Stamp;
    case TDAValueKind::Bytes:
    case TDAValueKind::None: break;
    }
    return false;
}

void writeValue(TDADatasetWriter &out, const char *text, int length, Oid oid, TDAValueKind kind)
{
    switch (formOf(oid)) {
    case Form::Text:
        // The database sends valid UTF-8 (the connection's encoding), the stream's own form: it
        // goes as it came, without a copy of it as characters.
        out.PutUtf8(text, length);
        return;
    case Form::Bool: out.PutBoolean(length > 0 && text[0] == 't'); return;
    case Form::Int: {
        int value = 0;
        if (!plainInteger(text, length, value))
            value = rawBytes(text, length).toInt();
        if (kind == TDAValueKind::Boolean)
            out.PutBoolean(value != 0);
        else
            out.PutInt32(value);
        return;
    }
    case Form::Int8: {
        qint64 value = 0;
        out.PutInt64(plainInteger(text, length, value) ? value : rawBytes(text, length).toLongLong());
        return;
    }
    case Form::Float: {
        double value = 0;
        out.PutDouble(plainDouble(text, length, value) ? value : rawBytes(text, length).toDouble());
        return;
    }
    case Form::Stamp: {
        double days = 0;
        if (OleFromPlainIso(text, length, days))
            out.PutOleDateTime(days);
        else
            out.PutDateTime(stampFromText(text, length));
        return;
    }
    case Form::Money:
    case Form::Time:
    case Form::Bytea:
    case Form::Uuid: break;
    }
    out.PutValue(valueFromText(text, length, oid));
}

} // namespace pgdriver
