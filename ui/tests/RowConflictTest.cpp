// A save refused because another planner changed or deleted the row: the planner is asked by
// the row's name; Yes loads the row as stored, No keeps everything he changed for the next save.
#include "ui/RowConflict.h"

#include "dataaccess/TDACDSDataTable.h"
#include "testsupport/FixedRows.h"
#include "testsupport/QtPrinters.h"
#include "ui/PromptService.h"

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace {

const QString kQuestion = QStringLiteral("%1 was changed by another planner. Load it as stored?");

// Two people as the server sent them; the planner's save of row {1} is refused.
class People
{
public:
    People()
    {
        adapter.Data.Name = QStringLiteral("People");
        adapter.Data.Fields = {FixedField(QStringLiteral("PK_ID"), TDADataType::datString, true),
                               FixedField(QStringLiteral("Name"), TDADataType::datString)};
        adapter.Data.Rows = {{QStringLiteral("{1}"), QStringLiteral("Anna")}, {QStringLiteral("{2}"), QStringLiteral("Bert")}};
        table.Open();
    }

    // What the planner did to row {1}, saved and refused; afterwards the server holds storedName
    // for the row (none: the row is gone there).
    EDAChangedByAnotherUser RefusedSave(const std::function<void()> &change, const QString &storedName)
    {
        change();
        adapter.ChangedElsewhere = {QStringLiteral("{1}")};
        adapter.Data.Rows.clear();
        if (!storedName.isEmpty())
            adapter.Data.Rows << QVariantList{QStringLiteral("{1}"), storedName};
        try {
            table.ApplyUpdates();
        } catch (const EDAChangedByAnotherUser &refusal) {
            return refusal;
        }
        ADD_FAILURE() << "the save was not refused";
        return EDAChangedByAnotherUser(QString(), &table, -1);
    }
    void Rename(const QString &name)
    {
        table.Locate(QStringLiteral("PK_ID"), QStringLiteral("{1}"));
        table.Edit();
        table.SetValue(QStringLiteral("Name"), name);
        table.Post();
    }
    void Remove()
    {
        table.Locate(QStringLiteral("PK_ID"), QStringLiteral("{1}"));
        table.Delete();
    }
    QString NameOf(const QString &key)
    {
        return table.Locate(QStringLiteral("PK_ID"), key) ? table.AsString(QStringLiteral("Name")) : QStringLiteral("<gone>");
    }

    TFixedRowsAdapter adapter;
    TDACDSDataTable table{QStringLiteral("People"), &adapter};
};

} // namespace

TEST(RowConflict, YesLoadsTheRowAsStoredAndNoKeepsTheChangeForTheNextSave)
{
    const struct
    {
        const char *why;
        QMessageBox::StandardButton answer;
        bool loaded;
        QString shown;
        int pending;
    } cases[] = {
        {"Yes: the stored name replaces the typed one", QMessageBox::Yes, true, QStringLiteral("Annie"), 0},
        {"No: the typed name stays, still to be saved", QMessageBox::No, false, QStringLiteral("Anne"), 1},
    };
    for (const auto &c : cases) {
        TScriptedPrompt prompt;
        People people;
        const EDAChangedByAnotherUser refusal = people.RefusedSave([&] { people.Rename(QStringLiteral("Anne")); }, QStringLiteral("Annie"));
        prompt.Answer(c.answer);
        EXPECT_EQ(OfferStoredRow(nullptr, refusal, QStringLiteral("Save"), kQuestion, QStringLiteral("Anna Berg")), c.loaded) << c.why;
        EXPECT_EQ(people.NameOf(QStringLiteral("{1}")), c.shown) << c.why;
        EXPECT_EQ(people.table.PendingChangeCount(), c.pending) << c.why;
        EXPECT_EQ(people.NameOf(QStringLiteral("{2}")), QStringLiteral("Bert")) << c.why;
        ASSERT_EQ(prompt.Prompts().size(), 1) << c.why;
        EXPECT_EQ(prompt.Prompts().first().Caption, QStringLiteral("Save")) << c.why;
        EXPECT_EQ(prompt.Prompts().first().Text, kQuestion.arg(QStringLiteral("Anna Berg"))) << c.why;
        EXPECT_EQ(prompt.Prompts().first().DefaultButton, QMessageBox::No) << c.why;
    }
}

// Every dataset's rows are named in the planner's words, never by the dataset (a walk over the
// schemas is in the client's tests); a table no service serves holds "a row".
TEST(RowConflict, ARowWithoutANameIsAskedForByWhatItsTableHolds)
{
    TScriptedPrompt prompt;
    People people;
    const EDAChangedByAnotherUser refusal = people.RefusedSave([&] { people.Rename(QStringLiteral("Anne")); }, QStringLiteral("Annie"));
    prompt.Answer(QMessageBox::No);
    EXPECT_FALSE(OfferStoredRow(nullptr, refusal, QStringLiteral("Save"), kQuestion, QStringLiteral("  ")));
    ASSERT_EQ(prompt.Prompts().size(), 1);
    EXPECT_EQ(prompt.Prompts().first().Text, kQuestion.arg(QStringLiteral("a row")));
    EXPECT_FALSE(QString::fromUtf8(refusal.what()).contains(QStringLiteral("People"))) << refusal.what();
}

TEST(RowConflict, ARefusedDeleteComesBackAsStoredOnYes)
{
    TScriptedPrompt prompt;
    People people;
    const EDAChangedByAnotherUser refusal = people.RefusedSave([&] { people.Remove(); }, QStringLiteral("Annie"));
    ASSERT_EQ(people.table.GetRecordCount(), 1);
    prompt.Answer(QMessageBox::Yes);
    EXPECT_TRUE(OfferStoredRow(nullptr, refusal, QStringLiteral("Delete"), kQuestion, QStringLiteral("Anna")));
    EXPECT_EQ(people.table.GetRecordCount(), 2);
    EXPECT_EQ(people.NameOf(QStringLiteral("{1}")), QStringLiteral("Annie"));
    EXPECT_EQ(people.table.PendingChangeCount(), 0);
}

TEST(RowConflict, ARowAnotherPlannerDeletedLeavesTheListOnYes)
{
    TScriptedPrompt prompt;
    People people;
    const EDAChangedByAnotherUser refusal = people.RefusedSave([&] { people.Rename(QStringLiteral("Anne")); }, QString());
    prompt.Answer(QMessageBox::Yes);
    EXPECT_TRUE(OfferStoredRow(nullptr, refusal, QStringLiteral("Save"), kQuestion, QStringLiteral("Anna")));
    EXPECT_EQ(people.NameOf(QStringLiteral("{1}")), QStringLiteral("<gone>"));
    EXPECT_EQ(people.table.GetRecordCount(), 1);
    EXPECT_EQ(people.table.PendingChangeCount(), 0);
}
