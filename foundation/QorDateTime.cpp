#include "foundation/QorDateTime.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr qint64 kMsPerDay = 86400000;
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
const qint64 kUnixJulianDay = QDate(1970, 1, 1).toJulianDay();
// The day counts of the first and last days of the years 1 to 9999.
const qint64 kFirstOleDay = QDate(1, 1, 1).toJulianDay() - kEpochJulianDay;
const qint64 kLastOleDay = QDate(9999, 12, 31).toJulianDay() - kEpochJulianDay;

bool InRange(const QDate &date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// The number that count digits at text make, or -1 where one is not a digit.
int PlainDigits(const char *text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned digit = unsigned(static_cast<unsigned char>(text[i])) - '0';
        if (digit > 9)
            return -1;
        value = value * 10 + int(digit);
    }
    return value;
}

int Digits(QStringView text, qsizetype from, qsizetype count, bool &ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i >= text.size() || !text[i].isDigit() || text[i].unicode() > '9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

} // namespace

QDateTime WallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime AsWallClock(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    return value.timeSpec() == Qt::UTC ? value : WallClock(value.date(), value.time());
}

QDateTime WallClockNow()
{
    return AsWallClock(QDateTime::currentDateTime());
}

QDateTime WallClockFromIso(QStringView text)
{
    text = text.trimmed();
    bool ok = true;
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const QDate date(Digits(text, 0, 4, ok), Digits(text, 5, 2, ok), Digits(text, 8, 2, ok));
    if (!ok || !date.isValid())
        return {};
    if (text.size() == 10)
        return WallClock(date);
    if ((text[10] != u' ' && text[10] != u'T') || text.size() < 16 || text[13] != u':')
        return {};
    const int hour = Digits(text, 11, 2, ok);
    const int minute = Digits(text, 14, 2, ok);
    int second = 0;
    int ms = 0;
    qsizetype pos = 16;
    if (pos < text.size() && text[pos] == u':') {
        second = Digits(text, pos + 1, 2, ok);
        pos += 3;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            int scale = 100;
            for (; pos < text.size() && text[pos].isDigit() && text[pos].unicode() <= '9'; ++pos, scale /= 10)
                ms += scale * (text[pos].unicode() - '0');
        }
    }
    // Whatever zone a text names, its fields are the time as written.
    const QStringView rest = text.sliced(pos);
    if (!rest.isEmpty() && rest != u"Z" && rest[0] != u'+' && rest[0] != u'-')
        return {};
    const QTime time(hour, minute, second, ms);
    if (!ok || !time.isValid())
        return {};
    return WallClock(date, time);
}

bool OleFromPlainIso(const char *text, qsizetype length, double &days)
{
    if (length < 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int year = PlainDigits(text, 4);
    const int month = PlainDigits(text + 5, 2);
    const int day = PlainDigits(text + 8, 2);
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid())
        return false;
    qint64 ms = 0;
    if (length > 10) {
        if (length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
            return false;
        const int hour = PlainDigits(text + 11, 2);
        const int minute = PlainDigits(text + 14, 2);
        const int second = PlainDigits(text + 17, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
        ms = ((hour * 60 + minute) * 60 + second) * qint64(1000);
        qsizetype pos = 19;
        if (pos < length && text[pos] == '.') {
            // Digits beyond the millisecond are dropped, as WallClockFromIso drops them.
            int scale = 100;
            for (++pos; pos < length && unsigned(static_cast<unsigned char>(text[pos])) - '0' <= 9; ++pos, scale /= 10)
                ms += scale * (text[pos] - '0');
            if (text[pos - 1] == '.')
                return false;
        }
        if (pos < length && text[pos] != '+' && text[pos] != '-')
            return false;
    }
    const qint64 whole = date.toJulianDay() - kEpochJulianDay;
    const double fraction = double(ms) / double(kMsPerDay);
    // As DateTimeToOle counts, to the last bit.
    days = whole >= 0 ? double(whole) + fraction : double(whole) - fraction;
    return true;
}

bool IsDateTimeInRange(const QDateTime &value)
{
    return value.isValid() && InRange(value.date());
}

double DateTimeToOle(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    if (!InRange(value.date()))
        throw std::out_of_range("The date-time " + value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() +
                                " lies outside the years 1 to 9999");
    const qint64 days = value.date().toJulianDay() - kEpochJulianDay;
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the epoch the whole part counts days back while the fraction still counts forward.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime OleToDateTime(double value)
{
    if (!std::isfinite(value) || value < -693594.0 || value > 2958466.0)
        return {};
    double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    // Rounding may carry past the last day: 9999-12-31 23:59:59.9999 is no year 10000.
    if (whole < double(kFirstOleDay) || whole > double(kLastOleDay))
        return {};
    // The same value as WallClock(date, time) of that day, without the calendar's detour.
    return QDateTime::fromMSecsSinceEpoch((qint64(whole) + kEpochJulianDay - kUnixJulianDay) * kMsPerDay + ms, Qt::UTC);
}
