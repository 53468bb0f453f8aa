// Editors bound to the current row of a client table: they show the row and follow the cursor,
// what the user types goes into the row, a name the row may not lose stays, and without a row
// there is nothing to type into.
#include "ui/uFieldBinder.h"

#include "dataaccess/TDACDSDataTable.h"
#include "testsupport/FixedRows.h"
#include "foundation/QorDateForm.h"
#include "testsupport/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace {

const QDateTime kBorn(QDate(1990, 4, 2), QTime(0, 0));

// A location with its name, comments, a flag, the liturgy it belongs to and the day it was made;
// the liturgies to choose from.
class Bound
{
public:
    Bound()
    {
        rows.Data.Name = QStringLiteral("Locations");
        rows.Data.Fields = {FixedField(QStringLiteral("PK_ID"), TDADataType::datString, true),
                            FixedField(QStringLiteral("Name"), TDADataType::datString),
                            FixedField(QStringLiteral("Comments"), TDADataType::datMemo),
                            FixedField(QStringLiteral("Active"), TDADataType::datBoolean),
                            FixedField(QStringLiteral("F_LiturgyID"), TDADataType::datString),
                            FixedField(QStringLiteral("Created"), TDADataType::datDateTime)};
        rows.Data.Rows = {{QStringLiteral("{1}"), QStringLiteral("St Anne"), QStringLiteral("north door"), true, QStringLiteral("{B}"), kBorn},
                          {QStringLiteral("{2}"), QString(), QString(), false, QStringLiteral("{A}"), QVariant()}};
        liturgyRows.Data.Name = QStringLiteral("Liturgies");
        liturgyRows.Data.Fields = {FixedField(QStringLiteral("PK_LiturgyID"), TDADataType::datString, true),
                                   FixedField(QStringLiteral("LiturgyName"), TDADataType::datString)};
        liturgyRows.Data.Rows = {{QStringLiteral("{A}"), QStringLiteral("Sunday Mass")}, {QStringLiteral("{B}"), QStringLiteral("Vespers")}};
        liturgies.Open();
        binder.Bind(&name, QStringLiteral("Name"));
        binder.Bind(&comments, QStringLiteral("Comments"));
        binder.Bind(&active, QStringLiteral("Active"));
        binder.BindLookup(&liturgy, QStringLiteral("F_LiturgyID"), liturgies, QStringLiteral("PK_LiturgyID"), QStringLiteral("LiturgyName"));
        binder.BindDate(&created, QStringLiteral("Created"));
        binder.OnWritten = [this](const QString &field) { written << field; };
        binder.OnFailure = [this](const QString &message) { failures << message; };
        binder.OnNameMissing = [this](const QString &kept) { missing << kept; };
    }
    ~Bound() { binder.Unbind(); }

    void Open()
    {
        table.Open();
        table.First();
        binder.Load();
    }
    void Go(const QString &key) { table.Locate(QStringLiteral("PK_ID"), key); }
    // As the user types it: the editor's text and its edit signal.
    static void Type(QLineEdit &edit, const QString &text)
    {
        edit.setText(text);
        emit edit.textEdited(text);
    }

    TFixedRowsAdapter rows;
    TFixedRowsAdapter liturgyRows;
    TDACDSDataTable table{QStringLiteral("Locations"), &rows};
    TDACDSDataTable liturgies{QStringLiteral("Liturgies"), &liturgyRows};
    QLineEdit name;
    QPlainTextEdit comments;
    QCheckBox active;
    QComboBox liturgy;
    QLabel created;
    TFieldBinder binder{table, nullptr};
    QStringList written;
    QStringList failures;
    QStringList missing;
};

} // namespace

TEST(FieldBinder, TheEditorsShowTheCurrentRowAndFollowTheCursor)
{
    Bound b;
    b.Open();
    const struct
    {
        const char *key;
        QString name, comments;
        bool active;
        QString liturgy, created;
    } rows[] = {
        // A stamp at midnight shows as its date alone.
        {"{1}", QStringLiteral("St Anne"), QStringLiteral("north door"), true, QStringLiteral("Vespers"),
         QorDateForm::Date(kBorn.date())},
        {"{2}", QString(), QString(), false, QStringLiteral("Sunday Mass"), QString()},
        {"{1}", QStringLiteral("St Anne"), QStringLiteral("north door"), true, QStringLiteral("Vespers"),
         QorDateForm::Date(kBorn.date())},
    };
    for (const auto &row : rows) {
        b.Go(QLatin1String(row.key));
        EXPECT_EQ(b.name.text(), row.name) << row.key;
        EXPECT_EQ(b.comments.toPlainText(), row.comments) << row.key;
        EXPECT_EQ(b.active.isChecked(), row.active) << row.key;
        EXPECT_EQ(b.liturgy.currentText(), row.liturgy) << row.key;
        EXPECT_EQ(b.created.text(), row.created) << row.key;
        EXPECT_TRUE(b.name.isEnabled()) << row.key;
    }
    // Showing a row writes nothing into it.
    EXPECT_EQ(b.table.PendingChangeCount(), 0);
    EXPECT_TRUE(b.written.isEmpty());
}

TEST(FieldBinder, WhatTheUserTypesGoesIntoTheRow)
{
    const struct
    {
        const char *why;
        std::function<void(Bound &)> type;
        const char *field;
        QVariant stored;
    } cases[] = {
        {"a line", [](Bound &b) { Bound::Type(b.name, QStringLiteral("St Mary")); }, "Name", QStringLiteral("St Mary")},
        {"a memo", [](Bound &b) { b.comments.setPlainText(QStringLiteral("side door")); }, "Comments", QStringLiteral("side door")},
        {"a box", [](Bound &b) { b.active.click(); }, "Active", false},
        {"a choice stores its key", [](Bound &b) { emit b.liturgy.activated(b.liturgy.findText(QStringLiteral("Sunday Mass"))); },
         "F_LiturgyID", QStringLiteral("{A}")},
    };
    for (const auto &c : cases) {
        Bound b;
        b.Open();
        c.type(b);
        EXPECT_EQ(b.table.GetState(), TDATableState::dsEdit) << c.why;
        EXPECT_EQ(b.table.Value(QLatin1String(c.field)), c.stored) << c.why;
        EXPECT_EQ(b.written, QStringList{QLatin1String(c.field)}) << c.why;
        EXPECT_TRUE(b.failures.isEmpty()) << c.why;
        b.table.Post();
        EXPECT_EQ(b.table.PendingChangeCount(), 1) << c.why;
    }
}

TEST(FieldBinder, ANameLeftBlankKeepsTheRowsNameAndSaysSo)
{
    const struct
    {
        const char *why;
        const char *key;
        QString kept;
    } cases[] = {
        {"the name the row was loaded with", "{1}", QStringLiteral("St Anne")},
        {"a row without a name takes the fallback", "{2}", QStringLiteral("Location 2")},
    };
    for (const auto &c : cases) {
        Bound b;
        b.binder.RequireName(&b.name, [] { return QStringLiteral("Location 2"); });
        b.Open();
        b.Go(QLatin1String(c.key));
        Bound::Type(b.name, QStringLiteral("  "));
        EXPECT_EQ(b.table.AsString(QStringLiteral("Name")), c.kept) << c.why;
        EXPECT_EQ(b.binder.KeptName(&b.name), c.kept) << c.why;
        EXPECT_FALSE(b.binder.CheckNames()) << c.why;
        EXPECT_EQ(b.name.text(), c.kept) << c.why;
        EXPECT_EQ(b.missing, QStringList{c.kept}) << c.why;
        // Given again, the name passes.
        EXPECT_TRUE(b.binder.CheckNames()) << c.why;
        EXPECT_EQ(b.missing.size(), 1) << c.why;
    }
}

TEST(FieldBinder, WithoutARowTheEditorsAreDisabledAndAWriteIsRefused)
{
    Bound b;
    b.rows.Data.Rows.clear();
    b.binder.RequireName(&b.name, [] { return QStringLiteral("Location 1"); });
    b.Open();
    for (QWidget *editor : std::initializer_list<QWidget *>{&b.name, &b.comments, &b.active, &b.liturgy})
        EXPECT_FALSE(editor->isEnabled()) << editor->metaObject()->className();
    Bound::Type(b.name, QStringLiteral("St Mary"));
    EXPECT_EQ(b.failures, QStringList{QStringLiteral("There is no row to change")});
    EXPECT_EQ(b.table.GetRecordCount(), 0);
    // No row, no name to lose.
    b.name.clear();
    EXPECT_TRUE(b.binder.CheckNames());
    EXPECT_TRUE(b.missing.isEmpty());
}
