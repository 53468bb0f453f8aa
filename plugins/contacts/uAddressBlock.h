// The address of the contact and the family dialogs, built once for both: street, city, postcode
// and state, a phone and an e-mail address each with the chooser of its field, under the same
// object names and with the same typing rules (TTypedField). The dialog says which fields of its
// row they are, reads and writes the row, and places the rows in its form.
#pragma once

#include "plugins/contacts/uTypedField.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDACDSDataTable;

class TAddressBlock : public QObject
{
public:
    struct TFields
    {
        QString Street;
        QString City;
        QString Zip;
        QString State;
        // By the chooser's order: its first entry is tag 1.
        QStringList Phones;
        QStringList Emails;
    };

    // The editors belong to owner; the labels it makes go into labels, each with its text number.
    TAddressBlock(TFields fields, QWidget *owner, QList<QLabel *> &labels);

    // The rows: street, city, postcode with the state, the phone and the e-mail address.
    void AddRows(QFormLayout *form) const;

    // The row the block shows and writes; a write may throw (the dialog logs it).
    std::function<QVariant(const QString &field)> Read;
    std::function<void(const QString &field, const QVariant &value)> Write;

    // The captions of the two choosers, in the order of the fields.
    void SetChoices(const QStringList &phones, const QStringList &emails);
    // The field sizes of the row's table give the longest text each editor takes.
    void SetSizes(const TDACDSDataTable &table);
    // Shows what the row holds, keeping the phone and e-mail fields chosen.
    void Load();
    // Tags from 1, as the chooser's entries: the editor then shows and writes that field.
    void ChoosePhone(int tag);
    void ChooseEmail(int tag);
    int PhoneTag() const { return m_phoneTag; }
    int EmailTag() const { return m_emailTag; }

    QPlainTextEdit *Street() const { return m_street; }
    QLineEdit *City() const { return m_city; }
    QLineEdit *Zip() const { return m_zip; }
    QLineEdit *State() const { return m_state; }
    QLineEdit *Phone() const { return m_phone; }
    QLineEdit *Email() const { return m_email; }

private:
    int Size(const QString &field) const;
    QString Text(const QString &field) const;
    void Typed(const QString &field, const QVariant &value);

    TFields m_fields;
    QList<std::pair<QString, int>> m_sizes;
    bool m_loading = false;
    int m_phoneTag = 1;
    int m_emailTag = 1;
    QList<QLabel *> m_captions; // street, city, zip, state
    QPlainTextEdit *m_street;
    QLineEdit *m_city;
    QLineEdit *m_zip;
    QLineEdit *m_state;
    QComboBox *m_phoneChoice;
    QLineEdit *m_phone;
    QComboBox *m_emailChoice;
    QLineEdit *m_email;
    TTypedField *m_zipField;
    TTypedField *m_stateField;
    TTypedField *m_phoneField;
};
