#include "client/uLogOn.h"

#include "client/api/ClientRegistryKeys.h"
#include "client/QuorvaStartup.h"
#include "client/ufDlgLogin.h"
#include "client/uDMClient.h"

#include "Quorva_Data_Service_Intf.h"
#include "contract/LogOnAnswers.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/uRegistry.h"
#include "remoting/ROErrors.h"
#include "remoting/ROHTTPChannel.h"
#include "ui/PromptService.h"
#include "ui/ufPassword.h"

#include <QCheckBox>
#include <QComboBox>

#include <stdexcept>

// The secret of the automatic log-on comes from the foundation once it derives one; until then
// the server takes the account alone and the kept secret is empty.
#if __has_include("foundation/InteractiveLogon.h")
#include "foundation/InteractiveLogon.h"
#define KESTROVA_INTERACTIVE_LOGON_SECRET 1
#endif

namespace {

const QString kDMClient = QStringLiteral("DMClient");
constexpr int kTextTitle = 100;
constexpr int kTextNoSetup = 13;
constexpr int kTextCaption = 10;

QString ReadUser(const QString &name)
{
    QString value;
    TQorReg::ReadString(HKEY_CURRENT_USER, ProductKey, value, QString(), name);
    return value;
}

void WriteUser(const QString &name, const QString &value)
{
    TQorReg::WriteString(HKEY_CURRENT_USER, ProductKey, value, name);
}

QString ErrorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// What a password log-on that asked for the automatic log-on leaves for the next start: the
// secret derived from the texts as sent, never the password, in a store only the user reads.
void KeepLogonSecret(const QString &password, const QString &userName, const QString &account)
{
#ifdef KESTROVA_INTERACTIVE_LOGON_SECRET
    const QString secret = DeriveInteractiveLogonSecret(password, userName, account);
#else
    Q_UNUSED(password);
    Q_UNUSED(userName);
    Q_UNUSED(account);
    const QString secret;
#endif
    TQorReg::WriteSecretString(HKEY_CURRENT_USER, ProductKey, secret, ClientRegistryKeys::LogonSecret);
}

void ForgetLogonSecret()
{
    if (!ReadUser(ClientRegistryKeys::LogonSecret).isEmpty())
        TQorReg::WriteSecretString(HKEY_CURRENT_USER, ProductKey, QString(), ClientRegistryKeys::LogonSecret);
}

} // namespace

TLogOnSteps::TLogOnSteps(TDMClient &client) : m_client(client) {}

std::unique_ptr<ILogOnService> TLogOnSteps::Service() const
{
    return CoLogOnService::Create(m_client.ROBinMgs(), m_client.ROHTTP());
}

int TLogOnSteps::CheckInitialSetup()
{
    const TStartupCallLimit limit(*m_client.ROHTTP(), m_client.StartupCallTimeout());
    for (;;) {
        TLogOnFailure why;
        try {
            const int answer = Service()->VerifyInitialSetup(m_client.ApplicationID());
            if (answer == LogOnAnswer::SetUp || answer == LogOnAnswer::SetupNeeded)
                return answer;
            AddToLog(llSevere, kDMClient, QStringLiteral("CheckInitialSetup"), QStringLiteral("The server answered %1").arg(answer));
            why = Why(answer);
        } catch (const std::exception &e) {
            AddToLog(llSevere, kDMClient, QStringLiteral("CheckInitialSetup"), ErrorText(e));
            why = Why(e);
        }
        // Neither "set up" nor "not set up" is known: going on either way would be a guess.
        if (!AskAgain(TextSetupCheckFailed, why))
            return Cancelled;
    }
}

TLogOnFailure TLogOnSteps::Why(int answer)
{
    switch (answer) {
    case LogOnAnswer::NotCheckedInTime:
        return {TextWhyNotInTime, {}};
    case LogOnAnswer::ServerFailed:
        return {TextWhyServerFailed, {}};
    default:
        return {0, QStringLiteral("answer %1").arg(answer)};
    }
}

TLogOnFailure TLogOnSteps::Why(const std::exception &error)
{
    if (const auto *remote = dynamic_cast<const EROException *>(&error))
        return {0, remote->Message()};
    return {0, ErrorText(error)};
}

bool TLogOnSteps::AskAgain(int text, const TLogOnFailure &why) const
{
    QString reason = why.Text ? m_client.GetText(why.Text) : why.Detail;
    if (why.Text && reason.contains(QLatin1String("%1")))
        reason = reason.arg(why.Detail);
    return Prompt().Ask(Owner(), QMessageBox::Warning, m_client.GetText(kTextTitle), m_client.GetText(text).arg(reason),
                        QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry)
        == QMessageBox::Retry;
}

QStringList TLogOnSteps::UserNames(ILogOnService &service)
{
    for (;;) {
        try {
            return service.GetUserList(m_client.ApplicationID()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        } catch (const std::exception &e) {
            AddToLog(llSevere, kDMClient, QStringLiteral("ProcessLogon"), ErrorText(e));
            if (!AskAgain(TextUserListFailed, Why(e)))
                return {};
        }
    }
}

TLogOnFailure TLogOnSteps::Failure(int answer)
{
    switch (answer) {
    case LogOnAnswer::Refused:
        return {TextRefused, {}};
    case LogOnAnswer::NotCheckedInTime:
        return {TextNotCheckedInTime, {}};
    case LogOnAnswer::ServerFailed:
        return {TextServerFailed, {}};
    default:
        return {TextServerRefused, QStringLiteral("answer %1").arg(answer)};
    }
}

TLogOnFailure TLogOnSteps::Failure(const std::exception &error)
{
    if (const auto *transport = dynamic_cast<const EROTransportError *>(&error))
        return {TextServerGone, transport->Message()};
    if (const auto *server = dynamic_cast<const EROServerError *>(&error))
        return {TextServerRefused, server->Message()};
    return {TextNotFinished, ErrorText(error)};
}

QWidget *TLogOnSteps::Owner() const
{
    QWidget *window = m_client.MainWindow() ? m_client.MainWindow()->Widget() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

void TLogOnSteps::Tell(QWidget *owner, const TLogOnFailure &failure) const
{
    QString text = m_client.GetText(failure.Text);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(failure.Detail);
    ShowMessage(owner, failure.Text == TextRefused ? QMessageBox::Critical : QMessageBox::Warning, m_client.GetText(kTextTitle),
                text);
}

bool TLogOnSteps::RunInitialSetup()
{
    std::optional<TxBaseForm::TInitialSetupResults> results;
    std::unique_ptr<ILogOnService> service;
    try {
        results = m_client.RunModalPlugin(SetupPlugin, true);
        if (!results) {
            AddToLog(llSevere, kDMClient, QStringLiteral("RunInitialSetup"),
                     QStringLiteral("The database has no users yet and no module offers the initial set-up ") + SetupPlugin);
            QWidget *owner = m_client.MainWindow() ? m_client.MainWindow()->Widget() : nullptr;
            ShowMessage(owner, QMessageBox::Critical, m_client.GetText(kTextCaption), m_client.GetText(kTextNoSetup));
            return false;
        }
        if (results->ResultCode != 1)
            return false;
        service = Service();
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("RunInitialSetup"), ErrorText(e));
        return false;
    }
    // The server serves a session only once it logged on: the wizard's new account does so.
    const TStartupCallLimit limit(*m_client.ROHTTP(), m_client.StartupCallTimeout());
    TLogOnFailure failure;
    try {
        std::unique_ptr<ROUser> user;
        const int answer = service->VerifyUser(m_client.ApplicationID(), results->UserName, results->Password, false,
                                               results->WindowsAccount, results->UseWindowsLogon, user);
        if (answer == LoggedOn && user && !user->UserID.isEmpty() && user->UserID != EmptyGUID) {
            m_client.SetSessionWindowsLogon(results->UseWindowsLogon);
            if (results->UseWindowsLogon)
                KeepLogonSecret(results->Password, results->UserName, results->WindowsAccount);
            return TakeUser(user->UserID, user->UserName, user->UserLevel);
        }
        AddToLog(llSevere, kDMClient, QStringLiteral("RunInitialSetup"),
                 QStringLiteral("The new account %1 could not log on (%2)").arg(results->UserName).arg(answer));
        failure = answer == LoggedOn ? TLogOnFailure{TextNotFinished, QStringLiteral("no user")} : Failure(answer);
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("RunInitialSetup"), ErrorText(e));
        failure = Failure(e);
    }
    // The account exists now: its owner logs on in the dialog, as at any later start.
    Tell(Owner(), failure);
    try {
        return DialogLogon(*service, results->UserName, TvoSysInfo::GetUserName()) == LoggedOn;
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("RunInitialSetup"), ErrorText(e));
        Tell(Owner(), Failure(e));
        return false;
    }
}

bool TLogOnSteps::TakeUser(const QString &userId, const QString &userName, int userLevel)
{
    if (userId.isEmpty() || userId == EmptyGUID)
        throw std::runtime_error("The server answered no user");
    m_client.SetLoggedOnUser(userId, userName, userLevel);
    return true;
}

int TLogOnSteps::ProcessLogon()
{
    const TStartupCallLimit limit(*m_client.ROHTTP(), m_client.StartupCallTimeout());
    try {
        std::unique_ptr<ILogOnService> service = Service();
        const QString lastUser = ReadUser(ClientRegistryKeys::LastKnownUser);
        const QString account = TvoSysInfo::GetUserName();
        // Only "Yes" as written: the comparison counts case.
        m_client.SetSessionWindowsLogon(ReadUser(ClientRegistryKeys::UseWindowsLogon) == QLatin1String("Yes"));
        if (!lastUser.isEmpty() && m_client.GetUseWindowsLogon() && AutomaticLogon(*service, lastUser, account) == LoggedOn)
            return LoggedOn;
        return DialogLogon(*service, lastUser, account);
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("ProcessLogon"), ErrorText(e));
        Tell(Owner(), Failure(e));
        return Failed;
    }
}

bool TLogOnSteps::LogOnAgain(const QString &userName)
{
    const TStartupCallLimit limit(*m_client.ROHTTP(), m_client.StartupCallTimeout());
    try {
        std::unique_ptr<ILogOnService> service = Service();
        const QString account = TvoSysInfo::GetUserName();
        if (m_client.GetUseWindowsLogon() && AutomaticLogon(*service, userName, account) == LoggedOn)
            return true;
        return DialogLogon(*service, userName, account, true) == LoggedOn;
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("LogOnAgain"), ErrorText(e));
        Tell(Owner(), Failure(e));
        return false;
    }
}

int TLogOnSteps::AutomaticLogon(ILogOnService &service, const QString &userName, const QString &account)
{
    int answer = Failed;
    try {
        std::unique_ptr<ROUser> user;
        answer = service.VerifyUser(m_client.ApplicationID(), userName, ReadUser(ClientRegistryKeys::LogonSecret), true, account, false,
                                    user);
        if (answer == LoggedOn) {
            TakeUser(user ? user->UserID : QString(), user ? user->UserName : QString(), user ? user->UserLevel : 0);
            return LoggedOn;
        }
        if (answer == Refused)
            return Refused;
        AddToLog(llWarning, kDMClient, QStringLiteral("ProcessLogon"),
                 QStringLiteral("The automatic log-on of %1 was answered %2").arg(userName).arg(answer));
        Tell(Owner(), Failure(answer));
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("ProcessLogon"), ErrorText(e));
        Tell(Owner(), Failure(e));
    }
    return answer == LoggedOn ? Failed : answer;
}

int TLogOnSteps::DialogLogon(ILogOnService &service, const QString &lastUser, const QString &account, bool fixedUser)
{
    TfDlgLogin dialog(Owner());
    dialog.InitForm(m_client, m_client.ROHTTP()->TargetURL());
    // A server that cannot list the names is told and asked again; a user who does not wait for
    // it types his name.
    dialog.SetUsers(UserNames(service));
    dialog.chkShow()->setChecked(m_client.GetUseWindowsLogon());
    QObject::connect(&dialog, &TfDlgLogin::changePasswordRequested, &dialog,
                     [this, &dialog] { ChangePassword(dialog, dialog.UserName()); });

    // Only refusals count as attempts: a server that failed or went away is no wrong guess, and
    // the user tries again or cancels.
    int refusals = 0;
    QString name = lastUser;
    bool keepPassword = false;
    for (;;) {
        dialog.Prepare(name, keepPassword);
        dialog.cbUsers()->setEnabled(!fixedUser);
        if (dialog.exec() != QDialog::Accepted)
            return Cancelled;
        name = dialog.UserName();
        const bool useWindowsLogon = dialog.UseWindowsLogon();
        m_client.SetSessionWindowsLogon(useWindowsLogon);
        int answer = Failed;
        TLogOnFailure failure;
        try {
            std::unique_ptr<ROUser> user;
            answer = service.VerifyUser(m_client.ApplicationID(), name, dialog.Password(), false, account, useWindowsLogon, user);
            if (answer == LoggedOn) {
                TakeUser(user ? user->UserID : QString(), user ? user->UserName : QString(), user ? user->UserLevel : 0);
                WriteUser(ClientRegistryKeys::LastKnownUser, name);
                // The box as the user left it is the choice of the next start too, ticked or not.
                m_client.SetUseWindowsLogon(useWindowsLogon);
                if (useWindowsLogon) {
                    KeepLogonSecret(dialog.Password(), name, account);
                } else {
                    ForgetLogonSecret();
                }
                return LoggedOn;
            }
            if (answer != Refused)
                AddToLog(llWarning, kDMClient, QStringLiteral("ProcessLogon"),
                         QStringLiteral("The log-on of %1 was answered %2").arg(name).arg(answer));
            failure = Failure(answer);
        } catch (const std::exception &e) {
            AddToLog(llSevere, kDMClient, QStringLiteral("ProcessLogon"), ErrorText(e));
            failure = Failure(e);
            answer = Failed;
        }
        Tell(&dialog, failure);
        if (answer == Refused && ++refusals >= Attempts)
            return Refused;
        keepPassword = answer != Refused;
    }
}

bool TLogOnSteps::ChangePassword(TfDlgLogin &dialog, const QString &userName)
{
    const TStartupCallLimit limit(*m_client.ROHTTP(), m_client.StartupCallTimeout());
    try {
        // The server changes a password only for a session that proved the current one.
        std::unique_ptr<ILogOnService> service = Service();
        std::unique_ptr<ROUser> user;
        if (const int answer = service->VerifyUser(m_client.ApplicationID(), userName, dialog.Password(), false,
                                                   TvoSysInfo::GetUserName(), false, user);
            answer != LoggedOn) {
            Tell(&dialog, Failure(answer));
            return false;
        }
        TfPassword password(&dialog);
        password.InitForm([this](int number) { return m_client.GetText(number); });
        if (password.exec() != QDialog::Accepted)
            return false;
        if (service->RequestPasswordChange(userName, password.NewPassword())) {
            // The server withdraws the automatic log-on with the old password; so does the client.
            ForgetLogonSecret();
            ShowMessage(&dialog, QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("You have successfully changed your password"));
            return true;
        }
        ShowMessage(&dialog, QMessageBox::Warning, QStringLiteral("Information"),
                    QStringLiteral("The system was not able to change your password!"));
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("ChangePassword"), ErrorText(e));
        ShowMessage(&dialog, QMessageBox::Warning, QStringLiteral("Information"),
                    QStringLiteral("The system was not able to change your password!"));
    }
    return false;
}
