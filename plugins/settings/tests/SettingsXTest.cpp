// The system settings as an administrator works them: the real host with the staged settings
// module against the real Brennic, on a private X server without a window manager, driven with
// the mouse and the keys through the X server (xdotool). What he types on a page is in the
// database once he switches to another page, and once he ends the program with Exit on the page
// itself. A picture of the screen per step stays under the build tree.
#include "client/QuorvaStartup.h"
#include "client/QuorvaSteps.h"
#include "client/uDMClient.h"
#include "client/ufDlgLogin.h"
#include "client/ufMain.h"

#include "testsupport/ClientTestSupport.h"
#include "testsupport/DialogScript.h"
#include "testsupport/LoopbackHostFactory.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RealBrennic.h"
#include "testsupport/Wait.h"
#include "testsupport/XServer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kestrova::test;
using namespace std::chrono_literals;

namespace {

const QString kBob = QStringLiteral("{B0000000-0000-0000-0000-00000000000B}");
const QString kBobPassword = QStringLiteral("Gloria77");
constexpr qint64 kAdministrator = 0x7FFFFFFF;
// Longer than any answer of the window to a click or a key takes.
constexpr auto kLimit = 8s;

QPoint Middle(const QWidget *widget, const QRect &area)
{
    return widget->mapToGlobal(area.center());
}

// What a row works on: the main window, the settings view's pages, and the X server.
struct TScreen
{
    TfMain &Window;
    QTabWidget &Pages;
    const XServer &X;
};

// A change of one page as the administrator makes it, and the query that counts it stored.
struct TPageChange
{
    int Page;
    const char *What;
    std::function<void(TScreen &)> Make;
    QString Stored;
};

// The tool button of the view's action with this shortcut, in the host's bars.
QToolButton *ToolButton(TfMain &window, const QKeySequence &shortcut)
{
    for (QToolBar *bar : window.PluginBars())
        for (QAction *action : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
            if (action->shortcut() == shortcut && button && button->isVisible())
                return button;
        }
    return nullptr;
}

// The line edit that has the keyboard, inside the view.
QLineEdit *FocusedEdit(const QTabWidget &pages)
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return edit && pages.isAncestorOf(edit) ? edit : nullptr;
}

// Replaces the text of the line edit with what is typed, as the keys go, once it has the keyboard.
void TypeInto(TScreen &screen, QLineEdit *edit, const QString &text)
{
    ASSERT_TRUE(WaitInLoop([&] { return FocusedEdit(screen.Pages) == edit; }, kLimit)) << "the editor has the keyboard";
    ASSERT_TRUE(screen.X.Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(screen.X.Type(text));
    EXPECT_TRUE(WaitInLoop([&] { return edit->text() == text; }, kLimit)) << edit->text().toStdString();
}

// New on the tool bar, then the name typed into the editor it puts the keyboard in.
std::function<void(TScreen &)> NewNamed(const QString &name, bool confirm = false)
{
    return [name, confirm](TScreen &screen) {
        QToolButton *add = ToolButton(screen.Window, QKeySequence(QStringLiteral("Ctrl+N")));
        ASSERT_NE(add, nullptr) << "New on the tool bar";
        const QLineEdit *before = FocusedEdit(screen.Pages);
        ASSERT_TRUE(screen.X.Click(Middle(add, add->rect())));
        ASSERT_TRUE(WaitInLoop([&] { return FocusedEdit(screen.Pages) && FocusedEdit(screen.Pages) != before; }, kLimit))
            << "New puts the keyboard into the name editor";
        TypeInto(screen, FocusedEdit(screen.Pages), name);
        if (confirm) {
            ASSERT_TRUE(screen.X.Key(QStringLiteral("Return")));
        }
    };
}

QList<TPageChange> PageChanges()
{
    const QString bob = QStringLiteral(" AND F_UserID = '%1'").arg(kBob);
    return {
        {0, "a location", NewNamed(QStringLiteral("Xchapel")), QStringLiteral("SELECT count(*) FROM dbo.tblLocations WHERE LocationName = 'Xchapel'")},
        {1, "a liturgy", NewNamed(QStringLiteral("Xmass")), QStringLiteral("SELECT count(*) FROM dbo.tblLiturgyTemplates WHERE LiturgyTemplateName = 'Xmass'")},
        {2, "a ministry function", NewNamed(QStringLiteral("Xusher")),
         QStringLiteral("SELECT count(*) FROM dbo.tblMinistryFunctions WHERE MinistryFunctionName = 'Xusher'")},
        {3, "a ministry template renamed in place", NewNamed(QStringLiteral("Xsunday"), true),
         QStringLiteral("SELECT count(*) FROM dbo.tblMinistryTemplates WHERE MinistryTemplateName = 'Xsunday'")},
        {4, "a new user", NewNamed(QStringLiteral("xanna")), QStringLiteral("SELECT count(*) FROM dbo.tblUsers WHERE LogonUsername = 'xanna'")},
        {5, "the standard duration",
         [](TScreen &screen) {
             auto *duration = screen.Pages.widget(5)->findChild<QComboBox *>();
             ASSERT_NE(duration, nullptr);
             const int row = duration->findData(45);
             ASSERT_GE(row, 0);
             ASSERT_TRUE(screen.X.Click(Middle(duration, duration->rect())));
             QAbstractItemView *list = duration->view();
             ASSERT_TRUE(WaitInLoop([&] { return list->isVisible(); }, kLimit)) << "the list drops down";
             ASSERT_TRUE(screen.X.Click(list->viewport()->mapToGlobal(list->visualRect(duration->model()->index(row, 0)).center())));
             EXPECT_TRUE(WaitInLoop([&] { return duration->currentIndex() == row && !list->isVisible(); }, kLimit));
         },
         QStringLiteral("SELECT count(*) FROM dbo.tblSettings WHERE SettingsKey = 'StandardDuration' AND SettingsValue = '45'") + bob},
        {6, "the sender address",
         [](TScreen &screen) {
             const QList<QLineEdit *> edits = screen.Pages.widget(6)->findChildren<QLineEdit *>();
             ASSERT_EQ(edits.size(), 3);
             ASSERT_TRUE(screen.X.Click(Middle(edits[1], edits[1]->rect())));
             TypeInto(screen, edits[1], QStringLiteral("x@parish.org"));
         },
         QStringLiteral("SELECT count(*) FROM dbo.tblSettings WHERE SettingsKey = 'MailSender' AND SettingsValue = 'x@parish.org'") + bob},
    };
}

class SettingsX : public RealBrennicSuite
{
protected:
    void SetUp() override
    {
        RealBrennicSuite::SetUp();
        if (!Ready())
            return;
        ASSERT_NE(XServer::Instance(), nullptr);
        program.SetSetting(QStringLiteral("Animate splash"), QStringLiteral("False"));
        // Mail set up: the mail page is shown.
        program.SetSetting(QStringLiteral("smtpserver"), QStringLiteral("mail.parish.org"), QStringLiteral("Mail"));
        factory.discoveryPort = s_server->DiscoveryPort();
        // The staged settings module and the splash, as the program finds them beside itself.
        const QDir staged(QStringLiteral(KESTROVA_STAGE_DIR "/PlugIns"));
        for (const QString &module : {QStringLiteral("RvSettings"), QStringLiteral("RvSplash")})
            for (const QString &file : staged.entryList({module + QStringLiteral(".*")}, QDir::Files))
                ASSERT_TRUE(QFile::copy(staged.filePath(file), QDir(program.PluginsFolder()).filePath(file))) << file.toStdString();
        ASSERT_TRUE(QFile::exists(QDir(program.PluginsFolder()).filePath(QStringLiteral("RvSettings.lng"))));
    }

    // A fresh database with bob, the administrator, and a location and a function to give the
    // liturgies and templates something to belong to.
    void Prepare()
    {
        s_server->ClearUsersAndSettings();
        s_server->Db().exec(QStringLiteral(
            "DELETE FROM dbo.tblLnkMinistryTemplateToMinistryFunction; DELETE FROM dbo.tblMinistryTemplates; DELETE FROM dbo.tblMinistryFunctions;"
            "DELETE FROM dbo.tblLiturgyTemplates; DELETE FROM dbo.tblLocations;"
            "INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, SortIndex) VALUES ('{10000000-0000-0000-0000-0000000000E1}', 'Held', 0);"
            "INSERT INTO dbo.tblMinistryFunctions (PK_MinistryFunctionID, MinistryFunctionName, SortIndex) VALUES "
            "('{20000000-0000-0000-0000-0000000000E1}', 'Held', 0)"));
        s_server->AddUser(kBob, QStringLiteral("bob"), kBobPassword, kAdministrator);
    }

    // One whole run of the program: bob logs on, the settings view opens (the only item), and
    // the test works the window from inside its message loop.
    void Run(const std::function<void(TScreen &)> &work)
    {
        DialogScript script;
        script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
            dialog.cbUsers()->setCurrentIndex(dialog.cbUsers()->findText(QStringLiteral("bob")));
            dialog.ePwd()->setText(kBobPassword);
            dialog.chkShow()->setChecked(false);
            PressLater(dialog.btnOK());
        });
        bool worked = false;
        factory.inLoop = [&](TfMain &window, TDMClient &) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ASSERT_TRUE(XServer::ShowActive(&window));
            ASSERT_TRUE(WaitInLoop([&] { return window.ActivePlugin() != nullptr; }, kLimit)) << "the settings open at the start";
            ASSERT_EQ(window.ActivePlugin()->GetPluginName(), QStringLiteral("plgSystemSettings"));
            auto *pages = window.ActivePlugin()->GetWidget()->findChild<QTabWidget *>();
            ASSERT_NE(pages, nullptr);
            ASSERT_TRUE(pages->isTabVisible(6)) << "mail is set up";
            TScreen screen{window, *pages, *XServer::Instance()};
            work(screen);
            worked = true;
        };
        TQuorvaSteps steps(program.ProgramPath(), factory);
        TQuorvaStartup(steps, program.ProgramPath(), QStringLiteral(KESTROVA_VERSION)).Run();
        EXPECT_TRUE(factory.loopRan);
        EXPECT_TRUE(worked);
    }

    // The page's tab clicked where the bar shows it (the bar scrolls when the tabs do not fit:
    // its arrow is clicked until the tab shows); true once the page shows.
    bool ShowPage(TScreen &screen, int page)
    {
        QTabBar *tabs = screen.Pages.tabBar();
        const auto shown = [tabs, page] {
            QRect visible = tabs->rect();
            for (QToolButton *arrow : tabs->findChildren<QToolButton *>())
                if (arrow->isVisible())
                    visible.setRight(qMin(visible.right(), arrow->geometry().left() - 1));
            return tabs->tabRect(page).intersected(visible);
        };
        for (int scroll = 0; shown().width() < 8 && scroll < 10; ++scroll) {
            const QList<QToolButton *> arrows = tabs->findChildren<QToolButton *>();
            QToolButton *right = nullptr;
            for (QToolButton *arrow : arrows)
                if (arrow->isVisible() && arrow->arrowType() == Qt::RightArrow)
                    right = arrow;
            if (!right || !screen.X.Click(Middle(right, right->rect())))
                return false;
            WaitInLoop([&] { return shown().width() >= 8; }, 1s);
        }
        if (shown().width() < 8 || !screen.X.Click(Middle(tabs, shown())))
            return false;
        return WaitInLoop([&] { return screen.Pages.currentIndex() == page; }, kLimit);
    }

    bool Stored(const TPageChange &change) { return s_server->Db().scalar(change.Stored) == QLatin1String("1"); }
    void Picture(const QString &what) { EXPECT_TRUE(pictures.Take(what)) << what.toStdString(); }

    // No refusal of a save of the settings reached the server's log.
    void ExpectNoSevereSettingsLine()
    {
        const QStringList severe = s_server->Log().split(QStringLiteral("\r\n")).filter(QStringLiteral("SettingsService")).filter(QStringLiteral("Severe"));
        EXPECT_TRUE(severe.isEmpty()) << severe.join(QLatin1Char('\n')).toStdString();
    }

    ProgramFolder program;
    EndToEndFactory factory;
    TestPictures pictures;
};

} // namespace

// On every page in turn: the change is not in the database while the page shows, and is there
// once the administrator clicks the next page's tab.
TEST_F(SettingsX, WhatIsTypedOnEveryPageIsStoredWhenTheNextPageIsClicked)
{
    Prepare();
    const QList<TPageChange> changes = PageChanges();
    Run([&](TScreen &screen) {
        QList<int> pages;
        for (const TPageChange &change : changes)
            pages << change.Page;
        for (int page = 0; page < screen.Pages.count(); ++page)
            EXPECT_TRUE(pages.contains(page)) << "page " << page << " has a row";
        for (const TPageChange &change : changes) {
            SCOPED_TRACE(change.What);
            ASSERT_TRUE(ShowPage(screen, change.Page));
            change.Make(screen);
            if (::testing::Test::HasFatalFailure())
                return;
            Picture(QStringLiteral("typed ") + QLatin1String(change.What));
            EXPECT_FALSE(Stored(change)) << "stored while the page shows";
            const int next = (change.Page + 1) % screen.Pages.count();
            ASSERT_TRUE(ShowPage(screen, next));
            EXPECT_TRUE(WaitInLoop([&] { return Stored(change); }, kLimit)) << "stored when the page was left";
            Picture(QStringLiteral("left for page %1").arg(next));
        }
    });
    ExpectNoSevereSettingsLine();
}

// The change made, then Exit from the File menu while its page still shows: it is in the
// database when the program has ended.
TEST_F(SettingsX, WhatIsTypedOnAnyPageIsStoredWhenThePlannerExitsOnThatPage)
{
    for (const TPageChange &change : PageChanges()) {
        SCOPED_TRACE(change.What);
        Prepare();
        Run([&](TScreen &screen) {
            ASSERT_TRUE(ShowPage(screen, change.Page));
            change.Make(screen);
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_FALSE(Stored(change)) << "stored while the page shows";
            // File is the first menu of the view, Exit its last entry.
            QToolButton *file = nullptr;
            for (QToolBar *bar : screen.Window.PluginBars())
                for (QAction *action : bar->actions())
                    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
                        !file && button && action->menu() && button->isVisible())
                        file = button;
            ASSERT_NE(file, nullptr);
            // The menu goes with the view when the window closes.
            const QPointer<QMenu> menu = file->defaultAction()->menu();
            ASSERT_TRUE(screen.X.Click(Middle(file, file->rect())));
            // The menu runs its own loop under the click's handling: Exit is clicked from in there.
            bool exited = false;
            QElapsedTimer waited;
            waited.start();
            EXPECT_TRUE(WaitInLoop(
                [&] {
                    // The guarded pointer read once: the menu as it is now, or none.
                    QMenu *const shown = menu.data();
                    const bool open = shown != nullptr && shown->isVisible();
                    // A menu left open past the limit would hold this wait in its loop.
                    if (open && waited.elapsed() > std::chrono::milliseconds(kLimit).count())
                        screen.X.Key(QStringLiteral("Escape"));
                    if (!exited && open && XServer::NotOnScreen(shown) < 0.01) {
                        exited = true;
                        Picture(QStringLiteral("exit on ") + QLatin1String(change.What));
                        EXPECT_TRUE(screen.X.Click(Middle(shown, shown->actionGeometry(shown->actions().last()))));
                    }
                    return exited && !screen.Window.isVisible();
                },
                kLimit))
                << "Exit in the File menu closes the window";
            EXPECT_TRUE(exited) << "the File menu opens";
        });
        EXPECT_TRUE(Stored(change)) << "stored by the Exit";
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ExpectNoSevereSettingsLine();
}
