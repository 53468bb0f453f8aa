// A liturgy saved while the real data server is stopped: the planner is told, the editor comes
// back with everything as he left it, and once the server is back (restarted, so the session is
// logged on again as the host does it) the same OK stores it, for a new liturgy and an edit. A
// save the server stored just before it stopped is told as saved and never sent again.
#include "plugins/events/tests/ScriptedEditor.h"
#include "plugins/events/uEvent.h"

#include "testsupport/EventsTestModule.h"
#include "testsupport/RealBrennic.h"

#include "ui/PromptService.h"

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace {

const QString kPlanner = QStringLiteral("{A0000000-0000-0000-0000-00000000FEED}");
const QString kPlannerPassword = QStringLiteral("Sanctus2027");
constexpr qint64 kAdministrator = 0x7FFFFFFF;
const QString kMass = QStringLiteral("{20000000-0000-0000-0000-0000000000A1}");
const QString kTeam = QStringLiteral("{40000000-0000-0000-0000-0000000000A1}");
const QString kAnna = QStringLiteral("{50000000-0000-0000-0000-0000000000A1}");

// The host's channel, which stops the server once it has answered a save while armed: what the
// save stored is then not read again.
class TStopAfterSave : public TROTransportChannel
{
public:
    TStopAfterSave(std::shared_ptr<TROTransportChannel> inner, std::function<void()> stop)
        : m_inner(std::move(inner)), m_stop(std::move(stop))
    {
    }
    void Dispatch(TROMessage &message) override
    {
        const bool save = message.MessageName() == QLatin1String("UpdateData");
        m_inner->Dispatch(message);
        if (save && Armed) {
            Armed = false;
            m_stop();
        }
    }
    void DispatchAsync(const TROMessage &message, AsyncDone done) override { m_inner->DispatchAsync(message, std::move(done)); }
    bool Busy() const override { return m_inner->Busy(); }

    bool Armed = false;

private:
    std::shared_ptr<TROTransportChannel> m_inner;
    std::function<void()> m_stop;
};

class SaveAcrossRestart : public RealBrennicSuite
{
protected:
    void SetUp() override
    {
        RealBrennicSuite::SetUp();
        if (!Ready())
            return;
        Server().ClearUsersAndSettings();
        Server().AddUser(kPlanner, QStringLiteral("planner"), kPlannerPassword, kAdministrator);
        Server().Db().exec(QStringLiteral(
            "DELETE FROM dbo.tblScheduledMinistryFunctions; DELETE FROM dbo.tblScheduledLiturgies; DELETE FROM dbo.tblEvents;"
            "DELETE FROM dbo.tblLnkMinistryTemplateToMinistryFunction; DELETE FROM dbo.tblMinistryTemplates;"
            "DELETE FROM dbo.tblLiturgyTemplates WHERE PK_LiturgyTemplateID = '%1'; DELETE FROM dbo.tblContacts WHERE PK_ContactID = '%3';"
            "INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, SortIndex) SELECT '{10000000-0000-0000-0000-0000000000A1}', "
            "  'St. Anne', 0 WHERE NOT EXISTS (SELECT 1 FROM dbo.tblLocations WHERE PK_LocationID = '{10000000-0000-0000-0000-0000000000A1}');"
            "INSERT INTO dbo.tblLiturgyTemplates (PK_LiturgyTemplateID, LiturgyTemplateName, F_LocationID, LiturgyIndex) "
            "  VALUES ('%1', 'Sunday Mass', '{10000000-0000-0000-0000-0000000000A1}', 0);"
            "INSERT INTO dbo.tblMinistryFunctions (PK_MinistryFunctionID, MinistryFunctionName, SortIndex) SELECT "
            "  '{30000000-0000-0000-0000-0000000000A1}', 'Lector', 0 WHERE NOT EXISTS (SELECT 1 FROM dbo.tblMinistryFunctions "
            "  WHERE PK_MinistryFunctionID = '{30000000-0000-0000-0000-0000000000A1}');"
            "INSERT INTO dbo.tblMinistryTemplates (PK_MinistryTemplateID, MinistryTemplateName, SortIndex) VALUES ('%2', 'Readers', 0);"
            "INSERT INTO dbo.tblLnkMinistryTemplateToMinistryFunction (PK_LinkID, F_MinistryTemplateID, F_MinistryFunctionID, "
            "  MinistryFunctionCount, SortIndex) VALUES ('{60000000-0000-0000-0000-0000000000A1}', '%2', "
            "  '{30000000-0000-0000-0000-0000000000A1}', 2, 0);"
            "INSERT INTO dbo.tblContacts (PK_ContactID, FirstName, LastName) VALUES ('%3', 'Anna', 'Berg');")
                               .arg(kMass, kTeam, kAnna));
        channel = std::make_shared<TROHTTPChannel>();
        channel->SetTargetURL(Server().URL());
        channel->SetSessionID(QUuid::createUuid());
        message = std::make_shared<TROMessage>();
        message->SetClientID(channel->SessionID());
        // As the host does when the server no longer knows the session: the same user logs on again.
        channel->SetSessionLostHandler([this](const QString &) {
            ++logOnsAgain;
            return LogOn();
        });
        ASSERT_TRUE(LogOn());
        host = std::make_unique<TStandInHost>(kEventsHostParts, TStandInHost::TabbedLine);
        host->Channel = channel;
        host->Message = message;
        host->User.UserID = kPlanner;
        module = std::make_unique<EventsModule>(*host);
    }
    void TearDown() override
    {
        module.reset();
        host.reset();
        // The next test finds the server serving, whatever this one left.
        if (Ready() && !Server().Probe()) {
            ASSERT_EQ(Server().Restart(), QString());
        }
    }

    bool LogOn()
    {
        auto logOn = std::make_shared<TROMessage>();
        logOn->SetClientID(channel->SessionID());
        std::unique_ptr<ROUser> user;
        return CoLogOnService::Create(logOn, channel)->VerifyUser(QStringLiteral("Quorva"), QStringLiteral("planner"), kPlannerPassword,
                                                                   false, QString(), false, user)
            == 0;
    }
    // New (its key kept for the edit that follows) or the edit of the liturgy made before.
    static void OpenEditor(TvoEvent &event, bool isNew, const QDateTime &start, QString &eventId)
    {
        event.StartTime = start;
        if (isNew) {
            event.NewEvent();
            eventId = event.EventID;
        } else {
            event.EditEvent(eventId);
            EXPECT_TRUE(event.Changed);
        }
    }
    QString Stored(const QString &sql) { return Server().Db().scalar(QStringLiteral("SET search_path=dbo; ") + sql); }
    TDAEvents &Data() { return module->Data(); }

    std::shared_ptr<TROHTTPChannel> channel;
    std::shared_ptr<TROMessage> message;
    std::unique_ptr<TStandInHost> host;
    std::unique_ptr<EventsModule> module;
    int logOnsAgain = 0;
};

} // namespace

TEST_F(SaveAcrossRestart, ALiturgyWhoseSaveFoundTheServerStoppedIsKeptToldAndStoredAfterTheRestart)
{
    if (!Ready())
        return;
    const QDateTime start(QDate(2027, 2, 28), QTime(10, 0));
    const QDateTime moved(QDate(2027, 2, 28), QTime(11, 30));
    struct TCase
    {
        const char *Name;
        bool IsNew;
        QDateTime Start; // what the planner sets in the editor
    };
    const TCase cases[] = {{"new", true, start}, {"edit", false, moved}};
    QString eventId;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedPrompt prompt;
        int runs = 0;
        int rowsShownAgain = -1;
        QString memberShownAgain;
        TScriptedEditor *editor = nullptr;
        TvoEvent event([&]() -> std::unique_ptr<IEventEditor> {
            auto made = std::make_unique<TScriptedEditor>(Data(), kMass);
            made->StartAt = c.Start;
            made->Edit = [&](TEventEditorRules &rules, TRecurrence *) {
                TDACDSDataTable &rows = Data().DAScheduledMinistryFunctions;
                if (++runs == 1) {
                    if (c.IsNew)
                        rules.AddFunctionsFromTemplate(kTeam, QString());
                    rows.First();
                    rules.PickMember({Hit(kAnna, QStringLiteral("Anna Berg"), false)}, c.Start.date());
                    // The server goes away before OK reaches it.
                    Server().Stop();
                    return;
                }
                // Told, and shown again as he left it; the server is back when he saves again.
                rowsShownAgain = rows.GetRecordCount();
                rows.First();
                memberShownAgain = rows.AsString(QStringLiteral("F_MinistryMemberID"));
                EXPECT_EQ(editor->StartAt, c.Start);
                ASSERT_EQ(Server().Restart(), QString());
            };
            editor = made.get();
            return made;
        });
        OpenEditor(event, c.IsNew, start, eventId);
        EXPECT_EQ(runs, 2);
        ASSERT_EQ(prompt.Prompts().size(), 1) << host->Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompt.Prompts()[0].Caption, RvEvents()->GetText(9005));
        EXPECT_TRUE(prompt.Prompts()[0].Text.startsWith(RvEvents()->GetText(9009).arg(QString()))) << prompt.Prompts()[0].Text.toStdString();
        EXPECT_EQ(rowsShownAgain, 2);
        EXPECT_EQ(memberShownAgain, kAnna);
        EXPECT_EQ(logOnsAgain, c.IsNew ? 1 : 2) << "the save after the restart logged on again";
        // Stored once, with its liturgy and both functions, Anna on the first.
        ASSERT_EQ(eventId.size(), 38);
        EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) || ' ' || to_char(min(StartDateTime), 'HH24:MI') FROM tblEvents")),
                  QStringLiteral("1 ") + c.Start.toString(QStringLiteral("HH:mm")));
        EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM tblScheduledLiturgies WHERE F_EventID = '%1'").arg(eventId)), QStringLiteral("1"));
        EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) || ' ' || count(F_MinistryMemberID) FROM tblScheduledMinistryFunctions")),
                  QStringLiteral("2 1"));
        EXPECT_FALSE(Data().EventList.HasChanges());
        EXPECT_FALSE(Data().DAScheduledMinistryFunctions.HasChanges());
    }
}

TEST_F(SaveAcrossRestart, ASaveStoredJustBeforeTheServerStoppedIsToldAsSavedAndNeverSentAgain)
{
    if (!Ready())
        return;
    auto stopping = std::make_shared<TStopAfterSave>(channel, [this] { Server().Stop(); });
    module.reset();
    host->Channel = stopping;
    module = std::make_unique<EventsModule>(*host);
    const QDateTime start(QDate(2027, 3, 7), QTime(10, 0));
    struct TCase
    {
        const char *Name;
        bool IsNew;
        QDateTime Start;
    };
    const TCase cases[] = {{"new", true, start}, {"edit", false, start.addSecs(90 * 60)}};
    QString eventId;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Server().Probe()) {
            ASSERT_EQ(Server().Restart(), QString());
        }
        TScriptedPrompt prompt;
        int runs = 0;
        TScriptedEditor *editor = nullptr;
        TvoEvent event([&]() -> std::unique_ptr<IEventEditor> {
            auto made = std::make_unique<TScriptedEditor>(Data(), kMass);
            made->StartAt = c.Start;
            made->Edit = [&](TEventEditorRules &rules, TRecurrence *) {
                if (++runs == 1) {
                    if (c.IsNew)
                        rules.AddFunctionsFromTemplate(kTeam, QString());
                    // The server stores this save and stops before its rows are read again.
                    stopping->Armed = true;
                    return;
                }
                // Shown again after a save that was stored: OK once more, as a planner would,
                // with the server back; the editor ends after that.
                if (runs == 2) {
                    ASSERT_EQ(Server().Restart(), QString());
                } else {
                    editor->Ok = false;
                }
            };
            editor = made.get();
            return made;
        });
        OpenEditor(event, c.IsNew, start, eventId);
        EXPECT_EQ(runs, 1) << "the editor came back after a save that was stored";
        ASSERT_EQ(prompt.Prompts().size(), 1) << host->Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompt.Prompts()[0].Caption, RvEvents()->GetText(9011));
        EXPECT_TRUE(prompt.Prompts()[0].Text.startsWith(RvEvents()->GetText(9012).arg(QString()))) << prompt.Prompts()[0].Text.toStdString();
        ASSERT_EQ(eventId.size(), 38);
        EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) || ' ' || to_char(min(StartDateTime), 'HH24:MI') FROM tblEvents")),
                  QStringLiteral("1 ") + c.Start.toString(QStringLiteral("HH:mm")));
        EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM tblScheduledLiturgies")), QStringLiteral("1"));
        EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) || ' ' || count(DISTINCT F_ScheduledLiturgyID) FROM tblScheduledMinistryFunctions")),
                  QStringLiteral("2 1"));
        EXPECT_FALSE(Data().EventList.HasChanges());
        EXPECT_FALSE(Data().DAScheduledMinistryFunctions.HasChanges());
    }
}
