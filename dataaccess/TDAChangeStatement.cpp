#include "dataaccess/TDAChangeStatement.h"

#include "dataaccess/DAException.h"

TDAChangeStatement TDAChangeStatement::Build(const TDASchemaDataset &dataset, const TDAFieldList &fields, const TDADeltaChange &change,
                                             const QVariantList &oldKey)
{
    if (dataset.TableName.isEmpty())
        throw EDAException(QStringLiteral("Dataset \"%1\" cannot be changed").arg(dataset.Name));
    TDAChangeStatement statement;
    auto bind = [&](const QVariant &value, TDADataType type) {
        const QString name = QLatin1Char('p') + QString::number(statement.Params.Count() + 1);
        statement.Params.Add(name, value).DataType = type;
        return QLatin1Char(':') + name;
    };
    QStringList where;
    if (change.ChangeType != TDAChangeType::ctInsert) {
        int k = 0;
        for (const TDAField &f : dataset.Fields)
            if (f.InPrimaryKey) {
                const QVariant old = oldKey.value(k++);
                where << (DAIsNull(old) ? f.Name + QStringLiteral(" IS NULL") : f.Name + QStringLiteral(" = ") + bind(old, f.DataType));
            }
    }
    const QString table = dataset.TableName;
    if (change.ChangeType == TDAChangeType::ctInsert) {
        QStringList columns;
        QStringList values;
        for (int i = 0; i < fields.size(); ++i)
            if (!fields[i].ReadOnly && change.HasNewValue(i)) {
                columns << fields[i].Name;
                values << bind(change.NewValue(i), fields[i].DataType);
            }
        statement.SQL = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(table)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                                                .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    } else if (change.ChangeType == TDAChangeType::ctUpdate) {
        QStringList sets;
        for (int i = 0; i < fields.size(); ++i)
            if (!fields[i].ReadOnly && change.HasNewValue(i))
                sets << fields[i].Name + QStringLiteral(" = ") + bind(change.NewValue(i), fields[i].DataType);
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
