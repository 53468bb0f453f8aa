#include "plugins/setup/uSetupLocationsPage.h"

#include "plugins/setup/uDASetup.h"
#include "plugins/setup/uSetupRules.h"

#include "ui/PromptService.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace SetupPageKit;
using namespace SetupRules;

TSetupLocationsPage::TSetupLocationsPage(ISetupPageHost &host, QWidget *parent) : TSetupPage(host, parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 8);
    m_lblLocations = Named<QLabel>(QStringLiteral("lblLocations"), this);
    m_lstLocations = Named<QListWidget>(QStringLiteral("lstLocations"), this);
    m_btnAddLocation = Button(QStringLiteral("btnAddLocation"), this);
    m_btnRemoveLocation = Button(QStringLiteral("btnRemoveLocation"), this);
    auto *fields = new QFormLayout;
    const QStringList names = {QStringLiteral("lblLocationName"), QStringLiteral("lblLocationAddress"),
                               QStringLiteral("lblLocationPhone1"), QStringLiteral("lblLocationFax"),
                               QStringLiteral("lblLocationEMail"), QStringLiteral("lblLocationWeb")};
    for (int i = 0; i < 6; ++i)
        m_lblLocationFields[i] = Named<QLabel>(names[i], this);
    m_edLocationName = Named<QLineEdit>(QStringLiteral("edLocationName"), this);
    m_edLocationName->setMaxLength(75);
    m_memLocationAddress = Named<QPlainTextEdit>(QStringLiteral("memLocationAddress"), this);
    m_memLocationAddress->setMaximumHeight(70);
    m_edPhone1 = Named<QLineEdit>(QStringLiteral("edLocationPhone1"), this);
    m_edFax = Named<QLineEdit>(QStringLiteral("edLocationFax"), this);
    m_edEMail = Named<QLineEdit>(QStringLiteral("edLocationEMail"), this);
    m_edWeb = Named<QLineEdit>(QStringLiteral("edLocationWeb"), this);
    fields->addRow(m_lblLocationFields[0], m_edLocationName);
    fields->addRow(m_lblLocationFields[1], m_memLocationAddress);
    fields->addRow(m_lblLocationFields[2], m_edPhone1);
    fields->addRow(m_lblLocationFields[3], m_edFax);
    fields->addRow(m_lblLocationFields[4], m_edEMail);
    fields->addRow(m_lblLocationFields[5], m_edWeb);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAddLocation);
    buttons->addWidget(m_btnRemoveLocation);
    buttons->addStretch();
    grid->addWidget(m_lblLocations, 0, 0);
    grid->addWidget(m_lstLocations, 1, 0);
    grid->addLayout(buttons, 2, 0);
    grid->addLayout(fields, 1, 1, 2, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    connect(m_lstLocations, &QListWidget::itemClicked, this, [this] { LocationListClick(); });
    connect(m_lstLocations, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            LocationListClick();
    });
    connect(m_btnAddLocation, &QPushButton::clicked, this, [this] { acAddLocationExecute(); });
    connect(m_btnRemoveLocation, &QPushButton::clicked, this, [this] { acRemoveLocationExecute(); });
    connect(m_edLocationName, &QLineEdit::textEdited, this, [this](const QString &text) {
        LocationEdited(kLocationName, text);
        if (QListWidgetItem *item = m_lstLocations->currentItem())
            item->setText(text);
    });
    connect(m_memLocationAddress, &QPlainTextEdit::textChanged, this,
            [this] { LocationEdited(QStringLiteral("LocationAddress"), m_memLocationAddress->toPlainText()); });
    const QList<QPair<QLineEdit *, QString>> bound = {{m_edPhone1, QStringLiteral("LocationPhone1")},
                                                      {m_edFax, QStringLiteral("LocationFax")},
                                                      {m_edEMail, QStringLiteral("LocationEMail")},
                                                      {m_edWeb, QStringLiteral("LocationWeb")}};
    for (const auto &[edit, field] : bound) {
        const QString name = field;
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) { LocationEdited(name, text); });
    }
}

void TSetupLocationsPage::LoadCaptions()
{
    m_lblLocations->setText(Text(1020));
    m_btnAddLocation->setText(Text(1021));
    m_btnRemoveLocation->setText(Text(1022));
    for (int i = 0; i < 6; ++i)
        m_lblLocationFields[i]->setText(Text(1023 + i));
}

void TSetupLocationsPage::UpdateActions()
{
    m_btnRemoveLocation->setEnabled(m_lstLocations->currentItem() != nullptr);
}

int TSetupLocationsPage::Count() const
{
    return m_lstLocations->count();
}

void TSetupLocationsPage::Enter()
{
    FillLocationList();
    LocationListClick();
    if (m_edLocationName->isVisible())
        FocusName(m_edLocationName);
}

bool TSetupLocationsPage::NamesGiven()
{
    TDACDSDataTable &t = Data().Locations;
    t.PostIfEditing();
    const QString unnamed = FirstUnnamedKey(t, kLocationID, kLocationName);
    if (unnamed.isEmpty())
        return true;
    ShowMessage(this, QMessageBox::Warning, Text(1220), Text(1221));
    for (int i = 0; i < m_lstLocations->count(); ++i)
        if (m_lstLocations->item(i)->data(kIdRole).toString() == unnamed)
            m_lstLocations->setCurrentRow(i);
    LocationListClick();
    FocusName(m_edLocationName);
    return false;
}

void TSetupLocationsPage::FillLocationList()
{
    const bool filled = Guarded(QStringLiteral("HYVisualPluginShow"), [&] {
        TDACDSDataTable &t = Data().Locations;
        t.PostIfEditing();
        // After a removal the cursor may stand past the last row: then the first is current.
        const QString current = t.Eof() ? QString() : t.AsString(kLocationID);
        m_filling = true;
        m_lstLocations->clear();
        int select = -1;
        for (const auto &[id, name] : Rows(t, kLocationID, kLocationName)) {
            auto *item = new QListWidgetItem(name, m_lstLocations);
            item->setData(kIdRole, id);
            if (id == current)
                select = m_lstLocations->count() - 1;
        }
        if (select < 0 || !t.Locate(kLocationID, current)) {
            t.First();
            select = m_lstLocations->count() > 0 ? 0 : -1;
        }
        m_lstLocations->setCurrentRow(select);
        m_filling = false;
    });
    if (!filled)
        m_filling = false;
    m_host.UpdateActions();
}

void TSetupLocationsPage::LocationListClick()
{
    Guarded(QStringLiteral("lbLocationsClick"), [&] {
        TDACDSDataTable &t = Data().Locations;
        if (t.GetState() == TDATableState::dsEdit)
            t.Post();
        if (m_lstLocations->count() == 0)
            return;
        if (m_lstLocations->currentRow() < 0) {
            m_filling = true;
            m_lstLocations->setCurrentRow(0);
            m_filling = false;
        }
        t.Locate(kLocationID, m_lstLocations->currentItem()->data(kIdRole));
        ShowLocation();
    });
    m_host.UpdateActions();
}

void TSetupLocationsPage::ShowLocation()
{
    const TDACDSDataTable &t = Data().Locations;
    m_filling = true;
    m_edLocationName->setText(t.AsString(kLocationName));
    m_memLocationAddress->setPlainText(t.AsString(QStringLiteral("LocationAddress")));
    m_edPhone1->setText(t.AsString(QStringLiteral("LocationPhone1")));
    m_edFax->setText(t.AsString(QStringLiteral("LocationFax")));
    m_edEMail->setText(t.AsString(QStringLiteral("LocationEMail")));
    m_edWeb->setText(t.AsString(QStringLiteral("LocationWeb")));
    m_filling = false;
}

void TSetupLocationsPage::LocationEdited(const QString &field, const QString &value)
{
    if (m_filling)
        return;
    Guarded(field, [&] {
        TDACDSDataTable &t = Data().Locations;
        if (!m_lstLocations->currentItem() || t.GetRecordCount() == 0)
            return;
        EditCurrent(t);
        t.SetValue(field, value);
    });
}

void TSetupLocationsPage::acAddLocationExecute()
{
    Guarded(QStringLiteral("acAddLocationExecute"), [&] {
        TDACDSDataTable &t = Data().Locations;
        t.PostIfEditing();
        t.Insert();
        t.SetValue(kLocationName, NewLocationName(Text(1506), m_lstLocations->count()));
        t.Post();
        FillLocationList();
        ShowLocation();
        FocusName(m_edLocationName);
    });
    m_host.UpdateActions();
}

void TSetupLocationsPage::acRemoveLocationExecute()
{
    Guarded(QStringLiteral("acRemoveLocationExecute"), [&] {
        QListWidgetItem *item = m_lstLocations->currentItem();
        if (!item)
            return;
        if (Prompt().Ask(this, QMessageBox::Warning, Text(1202), Text(1201), QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) != QMessageBox::Yes)
            return;
        TDACDSDataTable &t = Data().Locations;
        if (t.IsEditing())
            t.Cancel();
        const QString id = item->data(kIdRole).toString();
        RemoveLiturgyFromLocation(id);
        if (t.Locate(kLocationID, id))
            t.Delete();
        FillLocationList();
        if (m_lstLocations->count() == 0)
            acAddLocationExecute(); // there is always one location
        else
            LocationListClick();
    });
    m_host.UpdateActions();
}

void TSetupLocationsPage::RemoveLiturgyFromLocation(const QString &locationId)
{
    const bool removed = Guarded(QStringLiteral("RemoveLiturgyFromLocation"), [&] {
        TDACDSDataTable &t = Data().LiturgyTemplates;
        t.PostIfEditing();
        FilterOn(t, QStringLiteral("F_LocationID"), locationId);
        DeleteShown(t);
        t.ClearFilter();
    });
    if (!removed)
        Data().LiturgyTemplates.ClearFilter();
}
