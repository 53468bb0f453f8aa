// The events plug-in's typed fields, the recurrence dialog's end date and the schedule's lock
// box as a user works them: on a private X server without a window manager, mouse and keys sent
// through the X server (xdotool) while the program's event loop runs, messages shown as real
// message boxes and closed by a click. One data server with a generated parish for the program;
// a picture per step stays in tests/artefacts.
#include "plugins/events/tests/EventsServerSuite.h"
#include "plugins/events/uFunctionGridDelegate.h"
#include "plugins/events/uGroupedRows.h"
#include "plugins/events/uRecurrence.h"
#include "plugins/events/uScheduleView.h"
#include "plugins/events/ufAutoScheduleStart.h"
#include "plugins/events/ufEventDlg.h"
#include "plugins/events/ufEventOptions.h"
#include "plugins/events/ufRecurrence.h"

#include "testsupport/GeneratedParish.h"
#include "testsupport/Wait.h"
#include "testsupport/XGridWalk.h"
#include "testsupport/XServer.h"
#include "ui/uFocusPanes.h"
#include "ui/ClippedTextTips.h"
#include "ui/GridCursor.h"
#include "ui/PromptService.h"
#include "ui/TDATableModel.h"
#include "ui/uTypedDateTimeEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kestrova::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 5s;

class XEvents : public EventsServerSuite
{
protected:
    static void SetUpTestSuite() { StartSuite([] { GenerateParish(server->db, TParishShape{20, 1, false}); }); }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        if (!server->db.available())
            GTEST_SKIP();
        ASSERT_NE(XServer::Instance(), nullptr);
        // A message nobody waits for is noted and closed, so that it fails the test instead of
        // holding it.
        QObject::connect(&strayWatch, &QTimer::timeout, &strayWatch, [this] {
            QMessageBox *shown = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                    shown = box;
            if (shown && shown == lastBox) {
                strays << shown->text();
                shown->done(QMessageBox::Ok);
            }
            lastBox = shown;
        });
        strayWatch.start(3000);
    }
    void TearDown() override { EXPECT_EQ(strays, QStringList()); }

    const XServer &X() const { return *XServer::Instance(); }

    void Picture(const QString &what) { EXPECT_TRUE(pictures.Take(what)) << what.toStdString(); }

    // A click into the field, everything in it selected and the text typed, then Tab: as a user
    // replaces a value.
    void TypeInto(QWidget *field, const QString &text)
    {
        ASSERT_TRUE(X().Click(field->mapToGlobal(field->rect().center())));
        ASSERT_TRUE(WaitFor([field] { return field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()); }, kLimit))
            << "no focus in " << field->metaObject()->className();
        ASSERT_TRUE(X().Key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(X().Type(text));
        ASSERT_TRUE(X().Key(QStringLiteral("Tab")));
    }

    // Until the event loop has taken everything the X server holds for it.
    static void Settle() { WaitFor([] { return false; }, 150ms); }

    // The next message box, once shown: its text and a picture are kept and its OK is clicked.
    void AnswerNextMessage(QString &text)
    {
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, &text] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible() && box->windowHandle()->isExposed()) {
                    timer->stop();
                    timer->deleteLater();
                    text = box->text();
                    Picture(QStringLiteral("message"));
                    QAbstractButton *ok = box->button(QMessageBox::Ok);
                    EXPECT_NE(ok, nullptr);
                    if (ok)
                        X().Click(ok->mapToGlobal(ok->rect().center()));
                    return;
                }
        });
        timer->start(20);
    }

    static bool MessageShown()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(window) && window->isVisible())
                return true;
        return false;
    }

    TestPictures pictures;
    QTimer strayWatch;
    QMessageBox *lastBox = nullptr;
    QStringList strays;
};

} // namespace

namespace {

// Where to click in a lock cell of a grid: on its box, or beside it, where a click only makes the
// cell current.
QPoint LockCellPoint(QTableView *grid, TDATableModel *model, int row, bool onBox)
{
    const QModelIndex box = model->index(row, model->ColumnOf(QStringLiteral("MemberLocked")));
    QStyleOptionViewItem option;
    option.rect = grid->visualRect(box);
    option.widget = grid;
    static_cast<TFunctionGridDelegate *>(grid->itemDelegate())->initStyleOption(&option, box);
    const QRect indicator = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    const QPoint at = onBox ? indicator.center() : QPoint(option.rect.right() - 4, option.rect.center().y());
    return grid->viewport()->mapToGlobal(at);
}

} // namespace

TEST_F(XEvents, TheEditorTakesADateTimeAndDurationTypedThroughTheXServerAndRefusesTextThatNamesNone)
{
    TfEventDlg editor;
    editor.Prepare(true);
    editor.SetDurationMinutes(60);
    editor.SetEventDateTime(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    ASSERT_TRUE(XServer::ShowActive(&editor));
    Picture(QStringLiteral("editor"));

    const struct
    {
        QString Date, Time, Duration;
        QDate WantedDate;
        QTime WantedTime;
        int WantedMinutes;
    } steps[] = {
        {QStringLiteral("3/2/2027"), QStringLiteral("0915"), QStringLiteral("2 hours"), QDate(2027, 2, 3), QTime(9, 15), 120},
        {QStringLiteral("2027-03-14"), QStringLiteral("6:05 pm"), QStringLiteral("1.5 h"), QDate(2027, 3, 14), QTime(18, 5), 90},
        // A length the list lacks is taken as typed.
        {QStringLiteral("17 Jan 2027"), QStringLiteral("18:30"), QStringLiteral("75"), QDate(2027, 1, 17), QTime(18, 30), 75},
        {QStringLiteral("17 Jan 2027"), QStringLiteral("18:30"), QStringLiteral("90"), QDate(2027, 1, 17), QTime(18, 30), 90},
    };
    for (const auto &step : steps) {
        TypeInto(editor.dtStart(), step.Date);
        TypeInto(editor.teStartTime(), step.Time);
        TypeInto(editor.cboDuration(), step.Duration);
        Settle();
        Picture(QStringLiteral("typed"));
        EXPECT_EQ(editor.dtStart()->date(), step.WantedDate) << step.Date.toStdString();
        EXPECT_EQ(editor.teStartTime()->time(), step.WantedTime) << step.Time.toStdString();
        EXPECT_EQ(editor.DurationMinutes(), step.WantedMinutes) << step.Duration.toStdString();
        EXPECT_FALSE(MessageShown());
    }

    // Text that names nothing: told in a message box, and the value stays.
    const struct
    {
        QWidget *Field;
        QString Typed;
        int Message;
    } refusals[] = {{editor.dtStart(), QStringLiteral("31 Feb 2027"), 3052},
                    {editor.teStartTime(), QStringLiteral("25:00"), 3053},
                    {editor.cboDuration(), QStringLiteral("7 days"), 3054}};
    for (const auto &refusal : refusals) {
        QString told;
        AnswerNextMessage(told);
        TypeInto(refusal.Field, refusal.Typed);
        EXPECT_TRUE(WaitFor([&] { return !told.isEmpty() && !MessageShown(); }, kLimit)) << refusal.Typed.toStdString();
        EXPECT_EQ(told, module->controller.GetText(refusal.Message)) << refusal.Typed.toStdString();
        EXPECT_EQ(editor.dtStart()->date(), QDate(2027, 1, 17));
        EXPECT_EQ(editor.teStartTime()->time(), QTime(18, 30));
        EXPECT_EQ(editor.DurationMinutes(), 90);
    }
    Picture(QStringLiteral("kept"));
    EXPECT_EQ(editor.Start(), QDateTime(QDate(2027, 1, 17), QTime(18, 30)));
}

TEST_F(XEvents, AnEndDateTypedBeforeTheStartIsRefusedAtAClickOnOkAndTheDialogStaysOpen)
{
    TRecurrence recurrence;
    TfRecurrence dialog;
    dialog.LoadTexts();
    dialog.SetRecurrence(&recurrence);
    dialog.SetEventDate(QDate(2026, 12, 12));
    dialog.LoadRecurrence();
    ASSERT_TRUE(XServer::ShowActive(&dialog));
    QDateEdit *end = dialog.dtEndDate();
    const auto typeEnd = [&](const QDate &date) { TypeInto(end, date.toString(end->displayFormat())); };
    const auto clickOk = [&] { ASSERT_TRUE(X().Click(dialog.btnOK()->mapToGlobal(dialog.btnOK()->rect().center()))); };

    typeEnd(QDate(2026, 1, 12));
    ASSERT_TRUE(WaitFor([&] { return end->date() == QDate(2026, 1, 12); }, kLimit)) << end->date().toString().toStdString();
    EXPECT_TRUE(dialog.opByDate()->isChecked());
    Picture(QStringLiteral("end-before-start"));
    QString told;
    AnswerNextMessage(told);
    clickOk();
    EXPECT_TRUE(WaitFor([&] { return !told.isEmpty() && !MessageShown(); }, kLimit));
    EXPECT_EQ(told, module->controller.GetText(5019));
    Settle();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(recurrence.Confirmed());

    typeEnd(QDate(2027, 1, 12));
    ASSERT_TRUE(WaitFor([&] { return end->date() == QDate(2027, 1, 12); }, kLimit));
    Picture(QStringLiteral("end-after-start"));
    clickOk();
    EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }, kLimit));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(recurrence.Confirmed());
    EXPECT_EQ(recurrence.EndDate(), QDate(2027, 1, 12));
}

TEST_F(XEvents, AClickOnAContactsLockBoxSpaceOnItsCellAndTheShortcutEachChangeTheLockOnceAndItIsStored)
{
    const QString eventId = Scalar(QStringLiteral("SELECT PK_EventID FROM tblEvents WHERE StartDateTime >= '%1' "
                                                  "ORDER BY StartDateTime, PK_EventID LIMIT 1 OFFSET 1")
                                       .arg(GeneratedParishStart().toString(Qt::ISODate)));
    const QString liturgy = QStringLiteral("(SELECT PK_ScheduledLiturgyID FROM tblScheduledLiturgies WHERE F_EventID = '%1')").arg(eventId);
    const QString rowKey = Scalar(QStringLiteral("SELECT PK_ScheduledMemberID FROM tblScheduledMinistryFunctions WHERE F_ScheduledLiturgyID = %1 "
                                                 "ORDER BY PK_ScheduledMemberID LIMIT 1")
                                      .arg(liturgy));
    ASSERT_FALSE(rowKey.isEmpty());
    const QString contact = Scalar(QStringLiteral("SELECT PK_ContactID FROM tblContacts ORDER BY PK_ContactID LIMIT 1"));
    server->Sql(QStringLiteral("UPDATE tblScheduledMinistryFunctions SET F_MinistryMemberID = '%1', F_MinistryMemberTypeID = '%2', "
                               "MemberLocked = 1 WHERE PK_ScheduledMemberID = '%3'")
                    .arg(contact, TSearchObject::ContactType, rowKey));
    const auto stored = [&] { return Scalar(QStringLiteral("SELECT MemberLocked FROM tblScheduledMinistryFunctions WHERE "
                                                           "PK_ScheduledMemberID = '%1'").arg(rowKey)); };

    auto *view = new TplgSchedule;
    view->resize(1000, 700);
    ASSERT_TRUE(XServer::ShowActive(view));
    view->Activate(nullptr);
    TDACDSDataTable &events = module->Data().tbl_DAEventList1;
    TDACDSDataTable &functions = module->Data().tbl_DAScheduledMinistryFunctions1;
    QTableView *eventGrid = view->grdView();
    QTableView *grid = view->cxGrdView();
    TDATableModel *model = view->FunctionsModel();
    const int lockColumn = model->ColumnOf(QStringLiteral("MemberLocked"));
    const auto rowOfKey = [](TDACDSDataTable &table, const QString &field, const QString &key) {
        for (int i = 0; i < table.GetRecordCount(); ++i)
            if (table.ValueAt(i, table.FieldIndex(field)).toString() == key)
                return i;
        return -1;
    };
    const auto row = [&] { return rowOfKey(functions, QStringLiteral("PK_ScheduledMemberID"), rowKey); };
    const auto locked = [&] { return model->index(row(), lockColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    // A click on an event's row in the upper grid: leaving an event sends its changes.
    const auto clickEvent = [&](int offset) {
        const int sourceRow = rowOfKey(events, QStringLiteral("PK_EventID"), eventId) + offset;
        const QModelIndex cell = eventGrid->model()->index(sourceRow, 1);
        eventGrid->scrollTo(cell);
        ASSERT_TRUE(X().Click(eventGrid->viewport()->mapToGlobal(eventGrid->visualRect(cell).center())));
        ASSERT_TRUE(WaitFor([&] { return (events.AsString(QStringLiteral("PK_EventID")) == eventId) == (offset == 0) && (row() >= 0) == (offset == 0); }, kLimit));
        Settle();
    };
    // The lock cell of the row: its box, or beside it, where a click only makes the cell current.
    const auto lockCell = [&](bool onBox) { return LockCellPoint(grid, model, row(), onBox); };

    clickEvent(0);
    ASSERT_TRUE(locked());
    Picture(QStringLiteral("locked"));
    // The row focused by a click beside the box, then the keys.
    const auto keysOnRow = [&](const QString &keys) {
        const bool before = locked();
        ASSERT_TRUE(X().Click(lockCell(false)));
        ASSERT_TRUE(WaitFor([&] { return grid->hasFocus() && grid->currentIndex() == model->index(row(), lockColumn); }, kLimit));
        Settle();
        EXPECT_EQ(locked(), before) << "a click beside the box";
        ASSERT_TRUE(X().Key(keys));
    };
    const struct
    {
        QString How;
        std::function<void()> Change;
    } changes[] = {{QStringLiteral("click"), [&] { ASSERT_TRUE(X().Click(lockCell(true))); }},
                   {QStringLiteral("space"), [&] { keysOnRow(QStringLiteral("space")); }},
                   {QStringLiteral("shortcut"), [&] { keysOnRow(view->acLockMember->shortcut().toString().toLower()); }}};
    bool expected = true;
    for (const auto &change : changes)
        for (int twice = 0; twice < 2; ++twice) {
            const bool before = expected;
            expected = !expected;
            change.Change();
            EXPECT_TRUE(WaitFor([&] { return locked() != before; }, kLimit)) << change.How.toStdString();
            Settle(); // a second change by one input would show by now
            EXPECT_EQ(locked(), expected) << change.How.toStdString();
            // The cursor stays on the lock cell, so that Space changes the lock again rather
            // than opening the function list beside it.
            EXPECT_EQ(grid->currentIndex(), model->index(row(), lockColumn)) << change.How.toStdString();
            EXPECT_EQ(QApplication::focusWidget(), grid) << change.How.toStdString() << ": no cell editor opened";
            Picture(change.How + (expected ? QStringLiteral("-locked") : QStringLiteral("-unlocked")));
            // Stored once the planner moves on to another liturgy, and shown so on coming back.
            clickEvent(-1);
            EXPECT_EQ(stored(), expected ? QStringLiteral("1") : QStringLiteral("0")) << change.How.toStdString();
            clickEvent(0);
            EXPECT_EQ(locked(), expected) << change.How.toStdString();
        }
    view->Deactivate(nullptr);
    view->release();
}


// Every grid with a lock box, every kind of member: a click on the box changes the lock and
// leaves the cursor on that cell, so that Space changes it back rather than opening the
// function list beside it.
TEST_F(XEvents, SpaceAfterAClickOnALockBoxChangesTheLockAgainInEveryGridWithOne)
{
    const QString start = GeneratedParishStart().toString(Qt::ISODate);
    const auto eventAt = [&](int offset) {
        return Scalar(QStringLiteral("SELECT PK_EventID FROM tblEvents e WHERE StartDateTime >= '%1' AND (SELECT count(*) FROM "
                                     "tblScheduledMinistryFunctions f JOIN tblScheduledLiturgies l ON l.PK_ScheduledLiturgyID = "
                                     "f.F_ScheduledLiturgyID WHERE l.F_EventID = e.PK_EventID) >= 3 ORDER BY StartDateTime, PK_EventID "
                                     "LIMIT 1 OFFSET %2").arg(start).arg(offset));
    };
    const auto liturgyOf = [&](const QString &event) {
        return Scalar(QStringLiteral("SELECT PK_ScheduledLiturgyID FROM tblScheduledLiturgies WHERE F_EventID = '%1'").arg(event));
    };
    // The first three function rows of the liturgy get a contact, a family and a group, locked.
    const QStringList kinds = {TSearchObject::ContactType, TSearchObject::FamilyType, TSearchObject::GroupType};
    const auto assign = [&](const QString &liturgy) {
        const QStringList keys = Scalar(QStringLiteral("SELECT string_agg(PK_ScheduledMemberID, ',' ORDER BY PK_ScheduledMemberID) FROM "
                                                       "(SELECT PK_ScheduledMemberID FROM tblScheduledMinistryFunctions WHERE "
                                                       "F_ScheduledLiturgyID = '%1' ORDER BY PK_ScheduledMemberID LIMIT 3) r").arg(liturgy))
                                     .split(QLatin1Char(','));
        const QString contact = Scalar(QStringLiteral("SELECT PK_ContactID FROM tblContacts ORDER BY PK_ContactID LIMIT 1"));
        for (int i = 0; i < keys.size(); ++i)
            server->Sql(QStringLiteral("UPDATE tblScheduledMinistryFunctions SET F_MinistryMemberID = '%1', F_MinistryMemberTypeID = '%2', "
                                       "MemberLocked = 1 WHERE PK_ScheduledMemberID = '%3'")
                            .arg(contact, kinds[i], keys[i]));
        return keys;
    };
    TDAEvents &dm = module->Data();

    struct TGrid
    {
        QString Name;
        QTableView *Grid = nullptr;
        TDATableModel *Model = nullptr;
        TDACDSDataTable *Rows = nullptr;
        QStringList Keys; // the assigned rows, one per kind of member
    };
    // The schedule's function grid on its first such event.
    auto *view = new TplgSchedule;
    view->resize(1000, 700);
    ASSERT_TRUE(XServer::ShowActive(view));
    const QString scheduled = eventAt(0);
    const QStringList scheduledKeys = assign(liturgyOf(scheduled));
    view->Activate(nullptr);
    ASSERT_TRUE(dm.tbl_DAEventList1.Locate(QStringLiteral("PK_EventID"), scheduled));
    view->grdView()->setCurrentIndex(view->grdView()->model()->index(view->EventRows()->RowOf(dm.tbl_DAEventList1.GetRecNo()), 1));
    ASSERT_TRUE(WaitFor([&] { return dm.tbl_DAScheduledMinistryFunctions1.GetRecordCount() >= 3; }, kLimit));
    // The editor's grid on the next one, as editing it shows it.
    const QString edited = eventAt(1);
    const QStringList editedKeys = assign(liturgyOf(edited));
    dm.DAScheduledMinistryFunctions.Close();
    dm.DAScheduledMinistryFunctions.ParamByName(QStringLiteral("liturgyID")).Value = liturgyOf(edited);
    dm.DAScheduledMinistryFunctions.Open();
    TfEventDlg editor;
    editor.Prepare(false);
    const QList<TGrid> grids = {
        {QStringLiteral("schedule"), view->cxGrdView(), view->FunctionsModel(), &dm.tbl_DAScheduledMinistryFunctions1, scheduledKeys},
        {QStringLiteral("editor"), editor.grid(), static_cast<TDATableModel *>(editor.grid()->model()), &dm.DAScheduledMinistryFunctions,
         editedKeys},
    };
    for (const TGrid &g : grids) {
        SCOPED_TRACE(g.Name.toStdString());
        if (g.Grid->window() != view) {
            ASSERT_TRUE(XServer::ShowActive(g.Grid->window()));
        }
        const int lockColumn = g.Model->ColumnOf(QStringLiteral("MemberLocked"));
        int functionColumn = -1;
        for (int c = 0; c < g.Model->columnCount(); ++c)
            if (g.Model->FieldName(c) == QLatin1String("F_MinistryFunctionID") && !g.Grid->isColumnHidden(c))
                functionColumn = c;
        ASSERT_GE(functionColumn, 0);
        for (int kind = 0; kind < g.Keys.size(); ++kind) {
            const auto row = [&] {
                for (int i = 0; i < g.Rows->GetRecordCount(); ++i)
                    if (g.Rows->ValueAt(i, g.Rows->FieldIndex(QStringLiteral("PK_ScheduledMemberID"))).toString() == g.Keys[kind])
                        return i;
                return -1;
            };
            ASSERT_GE(row(), 0);
            const auto locked = [&] { return g.Model->index(row(), lockColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked; };
            for (int twice = 0; twice < 2; ++twice) {
                const bool before = locked();
                // The cursor on the row's function, as choosing a member leaves it.
                g.Grid->setCurrentIndex(g.Model->index(row(), functionColumn));
                ASSERT_TRUE(X().Click(LockCellPoint(g.Grid, g.Model, row(), true)));
                EXPECT_TRUE(WaitFor([&] { return locked() != before; }, kLimit)) << "the click, kind " << kind;
                Settle();
                EXPECT_EQ(g.Grid->currentIndex(), g.Model->index(row(), lockColumn)) << "after the click, kind " << kind;
                ASSERT_TRUE(X().Key(QStringLiteral("space")));
                EXPECT_TRUE(WaitFor([&] { return locked() == before; }, kLimit)) << "Space, kind " << kind;
                Settle();
                EXPECT_EQ(locked(), before) << "kind " << kind;
                EXPECT_EQ(g.Grid->currentIndex(), g.Model->index(row(), lockColumn)) << "after Space, kind " << kind;
                EXPECT_EQ(QApplication::focusWidget(), g.Grid) << "no cell editor opened, kind " << kind;
                Picture(g.Name + QStringLiteral("-kind-%1").arg(kind));
            }
        }
    }
    {
        TScriptedPrompt prompt; // the locks changed: closing drops them
        prompt.Answer(QMessageBox::No);
        editor.close();
    }
    dm.DAScheduledMinistryFunctions.CancelUpdates();
    view->Deactivate(nullptr);
    view->release();
}

// The recurrence dialog of a liturgy on 12 Dec 2026, loaded as the editor opens it.
struct TRepeatDialog
{
    TRecurrence Recurrence;
    TfRecurrence Dialog;
    TRepeatDialog()
    {
        Dialog.LoadTexts();
        Dialog.SetRecurrence(&Recurrence);
        Dialog.SetEventDate(QDate(2026, 12, 12));
        Dialog.LoadRecurrence();
    }
};

// Every date and time field of the module's windows, found in them rather than listed: a whole
// date typed over the field's text is read as typed ("27 Feb 2027" stays the 27th), and Tab then
// goes on to the next control, not to the field's next section.
TEST_F(XEvents, EveryDateAndTimeFieldTakesAWholeTypedValueAndTabGoesToTheNextControl)
{
    const QDate typedDate(2027, 2, 27);
    const QTime typedTime(18, 45);
    TfEventDlg editor;
    editor.Prepare(true);
    editor.SetEventDateTime(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    TRepeatDialog repeating;
    TfRecurrence &repeat = repeating.Dialog;
    TfAutoScheduleStart start;
    auto *schedule = new TplgSchedule;
    schedule->resize(1000, 700);
    schedule->Activate(nullptr);
    schedule->acFilter->trigger();
    const QList<QWidget *> windows = {&editor, &repeat, &start, schedule};
    int fields = 0;
    for (QWidget *window : windows) {
        SCOPED_TRACE(window->metaObject()->className());
        ASSERT_TRUE(XServer::ShowActive(window));
        for (QDateTimeEdit *field : window->findChildren<QDateTimeEdit *>()) {
            if (!field->isVisible())
                continue;
            ++fields;
            const bool isDate = field->displayedSections() & QDateTimeEdit::DateSections_Mask;
            EXPECT_TRUE(isDate ? dynamic_cast<TTypedDateEdit *>(field) != nullptr : dynamic_cast<TTypedTimeEdit *>(field) != nullptr)
                << "a field of the client's typed kind";
            // The control Tab is to reach: the next one in the chain that takes the keyboard.
            QWidget *next = field->nextInFocusChain();
            while (next != field && (field->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) || !next->isVisible()
                                     || !next->isEnabled()))
                next = next->nextInFocusChain();
            const QString typed = isDate ? QStringLiteral("27 Feb 2027") : QStringLiteral("18:45");
            TypeInto(field, typed);
            EXPECT_TRUE(WaitFor([&] { return isDate ? field->date() == typedDate : field->time() == typedTime; }, kLimit))
                << typed.toStdString() << " became " << field->text().toStdString();
            EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == next || next->isAncestorOf(QApplication::focusWidget()); }, kLimit))
                << "Tab went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                << ", not to the next control " << next->metaObject()->className();
            EXPECT_FALSE(MessageShown());
            Picture(QString::fromLatin1(window->metaObject()->className()) + QStringLiteral("-typed"));
        }
        window->hide();
    }
    // The editor's date and time, the recurrence's two, the start dialog's two, the filter's two.
    EXPECT_EQ(fields, 8);
    EXPECT_EQ(editor.teStartTime()->time(), typedTime);
    schedule->Deactivate(nullptr);
    schedule->release();
}

// A member's name cut off by the narrow member column shows whole in its tip as the mouse
// rests on it, each time; so does a cut-off cell of every other grid of the module's windows.
TEST_F(XEvents, ACutOffNameShowsWholeInItsTipInEveryGridOfTheModule)
{
    ClippedTextTips::Install(); // as the host does at its start
    const QString event = Scalar(QStringLiteral("SELECT PK_EventID FROM tblEvents WHERE StartDateTime >= '%1' "
                                                "ORDER BY StartDateTime, PK_EventID LIMIT 1 OFFSET 2")
                                     .arg(GeneratedParishStart().toString(Qt::ISODate)));
    const QString liturgy = Scalar(QStringLiteral("SELECT PK_ScheduledLiturgyID FROM tblScheduledLiturgies WHERE F_EventID = '%1'").arg(event));
    const QString rowKey = Scalar(QStringLiteral("SELECT PK_ScheduledMemberID FROM tblScheduledMinistryFunctions WHERE F_ScheduledLiturgyID = '%1' "
                                                 "ORDER BY PK_ScheduledMemberID LIMIT 1").arg(liturgy));
    const QString contact = Scalar(QStringLiteral("SELECT PK_ContactID FROM tblContacts ORDER BY PK_ContactID LIMIT 1 OFFSET 1"));
    const QString lastName = QStringLiteral("Fitzgerald-Worthington-Montgomery of Lower Saxony");
    const QString before = Scalar(QStringLiteral("SELECT LastName FROM tblContacts WHERE PK_ContactID = '%1'").arg(contact));
    server->Sql(QStringLiteral("UPDATE tblContacts SET LastName = '%1' WHERE PK_ContactID = '%2';"
                               "UPDATE tblScheduledMinistryFunctions SET F_MinistryMemberID = '%2', F_MinistryMemberTypeID = '%3' "
                               "WHERE PK_ScheduledMemberID = '%4'")
                    .arg(lastName, contact, TSearchObject::ContactType, rowKey));
    const QString name = Scalar(QStringLiteral("SELECT FirstName || ' ' || LastName FROM tblContacts WHERE PK_ContactID = '%1'").arg(contact));
    TDAEvents &dm = module->Data();
    auto *view = new TplgSchedule;
    view->resize(700, 600); // the member column has what the others leave
    ASSERT_TRUE(XServer::ShowActive(view));
    view->Activate(nullptr);
    ASSERT_TRUE(dm.tbl_DAEventList1.Locate(QStringLiteral("PK_EventID"), event));
    view->grdView()->setCurrentIndex(view->grdView()->model()->index(view->EventRows()->RowOf(dm.tbl_DAEventList1.GetRecNo()), 1));
    TDACDSDataTable &functions = dm.tbl_DAScheduledMinistryFunctions1;
    ASSERT_TRUE(WaitFor([&] { return functions.Locate(QStringLiteral("PK_ScheduledMemberID"), rowKey); }, kLimit));
    QTableView *grid = view->cxGrdView();
    const QModelIndex cell = view->FunctionsModel()->index(functions.GetRecNo(), view->FunctionsModel()->ColumnOf(QStringLiteral("MemberCaption")));
    ASSERT_EQ(cell.data().toString(), name);
    ASSERT_EQ(ClippedTextTips::ClippedText(*grid, cell), name) << "the column is narrower than the name";
    const auto tipShown = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    for (int hover = 0; hover < 3; ++hover) {
        // Away from the grid until no tip shows, then at rest on the name.
        ASSERT_TRUE(X().MoveTo(view->grdView()->mapToGlobal(QPoint(5, 5))));
        ASSERT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, kLimit));
        const QRect text = grid->visualRect(cell).adjusted(4, 0, -grid->visualRect(cell).height() * 2 - 8, 0);
        ASSERT_TRUE(X().MoveTo(grid->viewport()->mapToGlobal(text.center() + QPoint(hover * 3, 0))));
        EXPECT_TRUE(WaitFor([&] { return tipShown() == name; }, kLimit)) << "hover " << hover << " showed '" << tipShown().toStdString() << "'";
        Picture(QStringLiteral("tip-%1").arg(hover));
    }

    // Every other grid of the module's windows: the first cell with a text, its column made too
    // narrow for it.
    dm.DAScheduledMinistryFunctions.Close();
    dm.DAScheduledMinistryFunctions.ParamByName(QStringLiteral("liturgyID")).Value = liturgy;
    dm.DAScheduledMinistryFunctions.Open();
    TfEventDlg editor;
    editor.Prepare(false);
    TfAutoScheduleStart start;
    int grids = 0;
    for (QWidget *window : {static_cast<QWidget *>(view), static_cast<QWidget *>(&editor), static_cast<QWidget *>(&start)}) {
        SCOPED_TRACE(window->metaObject()->className());
        ASSERT_TRUE(XServer::ShowActive(window));
        for (QAbstractItemView *items : window->findChildren<QAbstractItemView *>()) {
            // A closed drop-down's list or calendar shows nothing to point at.
            if (!items->isVisible())
                continue;
            QModelIndex shown;
            for (int r = 0; items->model() && r < items->model()->rowCount() && !shown.isValid(); ++r)
                for (int c = 0; c < items->model()->columnCount() && !shown.isValid(); ++c) {
                    const QModelIndex index = items->model()->index(r, c);
                    if (index.data().toString().size() > 3 && items->visualRect(index).isValid() && !items->visualRect(index).isEmpty())
                        shown = index;
                }
            if (!shown.isValid())
                continue;
            ++grids;
            if (auto *table = qobject_cast<QTableView *>(items)) {
                table->horizontalHeader()->setSectionResizeMode(shown.column(), QHeaderView::Interactive);
                table->setColumnWidth(shown.column(), 12);
            } else {
                items->setFixedWidth(40);
            }
            items->scrollTo(shown);
            QApplication::processEvents();
            const QPoint at = items->visualRect(shown).intersected(items->viewport()->rect()).center();
            ASSERT_TRUE(X().MoveTo(window->mapToGlobal(QPoint(2, 2))));
            ASSERT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, kLimit));
            ASSERT_TRUE(X().MoveTo(items->viewport()->mapToGlobal(at)));
            EXPECT_TRUE(WaitFor([&] { return !tipShown().isEmpty(); }, kLimit)) << items->objectName().toStdString();
            EXPECT_EQ(tipShown(), ClippedTextTips::ClippedText(*items, shown)) << items->objectName().toStdString();
        }
        window->hide();
    }
    EXPECT_GE(grids, 3); // the schedule's two and the editor's; the start dialog's lists drop down
    {
        TScriptedPrompt prompt;
        prompt.Answer(QMessageBox::No);
        editor.close();
    }
    dm.DAScheduledMinistryFunctions.CancelUpdates();
    view->Deactivate(nullptr);
    view->release();
    server->Sql(QStringLiteral("UPDATE tblContacts SET LastName = '%1' WHERE PK_ContactID = '%2'").arg(before, contact));
}

// Every dialog of the module, and every grid found in each (the editor's functions; the start
// dialog's lists drop down and keep their own keys): walked through the X server with every key
// that moves its current row, its highlight, current row and table cursor agreeing after each,
// and left by Ctrl+Tab, F6 and the other keys that leave a grid, from its cell editor too.
TEST_F(XEvents, EveryGridOfTheModulesDialogsIsWalkedAndEveryKeyThatLeavesAGridLeavesIt)
{
    // As the host does at its start.
    GridCursor::Install();
    TFocusPanes::Install();
    const QString event = Scalar(QStringLiteral(
        "SELECT PK_EventID FROM tblEvents e WHERE StartDateTime >= '%1' AND (SELECT count(*) FROM tblScheduledMinistryFunctions f "
        "JOIN tblScheduledLiturgies l ON l.PK_ScheduledLiturgyID = f.F_ScheduledLiturgyID WHERE l.F_EventID = e.PK_EventID) >= 3 "
        "ORDER BY StartDateTime, PK_EventID LIMIT 1 OFFSET 3").arg(GeneratedParishStart().toString(Qt::ISODate)));
    const QString liturgy = Scalar(QStringLiteral("SELECT PK_ScheduledLiturgyID FROM tblScheduledLiturgies WHERE F_EventID = '%1'").arg(event));
    TDAEvents &dm = module->Data();
    dm.DAScheduledMinistryFunctions.Close();
    dm.DAScheduledMinistryFunctions.ParamByName(QStringLiteral("liturgyID")).Value = liturgy;
    dm.DAScheduledMinistryFunctions.Open();
    TfEventDlg editor;
    editor.Prepare(false);
    TRepeatDialog repeating;
    TfRecurrence &repeat = repeating.Dialog;
    TfAutoScheduleStart start;
    TfOptionsDlg options;
    TGridWalks walks;
    QSet<QAbstractItemView *> done;
    QStringList withGrids;
    for (QWidget *dialog : std::initializer_list<QWidget *>{&editor, &repeat, &start, &options}) {
        SCOPED_TRACE(dialog->metaObject()->className());
        ASSERT_TRUE(XServer::ShowActive(dialog));
        const qsizetype left = walks.Left.size();
        WalkEveryGrid(X(), *dialog, true, walks, done);
        if (walks.Left.size() > left)
            withGrids << QString::fromLatin1(dialog->metaObject()->className());
        Picture(QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral("-walked"));
        dialog->hide();
    }
    EXPECT_TRUE(walks.Faults.isEmpty()) << walks.Faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(withGrids, QStringList{QStringLiteral("TfEventDlg")});
    EXPECT_EQ(walks.Walked.size(), 1) << walks.Walked.join(QStringLiteral("; ")).toStdString();
    {
        TScriptedPrompt prompt; // nothing was changed; should it ask, nothing is kept
        prompt.Answer(QMessageBox::No);
        editor.close();
    }
    dm.DAScheduledMinistryFunctions.CancelUpdates();
}
