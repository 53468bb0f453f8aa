#include "plugins/contacts/uTypedField.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// A sign no phone number, postcode or state has (";", "*", "#") is not taken.
const QRegularExpression kTyped(QStringLiteral("[\\p{L}\\p{M}\\d +()./-]*"));
// A US number: ten digits with an area code that starts with 2 to 9.
const QRegularExpression kUsPhone(QStringLiteral("^([2-9]\\d\\d)(\\d{3})(\\d{4})$"));
const QRegularExpression kUsState(QStringLiteral("^[A-Za-z]{2}$"));

} // namespace

TTypedField::TTypedField(QLineEdit *edit, TTypedKind kind) : QObject(edit), m_edit(edit), m_kind(kind)
{
    m_edit->setValidator(new QRegularExpressionValidator(kTyped, m_edit));
    m_edit->setMaxLength(kDefaultSize);
    // What was typed shows in the form it is stored in once the field is left.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (m_edit->isModified() && Value() != m_edit->text())
            m_edit->setText(Value());
    });
}

QString TTypedField::StoredForm(TTypedKind kind, const QString &typed)
{
    switch (kind) {
    case TTypedKind::Phone:
        if (const QRegularExpressionMatch us = kUsPhone.match(typed); us.hasMatch())
            return QStringLiteral("(%1) %2-%3").arg(us.captured(1), us.captured(2), us.captured(3));
        break;
    case TTypedKind::State:
        if (kUsState.match(typed).hasMatch())
            return typed.toUpper();
        break;
    case TTypedKind::Postcode:
        break;
    }
    return typed;
}

void TTypedField::SetStored(const QString &value, int size)
{
    // Never shorter than what is stored: showing it must not cut it.
    m_edit->setMaxLength(qMax(size > 0 ? size : kDefaultSize, int(value.size())));
    m_edit->setText(value);
}

QString TTypedField::Value() const
{
    return m_edit->isModified() ? StoredForm(m_kind, m_edit->text()) : m_edit->text();
}
