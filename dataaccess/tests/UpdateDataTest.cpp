// UpdateData: deltas written in one transaction, all or nothing, with server values back.
#include "DataServiceFixture.h"

#include "dataaccess/DAException.h"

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
