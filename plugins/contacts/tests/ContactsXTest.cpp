// The contact dialog and the import wizard as a user works them: on a private X server without a
// window manager, with mouse clicks and keys sent through the X server (xdotool), against one
// real server for the program. A picture of the screen per step stays under the build tree.
#include "plugins/contacts/hcRvContactsController.h"
#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/ufContactDialog.h"
#include "plugins/contacts/ufFamilyDlg.h"
#include "plugins/contacts/ufGroups.h"
#include "plugins/contacts/ufImportWizard.h"

#include "testsupport/StandInHost.h"
#include "testsupport/QtPrinters.h"
#include "plugins/contacts/tests/ContactsServerSuite.h"
#include "testsupport/TestFiles.h"
#include "testsupport/Wait.h"
#include "testsupport/XGridWalk.h"
#include "testsupport/XServer.h"

#include "ui/uFocusPanes.h"
#include "ui/GridCursor.h"
#include "ui/PromptService.h"
#include "foundation/QorDateForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractSpinBox>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kestrova::test;
using namespace std::chrono_literals;

namespace {

// Longer than any answer of the widgets to a click or a key takes.
constexpr auto kLimit = 5s;

QPoint Middle(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

class ContactsX : public ContactsServerSuite
{
protected:
    static void SetUpTestSuite()
    {
        StartSuite();
    }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        if (!server->db.available())
            GTEST_SKIP();
        ASSERT_NE(XServer::Instance(), nullptr);
        ConnectAdministrator(host);
        controller.ModuleCreate();
        controller.SetHost(&host);
    }
    void TearDown() override
    {
        controller.SetHost(nullptr);
        controller.ModuleDestroy();
    }

    const XServer &X() const { return *XServer::Instance(); }
    // The window as the screen shows it, once it shows what the widgets hold.
    void Picture(QWidget *window, const QString &what) { EXPECT_TRUE(pictures.TakeOf(window, what)) << what.toStdString(); }
    QString Scalar(const QString &sql) { return server->db.scalar(QStringLiteral("SET search_path=dbo; ") + sql); }

    TStandInHost host{THostPart::Reports};
    TRvContactsController controller;
    TestPictures pictures;
};

// A click on 15 December and two Right arrows show the 17th as picked: "Not available" marks
// the 17th, and the keys stay with the days, so Shift+Right twice adds the 18th and 19th; Left
// and "Available again" free the 18th.
// A date of birth typed with a two-digit year is the latest such year that is not to come.
TEST_F(ContactsX, TheAvailabilityButtonsMarkTheDaysPickedWithKeysAndATwoDigitYearIsRecent)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    controller.Data().DAContactList().Open();
    controller.Data().RunContactDialog = [&](const QString &contact, bool isNew) {
        TfContactDlg dialog(controller.Data(), controller);
        dialog.Load(contact, isNew);
        EXPECT_TRUE(XServer::ShowActive(&dialog));
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edFullname"));
        auto *born = dialog.findChild<QLineEdit *>(QStringLiteral("dtDOB"));
        auto *calendar = dialog.findChild<QCalendarWidget *>(QStringLiteral("DNAvail"));
        auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        auto *away = dialog.findChild<QPushButton *>(QStringLiteral("btnUnAvailiable"));
        auto *back = dialog.findChild<QPushButton *>(QStringLiteral("btnAvailiable"));
        auto *marked = dialog.findChild<QListWidget *>(QStringLiteral("lstDays"));
        QWidget *ok = dialog.findChild<QToolBar *>()->widgetForAction(dialog.acClose());
        const auto typeInto = [&](QLineEdit *edit, const QString &text) {
            EXPECT_TRUE(X().Click(Middle(edit)));
            EXPECT_TRUE(WaitFor([&] { return edit->hasFocus(); }, kLimit)) << edit->objectName().toStdString();
            EXPECT_TRUE(X().Key(QStringLiteral("ctrl+a")));
            EXPECT_TRUE(X().Type(text));
            EXPECT_TRUE(WaitFor([&] { return edit->text() == text; }, kLimit)) << edit->text().toStdString();
        };
        typeInto(name, QStringLiteral("Kay Keyed"));
        typeInto(born, QStringLiteral("3/15/05"));

        calendar->setCurrentPage(2027, 12);
        QPoint fifteenth;
        for (int row = 1; row < days->model()->rowCount(); ++row)
            for (int column = 1; column < days->model()->columnCount(); ++column)
                if (days->model()->index(row, column).data().toInt() == 15) // only once on a month's page
                    fifteenth = days->viewport()->mapToGlobal(days->visualRect(days->model()->index(row, column)).center());
        const auto picked = [&](const QList<QDate> &expected) { return WaitFor([&] { return dialog.SelectedDays() == expected; }, kLimit); };
        // The days the list beside the calendar shows as marked, by their day of December.
        const auto shownAway = [&](const QList<int> &expected) {
            const auto shown = [&] {
                QList<int> listed;
                for (int i = 0; i < marked->count(); ++i)
                    listed << QLocale().toDate(marked->item(i)->text(), QorDateForm::DateFormat()).day();
                return listed;
            };
            const bool done = WaitFor([&] { return shown() == expected; }, kLimit);
            EXPECT_EQ(shown(), expected);
            return done;
        };
        EXPECT_TRUE(X().Click(fifteenth));
        EXPECT_TRUE(picked({QDate(2027, 12, 15)}));
        EXPECT_TRUE(X().Key(QStringLiteral("Right")));
        EXPECT_TRUE(X().Key(QStringLiteral("Right")));
        EXPECT_TRUE(picked({QDate(2027, 12, 17)})) << "two Right arrows from the 15th";
        EXPECT_EQ(calendar->selectedDate(), QDate(2027, 12, 17));
        Picture(&dialog, QStringLiteral("17th-picked-by-keys"));
        EXPECT_TRUE(X().Click(Middle(away)));
        EXPECT_TRUE(shownAway({17}));
        Picture(&dialog, QStringLiteral("17th-marked"));
        // The keys go on where they were: the click on the button leaves them with the days.
        EXPECT_TRUE(days->hasFocus());
        EXPECT_TRUE(X().Key(QStringLiteral("shift+Right")));
        EXPECT_TRUE(X().Key(QStringLiteral("shift+Right")));
        EXPECT_TRUE(picked({QDate(2027, 12, 17), QDate(2027, 12, 18), QDate(2027, 12, 19)})) << "Shift extends from the 17th";
        Picture(&dialog, QStringLiteral("17th-to-19th-picked-by-shift"));
        EXPECT_TRUE(X().Click(Middle(away)));
        EXPECT_TRUE(shownAway({17, 18, 19}));
        EXPECT_TRUE(X().Key(QStringLiteral("Left")));
        EXPECT_TRUE(picked({QDate(2027, 12, 18)}));
        EXPECT_TRUE(X().Click(Middle(back)));
        EXPECT_TRUE(shownAway({17, 19}));
        Picture(&dialog, QStringLiteral("18th-freed"));

        EXPECT_TRUE(X().Click(Middle(ok)));
        EXPECT_TRUE(WaitFor([&] { return dialog.ModalResult() != TModalResult::None; }, kLimit));
        return dialog.ModalResult();
    };
    TScriptedPrompt prompt;
    ASSERT_TRUE(controller.Data().NewContact()) << host.Log.join('\n').toStdString();
    EXPECT_TRUE(prompt.Prompts().isEmpty());
    const QString key = Scalar(QStringLiteral("SELECT PK_ContactID FROM tblContacts WHERE LastName = 'Keyed'"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(to_char(UnavailiableDate, 'MM-DD'), ',' ORDER BY UnavailiableDate) "
                                    "FROM tblUnAvailiabillity WHERE F_ContactID = '%1'").arg(key)),
              QStringLiteral("12-17,12-19"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_char(DateOfBirth, 'YYYY-MM-DD') FROM tblContacts WHERE PK_ContactID = '%1'").arg(key)),
              QStringLiteral("2005-03-15"));
}

// What a user types into the masked fields of the contact and the family dialog is stored as
// typed, within the field's size: only ten digits of a US number and the two letters of a state
// take their US form, which the field shows once it is left. The masked fields are the ones the
// dialogs have (an edit with a validator or an input mask, the date's own spin box aside); every one
// of them has its rows here.
TEST_F(ContactsX, WhatIsTypedIntoAMaskedFieldIsStoredAsTypedInBothDialogs)
{
    struct Typed
    {
        const char *Text;
        const char *Stored;
    };
    const QMap<QString, QList<Typed>> rows = {
        {QStringLiteral("edPhone"),
         {{"01 555 0101", "01 555 0101"}, {"5551234567", "(555) 123-4567"}, {"+47 22 33 44 55", "+47 22 33 44 55"}, {"0171/555-01.01", "0171/555-01.01"}}},
        {QStringLiteral("edState"), {{"Bayern", "Bayern"}, {"ny", "NY"}, {"Baden-Wuerttemberg", "Baden-Wuerttemberg"}, {"N.S.W.", "N.S.W."}}},
        {QStringLiteral("edZip"), {{"D02 X285", "D02 X285"}, {"12345 - 6789", "12345 - 6789"}, {"SW1A 1AA", "SW1A 1AA"}, {"1010", "1010"}}}};
    struct Dialog
    {
        const char *Name;
        QMap<QString, QString> Columns; // by the editor's name
    };
    const QList<Dialog> dialogs = {
        {"contact", {{QStringLiteral("edPhone"), QStringLiteral("phone1")}, {QStringLiteral("edState"), QStringLiteral("state")},
                     {QStringLiteral("edZip"), QStringLiteral("zip")}}},
        {"family", {{QStringLiteral("edPhone"), QStringLiteral("FamilyPhone1")}, {QStringLiteral("edState"), QStringLiteral("FamilyState")},
                    {QStringLiteral("edZip"), QStringLiteral("FamilyZip")}}}};
    const auto typeInto = [&](QLineEdit *edit, const QString &text) {
        EXPECT_TRUE(X().Click(Middle(edit)));
        EXPECT_TRUE(WaitFor([&] { return edit->hasFocus(); }, kLimit)) << edit->objectName().toStdString();
        EXPECT_TRUE(X().Key(QStringLiteral("ctrl+a")));
        EXPECT_TRUE(X().Type(text));
        EXPECT_TRUE(WaitFor([&] { return edit->text() == text; }, kLimit)) << edit->text().toStdString() << " for " << text.toStdString();
    };
    // Types the row into every masked field of the dialog, leaves the last one for the name and
    // answers what each field shows then; OK is clicked after that.
    const auto typeRow = [&](TfBaseDialog &dialog, QLineEdit *name, const QString &person, int row, QMap<QString, QString> &shown) {
        EXPECT_TRUE(XServer::ShowActive(&dialog));
        typeInto(name, person);
        QStringList masked;
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            if ((edit->validator() || !edit->inputMask().isEmpty()) && !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                masked << edit->objectName();
        masked.sort();
        EXPECT_EQ(masked, rows.keys()) << "every masked field needs its rows";
        for (const QString &field : masked)
            if (rows.contains(field))
                typeInto(dialog.findChild<QLineEdit *>(field), QString::fromUtf8(rows[field][row].Text));
        EXPECT_TRUE(X().Click(Middle(name)));
        EXPECT_TRUE(WaitFor([&] { return name->hasFocus(); }, kLimit));
        for (const QString &field : masked)
            shown[field] = dialog.findChild<QLineEdit *>(field)->text();
        Picture(&dialog, QStringLiteral("%1-row-%2").arg(dialog.objectName()).arg(row));
    };
    const auto clickOk = [&](TfBaseDialog &dialog, QAction *ok) {
        EXPECT_TRUE(X().Click(Middle(dialog.findChild<QToolBar *>()->widgetForAction(ok))));
        EXPECT_TRUE(WaitFor([&] { return dialog.ModalResult() != TModalResult::None; }, kLimit));
        return dialog.ModalResult();
    };
    TScriptedPrompt prompt;
    controller.Data().DAContactList().Open();
    controller.Data().DAFamilyList().Open();
    ASSERT_FALSE(rows.isEmpty());
    for (int row = 0; row < rows.value(0).size(); ++row)
        for (const Dialog &d : dialogs) {
            SCOPED_TRACE(std::string(d.Name) + " row " + std::to_string(row));
            const QString person = QStringLiteral("Typed%1%2").arg(QString::fromLatin1(d.Name)).arg(row);
            QMap<QString, QString> shown;
            QString stored;
            if (QLatin1String(d.Name) == QLatin1String("contact")) {
                controller.Data().RunContactDialog = [&](const QString &contact, bool isNew) {
                    TfContactDlg dialog(controller.Data(), controller);
                    dialog.Load(contact, isNew);
                    typeRow(dialog, dialog.findChild<QLineEdit *>(QStringLiteral("edFullname")), QStringLiteral("Ann ") + person, row, shown);
                    return clickOk(dialog, dialog.acClose());
                };
                ASSERT_TRUE(controller.Data().NewContact()) << host.Log.join('\n').toStdString();
            } else {
                controller.Data().RunFamilyDialog = [&](int mode) {
                    TfFamilyDlg dialog(controller.Data(), controller);
                    dialog.Prepare(mode);
                    typeRow(dialog, dialog.findChild<QLineEdit *>(QStringLiteral("edFullName")), person, row, shown);
                    return clickOk(dialog, dialog.acClose());
                };
                controller.Data().NewFamily();
            }
            for (auto column = d.Columns.cbegin(); column != d.Columns.cend(); ++column) {
                const QString expected = QString::fromUtf8(rows[column.key()][row].Stored);
                const QString sql = QLatin1String(d.Name) == QLatin1String("contact")
                                        ? QStringLiteral("SELECT %1 FROM tblContacts WHERE LastName = '%2'")
                                        : QStringLiteral("SELECT %1 FROM tblFamilies WHERE FamilyName = '%2'");
                EXPECT_EQ(Scalar(sql.arg(column.value(), person)), expected) << column.key().toStdString();
                EXPECT_EQ(shown.value(column.key()), expected) << column.key().toStdString() << " as the field shows it once left";
            }
        }
    EXPECT_TRUE(prompt.Prompts().isEmpty());
}

// The file box takes a typed path: Return on a missing file shows a message box, answered with
// a click on its OK, after which the file box holds the keys with the name picked, so the next name
// typed replaces it; Return on a .csv loads its columns.
TEST_F(ContactsX, ATypedFileNameIsCheckedAndAFileThatFitsIsLoaded)
{
    QTemporaryDir files;
    const QString people = QDir(files.path()).filePath(QStringLiteral("people.csv"));
    ASSERT_TRUE(WriteFile(people, "FirstName,LastName,Zip\nAnn,Lee,12345\nBob,Kay,54321\n"));
    TfImport wizard(controller);
    wizard.SetTexts();
    ASSERT_TRUE(XServer::ShowActive(&wizard));
    QLineEdit *box = wizard.btnEdFilename;
    // Every message box shown meanwhile: its text, then a click on its button through X.
    QStringList told;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *message = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!message || !message->isVisible() || message->buttons().isEmpty())
            return;
        answer.stop();
        told << message->text();
        Picture(message, QStringLiteral("told"));
        EXPECT_TRUE(X().Click(Middle(message->buttons().first())));
        answer.start();
    });
    answer.start();
    const auto typePath = [&](const QString &path) {
        EXPECT_TRUE(X().Type(path));
        EXPECT_TRUE(WaitFor([&] { return box->text() == path; }, kLimit)) << box->text().toStdString();
        EXPECT_TRUE(X().Key(QStringLiteral("Return")));
    };
    const QString missing = QDir(files.path()).filePath(QStringLiteral("nobody.csv"));
    EXPECT_TRUE(X().Click(Middle(box)));
    EXPECT_TRUE(WaitFor([&] { return box->hasFocus(); }, kLimit));
    typePath(missing);
    EXPECT_TRUE(WaitFor([&] { return told.size() == 1 && !QApplication::activeModalWidget(); }, kLimit));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("does not exist"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(missing)));
    EXPECT_FALSE(wizard.acNext->isEnabled());
    // The box hands the keyboard back to the wizard as it closes (no window manager does), so
    // the keys reach the file box wherever the pointer stands.
    EXPECT_TRUE(X().MoveTo(QPoint(1, 1)));
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &wizard; }, kLimit));
    EXPECT_EQ(wizard.focusWidget(), box);
    EXPECT_EQ(box->selectedText(), missing);
    Picture(&wizard, QStringLiteral("missing-file-picked"));

    typePath(people);
    EXPECT_TRUE(WaitFor([&] { return wizard.acNext->isEnabled(); }, kLimit));
    Picture(&wizard, QStringLiteral("csv-loaded"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(wizard.cxlvImportFields->topLevelItemCount(), 3);
}

// Every grid of the module's dialogs, found in them on each of their pages and steps: the
// contact dialog's, the family dialog's members, the group and function pickers and the import
// wizard's columns and fields. Each is walked through the X server with every key that moves its
// current row where it has rows to walk, its highlight, current row and table cursor agreeing
// after each; and Ctrl+Tab, F6 and the other keys that leave a grid take the keyboard out of
// every one, as in the main window.
TEST_F(ContactsX, EveryGridOfTheDialogsIsWalkedAndEveryKeyThatLeavesAGridLeavesIt)
{
    // As the host does at its start.
    GridCursor::Install();
    TFocusPanes::Install();
    server->db.exec(QStringLiteral(
        "SET search_path=dbo;"
        "INSERT INTO tblFamilies (PK_FamilyID, FamilyName) VALUES ('{FA000000-0000-0000-0000-0000000000A1}', 'Walker') ON CONFLICT DO NOTHING;"
        "INSERT INTO tblContacts (PK_ContactID, FirstName, LastName, F_FamilyID, FlagContact) SELECT "
        "  '{C0000000-0000-0000-0000-0000000000A' || n || '}', 'Pat' || n, 'Walker', '{FA000000-0000-0000-0000-0000000000A1}', 1 "
        "  FROM generate_series(1, 4) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblMinistryFunctions (PK_MinistryFunctionID, MinistryFunctionName, SortIndex) SELECT "
        "  '{F0000000-0000-0000-0000-0000000000A' || n || '}', 'Walk function ' || n, 20 + n FROM generate_series(1, 4) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblGroups (PK_GroupID, GroupName, F_ParentGroupID) SELECT '{6A000000-0000-0000-0000-0000000000A' || n || '}', "
        "  'Walk group ' || n, '{00000000-0000-0000-0000-000000000000}' FROM generate_series(1, 4) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblLocations (PK_LocationID, LocationName, SortIndex) VALUES ('{10000000-0000-0000-0000-0000000000A1}', 'Walk chapel', 20) "
        "  ON CONFLICT DO NOTHING;"
        "INSERT INTO tblLiturgyTemplates (PK_LiturgyTemplateID, LiturgyTemplateName, F_LocationID, LiturgyIndex) SELECT "
        "  '{7E000000-0000-0000-0000-0000000000A' || n || '}', 'Walk liturgy ' || n, '{10000000-0000-0000-0000-0000000000A1}', 20 + n "
        "  FROM generate_series(1, 4) n ON CONFLICT DO NOTHING;"));
    TScriptedPrompt prompt;
    TGridWalks walks;
    QSet<QAbstractItemView *> done;
    QStringList dialogs;
    controller.Data().DAContactList().Open();
    controller.Data().DAFamilyList().Open();
    controller.Data().RunContactDialog = [&](const QString &contact, bool isNew) {
        TfContactDlg dialog(controller.Data(), controller);
        dialog.Load(contact, isNew);
        EXPECT_TRUE(XServer::ShowActive(&dialog));
        WalkEveryGrid(X(), dialog, true, walks, done);
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        Picture(&dialog, QStringLiteral("contact-walked"));
        return TModalResult::Cancel;
    };
    controller.Data().RunFamilyDialog = [&](int mode) {
        TfFamilyDlg dialog(controller.Data(), controller);
        dialog.Prepare(mode);
        EXPECT_TRUE(XServer::ShowActive(&dialog));
        WalkEveryGrid(X(), dialog, true, walks, done);
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        Picture(&dialog, QStringLiteral("family-walked"));
        return TModalResult::Cancel;
    };
    controller.Data().EditContact(QStringLiteral("{C0000000-0000-0000-0000-0000000000A1}"));
    controller.Data().EditFamily(QStringLiteral("{FA000000-0000-0000-0000-0000000000A1}"));

    // The group picker on groups and on ministry functions: what Use takes is what is highlighted.
    for (const bool functions : {false, true}) {
        TfGroups picker(controller.Data(), controller);
        picker.SetMode(functions);
        picker.Prepare();
        picker.Initialize();
        ASSERT_TRUE(XServer::ShowActive(&picker));
        WalkEveryGrid(X(), picker, true, walks, done);
        // The walk left the current row highlighted: Use takes the highlighted rows.
        QStringList highlighted;
        for (const QTreeWidgetItem *item : picker.Tree()->selectedItems())
            highlighted << item->data(0, Qt::UserRole).toString();
        highlighted.sort();
        QStringList taken = picker.SelectedIDs();
        taken.sort();
        EXPECT_EQ(taken, highlighted);
        dialogs << QString::fromLatin1(picker.metaObject()->className());
        Picture(&picker, functions ? QStringLiteral("function-picker-walked") : QStringLiteral("group-picker-walked"));
    }

    // The wizard with a file of three columns, on its steps with grids.
    QTemporaryDir files;
    const QString people = QDir(files.path()).filePath(QStringLiteral("people.csv"));
    ASSERT_TRUE(WriteFile(people, "FirstName,LastName,Zip,City\nAnn,Lee,12345,Ely\nBob,Kay,54321,Rye\nCy,Day,11111,Ayr\n"));
    TfImport wizard(controller);
    wizard.SetTexts();
    ASSERT_TRUE(XServer::ShowActive(&wizard));
    EXPECT_TRUE(X().Click(Middle(wizard.btnEdFilename)));
    EXPECT_TRUE(WaitFor([&] { return wizard.btnEdFilename->hasFocus(); }, kLimit));
    EXPECT_TRUE(X().Type(people));
    EXPECT_TRUE(X().Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitFor([&] { return wizard.acNext->isEnabled(); }, kLimit));
    for (int step = 0; step < 2; ++step) {
        WalkEveryGrid(X(), wizard, true, walks, done);
        Picture(&wizard, QStringLiteral("wizard-walked-%1").arg(step));
        if (wizard.acNext->isEnabled())
            wizard.acNext->trigger();
    }
    dialogs << QString::fromLatin1(wizard.metaObject()->className());

    EXPECT_TRUE(walks.Faults.isEmpty()) << walks.Faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.size(), 5) << dialogs.join(QStringLiteral(", ")).toStdString();
    // The contact dialog's lists and its schedule, the family's members, the pickers, the wizard's two.
    EXPECT_GE(walks.Left.size(), 8) << walks.Left.join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(walks.Walked.size(), 6) << walks.Walked.join(QStringLiteral("; ")).toStdString();
}

} // namespace
