// The one form in which every program shows, prints and takes a date or a time: the locale's
// short date with the year in four digits, its short time without seconds, and its long date
// where a heading names a day in words. Grids, dialogs, typed fields, reports and exports all
// ask here, so that one locale shows one form everywhere. Stored values never pass through
// here: they keep their ISO texts and wire values.
#pragma once

#include "foundation/FoundationExport.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QVariant>

namespace QorDateForm {

// What a shown value holds. A moment is a date with its time of day, the date alone when the
// time is midnight (a date kept in a date-time field), the time alone on day zero, 1899-12-30
// (a time of day kept in a date-time field).
enum class Kind { Date, Time, DateTime, LongDate, Moment };

// The Qt format of each kind (a moment's is that of a date-time).
FOUNDATION_EXPORT QString DateFormat(const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString TimeFormat(const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString DateTimeFormat(const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString LongDateFormat(const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString Format(Kind kind, const QLocale &locale = QLocale());

// The texts; an invalid value shows as nothing.
FOUNDATION_EXPORT QString Date(const QDate &date, const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString Time(const QTime &time, const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString DateTime(const QDateTime &value, const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString LongDate(const QDate &date, const QLocale &locale = QLocale());
FOUNDATION_EXPORT QString Moment(const QDateTime &value, const QLocale &locale = QLocale());
// A value of a field or an expression (a QDate, QTime or QDateTime) in the kind's form; any
// other value, null or invalid, gives an empty text.
FOUNDATION_EXPORT QString Text(const QVariant &value, Kind kind = Kind::Moment, const QLocale &locale = QLocale());
// The kind a moment shows as for this value: a time on day zero, a date at midnight, else a
// date-time.
FOUNDATION_EXPORT Kind KindOf(const QDateTime &value);

// The number format of a spreadsheet cell that holds the value as a real date and shows it in
// the kind's form ("d mmm yyyy", "m/d/yyyy h:mm AM/PM", "dd.mm.yyyy").
FOUNDATION_EXPORT QString SpreadsheetFormat(Kind kind, const QLocale &locale = QLocale());
// The same for a Qt date and time format (a report template's own).
FOUNDATION_EXPORT QString SpreadsheetFormat(const QString &qtFormat);

} // namespace QorDateForm
