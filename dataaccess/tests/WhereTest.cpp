// Structured where conditions: their XML form and the SQL they become.
#include "dataaccess/DAException.h"
#include "dataaccess/TDAWhere.h"
#include "foundation/QorDateTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TDAFieldList fields()
{
    return {TDAField{QStringLiteral("PK_LinkID"), TDADataType::datString, 38, true, false, false, {}, {}},
            TDAField{QStringLiteral("SortIndex"), TDADataType::datInteger, 0, false, false, false, {}, {}},
            TDAField{QStringLiteral("StartDateTime"), TDADataType::datDateTime, 0, false, false, false, {}, {}}};
}

} // namespace

TEST(Where, XmlFormRoundTripsTermsAndValues)
{
    TDAWhere w;
    w.AddCondition(QStringLiteral("SortIndex"), TDAWhereOperator::woGreaterOrEqual, 3)
        .AddCondition(QStringLiteral("StartDateTime"), TDAWhereOperator::woLess, WallClock(QDate(2024, 3, 31), QTime(2, 4, 5, 6)))
        .AddCondition(QStringLiteral("PK_LinkID"), TDAWhereOperator::woIsNull);
    const TDAWhere back = TDAWhere::FromXml(w.ToXml());
    ASSERT_EQ(back.Terms().size(), 3);
    EXPECT_EQ(back.Terms()[0].Value, QVariant(3));
    EXPECT_EQ(back.Terms()[1].Operator, TDAWhereOperator::woLess);
    EXPECT_EQ(back.Terms()[1].Value.toDateTime(), WallClock(QDate(2024, 3, 31), QTime(2, 4, 5, 6)));
    EXPECT_TRUE(DAIsNull(back.Terms()[2].Value));
}

TEST(Where, ValuesBecomeBoundParametersAndNamesTheSchemaSpelling)
{
    TDAWhere w;
    w.AddCondition(QStringLiteral("pk_linkid"), TDAWhereOperator::woEqual, QStringLiteral("x' OR 1=1 --"));
    w.AddCondition(QStringLiteral("SORTINDEX"), TDAWhereOperator::woNotEqual, QStringLiteral("4"));
    TDAParamCollection params;
    const QString sql = w.BuildSQL(fields(), QStringLiteral("w"), params);
    EXPECT_EQ(sql, QStringLiteral("PK_LinkID = :w1 AND SortIndex <> :w2"));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].Value, QVariant(QStringLiteral("x' OR 1=1 --")));
    EXPECT_EQ(params[1].Value, QVariant(4));
}

TEST(Where, UnknownFieldsAndForeignXmlAreRefused)
{
    TDAWhere w;
    w.AddCondition(QStringLiteral("1=1; DROP TABLE x"), TDAWhereOperator::woEqual, 1);
    TDAParamCollection params;
    EXPECT_THROW(w.BuildSQL(fields(), QStringLiteral("w"), params), EDAException);
    EXPECT_THROW(TDAWhere::FromXml(QStringLiteral("<Where><Sql>1=1</Sql></Where>")), EDAException);
    EXPECT_THROW(TDAWhere::FromXml(QStringLiteral("<Where><Term Field=\"A\" Op=\"Between\" Type=\"Integer\">1</Term></Where>")), EDAException);
    EXPECT_THROW(TDAWhere::FromXml(QStringLiteral("<Where><Term Field=\"A\" Op=\"Equal\" Type=\"Integer\">x</Term></Where>")), EDAException);
}

// Inequalities of one field become one NOT IN list in the place of the first, every value still
// bound; an inequality with nothing stays IS NOT NULL and other terms keep their places.
TEST(Where, InequalitiesOfOneFieldBecomeOneBoundNotInList)
{
    const struct
    {
        const char *what;
        QList<TDAWhereTerm> terms;
        QString sql;
        QVariantList values;
    } cases[] = {
        {"one inequality", {{"SortIndex", TDAWhereOperator::woNotEqual, 1}}, "SortIndex <> :w1", {1}},
        {"three", {{"SortIndex", TDAWhereOperator::woNotEqual, 1}, {"sortindex", TDAWhereOperator::woNotEqual, 2}, {"SortIndex", TDAWhereOperator::woNotEqual, "3"}},
         "SortIndex NOT IN (:w1, :w2, :w3)", {1, 2, 3}},
        {"between other terms",
         {{"PK_LinkID", TDAWhereOperator::woEqual, "k"}, {"SortIndex", TDAWhereOperator::woNotEqual, 1}, {"PK_LinkID", TDAWhereOperator::woNotEqual, "a"},
          {"SortIndex", TDAWhereOperator::woNotEqual, 2}, {"SortIndex", TDAWhereOperator::woNotEqual, QVariant()}},
         "PK_LinkID = :w1 AND SortIndex NOT IN (:w2, :w3) AND PK_LinkID <> :w4 AND SortIndex IS NOT NULL", {"k", 1, 2, "a"}},
        {"equalities stay as they are", {{"SortIndex", TDAWhereOperator::woEqual, 1}, {"SortIndex", TDAWhereOperator::woEqual, 2}},
         "SortIndex = :w1 AND SortIndex = :w2", {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDAWhere w;
        for (const TDAWhereTerm &t : c.terms)
            w.AddCondition(t.FieldName, t.Operator, t.Value);
        TDAParamCollection params;
        EXPECT_EQ(w.BuildSQL(fields(), QStringLiteral("w"), params), c.sql);
        QVariantList values;
        for (const TDAParam &p : params)
            values << p.Value;
        EXPECT_EQ(values, c.values);
    }
}

// The longest condition the limits allow, in the form ToXml writes (every term, every character
// of its values escaped), is read; a longer text is refused before any of it is parsed.
TEST(Where, AConditionAtItsLimitsIsReadAndALongerTextIsRefusedUnread)
{
    TDAWhere widest;
    const qsizetype perTerm = DAConditionLimits::kMaxCharacters / DAConditionLimits::kMaxTerms - 1;
    for (int i = 0; i < DAConditionLimits::kMaxTerms; ++i)
        widest.AddCondition(QStringLiteral("A"), TDAWhereOperator::woGreaterOrEqual, QString(perTerm, QLatin1Char('&')));
    const QString xml = widest.ToXml();
    EXPECT_LE(xml.size(), DAConditionLimits::kMaxXmlCharacters);
    EXPECT_EQ(TDAWhere::FromXml(xml).Terms().size(), DAConditionLimits::kMaxTerms);

    QString longer = QStringLiteral("<Where><Term Field=\"A\" Op=\"Equal\" Type=\"String\" Note=\"");
    longer += QString(DAConditionLimits::kMaxXmlCharacters, QLatin1Char('n'));
    longer += QStringLiteral("\">1</Term></Where>");
    try {
        TDAWhere::FromXml(longer);
        ADD_FAILURE() << "a condition longer than any the limits allow was read";
    } catch (const EDAException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid where condition: it holds more than %1 characters").arg(DAConditionLimits::kMaxXmlCharacters));
    }
}
