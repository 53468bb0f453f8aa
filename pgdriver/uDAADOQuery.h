// The driver's two command kinds: SQL text with ":Name" parameters, and stored procedures
// (PostgreSQL functions and procedures) called by name with input and output parameters.
#pragma once

#include "dataaccess/IDAConnection.h"
#include "dataaccess/TDAEDataset.h"
#include "pgdriver/PgDriverExport.h"

#include <memory>
#include <string>
#include <vector>

class TDAEADOConnection;
struct pg_result;
namespace pgdriver {
class BoundParams;
}

// The fields of the answers of statements sent ahead: those of the last answer again while its
// columns are the same, since a delta's statements answer with the same columns thousands of
// times and making the fields anew took longer than reading the values.
class TDAEADOAnswerFields
{
public:
    const TDAFieldList &Of(pg_result *r);

private:
    TDAFieldList m_fields;
    std::vector<std::string> m_names;
    std::vector<unsigned> m_types;
    std::vector<int> m_mods;
};

class PGDRIVER_EXPORT TDAEADOQuery : public TDAEDataset
{
public:
    explicit TDAEADOQuery(TDAEADOConnection *connection);
    ~TDAEADOQuery() override;

    // The text and values to send ahead; false for a text of several statements or without
    // values, which run at once.
    bool BoundAhead(QByteArray &text, pgdriver::BoundParams &bound) const;
    // What an answer keeps of a result, for a statement sent ahead; it takes the result.
    static void ReadAnswer(pg_result *r, TDAAnswer &answer, TDAKeep keep, TDAEADOAnswerFields &fields);

protected:
    int DoExecute() override;
    void DoOpen(TDAFieldList &fields, QList<QVariantList> &rows) override;
    // From the planner (EXPLAIN with the statement's values), for one query.
    bool DoEstimate(double &rows, double &rowBytes) override;
    // Rows come from the database one at a time and go into the stream value by value,
    // without rows of variants (a text of several statements is read whole, as Open reads it).
    void DoOpenForStreaming(TDAFieldList &fields) override;
    void DoWriteRows(TDADatasetWriter &out, const TDAFieldList &fields, const QList<int> &columns) override;

private:
    struct ResultDeleter
    {
        void operator()(pg_result *r) const;
    };
    // Ends a stream of rows still coming, so the connection can run the next statement.
    void EndStreaming();

    TDAEADOConnection *m_connection;
    bool m_streaming = false;
    std::unique_ptr<pg_result, ResultDeleter> m_pending; // the stream's first result, fields and all
};

class PGDRIVER_EXPORT TDAEADOStoredProcedure : public TDAEStoredProcedure
{
public:
    explicit TDAEADOStoredProcedure(TDAEADOConnection *connection) : m_connection(connection) {}

    void RefreshParams() override;
    int Execute() override;

private:
    struct Argument
    {
        QString Name;
        char Mode = 'i';
        unsigned Type = 0;
    };
    void LoadSignature();

    TDAEADOConnection *m_connection;
    bool m_loaded = false;
    QString m_qualifiedName;
    bool m_isProcedure = false;
    unsigned m_returnType = 0;
    QList<Argument> m_arguments;
};
