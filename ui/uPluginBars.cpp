#include "ui/uPluginBars.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The letter a caption's own "&" marks ("&&" is a plain ampersand), or none.
QChar MarkedLetter(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] != QLatin1Char('&'))
                return caption[i + 1].toLower();
            ++i;
        }
    return {};
}

// The buttons of a copied bar that carry a menu, in their order.
QList<QToolButton *> MenuButtons(const QToolBar *bar)
{
    QList<QToolButton *> buttons;
    for (QAction *action : bar->actions())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)); button && action->menu())
            buttons << button;
    return buttons;
}

// The captions with their mnemonics on the buttons. A button takes its caption from its action
// without the "&", after every change of the action, so this follows each change.
void ShowMnemonics(const QToolBar *bar)
{
    const QList<QToolButton *> buttons = MenuButtons(bar);
    QStringList captions;
    for (QToolButton *button : buttons)
        captions << button->defaultAction()->text();
    const QStringList marked = MenuMnemonics(captions);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i]->text() != marked[i])
            buttons[i]->setText(marked[i]);
}

// Marks the host's copies, so that the arrow keys go from a menu of one copy to the next copy's.
const char *const kCopyProperty = "kestrovaPluginBarCopy";

// Every menu button of the window's copied bars that can open: bar by bar as they stand, top to
// bottom and left to right (the menu bar's menus, then the tool bars' drop-downs), and along each.
QList<QToolButton *> WindowMenuButtons(const QWidget *window)
{
    QList<const QToolBar *> bars;
    for (const QToolBar *bar : window->findChildren<QToolBar *>())
        if (bar->property(kCopyProperty).toBool() && bar->isVisible())
            bars << bar;
    std::stable_sort(bars.begin(), bars.end(), [](const QToolBar *a, const QToolBar *b) {
        const QPoint pa = a->mapTo(a->window(), QPoint(0, 0));
        const QPoint pb = b->mapTo(b->window(), QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QList<QToolButton *> buttons;
    for (const QToolBar *bar : bars)
        for (QToolButton *button : MenuButtons(bar))
            if (button->isVisible() && button->isEnabled())
                buttons << button;
    return buttons;
}

// Left and Right in an open menu of a copied bar go to the menu beside it, as on a menu bar
// (a menu that a tool button opens knows no neighbours of its own). Right into an item's own
// submenu and Left out of a submenu stay the menu's.
class TMenuNeighbours : public QObject
{
public:
    TMenuNeighbours(QToolButton *button, QToolBar *copy) : QObject(copy), m_button(button), m_copy(copy) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Raw copies: the guarded pointers are read once, checked and used as read.
        QToolButton *const button = m_button.data();
        QToolBar *const copy = m_copy.data();
        if (event->type() != QEvent::KeyPress || !button || !copy || !copy->isVisible())
            return false;
        auto *menu = qobject_cast<QMenu *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!menu || !button->defaultAction() || menu != button->defaultAction()->menu() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        int step = 0;
        if (key->key() == Qt::Key_Right)
            step = 1;
        else if (key->key() == Qt::Key_Left)
            step = -1;
        if (step == 0 || (step > 0 && menu->activeAction() && menu->activeAction()->menu()))
            return false;
        if (menu->isRightToLeft())
            step = -step;
        const QList<QToolButton *> ring = WindowMenuButtons(copy->window());
        const qsizetype at = ring.indexOf(button);
        if (at < 0 || ring.size() < 2)
            return true;
        QToolButton *next = ring[(at + step + ring.size()) % ring.size()];
        // The open menu's own loop ends first; the next one opens from the loop around it.
        menu->hide();
        QTimer::singleShot(0, next, [next] {
            if (next->isVisible() && next->isEnabled())
                next->showMenu();
        });
        return true;
    }

private:
    QPointer<QToolButton> m_button;
    QPointer<QToolBar> m_copy;
};

} // namespace

QStringList MenuMnemonics(const QStringList &captions)
{
    QStringList marked = captions;
    QList<QChar> used;
    for (const QString &caption : captions)
        if (const QChar letter = MarkedLetter(caption); !letter.isNull())
            used << letter;
    for (QString &caption : marked) {
        if (!MarkedLetter(caption).isNull())
            continue;
        for (qsizetype i = 0; i < caption.size(); ++i)
            if (caption[i].isLetterOrNumber() && !used.contains(caption[i].toLower())) {
                used << caption[i].toLower();
                caption.insert(i, QLatin1Char('&'));
                break;
            }
    }
    return marked;
}

QToolBar *CopyPluginBar(const QToolBar *bar, QWidget *parent)
{
    auto *copy = new QToolBar(bar ? bar->windowTitle() : QString(), parent);
    copy->setIconSize(QSize(24, 24));
    copy->setMovable(false);
    if (!bar)
        return copy;
    copy->addActions(bar->actions());
    // In an open menu of any copy the arrow keys go on to the menu beside it.
    copy->setProperty(kCopyProperty, true);
    for (QToolButton *button : MenuButtons(copy))
        if (QMenu *menu = button->defaultAction()->menu())
            menu->installEventFilter(new TMenuNeighbours(button, copy));
    if (bar->objectName() != QLatin1String("barMenu")) {
        // A tool bar's button with a menu keeps its arrow; its word does what the arrow offers
        // first: the menu's default item where it has one, else the menu itself.
        for (QToolButton *button : MenuButtons(copy))
            QObject::connect(button, &QToolButton::clicked, button, [button] {
                QMenu *menu = button->defaultAction() ? button->defaultAction()->menu() : nullptr;
                if (!menu)
                    return;
                if (QAction *chosen = menu->defaultAction(); chosen && chosen->isEnabled())
                    chosen->trigger();
                else
                    button->showMenu();
            });
        return copy;
    }
    for (QToolButton *button : MenuButtons(copy)) {
        button->setPopupMode(QToolButton::InstantPopup);
        // The button's text with its "&" is what Alt and the letter open.
        QObject::connect(button->defaultAction(), &QAction::changed, copy, [copy] { ShowMnemonics(copy); });
    }
    ShowMnemonics(copy);
    // F10 opens the first menu that can open, as on a menu bar.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), copy);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, copy, [copy] {
        for (QToolButton *button : MenuButtons(copy))
            if (button->isVisible() && button->isEnabled()) {
                button->showMenu();
                return;
            }
    });
    return copy;
}
