// Writes the changes of one dataset's delta to the database: through the schema commands it
// names, or through INSERT/UPDATE/DELETE statements it builds from the dataset's fields (key
// fields in the WHERE, values always bound). An update changes only the fields it sets: a
// named command gets the stored value of every other field. Hooks see each change before it is
// written and each error; values the database set (keys, defaults, hook values) go back into
// the change.
#pragma once

#include "dataaccess/DataAccessExport.h"
#include "dataaccess/IDAConnection.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDASchema.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class EDAException;

enum class TDAUpdateMode { updWhereKeyOnly, updWhereAll, updWhereChanged };

class DATAACCESS_EXPORT TDABusinessProcessor
{
public:
    explicit TDABusinessProcessor(const QString &referencedDataset = {});

    QString GetReferencedDataset() const { return m_referencedDataset; }
    void SetReferencedDataset(const QString &name) { m_referencedDataset = name; }
    QString GetInsertCommandName() const { return m_insertCommand; }
    void SetInsertCommandName(const QString &name) { m_insertCommand = name; }
    QString GetUpdateCommandName() const { return m_updateCommand; }
    void SetUpdateCommandName(const QString &name) { m_updateCommand = name; }
    QString GetDeleteCommandName() const { return m_deleteCommand; }
    void SetDeleteCommandName(const QString &name) { m_deleteCommand = name; }
    // Which old values must still be the stored ones for an update to be written; a delete
    // compares every old value it carries unless the mode is updWhereKeyOnly. The key always
    // finds the row.
    TDAUpdateMode GetUpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TDAUpdateMode mode) { m_updateMode = mode; }
    // Fields the mode never compares: those every save sets, such as who changed the row last
    // and when, so that two saves of different fields do not refuse each other over them.
    void SetUncomparedFields(const QStringList &fieldNames) { m_uncompared = fieldNames; }
    QStringList GetUncomparedFields() const { return m_uncompared; }

    // Called for each change before it is written; may read and replace its new values.
    std::function<void(TDABusinessProcessor &, TDADeltaChange &)> OnBeforeProcessDelta;
    // Called when writing a change failed. Leaving canContinue false fails the whole update;
    // setting it drops just this change and carries on, where SetDropFailedChanges(true) made
    // each change run in a savepoint of its own (two more round trips a change).
    std::function<void(TDABusinessProcessor &, TDADeltaChange &, const EDAException &, bool &canContinue)> OnProcessError;
    void SetDropFailedChanges(bool drop) { m_dropFailedChanges = drop; }

    // Whether the delta being processed carries the field (case ignored).
    bool HasField(const QString &fieldName) const { return m_fields && DAFindField(*m_fields, fieldName) >= 0; }
    // New values of the change being processed, by field name (case ignored).
    QVariant GetNewValue(const TDADeltaChange &change, const QString &fieldName) const;
    void SetNewValue(TDADeltaChange &change, const QString &fieldName, const QVariant &value) const;
    QVariant GetOldValue(const TDADeltaChange &change, const QString &fieldName) const;
    // Whether the change sets the field (GetNewValue gives the old value where it does not).
    bool HasNewValue(const TDADeltaChange &change, const QString &fieldName) const;
    // Drops the change's new value of a field so that it is not written; nothing when the
    // delta does not carry the field.
    void ClearNewValue(TDADeltaChange &change, const QString &fieldName) const;

    // Writes every change of the delta in order inside the caller's transaction. Each change
    // gets its status; server-set values are placed in 'reply' (same fields, new values
    // only). Returns false when a change failed and the update must not be committed.
    bool ProcessDelta(IDAConnection &connection, const TDASchema &schema, TDADelta &delta, TDADelta &reply);
    // The database's own texts of the changes that failed since the last call: a failed
    // change's message is the plain one a client is given (DAClientMessage).
    QStringList TakeFailures() { return std::exchange(m_failures, {}); }

private:
    // A row of the dataset as stored, by the schema's fields, kept as the read gave it: most of
    // its values are only compared with what the client sent, and that needs none of them made.
    struct TStoredRow
    {
        bool Found = false;
        std::shared_ptr<const TDAAnswerRows> Rows;
        int Row = 0;
        std::shared_ptr<const QList<int>> Columns; // of Rows, by the schema's fields; -1 where the read does not show it
        const TDAFieldList *Fields = nullptr;       // the schema's

        bool Has(int si) const { return Found && (*Columns)[si] >= 0; }
        bool Same(int si, const QVariant &value, TDADataType type) const { return Rows->Same(Row, (*Columns)[si], value, type); }
        // In the field's type; NULL as an empty value.
        QVariant Value(int si) const;
    };
    struct TCommand;
    struct TGenerated;
    struct TSentChange;
    struct TDeltaRun;

    QString CommandFor(TDAChangeType type) const;
    // Whether the field's old value must still be stored for the change to be written.
    bool Compared(const TDADeltaChange &change, int field) const;
    bool NeedsStoredRow(const TDADeltaChange &change) const;
    // What every change of the delta shares: its fields, which of them are compared, its key's.
    void BeginDelta(const TDASchemaDataset &dataset, const TDADelta &delta);
    // The key of the row as stored (old values) or as the change leaves it (new values).
    std::optional<QVariantList> FindKey(const TDADeltaChange &change, bool after) const;
    // Reads and locks the stored rows every change is judged on, for the whole delta at once;
    // the failure that keeps the delta from going on, if one does.
    std::optional<EDAException> ReadDeltasStoredRows(IDAConnection &connection, const TDASchemaDataset &dataset, const TDADelta &delta,
                                                     TDeltaRun &run) const;
    // The rows with these keys (values of the key fields in the schema's order), each given to
    // found with its key's text: narrowed to the keys, the dataset's statement gives a row as
    // clients see them (a password it hands out as NULL compares as they know it); with lock the
    // rows stay locked for the rest of the transaction, taken in the order of the keys, so nobody
    // changes them between comparing and writing. False when the dataset has neither a table nor
    // a statement that shows every row.
    bool ReadStoredRows(IDAConnection &connection, const TDASchemaDataset &dataset, const QList<QVariantList> &keys, bool lock,
                        const std::function<void(QString &&, TStoredRow &&)> &found) const;
    // The stored row a change is judged on: read for the whole delta up front, read again
    // where an earlier change of the delta wrote it. Throws when the compared old values are
    // no longer stored.
    TStoredRow CheckStoredRow(IDAConnection &connection, const TDASchemaDataset &dataset, const QList<int> &schemaIndex,
                              const TSentChange &sent, TDeltaRun &run) const;
    // The named command, read from the schema at its first use in the delta.
    TCommand &Command(IDAConnection &connection, const TDASchema &schema, const TDASchemaDataset &dataset, const QString &commandName,
                      TDeltaRun &run) const;
    void RunNamedCommand(IDAConnection &connection, const TDASchema &schema, const TDASchemaDataset &dataset,
                         const QString &commandName, TSentChange sent, const TDADeltaChange &change, const TStoredRow *stored,
                         TDADeltaChange &answer, TDeltaRun &run) const;
    void ProcessChange(IDAConnection &connection, const TDASchema &schema, const TDASchemaDataset &dataset,
                       const QList<int> &schemaIndex, TDADeltaChange &change, TDADeltaChange &answer, int index, TDeltaRun &run);
    // Sends a change's statement ahead of its answer; where each change stands alone (a savepoint
    // each), runs it and answers it at once.
    void SendChange(IDAConnection &connection, TDAEDataset &statement, TSentChange &&sent, const TDADeltaChange &change,
                    TDADeltaChange &answer, TDeltaRun &run) const;
    // What a statement's answer tells the client: a conflict when a generated one found no row,
    // and the values the database set (from the row it gave back, or read once the delta is
    // through).
    void AnswerSent(const TSentChange &sent, const TDADeltaChange &change, const TDAAnswer &result, TDADeltaChange &answer,
                    TDeltaRun &run) const;
    // Takes the answers of the statements sent ahead until `keep` are left. ok turns false at a
    // failed one; every change after a failure is not attempted.
    void TakeAnswers(IDAConnection &connection, TDADelta &delta, TDADelta &reply, TDeltaRun &run, std::size_t keep, bool &ok);
    // Marks the change failed; true when the delta may go on without it.
    bool FailChange(TDADeltaChange &change, TDADeltaChange &answer, const EDAException &e);
    // Reads the rows named commands wrote, once for the delta, and answers what the database set.
    void AnswerWrittenRows(IDAConnection &connection, const TDADelta &delta, TDADelta &reply, const TDeltaRun &run) const;
    int FieldIndex(const QString &fieldName) const;

    QString m_referencedDataset;
    QStringList m_failures;
    QString m_insertCommand;
    QString m_updateCommand;
    QString m_deleteCommand;
    TDAUpdateMode m_updateMode = TDAUpdateMode::updWhereKeyOnly;
    QStringList m_uncompared;
    bool m_dropFailedChanges = false;
    // Of the delta being processed.
    const TDAFieldList *m_fields = nullptr;
    QList<bool> m_comparable; // by field
    QList<int> m_keyFields;   // the fields of the key, in the schema's order; empty when it has none
};
