#include "uQorConStrGen.h"

#include "foundation/ConnectionString.h"

namespace {

// The item that names the database, as the driver reads it: the framework's "Database" (the
// last one written), else the provider's "Initial Catalog"; -1 when there is neither.
qsizetype DatabaseItem(const ConnectionString::TItems &items)
{
    const qsizetype database = items.LastIndexOf(QStringLiteral("Database"));
    return database >= 0 ? database : items.IndexOf(QStringLiteral("Initial Catalog"));
}

} // namespace

QString TQorConStrGen::GetDatabaseName(const QString &connectionString)
{
    const ConnectionString::TItems items(connectionString);
    const qsizetype at = DatabaseItem(items);
    return at < 0 ? QString() : items.Value(at);
}

QString TQorConStrGen::MasterConnectionString(const QString &connectionString)
{
    ConnectionString::TItems items(connectionString);
    const qsizetype at = DatabaseItem(items);
    if (at < 0)
        return {};
    items.SetValue(at, MasterDatabase);
    QString text = items.Text();
    if (!text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    return text;
}
