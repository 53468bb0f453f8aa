#include "dataaccess/TDAChangeStatement.h"

#include "dataaccess/DAException.h"

namespace {

bool writes(const TDAFieldList &fields, const TDADeltaChange &change, int i)
{
    return !fields[i].ReadOnly && change.HasNewValue(i);
}

// Every value a change's statement binds, in the order its text names them: the key it had
// (parts that are NULL bind nothing), then the values it writes.
template <typename Take>
void forEachValue(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change, const QVariantList &oldKey,
                  Take take)
{
    if (change.ChangeType != TDAChangeType::ctInsert) {
        int k = 0;
        for (const TDAField &f : dataset.Fields)
            if (f.InPrimaryKey)
                if (const QVariant &old = oldKey.value(k++); !DAIsNull(old))
                    take(old, f.DataType);
    }
    if (change.ChangeType == TDAChangeType::ctDelete)
        return;
    for (int i = 0; i < fields.size(); ++i)
        if (writes(fields, change, i))
            take(change.NewValue(i), fields[i].DataType);
}

} // namespace

TDAChangeStatement TDAChangeStatement::Build(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                                             const QVariantList &oldKey)
{
    if (dataset.TableName.isEmpty())
        throw EDAException(QStringLiteral("Dataset \"%1\" cannot be changed").arg(dataset.Name));
    TDAChangeStatement statement;
    forEachValue(dataset, fields, change, oldKey, [&](const QVariant &value, TDADataType type) {
        statement.Params.Add(QLatin1Char('p') + QString::number(statement.Params.Count() + 1), value).DataType = type;
    });
    int bound = 0;
    const auto next = [&] { return QStringLiteral(":p%1").arg(++bound); };
    QStringList where;
    if (change.ChangeType != TDAChangeType::ctInsert) {
        int k = 0;
        for (const TDAField &f : dataset.Fields)
            if (f.InPrimaryKey)
                where << (DAIsNull(oldKey.value(k++)) ? f.Name + QStringLiteral(" IS NULL") : f.Name + QStringLiteral(" = ") + next());
    }
    const QString table = dataset.TableName;
    if (change.ChangeType == TDAChangeType::ctInsert) {
        QStringList columns;
        QStringList values;
        for (int i = 0; i < fields.size(); ++i)
            if (writes(fields, change, i)) {
                columns << fields[i].Name;
                values << next();
            }
        statement.SQL = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(table)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                                                .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    } else if (change.ChangeType == TDAChangeType::ctUpdate) {
        QStringList sets;
        for (int i = 0; i < fields.size(); ++i)
            if (writes(fields, change, i))
                sets << fields[i].Name + QStringLiteral(" = ") + next();
        // Nothing to write, but the row must still be there.
        for (const TDAField &f : dataset.Fields)
            if (f.InPrimaryKey && sets.isEmpty())
                sets << QStringLiteral("%1 = %1").arg(f.Name);
        statement.SQL = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING *")
                            .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    } else {
        statement.SQL = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND ")));
    }
    return statement;
}

QByteArray TDAChangeStatement::Shape(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                                     const QVariantList &oldKey)
{
    QByteArray shape;
    shape.reserve(1 + fields.size() + oldKey.size());
    shape += char('0' + int(change.ChangeType));
    if (change.ChangeType != TDAChangeType::ctDelete)
        for (int i = 0; i < fields.size(); ++i)
            shape += writes(fields, change, i) ? 'w' : '-';
    if (change.ChangeType != TDAChangeType::ctInsert) {
        int k = 0;
        for (const TDAField &f : dataset.Fields)
            if (f.InPrimaryKey)
                shape += DAIsNull(oldKey.value(k++)) ? 'n' : 'k';
    }
    return shape;
}

void TDAChangeStatement::Bind(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                              const QVariantList &oldKey, QVariantList &values)
{
    values.clear();
    forEachValue(dataset, fields, change, oldKey, [&](const QVariant &value, TDADataType) { values << value; });
}
