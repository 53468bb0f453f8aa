// The date and time fields of every client dialog and view. Qt's fields take typing section by
// section and drop digits typed over the selected section ("27 Feb" becomes "2 Feb"), so a typed
// date or time is kept as typed and read whole, in the locale's forms, when Enter is pressed, the
// field is left or its dialog's OK takes it. Text that names no date (or time) is told once and
// stays as typed, the field keeping its value; Tab goes to the next control, never to the next
// section. Arrows, the wheel and the calendar work as in any Qt field. A field shows its value
// in the one form of every date and time shown (foundation/QorDateForm.h).
#pragma once

#include "ui/UiExport.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeEdit>

#include <functional>
#include <optional>

class QCalendarWidget;

namespace TypedDateTime {

// What a field says of a text that names no date or time, by these numbers in the language
// module of each program and plug-in that has such fields.
constexpr int TextNoDate = 3052;
constexpr int TextNoTime = 3053;

// How a year of one or two digits is read: of this century (planning), or the latest year
// with those digits that gives no date after today (dates of birth).
enum class TwoDigitYear { ThisCentury, NotToCome };

// The date a typed text names: ISO, the field's format, the locale's formats, a month's name
// or short name with day and year ("27 Feb 2027", "Mar 15, 05"), or day, month and year in the
// order of the field's format with any of " ./-," between them. Invalid when it names none.
UI_EXPORT QDate ReadDate(const QString &text, const QString &format, const QLocale &locale = QLocale(),
                         TwoDigitYear twoDigits = TwoDigitYear::ThisCentury, const QDate &today = QDate::currentDate());
// The time a typed text names: "18:30", "18.30", "1830", "18", "6:30 pm", or the locale's formats.
UI_EXPORT QTime ReadTime(const QString &text, const QLocale &locale = QLocale());

} // namespace TypedDateTime

// The keys of a field being typed into: printable text, Backspace and Delete build the text
// that is read whole later.
class UI_EXPORT TTypedText
{
public:
    // True when the key was taken as typing; the line shows the text as typed.
    bool Key(QKeyEvent *event, QLineEdit &line);
    bool Typing() const { return m_typing; }
    QString Text() const { return m_text; }
    void Stop() { m_typing = false; }

private:
    bool m_typing = false;
    QString m_text;
};

// One field of either kind; TakeTyped, the one step that differs, reads a text into the value.
template <class Base>
class TTypedEdit : public Base
{
public:
    explicit TTypedEdit(QWidget *parent = nullptr);
    // The message shown when a typed text names no value of the field.
    void SetRefusal(const QString &caption, const QString &text)
    {
        m_caption = caption;
        m_refusal = text;
    }
    // Replaces that message: called with the text that was refused.
    std::function<void(const QString &typed)> Refused;
    // Takes what is typed, as Enter or a dialog's OK does: true when nothing was typed or it
    // names a value; otherwise the planner is told and the text stays.
    bool Finish() { return Take(false); }
    // Takes what is typed when it names a value, telling nothing (a close without OK, before
    // its question): false while a text that names none stays typed.
    bool TakeQuietly();
    QLineEdit *LineEdit() const { return this->lineEdit(); }

protected:
    // Sets the value the text names; false when it names none the field takes.
    virtual bool TakeTyped(const QString &text) = 0;
    // What the field shows for its value.
    QString ShownText() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // leaving: the field is being left. A text told once and left again unchanged gives way to
    // the value, so that nobody is held in a field.
    bool Take(bool leaving);
    bool Edited() const;
    // The field shows its value's text again.
    void ShowValue();
    // Runs one of Qt's own handlers with the value's text in the field, then shows again what is
    // being typed.
    template <class Handler>
    void KeepingTyped(Handler &&handler);
    // now: at once (Enter, OK); else after the focus change that asked.
    void Tell(const QString &typed, bool now);
    // The refusal Tell holds, if still untold; now: even in a window no longer shown.
    void TellPending(bool now);

    TTypedText m_typed;
    QString m_caption;
    QString m_refusal;
    // The text last told, while it stays in the field.
    std::optional<QString> m_told;
    // A refusal waiting to be told.
    std::optional<QString> m_pending;
    bool m_telling = false;
    bool m_filtering = false;
};

extern template class UI_EXPORT TTypedEdit<QDateEdit>;
extern template class UI_EXPORT TTypedEdit<QTimeEdit>;

class UI_EXPORT TTypedDateEdit : public TTypedEdit<QDateEdit>
{
public:
    explicit TTypedDateEdit(QWidget *parent = nullptr);

    // An empty field then means "no date": the earliest date stands for it and shows empty,
    // and an emptied field is taken as none.
    void SetEmptyAllowed(bool allowed);
    bool EmptyAllowed() const { return m_emptyAllowed; }
    bool IsEmpty() const { return m_emptyAllowed && date() == minimumDate(); }
    std::optional<QDate> NullableDate() const;
    void SetNullableDate(const std::optional<QDate> &date);
    void SetTwoDigitYears(TypedDateTime::TwoDigitYear rule) { m_twoDigits = rule; }
    // Opens the calendar at the typed date, the field's date, or today for an empty field.
    void OpenCalendar();

protected:
    bool TakeTyped(const QString &text) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void CalendarAtToday();

    bool m_emptyAllowed = false;
    TypedDateTime::TwoDigitYear m_twoDigits = TypedDateTime::TwoDigitYear::ThisCentury;
};

class UI_EXPORT TTypedTimeEdit : public TTypedEdit<QTimeEdit>
{
public:
    // Hours and minutes, in the one form of a time (QorDateForm).
    explicit TTypedTimeEdit(QWidget *parent = nullptr);

protected:
    bool TakeTyped(const QString &text) override;
};

// A calendar that takes a date typed into it: Qt's own entry there reads it section by section,
// so a digit or letter typed in the calendar opens the client's typed date field over it instead,
// holding what was typed. Enter picks the day the field names, as a click on it would; Escape
// closes the field and picks nothing.
namespace TypedCalendar {
// caption and refusal: what the field says of a text that names no date.
UI_EXPORT void Attach(QCalendarWidget *calendar, const QString &caption, const QString &refusal);
// The field, while it is open over the calendar; null otherwise.
UI_EXPORT TTypedDateEdit *Entry(const QCalendarWidget *calendar);
} // namespace TypedCalendar
