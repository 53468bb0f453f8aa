// The log-on's own rules, without a server: what every answer of VerifyUser and every failure of
// the call is told as, and which name the log-on dialog shows for the name it is given.
#include "client/uLogOn.h"
#include "client/ufDlgLogin.h"

#include "contract/LogOnAnswers.h"
#include "foundation/uResourceHandler.h"
#include "remoting/ROErrors.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

TVOResourceHandler &HostTexts()
{
    static TVOResourceHandler texts;
    static const bool loaded = [] {
        texts.LoadResourceFile(QStringLiteral(KESTROVA_SOURCE_DIR "/client/Quorva.lng"));
        return true;
    }();
    Q_UNUSED(loaded);
    return texts;
}

// The text the user reads: the host's language text with its detail.
QString Told(const TLogOnFailure &failure)
{
    const QString text = HostTexts().GetString(failure.Text);
    return text.contains(QLatin1String("%1")) ? text.arg(failure.Detail) : text;
}

} // namespace

TEST(LogOnRules, EveryAnswerButALogOnIsToldInWordsAndOnlySevenAsAWrongPassword)
{
    const struct
    {
        int answer;
        int text;
        QString detail;
    } rows[] = {
        {LogOnAnswer::Refused, TLogOnSteps::TextRefused, {}},
        {LogOnAnswer::NotCheckedInTime, TLogOnSteps::TextNotCheckedInTime, {}},
        {LogOnAnswer::ServerFailed, TLogOnSteps::TextServerFailed, {}},
        // Answers this client does not know yet: the server refused, and says with which.
        {2, TLogOnSteps::TextServerRefused, QStringLiteral("answer 2")},
        {4, TLogOnSteps::TextServerRefused, QStringLiteral("answer 4")},
        {6, TLogOnSteps::TextServerRefused, QStringLiteral("answer 6")},
        {-1, TLogOnSteps::TextServerRefused, QStringLiteral("answer -1")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.answer);
        const TLogOnFailure failure = TLogOnSteps::Failure(row.answer);
        EXPECT_EQ(failure, (TLogOnFailure{row.text, row.detail}));
        const QString text = Told(failure);
        EXPECT_NE(text, QString::number(row.text)) << "the language module has the text";
        EXPECT_FALSE(text.contains(QLatin1String("%1")));
        if (!row.detail.isEmpty()) {
            EXPECT_TRUE(text.contains(row.detail)) << text.toStdString();
        }
        EXPECT_EQ(text == HostTexts().GetString(TLogOnSteps::TextRefused), row.answer == LogOnAnswer::Refused) << text.toStdString();
    }
}

TEST(LogOnRules, EveryFailureOfTheCallIsToldWithTheWordsOfWhereItFailed)
{
    const struct
    {
        const char *what;
        std::function<void()> raise;
        int text;
        QString detail;
    } rows[] = {
        {"the server went away", [] { throw EROTransportError(QStringLiteral("The remote host closed the connection")); },
         TLogOnSteps::TextServerGone, QStringLiteral("The remote host closed the connection")},
        {"no server listens", [] { throw EROTransportError(QStringLiteral("Connection refused")); }, TLogOnSteps::TextServerGone,
         QStringLiteral("Connection refused")},
        {"the server answered with an error",
         [] { throw EROServerError(QStringLiteral("EROException"), QStringLiteral("The server is busy: try again")); },
         TLogOnSteps::TextServerRefused, QStringLiteral("The server is busy: try again")},
        {"a reply that cannot be read", [] { throw EROMessageError(QStringLiteral("The message is truncated")); },
         TLogOnSteps::TextNotFinished, QStringLiteral("The message is truncated")},
        {"the client's own failure", [] { throw std::runtime_error("The server answered no user"); }, TLogOnSteps::TextNotFinished,
         QStringLiteral("The server answered no user")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.raise();
            FAIL() << "nothing raised";
        } catch (const std::exception &e) {
            const TLogOnFailure failure = TLogOnSteps::Failure(e);
            EXPECT_EQ(failure, (TLogOnFailure{row.text, row.detail}));
            EXPECT_TRUE(Told(failure).contains(row.detail)) << Told(failure).toStdString();
        }
    }
}

// The name the dialog shows for the name the log-on gives it (the last one entered, the last
// known user, or the user logging on again): never another user's.
TEST(LogOnRules, TheDialogShowsTheNameItIsGivenAndNeverSwapsItForTheFirstListed)
{
    const struct
    {
        const char *what;
        QStringList names;
        QString given;
        bool keepPassword;
        QString shown;
        bool passwordFocused;
        bool passwordKept;
    } rows[] = {
        {"a listed name", {"anna", "bob"}, "bob", false, "bob", true, false},
        {"a listed name in other letters", {"anna", "bob"}, "BOB", false, "bob", true, false},
        {"a name the list lacks", {"anna", "bob"}, "carol", false, "carol", true, false},
        {"a name the list lacks, once more after the server failed", {"anna", "bob"}, "carol", true, "carol", true, true},
        {"no name yet", {"anna", "bob"}, "", false, "anna", true, false},
        {"no list from the server", {}, "carol", true, "carol", true, true},
        {"neither a list nor a name", {}, "", false, "", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TfDlgLogin dialog;
        dialog.SetUsers(row.names);
        dialog.ePwd()->setText(QStringLiteral("typed"));
        dialog.Prepare(row.given, row.keepPassword);
        EXPECT_EQ(dialog.UserName(), row.shown);
        EXPECT_EQ(dialog.cbUsers()->count(), row.names.size()) << "a typed name joins no list";
        EXPECT_EQ(dialog.Password(), row.passwordKept ? QStringLiteral("typed") : QString());
        EXPECT_EQ(dialog.focusWidget() == dialog.ePwd(), row.passwordFocused);
    }
}
