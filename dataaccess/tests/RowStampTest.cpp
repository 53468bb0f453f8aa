// The stamps of a client table's rows: a new row's key, who made it and who changed it last, and
// when (the client's wall clock), in the fields every data module's tables carry.
#include "dataaccess/DARowStamp.h"

#include "foundation/QorDateTime.h"
#include "testsupport/FixedRows.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace {

const QString kKey = QStringLiteral("PK_RowID");
const QString kUser = QStringLiteral("{A0000000-0000-0000-0000-00000000000A}");

// A table of one stored row, {R1}, made and last changed by {OLD} at the first of January 2020.
class StampedRows
{
public:
    StampedRows()
    {
        adapter.Data.Name = QStringLiteral("Rows");
        adapter.Data.Fields = {FixedField(kKey, TDADataType::datString, true),
                               FixedField(QStringLiteral("F_CreatedUserID"), TDADataType::datString),
                               FixedField(QStringLiteral("CreatedDateTime"), TDADataType::datDateTime),
                               FixedField(QStringLiteral("F_ModifiedUserID"), TDADataType::datString),
                               FixedField(QStringLiteral("ModifiedDateTime"), TDADataType::datDateTime)};
        adapter.Data.Rows << QVariantList{QStringLiteral("{R1}"), QStringLiteral("{OLD}"), kOld, QStringLiteral("{OLD}"), kOld};
        table.Open();
    }
    bool IsNull(const char *field) const { return table.IsNull(QLatin1String(field)); }
    QString Text(const char *field) const { return table.AsString(QLatin1String(field)); }
    QDateTime Time(const char *field) const { return table.Value(QLatin1String(field)).toDateTime(); }

    static inline const QDateTime kOld = WallClock(QDate(2020, 1, 1), QTime(9, 0));
    TFixedRowsAdapter adapter;
    TDACDSDataTable table{QStringLiteral("Rows"), &adapter};
};

bool IsNewKey(const QString &text)
{
    return text.startsWith(QLatin1Char('{')) && !QUuid::fromString(text).isNull() && text == text.toUpper();
}

} // namespace

TEST(RowStamp, ANewRowGetsItsKeyAndTheStampsAskedFor)
{
    struct Case
    {
        const char *name;
        TDANewRowStamp stamps;
        bool created;
        bool modified;
    };
    const Case cases[] = {
        {"key", TDANewRowStamp::Key, false, false},
        {"created", TDANewRowStamp::Created, true, false},
        {"created and modified", TDANewRowStamp::CreatedAndModified, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StampedRows rows;
        rows.table.Insert();
        const QDateTime before = WallClockNow();
        DAStampNewRow(rows.table, kKey, c.stamps, kUser);
        const QDateTime after = WallClockNow();
        EXPECT_TRUE(IsNewKey(rows.Text("PK_RowID"))) << rows.Text("PK_RowID").toStdString();
        EXPECT_EQ(rows.Text("F_CreatedUserID"), c.created ? kUser : QString());
        EXPECT_EQ(rows.IsNull("CreatedDateTime"), !c.created);
        if (c.created) {
            EXPECT_GE(rows.Time("CreatedDateTime"), before);
            EXPECT_LE(rows.Time("CreatedDateTime"), after);
        }
        EXPECT_EQ(rows.Text("F_ModifiedUserID"), c.modified ? kUser : QString());
        EXPECT_EQ(rows.IsNull("ModifiedDateTime"), !c.modified);
        if (c.modified) {
            EXPECT_EQ(rows.Time("ModifiedDateTime"), rows.Time("CreatedDateTime"));
        }
    }
}

TEST(RowStamp, TwoNewRowsGetTwoKeys)
{
    StampedRows rows;
    rows.table.Insert();
    DAStampNewRow(rows.table, kKey, TDANewRowStamp::Key);
    const QString first = rows.Text("PK_RowID");
    rows.table.Post();
    rows.table.Insert();
    DAStampNewRow(rows.table, kKey, TDANewRowStamp::Key);
    EXPECT_NE(rows.Text("PK_RowID"), first);
}

TEST(RowStamp, ANewRowKeepsAKeyItHasAndGetsNoneWithoutAKeyField)
{
    StampedRows rows;
    rows.table.Insert();
    rows.table.SetValue(kKey, QStringLiteral("{GIVEN}"));
    DAStampNewRow(rows.table, kKey, TDANewRowStamp::Created, kUser);
    EXPECT_EQ(rows.Text("PK_RowID"), QStringLiteral("{GIVEN}"));
    EXPECT_EQ(rows.Text("F_CreatedUserID"), kUser);
    rows.table.Cancel();

    rows.table.Insert();
    DAStampNewRow(rows.table, QString(), TDANewRowStamp::Created, kUser);
    EXPECT_TRUE(rows.IsNull("PK_RowID"));
    EXPECT_EQ(rows.Text("F_CreatedUserID"), kUser);
}

TEST(RowStamp, AChangedRowGetsWhoChangedItAndWhenAndKeepsTheRest)
{
    StampedRows rows;
    rows.table.Edit();
    const QDateTime before = WallClockNow();
    DAStampChangedRow(rows.table, kUser);
    const QDateTime after = WallClockNow();
    EXPECT_EQ(rows.Text("F_ModifiedUserID"), kUser);
    EXPECT_GE(rows.Time("ModifiedDateTime"), before);
    EXPECT_LE(rows.Time("ModifiedDateTime"), after);
    EXPECT_EQ(rows.Text("PK_RowID"), QStringLiteral("{R1}"));
    EXPECT_EQ(rows.Text("F_CreatedUserID"), QStringLiteral("{OLD}"));
    EXPECT_EQ(rows.Time("CreatedDateTime"), StampedRows::kOld);
}
