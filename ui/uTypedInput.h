// What a field holds typed but not yet read (a date or time typed whole, a duration typed into
// its list) is read by the field itself when it is left or its dialog's OK takes it. A dialog
// that closes without OK reads it first, through the field's taker, before it decides whether
// to ask: the taker never tells anything, so the close question is the one thing asked.
#pragma once

#include "ui/UiExport.h"

#include <QObject>

#include <functional>

class QWidget;

class UI_EXPORT TTypedInputTaker : public QObject
{
    Q_OBJECT
public:
    // A child of the field. take reads a typed text that names a value into the field and
    // answers false while a text that names none stays typed.
    TTypedInputTaker(QWidget *field, std::function<bool()> take);

    // True when nothing typed is left unread.
    bool Take() const { return m_take(); }

private:
    std::function<bool()> m_take;
};
