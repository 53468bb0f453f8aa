// Who made a row of a client table and who changed it last, and when, in the stamp fields the
// tables carry ("F_CreatedUserID", "CreatedDateTime", "F_ModifiedUserID", "ModifiedDateTime"),
// and a new row's key. Every data module stamps its rows here; which user a stamp names is the
// module's to say, and the time is the client's clock.
#pragma once

#include "dataaccess/DataAccessExport.h"

#include <QString>

class TDACDSDataTable;

// What a new row gets besides its key.
enum class TDANewRowStamp {
    Key,               // nothing more
    Created,           // who made it and when
    CreatedAndModified // that, and the same as the last change
};

// A row just inserted: a new key in the key field while it holds none (no key without a key
// field), then the stamps asked for, naming that user.
DATAACCESS_EXPORT void DAStampNewRow(TDACDSDataTable &table, const QString &keyField, TDANewRowStamp stamps,
                                     const QString &userId = QString());
// A row being changed: who changed it last and when.
DATAACCESS_EXPORT void DAStampChangedRow(TDACDSDataTable &table, const QString &userId);
