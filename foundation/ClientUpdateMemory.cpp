#include "foundation/ClientUpdateMemory.h"

#include "foundation/uRegistry.h"

namespace {

QString Read(const QString &name)
{
    QString value;
    TQorReg::ReadString(HKEY_CURRENT_USER, ProductKey, value, QString(), name);
    return value;
}

void Write(const QString &name, const QString &value)
{
    TQorReg::WriteString(HKEY_CURRENT_USER, ProductKey, value, name);
}

} // namespace

TClientUpdateMemory::Decision TClientUpdateMemory::Decide(const QString &offer)
{
    // Offered again after it was handed over: the updater did not get the client past it.
    if (Read(HandedOverValue) != offer)
        return Decision::Install;
    if (Read(ToldValue) == offer)
        return Decision::Skip;
    Write(ToldValue, offer);
    return Decision::TellFailure;
}

void TClientUpdateMemory::NothingOffered()
{
    // The same version offered again later is a new offer too.
    if (Read(HandedOverValue).isEmpty() && Read(ToldValue).isEmpty())
        return;
    for (const QString &name : {HandedOverValue, FailedValue, FailureValue, ToldValue})
        Write(name, QString());
}

void TClientUpdateMemory::HandedOver(const QString &version)
{
    Write(HandedOverValue, version);
    Write(FailedValue, QString());
    Write(FailureValue, QString());
    Write(ToldValue, QString());
}

void TClientUpdateMemory::Failed(const QString &version, const QString &reason)
{
    Write(FailedValue, version);
    Write(FailureValue, reason);
}

void TClientUpdateMemory::NotTried()
{
    if (!Read(HandedOverValue).isEmpty())
        Write(HandedOverValue, QString());
}

QString TClientUpdateMemory::FailureOf(const QString &version)
{
    return Read(FailedValue) == version ? Read(FailureValue) : QString();
}
