#include "ui/uTypedInput.h"

#include <QWidget>

TTypedInputTaker::TTypedInputTaker(QWidget *field, std::function<bool()> take) : QObject(field), m_take(std::move(take))
{
    setObjectName(QStringLiteral("typedInputTaker"));
}
