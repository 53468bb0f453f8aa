// The automatic scheduler's run: fills the open ministry functions of the liturgies of a period
// with people, obeying the serving rules, and writes the result. One TvoAutoScheduler serves
// one Execute; it never lets an error out and never writes outside SaveAssignments. Its model,
// the people and the services, is in uSchedulerPersons.h and uSchedulerService.h.
#pragma once

#include "server/scheduler/IAutoScheduleEventSink.h"
#include "server/scheduler/IAutoScheduleRepository.h"
#include "server/scheduler/SchedulerExport.h"
#include "server/scheduler/uSchedulerPersons.h"
#include "server/scheduler/uSchedulerService.h"
#include "server/scheduler/uSchedulerTrace.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class SCHEDULER_EXPORT TvoAutoScheduler
{
public:
    // `toDate` is the end the client gave: the period ends the day before it.
    TvoAutoScheduler(const QStringList &templates, const QDateTime &fromDate, const QDateTime &toDate,
                     const QStringList &functions, const QStringList &eventColors, bool applyRules,
                     IAutoScheduleRepository &repository, std::atomic<bool> &stopRequest);
    ~TvoAutoScheduler();
    TvoAutoScheduler(const TvoAutoScheduler &) = delete;
    TvoAutoScheduler &operator=(const TvoAutoScheduler &) = delete;

    // Progress goes to the sink when one is set (position 1 to twice the number of services).
    void SetOnProgress(IAutoScheduleEventSink *sink) { m_onProgress = sink; }
    // The folder that receives "TraceLog.txt" of a failed run; without one the trace is only logged.
    void SetTraceFolder(const QString &folder) { m_traceFolder = folder; }

    // True when the run went through and its reads were committed; false when it failed
    // (logged, trace written) or was stopped. Never raises.
    bool Execute();

    TvoPerson *FindPerson(const QString &contactId) const;
    // The first service starting from `from` to `to` (both included), other than the liturgy
    // `otherThan` when one is named, in which the contact holds a function (or a tentative one).
    TvoAssignementRef FindAssignmentInPeriod(const QString &contactId, const QDateTime &from, const QDateTime &to,
                                             const QString &otherThan = {}) const;

    const std::vector<std::unique_ptr<TvoService>> &Services() const { return m_services; }
    int ServiceCount() const { return m_serviceCount; }
    QDateTime HistoryStartDate() const { return m_historyStartDate; }
    QDateTime FromDate() const { return m_fromDate; }
    QDateTime ToDate() const { return m_toDate; }
    QStringList Trace() const;
    // Whether Execute ended at a stop request rather than going through or failing.
    bool Stopped() const { return m_stopped; }
    // Rows the run found changed by someone else when it came to save them, and left as they were.
    int LeftFunctions() const { return m_leftFunctions; }

private:
    enum class TOutcome { Done, Stopped };
    TOutcome Run();
    // One Severe line saying what failed and where; the steps go to "TraceLog.txt" only.
    void Fail(const QString &message);
    // The trace file's name, or empty when it was not written (a Warning says why).
    QString WriteTrace(const QStringList &trace) const;
    bool TakeStopRequest();
    void ReadHistoryStartDate();
    void CreateUniversalPersonList();
    void AddRulesToUniversalPersonList();
    void LoadCandidates(TvoService &service);
    QList<TAutoScheduleChangedRow> SaveAssignments(const TvoService &service);
    void ScheduleAndSave(TvoService &service);
    void Progress(int position);

    QStringList m_templateFilter;
    QStringList m_functionFilter;
    QStringList m_eventColors;
    QDateTime m_fromDate;
    QDateTime m_toDate;
    QDateTime m_historyStartDate;
    bool m_applyRules = true;
    int m_serviceCount = 0;
    int m_leftFunctions = 0;
    int m_position = 0;       // the service being read or scheduled, 1 .. 2 x services
    bool m_stopped = false;
    QString m_failedStep;     // the step that failed, when it names itself in the log
    IAutoScheduleRepository &m_repository;
    std::atomic<bool> &m_stopRequest;
    IAutoScheduleEventSink *m_onProgress = nullptr;
    QString m_traceFolder;
    TvoRunTrace m_trace;
    TvoFirstSelectionList m_persons;
    std::vector<std::unique_ptr<TvoService>> m_services;
};
