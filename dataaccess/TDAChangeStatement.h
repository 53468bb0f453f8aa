// The INSERT, UPDATE or DELETE that writes one change of a dataset to its table when no named
// command does: every value bound, the row found by the key it had, and what the database set
// read back through RETURNING, so that a change costs one statement.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "dataaccess/DataAccessExport.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDASchema.h"

struct DATAACCESS_EXPORT TDAChangeStatement
{
    QString SQL;
    TDAParamCollection Params;

    // 'fields' are the delta's (typed by the schema), 'oldKey' the values of the dataset's key
    // fields in the schema's order as the row was stored (unused for an insert). Read-only
    // fields are never written. Throws EDAException when the dataset has no table.
    static TDAChangeStatement Build(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                                    const QVariantList &oldKey);
};
