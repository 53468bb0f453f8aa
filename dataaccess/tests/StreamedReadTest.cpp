// GetData streams rows from the driver straight into the stream: what it sends must be exactly
// what the rows ReadDataset gives encode to, for every type and conversion, and a read that
// fails halfway must leave the connection ready for the next.
#include "dataaccess/DAException.h"
#include "dataaccess/TDAConnectionManager.h"
#include "dataaccess/TDataAbstractService.h"
#include "foundation/QorDateTime.h"
#include "pgdriver/uDAADODriver.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const char *const kSchema = R"(<Schema Name="Streamed">
  <Dataset Name="Kinds" Table="tblKinds">
    <Field Name="ID" Type="Integer" Key="true"/>
    <Field Name="Name" Type="String"/>
    <Field Name="Note" Type="String" Size="20"/>
    <Field Name="Flag" Type="Boolean"/>
    <Field Name="Truth" Type="Boolean"/>
    <Field Name="Big" Type="LargeInt"/>
    <Field Name="Ratio" Type="Float"/>
    <Field Name="Amount" Type="Currency"/>
    <Field Name="Price" Type="Currency"/>
    <Field Name="Stamp" Type="DateTime"/>
    <Field Name="StampTz" Type="DateTime"/>
    <Field Name="Day" Type="DateTime"/>
    <Field Name="Clock" Type="DateTime"/>
    <Field Name="Raw" Type="Blob"/>
    <Field Name="Uid" Type="Guid"/>
    <Field Name="NumberText" Type="Integer"/>
    <Statement>SELECT * FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="Crossed">
    <Field Name="Small" Type="Integer"/>
    <Field Name="Label" Type="String"/>
    <Field Name="Count" Type="Integer"/>
    <Field Name="Moment" Type="DateTime"/>
    <Field Name="Anything" Type="Memo"/>
    <Statement>SELECT ID::bigint AS Small, ID AS Label, Truth AS Count, Stamp::text AS Moment, Big AS Anything FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="Twice">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Name" Type="String"/>
    <Statement>SELECT 1; SELECT ID, Name FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="From">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Name" Type="String"/>
    <Param Name="MinID" Type="Integer"/>
    <Statement>SELECT ID, Name FROM tblKinds WHERE ID &gt;= :MinID ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="Infinite">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Stamp" Type="DateTime"/>
    <Statement>SELECT ID, CASE WHEN ID = 3 THEN 'infinity'::timestamp ELSE Stamp END AS Stamp FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="Dividing">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Share" Type="Integer"/>
    <Statement>SELECT ID, 10 / (3 - ID) AS Share FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="Unconvertible">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Name" Type="Integer"/>
    <Statement>SELECT ID, Name FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
  <Dataset Name="Many">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Name" Type="String"/>
    <Field Name="Ratio" Type="Float"/>
    <Field Name="Stamp" Type="DateTime"/>
    <Field Name="Big" Type="LargeInt"/>
    <Field Name="Flag" Type="Boolean"/>
    <Param Name="Count" Type="Integer"/>
    <Statement>SELECT g AS ID, CASE WHEN g % 7 = 0 THEN NULL ELSE 'Row ' || g || ' ü' END AS Name, g * -1.25e-3 AS Ratio,
      timestamp '1899-12-29 23:00:00' + g * interval '1 day 1 second 1 millisecond' AS Stamp, g::bigint * 1000000007 AS Big,
      (g % 2)::smallint AS Flag FROM generate_series(1, :Count) g ORDER BY g</Statement>
  </Dataset>
  <Dataset Name="LateDividing">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Share" Type="Integer"/>
    <Statement>SELECT g AS ID, 10 / (9000 - g) AS Share FROM generate_series(1, 10000) g ORDER BY g</Statement>
  </Dataset>
  <Dataset Name="LateUnconvertible">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Share" Type="Integer"/>
    <Statement>SELECT g AS ID, CASE WHEN g = 9000 THEN 'many' ELSE g::text END AS Share FROM generate_series(1, 10000) g ORDER BY g</Statement>
  </Dataset>
  <Dataset Name="Missing">
    <Field Name="ID" Type="Integer"/>
    <Field Name="Absent" Type="Integer"/>
    <Statement>SELECT ID FROM tblKinds ORDER BY ID</Statement>
  </Dataset>
</Schema>)";

class StreamedRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!db.available())
            GTEST_SKIP();
        db.exec(QStringLiteral(
            "CREATE TABLE dbo.tblKinds (ID integer PRIMARY KEY, Name citext, Note varchar(20), Flag smallint, Truth boolean, "
            "Big bigint, Ratio real, Amount numeric(19,4), Price money, Stamp timestamp, StampTz timestamptz, Day date, "
            "Clock time, Raw bytea, Uid uuid, NumberText citext);"
            "INSERT INTO dbo.tblKinds VALUES "
            "(1, 'Anna', 'plain', 1, true, 9000000000, 1.5, 12.3456, 7.25, '2024-03-31 02:30:00.123', "
            " '2024-03-31 02:30:00+00', '2024-03-31', '13:14:15.5', '\\x00ff', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '42'),"
            "(2, 'Zoë 🎉 über', 'ça', 2, false, -1, -0.25, 0, -3, '0001-01-01 00:00:00', '9999-12-31 23:59:59.999+00', "
            " '1899-12-30', '00:00:00', '', '00000000-0000-0000-0000-000000000000', ' -7 '),"
            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(4, '', '', 0, true, 0, 1e30, -0.0001, 0, '2000-02-29 23:59:59.999', NULL, NULL, '23:59:59', '\\x', NULL, '0'),"
            // The edges of each reading: fractions of seconds, the first and last years, the
            // epoch's eve, the ends of the integer ranges, exponents, long decimals, NaN and infinities.
            "(5, 'Ünïcode ✓', 'x', -1, false, -9223372036854775808, 'NaN', 'NaN', -92233720368547758.08, '0001-01-01 00:00:00.5', "
            " '1899-12-29 23:59:59.999999+00', '9999-12-31', '23:59:59.999999', '\\x0102', NULL, '-2147483648'),"
            "(6, 'a', 'b', 32767, true, 9223372036854775807, '-Infinity', -123456789012345.6789, 0.01, '1899-12-30 12:00:00.123456', "
            " '2000-01-01 00:00:00.001+00', '0001-01-01', '00:00:00.001', NULL, NULL, '2147483647'),"
            "(7, 'b', 'c', -32768, false, -1234567890123, 'Infinity', 123456789012345.6789, 0, '9999-12-31 23:59:59.999999', "
            " '1970-01-01 00:00:00+00', '1900-03-01', '12:00:00.5', NULL, NULL, '-0'),"
            "(8, 'c', 'd', 1, true, 1, 1.1754944e-38, 0.0001, 0, '1899-12-29 18:00:00.0625', NULL, '1899-12-29', NULL, NULL, NULL, '3'),"
            "(9, 'd', 'e', 1, true, -1, -3.4e+38, -0.0000, 0, '1899-12-30 00:00:00.000999', NULL, '2024-02-29', NULL, NULL, NULL, '5'),"
            "(10, 'e', 'f', 1, true, 1, -1.5e-07, 99999999999999.9999, 0, '2024-12-31 23:59:59.9995', NULL, NULL, NULL, NULL, NULL, '7'),"
            "(11, 'f', 'g', 1, true, 1, 0.000123, -0.5, 0, '1753-01-01 00:00:01', NULL, NULL, NULL, NULL, NULL, '8'),"
            "(12, 'g', 'h', 1, true, 1, -0, 1e-4, 0, '2100-02-28 00:00:00.1', NULL, NULL, NULL, NULL, NULL, '9')"));
        schema.LoadFromXml(kSchema, QStringLiteral("streamed test schema"));
        manager.AddConnection(QStringLiteral("MSSQL"), db.connectionString(), true);
        service = std::make_unique<TDataAbstractService>(schema, manager);
    }

    // What GetData sends must be byte for byte the encoding of the rows ReadDataset gives.
    void expectSameAsRead(const QStringList &names, const QList<TableRequestInfoV5> &infos = {})
    {
        QList<TDATableData> read;
        for (int i = 0; i < names.size(); ++i)
            read << service->ReadDataset(names[i], infos.value(i));
        EXPECT_EQ(service->GetData(names, infos), TDADataStreamer::WriteDatasets(read)) << names.join(QLatin1Char(',')).toStdString();
    }

    TDAADODriver registration;
    kestrova::test::TestDatabase db;
    TDASchema schema;
    TDAConnectionManager manager;
    std::unique_ptr<TDataAbstractService> service;
};

TEST_F(StreamedRead, EveryTypeAndConversionStreamsAsTheReadRowsEncode)
{
    TableRequestInfoV5 picked;
    // Each field once, in another order and case than the schema's (a list that repeats one is refused).
    picked.DynamicSelectFieldNames = {QStringLiteral("uid"), QStringLiteral("ID"), QStringLiteral("Clock")};
    TableRequestInfoV5 none;
    none.MaxRecords = 0;
    TableRequestInfoV5 from;
    from.Parameters << DataParameter{QStringLiteral("MinID"), 2};
    TableRequestInfoV5 sorted;
    sorted.Sorting = ColumnSorting{QStringLiteral("Name"), ColumnSortDirection::Descending};

    const struct
    {
        QStringList names;
        QList<TableRequestInfoV5> infos;
    } cases[] = {
        {{QStringLiteral("Kinds")}, {}},
        {{QStringLiteral("Kinds")}, {picked}},
        {{QStringLiteral("Kinds")}, {none}},
        {{QStringLiteral("Kinds")}, {sorted}},
        {{QStringLiteral("Crossed")}, {}},
        {{QStringLiteral("Twice")}, {}},
        {{QStringLiteral("From")}, {from}},
        {{QStringLiteral("Crossed"), QStringLiteral("Kinds"), QStringLiteral("Twice")}, {}},
    };
    for (const auto &c : cases)
        expectSameAsRead(c.names, c.infos);

    const TDATableData kinds = TDADataStreamer::ReadDatasets(service->GetData({QStringLiteral("Kinds")}, {})).value(0);
    ASSERT_EQ(kinds.Rows.size(), 12);
    EXPECT_EQ(kinds.Rows[1][1], QVariant(QStringLiteral("Zoë 🎉 über")));
    EXPECT_EQ(kinds.Rows[1][3], QVariant(true)); // any number but 0 is true
    EXPECT_EQ(kinds.Rows[1][15], QVariant(-7));
    EXPECT_EQ(kinds.Rows[0][14], QVariant(QStringLiteral("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}")));
    EXPECT_FALSE(kinds.Rows[2][1].isValid());
    EXPECT_EQ(kinds.Rows[4][5], QVariant(std::numeric_limits<qlonglong>::min()));
    EXPECT_EQ(kinds.Rows[4][9], QVariant(WallClock(QDate(1, 1, 1), QTime(0, 0, 0, 500))));
    EXPECT_EQ(kinds.Rows[5][15], QVariant(2147483647));
    EXPECT_EQ(kinds.Rows[6][9], QVariant(WallClock(QDate(9999, 12, 31), QTime(23, 59, 59, 999))));
    EXPECT_EQ(kinds.Rows[7][9], QVariant(WallClock(QDate(1899, 12, 29), QTime(18, 0, 0, 62))));
    EXPECT_EQ(kinds.Rows[9][6], QVariant(-1.5e-07));
    EXPECT_EQ(kinds.Rows[11][9], QVariant(WallClock(QDate(2100, 2, 28), QTime(0, 0, 0, 100))));
}

// Rows read in batches come as they would one by one, whatever the count: none, fewer than a
// batch, exactly the batches asked for, and many; the read leaves no transaction open.
TEST_F(StreamedRead, RowsReadInBatchesStreamAsTheReadRowsEncode)
{
    for (const int count : {0, 1, 127, 128, 384, 10000, 25000}) {
        TableRequestInfoV5 info;
        info.Parameters << DataParameter{QStringLiteral("Count"), count};
        expectSameAsRead({QStringLiteral("Many")}, {info});
        EXPECT_FALSE(service->GetConnection().GetInTransaction()) << count;
        const TDATableData many = TDADataStreamer::ReadDatasets(service->GetData({QStringLiteral("Many")}, {info})).value(0);
        ASSERT_EQ(many.Rows.size(), count);
        if (count > 0) {
            EXPECT_EQ(many.Rows.last()[0], QVariant(count));
        }
    }
}

TEST_F(StreamedRead, AReadFailingHalfwayLeavesTheConnectionReady)
{
    const QByteArray whole = service->GetData({QStringLiteral("Kinds")}, {});
    for (const char *name : {"Infinite", "Dividing", "Unconvertible", "Missing", "LateDividing", "LateUnconvertible"}) {
        // The failing read comes second, after a table already in the stream.
        EXPECT_THROW(service->GetData({QStringLiteral("Kinds"), QString::fromLatin1(name)}, {}), EDAException) << name;
        EXPECT_FALSE(service->GetConnection().GetInTransaction()) << name;
        EXPECT_EQ(service->GetData({QStringLiteral("Kinds")}, {}), whole) << name;
    }
    // Inside a transaction, too: after the failure the connection still takes statements.
    service->GetConnection().BeginTransaction();
    EXPECT_THROW(service->GetData({QStringLiteral("Unconvertible")}, {}), EDAException);
    EXPECT_EQ(service->GetData({QStringLiteral("Kinds")}, {}), whole);
    service->GetConnection().RollbackTransaction();
}

} // namespace
