#include "pgdriver/uDAADOQuery.h"

#include "dataaccess/DAException.h"
#include "dataaccess/DASQLParams.h"
#include "pgdriver/PgValues.h"
#include "dataaccess/TDAClientWatch.h"
#include "dataaccess/TDADataStreamer.h"
#include "pgdriver/PgRowReader.h"
#include "pgdriver/uDAADODriver.h"

#include <QHash>
#include <QVarLengthArray>

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using pgdriver::Result;

// Each parameter the statement binds, in the order of its "$n" markers.
template <typename Take>
void forEachBound(const TDASQLParamText &parsed, const TDAParamCollection &params, Take take)
{
    // The parameters read from a statement stand in its order, each name once; while they do,
    // the k-th is the k-th name's, and no look-up needs the name's case folded.
    bool inOrder = true;
    for (int k = 0; k < parsed.Names.size(); ++k) {
        const QString &name = parsed.Names[k];
        inOrder = inOrder && k < params.Count() && params[k].Name == name;
        const TDAParam *p = inOrder ? &params[k] : params.FindParam(name);
        if (!p)
            throw EDAException(QStringLiteral("Parameter \"%1\" not found").arg(name));
        take(*p);
    }
}

void boundValues(const TDASQLParamText &parsed, const TDAParamCollection &params, QVariantList &values, QList<TDADataType> &declared)
{
    forEachBound(parsed, params, [&](const TDAParam &p) {
        values << p.Value;
        declared << p.DataType;
    });
}

Result runWithParams(TDAEADOConnection *connection, const TDASQLParamText &parsed, const TDAParamCollection &params)
{
    QVariantList values;
    QList<TDADataType> declared;
    boundValues(parsed, params, values, declared);
    // A statement without parameters still goes through the extended protocol when it has
    // markers, so "$1" in a text is never mistaken for a value.
    if (values.isEmpty())
        return Result(connection->Run(parsed.SQL));
    return Result(connection->Run(parsed.SQL, values, declared));
}

void readFields(PGresult *r, TDAFieldList &fields)
{
    const int columns = PQnfields(r);
    for (int c = 0; c < columns; ++c) {
        TDAField f;
        f.Name = QString::fromUtf8(PQfname(r, c));
        f.DataType = pgdriver::dataTypeOfOid(PQftype(r, c));
        const int mod = PQfmod(r, c);
        if (f.DataType == TDADataType::datString && mod > 4)
            f.Size = mod - 4;
        fields << f;
    }
}

// Rows from which a read goes through a cursor in batches rather than a result per row.
constexpr double kManyRows = 2000;

// What a row kept in memory takes beside its values' own blocks: its list and a variant a column.
constexpr std::size_t kRowMemory = 64;
constexpr std::size_t kValueMemory = sizeof(QVariant);

// Appends the rows of a result as rows of values. takeMemory, when given, is told what each row
// takes before it is made; watch, when given, counts the work for the client's sake.
void appendRows(PGresult *r, QList<QVariantList> &rows, const std::function<void(std::size_t)> &takeMemory = {},
                TDAClientWatch *watch = nullptr)
{
    const int columns = PQnfields(r);
    const int count = PQntuples(r);
    for (int i = 0; i < count; ++i) {
        std::size_t bytes = kRowMemory + std::size_t(columns) * kValueMemory;
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(r, i, c))
                bytes += pgdriver::valueMemory(PQgetlength(r, i, c), PQftype(r, c));
        if (takeMemory)
            takeMemory(bytes);
        if (watch)
            watch->Count(bytes);
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(r, i, c))
                row << QVariant();
            else
                row << pgdriver::valueFromText(PQgetvalue(r, i, c), PQgetlength(r, i, c), PQftype(r, c));
        }
        rows << std::move(row);
    }
}

void readRows(PGresult *r, TDAFieldList &fields, QList<QVariantList> &rows)
{
    readFields(r, fields);
    rows.reserve(PQntuples(r));
    appendRows(r, rows);
}

// Whether a statement is a query the planner can be asked about without running it.
bool isQuery(const QString &sql)
{
    const QString start = sql.trimmed().left(6);
    return start.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || start.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}

// "rows=N" and "width=W" of a plan line such as "Seq Scan on t  (cost=0.00..1.10 rows=10 width=36)".
bool readPlanLine(const char *line, double &rows, double &width)
{
    const char *rowsAt = std::strstr(line, " rows=");
    const char *widthAt = std::strstr(line, " width=");
    if (!rowsAt || !widthAt)
        return false;
    rows = std::strtod(rowsAt + 6, nullptr);
    width = std::strtod(widthAt + 7, nullptr);
    return rows >= 0 && width >= 0;
}

} // namespace

TDAEADOQuery::TDAEADOQuery(TDAEADOConnection *connection)
    : m_connection(connection)
{
}

TDAEADOQuery::~TDAEADOQuery()
{
    EndStreaming();
}

void TDAEADOQuery::ResultDeleter::operator()(pg_result *r) const
{
    PQclear(r);
}

bool TDAEADOQuery::BoundAhead(QByteArray &text, pgdriver::BoundParams &bound) const
{
    const TDASQLParamText &parsed = ParsedSQL();
    if (!parsed.SingleStatement || parsed.Names.isEmpty())
        return false;
    bound.reserve(int(parsed.Names.size()));
    forEachBound(parsed, GetParams(), [&](const TDAParam &p) { bound.add(p.Value, p.DataType); });
    text = parsed.SQLUtf8;
    return true;
}

const TDAFieldList &TDAEADOAnswerFields::Of(pg_result *r)
{
    const int columns = PQnfields(r);
    bool same = std::size_t(columns) == m_names.size();
    for (int c = 0; same && c < columns; ++c)
        same = PQftype(r, c) == m_types[std::size_t(c)] && PQfmod(r, c) == m_mods[std::size_t(c)] &&
               m_names[std::size_t(c)] == PQfname(r, c);
    if (same)
        return m_fields;
    m_fields.clear();
    readFields(r, m_fields);
    m_names.clear();
    m_types.clear();
    m_mods.clear();
    for (int c = 0; c < columns; ++c) {
        m_names.emplace_back(PQfname(r, c));
        m_types.push_back(PQftype(r, c));
        m_mods.push_back(PQfmod(r, c));
    }
    return m_fields;
}

void TDAEADOQuery::ReadAnswer(pg_result *r, TDAAnswer &answer, TDAKeep keep, TDAEADOAnswerFields &fields)
{
    Result result(r);
    const char *tuples = PQcmdTuples(r);
    answer.RowsAffected = tuples && *tuples ? QByteArray(tuples).toInt() : PQntuples(r);
    if (keep == TDAKeep::Nothing || PQresultStatus(r) != PGRES_TUPLES_OK)
        return;
    answer.Fields = fields.Of(r);
    if (keep == TDAKeep::AsSent) {
        answer.AsSent = std::make_shared<pgdriver::ResultRows>(std::move(result));
        return;
    }
    answer.Rows.reserve(PQntuples(r));
    appendRows(r, answer.Rows);
}

int TDAEADOQuery::DoExecute()
{
    EndStreaming();
    Result r = runWithParams(m_connection, ParsedSQL(), GetParams());
    const char *tuples = PQcmdTuples(r.get());
    if (tuples && *tuples)
        return QByteArray(tuples).toInt();
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? PQntuples(r.get()) : 0;
}

void TDAEADOQuery::DoOpen(TDAFieldList &fields, QList<QVariantList> &rows)
{
    EndStreaming();
    const TDASQLParamText &parsed = ParsedSQL();
    const auto takeMemory = [this](std::size_t bytes) { TakeRowMemory(bytes); };
    TDAClientWatch watch;
    if (!parsed.SingleStatement || !isQuery(parsed.SQL)) {
        // A change's RETURNING rows, a script: small, and read whole.
        Result r = runWithParams(m_connection, parsed, GetParams());
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
            readFields(r.get(), fields);
            appendRows(r.get(), rows, takeMemory, &watch);
        }
        const char *tuples = PQcmdTuples(r.get());
        SetRowsAffected(tuples && *tuples ? QByteArray(tuples).toInt() : int(rows.size()));
        return;
    }
    // A query's rows are taken one at a time as they arrive, each counted before its values are
    // made: libpq never holds the whole result, and a read too large for the budget ends early.
    QVariantList values;
    QList<TDADataType> declared;
    boundValues(parsed, GetParams(), values, declared);
    m_connection->Rows().Send(parsed.SQL, values, declared, 0);
    m_streaming = true;
    try {
        for (Result r(m_connection->Rows().Next()); r; r.reset(m_connection->Rows().Next())) {
            if (fields.isEmpty())
                readFields(r.get(), fields);
            appendRows(r.get(), rows, takeMemory, &watch);
        }
    } catch (...) {
        EndStreaming();
        throw;
    }
    m_streaming = false;
    SetRowsAffected(int(rows.size()));
}

namespace {

// The planner's recent answers, by database, statement and values: clients ask for the same
// lists again and again, and an estimate a few seconds old is as good as a new one (the reply's
// budget bounds it anyway).
class EstimateCache
{
public:
    static constexpr std::chrono::seconds kKeptFor{10};
    static constexpr std::size_t kMaxEntries = 1024;

    bool Find(const QString &key, double &rows, double &rowBytes)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.constFind(key);
        if (it == m_entries.cend() || std::chrono::steady_clock::now() >= it->Until)
            return false;
        rows = it->Rows;
        rowBytes = it->RowBytes;
        return true;
    }
    void Keep(const QString &key, double rows, double rowBytes)
    {
        std::lock_guard lock(m_mutex);
        if (std::size_t(m_entries.size()) >= kMaxEntries)
            m_entries.clear();
        m_entries.insert(key, {rows, rowBytes, std::chrono::steady_clock::now() + kKeptFor});
    }

private:
    struct Entry
    {
        double Rows;
        double RowBytes;
        std::chrono::steady_clock::time_point Until;
    };
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};

EstimateCache &Estimates()
{
    static EstimateCache cache;
    return cache;
}

} // namespace

bool TDAEADOQuery::DoEstimate(double &rows, double &rowBytes)
{
    const TDASQLParamText &parsed = ParsedSQL();
    if (!parsed.SingleStatement || !isQuery(parsed.SQL))
        return false;
    QVariantList values;
    QList<TDADataType> declared;
    boundValues(parsed, GetParams(), values, declared);
    QString key = m_connection->GetConnectionString() + QChar(0) + parsed.SQL;
    for (const QVariant &value : std::as_const(values))
        key += QChar(0) + QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
    if (Estimates().Find(key, rows, rowBytes))
        return true;
    EndStreaming();
    const QString explain = QStringLiteral("EXPLAIN ") + parsed.SQL;
    const Result r(values.isEmpty() ? m_connection->Run(explain) : m_connection->Run(explain, values, declared));
    if (PQntuples(r.get()) == 0 || !readPlanLine(PQgetvalue(r.get(), 0, 0), rows, rowBytes))
        return false;
    Estimates().Keep(key, rows, rowBytes);
    return true;
}

void TDAEADOQuery::EndStreaming()
{
    m_pending.reset();
    if (m_streaming) {
        // Rows still coming were given up on.
        m_streaming = false;
        m_connection->Rows().Abandon();
    }
}

void TDAEADOQuery::DoOpenForStreaming(TDAFieldList &fields)
{
    EndStreaming();
    const TDASQLParamText &parsed = ParsedSQL();
    if (!parsed.SingleStatement) {
        TDAEDataset::DoOpenForStreaming(fields);
        return;
    }
    QVariantList values;
    QList<TDADataType> declared;
    boundValues(parsed, GetParams(), values, declared);
    // The planner's guess only chooses the way of reading, never whether to read: what the rows
    // take is counted as they arrive.
    double rows = 0;
    double rowBytes = 0;
    const bool many = Estimate(rows, rowBytes) && rows >= kManyRows;
    m_connection->Rows().Send(parsed.SQL, values, declared, many ? TPgRowReader::FirstBatchRows(rowBytes) : 0);
    m_streaming = true;
    m_pending.reset(m_connection->Rows().Next());
    SetRowsAffected(0);
    if (m_pending && PQresultStatus(m_pending.get()) != PGRES_COMMAND_OK && PQresultStatus(m_pending.get()) != PGRES_EMPTY_QUERY)
        readFields(m_pending.get(), fields);
}

namespace {

// How often a long result's writing takes in what the server sent meanwhile (about 20 KiB of
// rows of a few fields).
constexpr int kRowsBetweenInput = 256;

} // namespace

void TDAEADOQuery::DoWriteRows(TDADatasetWriter &out, const TDAFieldList &fields, const QList<int> &columns)
{
    if (!m_streaming) {
        TDAEDataset::DoWriteRows(out, fields, columns);
        return;
    }
    Result r(m_pending.release());
    const int count = int(fields.size());
    std::vector<Oid> types(static_cast<size_t>(count));
    std::vector<TDAValueKind> kinds(static_cast<size_t>(count));
    std::vector<char> direct(static_cast<size_t>(count));
    if (r && PQnfields(r.get()) > 0)
        for (int i = 0; i < count; ++i) {
            types[size_t(i)] = PQftype(r.get(), columns[i]);
            kinds[size_t(i)] = DAValueKind(fields[i].DataType);
            direct[size_t(i)] = pgdriver::writesDirectly(types[size_t(i)], kinds[size_t(i)]);
        }
    // Values without a direct way take the one Open and the data service take.
    QVarLengthArray<bool, 64> nulls(count);
    QVariantList values(count);
    int total = 0;
    for (; r; r.reset(m_connection->Rows().Next())) {
        const int rows = PQntuples(r.get());
        total += rows;
        for (int row = 0; row < rows; ++row) {
            if (row % kRowsBetweenInput == kRowsBetweenInput - 1)
                m_connection->Rows().TakeInput();
            for (int i = 0; i < count; ++i) {
                const int c = columns[i];
                nulls[i] = PQgetisnull(r.get(), row, c);
                if (nulls[i] || direct[size_t(i)])
                    continue;
                const QVariant v = pgdriver::valueFromText(PQgetvalue(r.get(), row, c), PQgetlength(r.get(), row, c), types[size_t(i)]);
                nulls[i] = DAIsNull(v);
                values[i] = nulls[i] ? QVariant() : DAConvertValue(v, fields[i].DataType);
            }
            out.BeginRow(nulls.constData());
            for (int i = 0; i < count; ++i) {
                if (nulls[i])
                    continue;
                const int c = columns[i];
                if (direct[size_t(i)])
                    pgdriver::writeValue(out, PQgetvalue(r.get(), row, c), PQgetlength(r.get(), row, c), types[size_t(i)], kinds[size_t(i)]);
                else
                    out.PutValue(values[i]);
            }
        }
    }
    m_streaming = false;
    SetRowsAffected(total);
}

// ---------------------------------------------------------------- stored procedures

void TDAEADOStoredProcedure::LoadSignature()
{
    QString name = GetProcedureName().trimmed();
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    QString schema;
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot >= 0) {
        schema = name.left(dot);
        name = name.mid(dot + 1);
    }
    // Names fold to lower case, as the unquoted names of the creation scripts did.
    Result r(m_connection->Run(QStringLiteral(
        "SELECT p.oid, n.nspname, p.proname, p.prokind, p.prorettype FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE lower(p.proname) = lower($1) AND (CASE WHEN $2 = '' THEN n.nspname = ANY(current_schemas(false)) "
        "ELSE lower(n.nspname) = lower($2) END) ORDER BY array_position(current_schemas(false), n.nspname), p.oid LIMIT 1"),
        {name, schema}));
    if (PQntuples(r.get()) == 0)
        throw EDAException(QStringLiteral("Stored procedure \"%1\" not found").arg(GetProcedureName()));
    const QByteArray oid = PQgetvalue(r.get(), 0, 0);
    auto quote = [](const QString &s) { return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); };
    m_qualifiedName = quote(QString::fromUtf8(PQgetvalue(r.get(), 0, 1))) + QLatin1Char('.') + quote(QString::fromUtf8(PQgetvalue(r.get(), 0, 2)));
    m_isProcedure = PQgetvalue(r.get(), 0, 3)[0] == 'p';
    m_returnType = QByteArray(PQgetvalue(r.get(), 0, 4)).toUInt();

    Result a(m_connection->Run(QStringLiteral(
        "SELECT coalesce(p.proargnames[s.i], ''), coalesce(p.proargmodes[s.i]::text, 'i'), "
        "coalesce(p.proallargtypes[s.i], p.proargtypes[s.i - 1]) FROM pg_proc p, "
        "generate_series(1, coalesce(array_length(p.proallargtypes, 1), p.pronargs)) s(i) "
        "WHERE p.oid = $1::oid ORDER BY s.i"), {QString::fromLatin1(oid)}));
    m_arguments.clear();
    for (int i = 0; i < PQntuples(a.get()); ++i)
        m_arguments << Argument{QString::fromUtf8(PQgetvalue(a.get(), i, 0)), PQgetvalue(a.get(), i, 1)[0],
                                QByteArray(PQgetvalue(a.get(), i, 2)).toUInt()};
    m_loaded = true;
}

void TDAEADOStoredProcedure::RefreshParams()
{
    LoadSignature();
    m_params.Clear();
    bool hasOutput = false;
    for (const Argument &arg : m_arguments)
        hasOutput = hasOutput || arg.Mode == 'o' || arg.Mode == 'b' || arg.Mode == 't';
    // A function with a plain return value reports it as the result parameter, first.
    if (!m_isProcedure && !hasOutput && m_returnType != pgdriver::kOidVoid) {
        TDAParam &p = m_params.Add(QStringLiteral("Result"), {}, TDAParamType::daptResult);
        p.DataType = pgdriver::dataTypeOfOid(m_returnType);
    }
    for (const Argument &arg : m_arguments) {
        TDAParamType type = TDAParamType::daptInput;
        if (arg.Mode == 'o' || arg.Mode == 't')
            type = TDAParamType::daptOutput;
        else if (arg.Mode == 'b')
            type = TDAParamType::daptInputOutput;
        QString name = arg.Name;
        if (name.startsWith(QLatin1Char('@')))
            name = name.mid(1);
        TDAParam &p = m_params.Add(name, {}, type);
        p.DataType = pgdriver::dataTypeOfOid(arg.Type);
    }
}

int TDAEADOStoredProcedure::Execute()
{
    if (!m_loaded) {
        if (m_params.Count() == 0)
            RefreshParams();
        else
            LoadSignature();
    }
    auto findParam = [this](const QString &argName) -> TDAParam * {
        if (TDAParam *p = m_params.FindParam(argName))
            return p;
        return argName.startsWith(QLatin1Char('@')) ? m_params.FindParam(argName.mid(1)) : nullptr;
    };
    QStringList arguments;
    QVariantList values;
    QList<TDADataType> declared;
    // Positional while an argument has no name or an earlier one was skipped; named after.
    bool named = false;
    for (const Argument &arg : m_arguments) {
        const bool input = arg.Mode == 'i' || arg.Mode == 'b' || arg.Mode == 'v';
        if (arg.Mode == 't')
            continue;
        if (!input && !m_isProcedure)
            continue; // functions take no output arguments in the call
        TDAParam *p = arg.Name.isEmpty() ? nullptr : findParam(arg.Name);
        if (!p && input && !arg.Name.isEmpty()) {
            named = true; // let the function's default apply
            continue;
        }
        values << (input && p ? p->Value : QVariant());
        declared << (p ? p->DataType : pgdriver::dataTypeOfOid(arg.Type));
        QString placeholder = QLatin1Char('$') + QString::number(values.size());
        if (named && !arg.Name.isEmpty())
            placeholder = QLatin1Char('"') + arg.Name + QStringLiteral("\" => ") + placeholder;
        arguments << placeholder;
    }
    const QString sql = m_isProcedure
                            ? QStringLiteral("CALL %1(%2)").arg(m_qualifiedName, arguments.join(QStringLiteral(", ")))
                            : QStringLiteral("SELECT * FROM %1(%2)").arg(m_qualifiedName, arguments.join(QStringLiteral(", ")));
    Result r(values.isEmpty() ? m_connection->Run(sql) : m_connection->Run(sql, values, declared));
    TDAFieldList fields;
    QList<QVariantList> rows;
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
        readRows(r.get(), fields, rows);
    for (TDAParam &p : m_params) {
        if (p.ParamType != TDAParamType::daptOutput && p.ParamType != TDAParamType::daptInputOutput
            && p.ParamType != TDAParamType::daptResult)
            continue;
        if (rows.isEmpty()) {
            p.Value = QVariant();
            continue;
        }
        int column = DAFindField(fields, p.Name);
        if (column < 0 && p.ParamType == TDAParamType::daptResult && !fields.isEmpty())
            column = 0;
        if (column >= 0)
            p.Value = rows.first().at(column);
    }
    const char *tuples = PQcmdTuples(r.get());
    return tuples && *tuples ? QByteArray(tuples).toInt() : int(rows.size());
}
