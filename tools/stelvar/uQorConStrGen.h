// The two readings of the data server's connection string that the setup program needs:
// the database it names and the same string aimed at the server's maintenance database. Both
// read the items as the database driver does, so a quoted value (a password holding
// ";Database=") is never taken for an item.
#pragma once

#include <QString>

class TQorConStrGen
{
public:
    // The value of the "Database" item or, when there is none, of the "Initial Catalog" item;
    // empty when neither is there.
    static QString GetDatabaseName(const QString &connectionString);
    // The string with that item naming the maintenance database, every other item as written,
    // ending with ";"; empty when the string holds neither item.
    static QString MasterConnectionString(const QString &connectionString);

    // PostgreSQL's maintenance database, where the original engine had "master".
    static inline const QString MasterDatabase = QStringLiteral("postgres");
};
