// The client's typed date and time fields: texts in the locale's forms read whole, a text that
// names nothing told once and kept, Tab to the next control, an empty field where "no date" is
// allowed, and no plain Qt date or time field left anywhere in the client's sources.
#include "ui/PromptService.h"
#include "ui/uTypedDateTimeEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using TypedDateTime::TwoDigitYear;

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kUk(QLocale::English, QLocale::UnitedKingdom);
const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

TEST(TypedDate, ReadsAWholeDateInTheLocalesFormsAndNamesNoneForText)
{
    const QDate today(2026, 12, 10);
    const struct
    {
        const char *Typed;
        QLocale Locale;
        QString Format;
        TwoDigitYear Rule;
        QDate Wanted;
    } rows[] = {
        // A month's name with day and year, in any order of the field.
        {"27 Feb 2027", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"27 Feb 2027", kUk, QStringLiteral("dd/MM/yyyy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"Feb 27, 2027", kUk, QStringLiteral("dd/MM/yyyy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"27 february 2027", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"27. Februar 2027", kGerman, QStringLiteral("dd.MM.yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        // Numbers in the field's order, any separator; a four-digit year stands anywhere.
        {"2/27/2027", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"27/02/2027", kUk, QStringLiteral("dd/MM/yyyy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"27-2-2027", kUk, QStringLiteral("dd/MM/yyyy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"27.02.2027", kGerman, QStringLiteral("dd.MM.yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"2027-02-27", kGerman, QStringLiteral("dd.MM.yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        // Two digits of a year: this century for planning, the latest not to come for a birth.
        {"2/27/27", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate(2027, 2, 27)},
        {"2/27/27", kUs, QStringLiteral("M/d/yyyy"), TwoDigitYear::NotToCome, QDate(1927, 2, 27)},
        {"Mar 15, 05", kUs, QStringLiteral("M/d/yyyy"), TwoDigitYear::NotToCome, QDate(2005, 3, 15)},
        {"12/11/26", kUs, QStringLiteral("M/d/yyyy"), TwoDigitYear::NotToCome, QDate(1926, 12, 11)},
        {"2/29/00", kUs, QStringLiteral("M/d/yyyy"), TwoDigitYear::NotToCome, QDate(2000, 2, 29)},
        // Nothing of these is a day.
        {"31 Feb 2027", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate()},
        {"2/29/25", kUs, QStringLiteral("M/d/yyyy"), TwoDigitYear::NotToCome, QDate()},
        {"next tuesday", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate()},
        {"27 Feb", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate()},
        {"27 Fe 2027", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate()},
        {"27 Feb 202", kUs, QStringLiteral("M/d/yy"), TwoDigitYear::ThisCentury, QDate()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(TypedDateTime::ReadDate(QString::fromUtf8(row.Typed), row.Format, row.Locale, row.Rule, today), row.Wanted)
            << row.Typed << " in " << row.Locale.name().toStdString();
}

TEST(TypedTime, ReadsHoursAndMinutesInTheCommonFormsAndNamesNoneForText)
{
    const std::pair<const char *, QTime> rows[] = {{"18:30", QTime(18, 30)}, {"18.30", QTime(18, 30)}, {"1830", QTime(18, 30)},
                                                   {"18", QTime(18, 0)},     {"6:30 pm", QTime(18, 30)}, {"6:30 am", QTime(6, 30)},
                                                   {"12 am", QTime(0, 0)},   {"25:00", QTime()},        {"13 pm", QTime()},
                                                   {"half past", QTime()}};
    for (const auto &[typed, wanted] : rows)
        EXPECT_EQ(TypedDateTime::ReadTime(QString::fromLatin1(typed), kUs), wanted) << typed;
}

namespace {

// A window with a field of each kind between two other controls, as a dialog has them.
struct TFields
{
    TFields()
    {
        QLocale::setDefault(kUs);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before = new QLineEdit);
        layout->addWidget(date = new TTypedDateEdit);
        layout->addWidget(time = new TTypedTimeEdit);
        layout->addWidget(after = new QLineEdit);
        date->setDate(QDate(2026, 12, 12));
        time->setTime(QTime(10, 0));
        date->SetRefusal(QStringLiteral("Liturgy"), QStringLiteral("no date"));
        time->SetRefusal(QStringLiteral("Liturgy"), QStringLiteral("no time"));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    ~TFields() { QLocale::setDefault(QLocale::system()); }

    // Everything in the field selected and the text typed over it, then the key.
    static void Type(QWidget *field, const QString &text, Qt::Key then)
    {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, then);
        QTest::qWait(1); // a refusal on leaving is told once the key has returned
    }

    QWidget window;
    QLineEdit *before;
    TTypedDateEdit *date;
    TTypedTimeEdit *time;
    QLineEdit *after;
};

} // namespace

TEST(TypedDateTimeEdit, AWholeDateOrTimeTypedIsTakenAndTabGoesToTheNextControl)
{
    TFields f;
    TScriptedPrompt prompt;
    TFields::Type(f.date, QStringLiteral("27 Feb 2027"), Qt::Key_Tab);
    EXPECT_EQ(f.date->date(), QDate(2027, 2, 27));
    EXPECT_EQ(QApplication::focusWidget(), f.time) << "the time, not the date's month";
    TFields::Type(f.time, QStringLiteral("6:45 pm"), Qt::Key_Tab);
    EXPECT_EQ(f.time->time(), QTime(18, 45));
    EXPECT_EQ(QApplication::focusWidget(), f.after);
    // Shift+Tab goes back the same way.
    f.time->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.time, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.date);
    // Enter takes it too, and a pasted date is read whole.
    TFields::Type(f.date, QStringLiteral("3/1/2027"), Qt::Key_Return);
    EXPECT_EQ(f.date->date(), QDate(2027, 3, 1));
    QGuiApplication::clipboard()->setText(QStringLiteral("28 Feb 2027"));
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.date, Qt::Key_A, Qt::ControlModifier);
    QTest::keySequence(f.date, QKeySequence::Paste);
    EXPECT_TRUE(f.date->Finish());
    EXPECT_EQ(f.date->date(), QDate(2027, 2, 28));
    EXPECT_TRUE(prompt.Prompts().isEmpty());
}

TEST(TypedDateTimeEdit, TextThatNamesNoneIsToldOnceAndKeptAndTheFieldKeepsItsValue)
{
    TFields f;
    TScriptedPrompt prompt;
    const struct
    {
        QDateTimeEdit *Field;
        QLineEdit *Line;
        std::function<bool()> Finish;
        QString Typed;
        QString Told;
    } rows[] = {{f.date, f.date->LineEdit(), [&] { return f.date->Finish(); }, QStringLiteral("31 Feb 2027"), QStringLiteral("no date")},
                {f.time, f.time->LineEdit(), [&] { return f.time->Finish(); }, QStringLiteral("25:00"), QStringLiteral("no time")}};
    for (const auto &row : rows) {
        const QDateTime before = row.Field->dateTime();
        const qsizetype told = prompt.Prompts().size();
        // Tab: told, the text stays for him to correct and the focus with it.
        TFields::Type(row.Field, row.Typed, Qt::Key_Tab);
        ASSERT_EQ(prompt.Prompts().size(), told + 1) << row.Typed.toStdString();
        EXPECT_EQ(prompt.Prompts().last().Text, row.Told);
        EXPECT_EQ(row.Line->text(), row.Typed);
        EXPECT_EQ(QApplication::focusWidget(), row.Field);
        EXPECT_EQ(row.Field->dateTime(), before);
        // OK or Enter with it still there: told again and refused.
        EXPECT_FALSE(row.Finish());
        EXPECT_EQ(prompt.Prompts().size(), told + 2);
        // Left again unchanged: the field shows its value and lets him go without a word.
        row.Field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row.Field, Qt::Key_Tab);
        QTest::qWait(1);
        EXPECT_EQ(prompt.Prompts().size(), told + 2);
        EXPECT_NE(QApplication::focusWidget(), row.Field);
        EXPECT_EQ(row.Field->dateTime(), before);
        EXPECT_NE(row.Line->text(), row.Typed);
    }
}

TEST(TypedDateTimeEdit, AFieldThatMayBeEmptyTakesAnEmptiedTextAsNoDateAndOneThatMayNotRefusesIt)
{
    TFields f;
    TScriptedPrompt prompt;
    f.date->SetEmptyAllowed(true);
    EXPECT_EQ(f.date->NullableDate(), std::optional<QDate>(QDate(2026, 12, 12)));
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.date, Qt::Key_Delete);
    EXPECT_TRUE(f.date->Finish());
    EXPECT_TRUE(f.date->IsEmpty());
    EXPECT_EQ(f.date->NullableDate(), std::nullopt);
    EXPECT_EQ(f.date->LineEdit()->text().trimmed(), QString());
    // The earliest date stands for "none" and is not a date of its own.
    TFields::Type(f.date, QStringLiteral("1/1/100"), Qt::Key_Return);
    EXPECT_TRUE(f.date->IsEmpty());
    TFields::Type(f.date, QStringLiteral("1/1/1900"), Qt::Key_Return);
    EXPECT_EQ(f.date->NullableDate(), std::optional<QDate>(QDate(1900, 1, 1)));
    const qsizetype told = prompt.Prompts().size();
    f.date->SetEmptyAllowed(false);
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.date, Qt::Key_Backspace);
    EXPECT_FALSE(f.date->Finish());
    EXPECT_EQ(prompt.Prompts().size(), told + 1);
    EXPECT_EQ(f.date->date(), QDate(1900, 1, 1));
}

// Every date and time field a client program builds is the typed one, and every calendar takes
// typing through it: a plain Qt field would take a typed date section by section again.
TEST(TypedDateTimeEdit, NoClientSourceBuildsAPlainDateOrTimeField)
{
    static const QRegularExpression plain(QStringLiteral("new\\s+Q(Date|Time|DateTime)Edit\\b|\\bQ(Date|Time|DateTime)Edit\\s+\\w+\\s*[({;]"));
    QStringList found;
    int read = 0;
    for (const char *folder : {"client", "ui", "plugins", "tools"}) {
        QDirIterator files(QStringLiteral(KESTROVA_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QLatin1String("/tests/")))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++read;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = plain.globalMatch(text); match.hasNext();)
                found << path.mid(int(qstrlen(KESTROVA_SOURCE_DIR)) + 1) + QStringLiteral(": ") + match.next().captured();
            // A calendar a date can be typed into reads it whole too.
            if (text.contains(QLatin1String("new QCalendarWidget")) && !text.contains(QLatin1String("TypedCalendar::Attach")))
                found << path.mid(int(qstrlen(KESTROVA_SOURCE_DIR)) + 1) + QStringLiteral(": a calendar without TypedCalendar::Attach");
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_EQ(found, QStringList());
}

// A date typed into a calendar is read whole, as in every date field: Enter picks that day,
// text that names none is told and picks nothing, Escape closes the field.
TEST(TypedCalendar, ADateTypedIntoTheCalendarIsReadWholeAndEnterPicksIt)
{
    QLocale::setDefault(kUs);
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 12));
    TypedCalendar::Attach(&calendar, QStringLiteral("Availability"), QStringLiteral("no date"));
    TypedCalendar::Attach(&calendar, QStringLiteral("Availability"), QStringLiteral("twice is once"));
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    auto *days = calendar.findChild<QAbstractItemView *>();
    ASSERT_NE(days, nullptr);
    TScriptedPrompt prompt;
    const struct
    {
        QString Typed;
        Qt::Key Then;
        QDate Picked;
        qsizetype Told;
    } rows[] = {{QStringLiteral("27 Feb 2027"), Qt::Key_Return, QDate(2027, 2, 27), 0},
                {QStringLiteral("3/1/2027"), Qt::Key_Enter, QDate(2027, 3, 1), 0},
                {QStringLiteral("31 Feb 2027"), Qt::Key_Return, QDate(2027, 3, 1), 1},
                {QStringLiteral("4/4/2027"), Qt::Key_Escape, QDate(2027, 3, 1), 0}};
    for (const auto &row : rows) {
        const qsizetype before = prompt.Prompts().size();
        days->setFocus();
        QTest::keyClicks(days, row.Typed.left(1));
        TTypedDateEdit *entry = TypedCalendar::Entry(&calendar);
        ASSERT_NE(entry, nullptr) << row.Typed.toStdString();
        QTest::keyClicks(entry->LineEdit(), row.Typed.mid(1));
        EXPECT_EQ(entry->LineEdit()->text(), row.Typed);
        QTest::keyClick(entry->LineEdit(), row.Then);
        EXPECT_EQ(calendar.selectedDate(), row.Picked) << row.Typed.toStdString();
        EXPECT_EQ(prompt.Prompts().size() - before, row.Told) << row.Typed.toStdString();
        if (row.Told > 0) {
            EXPECT_EQ(TypedCalendar::Entry(&calendar), entry) << "the field stays for correcting";
            QTest::keyClick(entry->LineEdit(), Qt::Key_Escape);
        }
        EXPECT_EQ(TypedCalendar::Entry(&calendar), nullptr) << row.Typed.toStdString();
    }
    EXPECT_EQ(calendar.findChildren<TTypedDateEdit *>().size(), 1);
}
