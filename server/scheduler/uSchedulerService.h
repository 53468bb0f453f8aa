// One scheduled liturgy of a run ("service") with its ministry functions and the assignments
// made to them, and the serving rules that decide whether a candidate may take a function. The
// run (uScheduler.h) loads services, asks each to schedule itself and writes the result; a
// service never reads or writes the database.
#pragma once

#include "server/scheduler/IAutoScheduleRepository.h"
#include "server/scheduler/SchedulerExport.h"
#include "server/scheduler/uHashes.h"
#include "server/scheduler/uSchedulerPersons.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct SCHEDULER_EXPORT TvoAssignement
{
    QString ContactID;
    QString FunctionID;
    QString MemberTypeID;
    QString ScheduledMemberID;
    QString LiturgyID;
    bool IsFillIn = false;
    bool FlagMinister = false;
    bool IsNew = false;

    bool HasMember() const;
};
using TvoAssignementRef = std::shared_ptr<TvoAssignement>;

struct SCHEDULER_EXPORT TvoServiceFunction
{
    QString FunctionID;
    QString ScheduledMemberID;
    bool AllowDuplicate = false;
    bool Placed = false;
    TvoAssignementRef Assignment;
    bool MemberLocked = false;
    // The row's member as the run read it: the run writes the row only while it still holds it.
    QString ReadMemberID;
    QString LiturgyID;
    bool InScope = true;
    QString FunctionName;
    std::shared_ptr<TvoServiceSelectionList> Candidates = std::make_shared<TvoServiceSelectionList>();
};

class SCHEDULER_EXPORT TvoService
{
public:
    using FindPersonFn = std::function<TvoPerson *(const QString &)>;
    // (contact, from, to, a liturgy to leave out): an assignment of the contact in that time.
    using FindInPeriodFn =
        std::function<TvoAssignementRef(const QString &, const QDateTime &, const QDateTime &, const QString &)>;

    TvoService(const TAutoScheduleServiceRow &row, bool applyRules, FindPersonFn findPerson,
               FindInPeriodFn findInPeriod);
    TvoService(const TvoService &) = delete;
    TvoService &operator=(const TvoService &) = delete;

    QString LiturgyID;
    QString TemplateID;
    QString EventID;
    QDateTime StartDateTime;
    int WeekOfMonth = 1;
    bool IsWeekend = false;
    bool InScope = true;
    bool HasFlagged = false;
    bool ApplyRules = true;
    std::vector<std::unique_ptr<TvoServiceFunction>> Functions;
    QList<TvoAssignementRef> Tentative;

    void InitUseCounts();
    void IncUseCount(const QString &contactId);
    void DecUseCount(const QString &contactId);
    int UseCount(const QString &contactId) const;
    TvoAssignementRef FindAssignment(const QString &contactId) const;
    void RemoveCandidate(const QString &contactId);
    QList<TvoAssignementRef> GetAssignments() const;
    void SetAssignment(const TvoAssignementRef &assignment, TvoServiceFunction &function);
    TvoAssignementRef NewAssignment(const TvoPerson &person, const TvoServiceFunction &function);

    // The run's choice of a member for every open function.
    void ScheduleService();
    // Frees the candidates and use counts of a scheduled service: nothing reads them again,
    // and a year's run would hold a few hundred thousand of them.
    void ReleaseCandidates();
    // Rows someone else changed (or added) since the run read them become kept as they are now,
    // like locked ones, and the run's own choices for the service are dropped, to be made again.
    // Answers how many of the rows were this service's.
    int TakeOver(const QList<TAutoScheduleChangedRow> &rows);
    // A row of this service someone else changed or added, found while another service of its
    // weekend was written: kept as it is now, the service's other choices left standing. False
    // when the row is not this service's.
    bool Adopt(const TAutoScheduleChangedRow &row);
    // Saturday evening to Sunday night of the weekend the service falls in.
    void WeekendWindow(QDateTime &from, QDateTime &to) const;
    // The member kept on a row the run does not write.
    static TvoAssignementRef KeptAssignment(const TvoServiceFunction &function, const QString &memberId,
                                            const QString &memberTypeId, bool flagMinister);
    bool TryAssign(TvoPerson &candidate, TvoServiceFunction &function);

private:
    bool CheckRules(TvoPerson &candidate, TvoServiceFunction &function);
    bool CheckAlways(TvoPerson &candidate, TvoServiceFunction &function);
    bool CheckDontApart(TvoPerson &candidate, TvoServiceFunction &function);
    void CheckPrefer(TvoPerson &candidate, TvoServiceFunction &function);
    TvoServiceFunction *FindOpenFunction(const QString &partnerId, const TvoServiceFunction &function,
                                         QList<TvoServiceFunction *> &list);
    bool PlacePartner(TvoPerson &partner, const QList<TvoServiceFunction *> &list);
    void UndoTentativeFrom(int size);
    TvoServiceFunction *FunctionByMemberRow(const QString &scheduledMemberId) const;
    bool HasBindingRules(const TvoAssignementRef &assignment) const;
    // Keeps a changed or added row as a lock keeps it, or drops a deleted one; false when not
    // this service's.
    bool Keep(const TAutoScheduleChangedRow &row);

    TIntegerHash m_useCounts;
    QStringList m_visited;
    FindPersonFn m_findPerson;
    FindInPeriodFn m_findInPeriod;
};
