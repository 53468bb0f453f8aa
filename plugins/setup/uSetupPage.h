// What the pages of the set-up wizard share: the little they take from the wizard around them
// (ISetupPageHost), the base every page builds on with the few cursor and filter steps they all
// take on TDASetup's client tables, the roles their tree and list nodes keep keys in, the key and
// name fields of the tables they edit, and the makers of named widgets (the names tests and
// screenshots find them by).
#pragma once

#include "plugins/setup/hcRvSetupController.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class TDACDSDataTable;
class TDASetup;

namespace SetupPageKit {

inline constexpr int kIdRole = Qt::UserRole;         // the node's key
inline constexpr int kSecondRole = Qt::UserRole + 1; // a link's function, a liturgy's location
inline constexpr int kCountRole = Qt::UserRole + 2;  // a link's count

inline const QString kLocationID = QStringLiteral("PK_LocationID");
inline const QString kLocationName = QStringLiteral("LocationName");
inline const QString kLiturgyID = QStringLiteral("PK_LiturgyTemplateID");
inline const QString kLiturgyName = QStringLiteral("LiturgyTemplateName");
inline const QString kTemplateID = QStringLiteral("PK_MinistryTemplateID");
inline const QString kTemplateName = QStringLiteral("MinistryTemplateName");
inline const QString kFunctionID = QStringLiteral("PK_MinistryFunctionID");
inline const QString kFunctionName = QStringLiteral("MinistryFunctionName");
inline const QString kLinkID = QStringLiteral("PK_LinkID");
inline const QString kLinkTemplate = QStringLiteral("F_MinistryTemplateID");
inline const QString kLinkFunction = QStringLiteral("F_MinistryFunctionID");
inline const QString kLinkCount = QStringLiteral("MinistryFunctionCount");

QPushButton *Button(const QString &name, QWidget *parent);

template <class W> W *Named(const QString &name, QWidget *parent)
{
    auto *widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace SetupPageKit

// The wizard a page lives in.
class ISetupPageHost
{
public:
    // The module's data module; raises while the module is not loaded.
    virtual TDASetup &Data() const = 0;
    virtual QString Text(int number, bool emptyIfMissing = false) const = 0;
    // Re-reads the enabled state of the navigation and of every page's buttons.
    virtual void UpdateActions() = 0;

protected:
    ~ISetupPageHost() = default;
};

class TSetupPage : public QWidget
{
public:
    TSetupPage(ISetupPageHost &host, QWidget *parent);

    // Sets the texts of the labels and buttons by their numbers.
    virtual void LoadCaptions() = 0;
    // The enabled state of the page's own buttons.
    virtual void UpdateActions() = 0;

protected:
    TDASetup &Data() const { return m_host.Data(); }
    QString Text(int number, bool emptyIfMissing = false) const { return m_host.Text(number, emptyIfMissing); }
    // Runs one handler of the page under the module's guard: a failure is one Severe line at
    // location; true when it ran through.
    template <class Handler> bool Guarded(const QString &location, Handler &&handler) const
    {
        return QorGuarded(RvSetup(), location, std::forward<Handler>(handler));
    }
    // Puts the caret in a name the wizard proposed, all of it selected, so typing replaces it.
    static void FocusName(QLineEdit *edit);

    static void EditCurrent(TDACDSDataTable &t);
    static void FilterOn(TDACDSDataTable &t, const QString &field, const QString &value);
    // Every row's key and one more field, in table order, without leaving the cursor moved.
    static QList<QPair<QString, QString>> Rows(const TDACDSDataTable &t, const QString &keyField, const QString &field);
    // The key of the first row whose name is empty; empty when every row has a name.
    static QString FirstUnnamedKey(const TDACDSDataTable &t, const QString &keyField, const QString &nameField);
    static void DeleteShown(TDACDSDataTable &t);

    ISetupPageHost &m_host;
    // While the page fills its widgets, their change signals write nothing back.
    bool m_filling = false;
};
