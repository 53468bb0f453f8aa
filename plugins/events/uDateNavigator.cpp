#include "plugins/events/uDateNavigator.h"

#include "plugins/events/uCalendarPalette.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <array>

using namespace CalendarLogic;
using namespace CalendarPalette;

TDateNavigator::TDateNavigator(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TDateNavigator::SetFirstMonth(const QDate &month)
{
    m_first = QDate(month.year(), month.month(), 1);
    update();
}

QSize TDateNavigator::MonthSize() const
{
    const QFontMetrics fm = fontMetrics();
    const int cell = fm.horizontalAdvance(QStringLiteral("00")) + 10;
    return QSize(cell * 7 + 12, fm.height() * 2 + 10 + 6 * (fm.height() + 3) + 8);
}

QSize TDateNavigator::sizeHint() const
{
    const QSize m = MonthSize();
    return QSize(m.width(), m.height() * m_rows);
}

QRect TDateNavigator::MonthRect(int index) const
{
    const QSize m = MonthSize();
    return QRect(QPoint(0, index * m.height()), m);
}

QRect TDateNavigator::ArrowRect(bool next) const
{
    const int h = fontMetrics().height() + 4;
    return next ? QRect(MonthSize().width() - h - 2, 2, h, h) : QRect(2, 2, h, h);
}

QDate TDateNavigator::DateAt(const QPoint &point) const
{
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < m_rows; ++i) {
        const QRect box = MonthRect(i);
        if (!box.contains(point))
            continue;
        const QDate first = m_first.addMonths(i);
        const int cellW = (box.width() - 12) / 7;
        const int cellH = fm.height() + 3;
        const int top = box.top() + fm.height() * 2 + 10;
        const int col = (point.x() - box.left() - 6) / cellW;
        const int row = (point.y() - top) / cellH;
        if (point.y() < top || col < 0 || col > 6 || row > 5)
            return {};
        const QDate d = first.addDays(row * 7 + col - (first.dayOfWeek() - 1));
        return d.month() == first.month() ? d : QDate();
    }
    return {};
}

void TDateNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = p.fontMetrics();
    const std::array<QString, 7> letters = WeekdayLetters(QLocale());
    for (int i = 0; i < m_rows; ++i) {
        const QRect box = MonthRect(i);
        const QDate first = m_first.addMonths(i);
        const QRect title(box.left() + 2, box.top() + 2, box.width() - 4, fm.height() + 4);
        p.fillRect(title, kHeader);
        p.setPen(Qt::black);
        p.drawText(title, Qt::AlignCenter, QLocale().toString(first, QStringLiteral("MMMM yyyy")));
        if (i == 0) {
            p.drawText(ArrowRect(false), Qt::AlignCenter, QStringLiteral("\u25C0"));
            p.drawText(ArrowRect(true), Qt::AlignCenter, QStringLiteral("\u25B6"));
        }
        const int cellW = (box.width() - 12) / 7;
        const int cellH = fm.height() + 3;
        const int namesTop = title.bottom() + 3;
        for (int col = 0; col < 7; ++col)
            p.drawText(QRect(box.left() + 6 + col * cellW, namesTop, cellW, fm.height()), Qt::AlignCenter, letters[col]);
        const QRect content(box.left() + 6, box.top() + fm.height() * 2 + 10, cellW * 7, cellH * 6);
        if (m_showMonthNumber) {
            // The month number behind the days, as tall as the days' area, in the season's colour.
            QFont big = p.font();
            big.setPixelSize(content.height());
            big.setBold(true);
            p.save();
            p.setFont(big);
            p.setPen(CalendarLogic::WatermarkColor(first.month()));
            p.drawText(content, Qt::AlignCenter, QString::number(first.month()));
            p.restore();
        }
        const int offset = first.dayOfWeek() - 1;
        for (int day = 0; day < first.daysInMonth(); ++day) {
            const int cell = day + offset;
            const QRect r(content.left() + cell % 7 * cellW, content.top() + cell / 7 * cellH, cellW, cellH);
            const QDate date = first.addDays(day);
            if (IsMarked(date))
                p.fillRect(r, QColor(kSelection.red(), kSelection.green(), kSelection.blue(), 190));
            if (date == QDate::currentDate()) {
                p.setPen(QColor(0xC0, 0x30, 0x30));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter, QString::number(day + 1));
        }
    }
}

void TDateNavigator::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (ArrowRect(false).contains(at)) {
        SetFirstMonth(m_first.addMonths(-1));
        return;
    }
    if (ArrowRect(true).contains(at)) {
        SetFirstMonth(m_first.addMonths(1));
        return;
    }
    const QDate date = DateAt(at);
    if (!date.isValid() || event->button() != Qt::LeftButton)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        // Adds to what is marked now, or takes a day out of it.
        QList<QDate> marked = m_days;
        if (marked.isEmpty() && m_period.First.isValid() && m_period.First.daysTo(m_period.Last) < kMaxChosenDays)
            for (QDate d = m_period.First; d <= m_period.Last; d = d.addDays(1))
                marked << d;
        m_choice = ToggledDay(marked, date);
        m_anchor = QDate();
    } else {
        m_anchor = date;
        m_choice = {date};
    }
    SetSelectedDays(m_choice);
}

void TDateNavigator::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_anchor.isValid())
        return;
    const QDate date = DateAt(event->position().toPoint());
    if (!date.isValid())
        return;
    const QList<QDate> choice = DaysBetween(m_anchor, date);
    if (choice != m_choice) {
        m_choice = choice;
        SetSelectedDays(m_choice);
    }
}

void TDateNavigator::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_choice.isEmpty())
        return;
    const QList<QDate> chosen = m_choice;
    m_choice.clear();
    m_anchor = QDate();
    emit DaysSelected(chosen);
}

void TDateNavigator::SetSelectedDays(const QList<QDate> &days)
{
    m_days = days;
    update();
}

bool TDateNavigator::IsMarked(const QDate &date) const
{
    if (!m_days.isEmpty())
        return m_days.contains(date);
    return m_period.First.isValid() && m_period.Contains(date);
}
