// The calendar's date navigator: a column of months with the month number behind the days, where
// the user picks a day, drags over days or control-clicks them. It shows the period the calendar
// view hands it and reports the days picked; it reads no data.
#pragma once

#include "plugins/events/uCalendarRules.h"

#include <QWidget>

class TDateNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit TDateNavigator(QWidget *parent = nullptr);

    void SetRows(int rows) { m_rows = rows; updateGeometry(); update(); }
    void SetShowMonthNumber(bool show) { m_showMonthNumber = show; update(); }
    bool ShowMonthNumber() const { return m_showMonthNumber; }
    // The first month shown and the days marked as selected.
    void SetFirstMonth(const QDate &month);
    QDate FirstMonth() const { return m_first; }
    void SetSelectedPeriod(const TCalendarPeriod &period) { m_period = period; m_days.clear(); update(); }
    // Marks these days instead (the days a user chose).
    void SetSelectedDays(const QList<QDate> &days);
    bool IsMarked(const QDate &date) const;
    // The day under a point, invalid elsewhere.
    QDate DateAt(const QPoint &point) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The days chosen with a click, a drag over days or control-clicks, in order; the first of
    // them where only one.
    void DaysSelected(const QList<QDate> &days);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSize MonthSize() const;
    QRect MonthRect(int index) const;
    QRect ArrowRect(bool next) const;

    int m_rows = 3;
    bool m_showMonthNumber = true;
    QDate m_first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    TCalendarPeriod m_period;
    QList<QDate> m_days;    // marked instead of the period when not empty
    QDate m_anchor;         // where a drag started
    QList<QDate> m_choice;  // what the press and drag so far choose
};
