// Value conversions between field types.
#include "dataaccess/DADataTypes.h"
#include "dataaccess/DAException.h"
#include "foundation/QorDateTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

TEST(DataTypes, NamesRoundTripAndIgnoreCase)
{
    for (int i = 0; i < kDADataTypeCount; ++i) {
        const auto t = static_cast<TDADataType>(i);
        EXPECT_EQ(DADataTypeFromName(DADataTypeName(t).toUpper()), t);
    }
    EXPECT_EQ(DADataTypeFromName(QStringLiteral("datBlob")), TDADataType::datBlob);
    EXPECT_EQ(DADataTypeFromName(QStringLiteral("nonsense")), TDADataType::datUnknown);
}

TEST(DataTypes, BooleanFieldsAcceptSmallintValues)
{
    EXPECT_EQ(DAConvertValue(1, TDADataType::datBoolean), QVariant(true));
    EXPECT_EQ(DAConvertValue(0, TDADataType::datBoolean), QVariant(false));
    EXPECT_EQ(DAConvertValue(QStringLiteral("true"), TDADataType::datBoolean), QVariant(true));
}

TEST(DataTypes, UnconvertibleValuesRaise)
{
    EXPECT_THROW(DAConvertValue(QStringLiteral("abc"), TDADataType::datInteger), EDAException);
    EXPECT_THROW(DAConvertValue(QStringLiteral("not a date"), TDADataType::datDateTime), EDAException);
    EXPECT_THROW(DAConvertValue(QStringLiteral("maybe"), TDADataType::datBoolean), EDAException);
}

TEST(DataTypes, NullStaysNullAndTextDatesAreRead)
{
    EXPECT_TRUE(DAIsNull(DAConvertValue(QVariant(), TDADataType::datInteger)));
    EXPECT_EQ(DAConvertValue(QStringLiteral("2024-03-01 10:20:30.500"), TDADataType::datDateTime).toDateTime(),
              WallClock(QDate(2024, 3, 1), QTime(10, 20, 30, 500)));
    // Wall-clock values, also where the local clock skips them.
    EXPECT_EQ(DAConvertValue(QStringLiteral("2024-03-31T02:30:00"), TDADataType::datDateTime).toDateTime(),
              WallClock(QDate(2024, 3, 31), QTime(2, 30)));
    EXPECT_EQ(DAConvertValue(QDate(2024, 9, 8), TDADataType::datDateTime).toDateTime(), WallClock(QDate(2024, 9, 8)));
    EXPECT_EQ(DAConvertValue(QDateTime(QDate(2024, 7, 1), QTime(9, 15), Qt::LocalTime), TDADataType::datDateTime).toDateTime(),
              WallClock(QDate(2024, 7, 1), QTime(9, 15)));
}

// Values compare as their field's kind, whether they come in its form already or need converting.
TEST(DataTypes, ValuesCompareAsTheirFieldsKindInAnyForm)
{
    const QDateTime noon = WallClock(QDate(2024, 3, 1), QTime(12, 0));
    struct Case
    {
        QVariant a, b;
        TDADataType type;
        bool ignoreCase;
        bool same;
    };
    const Case cases[] = {
        {QStringLiteral("Anna"), QStringLiteral("anna"), TDADataType::datString, false, false},
        {QStringLiteral("Anna"), QStringLiteral("anna"), TDADataType::datString, true, true},
        {QStringLiteral("Anna"), QStringLiteral("Anne"), TDADataType::datString, true, false},
        {QStringLiteral("7"), 7, TDADataType::datString, false, true},
        {7, 7, TDADataType::datInteger, false, true},
        {7, QStringLiteral("7"), TDADataType::datInteger, false, true},
        {7, 8, TDADataType::datInteger, false, false},
        {qlonglong(1) << 40, qlonglong(1) << 40, TDADataType::datLargeInt, false, true},
        {1.5, QStringLiteral("1.5"), TDADataType::datFloat, false, true},
        {1.5, 2.5, TDADataType::datFloat, false, false},
        {true, 1, TDADataType::datBoolean, false, true},
        {true, false, TDADataType::datBoolean, false, false},
        {noon, QStringLiteral("2024-03-01 12:00:00"), TDADataType::datDateTime, false, true},
        {noon, noon.addSecs(1), TDADataType::datDateTime, false, false},
        {QByteArray("ab"), QStringLiteral("ab"), TDADataType::datBlob, false, true},
        {QVariant(), QVariant(), TDADataType::datString, false, true},
        {QVariant(), QStringLiteral(""), TDADataType::datString, false, false},
        {QStringLiteral("abc"), 7, TDADataType::datInteger, false, false}, // cannot convert: not the same
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " / " + c.b.toString().toStdString());
        EXPECT_EQ(DASameValue(c.a, c.b, c.type, c.ignoreCase), c.same);
        EXPECT_EQ(DASameValue(c.b, c.a, c.type, c.ignoreCase), c.same);
    }
}
