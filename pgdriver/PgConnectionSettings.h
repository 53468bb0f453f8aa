// What a connection string of the driver "ADO" asks of libpq: its items, under the framework's
// names or the provider's, mapped to libpq's keywords, and the provider text they amount to. Pure
// text work: it opens nothing, and a password goes nowhere but into the keywords.
#pragma once

#include "pgdriver/PgDriverExport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

enum class TDAOleDBProviderType : int {
    oledb_Unknown = 0,
    oledb_MSSQL = 1,
    oledb_Jet = 2,
    oledb_Oracle = 3,
    oledb_ODBC = 4,
    oledb_MSSQL2005 = 5,
    oledb_Postgresql = 6,
    oledb_VFP = 7,
};

// Provider ids per kind; the first id of each kind is the one listed as auxiliary driver.
PGDRIVER_EXPORT QStringList OleDBProviders(TDAOleDBProviderType kind);
PGDRIVER_EXPORT TDAOleDBProviderType OleDBDriverIdToOleDBProviderType(const QString &providerId);
PGDRIVER_EXPORT bool IsSQLServerKind(TDAOleDBProviderType kind);

enum class TDAADOCursorLocation { clUseServer, clUseClient };
enum class TDAADOCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum class TDAADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

struct PGDRIVER_EXPORT TPgConnectionSettings
{
    // Where libpq goes when the connection opens, for the PostgreSQL programs (pg_dump,
    // pg_restore) that must reach the same database too; empty items are left to libpq.
    struct LibpqTarget
    {
        QString Host;
        QString Port;
        QString Database;
        QString User;
        QString Password;
    };

    QString ProviderName;
    TDAOleDBProviderType ProviderKind = TDAOleDBProviderType::oledb_Unknown;
    bool NativeSchemas = false;
    // Read and kept; libpq has no use for them (every result is read whole or in batches).
    TDAADOCursorLocation CursorLocation = TDAADOCursorLocation::clUseServer;
    TDAADOCursorType CursorType = TDAADOCursorType::ctOpenForwardOnly;
    TDAADOLockType LockType = TDAADOLockType::ltReadOnly;
    // The provider text the connection string amounts to, in the provider's own grammar.
    QString ADOConnectionString;
    LibpqTarget Target;
    QString ConnectTimeout;
    QString ApplicationName;

    // Throws EDADriverException for a text that names no provider (aux driver).
    static TPgConnectionSettings Read(const QString &connectionString);
    // The keywords and values PQconnectStartParams is given, in that order; a user or password
    // given here wins over the connection string's, and items left empty are not passed.
    QList<QPair<QByteArray, QByteArray>> LibpqKeywords(const QString &userId = {}, const QString &password = {}) const;
};
