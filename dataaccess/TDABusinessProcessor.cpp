#include "dataaccess/TDABusinessProcessor.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDAChangeStatement.h"
#include "dataaccess/TDAStoredRowsStatement.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace {

// Keys as the database matches them (case ignored), so that rows read for many keys at once find
// the change that asked for them. A key that cannot be put in that form is read on its own.
std::optional<QString> keyText(const TDASchemaDataset &dataset, const QVariantList &key)
{
    QString text;
    int k = 0;
    for (const TDAField &f : dataset.Fields) {
        if (!f.InPrimaryKey)
            continue;
        const QVariant &value = key.value(k++);
        if (DAIsNull(value))
            return std::nullopt;
        try {
            text += DAConvertValue(value, f.DataType).toString().toLower() + QChar(0x1f);
        } catch (const EDAException &) {
            return std::nullopt;
        }
    }
    return text;
}

// The keys sorted by their text as the database matches them, each once: the one order every
// delta locks its stored rows in.
QList<QVariantList> lockOrder(const TDASchemaDataset &dataset, const QList<QVariantList> &keys)
{
    std::vector<std::pair<QString, qsizetype>> texts;
    texts.reserve(std::size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i)
        texts.emplace_back(keyText(dataset, keys[i]).value_or(QString()), i);
    std::sort(texts.begin(), texts.end());
    QList<QVariantList> ordered;
    ordered.reserve(keys.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (i == 0 || texts[i].first != texts[i - 1].first || texts[i].first.isEmpty())
            ordered << keys[texts[i].second];
    return ordered;
}

// The columns of the table the statement shows as stored, when it is a plain SELECT of them (in
// any order): reading them from the table then gives the rows as clients see them.
std::optional<QStringList> tableColumnsShown(const QString &statement, const TDASchemaDataset &dataset)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*SELECT\\s+([\\w\\s,]+?)\\s+FROM\\s+([\\w.]+)\\s*"
                                                         "(?:ORDER\\s+BY\\s+[\\w\\s,]+)?;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = plain.match(statement);
    if (!m.hasMatch() || m.captured(2).compare(dataset.TableName, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QStringList columns;
    for (const QString &column : m.captured(1).split(QLatin1Char(','))) {
        columns << column.trimmed();
        if (columns.last().contains(QLatin1Char(' ')) || DAFindField(dataset.Fields, columns.last()) < 0)
            return std::nullopt;
    }
    return columns;
}

// How a dataset's stored rows are read: these columns of its table (those its statement shows
// when it plainly shows the table's, else every field a change writes; the key's always), and
// then through its statement too unless the table alone shows the rows as clients see them.
struct TStoredRead
{
    QStringList Columns;
    bool ViaStatement;
};

TStoredRead storedRead(const IDAConnection &connection, const TDASchemaDataset &dataset)
{
    const std::optional<QStringList> shown =
        dataset.TableName.isEmpty() ? std::nullopt : tableColumnsShown(dataset.StatementFor(connection.GetName()), dataset);
    TStoredRead read{shown.value_or(QStringList()), dataset.Params.Count() == 0 && !shown};
    for (const TDAField &f : dataset.Fields)
        if ((!f.ReadOnly && !shown) || (f.InPrimaryKey && !read.Columns.contains(f.Name, Qt::CaseInsensitive)))
            read.Columns << f.Name;
    return read;
}

// Whether a named command is one INSERT or UPDATE of the table alone, so that a RETURNING of
// the table's columns gives the row it wrote; anything else is read back afterwards.
bool writesTableOnly(const QString &statement, const QString &table)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE)\\s+([\\w.]+)[\\s(]"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(QStringLiteral(";|\\bRETURNING\\b|\\bCONFLICT\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = plain.match(statement);
    return m.hasMatch() && m.captured(1).compare(table, Qt::CaseInsensitive) == 0 && !other.match(statement).hasMatch();
}

// Keys read in one statement: enough to make the reads a small part of a large delta, few
// enough that the statement stays short.
constexpr int kKeysPerRead = 256;
// Statements sent ahead of their answers: the answers are taken down to this many once twice as
// many wait, so the database works on the ones sent while the next are bound.
constexpr std::size_t kAhead = 256;

} // namespace

// A named command, read from the schema once for a delta: parsing a statement cost more than
// sending it. Each use starts from the parameters as first read.
struct TDABusinessProcessor::TCommand
{
    std::unique_ptr<TDAEDataset> Statement;
    TDAParamCollection Fresh;
    // For each parameter: the delta's field, the schema's field and whether it takes the old value.
    struct TSource
    {
        int Field;
        int SchemaField;
        bool Old;
    };
    QList<TSource> Sources;
    // By the schema's fields, the column of the row the command gives back (RETURNING), -1 for
    // one it does not; empty when the rows it writes are read back instead.
    QList<int> Returned;
};

// A change's statement as sent, for judging its answer.
struct TDABusinessProcessor::TSentChange
{
    int Index = 0;
    TDADeltaChange Sent;                 // the change as the client sent it
    const TCommand *Command = nullptr;   // null for a generated statement
    std::optional<QVariantList> Key;     // the key the change leaves the row with
};

// What the processing of one delta keeps from change to change.
struct TDABusinessProcessor::TDeltaRun
{
    TDABusinessProcessor::TStoredRows Stored; // read up front, as the delta found them
    QSet<QString> Asked;                       // the keys of that read, found or not
    QSet<QString> Written;                     // keys of rows the delta changed since
    QList<TSentChange> ByCommand; // rows named commands wrote, answered once the delta is through
    std::map<QString, TCommand> Commands;
    // Without a savepoint per change (none is dropped alone), statements go ahead of their
    // answers, which are taken in the order sent.
    bool Ahead = false;
    const TDASchemaDataset *Dataset = nullptr;
    const QList<int> *SchemaIndex = nullptr;
    std::deque<TSentChange> Queued;
};

TDABusinessProcessor::TDABusinessProcessor(const QString &referencedDataset)
    : m_referencedDataset(referencedDataset)
{
}

int TDABusinessProcessor::FieldIndex(const QString &fieldName) const
{
    const int index = m_fields ? DAFindField(*m_fields, fieldName) : -1;
    if (index < 0)
        throw EDAException(QStringLiteral("Field \"%1\" is not part of the delta of \"%2\"").arg(fieldName, m_referencedDataset));
    return index;
}

QVariant TDABusinessProcessor::GetNewValue(const TDADeltaChange &change, const QString &fieldName) const
{
    const int i = FieldIndex(fieldName);
    return change.HasNewValue(i) ? change.NewValue(i) : change.OldValue(i);
}

QVariant TDABusinessProcessor::GetOldValue(const TDADeltaChange &change, const QString &fieldName) const
{
    return change.OldValue(FieldIndex(fieldName));
}

bool TDABusinessProcessor::HasNewValue(const TDADeltaChange &change, const QString &fieldName) const
{
    return change.HasNewValue(FieldIndex(fieldName));
}

void TDABusinessProcessor::SetNewValue(TDADeltaChange &change, const QString &fieldName, const QVariant &value) const
{
    change.SetNewValue(FieldIndex(fieldName), value);
}

void TDABusinessProcessor::ClearNewValue(TDADeltaChange &change, const QString &fieldName) const
{
    const int index = m_fields ? DAFindField(*m_fields, fieldName) : -1;
    if (index >= 0)
        change.ClearNewValue(index);
}

QString TDABusinessProcessor::CommandFor(TDAChangeType type) const
{
    return type == TDAChangeType::ctInsert ? m_insertCommand : type == TDAChangeType::ctUpdate ? m_updateCommand : m_deleteCommand;
}

QList<int> TDABusinessProcessor::ComparedFields(const TDADeltaChange &change) const
{
    QList<int> compared;
    if (change.ChangeType == TDAChangeType::ctInsert || m_updateMode == TDAUpdateMode::updWhereKeyOnly)
        return compared;
    const TDAFieldList &fields = *m_fields;
    // A delete removes every value the client read; an update of changed fields only those it sets.
    const bool all = change.ChangeType == TDAChangeType::ctDelete || m_updateMode == TDAUpdateMode::updWhereAll;
    for (int i = 0; i < fields.size(); ++i)
        if (m_comparable[i] && change.HasOldValue(i) && (all || change.HasNewValue(i)))
            compared << i;
    return compared;
}

bool TDABusinessProcessor::NeedsStoredRow(const TDADeltaChange &change) const
{
    // A named update takes every field the change does not set from the stored row, never
    // NULL or the client's possibly stale old value.
    return (change.ChangeType == TDAChangeType::ctUpdate && !m_updateCommand.isEmpty()) || !ComparedFields(change).isEmpty();
}

std::optional<QVariantList> TDABusinessProcessor::FindKey(const TDASchemaDataset &dataset, const TDADeltaChange &change, bool after) const
{
    const TDAFieldList &fields = *m_fields;
    QVariantList key;
    for (const TDAField &f : dataset.Fields) {
        if (!f.InPrimaryKey)
            continue;
        const int i = DAFindField(fields, f.Name);
        if (i < 0 || (!change.HasOldValue(i) && !change.HasNewValue(i)))
            return std::nullopt;
        key << (after && change.HasNewValue(i) ? change.NewValue(i) : change.HasOldValue(i) ? change.OldValue(i) : change.NewValue(i));
    }
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

bool TDABusinessProcessor::ProcessDelta(IDAConnection &connection, const TDASchema &schema, TDADelta &delta, TDADelta &reply)
{
    const TDASchemaDataset &dataset = schema.DatasetByName(delta.LogicalName);
    QList<int> schemaIndex;
    for (TDAField &f : delta.Fields) {
        const int si = DAFindField(dataset.Fields, f.Name);
        if (si < 0)
            throw EDAException(QStringLiteral("Field \"%1\" is not part of dataset \"%2\"").arg(f.Name, dataset.Name));
        // The schema decides types, keys and which fields are written, not the client.
        f = dataset.Fields[si];
        schemaIndex << si;
    }
    reply.LogicalName = dataset.Name;
    reply.Fields = delta.Fields;
    reply.Changes.clear();
    reply.Changes.reserve(delta.Changes.size());
    m_fields = &delta.Fields;
    // Which fields a change may be judged on, once for the delta rather than for every change.
    m_comparable.clear();
    for (const TDAField &f : delta.Fields)
        m_comparable << (!f.ReadOnly && !f.InPrimaryKey && !m_uncompared.contains(f.Name, Qt::CaseInsensitive));
    TDeltaRun run;
    run.Ahead = !m_dropFailedChanges;
    run.Dataset = &dataset;
    run.SchemaIndex = &schemaIndex;
    bool ok = true;
    // The stored rows the changes are judged on, read and locked for the whole delta at once.
    QList<QVariantList> keys;
    for (const TDADeltaChange &change : delta.Changes)
        if (NeedsStoredRow(change))
            if (const std::optional<QVariantList> key = FindKey(dataset, change, false); key && keyText(dataset, *key))
                keys << *key;
    std::optional<EDAException> unread;
    if (!keys.isEmpty()) {
        try {
            const std::optional<TStoredRows> stored = ReadStoredRows(connection, dataset, keys, true);
            if (stored) {
                run.Stored = *stored;
                for (const QVariantList &key : keys)
                    run.Asked.insert(*keyText(dataset, key));
            }
        } catch (const EDAException &e) {
            unread = e; // every change is refused with it: the transaction cannot go on
        }
    }
    for (int index = 0; index < delta.Changes.size(); ++index) {
        TDADeltaChange &change = delta.Changes[index];
        TDADeltaChange answer(change.RecID, change.ChangeType, int(delta.Fields.size()));
        if (!ok) {
            reply.Changes << answer; // not attempted: an earlier change failed
            continue;
        }
        try {
            if (unread)
                throw *unread;
            if (m_dropFailedChanges)
                connection.RunInSavepoint([&] { ProcessChange(connection, schema, dataset, schemaIndex, change, answer, index, run); });
            else
                ProcessChange(connection, schema, dataset, schemaIndex, change, answer, index, run);
            answer.Status = TDAChangeStatus::csResolved;
        } catch (const EDAException &e) {
            // A change sent ahead may have failed first; then this one was not attempted.
            TakeAnswers(connection, delta, reply, run, 0, ok);
            if (ok)
                ok = FailChange(change, answer, e);
            else
                answer = TDADeltaChange(change.RecID, change.ChangeType, int(delta.Fields.size()));
        }
        change.Status = answer.Status;
        change.Message = answer.Message;
        reply.Changes << std::move(answer);
        if (run.Queued.size() >= 2 * kAhead)
            TakeAnswers(connection, delta, reply, run, kAhead, ok);
    }
    TakeAnswers(connection, delta, reply, run, 0, ok); // every answer, so that none is left for the next user
    if (ok && !run.ByCommand.isEmpty()) {
        try {
            AnswerWrittenRows(connection, delta, reply, run);
        } catch (const EDAException &e) {
            const TSentChange &first = run.ByCommand.first();
            FailChange(delta.Changes[first.Index], reply.Changes[first.Index], e);
            ok = false;
        }
    }
    m_fields = nullptr;
    return ok;
}

bool TDABusinessProcessor::FailChange(TDADeltaChange &change, TDADeltaChange &answer, const EDAException &e)
{
    answer.Status = TDAChangeStatus::csFailed;
    answer.Message = DAClientMessage(e);
    m_failures << e.Message();
    for (int i = 0; i < answer.FieldCount(); ++i)
        answer.ClearNewValue(i);
    bool canContinue = false;
    if (OnProcessError)
        OnProcessError(*this, change, e, canContinue);
    return canContinue && m_dropFailedChanges;
}

void TDABusinessProcessor::TakeAnswers(IDAConnection &connection, TDADelta &delta, TDADelta &reply, TDeltaRun &run, std::size_t keep,
                                       bool &ok)
{
    while (run.Queued.size() > keep) {
        const TSentChange queued = std::move(run.Queued.front());
        run.Queued.pop_front();
        TDADeltaChange &change = delta.Changes[queued.Index];
        TDADeltaChange &answer = reply.Changes[queued.Index];
        std::optional<EDAException> failure;
        try {
            // Throws when the connection failed, for this change and every one after it.
            const TDAAnswer result = connection.TakeAnswer();
            failure = result.Failure;
            if (ok && !failure)
                AnswerSent(queued, change, result, answer, run);
        } catch (const EDAException &e) {
            failure = e;
        }
        if (ok && failure)
            ok = FailChange(change, answer, *failure);
        else if (!ok)
            answer = TDADeltaChange(change.RecID, change.ChangeType, int(delta.Fields.size())); // not run, or undone with the transaction
        change.Status = answer.Status;
        change.Message = answer.Message;
    }
}

std::optional<TDABusinessProcessor::TStoredRows> TDABusinessProcessor::ReadStoredRows(IDAConnection &connection, const TDASchemaDataset &dataset,
                                                                                       const QList<QVariantList> &asked, bool lock) const
{
    if (dataset.TableName.isEmpty() && dataset.Params.Count() != 0)
        return std::nullopt; // its statement needs values a change does not carry
    const auto [columns, viaStatement] = storedRead(connection, dataset);
    TStoredRows rows;
    auto take = [&](const TDAEDataset &read) {
        QList<int> readColumns;
        readColumns.reserve(dataset.Fields.size());
        QList<bool> known;
        for (const TDAField &f : dataset.Fields) {
            readColumns << read.FieldIndex(f.Name);
            known << (readColumns.last() >= 0);
        }
        for (const QVariantList &values : read.Rows()) {
            TStoredRow stored;
            stored.Found = true;
            stored.Values = QVariantList(dataset.Fields.size());
            stored.Known = known; // one list, shared by the rows of the read
            QVariantList key;
            for (int i = 0; i < dataset.Fields.size(); ++i) {
                const int column = readColumns[i];
                if (column < 0)
                    continue;
                const QVariant &value = values.at(column);
                stored.Values[i] = DAIsNull(value) ? QVariant() : DAConvertValue(value, dataset.Fields[i].DataType);
                if (dataset.Fields[i].InPrimaryKey)
                    key << stored.Values[i];
            }
            if (const std::optional<QString> text = keyText(dataset, key))
                rows.insert(*text, stored);
        }
    };
    // Rows locked in one order for every delta: all its keys sorted, each once, before they are
    // cut into statements, and each statement locking its rows in that order. Two deltas that
    // share rows then never each hold some that the other waits for, however many they share.
    const QList<QVariantList> keys = lock ? lockOrder(dataset, asked) : asked;
    // Statements by text, each parsed once for the read: the batches of one size share theirs.
    std::map<QString, std::unique_ptr<TDAEDataset>> statements;
    for (int from = 0; from < keys.size(); from += kKeysPerRead) {
        const TDAStoredRowsStatement batch(dataset, keys.mid(from, kKeysPerRead));
        auto open = [&](const QString &sql) -> TDAEDataset & {
            std::unique_ptr<TDAEDataset> &read = statements[sql];
            if (!read)
                read = connection.NewDataset(sql);
            // The text's parameters stand in the order of the values.
            TDAParamCollection &params = read->GetParams();
            for (int i = 0; i < params.Count() && i < batch.Values().size(); ++i) {
                params[i].Value = batch.Values()[i];
                params[i].DataType = batch.Types()[i];
            }
            read->Open();
            return *read;
        };
        int lockedRows = -1;
        // Rows only read go by the statement alone, which shows them as clients see them.
        if (!dataset.TableName.isEmpty() && (lock || !viaStatement)) {
            const TDAEDataset &read = open(batch.FromTable(columns, lock));
            lockedRows = read.GetRecordCount();
            take(read);
        }
        if (viaStatement && lockedRows != 0)
            take(open(batch.FromStatement(dataset.StatementFor(connection.GetName()))));
    }
    return rows;
}

TDABusinessProcessor::TStoredRow TDABusinessProcessor::CheckStoredRow(IDAConnection &connection, const TDASchemaDataset &dataset,
                                                                      const QList<int> &schemaIndex, const TDADeltaChange &sent,
                                                                      TDeltaRun &run) const
{
    TStoredRow stored;
    if (!NeedsStoredRow(sent))
        return stored;
    const std::optional<QVariantList> key = FindKey(dataset, sent, false);
    if (!key)
        throw EDAException(QStringLiteral("Dataset \"%1\" has no key to find the row by").arg(dataset.Name));
    const std::optional<QString> text = keyText(dataset, *key);
    if (text && run.Asked.contains(*text) && !run.Written.contains(*text)) {
        stored = run.Stored.value(*text);
    } else {
        const std::optional<TStoredRows> read = ReadStoredRows(connection, dataset, {*key}, true);
        if (!read)
            throw EDAException(QStringLiteral("Dataset \"%1\" cannot be changed").arg(dataset.Name));
        if (!read->isEmpty())
            stored = read->values().constFirst();
    }
    const auto conflict = [&] { return EDAException(DAChangedByAnotherUserMessage(dataset.Name)); };
    if (!stored.Found)
        throw conflict();
    const TDAFieldList &fields = *m_fields;
    for (int i : ComparedFields(sent)) {
        const int si = schemaIndex[i];
        if (stored.Known[si] && !DASameValue(sent.OldValue(i), stored.Values[si], fields[i].DataType))
            throw conflict();
    }
    return stored;
}

void TDABusinessProcessor::RunNamedCommand(IDAConnection &connection, const TDASchema &schema, const TDASchemaDataset &dataset,
                                           const QString &commandName, TSentChange sent, const TDADeltaChange &change,
                                           const TStoredRow *stored, TDADeltaChange &answer, TDeltaRun &run) const
{
    const TDAFieldList &fields = *m_fields;
    TCommand &command = run.Commands[commandName];
    if (!command.Statement) {
        // A command that writes one row of the dataset's table, where the table alone shows the
        // rows, gives that row back itself instead of having it read again.
        QString returning;
        const QString text = schema.CommandByName(commandName).StatementFor(connection.GetName());
        if (!dataset.TableName.isEmpty() && writesTableOnly(text, dataset.TableName))
            if (const auto [columns, viaStatement] = storedRead(connection, dataset); !viaStatement) {
                returning = QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", "));
                for (const TDAField &f : dataset.Fields)
                    command.Returned << int(columns.indexOf(f.Name));
            }
        command.Statement = schema.NewCommand(connection, commandName, returning);
        command.Fresh = command.Statement->GetParams();
        // A named command takes each field's value under the field's name and the old value
        // under "OLD_" + name.
        for (const TDAParam &p : std::as_const(command.Fresh)) {
            const bool old = p.Name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
            const QString fieldName = old ? p.Name.mid(4) : p.Name;
            command.Sources << TCommand::TSource{DAFindField(fields, fieldName), DAFindField(dataset.Fields, fieldName), old};
        }
    } else {
        command.Statement->GetParams() = command.Fresh;
    }
    TDAEDataset *const statement = command.Statement.get();
    // A field an update does not set keeps its stored value.
    qsizetype source = 0;
    for (TDAParam &p : statement->GetParams()) {
        const auto [i, si, old] = command.Sources[source++];
        if (i >= 0 && (old ? change.HasOldValue(i) : change.HasNewValue(i)))
            p.Value = old ? change.OldValue(i) : change.NewValue(i);
        else if (stored && si >= 0 && stored->Known[si])
            p.Value = stored->Values[si];
        else if (i >= 0)
            p.Value = change.OldValue(i);
        else
            continue; // a parameter the command fills itself
        if (p.DataType == TDADataType::datUnknown)
            p.DataType = si >= 0 ? dataset.Fields[si].DataType : fields[i].DataType;
    }
    sent.Command = &command;
    SendChange(connection, *statement, std::move(sent), change, answer, run);
}

void TDABusinessProcessor::SendChange(IDAConnection &connection, TDAEDataset &statement, TSentChange &&sent, const TDADeltaChange &change,
                                      TDADeltaChange &answer, TDeltaRun &run) const
{
    const bool keepRows = !sent.Command || !sent.Command->Returned.isEmpty();
    connection.Queue(statement, keepRows);
    if (run.Ahead) {
        run.Queued.push_back(std::move(sent));
        return;
    }
    // Alone in its savepoint, the change must fail here for the savepoint to undo it.
    const TDAAnswer result = connection.TakeAnswer();
    if (result.Failure)
        throw *result.Failure;
    AnswerSent(sent, change, result, answer, run);
}

namespace {

// Values the hook or the database set differ from what the client sent: they go back to it.
void answerServerValues(const TDAFieldList &fields, const QList<int> &schemaIndex, const TDADeltaChange &sent, const TDADeltaChange &change,
                        const QVariantList *row, const QList<bool> *known, TDADeltaChange &answer)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant &clientValue = sent.HasNewValue(i) ? sent.NewValue(i) : sent.OldValue(i);
        const bool fromRow = row && known->at(schemaIndex[i]);
        const QVariant &serverValue = fromRow ? row->at(schemaIndex[i]) : change.HasNewValue(i) ? change.NewValue(i) : change.OldValue(i);
        const bool isServers = fromRow || (change.HasNewValue(i) && !DASameValue(change.NewValue(i), clientValue, fields[i].DataType));
        if (isServers && !DASameValue(serverValue, clientValue, fields[i].DataType))
            answer.SetNewValue(i, DAIsNull(serverValue) ? QVariant() : DAConvertValue(serverValue, fields[i].DataType));
    }
}

} // namespace

void TDABusinessProcessor::ProcessChange(IDAConnection &connection, const TDASchema &schema, const TDASchemaDataset &dataset,
                                         const QList<int> &schemaIndex, TDADeltaChange &change, TDADeltaChange &answer, int index,
                                         TDeltaRun &run)
{
    // What the client sent, so values changed later (hook, database) can be told apart.
    TSentChange sent{index, change, nullptr, std::nullopt};
    if (OnBeforeProcessDelta)
        OnBeforeProcessDelta(*this, change);
    const QString commandName = CommandFor(change.ChangeType);
    if (commandName.isEmpty() && dataset.TableName.isEmpty())
        throw EDAException(QStringLiteral("Dataset \"%1\" cannot be changed").arg(dataset.Name));
    const TStoredRow stored = CheckStoredRow(connection, dataset, schemaIndex, sent.Sent, run);
    const std::optional<QVariantList> oldKey = FindKey(dataset, change, false);
    sent.Key = FindKey(dataset, change, true);
    for (const std::optional<QVariantList> &key : {oldKey, sent.Key})
        if (key)
            if (const std::optional<QString> text = keyText(dataset, *key))
                run.Written.insert(*text);

    if (!commandName.isEmpty()) {
        RunNamedCommand(connection, schema, dataset, commandName, std::move(sent), change,
                        change.ChangeType == TDAChangeType::ctUpdate && stored.Found ? &stored : nullptr, answer, run);
        return;
    }
    if (change.ChangeType != TDAChangeType::ctInsert && !oldKey)
        throw EDAException(QStringLiteral("Dataset \"%1\" has no key to find the row by").arg(dataset.Name));
    const TDAChangeStatement built = TDAChangeStatement::Build(dataset, *m_fields, change, oldKey.value_or(QVariantList()));
    const std::unique_ptr<TDAEDataset> statement = connection.NewDataset(built.SQL);
    for (const TDAParam &p : built.Params)
        statement->ParamByName(p.Name) = p;
    SendChange(connection, *statement, std::move(sent), change, answer, run);
}

void TDABusinessProcessor::AnswerSent(const TSentChange &sent, const TDADeltaChange &change, const TDAAnswer &result, TDADeltaChange &answer,
                                      TDeltaRun &run) const
{
    const TDASchemaDataset &dataset = *run.Dataset;
    const QList<int> &schemaIndex = *run.SchemaIndex;
    // A generated statement that found no row met a row changed or deleted since it was read.
    if (!sent.Command && change.ChangeType != TDAChangeType::ctInsert && result.RowsAffected == 0)
        throw EDAException(DAChangedByAnotherUserMessage(dataset.Name));
    if (change.ChangeType == TDAChangeType::ctDelete)
        return;
    const bool returned = sent.Command ? !sent.Command->Returned.isEmpty() && result.Rows.size() == 1 : !result.Rows.isEmpty();
    if (!returned) {
        // The rows other named commands wrote are read once the delta is through.
        if (sent.Command && sent.Key)
            run.ByCommand << sent;
        else
            answerServerValues(*m_fields, schemaIndex, sent.Sent, change, nullptr, nullptr, answer);
        return;
    }
    // The row the statement gave back, by the schema's fields.
    QVariantList row(dataset.Fields.size());
    QList<bool> known(dataset.Fields.size(), false);
    for (int si = 0; si < dataset.Fields.size(); ++si)
        if (const int column = sent.Command ? sent.Command->Returned[si] : DAFindField(result.Fields, dataset.Fields[si].Name); column >= 0) {
            row[si] = result.Rows.constFirst().value(column);
            known[si] = true;
        }
    answerServerValues(*m_fields, schemaIndex, sent.Sent, change, &row, &known, answer);
}

void TDABusinessProcessor::AnswerWrittenRows(IDAConnection &connection, const TDADelta &delta, TDADelta &reply, const TDeltaRun &run) const
{
    const TDASchemaDataset &dataset = *run.Dataset;
    QList<QVariantList> keys;
    for (const TSentChange &w : run.ByCommand)
        if (keyText(dataset, *w.Key))
            keys << *w.Key;
    const std::optional<TStoredRows> rows = keys.isEmpty() ? std::optional<TStoredRows>(TStoredRows()) : ReadStoredRows(connection, dataset, keys, false);
    for (const TSentChange &w : run.ByCommand) {
        const std::optional<QString> text = keyText(dataset, *w.Key);
        // By value: the optimiser cannot see that a found iterator of a hash is never null.
        const TStoredRow row = rows && text ? rows->value(*text) : TStoredRow();
        answerServerValues(*m_fields, *run.SchemaIndex, w.Sent, delta.Changes[w.Index], row.Found ? &row.Values : nullptr,
                           row.Found ? &row.Known : nullptr, reply.Changes[w.Index]);
    }
}
