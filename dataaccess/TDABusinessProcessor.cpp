#include "dataaccess/TDABusinessProcessor.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDAChangeStatement.h"
#include "dataaccess/TDAStoredRowsStatement.h"

#include <QRegularExpression>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The types of the dataset's key fields, in the schema's order.
QList<TDADataType> keyTypes(const TDASchemaDataset &dataset)
{
    QList<TDADataType> types;
    for (const TDAField &f : dataset.Fields)
        if (f.InPrimaryKey)
            types << f.DataType;
    return types;
}

// Text folded to lower case as QString::toLower folds it, without a copy for plain ASCII.
void appendFolded(QString &out, const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            out += text.toLower();
            return;
        }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    QChar *to = out.data() + at;
    for (const QChar c : text)
        *to++ = c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c;
}

// Keys as the database matches them (case ignored), so that rows read for many keys at once find
// the change that asked for them. A key that cannot be put in that form is read on its own.
std::optional<QString> keyText(const QList<TDADataType> &types, const QVariantList &key)
{
    QString text;
    text.reserve(types.size() * 40);
    for (int k = 0; k < types.size(); ++k) {
        const QVariant &value = key.value(k);
        if (DAIsNull(value))
            return std::nullopt;
        if (value.typeId() == QMetaType::QString && DAValueKind(types[k]) == TDAValueKind::Text) {
            appendFolded(text, *static_cast<const QString *>(value.constData()));
        } else {
            try {
                appendFolded(text, DAConvertValue(value, types[k]).toString());
            } catch (const EDAException &) {
                return std::nullopt;
            }
        }
        text += QChar(0x1f);
    }
    return text;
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
// sending it. Each use binds the change's values to the parameters as first read.
struct TDABusinessProcessor::TCommand
{
    std::unique_ptr<TDAEDataset> Statement;
    TDAParamCollection Fresh;
    // For each parameter: the delta's field, the schema's field, whether it takes the old value,
    // and the type it is bound with when a field gives its value.
    struct TSource
    {
        int Field;
        int SchemaField;
        bool Old;
        TDADataType Type;
    };
    QList<TSource> Sources;
    // By the schema's fields, the column of the row the command gives back (RETURNING), -1 for
    // one it does not; empty when the rows it writes are read back instead.
    QList<int> Returned;
};

// A statement the processor built for changes of one shape, once for the delta.
struct TDABusinessProcessor::TGenerated
{
    std::unique_ptr<TDAEDataset> Statement;
    QList<int> Order; // the statement's parameter of each value TDAChangeStatement::Bind gives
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
    // By key text: the stored row read up front, as the delta found it, whether it was asked
    // for (found or not), and whether a change of the delta has written it since.
    struct TKeyState
    {
        TStoredRow Row;
        bool Asked = false;
        bool Written = false;
    };
    QHash<QString, TKeyState> Keys;
    // By change: the key of the row as it was stored, as the client sent the change, and its text.
    std::vector<std::optional<QVariantList>> Before;
    std::vector<std::optional<QString>> BeforeText;
    QList<TDADataType> KeyTypes;
    QList<TSentChange> ByCommand; // rows named commands wrote, answered once the delta is through
    std::map<QString, TCommand> Commands;
    std::map<QByteArray, TGenerated> Generated;
    QVariantList Values; // a generated statement's values, bound again for each change
    // The columns of the rows generated statements give back, by the schema's fields, for the
    // fields those answers came with (the driver hands the same list out again while they stay).
    TDAFieldList AnsweredFields;
    QList<int> AnsweredColumns;
    // Without a savepoint per change (none is dropped alone), statements go ahead of their
    // answers, which are taken in the order sent.
    bool Ahead = false;
    const TDASchemaDataset *Dataset = nullptr;
    const QList<int> *SchemaIndex = nullptr;
    std::deque<TSentChange> Queued;

    std::optional<QString> KeyText(const std::optional<QVariantList> &key) const
    {
        return key ? keyText(KeyTypes, *key) : std::nullopt;
    }
    const QList<int> &ColumnsOf(const TDAFieldList &fields)
    {
        if (fields.constData() != AnsweredFields.constData() || fields.size() != AnsweredFields.size() || AnsweredColumns.isEmpty()) {
            AnsweredFields = fields;
            AnsweredColumns.clear();
            for (const TDAField &f : Dataset->Fields)
                AnsweredColumns << DAFindField(fields, f.Name);
        }
        return AnsweredColumns;
    }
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

bool TDABusinessProcessor::Compared(const TDADeltaChange &change, int field) const
{
    if (change.ChangeType == TDAChangeType::ctInsert || m_updateMode == TDAUpdateMode::updWhereKeyOnly)
        return false;
    // A delete removes every value the client read; an update of changed fields only those it sets.
    const bool all = change.ChangeType == TDAChangeType::ctDelete || m_updateMode == TDAUpdateMode::updWhereAll;
    return m_comparable[field] && change.HasOldValue(field) && (all || change.HasNewValue(field));
}

bool TDABusinessProcessor::NeedsStoredRow(const TDADeltaChange &change) const
{
    // A named update takes every field the change does not set from the stored row, never
    // NULL or the client's possibly stale old value.
    if (change.ChangeType == TDAChangeType::ctUpdate && !m_updateCommand.isEmpty())
        return true;
    for (int i = 0; i < m_fields->size(); ++i)
        if (Compared(change, i))
            return true;
    return false;
}

std::optional<QVariantList> TDABusinessProcessor::FindKey(const TDADeltaChange &change, bool after) const
{
    if (m_keyFields.isEmpty())
        return std::nullopt;
    QVariantList key;
    key.reserve(m_keyFields.size());
    for (const int i : m_keyFields) {
        if (!change.HasOldValue(i) && !change.HasNewValue(i))
            return std::nullopt;
        key << (after && change.HasNewValue(i) ? change.NewValue(i) : change.HasOldValue(i) ? change.OldValue(i) : change.NewValue(i));
    }
    return key;
}

void TDABusinessProcessor::BeginDelta(const TDASchemaDataset &dataset, const TDADelta &delta)
{
    m_fields = &delta.Fields;
    // Which fields a change may be judged on and where the key stands, once for the delta rather
    // than for every change; a key field the delta lacks leaves its changes without a key.
    m_comparable.clear();
    for (const TDAField &f : delta.Fields)
        m_comparable << (!f.ReadOnly && !f.InPrimaryKey && !m_uncompared.contains(f.Name, Qt::CaseInsensitive));
    m_keyFields.clear();
    for (const TDAField &f : dataset.Fields) {
        if (!f.InPrimaryKey)
            continue;
        const int i = DAFindField(delta.Fields, f.Name);
        if (i < 0) {
            m_keyFields.clear();
            return;
        }
        m_keyFields << i;
    }
}

QVariant TDABusinessProcessor::TStoredRow::Value(int si) const
{
    const QVariant value = Rows->Value(Row, (*Columns)[si]);
    if (DAIsNull(value))
        return {};
    const TDADataType type = (*Fields)[si].DataType;
    return DAIsCanonical(value, DAValueKind(type)) ? value : DAConvertValue(value, type);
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
    BeginDelta(dataset, delta);
    TDeltaRun run;
    run.Ahead = !m_dropFailedChanges;
    run.Dataset = &dataset;
    run.SchemaIndex = &schemaIndex;
    run.KeyTypes = keyTypes(dataset);
    const std::optional<EDAException> unread = ReadDeltasStoredRows(connection, dataset, delta, run);
    bool ok = true;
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

std::optional<EDAException> TDABusinessProcessor::ReadDeltasStoredRows(IDAConnection &connection, const TDASchemaDataset &dataset,
                                                                        const TDADelta &delta, TDeltaRun &run) const
{
    // Every change's key as the client sent it, once; the rows the changes are judged on, read
    // and locked for the whole delta at once.
    run.Before.resize(std::size_t(delta.Changes.size()));
    run.BeforeText.resize(std::size_t(delta.Changes.size()));
    std::vector<std::pair<QString, qsizetype>> asked;
    for (qsizetype index = 0; index < delta.Changes.size(); ++index) {
        const TDADeltaChange &change = delta.Changes[index];
        std::optional<QVariantList> &key = run.Before[std::size_t(index)];
        key = FindKey(change, false);
        std::optional<QString> &text = run.BeforeText[std::size_t(index)];
        text = run.KeyText(key);
        if (text && NeedsStoredRow(change))
            asked.emplace_back(*text, index);
    }
    if (asked.empty())
        return std::nullopt;
    // Rows locked in one order for every delta: all its keys sorted by their text as the database
    // matches them, each once, before they are cut into statements, and each statement locking
    // its rows in that order. Two deltas that share rows then never each hold some that the
    // other waits for, however many they share.
    std::sort(asked.begin(), asked.end());
    QList<QVariantList> keys;
    keys.reserve(qsizetype(asked.size()));
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (i == 0 || asked[i].first != asked[i - 1].first)
            keys << *run.Before[std::size_t(asked[i].second)];
    run.Keys.reserve(keys.size());
    try {
        const bool read = ReadStoredRows(connection, dataset, keys, true, [&](QString &&text, TStoredRow &&row) {
            run.Keys[text].Row = std::move(row);
        });
        if (read)
            for (const auto &[text, index] : asked)
                run.Keys[text].Asked = true;
    } catch (const EDAException &e) {
        return e; // every change is refused with it: the transaction cannot go on
    }
    return std::nullopt;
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

bool TDABusinessProcessor::ReadStoredRows(IDAConnection &connection, const TDASchemaDataset &dataset, const QList<QVariantList> &keys,
                                          bool lock, const std::function<void(QString &&, TStoredRow &&)> &found) const
{
    if (dataset.TableName.isEmpty() && dataset.Params.Count() != 0)
        return false; // its statement needs values a change does not carry
    const auto [columns, viaStatement] = storedRead(connection, dataset);
    const QList<TDADataType> types = keyTypes(dataset);
    QList<int> keyFields;
    for (int i = 0; i < dataset.Fields.size(); ++i)
        if (dataset.Fields[i].InPrimaryKey)
            keyFields << i;
    // Each row read becomes a stored row by the schema's fields, its values left as they came.
    auto take = [&](const TDAFieldList &read, std::shared_ptr<const TDAAnswerRows> rows) {
        auto readColumns = std::make_shared<QList<int>>();
        readColumns->reserve(dataset.Fields.size());
        for (const TDAField &f : dataset.Fields)
            *readColumns << DAFindField(read, f.Name);
        QVariantList key;
        for (int r = 0; r < rows->Count(); ++r) {
            const TStoredRow stored{true, rows, r, readColumns, &dataset.Fields};
            key.clear();
            for (const int i : std::as_const(keyFields))
                key << stored.Value(i);
            if (std::optional<QString> text = keyText(types, key))
                found(std::move(*text), TStoredRow(stored));
        }
    };
    // Statements by text, each parsed once for the read: the batches of one size share theirs.
    std::map<QString, std::unique_ptr<TDAEDataset>> statements;
    auto bound = [&](const QString &sql, const TDAStoredRowsStatement &batch) -> TDAEDataset & {
        std::unique_ptr<TDAEDataset> &read = statements[sql];
        if (!read)
            read = connection.NewDataset(sql);
        // The text's parameters stand in the order of the values.
        TDAParamCollection &params = read->GetParams();
        for (int i = 0; i < params.Count() && i < batch.Values().size(); ++i) {
            params[i].Value = batch.Values()[i];
            params[i].DataType = batch.Types()[i];
        }
        return *read;
    };
    auto open = [&](TDAEDataset &read) {
        read.Open();
        const qsizetype count = read.GetRecordCount();
        take(read.GetFields(), std::make_shared<TDAListedRows>(read.TakeRows()));
        return count;
    };
    // The table's reads go ahead of their answers, every batch at once (at most one row a key
    // comes back), unless the changes' statements wait for theirs: those come first. A read
    // through the statement waits for its batch's.
    const bool fromTable = !dataset.TableName.isEmpty() && (lock || !viaStatement);
    const bool sendAhead = connection.QueuedCount() == 0;
    int ahead = 0;
    auto takeAnswer = [&] {
        --ahead;
        TDAAnswer answer = connection.TakeAnswer();
        if (answer.Failure)
            throw *answer.Failure;
        if (!answer.AsSent)
            return qsizetype(0);
        const qsizetype rows = answer.AsSent->Count();
        take(answer.Fields, std::move(answer.AsSent));
        return rows;
    };
    try {
        for (int from = 0; from < keys.size(); from += kKeysPerRead) {
            const TDAStoredRowsStatement batch(dataset, keys.mid(from, kKeysPerRead));
            qsizetype tableRows = -1;
            if (fromTable && sendAhead) {
                connection.Queue(bound(batch.FromTable(columns, lock), batch), TDAKeep::AsSent);
                ++ahead;
                if (viaStatement)
                    tableRows = takeAnswer();
            } else if (fromTable) {
                tableRows = open(bound(batch.FromTable(columns, lock), batch));
            }
            // Rows only read go by the statement alone, which shows them as clients see them.
            if (viaStatement && tableRows != 0)
                open(bound(batch.FromStatement(dataset.StatementFor(connection.GetName())), batch));
        }
        while (ahead > 0)
            takeAnswer();
    } catch (...) {
        // No answer of a read is left for the changes' statements to take.
        while (ahead > 0) {
            --ahead;
            try {
                connection.TakeAnswer();
            } catch (const EDAException &) {
                break; // the connection failed: it owes nothing more
            }
        }
        throw;
    }
    return true;
}

TDABusinessProcessor::TStoredRow TDABusinessProcessor::CheckStoredRow(IDAConnection &connection, const TDASchemaDataset &dataset,
                                                                      const QList<int> &schemaIndex, const TSentChange &sent,
                                                                      TDeltaRun &run) const
{
    TStoredRow stored;
    if (!NeedsStoredRow(sent.Sent))
        return stored;
    const std::optional<QVariantList> &key = run.Before[std::size_t(sent.Index)];
    if (!key)
        throw EDAException(QStringLiteral("Dataset \"%1\" has no key to find the row by").arg(dataset.Name));
    const std::optional<QString> &text = run.BeforeText[std::size_t(sent.Index)];
    const auto known = text ? run.Keys.constFind(*text) : run.Keys.cend();
    if (known != run.Keys.cend() && known->Asked && !known->Written) {
        stored = known->Row;
    } else {
        // Read again: a change of the delta wrote it, or its key is read on its own.
        bool first = true;
        const bool read = ReadStoredRows(connection, dataset, {*key}, true, [&](QString &&, TStoredRow &&row) {
            if (std::exchange(first, false))
                stored = std::move(row);
        });
        if (!read)
            throw EDAException(QStringLiteral("Dataset \"%1\" cannot be changed").arg(dataset.Name));
    }
    const auto conflict = [&] { return EDAException(DAChangedByAnotherUserMessage(dataset.Name)); };
    if (!stored.Found)
        throw conflict();
    const TDAFieldList &fields = *m_fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (!Compared(sent.Sent, i))
            continue;
        const int si = schemaIndex[i];
        if (stored.Has(si) && !stored.Same(si, sent.Sent.OldValue(i), fields[i].DataType))
            throw conflict();
    }
    return stored;
}

TDABusinessProcessor::TCommand &TDABusinessProcessor::Command(IDAConnection &connection, const TDASchema &schema,
                                                              const TDASchemaDataset &dataset, const QString &commandName,
                                                              TDeltaRun &run) const
{
    TCommand &command = run.Commands[commandName];
    if (command.Statement)
        return command;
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
    const TDAFieldList &fields = *m_fields;
    for (const TDAParam &p : std::as_const(command.Fresh)) {
        const bool old = p.Name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const QString fieldName = old ? p.Name.mid(4) : p.Name;
        const int i = DAFindField(fields, fieldName);
        const int si = DAFindField(dataset.Fields, fieldName);
        const TDADataType type = p.DataType != TDADataType::datUnknown ? p.DataType
                                 : si >= 0                              ? dataset.Fields[si].DataType
                                 : i >= 0                               ? fields[i].DataType
                                                                        : p.DataType;
        command.Sources << TCommand::TSource{i, si, old, type};
    }
    return command;
}

void TDABusinessProcessor::RunNamedCommand(IDAConnection &connection, const TDASchema &schema, const TDASchemaDataset &dataset,
                                           const QString &commandName, TSentChange sent, const TDADeltaChange &change,
                                           const TStoredRow *stored, TDADeltaChange &answer, TDeltaRun &run) const
{
    TCommand &command = Command(connection, schema, dataset, commandName, run);
    TDAParamCollection &params = command.Statement->GetParams();
    // A field an update does not set keeps its stored value.
    for (int n = 0; n < params.Count(); ++n) {
        TDAParam &p = params[n];
        const auto [i, si, old, type] = command.Sources[n];
        if (i >= 0 && (old ? change.HasOldValue(i) : change.HasNewValue(i)))
            p.Value = old ? change.OldValue(i) : change.NewValue(i);
        else if (stored && si >= 0 && stored->Has(si))
            p.Value = stored->Value(si);
        else if (i >= 0)
            p.Value = change.OldValue(i);
        else {
            p = command.Fresh[n]; // a parameter the command fills itself
            continue;
        }
        p.DataType = type;
    }
    sent.Command = &command;
    SendChange(connection, *command.Statement, std::move(sent), change, answer, run);
}

void TDABusinessProcessor::SendChange(IDAConnection &connection, TDAEDataset &statement, TSentChange &&sent, const TDADeltaChange &change,
                                      TDADeltaChange &answer, TDeltaRun &run) const
{
    // The rows a statement gives back are compared with what the client sent, mostly the same.
    connection.Queue(statement, !sent.Command || !sent.Command->Returned.isEmpty() ? TDAKeep::AsSent : TDAKeep::Nothing);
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

// The row the database holds after a change, by the schema's fields, as far as it is known: one
// a statement gave back (its values made only where they differ from the client's), one read
// after the delta (a TStoredRow), or none.
struct TAnsweredRow
{
    const TDAAnswerRows &Rows;
    const QList<int> &Columns;
    bool Has(int si) const { return Columns[si] >= 0; }
    bool Same(int si, const QVariant &value, TDADataType type) const { return Rows.Same(0, Columns[si], value, type); }
    QVariant Value(int si) const { return Rows.Value(0, Columns[si]); }
};

struct TNoRow
{
    bool Has(int) const { return false; }
    bool Same(int, const QVariant &, TDADataType) const { return true; }
    QVariant Value(int) const { return {}; }
};

// Values the hook or the database set differ from what the client sent: they go back to it.
template <typename Row>
void answerServerValues(const TDAFieldList &fields, const QList<int> &schemaIndex, const TDADeltaChange &sent, const TDADeltaChange &change,
                        const Row &stored, TDADeltaChange &answer)
{
    const auto give = [&](int i, const QVariant &value) {
        answer.SetNewValue(i, DAIsNull(value) ? QVariant() : DAConvertValue(value, fields[i].DataType));
    };
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant &clientValue = sent.HasNewValue(i) ? sent.NewValue(i) : sent.OldValue(i);
        const TDADataType type = fields[i].DataType;
        if (const int si = schemaIndex[i]; stored.Has(si)) {
            if (!stored.Same(si, clientValue, type))
                give(i, stored.Value(si));
        } else if (change.HasNewValue(i) && !DASameValue(change.NewValue(i), clientValue, type)) {
            give(i, change.NewValue(i));
        }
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
    const TStoredRow stored = CheckStoredRow(connection, dataset, schemaIndex, sent, run);
    // The row as the change finds it and as it leaves it: both are written from here on. Without
    // a hook the change is as the client sent it, whose key is known.
    const std::optional<QVariantList> oldKey = OnBeforeProcessDelta ? FindKey(change, false) : run.Before[std::size_t(index)];
    const std::optional<QString> oldText = OnBeforeProcessDelta ? run.KeyText(oldKey) : run.BeforeText[std::size_t(index)];
    const bool moves = std::any_of(m_keyFields.cbegin(), m_keyFields.cend(), [&](int i) { return change.HasNewValue(i); });
    sent.Key = moves ? FindKey(change, true) : oldKey;
    // Only a row read up front is taken from that read: any other is read when a change needs it.
    for (const std::optional<QString> &text : {oldText, moves ? run.KeyText(sent.Key) : oldText})
        if (const auto written = text ? run.Keys.find(*text) : run.Keys.end(); written != run.Keys.end())
            written->Written = true;

    if (!commandName.isEmpty()) {
        RunNamedCommand(connection, schema, dataset, commandName, std::move(sent), change,
                        change.ChangeType == TDAChangeType::ctUpdate && stored.Found ? &stored : nullptr, answer, run);
        return;
    }
    if (change.ChangeType != TDAChangeType::ctInsert && !oldKey)
        throw EDAException(QStringLiteral("Dataset \"%1\" has no key to find the row by").arg(dataset.Name));
    static const QVariantList kNoKey; // an insert's key is no condition
    const QVariantList &key = oldKey ? *oldKey : kNoKey;
    TGenerated &generated = run.Generated[TDAChangeStatement::Shape(dataset, *m_fields, change, key)];
    if (!generated.Statement) {
        const TDAChangeStatement built = TDAChangeStatement::Build(dataset, *m_fields, change, key);
        generated.Statement = connection.NewDataset(built.SQL);
        TDAParamCollection &params = generated.Statement->GetParams();
        for (const TDAParam &p : built.Params) {
            params.ParamByName(p.Name) = p;
            for (int n = 0; n < params.Count(); ++n)
                if (params[n].Name.compare(p.Name, Qt::CaseInsensitive) == 0) {
                    generated.Order << n;
                    break;
                }
        }
    } else {
        TDAChangeStatement::Bind(dataset, *m_fields, change, key, run.Values);
        TDAParamCollection &params = generated.Statement->GetParams();
        for (int k = 0; k < generated.Order.size(); ++k)
            params[generated.Order[k]].Value = run.Values[k];
    }
    SendChange(connection, *generated.Statement, std::move(sent), change, answer, run);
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
    const int rows = result.AsSent ? result.AsSent->Count() : 0;
    const bool returned = sent.Command ? !sent.Command->Returned.isEmpty() && rows == 1 : rows > 0;
    if (!returned) {
        // The rows other named commands wrote are read once the delta is through.
        if (sent.Command && sent.Key)
            run.ByCommand << sent;
        else
            answerServerValues(*m_fields, schemaIndex, sent.Sent, change, TNoRow{}, answer);
        return;
    }
    // The row the statement gave back, by the schema's fields.
    const QList<int> &columns = sent.Command ? sent.Command->Returned : run.ColumnsOf(result.Fields);
    answerServerValues(*m_fields, schemaIndex, sent.Sent, change, TAnsweredRow{*result.AsSent, columns}, answer);
}

void TDABusinessProcessor::AnswerWrittenRows(IDAConnection &connection, const TDADelta &delta, TDADelta &reply, const TDeltaRun &run) const
{
    const TDASchemaDataset &dataset = *run.Dataset;
    QList<QVariantList> keys;
    for (const TSentChange &w : run.ByCommand)
        if (run.KeyText(w.Key))
            keys << *w.Key;
    QHash<QString, TStoredRow> rows;
    const bool read = keys.isEmpty() || ReadStoredRows(connection, dataset, keys, false, [&](QString &&text, TStoredRow &&row) {
        rows.insert(std::move(text), std::move(row));
    });
    for (const TSentChange &w : run.ByCommand) {
        const std::optional<QString> text = run.KeyText(w.Key);
        const auto found = read && text ? rows.constFind(*text) : rows.cend();
        if (found == rows.cend())
            answerServerValues(*m_fields, *run.SchemaIndex, w.Sent, delta.Changes[w.Index], TNoRow{}, reply.Changes[w.Index]);
        else
            answerServerValues(*m_fields, *run.SchemaIndex, w.Sent, delta.Changes[w.Index], *found, reply.Changes[w.Index]);
    }
}
