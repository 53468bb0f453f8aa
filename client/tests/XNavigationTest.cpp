// The navigation bar as a user works it: the real host with the staged plug-ins against the
// real Brennic on a fresh database, on a private X server without a window manager, clicked
// with the mouse through the X server (xdotool) while the program's own event loop runs. After
// every click the view in the window is the clicked item's and the bar marks that item; a
// picture of the screen is kept per step under the build tree.
#include "client/HostComponentFactory.h"
#include "client/QuorvaStartup.h"
#include "client/QuorvaSteps.h"
#include "client/uDMClient.h"
#include "client/uLogOn.h"
#include "client/uServerConnector.h"
#include "client/ufDlgLogin.h"
#include "client/ufMain.h"
#include "client/ufReports.h"
#include "client/ufSearch.h"
#include "client/ufSelectServer.h"
#include "client/uReportDefinitions.h"
#include "server/services/ReportDefinition.h"
#include "ui/GridCursor.h"
#include "ui/uFocusPanes.h"

#include "testsupport/ClientTestSupport.h"
#include "testsupport/DialogScript.h"
#include "testsupport/GeneratedParish.h"
#include "testsupport/RealBrennic.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/Wait.h"
#include "testsupport/XGridWalk.h"
#include "testsupport/XServer.h"

#include "dataaccess/TDACDSDataTable.h"
#include "foundation/uResourceHandler.h"
#include "pgdriver/uDAADODriver.h"
#include "remoting/ROHTTPChannel.h"
#include "ui/PromptService.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QActionGroup>
#include <QKeySequence>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kestrova::test;
using namespace Quorva;
using namespace std::chrono_literals;

namespace {

const QString kBob = QStringLiteral("{B0000000-0000-0000-0000-00000000000B}");
const QString kBobPassword = QStringLiteral("Gloria77");
constexpr qint64 kAdministrator = 0x7FFFFFFF;
// A switch the user waits longer for than this counts as not done.
constexpr auto kSwitchLimit = 8s;
// Shorter than any view takes to load.
constexpr int kQuickPauseMs = 40;
// Two views differ in more of the area than this (a hovered item is less).
constexpr double kStaleShare = 0.01;

struct Place
{
    int group = -1;
    int item = -1;
    bool operator==(const Place &other) const { return group == other.group && item == other.item; }
};

// Every ordered pair of places once, as one walk: an Euler circuit of the complete directed graph.
QList<Place> EveryPairWalk(const QList<Place> &places)
{
    const int n = int(places.size());
    QList<QList<int>> left(n);
    for (int from = 0; from < n; ++from)
        for (int to = n - 1; to >= 0; --to)
            if (to != from)
                left[from] << to;
    QList<int> stack{0};
    QList<int> circuit;
    while (!stack.isEmpty()) {
        const int at = stack.last();
        if (left[at].isEmpty()) {
            circuit.prepend(at);
            stack.removeLast();
        } else {
            stack << left[at].takeLast();
        }
    }
    QList<Place> walk;
    for (int index : circuit)
        walk << places[index];
    return walk;
}

class XNavigationFactory : public THostComponentFactory
{
public:
    quint16 discoveryPort = 0;
    std::function<void(TfMain &)> inLoop;
    bool loopRan = false;
    TDMClient *host = nullptr;

    void InstallComponents(TDMClient &client) override
    {
        host = &client;
        const QUuid session = QUuid::createUuid();
        client.ROHTTP()->SetSessionID(session);
        client.ROHTTPEvents()->SetSessionID(session);
        client.ROProbeHTP()->SetSessionID(session);
        auto connector = std::make_unique<TServerConnector>(client);
        connector->SetDiscoveryTarget(QHostAddress::LocalHost, discoveryPort);
        client.SetServerConnector(std::move(connector));
        client.SetLogOnSteps(std::make_unique<TLogOnSteps>(client));
        // The member choice of the schedule opens the host's search.
        client.SetSearchDialog(std::make_unique<TSearchDialogHost>(client));
    }
    void RunMessageLoop(IQuorvaMainWindow &window) override
    {
        loopRan = true;
        window.Widget()->show();
        if (inLoop)
            inLoop(*qobject_cast<TfMain *>(window.Widget()));
        window.Widget()->close();
    }
};

class XNavigation : public RealBrennicSuite
{
protected:
    void SetUp() override
    {
        RealBrennicSuite::SetUp();
        if (!Ready())
            return;
        ASSERT_NE(XServer::Instance(), nullptr);
        s_server->ClearUsersAndSettings();
        s_server->AddUser(kBob, QStringLiteral("bob"), kBobPassword, kAdministrator);
        // Events with their functions and people, so that the views' grids have rows to edit.
        if (s_server->Db().scalar(QStringLiteral("SELECT count(*) FROM dbo.tblEvents")) == QStringLiteral("0"))
            GenerateParish(s_server->Db(), TParishShape{20, 1, false});
        program.SetSetting(QStringLiteral("Animate splash"), QStringLiteral("False"));
        factory.discoveryPort = s_server->DiscoveryPort();
        // The staged plug-ins, as the program finds them beside itself.
        const QDir staged(QStringLiteral(KESTROVA_STAGE_DIR "/PlugIns"));
        for (const QString &file : staged.entryList({QStringLiteral("*.qor"), QStringLiteral("*.lng")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(staged.filePath(file), QDir(program.PluginsFolder()).filePath(file)));
    }

    // The log-on dialog answered as bob.
    void LogOnAsBob()
    {
        script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
            dialog.cbUsers()->setCurrentIndex(dialog.cbUsers()->findText(QStringLiteral("bob")));
            dialog.ePwd()->setText(kBobPassword);
            dialog.chkShow()->setChecked(false);
            PressLater(dialog.btnOK());
        });
    }

    void RunStart()
    {
        TQuorvaSteps steps(program.ProgramPath(), factory);
        TQuorvaStartup(steps, program.ProgramPath(), QStringLiteral(KESTROVA_VERSION)).Run();
    }

    const XServer &X() const { return *XServer::Instance(); }

    // The picture of this moment, numbered in step order.
    void Picture(const QString &what) { EXPECT_TRUE(pictures.Take(what)) << what.toStdString(); }


    ProgramFolder program;
    TScriptedPrompt prompt;
    DialogScript script;
    XNavigationFactory factory;
    TestPictures pictures;
};

QAbstractButton *GroupHeader(TfMain &window, int group)
{
    const QString caption = window.NavBarGroups()[group].Caption;
    for (QAbstractButton *button : window.dxNavBar()->findChildren<QAbstractButton *>())
        if (button->text() == caption && button->isVisible())
            return button;
    return nullptr;
}

// A click on the item, its group opened first; true once its view is the active one and shown
// says so.
bool ClickOpen(const XServer &x, TfMain &window, const Place &place, const std::function<bool()> &shown)
{
    if (window.dxNavBar()->currentIndex() != place.group) {
        QAbstractButton *header = GroupHeader(window, place.group);
        if (!header || !x.Click(header->mapToGlobal(header->rect().center())) ||
            !WaitInLoop([&] { return window.dxNavBar()->currentIndex() == place.group; }, kSwitchLimit))
            return false;
    }
    QListWidget *list = window.NavBarGroupList(place.group);
    const QString plugin = window.NavBarGroups()[place.group].Items[place.item].PluginName;
    return x.Click(list->viewport()->mapToGlobal(list->visualItemRect(list->item(place.item)).center())) &&
           WaitInLoop([&] { return window.ActivePlugin() && window.ActivePlugin()->GetPluginName() == plugin && shown(); }, kSwitchLimit);
}

QString Caption(TfMain &window, const Place &place)
{
    return window.NavBarGroups()[place.group].Items[place.item].Caption;
}

// What the window shows, read from its widgets: the plug-in view in the central area, and the
// bar's open group and its marked items.
struct Shown
{
    QString view;
    int openGroup = -1;
    QList<Place> marked;
    // Shares of the central area and of the bar that the screen does not show as drawn.
    double viewStale = 1;
    double barStale = 1;
    bool OnScreen() const { return viewStale < kStaleShare && barStale < kStaleShare; }
    QString Describe() const
    {
        QStringList items;
        for (const Place &place : marked)
            items << QStringLiteral("%1/%2").arg(place.group).arg(place.item);
        return QStringLiteral("view %1, open group %2, marked %3; not on screen: %4 of the view, %5 of the bar")
            .arg(view)
            .arg(openGroup)
            .arg(items.join(QLatin1Char(' ')))
            .arg(viewStale, 0, 'f', 3)
            .arg(barStale, 0, 'f', 3);
    }
};

Shown WhatIsShown(TfMain &window, bool lookAtScreen = true)
{
    Shown shown;
    QStringList views;
    for (QWidget *child : window.docMain()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->size() == window.docMain()->size())
            views << (window.ActivePlugin() && window.ActivePlugin()->GetWidget() == child ? window.ActivePlugin()->GetPluginName()
                                                                                             : QStringLiteral("<another view>"));
    shown.view = views.join(QLatin1Char('+'));
    shown.openGroup = window.dxNavBar()->currentIndex();
    for (int g = 0; g < window.NavBarGroups().size(); ++g) {
        QListWidget *list = window.NavBarGroupList(g);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->font().bold())
                shown.marked << Place{g, i};
    }
    if (lookAtScreen) {
        shown.viewStale = XServer::NotOnScreen(window.docMain());
        shown.barStale = XServer::NotOnScreen(window.dxNavBar());
    }
    return shown;
}

// The menu buttons of the active view's menu bar in the window, in their order.
QList<QToolButton *> MenuButtons(TfMain &window)
{
    QList<QToolButton *> buttons;
    for (QToolBar *bar : window.PluginBars())
        for (QAction *action : bar->actions())
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
                button && action->menu() && button->popupMode() == QToolButton::InstantPopup && button->isVisible())
                buttons << button;
    return buttons;
}

// The letter after a caption's "&", as xdotool names the key.
QString MnemonicKey(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == QLatin1Char('&') && caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].isDigit() ? QString(caption[i + 1]) : QString(caption[i + 1].toLower());
    return {};
}

// The view's grids that the keyboard stops at, in the order Tab meets them.
QList<QAbstractItemView *> Grids(TfMain &window)
{
    QList<QAbstractItemView *> grids;
    QWidget *view = window.ActivePlugin() ? window.ActivePlugin()->GetWidget() : nullptr;
    if (!view)
        return grids;
    for (QWidget *w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain()) {
        auto *grid = qobject_cast<QAbstractItemView *>(w);
        if (grid && view->isAncestorOf(grid) && TFocusPanes::GridOf(grid) == grid && grid->isVisible() && grid->isEnabled() &&
            (grid->focusPolicy() & Qt::TabFocus) && !grids.contains(grid))
            grids << grid;
    }
    return grids;
}

// Every menu of the view's bars in the window, bar by bar as they stand (the menu bar's first,
// then the tool bars' drop-downs, those that open on their arrow too) and along each bar.
QList<QToolButton *> MenuRing(TfMain &window)
{
    QList<QToolBar *> bars = window.PluginBars();
    std::stable_sort(bars.begin(), bars.end(), [&](QToolBar *a, QToolBar *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    QList<QToolButton *> buttons;
    for (QToolBar *bar : bars)
        for (QAction *action : bar->actions())
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
                button && action->menu() && button->isVisible() && button->isEnabled())
                buttons << button;
    return buttons;
}

// A shortcut as xdotool names its keys ("Ctrl+Alt+C" is "ctrl+alt+c").
QString XKeys(const QKeySequence &sequence)
{
    QStringList keys = sequence.toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    for (QString &key : keys) {
        if (key == QLatin1String("Ctrl") || key == QLatin1String("Alt") || key == QLatin1String("Shift"))
            key = key.toLower();
        else if (key.size() == 1)
            key = key.toLower();
    }
    return keys.join(QLatin1Char('+'));
}

QString Named(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName()) +
           QStringLiteral(" in ") + (widget->parentWidget() ? QString::fromLatin1(widget->parentWidget()->metaObject()->className()) : QString());
}

// The screen with the focus on a control and again once the focus went on: a control that
// looks the same both times showed no focus mark, whoever paints it.
class FocusMarks
{
public:
    // Fewer differing pixels than this are no mark (a focus frame of one pixel round a small
    // button is still several dozen).
    static constexpr qint64 kMarkPixels = 12;
    // A mark may be drawn just outside the control, as a frame round it.
    static constexpr int kMarkMargin = 3;

    // The focus has just come to now.
    void Arrived(QWidget *now)
    {
        // Read once and checked, so that the optimised build sees no null widget used.
        QWidget *const before = m_widget.data();
        if (before && before != now && before->isVisible()) {
            Settle(before);
            const qint64 differing = XServer::DifferingPixels(m_focused, XServer::OnScreen(before, kMarkMargin));
            if (differing < kMarkPixels)
                unmarked << m_name;
            ++looked;
        }
        m_widget = now;
        m_name = Named(now);
        if (now) {
            Settle(now);
            m_focused = XServer::OnScreen(now, kMarkMargin);
        }
    }
    QStringList unmarked;
    int looked = 0;

private:
    static void Settle(QWidget *widget)
    {
        WaitInLoop([widget] { return XServer::NotOnScreen(widget) < kStaleShare; }, 3s);
    }

    QPointer<QWidget> m_widget;
    QString m_name;
    QImage m_focused;
};

} // namespace

TEST_F(XNavigation, EveryItemClickedWithTheMouseShowsItsViewAndTheBarMarksItInEveryOrder)
{
    int steps = 0;
    factory.inLoop = [&](TfMain &window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QList<Place> places;
        for (int g = 0; g < window.NavBarGroups().size(); ++g)
            for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                places << Place{g, i};
        ASSERT_GE(places.size(), 5) << "the administrator sees every staged view";
        ASSERT_TRUE(WaitInLoop([&] { return window.ActivePlugin() != nullptr; }, kSwitchLimit)) << "the first item opens at the start";
        Picture(QStringLiteral("start"));

        // The header of a group as the user clicks it; the view and the marked item stay.
        const auto openGroup = [&](int group) {
            QAbstractButton *header = GroupHeader(window, group);
            ASSERT_NE(header, nullptr) << window.NavBarGroups()[group].Caption.toStdString();
            const Shown before = WhatIsShown(window);
            ASSERT_TRUE(X().Click(header->mapToGlobal(header->rect().center())));
            EXPECT_TRUE(WaitInLoop([&] { return window.dxNavBar()->currentIndex() == group && WhatIsShown(window).OnScreen(); },
                                   kSwitchLimit))
                << "the click on the header of " << window.NavBarGroups()[group].Caption.toStdString()
                << " opens it: " << WhatIsShown(window).Describe().toStdString();
            const Shown after = WhatIsShown(window);
            EXPECT_EQ(after.view, before.view) << "a header click keeps the view";
            EXPECT_TRUE(after.marked == before.marked) << "a header click keeps the mark: " << after.Describe().toStdString();
            Picture(QStringLiteral("group-") + window.NavBarGroups()[group].Caption);
        };
        // After the clicks: the item's view in the window and on screen, the bar marking it alone.
        const auto expectShown = [&](const Place &to, const QString &order) {
            QListWidget *list = window.NavBarGroupList(to.group);
            const QString expected = window.NavBarGroups()[to.group].Items[to.item].PluginName;
            const bool switched = WaitInLoop(
                [&] {
                    const Shown now = WhatIsShown(window, false);
                    return now.view == expected && now.openGroup == to.group && now.marked == QList<Place>{to} &&
                           WhatIsShown(window).OnScreen();
                },
                kSwitchLimit);
            ++steps;
            Picture(QString(order).replace(QStringLiteral(" then "), QStringLiteral("-to-")));
            ASSERT_TRUE(switched) << order.toStdString() << ": shows " << expected.toStdString() << " and marks it; shown: "
                                  << WhatIsShown(window).Describe().toStdString();
            EXPECT_EQ(window.ActiveGroup(), to.group) << order.toStdString();
            EXPECT_EQ(window.ActiveItem(), to.item) << order.toStdString();
            EXPECT_EQ(list->currentRow(), to.item) << order.toStdString();
        };
        const auto itemPoint = [&](const Place &place) {
            QListWidget *list = window.NavBarGroupList(place.group);
            return list->viewport()->mapToGlobal(list->visualItemRect(list->item(place.item)).center());
        };
        const auto clickItem = [&](const Place &to, const QString &order) {
            if (window.dxNavBar()->currentIndex() != to.group)
                openGroup(to.group);
            ASSERT_TRUE(X().Click(itemPoint(to)));
            expectShown(to, order);
        };

        // Every item from every other, then the bar's order backwards, with the user now and then
        // opening another group's header before going on.
        QList<Place> walk = EveryPairWalk(places);
        for (auto it = places.crbegin(); it != places.crend(); ++it)
            walk << *it;
        Place from{window.ActiveGroup(), window.ActiveItem()};
        for (int step = 0; step < walk.size(); ++step) {
            const Place &to = walk[step];
            if (to == from)
                continue;
            if (step % 4 == 3)
                openGroup((to.group + 1) % int(window.NavBarGroups().size()));
            clickItem(to, Caption(window, from) + QStringLiteral(" then ") + Caption(window, to));
            if (::testing::Test::HasFatalFailure())
                return;
            from = to;
        }

        // A user who does not wait: each item of a group clicked while the one before still
        // loads; the last one clicked is the one shown.
        for (int g = 0; g < window.NavBarGroups().size(); ++g) {
            if (window.NavBarGroups()[g].Items.size() < 2)
                continue;
            openGroup(g);
            QList<Place> quick;
            for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                quick << Place{g, i};
            if (quick.last() == Place{window.ActiveGroup(), window.ActiveItem()})
                quick.move(quick.size() - 1, 0);
            QList<QPoint> points;
            QStringList captions;
            for (const Place &place : quick) {
                points << itemPoint(place);
                captions << Caption(window, place);
            }
            ASSERT_TRUE(X().Clicks(points, kQuickPauseMs));
            expectShown(quick.last(), QStringLiteral("quickly ") + captions.join(QStringLiteral(" then ")));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    };
    LogOnAsBob();
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_GE(steps, 30);
}

// The keyboard alone, from the log-on on: the main window has the keyboard, Tab and Shift+Tab
// bring the focus to the bar, the arrow keys and Enter open each item in turn; in each view Alt
// with a menu's underlined letter opens that menu, F10 the first, Right and Left go round every
// menu of its bars; every grid, in every way the view shows its rows, is reached by Tab and left
// again by Tab, Shift+Tab, Ctrl+Tab or F6, from a cell editor where it has one, back to the bar. Every step is looked at on the
// screen, and every control the focus passes shows that it has it.
TEST_F(XNavigation, TheKeyboardAloneOpensEveryItemAndEveryMenuOfEachView)
{
    int menusOpened = 0;
    int ringSteps = 0;
    int items = 0;
    int gridsLeft = 0;
    int editorsLeft = 0;
    int waysShown = 0;
    FocusMarks marks;
    factory.inLoop = [&](TfMain &window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Nobody hands the keyboard on here (no window manager): the window takes it itself.
        ASSERT_TRUE(WaitInLoop(
            [&] {
                return QApplication::activeWindow() == &window && QApplication::focusWidget() &&
                       QApplication::focusWidget()->window() == &window;
            },
            kSwitchLimit))
            << "the main window has the keyboard after the log-on; active: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        ASSERT_TRUE(WaitInLoop([&] { return window.ActivePlugin() != nullptr; }, kSwitchLimit));
        Picture(QStringLiteral("keyboard-after-log-on"));
        QList<Place> places;
        for (int g = 0; g < window.NavBarGroups().size(); ++g)
            for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                places << Place{g, i};
        ASSERT_GE(places.size(), 5);
        const auto focusedList = [&]() -> QListWidget * {
            auto *list = qobject_cast<QListWidget *>(QApplication::focusWidget());
            return list && window.dxNavBar()->indexOf(list) >= 0 ? list : nullptr;
        };
        // The focus after a key, once it rests: a Tab never stops inside a grid's cells.
        const auto moved = [&](QWidget *before) {
            return WaitInLoop(
                [&] {
                    QWidget *now = QApplication::focusWidget();
                    QAbstractItemView *grid = now ? TFocusPanes::GridOf(now) : nullptr;
                    return now != before && (!grid || grid == now);
                },
                kSwitchLimit);
        };
        // keys until done(); each step moves a visible focus on, which shows its mark.
        const auto tabUntil = [&](const QString &keys, const std::function<bool()> &done, const QString &goal) {
            QStringList passed;
            for (int tab = 0; tab < 60 && !done(); ++tab) {
                QWidget *before = QApplication::focusWidget();
                ASSERT_TRUE(X().Key(keys));
                ASSERT_TRUE(moved(before)) << keys.toStdString() << " moves the focus on from " << Named(before).toStdString()
                                           << " after " << passed.join(QStringLiteral(", ")).toStdString();
                QWidget *now = QApplication::focusWidget();
                passed << Named(now);
                EXPECT_TRUE(now->isVisible() && now->window() == &window) << passed.last().toStdString();
                marks.Arrived(now);
            }
            ASSERT_TRUE(done()) << keys.toStdString() << " reaches " << goal.toStdString() << ": "
                                << passed.join(QStringLiteral(", ")).toStdString();
        };
        const auto tabToTheBar = [&](const QString &keys) { tabUntil(keys, [&] { return focusedList() != nullptr; }, QStringLiteral("the bar")); };
        const auto expectOpened = [&](const Place &to) {
            const QString expected = window.NavBarGroups()[to.group].Items[to.item].PluginName;
            const bool shown = WaitInLoop(
                [&] {
                    const Shown now = WhatIsShown(window, false);
                    return now.view == expected && now.marked == QList<Place>{to} && WhatIsShown(window).OnScreen();
                },
                kSwitchLimit);
            Picture(QStringLiteral("keys-to-") + Caption(window, to));
            ASSERT_TRUE(shown) << expected.toStdString() << ": " << WhatIsShown(window).Describe().toStdString();
            ++items;
        };
        // A menu the key opens, looked at on the screen while it runs its own loop, then closed
        // with closeKey (Escape, or an arrow key that opens the next).
        const auto opens = [&](const QString &key, QMenu *menu, const QString &picture, const QString &closeKey) {
            bool open = false;
            QString other;
            QElapsedTimer waited;
            waited.start();
            const bool closed = WaitInLoop(
                [&, menu] {
                    QWidget *popup = QApplication::activePopupWidget();
                    if (!open && popup == menu && XServer::NotOnScreen(menu) < kStaleShare) {
                        open = true;
                        Picture(picture);
                        X().Key(closeKey);
                    } else if (!open && popup && (popup != menu || waited.elapsed() > kSwitchLimit.count() * 1000 / 2)) {
                        // Another menu, or this one never on the screen: closed, so that the menu's
                        // own loop ends and the test goes on.
                        other = popup == menu ? QStringLiteral("itself, not on the screen") : Named(popup);
                        Picture(picture);
                        X().Key(QStringLiteral("Escape"));
                    }
                    return (open && popup != menu) || (!other.isEmpty() && !popup);
                },
                kSwitchLimit);
            if (!open && other.isEmpty()) {
                Picture(picture);
                X().Key(QStringLiteral("Escape"));
            }
            EXPECT_TRUE(open) << picture.toStdString() << ": " << key.toStdString() << " opens " << Named(menu).toStdString()
                              << (other.isEmpty() ? QString() : QStringLiteral(", it opened ") + other).toStdString();
            EXPECT_TRUE(closed) << picture.toStdString();
            return open;
        };
        // Every menu-bar menu by its Alt key, the first by F10; then from the first Right round
        // every menu of the bars back to the first, and Left round the other way.
        const auto openEveryMenu = [&](const Place &at) {
            const QList<QToolButton *> buttons = MenuButtons(window);
            ASSERT_FALSE(buttons.isEmpty()) << Caption(window, at).toStdString() << " has menus";
            QList<std::pair<QString, QMenu *>> keys;
            for (QToolButton *button : buttons) {
                const QString key = MnemonicKey(button->text());
                ASSERT_FALSE(key.isEmpty()) << button->text().toStdString() << " shows its Alt letter";
                keys.push_back({QStringLiteral("alt+") + key, button->defaultAction()->menu()});
            }
            keys.push_back({QStringLiteral("F10"), buttons.first()->defaultAction()->menu()});
            for (const auto &[key, menu] : keys) {
                ASSERT_TRUE(X().Key(key));
                menusOpened += opens(key, menu, Caption(window, at) + QLatin1Char('-') + key, QStringLiteral("Escape")) ? 1 : 0;
                ASSERT_TRUE(WaitInLoop([] { return QApplication::activePopupWidget() == nullptr; }, kSwitchLimit));
            }
            const QList<QToolButton *> ring = MenuRing(window);
            ASSERT_EQ(ring.first(), buttons.first());
            for (const QString &arrow : {QStringLiteral("Right"), QStringLiteral("Left")}) {
                ASSERT_TRUE(X().Key(QStringLiteral("F10")));
                const int step = arrow == QLatin1String("Right") ? 1 : -1;
                // Each menu opens inside the loop of the one before it closed: the whole round is
                // looked at from one wait, menu by menu, back to the first, then Escape.
                int i = 0;
                QString stray;
                QElapsedTimer since;
                since.start();
                const auto menuAt = [&](int n) { return ring[((n * step) % ring.size() + ring.size()) % ring.size()]; };
                const bool round = WaitInLoop(
                    [&] {
                        QWidget *popup = QApplication::activePopupWidget();
                        if (i > ring.size())
                            return popup == nullptr;
                        if (!popup)
                            return false;
                        // A menu that stays open is closed, so that its own loop ends and the test
                        // goes on.
                        if (since.elapsed() > std::chrono::milliseconds(kSwitchLimit).count()) {
                            if (stray.isEmpty())
                                stray = Named(popup) + QStringLiteral(" stayed open");
                            X().Key(QStringLiteral("Escape"));
                            since.restart();
                            return false;
                        }
                        QToolButton *button = menuAt(i);
                        // The one before stays open until the server's key reached it.
                        if (i > 0 && popup == menuAt(i - 1)->defaultAction()->menu())
                            return false;
                        if (popup != button->defaultAction()->menu()) {
                            if (stray.isEmpty()) {
                                stray = Named(popup);
                                X().Key(QStringLiteral("Escape"));
                            }
                            return false;
                        }
                        if (XServer::NotOnScreen(popup) >= kStaleShare)
                            return false;
                        since.restart();
                        Picture(QStringLiteral("%1-%2-%3-%4").arg(Caption(window, at), arrow).arg(i).arg(button->text()));
                        ++ringSteps;
                        ++i;
                        X().Key(i > ring.size() ? QStringLiteral("Escape") : arrow);
                        return false;
                    },
                    kSwitchLimit * (ring.size() + 2));
                EXPECT_TRUE(round && stray.isEmpty()) << Caption(window, at).toStdString() << " " << arrow.toStdString()
                                                      << " goes round every menu: came to " << i << " of " << ring.size()
                                                      << (stray.isEmpty() ? QString() : QStringLiteral(", opened ") + stray).toStdString();
                if (QApplication::activePopupWidget())
                    X().Key(QStringLiteral("Escape"));
                ASSERT_TRUE(WaitInLoop([] { return QApplication::activePopupWidget() == nullptr; }, kSwitchLimit));
            }
        };
        // Each grid from the bar by Tab; inside, a cell editor where a cell takes one; out by a
        // key of its own, then back to the bar.
        const QStringList leaveKeys = {QStringLiteral("Tab"),       QStringLiteral("ctrl+Tab"),       QStringLiteral("F6"),
                                       QStringLiteral("shift+Tab"), QStringLiteral("ctrl+shift+Tab"), QStringLiteral("shift+F6")};
        const auto leaveEveryGrid = [&](const Place &at) {
            const QList<QAbstractItemView *> grids = Grids(window);
            for (QAbstractItemView *grid : grids) {
                const QString leave = leaveKeys[gridsLeft % leaveKeys.size()];
                const std::string label = (Caption(window, at) + QLatin1Char(' ') + Named(grid)).toStdString();
                tabUntil(QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == grid; }, Named(grid));
                if (::testing::Test::HasFatalFailure())
                    return;
                // Along the current row to a cell that takes an editor, and open it (F2).
                bool editing = false;
                if (grid->editTriggers() & QAbstractItemView::EditKeyPressed)
                    for (int right = 0; right < 12 && grid->currentIndex().isValid() && !editing; ++right) {
                        if (grid->model()->flags(grid->currentIndex()) & Qt::ItemIsEditable) {
                            ASSERT_TRUE(X().Key(QStringLiteral("F2")));
                            editing = WaitInLoop(
                                [&] {
                                    QWidget *now = QApplication::focusWidget();
                                    return now && now != grid && TFocusPanes::GridOf(now) == grid;
                                },
                                2s);
                        }
                        if (!editing) {
                            const QModelIndex cell = grid->currentIndex();
                            ASSERT_TRUE(X().Key(QStringLiteral("Right")));
                            if (!WaitInLoop([&] { return grid->currentIndex() != cell; }, 2s))
                                break;
                        }
                    }
                Picture(QStringLiteral("in-") + Named(grid));
                QWidget *before = QApplication::focusWidget();
                ASSERT_TRUE(X().Key(leave));
                ASSERT_TRUE(WaitInLoop([&] { return TFocusPanes::GridOf(QApplication::focusWidget()) != grid; }, kSwitchLimit))
                    << label << ": " << leave.toStdString() << " leaves the grid" << (editing ? " from its cell editor" : "")
                    << "; the focus is on " << Named(QApplication::focusWidget()).toStdString();
                EXPECT_NE(QApplication::focusWidget(), before) << label;
                marks.Arrived(QApplication::focusWidget());
                Picture(QStringLiteral("left-") + Named(grid) + QStringLiteral("-by-") + leave);
                ++gridsLeft;
                editorsLeft += editing ? 1 : 0;
                tabToTheBar(leave.contains(QLatin1String("shift")) ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"));
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        };

        // The other ways a view shows its rows (the contacts' table and cards, say), each by its
        // own key from its menus, with their grids as above; then the way it was.
        const auto everyWayOfShowing = [&](const Place &at) {
            QList<QAction *> ways;
            for (QToolButton *button : MenuRing(window))
                for (QAction *action : button->defaultAction()->menu()->actions())
                    if (action->isCheckable() && action->actionGroup() && action->actionGroup()->isExclusive() &&
                        !action->shortcut().isEmpty() && action->isEnabled() && !ways.contains(action))
                        ways << action;
            QAction *was = nullptr;
            for (QAction *way : ways)
                if (way->isChecked())
                    was = way;
            QWidget *view = window.ActivePlugin() ? window.ActivePlugin()->GetWidget() : nullptr;
            for (QAction *way : ways) {
                if (way == was)
                    continue;
                // A view's keys may act only while it has the focus.
                tabUntil(QStringLiteral("Tab"), [&] { return view && view->isAncestorOf(QApplication::focusWidget()); },
                         QStringLiteral("the view"));
                if (::testing::Test::HasFatalFailure())
                    return;
                ASSERT_TRUE(X().Key(XKeys(way->shortcut())));
                ASSERT_TRUE(WaitInLoop([way] { return way->isChecked(); }, kSwitchLimit))
                    << Caption(window, at).toStdString() << ": " << XKeys(way->shortcut()).toStdString() << " shows "
                    << way->text().toStdString();
                ++waysShown;
                leaveEveryGrid(at);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
            if (was && !was->isChecked()) {
                tabUntil(QStringLiteral("Tab"), [&] { return view && view->isAncestorOf(QApplication::focusWidget()); },
                         QStringLiteral("the view"));
                ASSERT_TRUE(X().Key(XKeys(was->shortcut())));
                ASSERT_TRUE(WaitInLoop([was] { return was->isChecked(); }, kSwitchLimit));
            }
        };

        tabToTheBar(QStringLiteral("Tab"));
        Place at{window.ActiveGroup(), window.ActiveItem()};
        ASSERT_EQ(window.dxNavBar()->indexOf(focusedList()), at.group);
        openEveryMenu(at);
        leaveEveryGrid(at);
        everyWayOfShowing(at);
        // Down and Enter from the first item to the last, across the groups; then Up and Enter back.
        for (const int step : {1, -1})
            for (;;) {
                const int index = int(places.indexOf(at)) + step;
                if (index < 0 || index >= places.size())
                    break;
                tabToTheBar(step > 0 ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"));
                QListWidget *list = focusedList();
                // From where the bar's cursor is to the open item, then one on.
                const int from = window.dxNavBar()->indexOf(list);
                int row = list->currentRow();
                int position = int(places.indexOf(Place{from, row}));
                while (position != index) {
                    ASSERT_TRUE(X().Key(position < index ? QStringLiteral("Down") : QStringLiteral("Up")));
                    const int wanted = position < index ? position + 1 : position - 1;
                    ASSERT_TRUE(WaitInLoop(
                        [&] {
                            QListWidget *now = focusedList();
                            return now && Place{int(window.dxNavBar()->indexOf(now)), now->currentRow()} == places[wanted] &&
                                   window.dxNavBar()->currentIndex() == places[wanted].group;
                        },
                        kSwitchLimit))
                        << "the arrow key goes on to " << Caption(window, places[wanted]).toStdString();
                    position = wanted;
                }
                ASSERT_TRUE(X().Key(QStringLiteral("Return")));
                at = places[index];
                expectOpened(at);
                if (step > 0) {
                    openEveryMenu(at);
                    leaveEveryGrid(at);
                    everyWayOfShowing(at);
                }
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    };
    LogOnAsBob();
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_GE(items, 8);
    EXPECT_GE(menusOpened, 20);
    EXPECT_GE(ringSteps, 40);
    EXPECT_GE(gridsLeft, 8) << "every view's grids";
    EXPECT_GE(editorsLeft, 1) << "a grid left from its open cell editor";
    EXPECT_GE(waysShown, 1) << "a view's other way of showing its rows, with its grids";
    EXPECT_GE(marks.looked, 30);
    EXPECT_TRUE(marks.unmarked.isEmpty()) << "Tab stops without a focus mark: " << marks.unmarked.join(QStringLiteral("; ")).toStdString();
}

// A log-on the server cannot finish is told over the log-on dialog, which comes again with the
// name and the password as typed; once the server can, the same OK logs on. The two ways seen:
// the users' table held by another session for longer than the server's statement limit (30 s),
// and the server stopped while the dialog was open. The splash says meanwhile that it logs on.
TEST_F(XNavigation, ALogOnTheServerCannotFinishIsToldAndTheDialogStaysForAnotherTry)
{
    TVOResourceHandler texts;
    texts.LoadResourceFile(program.Path(QStringLiteral("Quorva.lng")));
    TDAADODriver driver;
    std::unique_ptr<TDAEADOConnection> holder;
    const struct
    {
        const char *what;
        int told;
        std::function<void()> cut;
        std::function<void()> mend;
    } cases[] = {
        {"the users' table held by another session", 501,
         [&] {
             holder = std::make_unique<TDAEADOConnection>();
             holder->SetConnectionString(s_server->Db().connectionString());
             holder->BeginTransaction();
             holder->NewCommand(QStringLiteral("LOCK TABLE dbo.tblUsers IN EXCLUSIVE MODE"))->Execute();
         },
         [&] {
             holder->RollbackTransaction();
             holder.reset();
         }},
        {"the server stopped", 503, [&] { s_server->Stop(); }, [&] { ASSERT_EQ(s_server->Restart(), QString()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = prompt.Prompts().size();
        QString splash;
        bool shownAgain = false;
        bool mended = false;
        // The dialog has the keyboard as it comes: the password typed and Return, through the X server.
        const auto typed = [&](TfDlgLogin &dialog) {
            ASSERT_TRUE(WaitInLoop([&] { return QApplication::activeWindow() == &dialog && dialog.ePwd()->hasFocus(); }, kSwitchLimit))
                << "the log-on dialog has the keyboard, on its password";
            ASSERT_EQ(dialog.UserName(), QStringLiteral("bob"));
            ASSERT_TRUE(X().Type(kBobPassword));
            ASSERT_TRUE(WaitInLoop([&] { return dialog.Password() == kBobPassword; }, kSwitchLimit));
            ASSERT_TRUE(X().Key(QStringLiteral("Return")));
        };
        script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
            c.cut();
            typed(dialog);
        });
        script.Then<TfDlgLogin>([&](TfDlgLogin &dialog) {
            shownAgain = WaitInLoop([&] { return XServer::NotOnScreen(&dialog) < kStaleShare; }, kSwitchLimit);
            EXPECT_TRUE(pictures.TakeOf(&dialog, QStringLiteral("told-") + QLatin1String(c.what)));
            EXPECT_EQ(dialog.UserName(), QStringLiteral("bob"));
            EXPECT_EQ(dialog.Password(), kBobPassword) << "what was typed stays for another try";
            if (QWidget *form = factory.host ? factory.host->SplashForm() : nullptr)
                if (auto *progress = form->findChild<QLabel *>(QStringLiteral("lblProgress")))
                    splash = progress->text();
            c.mend();
            mended = true;
            ASSERT_TRUE(WaitInLoop([&] { return QApplication::activeWindow() == &dialog; }, kSwitchLimit));
            ASSERT_TRUE(X().Key(QStringLiteral("Return")));
        });
        bool loggedOn = false;
        factory.inLoop = [&](TfMain &window) { loggedOn = window.windowTitle().startsWith(QStringLiteral("bob")); };
        factory.loopRan = false;
        RunStart();
        if (!mended)
            c.mend();
        EXPECT_EQ(script.Pending(), 0) << "the dialog came again";
        EXPECT_TRUE(shownAgain) << "and is on the screen";
        EXPECT_TRUE(factory.loopRan && loggedOn) << "the second OK logged on";
        ASSERT_EQ(prompt.Prompts().size(), before + 1) << "one message";
        const TScriptedPrompt::Shown &told = prompt.Prompts().last();
        QString expected = texts.GetString(c.told);
        if (expected.contains(QLatin1String("%1")))
            EXPECT_TRUE(told.Text.startsWith(expected.left(expected.indexOf(QLatin1String("%1"))))) << told.Text.toStdString();
        else
            EXPECT_EQ(told.Text, expected);
        EXPECT_NE(told.Text, texts.GetString(500)) << "no wrong password";
        EXPECT_EQ(splash, texts.GetString(1104)) << "the splash during the log-on";
    }
}

// The server restarts under the schedule. While it is down the schedule, shown again, says that
// it cannot read its rows; once it is back the host's next call (its poll for server events)
// finds the session unknown and logs on again, and the schedule reads both grids again: the
// events and the focused event's functions are shown, without the planner asking.
TEST_F(XNavigation, AfterAServerRestartAndTheNewLogOnTheScheduleShowsItsEventsAndTheirFunctions)
{
    const QString event = QStringLiteral("{E0000000-0000-0000-0000-0000000000A1}");
    s_server->Db().exec(QStringLiteral(
        "SET search_path=dbo;"
        "DELETE FROM tblScheduledMinistryFunctions; DELETE FROM tblScheduledLiturgies; DELETE FROM tblEvents;"
        "INSERT INTO tblLocations (PK_LocationID, LocationName, SortIndex) SELECT '{10000000-0000-0000-0000-0000000000A1}', 'St. Anne', 0 "
        "  WHERE NOT EXISTS (SELECT 1 FROM tblLocations WHERE PK_LocationID = '{10000000-0000-0000-0000-0000000000A1}');"
        "INSERT INTO tblLiturgyTemplates (PK_LiturgyTemplateID, LiturgyTemplateName, F_LocationID, LiturgyIndex) SELECT "
        "  '{20000000-0000-0000-0000-0000000000A1}', 'Sunday Mass', '{10000000-0000-0000-0000-0000000000A1}', 0 "
        "  WHERE NOT EXISTS (SELECT 1 FROM tblLiturgyTemplates WHERE PK_LiturgyTemplateID = '{20000000-0000-0000-0000-0000000000A1}');"
        "INSERT INTO tblMinistryFunctions (PK_MinistryFunctionID, MinistryFunctionName, SortIndex) SELECT "
        "  '{30000000-0000-0000-0000-0000000000A1}', 'Lector', 0 "
        "  WHERE NOT EXISTS (SELECT 1 FROM tblMinistryFunctions WHERE PK_MinistryFunctionID = '{30000000-0000-0000-0000-0000000000A1}');"
        "INSERT INTO tblEvents (PK_EventID, StartDateTime, EndDateTime, EventSubject, EventLabelColorID) "
        "  VALUES ('%1', '2030-03-03 10:00', '2030-03-03 11:00', 'Sunday Mass', '{00000000-0000-0000-0000-000000000001}');"
        "INSERT INTO tblScheduledLiturgies (PK_ScheduledLiturgyID, F_EventID, F_LiturgyTemplateID) "
        "  VALUES ('{50000000-0000-0000-0000-0000000000A1}', '%1', '{20000000-0000-0000-0000-0000000000A1}');"
        "INSERT INTO tblScheduledMinistryFunctions (PK_ScheduledMemberID, F_ScheduledLiturgyID, F_MinistryFunctionID, MemberLocked) "
        "  VALUES ('{60000000-0000-0000-0000-0000000000A1}', '{50000000-0000-0000-0000-0000000000A1}', '{30000000-0000-0000-0000-0000000000A1}', 0),"
        "  ('{60000000-0000-0000-0000-0000000000A2}', '{50000000-0000-0000-0000-0000000000A1}', '{30000000-0000-0000-0000-0000000000A1}', 0);")
                            .arg(event));
    bool shownAgain = false;
    factory.inLoop = [&](TfMain &window) {
        ASSERT_TRUE(XServer::ShowActive(&window));
        ASSERT_TRUE(WaitInLoop([&] { return window.ActivePlugin() != nullptr; }, kSwitchLimit));
        const auto placeOf = [&](const QString &plugin) {
            for (int g = 0; g < window.NavBarGroups().size(); ++g)
                for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                    if (window.NavBarGroups()[g].Items[i].PluginName == plugin)
                        return Place{g, i};
            return Place{};
        };
        const auto open = [&](const QString &plugin) {
            const Place place = placeOf(plugin);
            return place.group >= 0 && ClickOpen(X(), window, place, [] { return true; });
        };
        const auto grid = [&](const char *name) -> QAbstractItemView * {
            QWidget *view = window.ActivePlugin() ? window.ActivePlugin()->GetWidget() : nullptr;
            return view ? view->findChild<QAbstractItemView *>(QLatin1String(name)) : nullptr;
        };
        const auto rows = [&](const char *name) {
            QAbstractItemView *view = grid(name);
            return view && view->model() ? view->model()->rowCount() : -1;
        };
        const auto notCurrent = [&] {
            QWidget *view = window.ActivePlugin() ? window.ActivePlugin()->GetWidget() : nullptr;
            auto *line = view ? view->findChild<QLabel *>(QStringLiteral("ViewNotCurrent")) : nullptr;
            return line && !line->isHidden();
        };
        ASSERT_TRUE(open(QStringLiteral("plgSchedule")));
        ASSERT_TRUE(WaitInLoop([&] { return rows("grdView") == 1 && rows("cxGrdView") == 2; }, kSwitchLimit))
            << rows("grdView") << " events, " << rows("cxGrdView") << " functions";
        Picture(QStringLiteral("schedule"));

        // Down: shown again, the schedule says it could not read its rows.
        s_server->Stop();
        ASSERT_TRUE(open(QStringLiteral("plgCalendar")));
        const qsizetype before = prompt.Prompts().size();
        ASSERT_TRUE(open(QStringLiteral("plgSchedule")));
        EXPECT_TRUE(WaitInLoop([&] { return prompt.Prompts().size() > before; }, kSwitchLimit));
        bool told = false;
        for (qsizetype i = before; i < prompt.Prompts().size(); ++i)
            told = told || prompt.Prompts()[i].Text.contains(QStringLiteral("could not be read"));
        EXPECT_TRUE(told) << "the schedule says so";
        EXPECT_TRUE(notCurrent());
        Picture(QStringLiteral("server-down"));

        // Back: the poll logs on again, and the schedule reads its grids without being asked.
        script.Then<TfDlgLogin>([](TfDlgLogin &dialog) {
            dialog.ePwd()->setText(kBobPassword);
            PressLater(dialog.btnOK());
        });
        ASSERT_EQ(s_server->Restart(), QString());
        EXPECT_TRUE(WaitInLoop([&] { return script.Pending() == 0; }, 30s)) << "the log-on dialog comes";
        shownAgain = WaitInLoop([&] { return rows("grdView") == 1 && rows("cxGrdView") == 2 && !notCurrent(); }, 30s);
        EXPECT_TRUE(shownAgain) << rows("grdView") << " events, " << rows("cxGrdView") << " functions, not current: " << notCurrent();
        Picture(QStringLiteral("logged-on-again"));

        // Refresh reads both grids too.
        if (QAbstractItemView *events = grid("grdView")) {
            ASSERT_TRUE(X().Click(events->viewport()->mapToGlobal(events->visualRect(events->model()->index(0, 2)).center())));
            ASSERT_TRUE(X().Key(QStringLiteral("F5")));
        }
        EXPECT_TRUE(WaitInLoop([&] { return rows("grdView") == 1 && rows("cxGrdView") == 2; }, kSwitchLimit));
    };
    LogOnAsBob();
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_TRUE(shownAgain);
}

// Every grid of every view (each page of the settings, the contacts' table and their cards),
// walked through the X server with every key that moves its current row and with clicks: after
// each the highlight, the current row and the table cursor that the view's panes and actions read
// agree. Then the fault as it was seen in the schedule: a click on one liturgy and Ctrl+End (then
// Ctrl+Home) highlight another, and a member picked for its first function in the search dialog
// (whose grid the keyboard walks and leaves by Ctrl+Tab and F6) is stored on the liturgy that is
// highlighted.
TEST_F(XNavigation, EveryGridOfEveryViewHighlightsTheRowItEditsAndAMemberGoesToTheHighlightedLiturgy)
{
    // A contact serving nowhere, so that no liturgy refuses him.
    const QString contact = s_server->Db().scalar(QStringLiteral(
        "SELECT c.PK_ContactID FROM dbo.tblContacts c WHERE NOT EXISTS (SELECT 1 FROM dbo.tblScheduledMinistryFunctions f "
        "WHERE f.F_MinistryMemberID = c.PK_ContactID) ORDER BY c.PK_ContactID LIMIT 1"));
    ASSERT_FALSE(contact.isEmpty());
    const QString lastName = s_server->Db().scalar(QStringLiteral("SELECT LastName FROM dbo.tblContacts WHERE PK_ContactID = '%1'").arg(contact));
    // A few rows in every list the parish leaves short: families with members, groups with
    // members, locations, liturgies, ministry templates and users.
    s_server->Db().exec(QStringLiteral(
        "SET search_path=dbo;"
        "INSERT INTO tblFamilies (PK_FamilyID, FamilyName) SELECT '{FA000000-0000-0000-0000-00000000000' || n || '}', 'Family ' || n "
        "  FROM generate_series(1, 3) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblGroups (PK_GroupID, GroupName, F_ParentGroupID) SELECT '{6A000000-0000-0000-0000-00000000000' || n || '}', "
        "  'Group ' || n, '{00000000-0000-0000-0000-000000000000}' FROM generate_series(1, 3) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblLocations (PK_LocationID, LocationName, SortIndex) SELECT '{10CA0000-0000-0000-0000-00000000000' || n || '}', "
        "  'Chapel ' || n, 10 + n FROM generate_series(1, 3) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblLiturgyTemplates (PK_LiturgyTemplateID, LiturgyTemplateName, F_LocationID, LiturgyIndex) SELECT "
        "  '{7E000000-0000-0000-0000-00000000000' || n || '}', 'Liturgy ' || n, '{10CA0000-0000-0000-0000-000000000001}', 10 + n "
        "  FROM generate_series(1, 3) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblMinistryTemplates (PK_MinistryTemplateID, MinistryTemplateName, SortIndex) SELECT "
        "  '{3E000000-0000-0000-0000-00000000000' || n || '}', 'Template ' || n, 10 + n FROM generate_series(1, 3) n ON CONFLICT DO NOTHING;"
        "WITH people AS (SELECT PK_ContactID, row_number() OVER (ORDER BY PK_ContactID) AS n FROM tblContacts WHERE PK_ContactID <> '%1') "
        "  UPDATE tblContacts c SET F_FamilyID = '{FA000000-0000-0000-0000-00000000000' || (1 + (p.n - 1) / 3) || '}' "
        "  FROM people p WHERE p.PK_ContactID = c.PK_ContactID AND p.n <= 9;"
        // Liturgies of their own with three functions each: another test may have left the
        // schedule with one.
        "INSERT INTO tblMinistryFunctions (PK_MinistryFunctionID, MinistryFunctionName, SortIndex) VALUES "
        "  ('{F0A00000-0000-0000-0000-000000000001}', 'Walk reader', 90) ON CONFLICT DO NOTHING;"
        "INSERT INTO tblEvents (PK_EventID, StartDateTime, EndDateTime, EventSubject, EventLabelColorID) SELECT "
        "  '{E0A00000-0000-0000-0000-00000000000' || n || '}', timestamp '2031-01-04 10:00' + n * interval '1 day', "
        "  timestamp '2031-01-04 11:00' + n * interval '1 day', 'Walk liturgy', '{00000000-0000-0000-0000-000000000001}' "
        "  FROM generate_series(1, 6) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblScheduledLiturgies (PK_ScheduledLiturgyID, F_EventID, F_LiturgyTemplateID) SELECT "
        "  '{5A000000-0000-0000-0000-00000000000' || n || '}', '{E0A00000-0000-0000-0000-00000000000' || n || '}', "
        "  '{7E000000-0000-0000-0000-000000000001}' FROM generate_series(1, 6) n ON CONFLICT DO NOTHING;"
        "INSERT INTO tblScheduledMinistryFunctions (PK_ScheduledMemberID, F_ScheduledLiturgyID, F_MinistryFunctionID, MemberLocked) SELECT "
        "  '{6A0' || n || '0000-0000-0000-0000-00000000000' || f || '}', '{5A000000-0000-0000-0000-00000000000' || n || '}', "
        "  '{F0A00000-0000-0000-0000-000000000001}', 0 FROM generate_series(1, 6) n, generate_series(1, 3) f ON CONFLICT DO NOTHING;"
        "INSERT INTO tblLnkGroupmembers (PK_LinkID, F_GroupID, F_MemberID, F_MemberTypeID) SELECT "
        "  '{6B000000-0000-0000-0000-0000000000' || lpad(n::text, 2, '0') || '}', '{6A000000-0000-0000-0000-00000000000' || (1 + (n - 1) / 3) || '}', "
        "  PK_ContactID, '{00000000-0000-0000-0000-000000000000}' FROM (SELECT PK_ContactID, row_number() OVER (ORDER BY PK_ContactID) AS n "
        "  FROM tblContacts WHERE PK_ContactID <> '%1') p WHERE n <= 9 ON CONFLICT DO NOTHING;")
                            .arg(contact));
    s_server->AddUser(QStringLiteral("{B0000000-0000-0000-0000-00000000000C}"), QStringLiteral("carol"), kBobPassword, 1);
    s_server->AddUser(QStringLiteral("{B0000000-0000-0000-0000-00000000000D}"), QStringLiteral("dave"), kBobPassword, 1);
    TGridWalks walks;
    int assigned = 0;
    factory.inLoop = [&](TfMain &window) {
        ASSERT_TRUE(XServer::ShowActive(&window));
        ASSERT_TRUE(WaitInLoop([&] { return window.ActivePlugin() != nullptr; }, kSwitchLimit));
        const auto open = [&](const Place &place) {
            return ClickOpen(X(), window, place, [&] { return WhatIsShown(window).OnScreen(); });
        };
        QSet<QAbstractItemView *> done;
        QList<Place> places;
        for (int g = 0; g < window.NavBarGroups().size(); ++g)
            for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                places << Place{g, i};
        // The schedule, as the fault was seen.
        const auto schedule = std::find_if(places.cbegin(), places.cend(), [&](const Place &place) {
            return window.NavBarGroups()[place.group].Items[place.item].PluginName == QLatin1String("plgSchedule");
        });
        ASSERT_NE(schedule, places.cend());
        ASSERT_TRUE(open(*schedule));
        QWidget &scheduleView = *window.ActivePlugin()->GetWidget();
        auto *events = scheduleView.findChild<QTableView *>(QStringLiteral("grdView"));
        auto *functions = scheduleView.findChild<QTableView *>(QStringLiteral("cxGrdView"));
        ASSERT_TRUE(events && functions);
        const auto keyOf = [](QAbstractItemView &grid, const QModelIndex &index, const char *field) {
            QModelIndex source = index;
            while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
                source = proxy->mapToSource(source);
            TDACDSDataTable &table = *GridCursor::TableModelOf(grid)->Table();
            return source.isValid() ? table.ValueAt(source.row(), table.FieldIndex(QLatin1String(field))).toString() : QString();
        };
        const auto highlighted = [&](QAbstractItemView &grid, const char *field) {
            QStringList keys;
            for (const QModelIndex &index : grid.selectionModel()->selectedRows())
                keys << keyOf(grid, index, field);
            return keys;
        };
        bool searchWalked = false;
        for (const char *key : {"ctrl+End", "ctrl+Home"}) {
            SCOPED_TRACE(key);
            const int rows = events->model()->rowCount();
            ASSERT_GE(rows, 5);
            const int clicked = rows / 2;
            ASSERT_TRUE(X().Click(GridRowPoint(*events, clicked)));
            ASSERT_TRUE(WaitInLoop([&] { return events->currentIndex().row() == clicked && GridDisagreement(*events, true).isEmpty(); },
                                   kSwitchLimit));
            ASSERT_TRUE(X().Key(QLatin1String(key)));
            const int wanted = QLatin1String(key) == QLatin1String("ctrl+End") ? rows - 1 : 0;
            EXPECT_TRUE(WaitInLoop([&] { return events->currentIndex().row() == wanted && GridDisagreement(*events, true).isEmpty(); },
                                   kSwitchLimit))
                << GridDisagreement(*events, true).toStdString();
            const QStringList liturgy = highlighted(*events, "PK_EventID");
            ASSERT_EQ(liturgy.size(), 1) << "one liturgy highlighted";
            Picture(QStringLiteral("highlighted after ") + QLatin1String(key));
            // Its first function, clicked; then Ctrl+F and the contact picked in the search.
            ASSERT_TRUE(WaitInLoop([&] { return functions->model()->rowCount() > 0; }, kSwitchLimit));
            ASSERT_TRUE(X().Click(GridRowPoint(*functions, 0)));
            ASSERT_TRUE(WaitInLoop([&] { return functions->currentIndex().row() == 0 && GridDisagreement(*functions, true).isEmpty(); },
                                   kSwitchLimit));
            const QString function = keyOf(*functions, functions->currentIndex(), "PK_ScheduledMemberID");
            script.Then<TfSearch>([&](TfSearch &search) {
                ASSERT_TRUE(XServer::ShowActive(&search));
                if (!searchWalked) {
                    searchWalked = true;
                    search.acSearch()->trigger();
                    WalkEveryGrid(X(), search, true, walks, done);
                    Picture(QStringLiteral("search walked"));
                }
                search.edCText()->setText(lastName);
                search.acSearch()->trigger();
                TDACDSDataTable &found = *search.ResultModel().Table();
                ASSERT_TRUE(found.Locate(QStringLiteral("PK_ContactID"), contact)) << lastName.toStdString();
                search.grdSearch()->setCurrentIndex(search.ResultModel().index(found.GetRecNo(), 0));
                search.acOK()->trigger();
            });
            ASSERT_TRUE(scheduleView.findChild<QAction *>(QStringLiteral("acFindResource"))->isEnabled());
            ASSERT_TRUE(X().Key(QStringLiteral("ctrl+f")));
            const QString stored = QStringLiteral(
                "SELECT l.F_EventID FROM dbo.tblScheduledMinistryFunctions f JOIN dbo.tblScheduledLiturgies l "
                "ON l.PK_ScheduledLiturgyID = f.F_ScheduledLiturgyID WHERE f.F_MinistryMemberID = '%1' AND f.PK_ScheduledMemberID = '%2'")
                                       .arg(contact, function);
            EXPECT_TRUE(WaitInLoop([&] { return script.Pending() == 0 && !s_server->Db().scalar(stored).isEmpty(); }, 30s))
                << "the member is stored; the focus on " << Named(QApplication::focusWidget()).toStdString() << ", told: "
                << (prompt.Prompts().isEmpty() ? std::string() : prompt.Prompts().last().Text.toStdString());
            EXPECT_EQ(s_server->Db().scalar(stored), liturgy.first()) << "on the highlighted liturgy";
            assigned += s_server->Db().scalar(stored) == liturgy.first() ? 1 : 0;
            EXPECT_TRUE(WaitInLoop([&] { return highlighted(*events, "PK_EventID") == liturgy && GridDisagreement(*events, true).isEmpty(); },
                                   kSwitchLimit))
                << "the liturgy stays highlighted";
            Picture(QStringLiteral("assigned after ") + QLatin1String(key));
            if (::testing::Test::HasFatalFailure())
                return;
        }
        for (const Place &place : places) {
            ASSERT_TRUE(open(place)) << Caption(window, place).toStdString();
            QWidget &view = *window.ActivePlugin()->GetWidget();
            // Every page of a view of pages, and every other way the view shows its rows.
            WalkEveryGrid(X(), view, false, walks, done);
            QAction *was = nullptr;
            QList<QAction *> ways;
            for (QToolButton *button : MenuRing(window))
                for (QAction *action : button->defaultAction()->menu()->actions())
                    if (action->isCheckable() && action->actionGroup() && action->actionGroup()->isExclusive() && action->isEnabled() &&
                        !ways.contains(action)) {
                        ways << action;
                        was = action->isChecked() ? action : was;
                    }
            for (QAction *way : ways)
                if (way != was) {
                    way->trigger();
                    WalkEveryGrid(X(), view, false, walks, done);
                }
            Picture(QStringLiteral("walked ") + Caption(window, place));
            // A family's members are chosen in the search with several rows at once: its found
            // rows and its chosen members, walked and left by the keys, then closed unchanged.
            if (window.ActivePlugin()->GetPluginName() == QLatin1String("plgFamilies")) {
                QAction *members = view.findChild<QAction *>(QStringLiteral("acHyAddContact"));
                ASSERT_TRUE(members && members->isEnabled());
                bool chosen = false;
                script.Then<TfSearch>([&](TfSearch &search) {
                    ASSERT_TRUE(XServer::ShowActive(&search));
                    search.acSearch()->trigger();
                    search.grdSearch()->selectAll();
                    search.acAddmember()->trigger();
                    WalkEveryGrid(X(), search, true, walks, done);
                    chosen = true;
                    search.acClose()->trigger();
                });
                QTimer::singleShot(0, members, &QAction::trigger);
                EXPECT_TRUE(WaitInLoop([&] { return chosen && !QApplication::activeModalWidget(); }, 60s)) << "the members' search";
            }
            if (was)
                was->trigger();
        }

    };
    LogOnAsBob();
    RunStart();
    ASSERT_TRUE(factory.loopRan);
    EXPECT_TRUE(walks.Faults.isEmpty()) << walks.Faults.join(QLatin1Char('\n')).toStdString();
    // The schedule's two, the contacts' table and cards, the families and their members, the
    // groups' tree and members, the settings pages' lists and trees, the search's results.
    EXPECT_GE(walks.Walked.size(), 15) << walks.Walked.join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(walks.Left.size(), 3) << "the search's results, and in the family's search its chosen members too";
    EXPECT_EQ(assigned, 2);
}

// The host's own lists whose row an action takes, walked as the views' grids are: the server
// list, where OK takes the highlighted server, and the report chooser of every category, whose
// details and Preview follow the highlighted report.
TEST_F(XNavigation, TheServerListAndEveryReportChooserActOnTheHighlightedRow)
{
    // As the host does at its start.
    GridCursor::Install();
    TFocusPanes::Install();
    TGridWalks walks;
    QSet<QAbstractItemView *> done;

    QList<TDiscoveredServer> servers;
    for (int i = 1; i <= 5; ++i) {
        TDiscoveredServer server;
        server.Text = QStringLiteral("http://10.0.0.%1:8099").arg(i);
        server.Record.ID = server.Text + QStringLiteral("/BIN");
        server.Record.Text = QStringLiteral("1.%1.0.0").arg(i);
        servers << server;
    }
    {
        TfSelectServer list;
        list.SetServers(&servers, QString());
        ASSERT_TRUE(XServer::ShowActive(&list));
        WalkEveryGrid(X(), list, true, walks, done);
        EXPECT_EQ(list.ChosenIndex(), list.lvServers()->currentIndex().row());
    }

    const QString reports = QStringLiteral(KESTROVA_SOURCE_DIR "/server/Reports/");
    int choosers = 0;
    for (const QString &category : {ReportCategory::Contacts, ReportCategory::Calendar, ReportCategory::SystemSettings,
                                    ReportCategory::Families, ReportCategory::Groups, ReportCategory::Schedule}) {
        SCOPED_TRACE(category.toStdString());
        TfReports chooser([](int number) { return QString::number(number); },
                          [](const QString &, const QString &fallback) { return fallback; });
        chooser.LoadDefinitions(category, ReportDefinition::GenerateReportDefinition(reports, category), QString(), 0, false);
        ASSERT_TRUE(XServer::ShowActive(&chooser));
        // One chooser is left by the keys: the others are the same dialog.
        WalkEveryGrid(X(), chooser, choosers++ == 0, walks, done);
        const QTreeWidgetItem *current = chooser.tvReports()->currentItem();
        ASSERT_NE(current, nullptr);
        // A category node chooses nothing; a report node chooses itself.
        const QString chosen = chooser.ChosenDefinition() ? chooser.ChosenDefinition()->ReportTitle : QString();
        EXPECT_EQ(chosen, current->parent() ? current->text(0) : QString()) << current->text(0).toStdString();
    }
    EXPECT_TRUE(walks.Faults.isEmpty()) << walks.Faults.join(QLatin1Char('\n')).toStdString();
    // The server list and the choosers of five categories; one has too few nodes to walk.
    EXPECT_GE(walks.Walked.size(), 6) << walks.Walked.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(walks.Left.size(), 2) << walks.Left.join(QStringLiteral("; ")).toStdString();
}
