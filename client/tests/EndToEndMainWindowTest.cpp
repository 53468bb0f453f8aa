// The main window of a whole start against the real Brennic, offscreen: the navigation items of
// the user's level, its placement and panes across a restart, its about box, what's-new page and
// help, every staged plug-in's Exit, the Quorva program itself, and a client installed the
// documented way, started by an ordinary user.
#include "client/tests/EndToEndFixture.h"

#include "reporting/ReportTemplate.h"
#include "testsupport/TestFiles.h"
#include "ui/DialogService.h"
#include "ui/ufReportDesigner.h"
#include "ui/uTypedInput.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace end_to_end_test;

namespace {

bool IsExit(const QAction *action)
{
    return QString(action->text()).remove(QLatin1Char('&')) == QLatin1String("Exit");
}

QAction *FindExit(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        if (IsExit(action))
            return action;
        if (action->menu())
            if (QAction *inside = FindExit(action->menu()->actions()))
                return inside;
    }
    return nullptr;
}

// The button on the active plug-in's bars that leads to its Exit: the button of a menu that holds
// it, or the action's own button.
QToolButton *ExitButton(TfMain &window, bool throughMenu, QAction *&exit)
{
    for (QToolBar *bar : window.PluginBars())
        for (QAction *action : bar->actions()) {
            QAction *found = throughMenu ? (action->menu() ? FindExit(action->menu()->actions()) : nullptr)
                                         : (IsExit(action) ? action : nullptr);
            if (found) {
                exit = found;
                return qobject_cast<QToolButton *>(bar->widgetForAction(action));
            }
        }
    return nullptr;
}

} // namespace

// --- the main window of a whole start -----------------------------------------------------------

TEST_F(EndToEnd, AfterTheLogOnTheMainWindowShowsExactlyTheItemsOfTheUsersLevel)
{
    struct Case
    {
        QString Name;
        QString Password;
        QStringList Groups;
    };
    const Case cases[] = {
        {QStringLiteral("anna"), kAnnaPassword,
         {QStringLiteral("Contacts: Parish list"), QStringLiteral("Calendar: Parish calendar, Editors' board, Editors' schedule")}},
        {QStringLiteral("bob"), kBobPassword,
         {QStringLiteral("Contacts: Parish list"), QStringLiteral("Calendar: Parish calendar, Editors' board, Editors' schedule"),
          QStringLiteral("Administration: Locations, Users")}},
    };
    for (const Case &c : cases) {
        QStringList groups;
        QString title;
        factory.loopRan = false;
        factory.inLoop = [&](TfMain &window, TDMClient &) {
            groups = NavBarGroupLines(window.NavBarGroups());
            title = window.windowTitle();
        };
        script.Then<TfDlgLogin>(LogOnAs(c.Name, c.Password));
        RunStart();
        EXPECT_TRUE(factory.loopRan) << c.Name.toStdString();
        EXPECT_EQ(groups, c.Groups) << c.Name.toStdString();
        EXPECT_EQ(title, c.Name + QStringLiteral(" - Kestrova"));
        const QStringList lines = StartLog();
        EXPECT_EQ(Matching(lines, QStringLiteral(" : Severe ")), QStringList()) << c.Name.toStdString();
        EXPECT_NE(IndexOf(lines, QStringLiteral("Information\tMain\tServers: 1")), -1) << "found by discovery";
    }
}

TEST_F(EndToEnd, PlacementAndPaneStatesSurviveARestart)
{
    factory.inLoop = [](TfMain &window, TDMClient &) {
        window.move(140, 90);
        window.resize(900, 620);
        window.SetNavBarVisible(false);
        window.docSmartHelp()->SetAutoHide(true);
        window.OnNavItemClick(1, 1);
    };
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword));
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("WindowsLeft")), QStringLiteral("140"));
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, QStringLiteral("WindowsWidth")), QStringLiteral("900"));
    EXPECT_EQ(Stored(kAnna, QStringLiteral("NavBarVisible")), QStringLiteral("0"));
    EXPECT_EQ(Stored(kAnna, QStringLiteral("SmartHelpAutoHide")), QStringLiteral("-1"));
    EXPECT_EQ(Stored(kAnna, QStringLiteral("NavBarAutoHide")), QStringLiteral("0"));
    // The item to open comes from the settings, which the window only reads.
    Server().Db().exec(QStringLiteral("INSERT INTO dbo.tblSettings (APPID, F_UserID, SettingsKey, SettingsValue, SystemSetting) VALUES "
                                      "('A01', '%1', 'ActiveGroup', '1', 0), ('A01', '%1', 'ActiveItem', '2', 0)").arg(kAnna));

    QPoint position;
    QSize size;
    bool navBarVisible = true;
    bool smartHelpAutoHide = false;
    QString activeCaption;
    factory.loopRan = false;
    factory.inLoop = [&](TfMain &window, TDMClient &) {
        position = window.pos();
        size = window.size();
        navBarVisible = window.GetNavBarVisible();
        smartHelpAutoHide = window.docSmartHelp()->AutoHide();
        if (window.ActiveGroup() >= 0)
            activeCaption = window.NavBarGroups()[window.ActiveGroup()].Items[window.ActiveItem()].Caption;
    };
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword));
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_EQ(position, QPoint(140, 90));
    EXPECT_EQ(size, QSize(900, 620));
    EXPECT_FALSE(navBarVisible);
    EXPECT_TRUE(smartHelpAutoHide);
    EXPECT_EQ(activeCaption, QStringLiteral("Editors' schedule"));
}

TEST_F(EndToEnd, TheAboutBoxTheWhatsNewPageAndTheHelpOpenWithTheirTexts)
{
    // This version's page, as the build stages it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTROVA_STAGE_DIR "/" KESTROVA_VERSION ".html"), program.Path(QStringLiteral(KESTROVA_VERSION ".html"))));

    QString whatsNew;
    QString version;
    factory.inLoop = [&](TfMain &window, TDMClient &host) {
        script.Then<TfWhatsNew>([&](TfWhatsNew &shown) {
            whatsNew = shown.reWhatsNew()->toPlainText();
            PressLater(shown.btnClose());
        });
        EXPECT_TRUE(WaitFor([&] { return script.Pending() == 0 && !window.tmrWhatsNew()->isActive(); }, 10s));
        WaitFor([] { return false; }, 100ms);
        script.Then<TfAbout>([&](TfAbout &shown) {
            version = shown.lblVersion()->text();
            QTimer::singleShot(30, &shown, [&shown] { shown.PictureClick(); });
        });
        if (auto about = host_cast<IAboutHost>(&host.HYROMgr()))
            about->ShowAboutDialog();
    };
    script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
        dialog.btnHelp()->click();
        LogOnAs(QStringLiteral("anna"), kAnnaPassword)(dialog);
    });
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_TRUE(whatsNew.contains(QStringLiteral("What is new in this version of Kestrova"))) << whatsNew.toStdString();
    EXPECT_EQ(version, QStringLiteral("Version " KESTROVA_VERSION));
    EXPECT_EQ(opened, QStringList{program.Path(QStringLiteral("help/Login_Dialog.html"))});
    for (const char *topic : {"Login_Dialog", "Reports", "index"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(KESTROVA_STAGE_DIR "/help/") + QLatin1String(topic) + QStringLiteral(".html"))) << topic;
}

// --- the staged plug-ins in the main window --------------------------------------------------------

// The middle of a part of a tool button: of the whole button, unless it is split into its word
// and its arrow.
QPoint PartOf(QToolButton &button, QStyle::SubControl part)
{
    if (button.popupMode() != QToolButton::MenuButtonPopup)
        return button.rect().center();
    QStyleOptionToolButton option;
    option.initFrom(&button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    return button.style()->subControlRect(QStyle::CC_ToolButton, &option, part, &button).center();
}

// Where a press opens a tool button's menu: the whole button, or its arrow.
QPoint MenuPressPoint(QToolButton &button)
{
    return PartOf(button, QStyle::SC_ToolButtonMenu);
}

TEST_F(EndToEnd, EveryPlugInsExitThroughItsMenuAndItsToolbarClosesTheWindowAndTheRunEndsCleanly)
{
    ASSERT_TRUE(UseStagedPlugIns(program)) << "no staged plug-ins in " KESTROVA_STAGE_DIR;
    enum class Route { ToolbarMenuByMouse, MenuOpened, OwnButton };
    QStringList left;
    QStringList without;
    factory.inLoop = [&](TfMain &window, TDMClient &) {
        for (int g = 0; g < window.NavBarGroups().size(); ++g)
            for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i) {
                const QString name = window.NavBarGroups()[g].Items[i].PluginName;
                int routes = 0;
                for (const Route route : {Route::ToolbarMenuByMouse, Route::MenuOpened, Route::OwnButton}) {
                    window.show();
                    window.OnNavItemClick(g, i);
                    QAction *exit = nullptr;
                    QToolButton *button = ExitButton(window, route != Route::OwnButton, exit);
                    if (!button)
                        continue;
                    const QString way = route == Route::ToolbarMenuByMouse ? QStringLiteral(" toolbar menu")
                                        : route == Route::MenuOpened       ? QStringLiteral(" menu")
                                                                           : QStringLiteral(" toolbar button");
                    const std::string label = (name + way).toStdString();
                    if (route == Route::OwnButton) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    } else {
                        // The menu's own loop runs under the button: the user picks Exit in it, and
                        // in a submenu when it sits there.
                        QTimer pick;
                        pick.setInterval(20);
                        QObject::connect(&pick, &QTimer::timeout, [exit] {
                            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                            if (!menu)
                                return;
                            for (QAction *action : menu->actions())
                                if (action == exit || (action->menu() && FindExit(action->menu()->actions()) == exit)) {
                                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                                    return;
                                }
                        });
                        pick.start();
                        if (route == Route::ToolbarMenuByMouse)
                            QTest::mousePress(button, Qt::LeftButton, {}, MenuPressPoint(*button));
                        else
                            button->showMenu();
                    }
                    EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }, 10s)) << label;
                    EXPECT_EQ(window.ActivePlugin(), nullptr) << label;
                    left << name + way;
                    ++routes;
                }
                if (routes == 0)
                    without << name;
            }
    };
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("bob"), kBobPassword));
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_TRUE(without.isEmpty()) << "views without an Exit: " << without.join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(left.size(), 8) << left.join(QStringLiteral(", ")).toStdString();
    RecordProperty("routes", left.join(QStringLiteral(", ")).toStdString());
    const QStringList lines = StartLog();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral("System Shutdown")));
}

// Every button with a menu on the bars of every staged plug-in, clicked on its word and pressed
// on its arrow as a user does: both open the button's menu.
TEST_F(EndToEnd, EveryToolbarButtonWithAMenuOpensItFromItsWordAsFromItsArrow)
{
    ASSERT_TRUE(UseStagedPlugIns(program)) << "no staged plug-ins in " KESTROVA_STAGE_DIR;
    QStringList walked;
    QStringList failed;
    factory.inLoop = [&](TfMain &window, TDMClient &) {
        // Wide enough that no bar hides a button behind its extension arrow.
        window.resize(2400, 800);
        for (int g = 0; g < window.NavBarGroups().size(); ++g)
            for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i) {
                window.OnNavItemClick(g, i);
                const QString view = window.NavBarGroups()[g].Items[i].PluginName;
                for (QToolBar *bar : window.PluginBars())
                    for (QAction *action : bar->actions()) {
                        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
                        if (!action->menu() || !button || !button->isVisible() || !button->isEnabled())
                            continue;
                        const QString label = view + QStringLiteral(": ") + QString(action->text()).remove(QLatin1Char('&'));
                        for (const bool word : {true, false}) {
                            QMenu *shown = nullptr;
                            QTimer close;
                            close.setInterval(10);
                            QObject::connect(&close, &QTimer::timeout, [&] {
                                if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                                    shown = menu;
                                    menu->close();
                                }
                            });
                            close.start();
                            if (word)
                                QTest::mouseClick(button, Qt::LeftButton, {}, PartOf(*button, QStyle::SC_ToolButton));
                            else
                                QTest::mousePress(button, Qt::LeftButton, {}, MenuPressPoint(*button));
                            WaitFor([&] { return shown != nullptr; }, 2s);
                            close.stop();
                            if (!word)
                                QTest::mouseRelease(button, Qt::LeftButton, {}, MenuPressPoint(*button));
                            if (shown != action->menu())
                                failed << label + (word ? QStringLiteral(" (its word)") : QStringLiteral(" (its arrow)"));
                        }
                        walked << label;
                    }
            }
    };
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("bob"), kBobPassword));
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_TRUE(failed.isEmpty()) << "opened nothing or another menu: " << failed.join(QStringLiteral(", ")).toStdString();
    // The tool bar's own menu buttons among the menus: the contacts view's Families and Groups.
    for (const char *button : {"plgContacts: Families", "plgContacts: Groups"})
        EXPECT_TRUE(walked.contains(QLatin1String(button))) << button << " was not walked: " << walked.join(QStringLiteral(", ")).toStdString();
    RecordProperty("buttons", walked.join(QStringLiteral(", ")).toStdString());
}

// --- the dialogs that ask on close ----------------------------------------------------------------

// The classes of the source tree whose dialog asks on close whether to save: those that answer
// the dialog base's question of unsaved changes.
QStringList DialogsThatAskOnClose()
{
    static const QRegularExpression declaration(QStringLiteral("\\bclass\\s+(?:\\w+_EXPORT\\s+)?(\\w+)\\s*:[^;{]*\\{"));
    QStringList classes;
    QDirIterator files(QStringLiteral(KESTROVA_SOURCE_DIR), {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QStringLiteral("/build/")) || path.contains(QStringLiteral("/tests/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (qsizetype at = text.indexOf(QStringLiteral("UnsavedChanges() const override")); at >= 0;
             at = text.indexOf(QStringLiteral("UnsavedChanges() const override"), at + 1)) {
            QString owner;
            for (QRegularExpressionMatchIterator it = declaration.globalMatch(text.left(at)); it.hasNext();)
                owner = it.next().captured(1);
            classes << owner;
        }
    }
    classes.sort();
    return classes;
}

// The close handlers of the source tree that ask something themselves, past the dialog base.
QStringList CloseHandlersThatAsk()
{
    QStringList found;
    QDirIterator files(QStringLiteral(KESTROVA_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QStringLiteral("/build/")) || path.contains(QStringLiteral("/tests/")) || path.endsWith(QStringLiteral("/ufBaseDialog.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (qsizetype at = text.indexOf(QStringLiteral("::closeEvent(QCloseEvent")); at >= 0;
             at = text.indexOf(QStringLiteral("::closeEvent(QCloseEvent"), at + 1)) {
            const QString body = text.mid(at, text.indexOf(QStringLiteral("\n}\n"), at) - at);
            if (body.contains(QStringLiteral("Prompt()")) || body.contains(QStringLiteral("Ask(")))
                found << path.mid(QStringLiteral(KESTROVA_SOURCE_DIR).size() + 1);
        }
    }
    return found;
}

// Text number of a language module of the source tree.
QString ModuleText(const QString &module, int number)
{
    for (const QString &line : QString::fromUtf8(ReadFile(QStringLiteral(KESTROVA_SOURCE_DIR "/") + module)).split(QLatin1Char('\n')))
        if (line.startsWith(QString::number(number) + QLatin1Char('=')))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return {};
}


// The dialog's action with the shortcut, as its tool bar shows it.
QAction *ActionWithKey(QWidget &dialog, const QKeySequence &key)
{
    for (QAction *action : dialog.findChildren<QAction *>())
        if (action->shortcuts().contains(key))
            return action;
    return nullptr;
}

enum class CloseRoute { Cancel, Escape, CloseBox };

// Closes the dialog without OK the way the user chose: its Cancel button, the Escape key where
// the keyboard is, or the window's close box.
void CloseBy(QWidget &dialog, CloseRoute route)
{
    switch (route) {
    case CloseRoute::Cancel: {
        QAction *cancel = ActionWithKey(dialog, QKeySequence(Qt::Key_Escape));
        QWidget *button = nullptr;
        for (QToolBar *bar : dialog.findChildren<QToolBar *>())
            if (cancel && bar->widgetForAction(cancel))
                button = bar->widgetForAction(cancel);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            ADD_FAILURE() << dialog.metaObject()->className() << " has no Cancel button";
        break;
    }
    case CloseRoute::Escape:
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog)) << dialog.metaObject()->className();
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        break;
    case CloseRoute::CloseBox:
        dialog.close();
        break;
    }
}

// The fields of a dialog that take typing, as a user finds them: shown and enabled, not read
// only, not a calendar's own navigation. A date, time or duration read whole (the fields with a
// typed-input taker), a line, a text, an editable list and a number field.
QList<QWidget *> TypedFields(QWidget &dialog)
{
    const auto inside = [](QWidget *w, auto isKind) {
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (isKind(up))
                return true;
        return false;
    };
    const auto taken = [](QWidget *w) { return w->findChild<TTypedInputTaker *>(QString(), Qt::FindDirectChildrenOnly) != nullptr; };
    QList<QWidget *> fields;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || inside(w, [](QWidget *up) { return qobject_cast<QCalendarWidget *>(up) != nullptr; }))
            continue;
        const bool part = inside(w, [&](QWidget *up) {
            return qobject_cast<QAbstractSpinBox *>(up) || qobject_cast<QComboBox *>(up) || qobject_cast<QAbstractItemView *>(up);
        });
        if (taken(w)) {
            fields << w;
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            if (!part && !line->isReadOnly())
                fields << w;
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(w)) {
            if (!text->isReadOnly())
                fields << w;
        } else if (auto *list = qobject_cast<QComboBox *>(w)) {
            if (list->isEditable())
                fields << w;
        } else if (auto *number = qobject_cast<QAbstractSpinBox *>(w)) {
            if (!number->isReadOnly())
                fields << w;
        }
    }
    return fields;
}

// Types into the field, without leaving it or pressing Enter, a text that names a value of it
// other than the one it holds; answers that text.
QString TypeUnfinished(QWidget *field)
{
    field->setFocus();
    QString typed;
    if (auto *date = qobject_cast<QDateEdit *>(field)) {
        typed = date->locale().toString(QDate(1977, 5, 9), date->displayFormat());
    } else if (auto *time = qobject_cast<QTimeEdit *>(field)) {
        typed = time->locale().toString(QTime(7, 45), time->displayFormat());
    } else if (auto *list = qobject_cast<QComboBox *>(field)) {
        typed = list->count() > 2 ? list->itemText((list->currentIndex() + 2) % list->count()) : QStringLiteral("Typed");
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), typed);
        return typed;
    } else if (auto *number = qobject_cast<QAbstractSpinBox *>(field)) {
        number->selectAll();
        typed = QStringLiteral("12");
    } else {
        // Over what the field holds, in a form every text field takes: a name, a street, a
        // phone number, a state, an expression or a format.
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->selectAll();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
            text->selectAll();
        typed = QStringLiteral("12");
    }
    QTest::keyClicks(field, typed);
    return typed;
}

// The field shows what was typed: as typed, or as the value it names in the field's own form.
bool ShowsTyped(QWidget *field, const QString &typed)
{
    if (auto *number = qobject_cast<QAbstractSpinBox *>(field))
        return number->text().contains(typed);
    if (auto *list = qobject_cast<QComboBox *>(field))
        return list->currentText() == typed;
    if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        return text->toPlainText().contains(typed);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().contains(typed);
    return false;
}

// Every dialog that asks on close whether to save (found in the source tree, so a new one needs
// its row here), closed without OK by each way a user has, with a required field missing: Yes to
// the question is refused as its own save button refuses, saying what is missing, and the dialog
// stays open with what was typed; nothing reaches the database. Then each field of each dialog
// that takes typing, with a value typed and neither Enter pressed nor the field left: Escape
// (Cancel where Escape ends an edit first) asks, Cancel keeps the dialog with what was typed,
// and No closes it without saving.
TEST_F(EndToEnd, EveryDialogThatAsksOnCloseRefusesYesWhileARequiredFieldIsMissing)
{
    ASSERT_TRUE(UseStagedPlugIns(program)) << "no staged plug-ins in " KESTROVA_STAGE_DIR;
    EXPECT_EQ(CloseHandlersThatAsk(), QStringList()) << "a close question outside the dialog base escapes this walk";
    Server().Db().exec(QStringLiteral("INSERT INTO dbo.tblContacts (PK_ContactID, FirstName, LastName) VALUES "
                                      "('{C7000000-0000-0000-0000-000000000001}', 'Gil', 'Grouped')"));
    const auto count = [this](const QString &sql) { return Server().Db().scalar(QStringLiteral("SELECT count(*) FROM dbo.") + sql).toInt(); };
    const QString contacts = QStringLiteral("plugins/contacts/RvContacts.lng");
    struct Row
    {
        QString Class;
        QString View;                    // the plug-in the dialog opens from; empty: the test makes it
        QString Action;                  // the view's action by name, or "" for its New (Ctrl+N)
        QList<CloseRoute> Routes;
        std::function<void(QWidget &)> LeaveMissing;   // types something, a required field left out
        std::function<bool(QWidget &)> StillThere;     // what was typed, after the refusal
        QString Told;                    // what the refusal says; empty when the dialog's own file dialog asks
        std::function<int()> Stored;     // rows the dialog left in the database
        std::function<void(QWidget &)> Prepare = {}; // brings its typed fields up, where they wait for a choice
    };
    const auto typeCity = [](QWidget &dialog) {
        auto *city = dialog.findChild<QLineEdit *>(QStringLiteral("edCity"));
        city->setFocus();
        QTest::keyClicks(city, QStringLiteral("Nowhere"));
    };
    const auto cityKept = [](QWidget &dialog) { return dialog.findChild<QLineEdit *>(QStringLiteral("edCity"))->text() == QLatin1String("Nowhere"); };
    const int events = count(QStringLiteral("tblEvents"));
    const int groups = count(QStringLiteral("tblGroups"));
    int designerSaves = 0;
    const QList<Row> rows = {
        {QStringLiteral("TfContactDlg"), QStringLiteral("plgContacts"), QString(), {CloseRoute::Cancel, CloseRoute::Escape, CloseRoute::CloseBox},
         typeCity, cityKept, ModuleText(contacts, 1453), [&] { return count(QStringLiteral("tblContacts WHERE City = 'Nowhere'")); }},
        {QStringLiteral("TfFamilyDlg"), QStringLiteral("plgFamilies"), QString(), {CloseRoute::Cancel, CloseRoute::Escape, CloseRoute::CloseBox},
         typeCity, cityKept, ModuleText(contacts, 5016), [&] { return count(QStringLiteral("tblFamilies WHERE FamilyCity = 'Nowhere'")); }},
        // Escape ends the caption's edit first, as in every tree, so the name is no longer missing.
        {QStringLiteral("TfGroups"), QStringLiteral("plgContacts"), QStringLiteral("acHYAddGroup"), {CloseRoute::Cancel, CloseRoute::CloseBox},
         [](QWidget &dialog) {
             dialog.findChild<QAction *>(QStringLiteral("acAdd"))->trigger();
             auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("tvGroups"));
             auto *editor = tree ? qobject_cast<QLineEdit *>(tree->indexWidget(tree->currentIndex())) : nullptr;
             if (!editor) {
                 ADD_FAILURE() << "a new group's caption is not being typed";
                 return;
             }
             editor->selectAll();
             QTest::keyClick(editor, Qt::Key_Delete);
         },
         [](QWidget &dialog) {
             auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("tvGroups"));
             return tree && tree->currentItem() && tree->currentItem()->parent() != nullptr;
         },
         ModuleText(contacts, 8012), [&] { return count(QStringLiteral("tblGroups")) - groups; }},
        {QStringLiteral("TfEventDlg"), QStringLiteral("plgCalendar"), QString(), {CloseRoute::Cancel, CloseRoute::Escape, CloseRoute::CloseBox},
         [](QWidget &dialog) {
             for (auto *duration : dialog.findChildren<QComboBox *>())
                 if (duration->isEditable()) {
                     duration->setCurrentIndex((duration->currentIndex() + 1) % duration->count());
                     duration->lineEdit()->selectAll();
                     QTest::keyClicks(duration->lineEdit(), QStringLiteral("soon"));
                 }
         },
         [](QWidget &dialog) { return dialog.isVisible(); }, ModuleText(QStringLiteral("plugins/events/RvEvents.lng"), 3054),
         [&] { return count(QStringLiteral("tblEvents")) - events; }},
        {QStringLiteral("TfReportDesigner"), QString(), QString(), {CloseRoute::Cancel, CloseRoute::Escape, CloseRoute::CloseBox},
         [](QWidget &dialog) { qobject_cast<TfReportDesigner *>(&dialog)->AddItemAction(ReportItemKind::Text)->trigger(); },
         [](QWidget &dialog) { return qobject_cast<TfReportDesigner *>(&dialog)->Editor().IsModified(); }, QString(),
         [&] { return designerSaves; },
         // The printed date of the page header: an expression, whose fields wait for a selection.
         [](QWidget &dialog) { qobject_cast<TfReportDesigner *>(&dialog)->Select({{ReportBandKind::PageHeader, -1}, 1}); }},
    };
    QStringList walked;
    for (const Row &row : rows)
        walked << row.Class;
    walked.sort();
    EXPECT_EQ(DialogsThatAskOnClose(), walked) << "every dialog that asks on close has its row";

    QStringList refused;
    TScriptedPrompt asked;
    TScriptedDialogs files;
    // The steps inside the dialog's own loop: the missing field, Yes refused, then No.
    const auto work = [&](QWidget &dialog, const Row &row, CloseRoute route, const std::string &label) {
        row.LeaveMissing(dialog);
        const qsizetype before = asked.Prompts().size();
        asked.Answer(QMessageBox::Yes);
        CloseBy(dialog, route);
        EXPECT_TRUE(dialog.isVisible()) << label << ": Yes closed it";
        EXPECT_TRUE(row.StillThere(dialog)) << label << ": what was typed is gone";
        const QList<TScriptedPrompt::Shown> shown = asked.Prompts().mid(before);
        EXPECT_EQ(shown.size(), row.Told.isEmpty() ? 1 : 2) << label;
        if (!row.Told.isEmpty() && shown.size() == 2) {
            EXPECT_TRUE(shown[1].Text.startsWith(row.Told)) << label << ": told " << shown[1].Text.toStdString();
        }
        if (dialog.isVisible() && shown.size() >= 1)
            refused << QString::fromStdString(label);
        asked.Answer(QMessageBox::No);
        CloseBy(dialog, route);
        EXPECT_FALSE(dialog.isVisible()) << label << ": No kept it open";
    };
    // Opens the row's dialog as its user does and runs the steps once it shows, inside its loop;
    // false when it did not show.
    const auto withDialog = [&](TfMain &window, const Row &row, const std::string &label, const std::function<void(QWidget &)> &steps) {
        bool worked = false;
        QTimer step;
        step.setInterval(10);
        QObject::connect(&step, &QTimer::timeout, [&] {
            for (QWidget *dialog : QApplication::topLevelWidgets())
                if (dialog->isVisible() && row.Class == QLatin1String(dialog->metaObject()->className())) {
                    if (worked) {
                        // Shown again after a save it should never have tried: closed unsaved.
                        ADD_FAILURE() << label << ": the dialog opened again";
                        asked.Answer(QMessageBox::No);
                        dialog->close();
                        return;
                    }
                    worked = true;
                    steps(*dialog);
                    return;
                }
        });
        step.start();
        if (row.View.isEmpty()) {
            TfReportDesigner designer;
            designer.Open({ReadFile(QStringLiteral(KESTROVA_SOURCE_DIR "/server/Reports/ContactList.rtm")), QStringLiteral("ContactList.rtm"),
                           {}, QString(), program.Path()});
            designer.ShowModal();
            designerSaves = int(QDir(program.Path()).entryList({QStringLiteral("*.rtm")}).size());
        } else {
            for (int g = 0; g < window.NavBarGroups().size(); ++g)
                for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                    if (window.NavBarGroups()[g].Items[i].PluginName == row.View)
                        window.OnNavItemClick(g, i);
            QAction *open = nullptr;
            for (QAction *action : BarActions(window.PluginBars()))
                if (row.Action.isEmpty() ? action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_N)) : action->objectName() == row.Action)
                    open = action;
            if (!open || !open->isEnabled()) {
                ADD_FAILURE() << label << ": nothing in " << row.View.toStdString() << " opens it";
                return false;
            }
            open->trigger();
        }
        step.stop();
        EXPECT_TRUE(worked) << label << ": the dialog did not show";
        return worked;
    };
    // One typed field, typed and left unfinished: the close asks, Cancel keeps it as typed.
    QStringList typedWalked;
    const auto typeAndClose = [&](QWidget &dialog, const Row &row, int index, int &fieldCount) {
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog)) << row.Class.toStdString();
        if (row.Prepare)
            row.Prepare(dialog);
        const QList<QWidget *> fields = TypedFields(dialog);
        fieldCount = int(fields.size());
        const CloseRoute route = row.Routes.contains(CloseRoute::Escape) ? CloseRoute::Escape : CloseRoute::Cancel;
        if (index >= fieldCount) {
            CloseBy(dialog, route);
            return;
        }
        QWidget *field = fields[index];
        const std::string label = row.Class.toStdString() + ", " + field->metaObject()->className() + " " + field->objectName().toStdString();
        const QString typed = TypeUnfinished(field);
        TScriptedPrompt fieldAsked;
        fieldAsked.Answer(QMessageBox::Cancel);
        CloseBy(dialog, route);
        const QList<TScriptedPrompt::Shown> shown = fieldAsked.Prompts();
        EXPECT_EQ(shown.size(), 1) << label << ": typed \"" << typed.toStdString() << "\" and closed";
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown[0].Buttons & (QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes | QMessageBox::No) << label << ": " << shown[0].Text.toStdString();
        }
        EXPECT_TRUE(dialog.isVisible()) << label << ": Cancel closed it";
        EXPECT_TRUE(ShowsTyped(field, typed)) << label << ": \"" << typed.toStdString() << "\" is gone";
        typedWalked << QString::fromStdString(label);
        fieldAsked.Answer(QMessageBox::No);
        CloseBy(dialog, route);
        EXPECT_FALSE(dialog.isVisible()) << label << ": No kept it open";
    };
    factory.inLoop = [&](TfMain &window, TDMClient &) {
        for (const Row &row : rows)
            for (const CloseRoute route : row.Routes) {
                const std::string label = row.Class.toStdString() + (route == CloseRoute::Cancel   ? " by Cancel"
                                                                     : route == CloseRoute::Escape ? " by Escape"
                                                                                                   : " by its close box");
                if (withDialog(window, row, label, [&](QWidget &dialog) { work(dialog, row, route, label); })) {
                    EXPECT_EQ(row.Stored(), 0) << label << ": something reached the database";
                }
            }
        for (const Row &row : rows) {
            int fields = 1;
            for (int index = 0; index <= fields; ++index) {
                const std::string label = row.Class.toStdString() + ", typed field " + std::to_string(index);
                if (!withDialog(window, row, label, [&](QWidget &dialog) { typeAndClose(dialog, row, index, fields); }))
                    break;
                EXPECT_EQ(row.Stored(), 0) << label << ": something reached the database";
            }
        }
    };
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("bob"), kBobPassword));
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_EQ(files.SavesAsked().size(), 3) << "the designer's Yes asks for its file each time";
    // The fields of the kind that was seen to drop typing are among those walked.
    for (const char *field : {"TfEventDlg, QDateEdit", "TfEventDlg, QTimeEdit", "TfEventDlg, QComboBox", "TfContactDlg, QDateEdit",
                              "TfReportDesigner, QLineEdit edExpression"})
        EXPECT_FALSE(typedWalked.filter(QLatin1String(field)).isEmpty()) << field << " was not walked: " << typedWalked.join(QStringLiteral("; ")).toStdString();
    RecordProperty("refused", refused.join(QStringLiteral(", ")).toStdString());
    RecordProperty("typed", typedWalked.join(QStringLiteral("; ")).toStdString());
}

// --- the program itself -----------------------------------------------------------------------------

TEST_F(EndToEnd, TheQuorvaProgramLogsOnWithTheOperatingSystemAccountAndOpensTheFirstItemOfItsMainWindow)
{
    // A password log-on that asks for the automatic one, as the user did it the last time.
    ConnectTo(Server().URL());
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword, true));
    ASSERT_EQ(TLogOnSteps(Client()).ProcessLogon(), 0);
    client.reset();
    // A client installation that always uses its preferred server: no discovery of other servers.
    SetRegistry(HKEY_LOCAL_MACHINE, QStringLiteral("Installation Type"), QStringLiteral("Client"));
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Preferred server"), Server().URL());
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Always use preferred server"), QStringLiteral("TRUE"));
    const QString quorva = program.Path(QStringLiteral("Quorva"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTROVA_STAGE_DIR "/Quorva"), quorva));
    const QDir stage(QStringLiteral(KESTROVA_STAGE_DIR));
    for (const QString &library : stage.entryList({QStringLiteral("*.so")}, QDir::Files))
        ASSERT_TRUE(QFile::link(stage.filePath(library), program.Path(library)));
    QFile::remove(program.Path(QStringLiteral("session.txt")));

    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(program.Path(QStringLiteral("console.txt")));
    process.start(quorva, {});
    ASSERT_TRUE(process.waitForStarted());
    const bool reached = WaitFor(
        [&] { return IndexOf(StartLog(), QStringLiteral("activated plgTestCalendar")) != -1 || process.state() == QProcess::NotRunning; },
        90s);
    const bool running = process.state() == QProcess::Running;
    if (running && process.processId() > 0) {
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished(30000);
    }
    const QStringList lines = StartLog();
    ASSERT_TRUE(reached && running) << lines.join(QLatin1Char('\n')).toStdString()
                                    << FileLines(program.Path(QStringLiteral("console.txt"))).join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(IndexOf(lines, QStringLiteral("Main\tServer: ") + Server().URL()), -1);
    EXPECT_EQ(Matching(lines, QStringLiteral(" : Severe ")), QStringList());
}

// --- a computer with the client only ----------------------------------------------------------------

namespace {

constexpr QFileDevice::Permissions kSharedFolder = QFileDevice::Permissions(0x7755);

QByteArray Encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installed files any user may read that hold one of the texts, and those others may change.
QStringList ExposedFiles(const QString &folder, const QList<QByteArray> &secrets)
{
    QStringList exposed;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.ownerId() != 0 || (file.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)))
            exposed << file.filePath() + QStringLiteral(" (others may change it)");
        if (!(file.permissions() & QFileDevice::ReadOther))
            continue;
        const QByteArray bytes = FileBytes(file.filePath());
        for (const QByteArray &secret : secrets)
            if (bytes.contains(secret))
                exposed << file.filePath() + QStringLiteral(" (holds ") + QString::fromUtf8(secret) + QLatin1Char(')');
    }
    return exposed;
}

// The client as the docs install it on a computer without a server, once for the program:
// scripts/install-client, run as root, from a stage as a server's checkout leaves it (its
// settings file the server's, owner-only, with the database's password in the data source) into
// a folder of root's, beside the machine's registry store a server started here once left
// behind, without the mark. Installing needs root.
struct ClientInstallation
{
    QTemporaryDir work;
    QString stage;
    QString target;
    QString machineStore;
    QString guide;
    QByteArray password;
    // Why it is not installed; empty when it is.
    QString failure;
};

QString Install(ClientInstallation &installed)
{
    if (!installed.work.isValid() || !QFile::setPermissions(installed.work.path(), kSharedFolder))
        return QStringLiteral("no folder to install into");
    const QDir root(installed.work.path());
    installed.stage = root.filePath(QStringLiteral("stage"));
    installed.target = root.filePath(QStringLiteral("opt/kestrova-client"));
    installed.guide = installed.target + QStringLiteral("/docs/Kestrova Getting Started Guide.pdf");
    const QString registry = root.filePath(QStringLiteral("registry"));
    installed.machineStore = registry + QStringLiteral("/machine.ini");
    for (const QString &folder : {root.filePath(QStringLiteral("opt")), registry})
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kSharedFolder))
            return QStringLiteral("cannot make ") + folder;

    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), QStringLiteral(KESTROVA_STAGE_DIR), installed.stage}) != 0)
        return QStringLiteral("cannot copy the stage");
    installed.password = "Pa55;" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QFile::remove(installed.stage + QStringLiteral("/Settings.ini"));
    if (!IniFile::writeStrings(
            installed.stage + QStringLiteral("/Settings.ini"),
            {{QStringLiteral("Data Access"), QStringLiteral("Datatype"), QStringLiteral("MSSQL")},
             {QStringLiteral("Data Access"), QStringLiteral("DataSource"),
              QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;Data Source=db.parish.local;Initial Catalog=kestrova;User ID=kestrova;Password=")
                  + QString::fromUtf8(installed.password) + QLatin1Char(';')},
             {QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("8099")},
             {QStringLiteral("System settings"), QStringLiteral("Animate splash"), QStringLiteral("False")}},
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("cannot write the stage's settings file");
    if (!IniFile::writeStrings(installed.machineStore, {{ProductKey, QStringLiteral("Server run-mode"), QStringLiteral("Service")},
                                                        {ProductKey, QStringLiteral("Server path"), installed.stage}}))
        return QStringLiteral("cannot write the machine's registry store");

    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTROVA_REGISTRY_DIR"), registry);
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(KESTROVA_SOURCE_DIR "/scripts/install-client"), {installed.stage, installed.target});
    if (!install.waitForFinished(120000))
        return QStringLiteral("scripts/install-client did not finish");
    if (install.exitCode() != 0)
        return QStringLiteral("scripts/install-client failed: ") + QString::fromUtf8(install.readAll());
    return {};
}

const ClientInstallation &InstalledClient()
{
    static ClientInstallation installed;
    static const bool done = [] {
        installed.failure = Install(installed);
        return true;
    }();
    Q_UNUSED(done);
    return installed;
}

const ClientInstallation &NotInstalled()
{
    static const ClientInstallation none;
    return none;
}

// One ordinary user of the installed client, in folders of its own: the home, with the user's
// registry store beside a copy of the machine's, where the client keeps the user's session
// files, and a desktop opener that notes what it is handed.
struct ClientUser
{
    QTemporaryDir work;
    QString home;
    QString registry;
    QString bin;
    QString state;
    QString opened;
};

QString PrepareUser(ClientUser &user, const ClientInstallation &installed)
{
    if (!user.work.isValid() || !QFile::setPermissions(user.work.path(), kSharedFolder))
        return QStringLiteral("no folder for the user");
    const QDir root(user.work.path());
    user.home = root.filePath(QStringLiteral("home"));
    user.registry = user.home + QStringLiteral("/registry");
    user.bin = root.filePath(QStringLiteral("bin"));
    user.state = user.home + QStringLiteral("/.local/state/Orbek/Kestrova");
    user.opened = user.home + QStringLiteral("/opened.txt");
    for (const QString &folder : {user.registry, user.bin})
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kSharedFolder))
            return QStringLiteral("cannot make ") + folder;
    if (!AsOrdinaryUser::GiveToUser(user.home) || !AsOrdinaryUser::GiveToUser(user.registry))
        return QStringLiteral("cannot give the home to the user");
    if (!QFile::copy(installed.machineStore, user.registry + QStringLiteral("/machine.ini")))
        return QStringLiteral("cannot copy the machine's registry store");
    QFile opener(user.bin + QStringLiteral("/xdg-open"));
    if (!opener.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the desktop's opener");
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(user.opened).toUtf8());
    opener.close();
    if (!QFile::setPermissions(opener.fileName(), kSharedFolder))
        return QStringLiteral("cannot let the user run the desktop's opener");
    return {};
}

// What the user's environment points the client to: the home, the registry stores, the opener.
std::unique_ptr<ScopedEnvironment> UsersEnvironment(const ClientUser &user)
{
    return std::unique_ptr<ScopedEnvironment>(new ScopedEnvironment{{"HOME", Encoded(user.home)},
                                                                    {"XDG_STATE_HOME", QByteArray()},
                                                                    {"XDG_CONFIG_HOME", QByteArray()},
                                                                    {"KESTROVA_REGISTRY_DIR", Encoded(user.registry)},
                                                                    {"PATH", Encoded(user.bin) + ':' + qgetenv("PATH")}});
}

// The version of the client update the server holds at a user's first start.
const QString kWaitingUpdate = QStringLiteral("1.0.0.3");

// A start of the installed client in this process, as main() runs it.
void StartInstalled(const ClientInstallation &installed, EndToEndFactory &factory)
{
    const QString quorva = installed.target + QStringLiteral("/Quorva");
    TQuorvaSteps steps(quorva, factory);
    TQuorvaStartup(steps, quorva, QStringLiteral(KESTROVA_VERSION)).Run();
}

// The what's-new page of a start of the main window, answered with its box ticked or not; shown
// counts it.
void AnswerWhatsNew(DialogScript &script, TfMain &window, bool tick, int &shown)
{
    script.Then<TfWhatsNew>([&shown, tick](TfWhatsNew &page) {
        ++shown;
        page.chkDontShow()->setChecked(tick);
        PressLater(page.btnClose());
    });
    EXPECT_TRUE(WaitFor([&] { return !window.tmrWhatsNew()->isActive(); }, 10s));
    WaitFor([&] { return shown > 0 && !QApplication::activeModalWidget(); }, 500ms);
}

// A user's first start of the installed client: the server holds a client update; the user logs
// on with the password, asking for the automatic log-on from then on, ticks the box of the
// what's-new page and opens Help's "Getting started". shown counts the what's-new page.
void FirstStart(const ClientInstallation &installed, RealBrennic &server, DialogScript &script, EndToEndFactory &factory, int &shown)
{
    const QString updates = server.Folder() + QStringLiteral("/Updates");
    ASSERT_TRUE(QDir().mkpath(updates + QLatin1Char('/') + kWaitingUpdate + QStringLiteral("/help")));
    const auto unstage = qScopeGuard([&] { QDir(updates).removeRecursively(); });
    const AsOrdinaryUser user;
    ASSERT_TRUE(user.Ordinary());
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Preferred server"), server.URL());
    SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Always use preferred server"), QStringLiteral("TRUE"));
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword, true));
    factory.inLoop = [&](TfMain &window, TDMClient &host) {
        AnswerWhatsNew(script, window, true, shown);
        auto application = host_cast<IHostApplication>(&host.HYROMgr());
        ASSERT_TRUE(application);
        application->OpenGettingStartedGuide();
    };
    StartInstalled(installed, factory);
}

const char *const kNeedsRoot = "installing into a folder of root's and starting the client as another user needs root";

// An ordinary user's first start of the installed client (FirstStart), in that user's folders;
// each test looks at one thing it left.
class InstalledClientStart : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (::geteuid() != 0)
            GTEST_SKIP() << kNeedsRoot;
        ASSERT_EQ(installed.failure, QString());
        ASSERT_EQ(PrepareUser(folders, installed), QString());
        environment = UsersEnvironment(folders);
        ASSERT_NO_FATAL_FAILURE(FirstStart(installed, Server(), script, factory, whatsNewShown));
        ASSERT_TRUE(factory.loopRan);
    }
    void TearDown() override
    {
        environment.reset();
        EndToEnd::TearDown();
    }

    // Installed only where it can be: by root.
    const ClientInstallation &installed = ::geteuid() == 0 ? InstalledClient() : NotInstalled();
    ClientUser folders;
    std::unique_ptr<ScopedEnvironment> environment;
    int whatsNewShown = 0;
};

} // namespace

TEST_F(EndToEnd, TheDocsInstallAComputerWithTheClientOnlyByTheInstallScript)
{
    // The docs' client-only steps are the script's, so that the two cannot part.
    const QString docs = QString::fromUtf8(FileBytes(QStringLiteral(KESTROVA_SOURCE_DIR "/docs/installing.md")));
    const qsizetype section = docs.indexOf(QStringLiteral("## A computer with the client only"));
    ASSERT_NE(section, -1);
    EXPECT_TRUE(docs.mid(section).contains(QStringLiteral("```sh\nscripts/install-client ")));
}

TEST_F(EndToEnd, AClientInstalledAsTheDocsSayHoldsNoSecretAndWhatItsUsersRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    const ClientInstallation &installed = InstalledClient();
    ASSERT_EQ(installed.failure, QString());
    EXPECT_EQ(ExposedFiles(installed.target, {installed.password, QByteArrayLiteral("[Data Access]")}), QStringList());
    EXPECT_TRUE(FileBytes(installed.guide).startsWith("%PDF-"));
    for (const char *tool : {"Update", "Diagnose", "Quorva"})
        EXPECT_TRUE(QFile::permissions(installed.target + QLatin1Char('/') + QLatin1String(tool)) & QFileDevice::ExeOther) << tool;
    EXPECT_EQ(IniFile::readString(installed.machineStore, ProductKey, QStringLiteral("Installation Type"), QString()), QStringLiteral("Client"));
    EXPECT_EQ(IniFile::readString(installed.machineStore, ProductKey, QStringLiteral("Server path"), QString()), installed.stage);
    EXPECT_EQ(IniFile::readString(installed.target + QStringLiteral("/Settings.ini"), TClientConfiguration::Section,
                                  QStringLiteral("Animate splash"), QString()),
              QStringLiteral("False"));
}

TEST_F(InstalledClientStart, AnUpdateWaitingOnTheServerIsLeftToAnAdministratorWhenAnOrdinaryUserStartsTheInstalledClient)
{
    ASSERT_EQ(prompt.Prompts().size(), 1);
    TVOResourceHandler texts;
    texts.LoadResourceFile(installed.target + QStringLiteral("/Quorva.lng"));
    EXPECT_EQ(prompt.Prompts()[0].Text, texts.GetString(14).arg(kWaitingUpdate));
    const QStringList lines = FileLines(folders.state + QStringLiteral("/session.txt"));
    EXPECT_NE(IndexOf(lines, QStringLiteral("Warning    \tDMClient\tCheckForUpdate The client update 1.0.0.3 waits")), -1)
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(IndexOf(lines, QStringLiteral("Updating client")), -1);
}

TEST_F(InstalledClientStart, TheInstalledClientKeepsAnOrdinaryUsersSessionFilesInTheUsersFolder)
{
    const QStringList lines = FileLines(folders.state + QStringLiteral("/session.txt"));
    EXPECT_EQ(IndexOf(lines, QStringLiteral("Missing report folder")), -1) << "the report layouts are installed";
    EXPECT_NE(IndexOf(lines, QStringLiteral("Quorva\tSession files: ") + installed.target), -1) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral("System Shutdown")));
    EXPECT_FALSE(QFileInfo::exists(installed.target + QStringLiteral("/session.txt")));
}

TEST_F(InstalledClientStart, TheWhatsNewPageAnOrdinaryUserAskedNotToSeeAgainStaysAwayAtTheNextStart)
{
    EXPECT_EQ(whatsNewShown, 1);
    EXPECT_EQ(IniFile::readString(folders.state + QStringLiteral("/Settings.ini"), TClientConfiguration::Section,
                                  QStringLiteral("ShowWhatsNew"), QString()),
              QStringLiteral("False"));

    // The next start: "Don't show this again" held.
    whatsNewShown = 0;
    factory.loopRan = false;
    {
        const AsOrdinaryUser user;
        // The log-on dialog again, so that the script's steps come in a known order.
        SetRegistry(HKEY_CURRENT_USER, QStringLiteral("Use Windows logon"), QStringLiteral("No"));
        script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("anna"), kAnnaPassword, true));
        factory.inLoop = [&](TfMain &window, TDMClient &) { AnswerWhatsNew(script, window, false, whatsNewShown); };
        StartInstalled(installed, factory);
    }
    EXPECT_TRUE(factory.loopRan);
    EXPECT_EQ(whatsNewShown, 0);
}

TEST_F(InstalledClientStart, GettingStartedHandsTheInstalledGuideToTheDesktopsOpener)
{
    EXPECT_TRUE(WaitFor([&] { return FileBytes(folders.opened).contains(QUrl::fromLocalFile(installed.guide).toString().toUtf8()); }, 10s))
        << FileBytes(folders.opened).toStdString();
}

TEST_F(InstalledClientStart, TheInstalledProgramStartedByAnOrdinaryUserLogsOnWithTheAccountAndReportsItsCrashInTheUsersFolder)
{

    // The installed program itself, started by that user: it logs on with the account, as the
    // last start asked, and runs with its log in the user's folder.
    QFile::remove(folders.state + QStringLiteral("/session.txt"));
    QProcessEnvironment userEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        userEnvironment.remove(QLatin1String(name));
    userEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    userEnvironment.insert(QStringLiteral("USER"), QStringLiteral("nobody"));
    userEnvironment.insert(QStringLiteral("LOGNAME"), QStringLiteral("nobody"));
    const QDir root(folders.work.path());
    QProcess quorva;
    quorva.setProcessEnvironment(userEnvironment);
    quorva.setWorkingDirectory(folders.home);
    quorva.setStandardOutputFile(QProcess::nullDevice());
    quorva.setStandardErrorFile(root.filePath(QStringLiteral("console.txt")));
    quorva.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                             QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                             installed.target + QStringLiteral("/Quorva")});
    ASSERT_TRUE(quorva.waitForStarted());
    const auto log = [&] { return FileLines(folders.state + QStringLiteral("/session.txt")); };
    const bool connected = WaitFor(
        [&] { return IndexOf(log(), QStringLiteral("Main\tServer: ") + Server().URL()) != -1 || quorva.state() == QProcess::NotRunning; },
        90s);
    // Past the log-on it stays in its main window; a refused start would end here. Then it
    // crashes, and its report goes where its log went.
    WaitFor([&] { return quorva.state() == QProcess::NotRunning; }, 3s);
    const bool running = quorva.state() == QProcess::Running;
    if (running)
        ::kill(pid_t(quorva.processId()), SIGABRT);
    quorva.waitForFinished(30000);
    const QStringList lines = log();
    ASSERT_TRUE(connected && running) << lines.join(QLatin1Char('\n')).toStdString()
                                      << FileBytes(root.filePath(QStringLiteral("console.txt"))).toStdString();
    EXPECT_EQ(Matching(lines, QStringLiteral(" : Severe ")), QStringList());
    EXPECT_NE(IndexOf(lines, QStringLiteral("Quorva\tSession files: ") + installed.target), -1);
    EXPECT_FALSE(QFileInfo::exists(installed.target + QStringLiteral("/session.txt")));
    EXPECT_TRUE(FileBytes(folders.state + QStringLiteral("/crashreport.txt")).contains("Signal: SIGABRT"));
    EXPECT_FALSE(QFileInfo::exists(installed.target + QStringLiteral("/crashreport.txt")));
}

