#include "client/AutoScheduleFollower.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"
#include "remoting/ROHTTPChannel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace {

const QString kDMClient = QStringLiteral("DMClient");

void RestoreCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace

TAutoScheduleFollower::TAutoScheduleFollower(int openDelayMs, RunQuery runGoes, MissingReport missing, QObject *parent)
    : QObject(parent)
    , m_runGoes(std::move(runGoes))
    , m_missing(std::move(missing))
    , m_openTimer(new QTimer(this))
{
    m_openTimer->setInterval(openDelayMs);
    m_openTimer->setSingleShot(true);
    connect(m_openTimer, &QTimer::timeout, this, &TAutoScheduleFollower::OpenWatchingWindow);
}

TAutoScheduleFollower::~TAutoScheduleFollower() = default;

void TAutoScheduleFollower::RunWithProgress(const QStringList &templateIds, const QStringList &ministryFunctionIds,
                                            const QDateTime &fromDate, const QDateTime &toDate)
{
    if (!m_factory) {
        m_missing(QStringLiteral("RunAutoScheduleWithProgress"));
        return;
    }
    std::unique_ptr<IServerProgressWindow> window = m_factory->CreateRunning(templateIds, ministryFunctionIds, fromDate, toDate);
    m_window = window.get();
    window->ShowModal();
    m_window = nullptr;
    window.reset();
    QCoreApplication::processEvents();
    RestoreCursor();
}

void TAutoScheduleFollower::Begin()
{
    try {
        m_running = true;
        if (!m_window)
            m_openTimer->start();
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("OnAutoScheduleBegin"), ExceptionText(e));
    }
}

void TAutoScheduleFollower::Progress(qint32 position, qint32 maximum)
{
    try {
        if (m_window && m_window->IsVisible())
            m_window->UpdateProgress(position, maximum);
        else
            Begin();
    } catch (const std::exception &e) {
        AddToLog(llSevere, kDMClient, QStringLiteral("OnAutoScheduleProgress"), ExceptionText(e));
    }
}

void TAutoScheduleFollower::End()
{
    m_running = false;
    m_missingLogged = false;
    m_openTimer->stop();
    if (m_window && m_window->IsVisible())
        m_window->AllowCloseAndClose();
    m_window = nullptr;
    RestoreCursor();
    if (m_runEnded)
        m_runEnded();
    QCoreApplication::processEvents();
}

void TAutoScheduleFollower::AfterSessionLoss(bool loggedOn)
{
    if (!Following())
        return;
    bool going = false;
    if (loggedOn) {
        try {
            going = m_runGoes();
        } catch (const std::exception &e) {
            AddToLog(llSevere, kDMClient, QStringLiteral("FollowRunAfterSessionLoss"), ExceptionText(e));
        }
    }
    // Still going: from now on its events reach the new session.
    if (going)
        return;
    AddToLog(llWarning, kDMClient, QStringLiteral("FollowRunAfterSessionLoss"),
             loggedOn ? QStringLiteral("The scheduling run followed here no longer goes on the server")
                      : QStringLiteral("The scheduling run followed here can no longer be asked about: not logged on again"));
    IServerProgressWindow *window = m_window;
    m_running = false;
    m_missingLogged = false;
    m_openTimer->stop();
    if (window && window->IsVisible())
        window->RunLost();
    // Whatever the run saved before it ended unseen is on the server now; without a log-on
    // nothing can be read.
    if (loggedOn && m_runEnded)
        m_runEnded();
}

void TAutoScheduleFollower::OpenWatchingWindow()
{
    try {
        m_openTimer->stop();
        // A run that ended before the timer fired (begin and end in one poll) opens nothing:
        // no end event would come to close the window.
        if (!m_running || m_window)
            return;
        // Inside a synchronous call's wait the window's own loop would keep that call from
        // returning, and the receiver holds every event back until it returns: the end event
        // could never close the window. Open it once the call is back.
        if (TROHTTPChannel::SynchronousCallsInProgress() > 0) {
            m_openTimer->start();
            return;
        }
        if (!m_factory) {
            // Once per run: every progress event of a run would ask again.
            if (!m_missingLogged)
                m_missing(QStringLiteral("tmrAutoScheduleTimer"));
            m_missingLogged = true;
            return;
        }
        std::unique_ptr<IServerProgressWindow> window = m_factory->CreateWatching();
        m_window = window.get();
        window->ShowModal();
        m_window = nullptr;
    } catch (const std::exception &e) {
        m_window = nullptr;
        AddToLog(llSevere, kDMClient, QStringLiteral("tmrAutoScheduleTimer"), ExceptionText(e));
    }
}
