#include "ui/ClippedTextTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

namespace {

// What the view hands its delegate to paint a cell, as far as the measuring needs it: the view
// keeps its own making of it to itself.
QStyleOptionViewItem ItemOption(const QAbstractItemView &view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = view.visualRect(index);
    option.font = view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = view.textElideMode();
    const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(icon, icon);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    if (const auto *table = qobject_cast<const QTableView *>(&view); table && table->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    return option;
}

class TClippedTextTips : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *viewport = static_cast<QWidget *>(watched);
        const auto *view = qobject_cast<const QAbstractItemView *>(viewport->parentWidget());
        if (!view || view->viewport() != viewport)
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = view->indexAt(help->pos());
        const QString whole = ClippedTextTips::ClippedText(*view, index);
        // A cell shown whole keeps what its view does with tips (most show none).
        if (whole.isEmpty())
            return false;
        QToolTip::showText(help->globalPos(), whole, viewport, view->visualRect(index));
        return true;
    }
};

} // namespace

void ClippedTextTips::Install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new TClippedTextTips(qApp));
}

QString ClippedTextTips::ClippedText(const QAbstractItemView &view, const QModelIndex &index)
{
    QAbstractItemDelegate *delegate = index.isValid() ? view.itemDelegateForIndex(index) : nullptr;
    if (!delegate)
        return {};
    const QVariant value = index.data(Qt::DisplayRole);
    const auto *styled = qobject_cast<const QStyledItemDelegate *>(delegate);
    const QString text = styled ? styled->displayText(value, QLocale()) : value.toString();
    if (text.trimmed().isEmpty())
        return {};
    const QStyleOptionViewItem option = ItemOption(view, index);
    // The delegate knows what room the cell's content wants: its text, box, picture and buttons.
    // What the view's edge cuts off is cut off too (a list's item runs on past it).
    const int shown = option.rect.intersected(view.viewport()->rect()).width();
    return delegate->sizeHint(option, index).width() > shown ? text : QString();
}
