// The statement a change writes when no named command does: one statement, every value bound,
// the row found by the key it had, read-only fields never written, a table-less dataset refused.
#include "dataaccess/DAException.h"
#include "dataaccess/TDAChangeStatement.h"

#include <gtest/gtest.h>

namespace {

TDASchemaDataset People()
{
    TDASchemaDataset d;
    d.Name = QStringLiteral("People");
    d.TableName = QStringLiteral("tblPeople");
    auto field = [](const char *name, TDADataType type, int size = 0) {
        TDAField f;
        f.Name = QLatin1String(name);
        f.DataType = type;
        f.Size = size;
        return f;
    };
    TDAField id = field("ID", TDADataType::datGuid);
    id.InPrimaryKey = true;
    const TDAField name = field("Name", TDADataType::datString, 50);
    const TDAField age = field("Age", TDADataType::datInteger);
    TDAField shown = field("Shown", TDADataType::datString);
    shown.ReadOnly = true;
    d.Fields = {id, name, age, shown};
    return d;
}

struct TCase
{
    const char *Name;
    TDAChangeType Type;
    QVariantList New;   // by field; invalid: not set
    QVariantList OldKey;
    const char *SQL;
    QVariantList Bound; // the parameters' values in order
};

class ChangeStatement : public testing::TestWithParam<TCase>
{
};

TEST_P(ChangeStatement, IsOneStatementWithEveryValueBound)
{
    const TCase &c = GetParam();
    const TDASchemaDataset dataset = People();
    TDADeltaChange change(1, c.Type, int(dataset.Fields.size()));
    for (int i = 0; i < c.New.size(); ++i)
        if (c.New[i].isValid())
            change.SetNewValue(i, c.New[i]);
    const TDAChangeStatement statement = TDAChangeStatement::Build(dataset, dataset.Fields, change, c.OldKey);
    EXPECT_EQ(statement.SQL.toStdString(), c.SQL);
    ASSERT_EQ(statement.Params.Count(), c.Bound.size());
    for (int i = 0; i < c.Bound.size(); ++i)
        EXPECT_EQ(statement.Params[i].Value, c.Bound[i]) << i;
}

const QVariant kUnset;
const QString kKey = QStringLiteral("{K}");

INSTANTIATE_TEST_SUITE_P(
    Shapes, ChangeStatement,
    testing::Values(
        TCase{"InsertOfTheFieldsItSets", TDAChangeType::ctInsert, {kKey, QStringLiteral("Ann"), kUnset, QStringLiteral("x")}, {},
              "INSERT INTO tblPeople (ID, Name) VALUES (:p1, :p2) RETURNING *", {kKey, QStringLiteral("Ann")}},
        TCase{"InsertOfNothing", TDAChangeType::ctInsert, {}, {}, "INSERT INTO tblPeople DEFAULT VALUES RETURNING *", {}},
        TCase{"UpdateOfOneField", TDAChangeType::ctUpdate, {kUnset, kUnset, 7}, {kKey},
              "UPDATE tblPeople SET Age = :p2 WHERE ID = :p1 RETURNING *", {kKey, 7}},
        TCase{"UpdateMovingTheKey", TDAChangeType::ctUpdate, {QStringLiteral("{N}"), QStringLiteral("Bo")}, {kKey},
              "UPDATE tblPeople SET ID = :p2, Name = :p3 WHERE ID = :p1 RETURNING *", {kKey, QStringLiteral("{N}"), QStringLiteral("Bo")}},
        TCase{"UpdateOfNothingStillFindsTheRow", TDAChangeType::ctUpdate, {kUnset, kUnset, kUnset, QStringLiteral("x")}, {kKey},
              "UPDATE tblPeople SET ID = ID WHERE ID = :p1 RETURNING *", {kKey}},
        TCase{"UpdateOfARowWithANullKey", TDAChangeType::ctUpdate, {kUnset, QStringLiteral("Cy")}, {QVariant()},
              "UPDATE tblPeople SET Name = :p1 WHERE ID IS NULL RETURNING *", {QStringLiteral("Cy")}},
        TCase{"DeleteByTheKey", TDAChangeType::ctDelete, {}, {kKey}, "DELETE FROM tblPeople WHERE ID = :p1", {kKey}}),
    [](const testing::TestParamInfo<TCase> &param) { return param.param.Name; });

TEST(ChangeStatementRefusal, ADatasetWithoutATableCannotBeChanged)
{
    TDASchemaDataset dataset = People();
    dataset.TableName.clear();
    const TDADeltaChange change(1, TDAChangeType::ctUpdate, int(dataset.Fields.size()));
    try {
        TDAChangeStatement::Build(dataset, dataset.Fields, change, {kKey});
        FAIL() << "built";
    } catch (const EDAException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset \"People\" cannot be changed"));
    }
}

} // namespace
