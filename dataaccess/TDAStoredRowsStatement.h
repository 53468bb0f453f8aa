// The SELECT that reads the stored rows of a dataset for a batch of keys, before a delta compares
// and writes them: from the dataset's table (locked FOR UPDATE where the delta will write them,
// many keys locked in the order given, so that every delta takes its rows in one global order),
// or through the dataset's own statement, narrowed to the keys. Every key value is bound, never
// pasted into the text.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "dataaccess/DataAccessExport.h"
#include "dataaccess/TDASchema.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class DATAACCESS_EXPORT TDAStoredRowsStatement
{
public:
    // keys: the values of the dataset's key fields in the schema's order. One key alone may hold
    // NULLs (matched with IS NULL); many, each without, go into one list of bound values.
    TDAStoredRowsStatement(const TDASchemaDataset &dataset, const QList<QVariantList> &keys);

    // These columns of the dataset's table. With lock the rows are locked for the rest of the
    // transaction, many keys in the order they are given (a join with each key's place), whatever
    // order the database's collation would give them.
    QString FromTable(const QStringList &columns, bool lock) const;
    // Every column of the rows the statement shows, for the keys.
    QString FromStatement(const QString &statement) const;

    // The values the texts bind, named da_key_1, da_key_2 … in this order (a name again only
    // after all of them), and their types.
    const QVariantList &Values() const { return m_values; }
    const QList<TDADataType> &Types() const { return m_types; }

private:
    QString m_table;
    QStringList m_keyNames;
    QString m_condition; // the keys, as a WHERE condition
    QString m_places;    // many keys with their places: "(0, :da_key_1), (1, :da_key_2), ..."
    QVariantList m_values;
    QList<TDADataType> m_types;
};
