// The initial set-up and the log-on. A database without users runs the set-up wizard; otherwise
// the user logs on silently with the operating-system account (when chosen last time) or in the
// log-on dialog with up to three attempts. From the dialog a user can change the password once
// the current one is proved. The logged-on user goes to TDMClient::SetLoggedOnUser.
#pragma once

#include "client/HostComponents.h"

#include <QString>

#include <exception>
#include <memory>

class ILogOnService;
class TDMClient;
class TfDlgLogin;

// What the user is told of a log-on that did not log on: a host language text, its %1 filled
// with the detail (the channel's or the server's own words, or the answer's number).
struct TLogOnFailure
{
    int Text = 0;
    QString Detail;
    bool operator==(const TLogOnFailure &other) const = default;
};

class TLogOnSteps : public ILogOnSteps
{
public:
    static constexpr int LoggedOn = 0;
    static constexpr int Cancelled = 2;
    static constexpr int Failed = 4;
    static constexpr int SetupNeeded = 6;
    static constexpr int Refused = 7;
    static constexpr int Attempts = 3;
    static inline const QString SetupPlugin = QStringLiteral("plgInitialSetup");

    // The texts of log-ons that did not log on.
    static constexpr int TextRefused = 500;
    static constexpr int TextNotCheckedInTime = 501;
    static constexpr int TextServerFailed = 502;
    static constexpr int TextServerGone = 503;
    static constexpr int TextServerRefused = 504;
    static constexpr int TextNotFinished = 505;
    // The reads before a log-on that failed, each asked to be tried again (%1: why), and the
    // words of why where the server answered a failure value.
    static constexpr int TextSetupCheckFailed = 17;
    static constexpr int TextUserListFailed = 18;
    static constexpr int TextWhyNotInTime = 506;
    static constexpr int TextWhyServerFailed = 507;

    explicit TLogOnSteps(TDMClient &client);

    // Every answer of VerifyUser but 0, and every failure of the call.
    static TLogOnFailure Failure(int answer);
    static TLogOnFailure Failure(const std::exception &error);
    // Why a read before the log-on failed, in the user's words: a failure value the server
    // answered (a text number and its detail), or the call's own failure.
    static TLogOnFailure Why(int answer);
    static TLogOnFailure Why(const std::exception &error);

    int CheckInitialSetup() override;
    bool RunInitialSetup() override;
    int ProcessLogon() override;
    bool LogOnAgain(const QString &userName) override;
    // The password dialog for the user chosen in the log-on dialog; false when nothing changed.
    bool ChangePassword(TfDlgLogin &dialog, const QString &userName);

private:
    std::unique_ptr<ILogOnService> Service() const;
    // The automatic log-on with the kept secret: 0 logged on; a refusal (7) goes on to the dialog
    // unsaid, any other answer or failure is told first.
    int AutomaticLogon(ILogOnService &service, const QString &userName, const QString &account);
    // fixedUser: the name is filled in and cannot be changed (a log-on again).
    int DialogLogon(ILogOnService &service, const QString &lastUser, const QString &account, bool fixedUser = false);
    // The failure in a message box over owner (the log-on dialog, else the main window).
    void Tell(QWidget *owner, const TLogOnFailure &failure) const;
    // A read before the log-on that failed: text (its %1: why) with Retry and Cancel; true for Retry.
    bool AskAgain(int text, const TLogOnFailure &why) const;
    // The names for the log-on dialog, asked again for as long as the user chooses Retry; empty
    // when he chose to type his name.
    QStringList UserNames(ILogOnService &service);
    QWidget *Owner() const;
    // Hands the server's user record over; false when there is none.
    bool TakeUser(const QString &userId, const QString &userName, int userLevel);

    TDMClient &m_client;
};
