#include "foundation/QorDateForm.h"

#include "foundation/QorDateTime.h"

#include <QRegularExpression>

namespace QorDateForm {

QString DateFormat(const QLocale &locale)
{
    // A year of two digits names no century: a date of birth or a history start reads wrong.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString TimeFormat(const QLocale &locale)
{
    // Hours and minutes: what people plan by and type.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed();
}

QString DateTimeFormat(const QLocale &locale)
{
    return DateFormat(locale) + QLatin1Char(' ') + TimeFormat(locale);
}

QString LongDateFormat(const QLocale &locale)
{
    return locale.dateFormat(QLocale::LongFormat);
}

QString Format(Kind kind, const QLocale &locale)
{
    switch (kind) {
    case Kind::Date: return DateFormat(locale);
    case Kind::Time: return TimeFormat(locale);
    case Kind::LongDate: return LongDateFormat(locale);
    case Kind::DateTime:
    case Kind::Moment: break;
    }
    return DateTimeFormat(locale);
}

QString Date(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, DateFormat(locale)) : QString();
}

QString Time(const QTime &time, const QLocale &locale)
{
    return time.isValid() ? locale.toString(time, TimeFormat(locale)) : QString();
}

QString DateTime(const QDateTime &value, const QLocale &locale)
{
    // Date and time apart: a wall-clock value is shown as it is, never moved into a zone.
    return value.isValid() ? Date(value.date(), locale) + QLatin1Char(' ') + Time(value.time(), locale) : QString();
}

QString LongDate(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, LongDateFormat(locale)) : QString();
}

Kind KindOf(const QDateTime &value)
{
    // Day zero holds a time of day alone (a database "time" reads so), as midnight holds a
    // date alone.
    static const QDate dayZero(1899, 12, 30);
    if (value.date() == dayZero)
        return Kind::Time;
    return value.time() == QTime(0, 0) ? Kind::Date : Kind::DateTime;
}

QString Moment(const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return {};
    switch (KindOf(value)) {
    case Kind::Date: return Date(value.date(), locale);
    case Kind::Time: return Time(value.time(), locale);
    default: return DateTime(value, locale);
    }
}

QString Text(const QVariant &value, Kind kind, const QLocale &locale)
{
    if (value.isNull())
        return {};
    QDateTime moment;
    switch (value.typeId()) {
    case QMetaType::QDateTime: moment = value.toDateTime(); break;
    case QMetaType::QDate: moment = WallClock(value.toDate()); break;
    case QMetaType::QTime:
        // A time of day alone shows as a time, whatever the kind asks of a date.
        return Time(value.toTime(), locale);
    default: return {};
    }
    switch (kind) {
    case Kind::Date: return Date(moment.date(), locale);
    case Kind::Time: return Time(moment.time(), locale);
    case Kind::DateTime: return DateTime(moment, locale);
    case Kind::LongDate: return LongDate(moment.date(), locale);
    case Kind::Moment: break;
    }
    return Moment(moment, locale);
}

QString SpreadsheetFormat(Kind kind, const QLocale &locale)
{
    return SpreadsheetFormat(Format(kind, locale));
}

QString SpreadsheetFormat(const QString &format)
{
    // Qt's letters as a spreadsheet reads them: months in capitals become "m" (a spreadsheet
    // takes "m" after an hour for minutes, as Qt's "mm" is); every other sign is written as a
    // literal, escaped unless a spreadsheet shows it as it stands.
    const auto literal = [](const QChar sign) {
        static const QString plain = QStringLiteral("$-+/():!^&'~{}<>= ");
        return plain.contains(sign) ? QString(sign) : QString(QLatin1Char('\\')) + sign;
    };
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text, in which (as outside) a doubled quote is one quote sign.
            qsizetype end = i + 1;
            if (end < format.size() && format[end] == QLatin1Char('\'')) {
                out += literal(c);
                i += 2;
                continue;
            }
            while (end < format.size()) {
                if (format[end] == QLatin1Char('\'')) {
                    if (end + 1 < format.size() && format[end + 1] == QLatin1Char('\'')) {
                        out += literal(c);
                        end += 2;
                        continue;
                    }
                    break;
                }
                out += literal(format[end++]);
            }
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        const auto repeat = [&](char letter, qsizetype most) { out += QString(std::min(run, most), QLatin1Char(letter)); };
        switch (c.unicode()) {
        case 'd': repeat('d', 4); break;
        case 'M': repeat('m', 4); break;
        case 'y': out += run >= 3 ? QLatin1String("yyyy") : QLatin1String("yy"); break;
        case 'h':
        case 'H': repeat('h', 2); break;
        case 'm': repeat('m', 2); break;
        case 's': repeat('s', 2); break;
        case 'A':
        case 'a':
            out += QLatin1String("AM/PM");
            // "AP" and "ap" are one marker.
            if (run == 1 && i + 1 < format.size() && (format[i + 1] == QLatin1Char('P') || format[i + 1] == QLatin1Char('p')))
                ++run;
            break;
        case 'z':
        case 't':
            break;
        default:
            for (qsizetype k = 0; k < run; ++k)
                out += literal(c);
        }
        i += run;
    }
    return out;
}

} // namespace QorDateForm
