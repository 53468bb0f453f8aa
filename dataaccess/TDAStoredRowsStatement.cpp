#include "dataaccess/TDAStoredRowsStatement.h"

TDAStoredRowsStatement::TDAStoredRowsStatement(const TDASchemaDataset &dataset, const QList<QVariantList> &keys)
    : m_table(dataset.TableName)
{
    QList<TDADataType> keyTypes;
    for (const TDAField &f : dataset.Fields)
        if (f.InPrimaryKey) {
            m_keyNames << f.Name;
            keyTypes << f.DataType;
        }
    auto bind = [&](const QVariant &value, int k) {
        m_values << value;
        m_types << keyTypes[k];
        return QStringLiteral(":da_key_%1").arg(m_values.size());
    };
    if (keys.size() == 1) {
        QStringList terms;
        for (int k = 0; k < m_keyNames.size(); ++k) {
            const QVariant value = keys.first().value(k);
            terms << (DAIsNull(value) ? m_keyNames[k] + QStringLiteral(" IS NULL") : m_keyNames[k] + QStringLiteral(" = ") + bind(value, k));
        }
        m_condition = terms.join(QStringLiteral(" AND "));
        return;
    }
    const bool composite = m_keyNames.size() != 1;
    QStringList list;
    QStringList places;
    for (qsizetype r = 0; r < keys.size(); ++r) {
        QStringList parts;
        for (int k = 0; k < m_keyNames.size(); ++k)
            parts << bind(keys[r].value(k), k);
        const QString key = parts.join(QStringLiteral(", "));
        list << (composite ? QLatin1Char('(') + key + QLatin1Char(')') : key);
        places << QStringLiteral("(%1, %2)").arg(r).arg(key);
    }
    const QString names = composite ? QLatin1Char('(') + m_keyNames.join(QStringLiteral(", ")) + QLatin1Char(')') : m_keyNames.first();
    m_condition = names + QStringLiteral(" IN (") + list.join(QStringLiteral(", ")) + QLatin1Char(')');
    m_places = places.join(QStringLiteral(", "));
}

QString TDAStoredRowsStatement::FromTable(const QStringList &columns, bool lock) const
{
    const QString shown = columns.join(QStringLiteral(", "));
    if (!lock || m_places.isEmpty())
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3%4").arg(shown, m_table, m_condition, lock ? QStringLiteral(" FOR UPDATE") : QString());
    // The list of keys as well lets the database find the rows as it did without the join.
    QStringList keyColumns;
    QStringList matches;
    for (int k = 0; k < m_keyNames.size(); ++k) {
        keyColumns << QStringLiteral("da_k%1").arg(k);
        matches << QStringLiteral("da_t.%1 = da_o.da_k%2").arg(m_keyNames[k]).arg(k);
    }
    return QStringLiteral("SELECT %1 FROM %2 da_t JOIN (VALUES %3) da_o (da_place, %4) ON %5 WHERE %6 ORDER BY da_o.da_place FOR UPDATE OF da_t")
        .arg(shown, m_table, m_places, keyColumns.join(QStringLiteral(", ")), matches.join(QStringLiteral(" AND ")), m_condition);
}

QString TDAStoredRowsStatement::FromStatement(const QString &statement) const
{
    return QStringLiteral("SELECT * FROM (%1) da_t WHERE %2").arg(statement, m_condition);
}
