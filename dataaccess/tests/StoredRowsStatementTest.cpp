// The read of a delta's stored rows: one key (its NULL parts matched with IS NULL), many keys in one
// bound list, a key of several fields, the locking form that takes many rows in the order given,
// and the read through the dataset's own statement. Every text's parameters, as the data layer's
// own reader finds them, are the values in order, each bound once.
#include "dataaccess/DASQLParams.h"
#include "dataaccess/TDAStoredRowsStatement.h"

#include <gtest/gtest.h>

namespace {

TDAField Field(const char *name, TDADataType type, bool key)
{
    TDAField f;
    f.Name = QLatin1String(name);
    f.DataType = type;
    f.InPrimaryKey = key;
    return f;
}

// One key field, or a key of two (the second after a field that is none).
TDASchemaDataset Dataset(bool composite)
{
    TDASchemaDataset d;
    d.Name = QStringLiteral("Rows");
    d.TableName = QStringLiteral("tblRows");
    d.Fields = {Field("APPID", TDADataType::datString, composite), Field("Name", TDADataType::datString, false),
                Field("ID", TDADataType::datGuid, true)};
    return d;
}

enum class TForm { Table, Locked, Statement };

struct TCase
{
    const char *Name;
    bool Composite;
    QList<QVariantList> Keys;
    TForm Form;
    const char *SQL;
    QVariantList Values;
    QList<TDADataType> Types;
};

class StoredRowsStatement : public testing::TestWithParam<TCase>
{
};

TEST_P(StoredRowsStatement, BindsEveryKeyValueOnceInOrder)
{
    const TCase &c = GetParam();
    const TDAStoredRowsStatement statement(Dataset(c.Composite), c.Keys);
    const QStringList columns = {QStringLiteral("ID"), QStringLiteral("Name")};
    const QString sql = c.Form == TForm::Statement ? statement.FromStatement(QStringLiteral("SELECT ID, Name FROM tblRows WHERE Name <> ''"))
                                                   : statement.FromTable(columns, c.Form == TForm::Locked);
    EXPECT_EQ(sql.toStdString(), c.SQL);
    EXPECT_EQ(statement.Values(), c.Values);
    EXPECT_EQ(statement.Types(), c.Types);
    // The processor binds the values to the parameters by their place.
    const TDASQLParamText parsed = DAParseSQLParams(sql);
    ASSERT_EQ(parsed.Names.size(), c.Values.size());
    for (int i = 0; i < parsed.Names.size(); ++i)
        EXPECT_EQ(parsed.Names[i], QStringLiteral("da_key_%1").arg(i + 1));
    EXPECT_TRUE(parsed.SingleStatement);
}

const QString kA = QStringLiteral("{A}");
const QString kB = QStringLiteral("{B}");
const QString kC = QStringLiteral("{C}");
const QString kApp = QStringLiteral("QOR");
constexpr TDADataType kGuid = TDADataType::datGuid;
constexpr TDADataType kText = TDADataType::datString;

INSTANTIATE_TEST_SUITE_P(
    Shapes, StoredRowsStatement,
    testing::Values(
        TCase{"OneKey", false, {{kA}}, TForm::Table, "SELECT ID, Name FROM tblRows WHERE ID = :da_key_1", {kA}, {kGuid}},
        TCase{"OneKeyLocked", false, {{kA}}, TForm::Locked, "SELECT ID, Name FROM tblRows WHERE ID = :da_key_1 FOR UPDATE", {kA}, {kGuid}},
        TCase{"ANullKey", false, {{QVariant()}}, TForm::Locked, "SELECT ID, Name FROM tblRows WHERE ID IS NULL FOR UPDATE", {}, {}},
        TCase{"AnInList", false, {{kA}, {kB}, {kC}}, TForm::Table,
              "SELECT ID, Name FROM tblRows WHERE ID IN (:da_key_1, :da_key_2, :da_key_3)", {kA, kB, kC}, {kGuid, kGuid, kGuid}},
        TCase{"AnInListLockedInTheOrderGiven", false, {{kC}, {kA}}, TForm::Locked,
              "SELECT ID, Name FROM tblRows da_t JOIN (VALUES (0, :da_key_1), (1, :da_key_2)) da_o (da_place, da_k0) "
              "ON da_t.ID = da_o.da_k0 WHERE ID IN (:da_key_1, :da_key_2) ORDER BY da_o.da_place FOR UPDATE OF da_t",
              {kC, kA}, {kGuid, kGuid}},
        TCase{"ACompositeKeyWithANullPart", true, {{kApp, QVariant()}}, TForm::Locked,
              "SELECT ID, Name FROM tblRows WHERE APPID = :da_key_1 AND ID IS NULL FOR UPDATE", {kApp}, {kText}},
        TCase{"CompositeKeys", true, {{kApp, kA}, {kApp, kB}}, TForm::Table,
              "SELECT ID, Name FROM tblRows WHERE (APPID, ID) IN ((:da_key_1, :da_key_2), (:da_key_3, :da_key_4))",
              {kApp, kA, kApp, kB}, {kText, kGuid, kText, kGuid}},
        TCase{"CompositeKeysLocked", true, {{kApp, kB}, {kApp, kA}}, TForm::Locked,
              "SELECT ID, Name FROM tblRows da_t JOIN (VALUES (0, :da_key_1, :da_key_2), (1, :da_key_3, :da_key_4)) "
              "da_o (da_place, da_k0, da_k1) ON da_t.APPID = da_o.da_k0 AND da_t.ID = da_o.da_k1 "
              "WHERE (APPID, ID) IN ((:da_key_1, :da_key_2), (:da_key_3, :da_key_4)) ORDER BY da_o.da_place FOR UPDATE OF da_t",
              {kApp, kB, kApp, kA}, {kText, kGuid, kText, kGuid}},
        TCase{"ThroughTheStatement", false, {{kA}, {kB}}, TForm::Statement,
              "SELECT * FROM (SELECT ID, Name FROM tblRows WHERE Name <> '') da_t WHERE ID IN (:da_key_1, :da_key_2)", {kA, kB},
              {kGuid, kGuid}},
        TCase{"OneKeyThroughTheStatement", false, {{QVariant()}}, TForm::Statement,
              "SELECT * FROM (SELECT ID, Name FROM tblRows WHERE Name <> '') da_t WHERE ID IS NULL", {}, {}}),
    [](const testing::TestParamInfo<TCase> &param) { return param.param.Name; });

} // namespace
