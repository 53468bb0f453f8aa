// The statement a change writes when no named command does: one statement, every value bound,
// the row found by the key it had, read-only fields never written, a table-less dataset refused;
// changes of one shape share the text, and each binds its own values to it.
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

TDADeltaChange Change(const TCase &c, int fieldCount)
{
    TDADeltaChange change(1, c.Type, fieldCount);
    for (int i = 0; i < c.New.size(); ++i)
        if (c.New[i].isValid())
            change.SetNewValue(i, c.New[i]);
    return change;
}

TEST_P(ChangeStatement, IsOneStatementWithEveryValueBound)
{
    const TCase &c = GetParam();
    const TDASchemaDataset dataset = People();
    const TDADeltaChange change = Change(c, int(dataset.Fields.size()));
    const TDAChangeStatement statement = TDAChangeStatement::Build(dataset, dataset.Fields, change, c.OldKey);
    EXPECT_EQ(statement.SQL.toStdString(), c.SQL);
    ASSERT_EQ(statement.Params.Count(), c.Bound.size());
    for (int i = 0; i < c.Bound.size(); ++i) {
        EXPECT_EQ(statement.Params[i].Name, QStringLiteral("p%1").arg(i + 1));
        EXPECT_EQ(statement.Params[i].Value, c.Bound[i]) << i;
    }
    // A text made for another change of the shape takes this change's values in the same order.
    QVariantList bound;
    TDAChangeStatement::Bind(dataset, dataset.Fields, change, c.OldKey, bound);
    EXPECT_EQ(bound, c.Bound);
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

const TCase kShapes[] = {
    {"InsertOfTheFieldsItSets", TDAChangeType::ctInsert, {kKey, QStringLiteral("Ann"), kUnset, QStringLiteral("x")}, {}, "", {}},
    {"InsertOfOtherValues", TDAChangeType::ctInsert, {QStringLiteral("{O}"), QStringLiteral("Eve"), kUnset, kUnset}, {}, "", {}},
    {"InsertOfAnotherField", TDAChangeType::ctInsert, {kKey, kUnset, 3}, {}, "", {}},
    {"InsertOfNothing", TDAChangeType::ctInsert, {}, {}, "", {}},
    {"UpdateOfOneField", TDAChangeType::ctUpdate, {kUnset, kUnset, 7}, {kKey}, "", {}},
    {"UpdateOfOneFieldElsewhere", TDAChangeType::ctUpdate, {kUnset, kUnset, 9}, {QStringLiteral("{O}")}, "", {}},
    {"UpdateOfOneFieldWithANullKey", TDAChangeType::ctUpdate, {kUnset, kUnset, 7}, {QVariant()}, "", {}},
    {"UpdateOfTwoFields", TDAChangeType::ctUpdate, {kUnset, QStringLiteral("Bo"), 7}, {kKey}, "", {}},
    {"UpdateOfNothing", TDAChangeType::ctUpdate, {kUnset, kUnset, kUnset, QStringLiteral("x")}, {kKey}, "", {}},
    {"DeleteByTheKey", TDAChangeType::ctDelete, {}, {kKey}, "", {}},
    {"DeleteOfAnotherRow", TDAChangeType::ctDelete, {kUnset, QStringLiteral("Bo")}, {QStringLiteral("{O}")}, "", {}},
    {"DeleteOfARowWithANullKey", TDAChangeType::ctDelete, {}, {QVariant()}, "", {}},
};

// Two changes share a shape exactly when their statements are one text: the text a delta builds
// once for a shape is right for every change of it.
TEST(ChangeStatementShape, ChangesShareAShapeExactlyWhenTheyShareTheText)
{
    const TDASchemaDataset dataset = People();
    for (const TCase &a : kShapes)
        for (const TCase &b : kShapes) {
            SCOPED_TRACE(std::string(a.Name) + " / " + b.Name);
            const TDADeltaChange x = Change(a, int(dataset.Fields.size()));
            const TDADeltaChange y = Change(b, int(dataset.Fields.size()));
            const bool sameShape = TDAChangeStatement::Shape(dataset, dataset.Fields, x, a.OldKey)
                                   == TDAChangeStatement::Shape(dataset, dataset.Fields, y, b.OldKey);
            const bool sameText = TDAChangeStatement::Build(dataset, dataset.Fields, x, a.OldKey).SQL
                                  == TDAChangeStatement::Build(dataset, dataset.Fields, y, b.OldKey).SQL;
            EXPECT_EQ(sameShape, sameText);
        }
}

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
