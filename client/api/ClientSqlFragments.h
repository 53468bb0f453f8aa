// The one builder of the SQL text the client composes for the server: search queries, the
// groups view's member requests and removals, report selections and criteria, the mail's
// period. The server reads back only the shapes these make (server/services/ClientSqlCondition.cpp,
// docs/client-conditions.md), so no caller writes an operator, a join or a quote of its own and
// a text never changes shape by the caller who wrote it. Header-only, as the host and every
// plug-in use it. The spellings, blanks included, stay as clients have always sent them.
#pragma once

#include "contract/ClientSqlTexts.h"
#include "foundation/SqlScript.h"
#include "foundation/uCommon.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ClientSqlFragments {

// The text as an SQL string literal, quoted as every program quotes it.
using SqlScript::Quoted;

// "#mm/dd/yyyy#", the date literal the report criteria take.
inline QString DateLiteral(const QDate &date)
{
    return DateToSQLLiteral(date);
}

inline QString Number(qint64 value)
{
    return QString::number(value);
}

// The key of a listed row as the report templates name it.
inline const QString ReportKeyColumn = QStringLiteral("theID");
// The start of an event, as the calendar and schedule reports and the mail's attachment filter on it.
inline const QString EventStartColumn = QStringLiteral("tblEvents.StartDateTime");

// How a comparison is spelled. Equal and SpacedEqual read the same to the server; the groups
// view sends both.
enum class TComparison {
    Equal,       // "col='v'"
    SpacedEqual, // "col = 'v'"
    Like,        // "col LIKE 'v'"
    AtLeast,     // "col >= v"
    Below,       // "col < v"
};

// How a condition spells its columns and equalities: as a data request takes it (the default),
// or as the report templates take it, where the listed key columns are named ReportKeyColumn
// and every equality compares with LIKE.
class TSpelling
{
public:
    TSpelling() = default;

    static TSpelling ForReports(const QStringList &keyColumns)
    {
        TSpelling spelling;
        for (const QString &column : keyColumns)
            spelling.m_keyColumns << column.trimmed();
        spelling.m_equalityAsLike = true;
        return spelling;
    }

    // A column as written, blanks before it kept.
    QString Column(const QString &column) const
    {
        const QString name = column.trimmed();
        if (!m_keyColumns.contains(name))
            return column;
        return column.left(column.indexOf(name)) + ReportKeyColumn;
    }

    QString Operator(TComparison comparison) const
    {
        switch (comparison) {
        case TComparison::Equal: return m_equalityAsLike ? QStringLiteral(" LIKE ") : QStringLiteral("=");
        case TComparison::SpacedEqual: return m_equalityAsLike ? QStringLiteral("  LIKE  ") : QStringLiteral(" = ");
        case TComparison::Like: return QStringLiteral(" LIKE ");
        case TComparison::AtLeast: return QStringLiteral(" >= ");
        case TComparison::Below: return QStringLiteral(" < ");
        }
        return {};
    }

private:
    QStringList m_keyColumns;
    bool m_equalityAsLike = false;
};

// "column='value'" and the like, without parentheses; the literal is written already
// (Quoted, DateLiteral or Number).
inline QString Compare(const QString &column, TComparison comparison, const QString &literal, const TSpelling &spelling = {})
{
    return spelling.Column(column) + spelling.Operator(comparison) + literal;
}

// "(text)"; nothing for nothing.
inline QString Group(const QString &text)
{
    return text.isEmpty() ? text : QLatin1Char('(') + text + QLatin1Char(')');
}

// " text", as the host's criteria begin; nothing for nothing.
inline QString Spaced(const QString &text)
{
    return text.isEmpty() ? text : QLatin1Char(' ') + text;
}

// "(column='value')"
inline QString Equals(const QString &column, const QString &value, const TSpelling &spelling = {})
{
    return Group(Compare(column, TComparison::Equal, Quoted(value), spelling));
}

// "(column LIKE 'pattern')"
inline QString Like(const QString &column, const QString &pattern, const TSpelling &spelling = {})
{
    return Group(Compare(column, TComparison::Like, Quoted(pattern), spelling));
}

// "(column LIKE NULL)": the server reads it as "column IS NULL".
inline QString LikeNull(const QString &column, const TSpelling &spelling = {})
{
    return QLatin1Char('(') + spelling.Column(column) + QStringLiteral(" LIKE NULL)");
}

// "NOT column IS NULL"
inline QString NotNull(const QString &column)
{
    return QStringLiteral("NOT ") + column + QStringLiteral(" IS NULL");
}

// The parts joined by " OR ", empty parts left out.
inline QString AnyOf(const QStringList &parts)
{
    QStringList present = parts;
    present.removeAll(QString());
    return present.join(QStringLiteral(" OR "));
}

// The parts joined by " AND ", empty parts left out.
inline QString AllOf(const QStringList &parts)
{
    QStringList present = parts;
    present.removeAll(QString());
    return present.join(QStringLiteral(" AND "));
}

// "(a) or (b)": the host's criteria of a caller's selection, each condition in parentheses.
inline QString AnyOfSelection(const QStringList &conditions)
{
    QStringList grouped;
    for (const QString &condition : conditions)
        grouped << QLatin1Char('(') + condition + QLatin1Char(')');
    return grouped.join(QStringLiteral(" or "));
}

// One Equals term per value, in order: a report selection, one condition per key.
inline QStringList EqualsEach(const QString &column, const QStringList &values, const TSpelling &spelling = {})
{
    QStringList terms;
    for (const QString &value : values)
        terms << Equals(column, value, spelling);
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
inline QString EqualsAny(const QString &column, const QStringList &values, const TSpelling &spelling = {})
{
    return AnyOf(EqualsEach(column, values, spelling));
}

// Events from the first day to the last, the whole last day in:
// "tblEvents.StartDateTime >= #from# AND tblEvents.StartDateTime < #the day after to#".
inline QString EventPeriod(const QDate &from, const QDate &to)
{
    return AllOf({Compare(EventStartColumn, TComparison::AtLeast, DateLiteral(from)),
                  Compare(EventStartColumn, TComparison::Below, DateLiteral(to.addDays(1)))});
}

// A search query: its head (ClientSqlTexts), the condition, and the sort when there is one.
inline QString Query(const QString &head, const QString &condition, const QString &orderBy = {})
{
    return head + condition + (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy);
}

// The condition with every column named `from` named `to`; quoted texts are left as they are.
inline QString RenameColumn(const QString &condition, const QString &from, const QString &to)
{
    const auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); };
    QString renamed;
    renamed.reserve(condition.size());
    qsizetype i = 0;
    while (i < condition.size()) {
        const QChar c = condition[i];
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'')) {
            // To the closing quote; a doubled quote stays inside.
            while (end < condition.size()) {
                const bool quote = condition[end] == QLatin1Char('\'');
                if (quote && !(end + 1 < condition.size() && condition[end + 1] == QLatin1Char('\'')))
                    break;
                end += quote ? 2 : 1;
            }
            end = std::min(end + 1, condition.size());
        } else if (isNamePart(c)) {
            while (end < condition.size() && isNamePart(condition[end]))
                ++end;
        }
        const QString piece = condition.mid(i, end - i);
        renamed += piece == from ? to : piece;
        i = end;
    }
    return renamed;
}

} // namespace ClientSqlFragments
