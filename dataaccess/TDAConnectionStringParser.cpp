#include "dataaccess/TDAConnectionStringParser.h"

#include "dataaccess/DAException.h"
#include "foundation/ConnectionString.h"

namespace {

bool is(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

void TDAConnectionStringParser::Parse(const QString &connectionString)
{
    *this = TDAConnectionStringParser();
    const QString text = connectionString.trimmed();
    const ConnectionString::TItems items(text);
    if (!items.Prefix().isEmpty()) {
        m_driverId = items.Prefix().chopped(1).trimmed();
    } else if (items.Count() > 0 && items.HasValue(0) && is(items.Name(0), "Provider")) {
        // A bare provider string, as the scheduler hands to its own connection.
        m_driverId = QStringLiteral("ADO");
    } else {
        throw EDADriverException(QStringLiteral("Invalid connection string: no driver named in \"%1\"")
                                     .arg(items.Count() > 0 ? items.NameAsWritten(0) : text));
    }
    for (qsizetype i = 0; i < items.Count(); ++i) {
        const QString name = items.Name(i);
        // What is no item ("a;;b", a name alone) carries nothing.
        if (name.isEmpty() && !items.HasValue(i))
            continue;
        const QString value = items.Value(i);
        if (is(name, "Server"))
            m_server = value;
        else if (is(name, "Database"))
            m_database = value;
        else if (is(name, "UserID"))
            m_userId = value;
        else if (is(name, "Password"))
            m_password = value;
        else if (is(name, "AuxDriver") || (is(name, "Provider") && m_auxDriver.isEmpty()))
            m_auxDriver = value;
        else
            m_auxParams.append({name, value});
    }
}

QString TDAConnectionStringParser::AuxParam(const QString &name) const
{
    for (const auto &p : m_auxParams)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

bool TDAConnectionStringParser::HasAuxParam(const QString &name) const
{
    for (const auto &p : m_auxParams)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
