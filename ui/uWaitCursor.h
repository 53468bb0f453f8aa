// The hourglass while a long step of a view runs: shown for the life of the object, and not at
// all where no application with a screen runs (a data module under test).
#pragma once

#include <QApplication>
#include <QCursor>

class TWaitCursor
{
public:
    TWaitCursor()
    {
        if (Shown())
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor()
    {
        if (Shown())
            QApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    static bool Shown() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }
};
