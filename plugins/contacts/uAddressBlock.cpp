#include "plugins/contacts/uAddressBlock.h"

#include "plugins/contacts/uDialogCaptions.h"

#include "dataaccess/TDACDSDataTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TAddressBlock::TAddressBlock(TFields fields, QWidget *owner, QList<QLabel *> &labels)
    : QObject(owner)
    , m_fields(std::move(fields))
    , m_street(new QPlainTextEdit(owner))
    , m_city(new QLineEdit(owner))
    , m_zip(new QLineEdit(owner))
    , m_state(new QLineEdit(owner))
    , m_phoneChoice(new QComboBox(owner))
    , m_phone(new QLineEdit(owner))
    , m_emailChoice(new QComboBox(owner))
    , m_email(new QLineEdit(owner))
{
    m_street->setObjectName(QStringLiteral("mStreet"));
    m_street->setMaximumHeight(56);
    m_city->setObjectName(QStringLiteral("edCity"));
    m_zip->setObjectName(QStringLiteral("edZip"));
    m_state->setObjectName(QStringLiteral("edState"));
    m_phoneChoice->setObjectName(QStringLiteral("btnPhoneSelect"));
    m_phone->setObjectName(QStringLiteral("edPhone"));
    m_emailChoice->setObjectName(QStringLiteral("btnEmailSelect"));
    m_email->setObjectName(QStringLiteral("edEmail"));
    m_zipField = new TTypedField(m_zip, TTypedKind::Postcode);
    m_stateField = new TTypedField(m_state, TTypedKind::State);
    m_phoneField = new TTypedField(m_phone, TTypedKind::Phone);
    for (const int number : {1267, 1264, 1265, 1266})
        m_captions << Caption(labels, number);

    connect(m_street, &QPlainTextEdit::textChanged, this, [this] { Typed(m_fields.Street, m_street->toPlainText()); });
    connect(m_city, &QLineEdit::textEdited, this, [this](const QString &text) { Typed(m_fields.City, text); });
    connect(m_zip, &QLineEdit::textEdited, this, [this] { Typed(m_fields.Zip, m_zipField->Value()); });
    connect(m_state, &QLineEdit::textEdited, this, [this] { Typed(m_fields.State, m_stateField->Value()); });
    connect(m_phone, &QLineEdit::textEdited, this, [this] { Typed(m_fields.Phones.value(m_phoneTag - 1), m_phoneField->Value()); });
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString &text) { Typed(m_fields.Emails.value(m_emailTag - 1), text); });
    connect(m_phoneChoice, &QComboBox::activated, this, [this](int index) { ChoosePhone(index + 1); });
    connect(m_emailChoice, &QComboBox::activated, this, [this](int index) { ChooseEmail(index + 1); });
}

void TAddressBlock::AddRows(QFormLayout *form) const
{
    form->addRow(m_captions[0], m_street);
    form->addRow(m_captions[1], m_city);
    auto *place = new QHBoxLayout;
    place->addWidget(m_zip);
    place->addWidget(m_captions[3]);
    place->addWidget(m_state);
    form->addRow(m_captions[2], place);
    form->addRow(m_phoneChoice, m_phone);
    form->addRow(m_emailChoice, m_email);
}

void TAddressBlock::SetChoices(const QStringList &phones, const QStringList &emails)
{
    m_phoneChoice->clear();
    m_phoneChoice->addItems(phones);
    m_phoneChoice->setCurrentIndex(m_phoneTag - 1);
    m_emailChoice->clear();
    m_emailChoice->addItems(emails);
    m_emailChoice->setCurrentIndex(m_emailTag - 1);
}

void TAddressBlock::SetSizes(const TDACDSDataTable &table)
{
    m_sizes.clear();
    for (const TDAField &field : table.GetFields())
        m_sizes << std::pair{field.Name, field.Size};
}

int TAddressBlock::Size(const QString &field) const
{
    for (const auto &[name, size] : m_sizes)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return size;
    return 0;
}

QString TAddressBlock::Text(const QString &field) const
{
    return Read ? Read(field).toString() : QString();
}

void TAddressBlock::Typed(const QString &field, const QVariant &value)
{
    if (!m_loading && Write && !field.isEmpty())
        Write(field, value);
}

void TAddressBlock::Load()
{
    m_loading = true;
    m_street->setPlainText(Text(m_fields.Street));
    m_city->setText(Text(m_fields.City));
    m_zipField->SetStored(Text(m_fields.Zip), Size(m_fields.Zip));
    m_stateField->SetStored(Text(m_fields.State), Size(m_fields.State));
    m_loading = false;
    ChoosePhone(m_phoneTag);
    ChooseEmail(m_emailTag);
}

void TAddressBlock::ChoosePhone(int tag)
{
    m_phoneTag = tag >= 1 && tag <= m_fields.Phones.size() ? tag : 1;
    m_phoneChoice->setCurrentIndex(m_phoneTag - 1);
    const QString field = m_fields.Phones.value(m_phoneTag - 1);
    m_phoneField->SetStored(Text(field), Size(field));
}

void TAddressBlock::ChooseEmail(int tag)
{
    m_emailTag = tag >= 1 && tag <= m_fields.Emails.size() ? tag : 1;
    m_emailChoice->setCurrentIndex(m_emailTag - 1);
    m_email->setText(Text(m_fields.Emails.value(m_emailTag - 1)));
}
