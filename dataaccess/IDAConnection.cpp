#include "dataaccess/IDAConnection.h"

#include "dataaccess/DAException.h"

IDAConnection::~IDAConnection() = default;

void IDAConnection::RunInSavepoint(const std::function<void()> &work)
{
    const QString name = QStringLiteral("da_sp_%1").arg(++m_savepointCounter);
    Savepoint(name);
    try {
        work();
    } catch (...) {
        RollbackToSavepoint(name);
        ReleaseSavepoint(name);
        throw;
    }
    ReleaseSavepoint(name);
}

TDAAnswerRows::~TDAAnswerRows() = default;

bool TDAAnswerRows::Same(int row, int column, const QVariant &value, TDADataType type) const
{
    return DASameValue(Value(row, column), value, type);
}

void IDAConnection::Queue(TDAEDataset &statement, TDAKeep keep)
{
    TDAAnswer answer;
    try {
        statement.Open();
        answer.RowsAffected = statement.GetRowsAffected();
        if (keep != TDAKeep::Nothing)
            answer.Fields = statement.GetFields();
        if (keep == TDAKeep::Rows)
            answer.Rows = statement.TakeRows();
        else if (keep == TDAKeep::AsSent)
            answer.AsSent = std::make_shared<TDAListedRows>(statement.TakeRows());
        statement.Close();
    } catch (const EDAException &e) {
        answer.Failure = e;
    }
    m_answers.push_back(std::move(answer));
}

TDAAnswer IDAConnection::TakeAnswer()
{
    if (m_answers.empty())
        throw EDAException(QStringLiteral("No statement sent ahead is waiting for its answer"));
    TDAAnswer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

QString IDAConnection::QuoteIdentifier(const QString &identifier) const
{
    const auto q = GetQuoteChars();
    QString inner = identifier;
    inner.replace(q.second, QString(q.second) + q.second);
    return q.first + inner + q.second;
}

QString IDAConnection::QuoteIdentifierIfNeeded(const QString &identifier) const
{
    return IdentifierNeedsQuoting(identifier) ? QuoteIdentifier(identifier) : identifier;
}
