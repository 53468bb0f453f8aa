// A date of birth as the contact dialog takes it: the client's typed date field, which may be
// empty ("no date", apart from every real date), reads a two-digit year as the latest such year
// that is not to come, and shows the one form of every date shown (QorDateForm). Typed in that
// form, as an ISO date or with the month's name, or picked from its calendar, which opens at the
// typed date or today. Text that is not a date is refused with a message and stays as typed.
#pragma once

#include "ui/uTypedDateTimeEdit.h"

#include <QDate>
#include <QLocale>

#include <functional>
#include <optional>

class QCalendarWidget;

class TDateField : public TTypedDateEdit
{
public:
    explicit TDateField(QWidget *parent = nullptr);

    // Shows the date (none: the empty field); tells no one.
    void SetDate(const std::optional<QDate> &date);
    std::optional<QDate> Date() const { return NullableDate(); }
    QLineEdit *Edit() const { return LineEdit(); }
    QCalendarWidget *Calendar() const { return calendarWidget(); }
    // Takes what is typed, as leaving the field does (for an OK pressed while typing); false
    // when the text is refused.
    bool Commit() { return Finish(); }

    // A date the user typed or picked; none when the field was emptied.
    std::function<void(const std::optional<QDate> &date)> Changed;

    // Reads a typed date; nothing when the text is not a date. Empty text is "no date" (ok).
    // A two-digit year gives no date after today.
    static std::optional<QDate> Parse(const QString &text, const QLocale &locale, bool *ok, const QDate &today = QDate::currentDate());

private:
    bool m_setting = false;
};
