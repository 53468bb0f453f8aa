// How the host follows a scheduling run on the server: the run's begin, progress and end events
// open, move and close a progress window (also for a run another planner started), a run this
// planner starts shows its own window, and a run followed across a lost session is asked about
// again. Whenever a run has ended, its own or another planner's, the host hears of it so that
// the views read what the run wrote. It speaks for the client data module in the session log and
// never calls the server on the main channel, which may be busy with the call that lost the
// session.
#pragma once

#include "client/HostComponents.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

class TAutoScheduleFollower : public QObject
{
public:
    // Whether a run still goes on the server, asked on a channel of its own; throws when the
    // server cannot be asked.
    using RunQuery = std::function<bool()>;
    // Logs that the operation has no component in this build.
    using MissingReport = std::function<void(const QString &operation)>;

    TAutoScheduleFollower(int openDelayMs, RunQuery runGoes, MissingReport missing, QObject *parent = nullptr);
    ~TAutoScheduleFollower() override;

    void SetProgressFactory(std::unique_ptr<IServerProgressFactory> factory) { m_factory = std::move(factory); }
    // Called once a run has ended: its end event came, or the server, asked after a lost session,
    // no longer runs one. Called while the window may still be closing.
    void SetRunEnded(std::function<void()> ended) { m_runEnded = std::move(ended); }
    QTimer *OpenTimer() const { return m_openTimer; }
    bool Running() const { return m_running; }
    // A run is followed: one goes, or its window is open.
    bool Following() const { return m_running || m_window; }

    // A run this planner starts, in a window of its own until it ends.
    void RunWithProgress(const QStringList &templateIds, const QStringList &ministryFunctionIds, const QDateTime &fromDate,
                         const QDateTime &toDate);

    // The server's events of a run.
    void Begin();
    void Progress(qint32 position, qint32 maximum);
    void End();

    // After the server lost this session: a run followed may have ended unseen (the server was
    // restarted). The server is asked; a run that no longer goes, or one that can no longer be
    // asked about, closes the progress window with a message.
    void AfterSessionLoss(bool loggedOn);

private:
    void OpenWatchingWindow();

    RunQuery m_runGoes;
    MissingReport m_missing;
    std::function<void()> m_runEnded;
    QTimer *m_openTimer;
    std::unique_ptr<IServerProgressFactory> m_factory;
    bool m_running = false;
    IServerProgressWindow *m_window = nullptr;
    bool m_missingLogged = false;
};
