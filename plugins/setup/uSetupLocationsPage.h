// The wizard's second page, the locations: the list, the fields of the current one, and what
// they write into the Locations table; a removed location takes its liturgies along.
#pragma once

#include "plugins/setup/uSetupPage.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

class TSetupLocationsPage : public TSetupPage
{
public:
    TSetupLocationsPage(ISetupPageHost &host, QWidget *parent);

    void LoadCaptions() override;
    void UpdateActions() override;
    // The locations the list shows.
    int Count() const;
    // As the wizard turns to the page: the list as the table holds it, the current location in
    // the fields, its name ready for typing.
    void Enter();
    // Whether every location has a name; otherwise the user is told and the first one without
    // is shown. Raises what the table raises.
    bool NamesGiven();

    void acAddLocationExecute();
    void acRemoveLocationExecute();

private:
    void FillLocationList();
    void LocationListClick();
    void ShowLocation();
    void LocationEdited(const QString &field, const QString &value);
    void RemoveLiturgyFromLocation(const QString &locationId);

    QLabel *m_lblLocations = nullptr;
    QListWidget *m_lstLocations = nullptr;
    QPushButton *m_btnAddLocation = nullptr;
    QPushButton *m_btnRemoveLocation = nullptr;
    QLabel *m_lblLocationFields[6] = {};
    QLineEdit *m_edLocationName = nullptr;
    QPlainTextEdit *m_memLocationAddress = nullptr;
    QLineEdit *m_edPhone1 = nullptr;
    QLineEdit *m_edFax = nullptr;
    QLineEdit *m_edEMail = nullptr;
    QLineEdit *m_edWeb = nullptr;
};
