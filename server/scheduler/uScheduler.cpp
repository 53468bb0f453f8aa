#include "server/scheduler/uScheduler.h"

#include "foundation/LogText.h"
#include "foundation/QorDateTime.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

namespace {

const QString kSenderScheduler = QStringLiteral("Auto-Scheduler");
const QString kSenderRun = QStringLiteral("Autoschedule");
const QString kTraceFileName = QStringLiteral("TraceLog.txt");
// The steps "TraceLog.txt" keeps from each end of a longer run's trace.
constexpr qsizetype kTraceFileEnds = 1000;
// The longest error text the one failure line holds.
constexpr qsizetype kFailureTextLength = 1000;

} // namespace

QStringList TvoAutoScheduler::Trace() const
{
    return m_trace.Lines();
}

TvoAutoScheduler::TvoAutoScheduler(const QStringList &templates, const QDateTime &fromDate, const QDateTime &toDate,
                                   const QStringList &functions, const QStringList &eventColors, bool applyRules,
                                   IAutoScheduleRepository &repository, std::atomic<bool> &stopRequest)
    : m_templateFilter(templates), m_functionFilter(functions), m_eventColors(eventColors), m_fromDate(fromDate),
      m_toDate(toDate.addDays(-1)), m_applyRules(applyRules), m_repository(repository), m_stopRequest(stopRequest)
{
}

TvoAutoScheduler::~TvoAutoScheduler() = default;

TvoPerson *TvoAutoScheduler::FindPerson(const QString &contactId) const
{
    return m_persons.Find(contactId);
}

TvoAssignementRef TvoAutoScheduler::FindAssignmentInPeriod(const QString &contactId, const QDateTime &from,
                                                           const QDateTime &to, const QString &otherThan) const
{
    for (const auto &s : m_services) {
        if (s->StartDateTime < from || s->StartDateTime > to || (!otherThan.isEmpty() && s->LiturgyID == otherThan))
            continue;
        if (auto a = s->FindAssignment(contactId))
            return a;
    }
    return {};
}

bool TvoAutoScheduler::TakeStopRequest()
{
    return m_stopRequest.exchange(false);
}

void TvoAutoScheduler::Progress(int position)
{
    if (m_onProgress)
        m_onProgress->AutoScheduleProgress(position, 2 * m_serviceCount);
}

bool TvoAutoScheduler::Execute()
{
    try {
        if (Run() == TOutcome::Stopped) {
            m_stopped = true;
            // A stop is no failure: nothing is logged and no trace is written. The read
            // transaction only read, so ending it changes nothing.
            m_repository.RollbackRead();
            return false;
        }
        return true;
    } catch (const EHashError &e) {
        Fail(e.Message());
    } catch (const std::exception &e) {
        Fail(QString::fromUtf8(e.what()));
    } catch (...) {
        Fail(QStringLiteral("Unknown error"));
    }
    return false;
}

void TvoAutoScheduler::Fail(const QString &message)
{
    m_repository.RollbackRead();
    const QStringList trace = m_trace.Lines();
    // Where it failed: the step it was at, and the liturgy of the pass.
    QString where = trace.isEmpty() ? QStringLiteral("the start") : QLatin1Char('"') + trace.last() + QLatin1Char('"');
    if (m_position > 0)
        where += QStringLiteral(", service %1 of %2").arg(m_position).arg(2 * m_serviceCount);
    const QString written = WriteTrace(trace);
    const QString line = QStringLiteral("%1 (at %2%3)")
                             .arg(LogExcerpt(message, kFailureTextLength), where,
                                  written.isEmpty() ? QString() : QStringLiteral("; its steps are in ") + written);
    // One line: a step that names itself (reading the people or their rules) is where it failed.
    if (m_failedStep.isEmpty())
        AddToLog(llSevere, kSenderRun, QStringLiteral("RunAutoSchedule"), line);
    else
        AddToLog(llSevere, kSenderScheduler, m_failedStep, line);
}

QString TvoAutoScheduler::WriteTrace(const QStringList &trace) const
{
    // Only a folder the caller names: the current folder of a test run is nobody's.
    if (m_traceFolder.isEmpty()) {
        AddToLog(llWarning, kSenderRun, QStringLiteral("RunAutoSchedule"),
                 QStringLiteral("No folder is given for %1; the run's steps are not kept.").arg(kTraceFileName));
        return {};
    }
    // A year's run takes tens of thousands of steps: the first and the last are kept.
    QStringList kept = trace;
    if (kept.size() > 2 * kTraceFileEnds + 1) {
        const qsizetype left = kept.size() - 2 * kTraceFileEnds;
        kept = trace.mid(0, kTraceFileEnds);
        kept << QStringLiteral("... %1 steps left out ...").arg(left);
        kept += trace.mid(trace.size() - kTraceFileEnds);
    }
    QSaveFile file(QDir(m_traceFolder).filePath(kTraceFileName));
    QByteArray text;
    for (const QString &step : std::as_const(kept))
        text += step.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        AddToLog(llWarning, kSenderRun, QStringLiteral("RunAutoSchedule"),
                 QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
        return {};
    }
    return file.fileName();
}

TvoAutoScheduler::TOutcome TvoAutoScheduler::Run()
{
    m_trace << QStringLiteral("Start AutoSchedule");
    m_repository.BeginRead();
    m_trace << QStringLiteral("Get date");
    ReadHistoryStartDate();
    m_trace << QStringLiteral("Create person list");
    CreateUniversalPersonList();
    m_trace << QStringLiteral("Add rules to list");
    AddRulesToUniversalPersonList();

    // A period from a Sunday takes in that weekend's Saturday evening; one to a Saturday, its Sunday.
    QDateTime refFrom = m_fromDate;
    if (refFrom.date().dayOfWeek() == Qt::Sunday)
        refFrom = refFrom.addDays(-1);
    QDateTime refTo = m_toDate;
    if (refTo.date().dayOfWeek() == Qt::Saturday)
        refTo = refTo.addDays(1);
    const QLocale locale = QLocale::system();
    m_trace << QStringLiteral("Ref date from:") + locale.toString(refFrom.date(), QLocale::ShortFormat);
    m_trace << QStringLiteral("Ref date to:") + locale.toString(refTo.date(), QLocale::ShortFormat);

    const QDateTime servicesFrom = WallClock(refFrom.date());
    const QDateTime servicesTo = WallClock(refTo.date().addDays(1));
    const QList<TAutoScheduleServiceRow> rows = m_repository.ReadServices(servicesFrom, servicesTo);
    m_trace << QStringLiteral("Part 1");
    m_serviceCount = int(rows.size());
    m_trace << QStringLiteral("Services : ") + QString::number(m_serviceCount);

    auto findPerson = [this](const QString &id) { return FindPerson(id); };
    auto findInPeriod = [this](const QString &id, const QDateTime &from, const QDateTime &to, const QString &otherThan) {
        return FindAssignmentInPeriod(id, from, to, otherThan);
    };
    const QDateTime periodEnd = m_toDate.addDays(1);
    int k = 0;
    for (const TAutoScheduleServiceRow &row : rows) {
        ++k;
        m_position = k;
        m_trace << QStringLiteral("Service \t") + QString::number(k);
        if (TakeStopRequest())
            return TOutcome::Stopped;
        Progress(k);
        auto service = std::make_unique<TvoService>(row, m_applyRules, findPerson, findInPeriod);
        service->InScope = (m_templateFilter.isEmpty() || m_templateFilter.contains(service->TemplateID, Qt::CaseInsensitive))
                           && m_fromDate <= service->StartDateTime && service->StartDateTime < periodEnd;
        const QList<TAutoScheduleFunctionRow> functionRows = m_repository.ReadFunctions(service->LiturgyID);
        m_trace << QStringLiteral("Step3 opened with ") + service->LiturgyID;
        m_trace << QStringLiteral("Step3 Records ") + QString::number(functionRows.size());
        for (const TAutoScheduleFunctionRow &fr : functionRows) {
            m_trace << QStringLiteral("Step 5");
            auto f = std::make_unique<TvoServiceFunction>();
            f->FunctionID = fr.FunctionID;
            f->ScheduledMemberID = fr.ScheduledMemberID;
            f->AllowDuplicate = fr.AllowDuplicate;
            f->MemberLocked = fr.MemberLocked;
            f->ReadMemberID = fr.MemberID;
            f->FunctionName = fr.FunctionName;
            f->LiturgyID = service->LiturgyID;
            m_trace << QStringLiteral("Step 6");
            f->InScope = m_functionFilter.isEmpty() || m_functionFilter.contains(f->FunctionID, Qt::CaseInsensitive);
            if (f->MemberLocked || !service->InScope || !f->InScope) {
                m_trace << QStringLiteral("This member is locked");
                if (fr.FlagMinister)
                    service->HasFlagged = true;
                service->SetAssignment(TvoService::KeptAssignment(*f, fr.MemberID, fr.MemberTypeID, fr.FlagMinister), *f);
            }
            service->Functions.push_back(std::move(f));
            m_trace << QStringLiteral("sp_Step3.move next");
        }
        m_services.push_back(std::move(service));
    }
    m_trace << QStringLiteral("Finished step 2 & 3, creating autoschedule");
    m_repository.PrepareRanking(m_historyStartDate, servicesFrom, servicesTo);

    for (const auto &service : m_services) {
        if (TakeStopRequest())
            return TOutcome::Stopped;
        ++k;
        m_position = k;
        Progress(k);
        if (!service->InScope)
            continue;
        m_trace << QStringLiteral("Schedule service");
        ScheduleAndSave(*service);
        service->ReleaseCandidates();
    }
    if (m_leftFunctions > 0) {
        const QString left = QStringLiteral("%1 functions were changed by another user during the run and left as they are")
                                 .arg(m_leftFunctions);
        m_trace << left;
        AddToLog(llWarning, kSenderRun, QStringLiteral("RunAutoSchedule"), left);
    }
    m_trace << QStringLiteral("DONE");
    m_repository.CommitRead();
    return TOutcome::Done;
}

void TvoAutoScheduler::ReadHistoryStartDate()
{
    const std::optional<QDateTime> value = m_repository.ReadHistoryStartDate();
    m_historyStartDate = value ? *value : m_fromDate;
}

void TvoAutoScheduler::CreateUniversalPersonList()
{
    try {
        for (const TAutoScheduleContactRow &row : m_repository.ReadContacts())
            m_persons.Add(std::make_unique<TvoPerson>(row.ContactID, row.FlagContact, EmptyGUID));
    } catch (const std::exception &) {
        m_failedStep = QStringLiteral("CreateUniversalPersonList");
        throw;
    }
}

void TvoAutoScheduler::AddRulesToUniversalPersonList()
{
    try {
        QHash<QString, QList<TAutoScheduleRuleRow>> rulesOf;
        for (const TAutoScheduleRuleRow &row : m_repository.ReadRules())
            rulesOf[row.Owner].append(row);
        for (int i = 0; i < m_persons.Count(); ++i) {
            if (TakeStopRequest())
                throw std::runtime_error("Stop Auto-Schedule");
            TvoPerson *person = m_persons.Item(i);
            const QList<TAutoScheduleRuleRow> rules = rulesOf.value(person->ContactID);
            for (const TAutoScheduleRuleRow &row : rules) {
                TvoPerson *partner = FindPerson(row.Contact);
                if (!partner)
                    continue;
                if (row.Rule.compare(kRulePrefer, Qt::CaseInsensitive) == 0)
                    person->PreferList().append(partner);
                else if (row.Rule.compare(kRuleAlways, Qt::CaseInsensitive) == 0)
                    person->AlwaysList().append(partner);
                else if (row.Rule.compare(kRuleDontApart, Qt::CaseInsensitive) == 0)
                    person->DontApartList().append(partner);
                else
                    person->AvoidList().append(partner);
            }
        }
    } catch (const std::exception &) {
        m_failedStep = QStringLiteral("AddRulesToUniversalPersonList");
        throw;
    }
}

void TvoAutoScheduler::LoadCandidates(TvoService &service)
{
    for (std::size_t i = 0; i < service.Functions.size(); ++i) {
        TvoServiceFunction &f = *service.Functions[i];
        // Consecutive rows of one function share one list: one query per function.
        if (i > 0 && service.Functions[i - 1]->FunctionID == f.FunctionID) {
            f.Candidates = service.Functions[i - 1]->Candidates;
            continue;
        }
        // Its own list: one it shared before a row between was taken away must not grow.
        f.Candidates = std::make_shared<TvoServiceSelectionList>();
        TAutoScheduleCandidateQuery query;
        query.WeekNum = service.IsWeekend ? service.WeekOfMonth : -1;
        query.LiturgyID = service.LiturgyID;
        query.FunctionID = f.FunctionID;
        query.TemplateID = service.TemplateID;
        query.HistoryStartDate = m_historyStartDate;
        query.StartDateTime = service.StartDateTime;
        const QString traceLine = QStringLiteral("Schedule service  #") + QString::number(i);
        for (const TAutoScheduleCandidateRow &row : m_repository.ReadCandidates(query)) {
            TvoPerson *person = FindPerson(row.ContactID);
            if (!person)
                continue;
            auto copy = std::make_unique<TvoPerson>(*person);
            copy->IsFillIn = (row.IsFillIn & 0xFF) != 0;
            f.Candidates->Add(std::move(copy));
            m_trace << traceLine;
        }
    }
}

namespace {

// The rows a write of the service carries: every open one it read in scope, filled or cleared.
bool Written(const TvoServiceFunction &f)
{
    return f.InScope && !f.MemberLocked && !(f.Assignment && !f.Assignment->IsNew);
}

} // namespace

void TvoAutoScheduler::ScheduleAndSave(TvoService &service)
{
    LoadCandidates(service);
    service.ScheduleService();
    // Each refusal keeps at least one more row as someone else left it, so this ends.
    for (;;) {
        const QList<TAutoScheduleChangedRow> changed = SaveAssignments(service);
        if (changed.isEmpty()) {
            // What the rows hold now, for the watch of the weekend's later writes.
            for (const auto &f : service.Functions)
                if (Written(*f))
                    f->ReadMemberID = f->Assignment ? f->Assignment->ContactID : QString();
            return;
        }
        m_leftFunctions += int(changed.size());
        m_trace << QStringLiteral("Changed meanwhile: ") + QString::number(changed.size());
        // A change on another liturgy of the weekend: that service keeps it, and this one is
        // scheduled again knowing who serves there now.
        int taken = 0;
        for (const TAutoScheduleChangedRow &row : changed)
            for (const auto &other : m_services)
                if (other.get() != &service && other->Adopt(row)) {
                    ++taken;
                    break;
                }
        taken += service.TakeOver(changed);
        // A refusal whose rows no liturgy takes in would come again at every write.
        if (taken == 0)
            throw std::runtime_error(QStringLiteral("The write of liturgy %1 was refused for rows the run does not know")
                                         .arg(service.LiturgyID)
                                         .toStdString());
        LoadCandidates(service);
        service.ScheduleService();
    }
}

QList<TAutoScheduleChangedRow> TvoAutoScheduler::SaveAssignments(const TvoService &service)
{
    TAutoScheduleServiceWrite write;
    write.LiturgyID = service.LiturgyID;
    write.EventID = service.EventID;
    int members = 0;
    int code = 0;
    for (const auto &f : service.Functions) {
        const TvoAssignementRef &a = f->Assignment;
        if (a && a->HasMember())
            ++members;
        if (!Written(*f))
            continue;
        if (a)
            write.Assignments.append({a->ContactID, a->ScheduledMemberID, a->MemberTypeID, a->FlagMinister, f->ReadMemberID});
        else
            write.Assignments.append({{}, f->ScheduledMemberID, {}, false, f->ReadMemberID});
        if (a && a->IsFillIn)
            code += 2;
    }
    if (members == 0)
        write.EventColorID = m_eventColors.value(1);
    else if (int(service.Functions.size()) > members)
        write.EventColorID = m_eventColors.value(2);
    else
        write.EventColorID = m_eventColors.value(0);
    if (service.HasFlagged)
        code += 1;
    write.EventCode = code;
    // The rows the write was judged on: its own kept ones (the rules, the colour and the flag
    // count their members) and, on a weekend, every row of the weekend's other liturgies.
    write.WatchedLiturgies << service.LiturgyID;
    for (const auto &f : service.Functions)
        if (!Written(*f))
            write.WatchedRows.append({f->ScheduledMemberID, f->ReadMemberID});
    if (service.IsWeekend) {
        QDateTime from, to;
        service.WeekendWindow(from, to);
        for (const auto &other : m_services)
            if (other.get() != &service && other->StartDateTime >= from && other->StartDateTime <= to) {
                write.WatchedLiturgies << other->LiturgyID;
                for (const auto &f : other->Functions)
                    write.WatchedRows.append({f->ScheduledMemberID, f->ReadMemberID});
            }
    }
    return m_repository.SaveService(write);
}
