// The driver's catalogue: what the database holds, read from PostgreSQL's own catalogues for the
// framework's metadata calls (tables, views, procedures, a table's fields, foreign keys,
// databases), and the DDL the driver writes (column types, CREATE TABLE). It reads only through
// the connection's Run and never changes what it reads.
#pragma once

#include "dataaccess/DADataTypes.h"

#include <QList>
#include <QStringList>

class IDAConnection;
class TDAEADOConnection;

namespace PgCatalog {

// Names of the dbo schema's objects; with schemaNames each as "dbo.Name".
QStringList TableNames(TDAEADOConnection &connection, bool schemaNames);
QStringList ViewNames(TDAEADOConnection &connection, bool schemaNames);
QStringList StoredProcedureNames(TDAEADOConnection &connection, bool schemaNames);
// "dbo.Name", "[dbo].[Name]" and "\"Name\"" all name the table Name of schema dbo; throws when
// it does not exist.
TDAFieldList TableFields(TDAEADOConnection &connection, const QString &tableName);
QList<TDAForeignKey> ForeignKeys(TDAEADOConnection &connection, bool schemaNames);
QStringList DatabaseNames(TDAEADOConnection &connection);
// The value a sequence (or, without a name, the session's last one) gave last.
qlonglong LastAutoInc(TDAEADOConnection &connection, const QString &generatorName);

// Names are written unquoted and fold to lower case; only names that cannot stand bare are quoted.
bool IdentifierNeedsQuoting(const QString &identifier);
// The column type of a field; empty for a type the database has no column for.
QString FieldSQLType(const TDAField &field);
QString CreateTableSQL(const IDAConnection &connection, const TDAFieldList &fields, const QString &tableName);

} // namespace PgCatalog
