#include "foundation/QorDateForm.h"
#include "foundation/QorDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QList<QLocale> EveryLocale()
{
    return QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
}

const QList<QDate> kDays = {QDate(2026, 12, 13), QDate(1975, 3, 5), QDate(2000, 2, 29), QDate(1901, 1, 1)};
const QList<QTime> kTimes = {QTime(17, 0), QTime(0, 5), QTime(9, 30), QTime(23, 59)};

} // namespace

// In every locale Qt knows, a date shows with its year whole and reads back as the same day, and
// a time shows hours and minutes and reads back as the same minute: what a typed field shows, it
// takes again.
TEST(DateForm, EveryLocalesDatesAndTimesReadBackAsShownWithTheYearWholeAndNoSeconds)
{
    int locales = 0;
    for (const QLocale &locale : EveryLocale()) {
        const std::string name = locale.name().toStdString();
        const QString dateFormat = QorDateForm::DateFormat(locale);
        EXPECT_TRUE(dateFormat.contains(QLatin1String("yyyy")) || !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('y')))
            << name << ": " << dateFormat.toStdString();
        EXPECT_FALSE(QorDateForm::TimeFormat(locale).contains(QLatin1Char('s'))) << name;
        for (const QDate &day : kDays) {
            // Where Qt cannot read its own short form back, there is nothing to hold the form to.
            if (locale.toDate(locale.toString(day, QLocale::ShortFormat), QLocale::ShortFormat).isValid()) {
                EXPECT_EQ(locale.toDate(QorDateForm::Date(day, locale), dateFormat), day) << name;
            }
        }
        // Qt 6.4 reads past the end of a time whose morning or evening mark is not ASCII ("ŊDI").
        const QString marks = locale.amText() + locale.pmText();
        const bool asciiMarks = std::all_of(marks.cbegin(), marks.cend(), [](QChar c) { return c.unicode() < 0x80; });
        for (const QTime &time : kTimes) {
            if (asciiMarks && locale.toTime(locale.toString(time, QLocale::ShortFormat), QLocale::ShortFormat).isValid()) {
                EXPECT_EQ(locale.toTime(QorDateForm::Time(time, locale), QorDateForm::TimeFormat(locale)), time) << name;
            }
        }
        ++locales;
    }
    EXPECT_GT(locales, 100);
}

// A moment is the date alone at midnight, the time alone on day zero, else the date and the time;
// every kind of a value of any type, and nothing for what is no date.
TEST(DateForm, EachKindOfEachValueShowsItsPartsInTheirOneForm)
{
    for (const char *name : {"C", "en_US", "de_DE", "en_GB", "fr_FR", "ja_JP"}) {
        const QLocale locale{QLatin1String(name)};
        for (const QDate &day : kDays)
            for (const QTime &time : kTimes) {
                const QDateTime at = WallClock(day, time);
                const QString date = QorDateForm::Date(day, locale);
                const QString clock = QorDateForm::Time(time, locale);
                EXPECT_EQ(QorDateForm::DateTime(at, locale), date + QLatin1Char(' ') + clock) << name;
                EXPECT_EQ(QorDateForm::Moment(at, locale), date + QLatin1Char(' ') + clock) << name;
                EXPECT_EQ(QorDateForm::Moment(WallClock(day), locale), date) << name;
                EXPECT_EQ(QorDateForm::Moment(WallClock(QDate(1899, 12, 30), time), locale), clock) << name;
                const struct
                {
                    QorDateForm::Kind Kind;
                    QString Shown;
                } kinds[] = {{QorDateForm::Kind::Date, date},
                             {QorDateForm::Kind::Time, clock},
                             {QorDateForm::Kind::DateTime, date + QLatin1Char(' ') + clock},
                             {QorDateForm::Kind::LongDate, locale.toString(day, QLocale::LongFormat)},
                             {QorDateForm::Kind::Moment, date + QLatin1Char(' ') + clock}};
                for (const auto &k : kinds) {
                    EXPECT_EQ(QorDateForm::Text(at, k.Kind, locale), k.Shown) << name << int(k.Kind);
                    EXPECT_EQ(locale.toString(at, QorDateForm::Format(k.Kind, locale)), k.Shown) << name << int(k.Kind);
                }
                EXPECT_EQ(QorDateForm::Text(day, QorDateForm::Kind::Moment, locale), date) << name;
                EXPECT_EQ(QorDateForm::Text(time, QorDateForm::Kind::Date, locale), clock) << name;
            }
        for (const QVariant &none : {QVariant(), QVariant(QMetaType::fromType<QDateTime>()), QVariant(QStringLiteral("13 Dec 2026")),
                                     QVariant(42), QVariant(QDateTime())})
            EXPECT_EQ(QorDateForm::Text(none, QorDateForm::Kind::Moment, locale), QString()) << name;
    }
}

// A spreadsheet cell's number format of a Qt format: the same fields in the spreadsheet's
// letters, the rest as literals, escaped where a spreadsheet would read them as a field.
TEST(DateForm, QtFormatsBecomeTheSpreadsheetsNumberFormatsOfTheSameFields)
{
    const struct
    {
        const char *Qt;
        const char *Sheet;
    } cases[] = {
        {"d MMM yyyy", "d mmm yyyy"},
        {"M/d/yyyy", "m/d/yyyy"},
        {"dd.MM.yyyy", "dd\\.mm\\.yyyy"},
        {"h:mm AP", "h:mm AM/PM"},
        {"h:mm ap", "h:mm AM/PM"},
        {"HH:mm", "hh:mm"},
        {"M/d/yyyy h:mm AP", "m/d/yyyy h:mm AM/PM"},
        {"dddd, d MMMM yyyy", "dddd\\, d mmmm yyyy"},
        {"yy-MM-dd", "yy-mm-dd"},
        {"d 'de' MMMM 'de' yyyy", "d \\d\\e mmmm \\d\\e yyyy"},
        {"H 'o''clock'", "h \\o'\\c\\l\\o\\c\\k"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QorDateForm::SpreadsheetFormat(QString::fromLatin1(c.Qt)), QString::fromLatin1(c.Sheet)) << c.Qt;
    const QLocale us(QStringLiteral("en_US"));
    EXPECT_EQ(QorDateForm::SpreadsheetFormat(QorDateForm::Kind::DateTime, us),
              QorDateForm::SpreadsheetFormat(QorDateForm::DateTimeFormat(us)));
}
