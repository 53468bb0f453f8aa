// A connection to one database, handed out by the connection manager; one owner, one thread
// at a time (Abort excepted). Failures raise EDAException with the server's own message.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "dataaccess/DAException.h"
#include "dataaccess/DataAccessExport.h"
#include "dataaccess/TDAEDataset.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// What the answer of a statement sent ahead keeps of the rows it gave back: none, the rows as
// Open keeps them, or the rows as the database sent them.
enum class TDAKeep { Nothing, Rows, AsSent };

// Rows a statement gave back, as the database sent them: a value is made only where it is asked
// for, and whether a value is a given one is told without making it where the driver can. Most
// values a change gives back are those it wrote.
class DATAACCESS_EXPORT TDAAnswerRows
{
public:
    virtual ~TDAAnswerRows();
    virtual int Count() const = 0;
    virtual QVariant Value(int row, int column) const = 0;
    // Whether the value is this one in the field's type: DASameValue(Value(row, column), value, type).
    virtual bool Same(int row, int column, const QVariant &value, TDADataType type) const;
};

// Rows already made, as Open made them.
class DATAACCESS_EXPORT TDAListedRows : public TDAAnswerRows
{
public:
    explicit TDAListedRows(QList<QVariantList> rows) : m_rows(std::move(rows)) {}
    int Count() const override { return int(m_rows.size()); }
    QVariant Value(int row, int column) const override { return m_rows.at(row).value(column); }

private:
    QList<QVariantList> m_rows;
};

// The answer of a statement sent ahead (IDAConnection::Queue): what Open would have kept, or the
// failure the statement met.
struct TDAAnswer
{
    std::optional<EDAException> Failure;
    int RowsAffected = 0;
    TDAFieldList Fields;          // with TDAKeep::Rows or TDAKeep::AsSent
    QList<QVariantList> Rows;     // with TDAKeep::Rows
    std::shared_ptr<const TDAAnswerRows> AsSent; // with TDAKeep::AsSent
};

class DATAACCESS_EXPORT IDAConnection
{
public:
    IDAConnection() = default;
    virtual ~IDAConnection();
    IDAConnection(const IDAConnection &) = delete;
    IDAConnection &operator=(const IDAConnection &) = delete;

    // The name of the definition it came from ("MSSQL"): it picks schema statements.
    QString GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    virtual QString GetConnectionString() const = 0;
    // Parses and applies the text; throws when the driver refuses it. Closes the connection.
    virtual void SetConnectionString(const QString &connectionString) = 0;
    // Opens with the given user and password, or those of the connection string when empty.
    virtual void Open(const QString &userId = {}, const QString &password = {}) = 0;
    virtual void Close() = 0;
    virtual bool GetConnected() const = 0;
    virtual bool IsAlive() const = 0;
    // Makes an open connection fit for its next user: any transaction rolled back and the
    // session's state back as a fresh connection has it. False when the connection is not
    // fit (broken, or the driver cannot reset it): it must then be closed, not reused.
    virtual bool ResetSession() { return false; }
    // How many connections the database server takes in all, for its ordinary users; 0 when
    // unknown.
    virtual int GetServerConnectionLimit() { return 0; }
    // From any thread, for a program that stops: the statement running now is cancelled and
    // every later one fails at once; the connection is of no further use.
    virtual void Abort() {}

    virtual void BeginTransaction() = 0;
    // Throws when the server answers the commit with a rollback (an earlier statement failed).
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual bool GetInTransaction() const = 0;
    // Savepoints let one statement fail without losing the transaction around it.
    virtual void Savepoint(const QString &name) = 0;
    virtual void ReleaseSavepoint(const QString &name) = 0;
    virtual void RollbackToSavepoint(const QString &name) = 0;
    // Runs work in a savepoint of the open transaction: on an exception the work alone is
    // undone and the exception passes on; the transaction stays usable.
    void RunInSavepoint(const std::function<void()> &work);

    // Sends the statement as it is bound now and leaves its answer for TakeAnswer, in the order
    // sent, so that a run of statements waits on the database once rather than once each; the
    // statement may be bound and queued again at once. Anything else run on the connection first
    // waits for every answer outstanding. keep: what the answer keeps of the rows returned.
    // A driver that cannot send ahead runs the statement at once.
    virtual void Queue(TDAEDataset &statement, TDAKeep keep);
    // The oldest answer not yet taken. Throws when none is outstanding, and when the connection
    // failed (its outstanding answers are lost then, and so is its transaction).
    virtual TDAAnswer TakeAnswer();
    virtual int QueuedCount() const { return int(m_answers.size()); }

    virtual std::unique_ptr<TDAEDataset> NewDataset(const QString &sql) = 0;
    std::unique_ptr<TDAEDataset> NewCommand(const QString &sql) { return NewDataset(sql); }
    virtual std::unique_ptr<TDAEStoredProcedure> NewStoredProcedure(const QString &name) = 0;

    // Metadata.
    virtual QStringList GetTableNames() = 0;
    virtual QStringList GetViewNames() = 0;
    virtual QStringList GetStoredProcedureNames() = 0;
    virtual TDAFieldList GetTableFields(const QString &tableName) = 0;
    virtual QList<TDAForeignKey> GetForeignKeys() = 0;
    virtual QStringList GetDatabaseNames() = 0;
    virtual qlonglong GetLastAutoInc(const QString &generatorName) = 0;
    virtual QPair<QChar, QChar> GetQuoteChars() const = 0;
    virtual bool IdentifierNeedsQuoting(const QString &identifier) const = 0;
    QString QuoteIdentifier(const QString &identifier) const;
    QString QuoteIdentifierIfNeeded(const QString &identifier) const;
    // "{0}" stands for the procedure name, "{1}" for its arguments.
    virtual QString GetSPSelectSyntax(bool hasArguments) const = 0;
    virtual QString GetFieldSQLType(const TDAField &field) const = 0;
    virtual QString BuildCreateTableSQL(const TDAFieldList &fields, const QString &tableName) const = 0;
    virtual void CreateTable(const TDAFieldList &fields, const QString &tableName) = 0;

protected:
    std::deque<TDAAnswer> m_answers; // answers read and not yet taken, oldest first

private:
    QString m_name;
    int m_savepointCounter = 0;
};
