// What a window shows of dates and times, held to the one form of every date and time
// (foundation/QorDateForm.h): every date or time field (its format and its text), every grid
// column of a date-time field of a client table (each row's text as the grid's delegate shows
// it), every list of times, and every time a widget paints itself. A test walks its windows
// through this and reads what was checked and what was wrong.
#pragma once

#include "foundation/QorDateForm.h"
#include "ui/TDATableModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <climits>

namespace kestrova::test {

struct DateFormsSeen
{
    QStringList Checked;  // "place: widget (field)", once per widget or column
    QStringList Wrong;    // "place: widget shows ... where the one form is ..."
};

// A grid's rows checked: enough to meet every form, few enough for a large list.
constexpr int kDateFormRowsChecked = 40;

inline QString DateFormsName(const QObject &object)
{
    return object.objectName().isEmpty() ? QString::fromLatin1(object.metaObject()->className()) : object.objectName();
}

inline void CheckDateForms(const QWidget &root, const QString &place, DateFormsSeen &seen)
{
    for (const QDateTimeEdit *edit : root.findChildren<QDateTimeEdit *>()) {
        const QDateTimeEdit::Sections sections = edit->displayedSections();
        const bool date = sections & QDateTimeEdit::DateSections_Mask;
        const bool time = sections & QDateTimeEdit::TimeSections_Mask;
        const QorDateForm::Kind kind = date && time ? QorDateForm::Kind::DateTime : date ? QorDateForm::Kind::Date : QorDateForm::Kind::Time;
        const QString label = place + QStringLiteral(": ") + DateFormsName(*edit);
        seen.Checked << label;
        if (edit->displayFormat() != QorDateForm::Format(kind))
            seen.Wrong << label + QStringLiteral(" has the format ") + edit->displayFormat() + QStringLiteral(" where the one form is ") +
                              QorDateForm::Format(kind);
        // A field that may be empty shows its "none" as a blank.
        const bool none = !edit->specialValueText().isEmpty() && edit->dateTime() == edit->minimumDateTime();
        const QString expected = QorDateForm::Text(edit->dateTime(), kind);
        if (!none && edit->text() != expected)
            seen.Wrong << label + QStringLiteral(" shows ") + edit->text() + QStringLiteral(" where the one form is ") + expected;
    }
    for (const QAbstractItemView *view : root.findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *shown = view->model();
        // A header shows its model's captions, not its cells.
        if (!shown || qobject_cast<const QHeaderView *>(view))
            continue;
        QList<const QAbstractProxyModel *> proxies;
        const QAbstractItemModel *source = shown;
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source)) {
            proxies << proxy;
            source = proxy->sourceModel();
        }
        const auto *grid = qobject_cast<const TDATableModel *>(source);
        if (!grid)
            continue;
        const auto *table = qobject_cast<const QTableView *>(view);
        for (int c = 0; c < shown->columnCount(); ++c) {
            if (table && table->isColumnHidden(c))
                continue;
            int sourceColumn = -1;
            int rows = 0;
            for (int r = 0; r < shown->rowCount() && rows < kDateFormRowsChecked; ++r) {
                const QModelIndex index = shown->index(r, c);
                QModelIndex at = index;
                for (const QAbstractProxyModel *proxy : proxies)
                    at = proxy->mapToSource(at);
                if (!at.isValid() || !grid->IsDateTime(at.column()))
                    continue;
                sourceColumn = at.column();
                ++rows;
                const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
                const QVariant display = index.data(Qt::DisplayRole);
                const QString text = delegate ? delegate->displayText(display, view->locale()) : display.toString();
                const QString expected = QorDateForm::Text(at.data(Qt::EditRole), grid->DateForm(at.column()));
                if (text != expected)
                    seen.Wrong << place + QStringLiteral(": ") + DateFormsName(*view) + QStringLiteral(" (") + grid->FieldName(at.column()) +
                                      QStringLiteral(") shows ") + text + QStringLiteral(" where the one form is ") + expected;
            }
            if (sourceColumn >= 0)
                seen.Checked << place + QStringLiteral(": ") + DateFormsName(*view) + QStringLiteral(" (") + grid->FieldName(sourceColumn) +
                                    QStringLiteral(", %1 rows)").arg(rows);
        }
    }
    for (const QComboBox *box : root.findChildren<QComboBox *>()) {
        bool times = false;
        for (int i = 0; i < box->count(); ++i) {
            const QVariant value = box->itemData(i);
            if (value.typeId() != QMetaType::QTime)
                continue;
            times = true;
            const QString expected = QorDateForm::Time(value.toTime());
            if (box->itemText(i) != expected)
                seen.Wrong << place + QStringLiteral(": ") + DateFormsName(*box) + QStringLiteral(" lists ") + box->itemText(i) +
                                  QStringLiteral(" where the one form is ") + expected;
        }
        if (times)
            seen.Checked << place + QStringLiteral(": ") + DateFormsName(*box);
    }
}

// The texts a widget paints, as its painter draws them: a paint device that keeps every text
// and draws nothing.
class PaintedTexts : public QPaintDevice
{
public:
    explicit PaintedTexts(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &Texts() const { return m_engine.Texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { Texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList Texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// Every time of day a widget paints itself (a calendar's hours and its events' times), read
// from what its painter draws: each is the one form of a time.
inline void CheckPaintedTimes(QWidget &widget, const QString &place, DateFormsSeen &seen)
{
    static QSet<QString> times;
    static QString timesOf;
    if (timesOf != QLocale().name()) {
        times.clear();
        for (int minute = 0; minute < 24 * 60; ++minute)
            times << QorDateForm::Time(QTime(minute / 60, minute % 60));
        timesOf = QLocale().name();
    }
    PaintedTexts painted(widget.size());
    widget.render(&painted);
    // A text broken over lines, or into runs, reaches the device in pieces: read them together.
    // A time is hours and minutes (and seconds, and a half of the day) that no digit or point of
    // a date adjoins; one cut short by an ellipsis is left alone.
    const QString texts = painted.Texts().join(QLatin1Char(' '));
    static const QRegularExpression clock(
        QStringLiteral("(?<![\\d.])\\d{1,2}[:.]\\d{2}(?::\\d{2})?(?:\\s*[AaPp]\\.?[Mm]\\.?)?+(?![\\d.])(?!\\s*[AaPp]?\\x{2026})"));
    int found = 0;
    for (QRegularExpressionMatchIterator it = clock.globalMatch(texts); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ++found;
        if (!times.contains(match.captured(0).simplified()))
            seen.Wrong << place + QStringLiteral(": ") + DateFormsName(widget) + QStringLiteral(" paints the time ") + match.captured(0) +
                              QStringLiteral(" (in \"") + texts.mid(qMax(0, int(match.capturedStart()) - 20), 60) +
                              QStringLiteral("\"), which is not the one form of a time");
    }
    if (found > 0)
        seen.Checked << place + QStringLiteral(": ") + DateFormsName(widget) + QStringLiteral(" (%1 painted times)").arg(found);
}

} // namespace kestrova::test
