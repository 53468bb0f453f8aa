// The phone, postcode and state edits of the contact and family dialogs. They store what is
// typed, within the field's size: letters, digits, blanks and + ( ) - . / ("+47 22 33 44 55",
// "01 555 0101", "D02 X285", "Bayern"). Only a value in a US short form is stored in its US
// form: ten digits of a US number as "(555) 123-4567", two letters as a state's capitals. A
// stored value is shown as stored and stays so unless it is typed over.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

enum class TTypedKind { Phone, Postcode, State };

class TTypedField : public QObject
{
public:
    // The longest text when the table names no size.
    static constexpr int kDefaultSize = 32;

    // Watches the edit; it belongs to the edit.
    TTypedField(QLineEdit *edit, TTypedKind kind);

    // Shows a stored value unchanged; size is the field's (0: kDefaultSize).
    void SetStored(const QString &value, int size);
    // What the field holds for storing.
    QString Value() const;
    // The value to store for a typed text of the kind.
    static QString StoredForm(TTypedKind kind, const QString &typed);

private:
    QLineEdit *m_edit;
    TTypedKind m_kind;
};
