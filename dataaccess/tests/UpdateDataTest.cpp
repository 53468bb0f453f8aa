// UpdateData: deltas written in one transaction, all or nothing, with server values back.
#include "DataServiceFixture.h"

#include "dataaccess/DAException.h"
#include "foundation/RequestScope.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

// A delta of the schema dataset's fields; values given by field name.
class DeltaBuilder
{
public:
    DeltaBuilder(const TDASchema &schema, const QString &dataset)
    {
        m_delta.LogicalName = dataset;
        m_delta.Fields = schema.DatasetByName(dataset).Fields;
    }
    DeltaBuilder &insert(const QVariantMap &values)
    {
        TDADeltaChange c(++m_id, TDAChangeType::ctInsert, int(m_delta.Fields.size()));
        set(c, values, false);
        m_delta.Changes << c;
        return *this;
    }
    DeltaBuilder &update(const QVariantMap &oldKey, const QVariantMap &values)
    {
        TDADeltaChange c(++m_id, TDAChangeType::ctUpdate, int(m_delta.Fields.size()));
        set(c, oldKey, true);
        set(c, values, false);
        m_delta.Changes << c;
        return *this;
    }
    DeltaBuilder &remove(const QVariantMap &oldKey)
    {
        TDADeltaChange c(++m_id, TDAChangeType::ctDelete, int(m_delta.Fields.size()));
        set(c, oldKey, true);
        m_delta.Changes << c;
        return *this;
    }
    TDADelta delta() const { return m_delta; }

private:
    void set(TDADeltaChange &c, const QVariantMap &values, bool old)
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            const int i = DAFindField(m_delta.Fields, it.key());
            EXPECT_GE(i, 0) << it.key().toStdString();
            if (old)
                c.SetOldValue(i, it.value());
            else
                c.SetNewValue(i, it.value());
        }
    }
    TDADelta m_delta;
    int m_id = 0;
};

QVariantMap parent(const QString &id, const QString &name)
{
    return {{QStringLiteral("PK_ParentID"), id}, {QStringLiteral("ParentName"), name}};
}

QVariantMap key(const QString &field, const QString &id)
{
    return {{field, id}};
}

} // namespace

class UpdateData : public DataServiceFixture
{
protected:
    QList<TDADelta> apply(const QList<TDADelta> &deltas)
    {
        return TDADataStreamer::ReadDeltas(service->UpdateData(TDADataStreamer::WriteDeltas(deltas)));
    }
    QVariant replyValue(const TDADelta &reply, int change, const QString &field)
    {
        const int i = DAFindField(reply.Fields, field);
        return reply.Changes[change].HasNewValue(i) ? reply.Changes[change].NewValue(i) : QVariant(QStringLiteral("<absent>"));
    }
};

TEST_F(UpdateData, InsertsUpdatesAndDeletesApplyTogether)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{OLD}', 'old'), ('{GONE}', 'gone')"));
    DeltaBuilder b(schema, QStringLiteral("Parents"));
    b.insert(parent(QStringLiteral("{NEW}"), QStringLiteral("new")))
        .update(key(QStringLiteral("PK_ParentID"), QStringLiteral("{OLD}")), {{QStringLiteral("ParentName"), QStringLiteral("renamed")}})
        .remove(key(QStringLiteral("PK_ParentID"), QStringLiteral("{GONE}")));
    const auto reply = apply({b.delta()});
    ASSERT_EQ(reply.size(), 1);
    for (const TDADeltaChange &c : reply[0].Changes)
        EXPECT_EQ(c.Status, TDAChangeStatus::csResolved) << c.Message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("tblParents")), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ParentName FROM dbo.tblParents WHERE PK_ParentID = '{OLD}'")), QStringLiteral("renamed"));
    EXPECT_EQ(rows(QStringLiteral("tblParents"), QStringLiteral("PK_ParentID = '{GONE}'")), 0);
}

TEST_F(UpdateData, OneFailingChangeUndoesTheWholeDelta)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{OLD}', 'old'), ('{DUP}', 'dup')"));
    DeltaBuilder b(schema, QStringLiteral("Parents"));
    b.insert(parent(QStringLiteral("{NEW}"), QStringLiteral("new")))
        .update(key(QStringLiteral("PK_ParentID"), QStringLiteral("{OLD}")), {{QStringLiteral("ParentName"), QStringLiteral("renamed")}})
        .insert(parent(QStringLiteral("{DUP}"), QStringLiteral("again")))
        .remove(key(QStringLiteral("PK_ParentID"), QStringLiteral("{OLD}")));
    const auto reply = apply({b.delta()});
    ASSERT_EQ(reply[0].Changes.size(), 4);
    EXPECT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csPending);
    EXPECT_EQ(reply[0].Changes[1].Status, TDAChangeStatus::csPending);
    EXPECT_EQ(reply[0].Changes[2].Status, TDAChangeStatus::csFailed);
    // The client is told what failed, not the database's text with its constraint's name.
    EXPECT_EQ(reply[0].Changes[2].Message, QStringLiteral("A row with these values already exists"));
    EXPECT_EQ(reply[0].Changes[3].Status, TDAChangeStatus::csPending);
    EXPECT_EQ(rows(QStringLiteral("tblParents")), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ParentName FROM dbo.tblParents WHERE PK_ParentID = '{OLD}'")), QStringLiteral("old"));
    EXPECT_FALSE(service->GetConnection().GetInTransaction());
}

// Statements go to the database ahead of their answers; whichever change of a long delta fails,
// before, at or after the points where answers are taken, is the one reported, and nothing of the
// delta stays.
TEST_F(UpdateData, TheChangeThatFailsInALongDeltaIsTheOneReportedWhereverItStands)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{DUP}', 'dup')"));
    constexpr int kChanges = 1100;
    struct Case
    {
        int At;
        bool Conflict; // an update of a row nobody has, else an insert of a key that exists
    };
    for (const Case c : {Case{0, false}, Case{255, true}, Case{511, false}, Case{512, true}, Case{kChanges - 1, false}}) {
        SCOPED_TRACE(c.At);
        DeltaBuilder b(schema, QStringLiteral("Parents"));
        for (int i = 0; i < kChanges; ++i) {
            if (i == c.At && c.Conflict)
                b.update(key(QStringLiteral("PK_ParentID"), QStringLiteral("{NOBODY}")), {{QStringLiteral("ParentName"), QStringLiteral("x")}});
            else
                b.insert(parent(i == c.At ? QStringLiteral("{DUP}") : QStringLiteral("{N%1}").arg(i), QStringLiteral("n")));
        }
        const auto reply = apply({b.delta()});
        ASSERT_EQ(reply[0].Changes.size(), kChanges);
        for (int i = 0; i < kChanges; ++i)
            ASSERT_EQ(reply[0].Changes[i].Status, i == c.At ? TDAChangeStatus::csFailed : TDAChangeStatus::csPending) << i;
        EXPECT_EQ(reply[0].Changes[c.At].Message, c.Conflict ? DAChangedByAnotherUserMessage(QStringLiteral("Parents"))
                                                             : QStringLiteral("A row with these values already exists"));
        EXPECT_EQ(rows(QStringLiteral("tblParents")), 1);
        EXPECT_FALSE(service->GetConnection().GetInTransaction());
    }
}

// A delta cut off while changes wait for their answers (its time limit passed, its client hung
// up, its connection was lost): the change whose statement was cut off carries the cause in the
// reply and the log, whether the cut comes as the answers are taken at the end or while the delta
// reads a row again meanwhile; nothing of the delta stays.
TEST_F(UpdateData, ADeltaCutOffWithChangesSentAheadTellsWhatCutItOff)
{
    using namespace std::chrono_literals;
    enum class Cut { TimeLimit, ClientGone, ConnectionLost };
    struct Case
    {
        const char *name;
        Cut cut;
        const char *client; // what the client is told
        const char *log;    // what the log says
    };
    const Case cases[] = {
        {"time limit", Cut::TimeLimit, "The database did not finish the statement within 1 s: it was cancelled",
         "The database did not finish the statement within 1 s: it was cancelled"},
        {"client gone", Cut::ClientGone, "The client closed its connection: its database statement was cancelled",
         "The client closed its connection: its database statement was cancelled"},
        {"connection lost", Cut::ConnectionLost, "The database cannot be reached", "terminating connection"},
    };
    TDABusinessProcessor &processor = service->BusinessProcessor(QStringLiteral("Parents"));
    processor.SetUpdateMode(TDAUpdateMode::updWhereChanged);
    const QVariantMap renamed{{QStringLiteral("ParentName"), QStringLiteral("renamed")}};
    const QVariantMap asRead{{QStringLiteral("PK_ParentID"), QStringLiteral("{P1}")}, {QStringLiteral("ParentName"), QStringLiteral("new")}};
    for (const Case &c : cases)
        for (const bool readAgain : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readAgain ? ", a row read again meanwhile" : ", answers taken at the end"));
            // Another user's save inserts the key the delta's first change inserts: it waits.
            const std::unique_ptr<IDAConnection> other = manager.NewConnection(QStringLiteral("MSSQL"));
            other->BeginTransaction();
            other->NewCommand(QStringLiteral("INSERT INTO tblParents (PK_ParentID, ParentName) VALUES ('{P1}', 'other')"))->Execute();
            DeltaBuilder b(schema, QStringLiteral("Parents"));
            b.insert(parent(QStringLiteral("{P1}"), QStringLiteral("new")));
            if (readAgain) // compared with the row the first change wrote: read again after its answer
                b.update(asRead, renamed);
            else
                b.insert(parent(QStringLiteral("{P2}"), QStringLiteral("two")));
            auto pid = service->GetConnection().NewDataset(QStringLiteral("SELECT pg_backend_pid() AS pid"));
            pid->Open();
            const QString backend = pid->FieldByName(QStringLiteral("pid")).toString();
            std::atomic<bool> gone{false};
            std::thread cutter([&] {
                if (c.cut == Cut::TimeLimit || !db.awaitLockWaits())
                    return;
                if (c.cut == Cut::ClientGone)
                    gone = true;
                else
                    db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
            });
            kestrova::test::LogCapture log;
            QByteArray answer;
            {
                const QorRequest::TClientWatchScope watch([&] { return gone.load(); });
                const QorRequest::TStatementLimitScope limit(c.cut == Cut::TimeLimit ? 1000ms : 60000ms);
                try {
                    answer = service->UpdateData(TDADataStreamer::WriteDeltas({b.delta()}));
                } catch (const std::exception &e) {
                    ADD_FAILURE() << "the delta raised " << e.what();
                }
            }
            // Read as the client reads it, outside the request whose client was let go.
            const QList<TDADelta> reply = answer.isEmpty() ? QList<TDADelta>{} : TDADataStreamer::ReadDeltas(answer);
            cutter.join();
            other->RollbackTransaction();
            ASSERT_EQ(reply.value(0).Changes.size(), 2);
            EXPECT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csFailed);
            EXPECT_EQ(reply[0].Changes[0].Message, QLatin1String(c.client));
            EXPECT_EQ(reply[0].Changes[1].Status, TDAChangeStatus::csPending) << reply[0].Changes[1].Message.toStdString();
            // A client that hung up is an everyday event, not a failure of the server.
            const QString level = c.cut == Cut::ClientGone ? QStringLiteral("Warning") : QStringLiteral("Severe");
            const QStringList logged = log.texts(level, QStringLiteral("DataAbstractService"), QStringLiteral("UpdateData"));
            ASSERT_EQ(logged.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(logged.first().startsWith(QStringLiteral("Parents: ") + QLatin1String(c.log))) << logged.first().toStdString();
            EXPECT_EQ(rows(QStringLiteral("tblParents")), 0);
            service->GetConnection().Close(); // a connection given up on serves again only when opened anew
        }
}

// Two planners save the same rows, more than one read locks, in opposite orders, while a third
// session holds one of them. Rows judged on their stored values are locked before the changes in
// one order for every delta, so the two never wait for each other in a cycle: both apply. Rows
// written by key alone are locked as the changes reach them; where that makes a cycle the
// database breaks it, and the delta it took back is refused in words with nothing of it kept.
TEST_F(UpdateData, DeltasSharingManyRowsInOppositeOrdersLockThemInOneOrder)
{
    constexpr int kRows = 300; // more than one statement of the stored rows' read takes
    auto id = [](int i) { return QStringLiteral("{R%1}").arg(i, 3, 10, QLatin1Char('0')); };
    struct Case
    {
        const char *name;
        TDAUpdateMode mode;
        int held; // the row a third session holds while the deltas start
        std::pair<int, int> first; // the rows each delta renames, from its first to its last
        std::pair<int, int> second;
        bool bothApply;
    };
    const Case cases[] = {
        // The first delta waits for the held row, its last; the second does not rename it.
        {"compared rows, locked before the changes", TDAUpdateMode::updWhereChanged, 1, {kRows, 1}, {2, kRows}, true},
        // Both wait for the held row in their middle, each holding the rows before it.
        {"rows written by key alone", TDAUpdateMode::updWhereKeyOnly, kRows / 2, {1, kRows}, {kRows, 1}, false},
    };
    QStringList values;
    for (int i = 1; i <= kRows; ++i)
        values << QStringLiteral("('%1', 'stored', 100)").arg(id(i));
    TDataAbstractService second(schema, manager);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM dbo.tblParents; INSERT INTO dbo.tblParents (PK_ParentID, ParentName, SortIndex) VALUES ") +
                values.join(QStringLiteral(", ")));
        // Each delta sets a field of its own, from the value it read: neither is stale to the other.
        auto setting = [&](std::pair<int, int> range, const QString &field, const QVariant &read, const QVariant &value) {
            DeltaBuilder b(schema, QStringLiteral("Parents"));
            for (int i = range.first;; i += range.first < range.second ? 1 : -1) {
                b.update({{QStringLiteral("PK_ParentID"), id(i)}, {field, read}}, {{field, value}});
                if (i == range.second)
                    break;
            }
            return TDADataStreamer::WriteDeltas({b.delta()});
        };
        const QByteArray first = setting(c.first, QStringLiteral("ParentName"), QStringLiteral("stored"), QStringLiteral("first"));
        const QByteArray other = setting(c.second, QStringLiteral("SortIndex"), 100, 7);
        service->BusinessProcessor(QStringLiteral("Parents")).SetUpdateMode(c.mode);
        second.BusinessProcessor(QStringLiteral("Parents")).SetUpdateMode(c.mode);

        const std::unique_ptr<IDAConnection> holder = manager.NewConnection(QStringLiteral("MSSQL"));
        holder->BeginTransaction();
        holder->NewCommand(QStringLiteral("SELECT 1 FROM tblParents WHERE PK_ParentID = '%1' FOR UPDATE").arg(id(c.held)))->Execute();
        QList<TDADelta> firstReply;
        QList<TDADelta> secondReply;
        std::atomic<bool> secondDone{false};
        std::thread firstSaves([&] { firstReply = TDADataStreamer::ReadDeltas(service->UpdateData(first)); });
        ASSERT_TRUE(db.awaitLockWaits(1)) << "the first delta meets the held row";
        std::thread secondSaves([&] {
            secondReply = TDADataStreamer::ReadDeltas(second.UpdateData(other));
            secondDone = true;
        });
        // The second delta either goes through past the held row or waits as well.
        while (!secondDone && !db.awaitLockWaits(2, std::chrono::milliseconds(10))) {
        }
        holder->RollbackTransaction();
        firstSaves.join();
        secondSaves.join();

        int applied = 0;
        const std::pair<const QList<TDADelta> *, const char *> deltas[] = {{&firstReply, "ParentName = 'first'"},
                                                                            {&secondReply, "SortIndex = 7"}};
        for (const auto &[reply, written] : deltas) {
            ASSERT_EQ(reply->size(), 1);
            const QList<TDADeltaChange> &changes = reply->first().Changes;
            const bool through = std::all_of(changes.cbegin(), changes.cend(),
                                             [](const TDADeltaChange &ch) { return ch.Status == TDAChangeStatus::csResolved; });
            applied += through ? 1 : 0;
            if (!through) {
                const auto failed = std::find_if(changes.cbegin(), changes.cend(),
                                                 [](const TDADeltaChange &ch) { return ch.Status == TDAChangeStatus::csFailed; });
                ASSERT_NE(failed, changes.cend()) << written;
                EXPECT_EQ(failed->Message, QStringLiteral("The database was busy with other changes: try again")) << written;
                EXPECT_EQ(rows(QStringLiteral("tblParents"), QLatin1String(written)), 0) << "nothing of the delta refused stays";
            } else {
                EXPECT_EQ(rows(QStringLiteral("tblParents"), QLatin1String(written)), reply->first().Changes.size());
            }
        }
        EXPECT_EQ(applied, c.bothApply ? 2 : 1);
    }
}

TEST_F(UpdateData, AFailureInALaterTableUndoesEarlierTables)
{
    DeltaBuilder parents(schema, QStringLiteral("Parents"));
    parents.insert(parent(QStringLiteral("{P}"), QStringLiteral("p")));
    DeltaBuilder children(schema, QStringLiteral("Children"));
    children.insert({{QStringLiteral("PK_ChildID"), QStringLiteral("{C}")}, {QStringLiteral("F_ParentID"), QStringLiteral("{MISSING}")}});
    const auto reply = apply({parents.delta(), children.delta()});
    EXPECT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csPending);
    EXPECT_EQ(reply[1].Changes[0].Status, TDAChangeStatus::csFailed);
    EXPECT_EQ(rows(QStringLiteral("tblParents")), 0);
}

TEST_F(UpdateData, ParentAndChildApplyInTheOrderGiven)
{
    DeltaBuilder parents(schema, QStringLiteral("Parents"));
    parents.insert(parent(QStringLiteral("{P}"), QStringLiteral("p")));
    DeltaBuilder children(schema, QStringLiteral("Children"));
    children.insert({{QStringLiteral("PK_ChildID"), QStringLiteral("{C}")}, {QStringLiteral("F_ParentID"), QStringLiteral("{P}")}});
    const auto reply = apply({parents.delta(), children.delta()});
    EXPECT_EQ(reply[1].Changes[0].Status, TDAChangeStatus::csResolved) << reply[1].Changes[0].Message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("tblChildren"), QStringLiteral("F_ParentID = '{P}'")), 1);
}

TEST_F(UpdateData, ValuesTheServerSetComeBack)
{
    service->BusinessProcessor(QStringLiteral("Parents")).OnBeforeProcessDelta = [](TDABusinessProcessor &p, TDADeltaChange &c) {
        if (c.ChangeType == TDAChangeType::ctInsert)
            p.SetNewValue(c, QStringLiteral("ParentName"), p.GetNewValue(c, QStringLiteral("ParentName")).toString().toUpper());
    };
    DeltaBuilder parents(schema, QStringLiteral("Parents"));
    parents.insert(parent(QStringLiteral("{P}"), QStringLiteral("anna")));
    DeltaBuilder children(schema, QStringLiteral("Children"));
    children.insert({{QStringLiteral("PK_ChildID"), QStringLiteral("{C}")}, {QStringLiteral("F_ParentID"), QStringLiteral("{P}")}});
    const auto reply = apply({parents.delta(), children.delta()});
    EXPECT_EQ(replyValue(reply[0], 0, QStringLiteral("ParentName")), QVariant(QStringLiteral("ANNA")));
    EXPECT_EQ(replyValue(reply[0], 0, QStringLiteral("SortIndex")), QVariant(100));
    EXPECT_EQ(replyValue(reply[0], 0, QStringLiteral("Active")), QVariant(true));
    EXPECT_EQ(replyValue(reply[0], 0, QStringLiteral("PK_ParentID")), QVariant(QStringLiteral("<absent>")));
    EXPECT_EQ(replyValue(reply[1], 0, QStringLiteral("Serial")), QVariant(1));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ParentName FROM dbo.tblParents")), QStringLiteral("ANNA"));
}

TEST_F(UpdateData, ARowChangedByAnotherUserFailsTheUpdate)
{
    DeltaBuilder b(schema, QStringLiteral("Parents"));
    b.update(key(QStringLiteral("PK_ParentID"), QStringLiteral("{NOBODY}")), {{QStringLiteral("ParentName"), QStringLiteral("x")}});
    const auto reply = apply({b.delta()});
    EXPECT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csFailed);
    EXPECT_TRUE(reply[0].Changes[0].Message.contains(QStringLiteral("another user")));
}

TEST_F(UpdateData, AnErrorHandlerMayDropOneChangeAndKeepTheRest)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{DUP}', 'dup')"));
    int errors = 0;
    service->BusinessProcessor(QStringLiteral("Parents")).SetDropFailedChanges(true);
    service->BusinessProcessor(QStringLiteral("Parents")).OnProcessError =
        [&](TDABusinessProcessor &, TDADeltaChange &, const EDAException &, bool &canContinue) {
            ++errors;
            canContinue = true;
        };
    DeltaBuilder b(schema, QStringLiteral("Parents"));
    b.insert(parent(QStringLiteral("{DUP}"), QStringLiteral("again"))).insert(parent(QStringLiteral("{NEW}"), QStringLiteral("new")));
    const auto reply = apply({b.delta()});
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csFailed);
    EXPECT_EQ(reply[0].Changes[1].Status, TDAChangeStatus::csResolved);
    EXPECT_EQ(rows(QStringLiteral("tblParents")), 2);
}

// What a named command wrote comes back to the client, whether the command gives its row back
// itself or the row is read again after the delta, with changes sent ahead or each alone.
TEST_F(UpdateData, ANamedCommandWritesInsteadOfTheGeneratedStatementAndItsValuesComeBack)
{
    struct Case
    {
        const char *command;
        bool update;
        const char *name; // the value that comes back
    };
    const Case cases[] = {
        {"InsertChildLogged", false, "Ben (logged)"},
        {"InsertChildLoggedLater", false, "Ben (logged)"},
        {"RenameChild", true, "Ben (renamed)"},
        {"RenameSiblings", true, "Ben (renamed)"},
    };
    for (const bool alone : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.command) + (alone ? ", each change alone" : ", sent ahead"));
            db.exec(QStringLiteral("DELETE FROM dbo.tblChildren; DELETE FROM dbo.tblParents"));
            db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{P}', 'p')"));
            TDABusinessProcessor &processor = service->BusinessProcessor(QStringLiteral("Children"));
            processor.SetDropFailedChanges(alone);
            processor.SetInsertCommandName(c.update ? QString() : QString::fromLatin1(c.command));
            processor.SetUpdateCommandName(c.update ? QString::fromLatin1(c.command) : QString());
            DeltaBuilder b(schema, QStringLiteral("Children"));
            if (c.update) {
                db.exec(QStringLiteral("INSERT INTO dbo.tblChildren (PK_ChildID, F_ParentID, ChildName) VALUES ('{D}', '{P}', 'd'), "
                                       "('{C}', '{P}', 'c')"));
                b.update(key(QStringLiteral("PK_ChildID"), QStringLiteral("{C}")), {{QStringLiteral("ChildName"), QStringLiteral("Ben")}});
            } else {
                b.insert({{QStringLiteral("PK_ChildID"), QStringLiteral("{C}")}, {QStringLiteral("F_ParentID"), QStringLiteral("{P}")},
                          {QStringLiteral("ChildName"), QStringLiteral("Ben")}});
            }
            const auto reply = apply({b.delta()});
            ASSERT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csResolved) << reply[0].Changes[0].Message.toStdString();
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT ChildName FROM dbo.tblChildren WHERE PK_ChildID = '{C}'")), QLatin1String(c.name));
            EXPECT_EQ(replyValue(reply[0], 0, QStringLiteral("ChildName")), QVariant(QString::fromLatin1(c.name)));
            // The serial the database drew or the command moved on.
            EXPECT_EQ(replyValue(reply[0], 0, QStringLiteral("Serial")).toString(),
                      db.scalar(QStringLiteral("SELECT Serial FROM dbo.tblChildren WHERE PK_ChildID = '{C}'")));
        }
}

TEST_F(UpdateData, ReadOnlyFieldsAreNeverWritten)
{
    DeltaBuilder b(schema, QStringLiteral("Parents"));
    QVariantMap values = parent(QStringLiteral("{P}"), QStringLiteral("p"));
    values.insert(QStringLiteral("ChildCount"), 5);
    b.insert(values);
    const auto reply = apply({b.delta()});
    EXPECT_EQ(reply[0].Changes[0].Status, TDAChangeStatus::csResolved) << reply[0].Changes[0].Message.toStdString();
}

TEST_F(UpdateData, DeltasNamingUnknownDatasetsOrFieldsAreRefusedWholesale)
{
    TDADelta bad{QStringLiteral("tblUsers"), {}, {}};
    EXPECT_THROW(service->UpdateData(TDADataStreamer::WriteDeltas({bad})), EDAException);
    TDADelta badField{QStringLiteral("Parents"), {TDAField{QStringLiteral("LogonPassword"), TDADataType::datString, 0, false, false, false, {}, {}}}, {}};
    badField.Changes << TDADeltaChange(1, TDAChangeType::ctInsert, 1);
    EXPECT_THROW(service->UpdateData(TDADataStreamer::WriteDeltas({badField})), EDAException);
    EXPECT_THROW(service->UpdateData(QByteArray("garbage")), EDAException);
    EXPECT_FALSE(service->GetConnection().GetInTransaction());
}
