// What the client and its updater remember of a client update, per user in the registry store,
// so that an update that cannot be installed does not keep the client from its log-on: the
// version the client last handed to the updater, the version the updater could not install and
// why, and the version whose failure the user was told of. An offer that failed is tried again
// once the server offers another (or none, and then it again).
#pragma once

#include "foundation/FoundationExport.h"

#include <QString>

class FOUNDATION_EXPORT TClientUpdateMemory
{
public:
    enum class Decision {
        Install,      // hand the offer to the updater
        TellFailure,  // it failed: say so, this once, and go on to the log-on
        Skip,         // it failed and the user was told: go on to the log-on
    };

    // The client: what to do with the version the server offers now. Remembers that the
    // failure of the offer is told when it answers TellFailure.
    static Decision Decide(const QString &offer);
    // The client: the server offers nothing now; whatever comes next is a new offer.
    static void NothingOffered();
    // The client, as it hands the version to the updater.
    static void HandedOver(const QString &version);
    // The updater: the version could not be installed, for this reason.
    static void Failed(const QString &version, const QString &reason);
    // The updater: what it was handed was not tried, for a reason that passes (the server was
    // busy or out of reach): the next start tries it again.
    static void NotTried();
    // Why the version could not be installed, as the updater said; empty when it said nothing.
    static QString FailureOf(const QString &version);

    // The values' names below the product key.
    static inline const QString HandedOverValue = QStringLiteral("Client update handed over");
    static inline const QString FailedValue = QStringLiteral("Client update failed");
    static inline const QString FailureValue = QStringLiteral("Client update failure");
    static inline const QString ToldValue = QStringLiteral("Client update told");
};
