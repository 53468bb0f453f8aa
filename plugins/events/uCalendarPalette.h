// The colours the calendar's widgets paint with, so that the navigator's months, the year view
// and the time grids look alike.
#pragma once

#include <QColor>

namespace CalendarPalette {

inline const QColor kGridLine(0xD5, 0xD9, 0xE0);
inline const QColor kHourLine(0xB0, 0xB8, 0xC4);
inline const QColor kOffHours(0xF3, 0xF4, 0xF6);
inline const QColor kHeader(0xE4, 0xEA, 0xF2);
inline const QColor kToday(0xFF, 0xF4, 0xCC);
inline const QColor kSelection(0xC8, 0xDC, 0xF5);

} // namespace CalendarPalette
