// The data service's reading operations, commands and refusals.
#include "DataServiceFixture.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDAWhere.h"
#include "foundation/MemoryBudget.h"
#include "foundation/QorDateTime.h"

#include <QDateTime>

#include <functional>

TEST_F(DataServiceFixture, GetDataReturnsFieldsInTheSchemasSpelling)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents VALUES ('{P1}', 'Anna', 2, 1, '2024-05-06 07:08:09.010', '\\x0001')"));
    const TDATableData t = fetch(QStringLiteral("parents"));
    EXPECT_EQ(t.Name, QStringLiteral("Parents"));
    ASSERT_EQ(t.Fields.size(), 7);
    EXPECT_EQ(t.Fields[0].Name, QStringLiteral("PK_ParentID"));
    EXPECT_EQ(t.Fields[6].Name, QStringLiteral("ChildCount"));
    ASSERT_EQ(t.Rows.size(), 1);
    EXPECT_EQ(t.Rows[0][1], QVariant(QStringLiteral("Anna")));
    EXPECT_EQ(t.Rows[0][3], QVariant(true));
    EXPECT_EQ(t.Rows[0][4].toDateTime(), WallClock(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
    EXPECT_EQ(t.Rows[0][5].toByteArray(), QByteArray("\0\1", 2));
    EXPECT_EQ(t.Rows[0][6], QVariant(0));
}

TEST_F(DataServiceFixture, GetDataBindsParametersAndWhereTermsAndHonoursLimits)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{P1}', 'a'), ('{P2}', 'b');"
                           "INSERT INTO dbo.tblChildren (PK_ChildID, F_ParentID, ChildName) VALUES "
                           "('{C1}', '{P1}', 'x'), ('{C2}', '{P1}', 'y'), ('{C3}', '{P2}', 'z')"));
    TableRequestInfoV5 info;
    info.Parameters << DataParameter{QStringLiteral("parentid"), QStringLiteral("{P1}")};
    EXPECT_EQ(fetch(QStringLiteral("Children"), info).Rows.size(), 2);

    TDAWhere where;
    where.AddCondition(QStringLiteral("childname"), TDAWhereOperator::woEqual, QStringLiteral("Y"));
    TableRequestInfoV5 filtered;
    filtered.WhereClause = where.ToXml();
    const TDATableData t = fetch(QStringLiteral("Children"), filtered);
    ASSERT_EQ(t.Rows.size(), 1);
    EXPECT_EQ(t.Rows[0][0], QVariant(QStringLiteral("{C2}")));

    TableRequestInfoV5 limited;
    limited.MaxRecords = 1;
    limited.Sorting = ColumnSorting{QStringLiteral("PK_ChildID"), ColumnSortDirection::Descending};
    const TDATableData last = fetch(QStringLiteral("Children"), limited);
    ASSERT_EQ(last.Rows.size(), 1);
    EXPECT_EQ(last.Rows[0][0], QVariant(QStringLiteral("{C3}")));
}

TEST_F(DataServiceFixture, SeveralTablesComeInOneStreamInTheOrderAsked)
{
    const auto tables = TDADataStreamer::ReadDatasets(service->GetData({QStringLiteral("Children"), QStringLiteral("Parents")}, {}));
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].Name, QStringLiteral("Children"));
    EXPECT_EQ(tables[1].Name, QStringLiteral("Parents"));
}

TEST_F(DataServiceFixture, NamesOutsideTheSchemaAreRefused)
{
    EXPECT_THROW(service->GetData({QStringLiteral("tblParents")}, {}), EDAException);
    EXPECT_THROW(service->ExecuteCommand(QStringLiteral("DropEverything"), {}), EDAException);
    EXPECT_THROW(service->GetTableSchema({QStringLiteral("tblUsers")}), EDAException);
    TableRequestInfoV5 info;
    info.Parameters << DataParameter{QStringLiteral("NotAParam"), 1};
    EXPECT_THROW(service->GetData({QStringLiteral("Children")}, {info}), EDAException);
}

TEST_F(DataServiceFixture, ClientSQLIsRefused)
{
    EXPECT_FALSE(service->GetAllowExecuteSQL());
    EXPECT_THROW(service->SQLGetData(QStringLiteral("SELECT * FROM tblParents"), true, -1), EDAException);
    EXPECT_THROW(service->SQLExecuteCommand(QStringLiteral("DELETE FROM tblParents")), EDAException);
    TableRequestInfoV5 info;
    info.UserFilter = QStringLiteral("1=1");
    EXPECT_THROW(service->GetData({QStringLiteral("Parents")}, {info}), EDAException);
}

TEST_F(DataServiceFixture, ExecuteCommandBindsValuesAndCountsRows)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{P1}', 'a')"));
    const int n = service->ExecuteCommand(QStringLiteral("renameparent"),
                                          {DataParameter{QStringLiteral("ID"), QStringLiteral("{P1}")},
                                           DataParameter{QStringLiteral("NewName"), QStringLiteral("O'Brien; DROP TABLE x")}});
    EXPECT_EQ(n, 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ParentName FROM dbo.tblParents")), QStringLiteral("O'Brien; DROP TABLE x"));
}

TEST_F(DataServiceFixture, ExecuteCommandExReturnsOutputParameters)
{
    db.exec(QStringLiteral("INSERT INTO dbo.tblParents (PK_ParentID, ParentName) VALUES ('{P1}', 'Alpha'), ('{P2}', 'alpine'), ('{P3}', 'Beta')"));
    DataParameterArray out;
    service->ExecuteCommandEx(QStringLiteral("CountParents"), {DataParameter{QStringLiteral("Pattern"), QStringLiteral("AL%")}}, out);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].Name, QStringLiteral("Total"));
    EXPECT_EQ(out[0].Value.toInt(), 2);
}

TEST_F(DataServiceFixture, SchemaDescriptionsNameWhatWasAsked)
{
    const QString table = service->GetTableSchema({QStringLiteral("Children")});
    EXPECT_TRUE(table.contains(QStringLiteral("PK_ChildID")));
    EXPECT_FALSE(table.contains(QStringLiteral("PK_ParentID")));
    EXPECT_TRUE(service->GetCommandSchema({QStringLiteral("CountParents")}).contains(QStringLiteral("Direction=\"Out\"")));
    EXPECT_TRUE(service->GetSchema(QString()).contains(QStringLiteral("RenameParent")));
    EXPECT_TRUE(service->GetDatasetScripts(QStringLiteral("Parents,Children")).contains(QStringLiteral("Dataset=\"Children\"")));
}

namespace {

// Numbers and MoreNumbers: count rows of a text of the width given, at most maxRecords of them.
TableRequestInfoV5 Numbers(int count, int width = 1, int maxRecords = -1)
{
    TableRequestInfoV5 info;
    info.Parameters << DataParameter{QStringLiteral("Count"), count} << DataParameter{QStringLiteral("Width"), width};
    info.MaxRecords = maxRecords;
    return info;
}

// What one request of the server gets: the rows of each table, or "refused: " and the reason.
QString Served(const std::function<QList<TDATableData>()> &call)
{
    const ProcessMemory::TRequestScope request;
    try {
        QStringList rows;
        for (const TDATableData &table : call())
            rows << QString::number(table.Rows.size());
        return rows.join(QLatin1Char(' ')) + QStringLiteral(" rows");
    } catch (const EDAException &e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

// What the reply budget has left but `left`, held as other requests would hold it.
class OtherReplies
{
public:
    explicit OtherReplies(std::size_t left)
        : m_held(ReplyDataBudget().Capacity() - ReplyDataBudget().InUse() - left)
    {
        EXPECT_TRUE(ReplyDataBudget().TryTake(m_held));
    }
    ~OtherReplies() { ReplyDataBudget().Give(m_held); }

private:
    const std::size_t m_held;
};

const QString kTooLarge = ReplyMemory::RefusalText(ReplyMemory::TTake::TooLarge);
const QString kBusy = ReplyMemory::RefusalText(ReplyMemory::TTake::Busy);

} // namespace

// A read is refused for what its rows take as they arrive, never for the planner's guess: a
// guess far beyond what one request may take is read when the rows fit, and rows the planner
// thought few are refused once they pass the share, without the rest being read; a dataset
// named twice is refused as a field named twice is.
TEST_F(DataServiceFixture, AReadIsRefusedForWhatItsRowsTakeAsTheyArriveNotForAnEstimate)
{
    const auto guessedBytes = [&](const QString &name, const TableRequestInfoV5 &info) {
        const TDASchemaDataset &dataset = schema.DatasetByName(name);
        auto statement = service->GetConnection().NewDataset(dataset.StatementFor(QStringLiteral("MSSQL")));
        for (const DataParameter &p : info.Parameters)
            statement->ParamByName(p.Name).Value = p.Value;
        double rows = 0;
        double rowBytes = 0;
        EXPECT_TRUE(statement->Estimate(rows, rowBytes));
        return rows * rowBytes;
    };
    TableRequestInfoV5 guessed;
    guessed.Parameters << DataParameter{QStringLiteral("Rows"), 3000} << DataParameter{QStringLiteral("Width"), 100};
    ASSERT_GT(guessedBytes(QStringLiteral("Guessed"), guessed), double(ReplyMemory::kMaxShare)) << "the planner's guess";
    ASSERT_LT(guessedBytes(QStringLiteral("Numbers"), Numbers(300000, 1000)), double(ReplyMemory::kMaxShare) / 4) << "the planner's guess";

    const struct
    {
        const char *what;
        QStringList names;
        QList<TableRequestInfoV5> infos;
        QString answer;
        int rowsRead; // -1: some, but not all asked
    } cases[] = {
        {"rows guessed beyond the share that fit it", {"Guessed"}, {guessed}, "3000 rows", 0},
        {"rows guessed narrow that pass the share", {"Numbers"}, {Numbers(300000, 1000)}, "refused: " + kTooLarge, -1},
        {"two datasets that pass the share together", {"Numbers", "MoreNumbers"}, {Numbers(150000, 1000), Numbers(150000, 1000)}, "refused: " + kTooLarge, -1},
        {"the two cut to five rows each", {"Numbers", "MoreNumbers"}, {Numbers(4000000, 1, 5), Numbers(4000000, 1, 5)}, "5 5 rows", 10},
        {"a dataset named twice", {"Numbers", "NUMBERS"}, {Numbers(10), Numbers(10)}, "refused: Dataset \"NUMBERS\" is named more than once; name each once", 0},
        {"a hundred rows", {"Numbers", "Parents"}, {Numbers(100)}, "100 0 rows", 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t held = ReplyDataBudget().InUse();
        const int before = numbersRead();
        EXPECT_EQ(Served([&] { return TDADataStreamer::ReadDatasets(service->GetData(c.names, c.infos)); }), c.answer);
        const int read = numbersRead() - before;
        if (c.rowsRead >= 0) {
            EXPECT_EQ(read, c.rowsRead);
        } else {
            int asked = 0;
            for (const TableRequestInfoV5 &info : c.infos)
                asked += info.Parameters.first().Value.toInt();
            EXPECT_GT(read, 0);
            EXPECT_LT(read, asked) << "the rest was not read";
        }
        EXPECT_EQ(ReplyDataBudget().InUse(), held) << "the request gave back what it took";
    }
}

// Every generic operation that takes a list of names refuses one that names a dataset or a
// command twice (a reply would carry it as often), and answers the same list without the repeat.
TEST_F(DataServiceFixture, EveryListOfNamesNamesEachOnce)
{
    const struct
    {
        const char *operation;
        std::function<void(bool repeated)> call;
        QString repeated;
    } cases[] = {
        {"GetData", [&](bool r) { service->GetData({QStringLiteral("Children"), r ? QStringLiteral("children") : QStringLiteral("Parents")}, {}); }, "Dataset \"children\""},
        {"GetTableSchema", [&](bool r) { service->GetTableSchema({QStringLiteral("Parents"), r ? QStringLiteral("Parents") : QStringLiteral("Children")}); }, "Dataset \"Parents\""},
        {"GetCommandSchema", [&](bool r) { service->GetCommandSchema({QStringLiteral("RenameParent"), r ? QStringLiteral("renameparent") : QStringLiteral("CountParents")}); }, "Command \"renameparent\""},
        {"GetSchema", [&](bool r) { service->GetSchema(r ? QStringLiteral("Parents, PARENTS") : QStringLiteral("Parents, RenameParent")); }, "Dataset or command \"PARENTS\""},
        {"GetDatasetScripts", [&](bool r) { service->GetDatasetScripts(r ? QStringLiteral("Children,CHILDREN") : QStringLiteral("Children,Parents")); }, "Dataset \"CHILDREN\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.call(true);
            ADD_FAILURE() << "a repeated name was answered";
        } catch (const EDAException &e) {
            EXPECT_EQ(e.Message(), c.repeated + QStringLiteral(" is named more than once; name each once"));
        }
        EXPECT_NO_THROW(c.call(false));
    }
}

// Replies being built share one budget with every other request's: a read or a stream that
// cannot get its share is refused in the budget's plain words as it grows, and gives back what it
// took; with the budget free the same is served.
TEST_F(DataServiceFixture, ReadsAndStreamsThatCannotGetTheirShareOfTheReplyBudgetAreRefused)
{
    const struct
    {
        const char *what;
        std::function<QList<TDATableData>()> call;
        int rows;
    } cases[] = {
        {"a stream of wide rows", [&] { return TDADataStreamer::ReadDatasets(service->GetData({QStringLiteral("Numbers")}, {Numbers(2000, 1000)})); }, 2000},
        {"rows read whole", [&] { return QList<TDATableData>{service->ReadDataset(QStringLiteral("Numbers"), Numbers(2000, 1000))}; }, 2000},
        {"many narrow rows read whole", [&] { return QList<TDATableData>{service->ReadDataset(QStringLiteral("Numbers"), Numbers(40000))}; }, 40000},
        {"a stream of many narrow rows", [&] { return TDADataStreamer::ReadDatasets(service->GetData({QStringLiteral("Numbers")}, {Numbers(40000)})); }, 40000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            const OtherReplies others(512 * 1024);
            const std::size_t held = ReplyDataBudget().InUse();
            const int before = numbersRead();
            EXPECT_EQ(Served(c.call), "refused: " + kBusy);
            const int read = numbersRead() - before;
            EXPECT_GT(read, 0) << "refused as its rows came";
            EXPECT_LT(read, c.rows) << "not after all were read";
            EXPECT_EQ(ReplyDataBudget().InUse(), held) << "a refused request gives back what it took";
        }
        EXPECT_EQ(Served(c.call), QStringLiteral("%1 rows").arg(c.rows));
    }
}
