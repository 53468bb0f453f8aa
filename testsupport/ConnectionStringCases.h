// The items the tools and the server write into a connection string, and values that test how
// they are quoted: the tables every reader and writer of connection strings is tested over.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrova::test {

// Every name the settings editor, the setup program, the server, scripts/run and the driver's
// own texts write: the framework's and the provider's spelling of each.
inline const QStringList kConnectionStringNames = {
    QStringLiteral("Server"),          QStringLiteral("Data Source"), QStringLiteral("Database"),
    QStringLiteral("Initial Catalog"), QStringLiteral("UserID"),      QStringLiteral("User ID"),
    QStringLiteral("Password"),        QStringLiteral("AuxDriver"),   QStringLiteral("Provider"),
    QStringLiteral("Integrated Security"), QStringLiteral("Connect Timeout"), QStringLiteral("Application Name"),
    QStringLiteral("Persist Security Info"),
};

// Values with every character that means something in the grammar, and some that do not.
inline const QStringList kConnectionStringValues = {
    QStringLiteral("plain"),
    QString(),
    QStringLiteral("a;b"),
    QStringLiteral("a=b"),
    QStringLiteral("p;Database=q"),
    QStringLiteral("x;Initial Catalog=y;Server=z"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("say \"hi\""),
    QStringLiteral("\""),
    QStringLiteral("\"\""),
    QStringLiteral("'single'"),
    QStringLiteral("it's"),
    QStringLiteral("'"),
    QStringLiteral(";"),
    QStringLiteral("="),
    QStringLiteral(" leading"),
    QStringLiteral("trailing "),
    QStringLiteral("inner blank"),
    QStringLiteral(" "),
    QStringLiteral("{braced}"),
    QStringLiteral("{a;b}"),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("C:\\Program Files\\Kestrova"),
    QStringLiteral("/run/postgresql,5432"),
    QStringLiteral("Ærlig æøå Ünïcödé"),
    QStringLiteral("日本語"),
    QStringLiteral("ADO?AuxDriver=x"),
    QStringLiteral("Integrated Security=SSPI"),
    QStringLiteral("@Mode=Read"),
    QStringLiteral("%1 %2"),
};

} // namespace kestrova::test
