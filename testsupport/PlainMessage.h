// What the walks over the server's operations ask of every error a client is told: a text a
// planner can read, never empty and never the insides of the program or of the database.
#pragma once

#include <QString>

namespace kestrova::test {

// Why a refusal would not tell a planner what happened: empty, or the text of a crash, of the
// program's insides or of the database's. Empty when it is plain.
inline QString Unclear(const QString &message)
{
    if (message.trimmed().isEmpty())
        return QStringLiteral("an empty message");
    static const char *const internals[] = {"std::",        "basic_string",    "bad_alloc",   "bad_optional", "out_of_range",
                                            "Unknown error", "ERROR:",          "SQLSTATE",    "syntax error", "could not carry out",
                                            "Segmentation",  "terminate called", "null pointer", "violates",    "relation \"",
                                            "socket"};
    for (const char *text : internals)
        if (message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return QStringLiteral("an internal text (\"%1\")").arg(QLatin1String(text));
    return {};
}

} // namespace kestrova::test
