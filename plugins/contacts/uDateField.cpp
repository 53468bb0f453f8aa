#include "plugins/contacts/uDateField.h"

#include "foundation/QorDateForm.h"

#include <QScopeGuard>

TDateField::TDateField(QWidget *parent) : TTypedDateEdit(parent)
{
    SetEmptyAllowed(true);
    SetTwoDigitYears(TypedDateTime::TwoDigitYear::NotToCome);
    SetDate(std::nullopt);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_setting && Changed)
            Changed(Date());
    });
}

std::optional<QDate> TDateField::Parse(const QString &text, const QLocale &locale, bool *ok, const QDate &today)
{
    *ok = true;
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QDate date = TypedDateTime::ReadDate(text, QorDateForm::DateFormat(locale), locale, TypedDateTime::TwoDigitYear::NotToCome, today);
    *ok = date.isValid();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void TDateField::SetDate(const std::optional<QDate> &date)
{
    m_setting = true;
    const auto done = qScopeGuard([this] { m_setting = false; });
    SetNullableDate(date);
}
