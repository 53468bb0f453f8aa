// Connections, transactions and statements with named parameters against the private cluster.
#include "dataaccess/DAException.h"
#include "dataaccess/TDAConnectionManager.h"
#include "foundation/MemoryBudget.h"
#include "foundation/QorDateTime.h"
#include "foundation/RequestScope.h"
#include "pgdriver/uDAADODriver.h"
#include "testsupport/TestDatabase.h"

#include <QDateTime>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

const TDAADODriver kRegistration;

class PgConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!db.available())
            GTEST_SKIP();
        manager.AddConnection(QStringLiteral("MSSQL"), db.connectionString(), true);
        connection = manager.NewConnection(QStringLiteral("MSSQL"));
        db.exec(QStringLiteral("CREATE TABLE dbo.Items (PK_ItemID varchar(38) PRIMARY KEY, ItemName citext, "
                               "Amount integer, Price double precision, Stamp timestamp, Data bytea, Flag smallint)"));
    }

    int count(const QString &where = QStringLiteral("true"))
    {
        return db.scalar(QStringLiteral("SELECT count(*) FROM dbo.Items WHERE ") + where).toInt();
    }

    void insert(IDAConnection &c, const QString &id, const QVariant &name)
    {
        auto cmd = c.NewCommand(QStringLiteral("INSERT INTO Items (PK_ItemID, ItemName) VALUES (:id, :name)"));
        cmd->ParamByName(QStringLiteral("id")).Value = id;
        cmd->ParamByName(QStringLiteral("name")).Value = name;
        EXPECT_EQ(cmd->Execute(), 1);
    }

    kestrova::test::TestDatabase db;
    TDAConnectionManager manager;
    std::unique_ptr<IDAConnection> connection;
};

} // namespace

TEST_F(PgConnection, EveryNewConnectionIsADistinctSession)
{
    auto other = manager.NewConnection(QString());
    auto a = connection->NewDataset(QStringLiteral("SELECT pg_backend_pid() AS pid"));
    auto b = other->NewDataset(QStringLiteral("SELECT pg_backend_pid() AS pid"));
    a->Open();
    b->Open();
    EXPECT_NE(a->FieldByName(QStringLiteral("PID")), b->FieldByName(QStringLiteral("pid")));
    EXPECT_EQ(other->GetName(), QStringLiteral("MSSQL"));
}

TEST_F(PgConnection, SessionUsesDboAndIsoDates)
{
    auto ds = connection->NewDataset(QStringLiteral("SELECT current_schema() AS s, current_setting('DateStyle') AS d"));
    ds->Open();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("s")).toString(), QStringLiteral("dbo"));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("d")).toString().startsWith(QStringLiteral("ISO")));
}

TEST_F(PgConnection, ClosedConnectionReportsNotConnected)
{
    EXPECT_TRUE(connection->GetConnected());
    connection->Close();
    EXPECT_FALSE(connection->GetConnected());
    auto unopened = manager.NewConnection(QStringLiteral("mssql"), false);
    EXPECT_FALSE(unopened->GetConnected());
    unopened->Open();
    EXPECT_TRUE(unopened->IsAlive());
}

TEST_F(PgConnection, WrongDatabaseRaisesTheServersMessage)
{
    manager.AddConnection(QStringLiteral("Bad"), db.connectionString().replace(db.name(), QStringLiteral("no_such_db_x")));
    try {
        manager.NewConnection(QStringLiteral("Bad"));
        FAIL() << "no exception";
    } catch (const EDAException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no_such_db_x"))) << e.what();
    }
}

TEST_F(PgConnection, CommittedChangesAreSeenByOthers)
{
    connection->BeginTransaction();
    EXPECT_TRUE(connection->GetInTransaction());
    insert(*connection, QStringLiteral("{A}"), QStringLiteral("a"));
    EXPECT_EQ(count(), 0);
    connection->CommitTransaction();
    EXPECT_FALSE(connection->GetInTransaction());
    EXPECT_EQ(count(), 1);
}

TEST_F(PgConnection, RolledBackChangesAreGone)
{
    connection->BeginTransaction();
    insert(*connection, QStringLiteral("{A}"), QStringLiteral("a"));
    connection->RollbackTransaction();
    EXPECT_EQ(count(), 0);
}

TEST_F(PgConnection, CommitAnsweredWithRollbackRaises)
{
    connection->BeginTransaction();
    insert(*connection, QStringLiteral("{A}"), QStringLiteral("a"));
    EXPECT_THROW(insert(*connection, QStringLiteral("{A}"), QStringLiteral("dup")), EDAException);
    EXPECT_THROW(connection->CommitTransaction(), EDAException);
    EXPECT_FALSE(connection->GetInTransaction());
    EXPECT_EQ(count(), 0);
}

TEST_F(PgConnection, FailedWorkInASavepointLeavesTheTransactionUsable)
{
    connection->BeginTransaction();
    insert(*connection, QStringLiteral("{A}"), QStringLiteral("a"));
    EXPECT_THROW(connection->RunInSavepoint([&] { insert(*connection, QStringLiteral("{A}"), QStringLiteral("dup")); }),
                 EDAException);
    connection->RunInSavepoint([&] { insert(*connection, QStringLiteral("{B}"), QStringLiteral("b")); });
    connection->CommitTransaction();
    EXPECT_EQ(count(), 2);
}

TEST_F(PgConnection, ErrorsCarryTheServersMessage)
{
    auto ds = connection->NewDataset(QStringLiteral("SELECT * FROM NoSuchTable"));
    try {
        ds->Open();
        FAIL() << "no exception";
    } catch (const EDAException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("relation \"nosuchtable\" does not exist"));
        EXPECT_EQ(e.SqlState(), QStringLiteral("42P01"));
    }
}

TEST_F(PgConnection, RepeatedParameterNamesBindOneValue)
{
    auto ds = connection->NewDataset(QStringLiteral("SELECT :a + 1 AS x, :B * 2 AS y, :a AS z"));
    EXPECT_EQ(ds->GetParams().Count(), 2);
    ds->ParamByName(QStringLiteral("A")).Value = 20;
    ds->ParamByName(QStringLiteral("b")).Value = 3;
    ds->Open();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("x")).toInt(), 21);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("y")).toInt(), 6);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("z")).toInt(), 20);
}

TEST_F(PgConnection, ValuesOfEveryKindRoundTrip)
{
    const QDateTime stamp = WallClock(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const QByteArray blob = QByteArray("\x00\x01\xff'\\;", 6);
    const QString text = QStringLiteral("Ἀθῆναι — Привет — 東京 'quote' ;--");
    auto cmd = connection->NewCommand(QStringLiteral(
        "INSERT INTO Items (PK_ItemID, ItemName, Amount, Price, Stamp, Data, Flag) VALUES (:id, :name, :amount, :price, :stamp, :data, :flag)"));
    cmd->ParamByName(QStringLiteral("id")).Value = QStringLiteral("{1}");
    cmd->ParamByName(QStringLiteral("name")).Value = text;
    cmd->ParamByName(QStringLiteral("amount")).Value = -5;
    cmd->ParamByName(QStringLiteral("price")).Value = 1.0 / 3.0;
    cmd->ParamByName(QStringLiteral("stamp")).Value = stamp;
    cmd->ParamByName(QStringLiteral("data")).Value = blob;
    cmd->ParamByName(QStringLiteral("flag")).Value = true;
    EXPECT_EQ(cmd->Execute(), 1);

    auto ds = connection->NewDataset(QStringLiteral("SELECT * FROM Items WHERE PK_ItemID = :id"));
    ds->ParamByName(QStringLiteral("id")).Value = QStringLiteral("{1}");
    ds->Open();
    ASSERT_EQ(ds->GetRecordCount(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ITEMNAME")).toString(), text);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("amount")).toInt(), -5);
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("price")).toDouble(), 1.0 / 3.0);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("stamp")).toDateTime(), stamp);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("data")).toByteArray(), blob);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("flag")).toInt(), 1);
    EXPECT_EQ(ds->GetFields()[DAFindField(ds->GetFields(), QStringLiteral("stamp"))].DataType, TDADataType::datDateTime);
    EXPECT_EQ(ds->GetFields()[DAFindField(ds->GetFields(), QStringLiteral("data"))].DataType, TDADataType::datBlob);
}

// Rows kept as the database sent them tell a value equal exactly when the value made of them
// compares equal: the shortcut for texts and numbers never differs from the full comparison.
TEST_F(PgConnection, RowsKeptAsSentCompareAsTheirMadeValuesDo)
{
    auto read = connection->NewDataset(QStringLiteral(
        "SELECT 'Smith'::text AS name, 'smith'::citext AS plain, 7::integer AS n, 9000000000::bigint AS big, NULL::text AS none,"
        " 'Ἀθῆναι'::text AS greek, TIMESTAMP '2026-12-13 17:00:00' AS at, :id::text AS id"));
    read->ParamByName(QStringLiteral("id")).Value = QStringLiteral("{A}");
    connection->Queue(*read, TDAKeep::AsSent);
    const TDAAnswer answer = connection->TakeAnswer();
    ASSERT_FALSE(answer.Failure);
    ASSERT_TRUE(answer.AsSent);
    ASSERT_EQ(answer.AsSent->Count(), 1);
    const QList<QVariant> values = {QStringLiteral("Smith"), QStringLiteral("SMITH"), QStringLiteral("smith"), 7, 8, QStringLiteral("7"),
                                    qlonglong(9000000000), QVariant(), QStringLiteral(""), QStringLiteral("Ἀθῆναι"),
                                    WallClock(QDate(2026, 12, 13), QTime(17, 0)), QStringLiteral("{A}"), QStringLiteral("{a}")};
    const TDADataType types[] = {TDADataType::datWideString, TDADataType::datInteger, TDADataType::datLargeInt, TDADataType::datDateTime};
    for (int column = 0; column < answer.Fields.size(); ++column)
        for (const QVariant &value : values)
            for (const TDADataType type : types) {
                SCOPED_TRACE(answer.Fields[column].Name.toStdString() + " / " + value.toString().toStdString() + " / "
                             + std::to_string(int(type)));
                EXPECT_EQ(answer.AsSent->Same(0, column, value, type), DASameValue(answer.AsSent->Value(0, column), value, type));
            }
}

// Also run under TZ=Europe/Berlin and TZ=America/Santiago (scripts/test).
TEST_F(PgConnection, DateTimesAreBoundAndReadAsWallClockTimes)
{
    const QList<std::pair<QDateTime, QString>> times = {
        {WallClock(QDate(2024, 3, 31), QTime(2, 30)), QStringLiteral("2024-03-31 02:30:00")},
        {WallClock(QDate(2024, 9, 8)), QStringLiteral("2024-09-08 00:00:00")},
        {WallClock(QDate(1, 1, 1)), QStringLiteral("0001-01-01 00:00:00")},
        {WallClock(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QStringLiteral("9999-12-31 23:59:59.999")}};
    auto ds = connection->NewDataset(QStringLiteral("SELECT CAST(:s AS timestamp)::text AS shown, :s AS back, "
                                                    "CAST(CAST(:s AS timestamp) AS date) AS day"));
    for (const auto &[at, shown] : times) {
        ds->ParamByName(QStringLiteral("s")).Value = at;
        ds->Open();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("shown")).toString(), shown);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("back")).toDateTime(), at);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("day")).toDateTime(), WallClock(at.date()));
        ds->Close();
    }
    ds->ParamByName(QStringLiteral("s")).Value = WallClock(QDate(10000, 1, 1));
    EXPECT_THROW(ds->Open(), EDAException);
    for (const char *stored : {"10000-01-01", "infinity", "0044-03-15 BC"}) {
        auto read = connection->NewDataset(QStringLiteral("SELECT CAST('%1' AS timestamp) AS t").arg(QLatin1String(stored)));
        EXPECT_THROW(read->Open(), EDAException) << stored;
    }
}

TEST_F(PgConnection, NullValuesBindAndReadAsNull)
{
    insert(*connection, QStringLiteral("{N}"), QVariant());
    auto ds = connection->NewDataset(QStringLiteral("SELECT ItemName, Stamp FROM Items WHERE ItemName IS NULL AND :s::timestamp IS NULL"));
    ds->ParamByName(QStringLiteral("s")).Value = QVariant();
    ds->ParamByName(QStringLiteral("s")).DataType = TDADataType::datDateTime;
    ds->Open();
    ASSERT_EQ(ds->GetRecordCount(), 1);
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("itemname")).isNull());
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("stamp")).isNull());
}

// A text holding a NUL is refused on every way a value is bound (a statement run at once, a read,
// one sent ahead of its answer), never stored or compared cut short at the NUL.
TEST_F(PgConnection, ATextHoldingANulIsRefusedOnEveryWayItIsBound)
{
    insert(*connection, QStringLiteral("{A}"), QStringLiteral("Grid"));
    const QString text = QStringLiteral("Grid") + QChar(0) + QStringLiteral("tail");
    const QString refusal = QStringLiteral("A text holds a NUL character, which the database cannot store");
    auto write = connection->NewCommand(QStringLiteral("INSERT INTO Items (PK_ItemID, ItemName) VALUES ('{B}', :name)"));
    write->ParamByName(QStringLiteral("name")).Value = text;
    auto read = connection->NewDataset(QStringLiteral("SELECT count(*) AS n FROM Items WHERE ItemName = :name"));
    read->ParamByName(QStringLiteral("name")).Value = text;
    const std::function<void()> ways[] = {[&] { write->Execute(); }, [&] { read->Open(); },
                                          [&] {
                                              connection->BeginTransaction();
                                              const auto end = qScopeGuard([&] { connection->RollbackTransaction(); });
                                              connection->Queue(*write, TDAKeep::Nothing);
                                              connection->TakeAnswer();
                                          }};
    for (const auto &way : ways) {
        try {
            way();
            ADD_FAILURE() << "bound";
        } catch (const EDAException &e) {
            EXPECT_EQ(e.Message(), refusal);
        }
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(PgConnection, TextParametersCompareWithoutCaseOnCitextColumns)
{
    insert(*connection, QStringLiteral("{A}"), QStringLiteral("Müller"));
    auto ds = connection->NewDataset(QStringLiteral("SELECT count(*) AS n FROM Items WHERE ItemName = :n"));
    ds->ParamByName(QStringLiteral("n")).Value = QStringLiteral("MÜLLER");
    ds->Open();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("n")).toInt(), 1);
}

TEST_F(PgConnection, ColonsInLiteralsCommentsAndCastsAreNotParameters)
{
    auto ds = connection->NewDataset(QStringLiteral(
        "SELECT ':x' AS a, \":y\" AS b, '1'::integer AS c, $$ :z $$ AS d /* :w */ -- :v\n, :real AS e FROM (SELECT 1 AS \":y\") t"));
    ASSERT_EQ(ds->GetParams().Count(), 1);
    ds->ParamByName(QStringLiteral("real")).Value = QStringLiteral("r");
    ds->Open();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("a")).toString(), QStringLiteral(":x"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("d")).toString(), QStringLiteral(" :z "));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("e")).toString(), QStringLiteral("r"));
}

TEST_F(PgConnection, DatasetReadsRowsInOrderAndRefusesUnknownFields)
{
    for (int i = 0; i < 3; ++i)
        insert(*connection, QStringLiteral("{%1}").arg(i), QStringLiteral("n%1").arg(i));
    auto ds = connection->NewDataset(QStringLiteral("SELECT PK_ItemID, ItemName FROM Items ORDER BY PK_ItemID"));
    ds->Open();
    QStringList names;
    for (ds->First(); !ds->Eof(); ds->Next())
        names << ds->FieldByName(QStringLiteral("itemName")).toString();
    EXPECT_EQ(names, QStringList({QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("n2")}));
    ds->First();
    EXPECT_THROW(ds->FieldByName(QStringLiteral("nope")), EDAException);
}

TEST_F(PgConnection, MissingParameterValueIsNamed)
{
    auto ds = connection->NewDataset(QStringLiteral("SELECT :a AS x"));
    EXPECT_THROW(ds->ParamByName(QStringLiteral("b")), EDAException);
}

TEST_F(PgConnection, NestedTransactionIsRefused)
{
    connection->BeginTransaction();
    EXPECT_THROW(connection->BeginTransaction(), EDAException);
    connection->RollbackTransaction();
}

TEST_F(PgConnection, ChangesRepeatedInATransactionRunPreparedUntilItEnds)
{
    auto prepared = [&] {
        auto ds = connection->NewDataset(QStringLiteral("SELECT count(*)::integer AS n FROM pg_prepared_statements"));
        ds->Open();
        return ds->FieldByName(QStringLiteral("n")).toInt();
    };
    auto add = [&](const QString &id, const QVariant &amount) {
        auto ds = connection->NewDataset(QStringLiteral("INSERT INTO Items (PK_ItemID, Amount) VALUES (:id, :amount) RETURNING *"));
        ds->ParamByName(QStringLiteral("id")).Value = id;
        ds->ParamByName(QStringLiteral("amount")).Value = amount;
        ds->Open();
        return ds->GetFields().size();
    };
    add(QStringLiteral("{A0}"), 1);
    add(QStringLiteral("{A1}"), 1);
    EXPECT_EQ(prepared(), 0); // outside a transaction nothing is kept

    connection->BeginTransaction();
    add(QStringLiteral("{B0}"), 1);
    EXPECT_EQ(prepared(), 0); // once is no repetition
    add(QStringLiteral("{B1}"), 2);
    add(QStringLiteral("{B2}"), 3);
    EXPECT_EQ(prepared(), 1);
    add(QStringLiteral("{B3}"), 4.0); // a value of another type makes it another statement
    add(QStringLiteral("{B4}"), 5.0);
    EXPECT_EQ(prepared(), 2);
    // A change of the table's shape within the transaction: the next use is planned afresh.
    connection->NewCommand(QStringLiteral("ALTER TABLE Items ADD COLUMN Extra integer"))->Execute();
    EXPECT_EQ(add(QStringLiteral("{B5}"), 6), 8);
    EXPECT_EQ(add(QStringLiteral("{B6}"), 7), 8);
    connection->CommitTransaction();
    EXPECT_EQ(count(QStringLiteral("PK_ItemID LIKE '{B%' AND Amount IS NOT NULL")), 7);

    connection->BeginTransaction(); // the ended transaction's statements go
    EXPECT_EQ(prepared(), 0);
    connection->RollbackTransaction();
}

// Statements sent ahead answer in the order sent, whatever runs between them; a failure is its
// statement's, and every statement after it up to the end of the transaction is not run.
TEST_F(PgConnection, StatementsSentAheadAnswerInTheOrderSentAndAFailureIsTheirOwn)
{
    db.exec(QStringLiteral("INSERT INTO dbo.Items (PK_ItemID, Amount) VALUES ('{TAKEN}', 0)"));
    auto add = connection->NewDataset(QStringLiteral("INSERT INTO Items (PK_ItemID, Amount) VALUES (:id, :amount) RETURNING Amount * 2 AS twice"));
    auto queueAdd = [&](const QString &id, int amount) {
        add->ParamByName(QStringLiteral("id")).Value = id;
        add->ParamByName(QStringLiteral("amount")).Value = amount;
        connection->Queue(*add, TDAKeep::Rows);
    };
    connection->BeginTransaction();
    constexpr int kAhead = 40; // past the points where the driver pushes what it holds
    for (int i = 0; i < kAhead; ++i)
        queueAdd(QStringLiteral("{A%1}").arg(i), i);
    EXPECT_EQ(connection->QueuedCount(), kAhead);
    // A statement run meanwhile sees every one sent before it, and their answers stay.
    auto counted = connection->NewDataset(QStringLiteral("SELECT count(*)::integer AS n FROM Items WHERE PK_ItemID LIKE :like"));
    counted->ParamByName(QStringLiteral("like")).Value = QStringLiteral("{A%");
    counted->Open();
    EXPECT_EQ(counted->FieldByName(QStringLiteral("n")).toInt(), kAhead);
    queueAdd(QStringLiteral("{B0}"), 100);
    auto script = connection->NewCommand(QStringLiteral("UPDATE Items SET Amount = Amount + 1 WHERE PK_ItemID = '{B0}'"));
    connection->Queue(*script, TDAKeep::Nothing); // without values: runs at once, in its turn
    for (int i = 0; i < kAhead; ++i) {
        const TDAAnswer answer = connection->TakeAnswer();
        ASSERT_FALSE(answer.Failure) << answer.Failure->Message().toStdString();
        EXPECT_EQ(answer.RowsAffected, 1);
        ASSERT_EQ(answer.Rows.size(), 1);
        EXPECT_EQ(answer.Rows[0].value(DAFindField(answer.Fields, QStringLiteral("twice"))).toInt(), 2 * i);
    }
    EXPECT_EQ(connection->TakeAnswer().Rows.value(0).value(0).toInt(), 200);
    EXPECT_EQ(connection->TakeAnswer().RowsAffected, 1);
    EXPECT_EQ(connection->QueuedCount(), 0);
    EXPECT_THROW(connection->TakeAnswer(), EDAException);

    queueAdd(QStringLiteral("{C0}"), 1);
    queueAdd(QStringLiteral("{TAKEN}"), 2);
    queueAdd(QStringLiteral("{C1}"), 3);
    EXPECT_FALSE(connection->TakeAnswer().Failure);
    const TDAAnswer failed = connection->TakeAnswer();
    ASSERT_TRUE(failed.Failure);
    EXPECT_EQ(failed.Failure->Field(), QStringLiteral("pk_itemid"));
    const TDAAnswer after = connection->TakeAnswer();
    ASSERT_TRUE(after.Failure);
    EXPECT_TRUE(after.Failure->Message().contains(QStringLiteral("not run"))) << after.Failure->Message().toStdString();
    EXPECT_THROW(connection->CommitTransaction(), EDAException);
    EXPECT_EQ(count(QStringLiteral("PK_ItemID <> '{TAKEN}'")), 0);

    // Outside a transaction each answer is the statement's own; the connection serves on.
    queueAdd(QStringLiteral("{D0}"), 1);
    EXPECT_FALSE(connection->TakeAnswer().Failure);
    EXPECT_EQ(count(QStringLiteral("PK_ItemID = '{D0}'")), 1);
}

// Statements sent ahead and held up by another session's row lock end at the time limit, with
// their connection or when their client hangs up, never as applied. Wherever the cut comes (while
// their answers are taken, or while a statement run meanwhile waits for them or for the lock
// itself), the answers read before it stand and every answer after it carries its cause, never
// "nothing is waiting"; the connection owes nothing afterwards.
TEST_F(PgConnection, StatementsSentAheadThatAreCutOffAnswerWithTheCause)
{
    using namespace std::chrono_literals;
    enum class Cut { TimeLimit, ConnectionLost, ClientGone };
    struct Case
    {
        const char *name;
        Cut cut;
        QStringList queued;  // the rows the statements sent ahead update, in order
        QString run;         // a statement run after them, or none
        int before;          // statements sent ahead of the held row: their answers may come back
                             // applied (a database that ends the connection sends what it held)
        int read;            // of them, answers read before the cut: these always come back applied
    };
    const QString held = QStringLiteral("{HELD}");
    const QString free = QStringLiteral("{FREE}");
    const QString countAll = QStringLiteral("SELECT count(*) AS n FROM Items");
    const QString lockHeld = QStringLiteral("SELECT Amount FROM Items WHERE PK_ItemID = '{HELD}' FOR UPDATE");
    std::vector<Case> cases;
    for (const auto &[cut, name] : {std::pair{Cut::TimeLimit, "time limit"}, std::pair{Cut::ConnectionLost, "connection lost"},
                                    std::pair{Cut::ClientGone, "client gone"}}) {
        cases.push_back({name, cut, {free, held, free, free}, {}, 1, 0});
        cases.push_back({name, cut, {free, held, free}, countAll, 1, 0});
        cases.push_back({name, cut, {free, free}, lockHeld, 2, 2});
    }
    db.exec(QStringLiteral("INSERT INTO dbo.Items (PK_ItemID, Amount) VALUES ('{HELD}', 0), ('{FREE}', 0)"));
    const std::unique_ptr<IDAConnection> holder = manager.NewConnection(QStringLiteral("MSSQL"));
    holder->BeginTransaction();
    holder->NewCommand(QStringLiteral("UPDATE Items SET Amount = -1 WHERE PK_ItemID = '{HELD}'"))->Execute();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.queued.size()) + " sent ahead, " +
                     (c.run.isEmpty() ? std::string("none run") : c.run.toStdString()));
        const std::unique_ptr<IDAConnection> ahead = manager.NewConnection(QStringLiteral("MSSQL"));
        auto backend = ahead->NewDataset(QStringLiteral("SELECT pg_backend_pid() AS pid"));
        backend->Open();
        const QString pid = backend->FieldByName(QStringLiteral("pid")).toString();
        std::atomic<bool> gone{false};
        const QorRequest::TClientWatchScope watch([&] { return gone.load(); });
        const QorRequest::TStatementLimitScope limit(c.cut == Cut::TimeLimit ? 1000ms : 60000ms);
        ahead->BeginTransaction();
        auto update = ahead->NewDataset(QStringLiteral("UPDATE Items SET Amount = :amount WHERE PK_ItemID = :id"));
        for (const QString &id : c.queued) {
            update->ParamByName(QStringLiteral("id")).Value = id;
            update->ParamByName(QStringLiteral("amount")).Value = 7;
            ahead->Queue(*update, TDAKeep::Nothing);
        }
        // The cut comes once the connection waits for the held row.
        std::thread cutter([&] {
            if (c.cut == Cut::TimeLimit || !db.awaitLockWaits())
                return;
            if (c.cut == Cut::ClientGone)
                gone = true;
            else
                db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        });
        QStringList told;
        auto tell = [&](const EDAException &e) {
            told << e.Message();
            EXPECT_FALSE(e.Message().contains(QStringLiteral("waiting for its answer"))) << e.Message().toStdString();
        };
        if (!c.run.isEmpty())
            try {
                ahead->NewDataset(c.run)->Open();
                ADD_FAILURE() << "the statement run meanwhile went through";
            } catch (const EDAException &e) {
                tell(e);
            }
        int applied = 0;
        for (qsizetype i = 0; i < c.queued.size(); ++i) {
            try {
                const TDAAnswer answer = ahead->TakeAnswer();
                if (answer.Failure)
                    tell(*answer.Failure);
                else
                    EXPECT_EQ(++applied, i + 1) << "an answer after the cut came back applied";
            } catch (const EDAException &e) {
                tell(e);
            }
        }
        cutter.join();
        EXPECT_GE(applied, c.read);
        EXPECT_LE(applied, c.before);
        ASSERT_EQ(told.size(), c.queued.size() - applied + (c.run.isEmpty() ? 0 : 1));
        // The first answer after the cut tells what cut it off; the ones after it, that or that
        // they were not run (the database's own answer when it sent one).
        const QStringList causes = c.cut == Cut::TimeLimit    ? QStringList{QStringLiteral("did not finish the statement within 1 s")}
                                   : c.cut == Cut::ClientGone ? QStringList{QStringLiteral("The client closed its connection")}
                                                              : QStringList{QStringLiteral("terminating connection"),
                                                                            QStringLiteral("closed the connection")};
        const auto isCause = [&](const QString &message) {
            return std::any_of(causes.cbegin(), causes.cend(), [&](const QString &cause) { return message.contains(cause); });
        };
        EXPECT_TRUE(isCause(told.first())) << told.first().toStdString();
        for (const QString &message : std::as_const(told))
            EXPECT_TRUE(isCause(message) || message.contains(QStringLiteral("not run"))) << message.toStdString();
        EXPECT_EQ(ahead->QueuedCount(), 0);
    }
    holder->RollbackTransaction();
    EXPECT_EQ(count(QStringLiteral("Amount <> 0")), 0); // nothing of the ended transactions stayed
}

// libpq keeps its buffers as large as the largest message it moved: a connection that read or
// wrote a large one is closed as soon as it is outside a transaction (so no pooled connection
// keeps that memory), never inside one, and the next statement simply opens it again.
TEST_F(PgConnection, AConnectionThatMovedALargeMessageIsClosedOnceOutsideATransaction)
{
    const QString large(int(TDAEADOConnection::kRetireAfterBytes), QLatin1Char('x'));
    const auto readLarge = [&] {
        auto read = connection->NewDataset(QStringLiteral("SELECT repeat('x', :n) AS text"));
        read->ParamByName(QStringLiteral("n")).Value = int(large.size());
        read->Open();
        EXPECT_EQ(read->FieldByName(QStringLiteral("text")).toString().size(), large.size());
    };
    const auto writeLarge = [&] { insert(*connection, QStringLiteral("{LARGE}"), large); };
    const auto readSmall = [&] {
        auto read = connection->NewDataset(QStringLiteral("SELECT g AS n FROM generate_series(1, 1000) g"));
        read->Open();
        EXPECT_EQ(read->GetRecordCount(), 1000);
    };
    const struct
    {
        const char *what;
        std::function<void()> work;
        bool inTransaction;
        bool closed;
    } cases[] = {
        {"a large value read", readLarge, false, true},
        {"a large value read in a transaction", readLarge, true, true},
        {"a large value written", writeLarge, false, true},
        {"a large value written in a transaction", writeLarge, true, true},
        {"many small rows read", readSmall, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(QStringLiteral("DELETE FROM dbo.Items"));
        connection->NewCommand(QStringLiteral("SELECT 1"))->Execute();
        ASSERT_TRUE(connection->GetConnected());
        if (c.inTransaction)
            connection->BeginTransaction();
        c.work();
        if (c.inTransaction) {
            EXPECT_TRUE(connection->GetConnected()) << "kept while its transaction is open";
            connection->CommitTransaction();
        }
        EXPECT_EQ(connection->GetConnected(), !c.closed);
        EXPECT_EQ(connection->NewCommand(QStringLiteral("UPDATE Items SET Amount = 1"))->Execute(), count());
    }
    EXPECT_EQ(count(QStringLiteral("PK_ItemID = '{LARGE}' AND Amount = 1")), 0) << "the last case wrote nothing";
}

namespace {

// What the reply budget has left but `left`, held as other requests would hold it.
class OtherReplies
{
public:
    explicit OtherReplies(std::size_t left) : m_held(ReplyDataBudget().Capacity() - ReplyDataBudget().InUse() - left)
    {
        EXPECT_TRUE(ReplyDataBudget().TryTake(m_held));
    }
    ~OtherReplies() { ReplyDataBudget().Give(m_held); }

private:
    const std::size_t m_held;
};

} // namespace

// Rows read are counted against the reply budget as they arrive, libpq's copies of them and the
// values made of them: a read the budget cannot cover is refused in its words, gives back what it
// took and leaves the connection serving, in its transaction where it had one; with room it is
// read.
TEST_F(PgConnection, RowsAreCountedAgainstTheReplyBudgetAsTheyArrive)
{
    constexpr int kRows = 200;
    constexpr int kWidth = 64 * 1024; // 25 MiB of values in all
    const auto read = [&] {
        const ProcessMemory::TRequestScope request;
        auto rows = connection->NewDataset(QStringLiteral("SELECT g AS n, repeat('x', :width) AS text FROM generate_series(1, :rows) g"));
        rows->ParamByName(QStringLiteral("width")).Value = kWidth;
        rows->ParamByName(QStringLiteral("rows")).Value = kRows;
        try {
            rows->Open();
            return QString::number(rows->GetRecordCount());
        } catch (const EDAException &e) {
            return e.Message();
        }
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        {
            const OtherReplies others(4 * 1024 * 1024);
            const std::size_t held = ReplyDataBudget().InUse();
            if (inTransaction)
                connection->BeginTransaction();
            EXPECT_EQ(read(), ReplyMemory::RefusalText(ReplyMemory::TTake::Busy));
            EXPECT_EQ(ReplyDataBudget().InUse(), held);
            // The rest of its rows went unread, or were read and dropped where its transaction
            // goes on.
            if (inTransaction) {
                EXPECT_NO_THROW(connection->CommitTransaction());
            }
        }
        EXPECT_EQ(read(), QString::number(kRows));
        EXPECT_EQ(connection->NewCommand(QStringLiteral("SELECT 1"))->Execute(), 1);
    }
}
