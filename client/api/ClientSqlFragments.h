// The pieces of SQL text the client composes for the server: search queries, the groups view's
// member requests, report selections. The server reads back only the shapes these make
// (server/services/ClientSqlCondition.cpp), so every caller builds them here and a text never
// changes shape by the caller who wrote it. Header-only, as the host and every plug-in use it.
#pragma once

#include "foundation/SqlScript.h"

#include <QString>
#include <QStringList>

namespace ClientSqlFragments {

// The text as an SQL string literal, quoted as every program quotes it.
using SqlScript::Quoted;

// "(column='value')"
inline QString Equals(const QString &column, const QString &value)
{
    return QLatin1Char('(') + column + QLatin1Char('=') + Quoted(value) + QLatin1Char(')');
}

// "(column LIKE 'pattern')"
inline QString Like(const QString &column, const QString &pattern)
{
    return QLatin1Char('(') + column + QStringLiteral(" LIKE ") + Quoted(pattern) + QLatin1Char(')');
}

// One Equals term per value, in order: a report selection, one condition per key.
inline QStringList EqualsEach(const QString &column, const QStringList &values)
{
    QStringList terms;
    for (const QString &value : values)
        terms << Equals(column, value);
    return terms;
}

// One Like term per value, in order.
inline QStringList LikeEach(const QString &column, const QStringList &values)
{
    QStringList terms;
    for (const QString &value : values)
        terms << Like(column, value);
    return terms;
}

// "(column='a') OR (column='b')": a row matching any of the values; empty for none.
inline QString EqualsAny(const QString &column, const QStringList &values)
{
    return EqualsEach(column, values).join(QStringLiteral(" OR "));
}

} // namespace ClientSqlFragments
