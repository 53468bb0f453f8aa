#include "pgdriver/PgCatalog.h"

#include "dataaccess/DAException.h"
#include "pgdriver/PgValues.h"
#include "pgdriver/uDAADODriver.h"

#include <QRegularExpression>

using pgdriver::Result;

namespace {

QStringList firstColumn(PGresult *r)
{
    QStringList list;
    for (int i = 0; i < PQntuples(r); ++i)
        list << QString::fromUtf8(PQgetvalue(r, i, 0));
    PQclear(r);
    return list;
}

QString bareName(const QString &name)
{
    QString n = name.trimmed();
    n.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    const int dot = int(n.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 ? n.mid(dot + 1) : n;
}

} // namespace

namespace PgCatalog {

QStringList TableNames(TDAEADOConnection &connection, bool schemaNames)
{
    return firstColumn(connection.Run(QStringLiteral(
        "SELECT CASE WHEN $1 = 1 THEN table_schema || '.' ELSE '' END || table_name FROM information_schema.tables "
        "WHERE table_schema = 'dbo' AND table_type = 'BASE TABLE' ORDER BY table_name"), {schemaNames ? 1 : 0},
        {TDADataType::datInteger}));
}

QStringList ViewNames(TDAEADOConnection &connection, bool schemaNames)
{
    return firstColumn(connection.Run(QStringLiteral(
        "SELECT CASE WHEN $1 = 1 THEN table_schema || '.' ELSE '' END || table_name FROM information_schema.views "
        "WHERE table_schema = 'dbo' ORDER BY table_name"), {schemaNames ? 1 : 0}));
}

QStringList StoredProcedureNames(TDAEADOConnection &connection, bool schemaNames)
{
    return firstColumn(connection.Run(QStringLiteral(
        "SELECT DISTINCT CASE WHEN $1 = 1 THEN n.nspname || '.' ELSE '' END || p.proname FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'dbo' ORDER BY 1"), {schemaNames ? 1 : 0}));
}

TDAFieldList TableFields(TDAEADOConnection &connection, const QString &tableName)
{
    Result r(connection.Run(QStringLiteral(
        "SELECT a.attname, a.atttypid, CASE WHEN a.atttypmod > 4 AND t.typname IN ('varchar','bpchar') "
        "THEN a.atttypmod - 4 ELSE 0 END, a.attnotnull, coalesce(pg_get_expr(d.adbin, d.adrelid), ''), "
        "coalesce(col_description(c.oid, a.attnum), ''), "
        "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY(i.indkey)), "
        "t.typname, a.attidentity <> '' "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
        "WHERE n.nspname = 'dbo' AND lower(c.relname) = lower($1) ORDER BY a.attnum"), {bareName(tableName)}));
    TDAFieldList fields;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        TDAField f;
        f.Name = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        const QString typname = QString::fromUtf8(PQgetvalue(r.get(), i, 7));
        f.DataType = pgdriver::dataTypeOfOid(QByteArray(PQgetvalue(r.get(), i, 1)).toUInt());
        if (typname == QLatin1String("text") || typname == QLatin1String("citext"))
            f.DataType = TDADataType::datMemo;
        f.Size = QByteArray(PQgetvalue(r.get(), i, 2)).toInt();
        f.Required = PQgetvalue(r.get(), i, 3)[0] == 't';
        f.DefaultValue = QString::fromUtf8(PQgetvalue(r.get(), i, 4));
        f.Description = QString::fromUtf8(PQgetvalue(r.get(), i, 5));
        f.InPrimaryKey = PQgetvalue(r.get(), i, 6)[0] == 't';
        if (PQgetvalue(r.get(), i, 8)[0] == 't' || f.DefaultValue.startsWith(QLatin1String("nextval(")))
            f.DataType = f.DataType == TDADataType::datLargeInt ? TDADataType::datLargeAutoInc : TDADataType::datAutoInc;
        fields << f;
    }
    if (fields.isEmpty())
        throw EDAException(QStringLiteral("Table \"%1\" not found").arg(tableName));
    return fields;
}

QList<TDAForeignKey> ForeignKeys(TDAEADOConnection &connection, bool schemaNames)
{
    Result r(connection.Run(QStringLiteral(
        "SELECT CASE WHEN $1 = 1 THEN fn.nspname || '.' ELSE '' END || fc.relname, "
        "CASE WHEN $1 = 1 THEN pn.nspname || '.' ELSE '' END || pc.relname, "
        "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(con.conkey) WITH ORDINALITY k(att, n) "
        " JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.att), "
        "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(con.confkey) WITH ORDINALITY k(att, n) "
        " JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.att) "
        "FROM pg_constraint con JOIN pg_class fc ON fc.oid = con.conrelid JOIN pg_namespace fn ON fn.oid = fc.relnamespace "
        "JOIN pg_class pc ON pc.oid = con.confrelid JOIN pg_namespace pn ON pn.oid = pc.relnamespace "
        "WHERE con.contype = 'f' AND fn.nspname = 'dbo' ORDER BY 1, 2, 3"), {schemaNames ? 1 : 0}));
    QList<TDAForeignKey> keys;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        keys << TDAForeignKey{QString::fromUtf8(PQgetvalue(r.get(), i, 0)), QString::fromUtf8(PQgetvalue(r.get(), i, 1)),
                              QString::fromUtf8(PQgetvalue(r.get(), i, 2)), QString::fromUtf8(PQgetvalue(r.get(), i, 3))};
    return keys;
}

QStringList DatabaseNames(TDAEADOConnection &connection)
{
    return firstColumn(connection.Run(QStringLiteral(
        "SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn ORDER BY datname")));
}

qlonglong LastAutoInc(TDAEADOConnection &connection, const QString &generatorName)
{
    Result r(generatorName.isEmpty()
                 ? connection.Run(QStringLiteral("SELECT lastval()"))
                 : connection.Run(QStringLiteral("SELECT currval($1::regclass)"), {generatorName}));
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

bool IdentifierNeedsQuoting(const QString &identifier)
{
    // Quoting a plain name in mixed case would make it a different name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QStringList reserved = {
        QStringLiteral("all"), QStringLiteral("and"), QStringLiteral("as"), QStringLiteral("by"),
        QStringLiteral("case"), QStringLiteral("check"), QStringLiteral("column"), QStringLiteral("create"),
        QStringLiteral("default"), QStringLiteral("desc"), QStringLiteral("end"), QStringLiteral("from"),
        QStringLiteral("group"), QStringLiteral("order"), QStringLiteral("select"), QStringLiteral("table"),
        QStringLiteral("to"), QStringLiteral("user"), QStringLiteral("where"), QStringLiteral("with")};
    return !plain.match(identifier).hasMatch() || reserved.contains(identifier.toLower());
}

QString FieldSQLType(const TDAField &field)
{
    switch (field.DataType) {
    case TDADataType::datUnknown: return QStringLiteral("unknown");
    case TDADataType::datString: return QStringLiteral("citext");
    case TDADataType::datDateTime: return QStringLiteral("timestamp");
    case TDADataType::datFloat: return QStringLiteral("double precision");
    case TDADataType::datCurrency: return QStringLiteral("numeric(19,4)");
    case TDADataType::datAutoInc: return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY");
    case TDADataType::datInteger: return QStringLiteral("integer");
    case TDADataType::datLargeInt: return QStringLiteral("bigint");
    case TDADataType::datBoolean: return QStringLiteral("smallint");
    case TDADataType::datMemo: return QStringLiteral("citext");
    case TDADataType::datBlob: return QStringLiteral("bytea");
    default: return {};
    }
}

QString CreateTableSQL(const IDAConnection &connection, const TDAFieldList &fields, const QString &tableName)
{
    if (tableName.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A table needs a name to be created"));
    QStringList columns;
    QStringList keys;
    for (const TDAField &f : fields) {
        QString type = FieldSQLType(f);
        if (type.isEmpty() && f.DataType == TDADataType::datGuid)
            type = QStringLiteral("varchar(38)"); // keys are braced GUID texts
        if (type.isEmpty() || type == QLatin1String("unknown"))
            throw EDAException(QStringLiteral("Field \"%1\" has no column type for table \"%2\"").arg(f.Name, tableName));
        columns << connection.QuoteIdentifierIfNeeded(f.Name) + QLatin1Char(' ') + type
                       + (f.Required || f.InPrimaryKey ? QStringLiteral(" NOT NULL") : QString());
        if (f.InPrimaryKey)
            keys << connection.QuoteIdentifierIfNeeded(f.Name);
    }
    if (!keys.isEmpty())
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    QStringList nameParts;
    for (const QString &part : tableName.split(QLatin1Char('.')))
        nameParts << connection.QuoteIdentifierIfNeeded(part.trimmed());
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(nameParts.join(QLatin1Char('.')), columns.join(QStringLiteral(", ")));
}

} // namespace PgCatalog
