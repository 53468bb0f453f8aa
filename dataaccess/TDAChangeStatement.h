// The INSERT, UPDATE or DELETE that writes one change of a dataset to its table when no named
// command does: every value bound, the row found by the key it had, and what the database set
// read back through RETURNING, so that a change costs one statement. Changes of one shape (kind,
// fields written, NULL parts of the key) share one text: a delta builds it once and binds each
// change's values to it.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "dataaccess/DataAccessExport.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDASchema.h"

struct DATAACCESS_EXPORT TDAChangeStatement
{
    QString SQL;
    // Named p1, p2 … in the order Bind gives their values.
    TDAParamCollection Params;

    // 'fields' are the delta's (typed by the schema), 'oldKey' the values of the dataset's key
    // fields in the schema's order as the row was stored (unused for an insert). Read-only
    // fields are never written. Throws EDAException when the dataset has no table.
    static TDAChangeStatement Build(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                                    const QVariantList &oldKey);
    // What the text depends on besides the values: changes of one shape are written by one text.
    static QByteArray Shape(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                            const QVariantList &oldKey);
    // The change's values for the text built for its shape, in the parameters' order (p1, p2 …).
    static void Bind(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                     const QVariantList &oldKey, QVariantList &values);
};
