#include "server/scheduler/uSchedulerService.h"

#include "foundation/QorDateTime.h"
#include "foundation/uCommon.h"
#include "server/core/uServerCommon.h"

#include <algorithm>

bool TvoAssignement::HasMember() const
{
    return !ContactID.isEmpty() && ContactID != EmptyGUID;
}

TvoService::TvoService(const TAutoScheduleServiceRow &row, bool applyRules, FindPersonFn findPerson,
                       FindInPeriodFn findInPeriod)
    : LiturgyID(row.LiturgyID), TemplateID(row.TemplateID), EventID(row.EventID),
      StartDateTime(row.StartDateTime), WeekOfMonth(WeekOfMonthForService(row.StartDateTime)),
      IsWeekend(IsWeekendService(row.StartDateTime)), ApplyRules(applyRules),
      m_findPerson(std::move(findPerson)), m_findInPeriod(std::move(findInPeriod))
{
}

void TvoService::InitUseCounts()
{
    for (const auto &f : Functions)
        for (int i = 0; i < f->Candidates->Count(); ++i) {
            const QString id = f->Candidates->Item(i)->ContactID;
            if (!id.isEmpty() && !m_useCounts.Exists(id))
                m_useCounts.Set(id, 0);
        }
}

void TvoService::IncUseCount(const QString &contactId)
{
    if (contactId.isEmpty())
        return;
    m_useCounts.Set(contactId, m_useCounts.Exists(contactId) ? m_useCounts.Get(contactId) + 1 : 1);
}

void TvoService::DecUseCount(const QString &contactId)
{
    if (contactId.isEmpty())
        return;
    m_useCounts.Set(contactId, m_useCounts.Exists(contactId) ? m_useCounts.Get(contactId) - 1 : 0);
}

int TvoService::UseCount(const QString &contactId) const
{
    if (contactId.isEmpty() || !m_useCounts.Exists(contactId))
        return 0;
    return m_useCounts.Get(contactId);
}

TvoAssignementRef TvoService::FindAssignment(const QString &contactId) const
{
    for (const auto &f : Functions)
        if (f->Assignment && f->Assignment->ContactID == contactId)
            return f->Assignment;
    for (const auto &e : Tentative)
        if (e->ContactID == contactId)
            return e;
    return {};
}

void TvoService::RemoveCandidate(const QString &contactId)
{
    for (const auto &f : Functions)
        f->Candidates->RemoveContact(contactId);
}

QList<TvoAssignementRef> TvoService::GetAssignments() const
{
    QList<TvoAssignementRef> result;
    for (const auto &f : Functions)
        if (f->Assignment)
            result.append(f->Assignment);
    return result;
}

void TvoService::SetAssignment(const TvoAssignementRef &assignment, TvoServiceFunction &function)
{
    function.Assignment = assignment;
    if (assignment->HasMember() && assignment->MemberTypeID == EmptyGUID)
        IncUseCount(assignment->ContactID);
}

TvoAssignementRef TvoService::NewAssignment(const TvoPerson &person, const TvoServiceFunction &function)
{
    auto a = std::make_shared<TvoAssignement>();
    a->FunctionID = function.FunctionID;
    a->ScheduledMemberID = function.ScheduledMemberID;
    a->LiturgyID = function.LiturgyID;
    a->ContactID = person.ContactID;
    a->MemberTypeID = person.MemberTypeID;
    a->FlagMinister = person.FlagContact;
    a->IsFillIn = person.IsFillIn;
    a->IsNew = true;
    if (function.Assignment && function.Assignment->HasMember())
        DecUseCount(function.Assignment->ContactID);
    IncUseCount(person.ContactID);
    return a;
}

TvoServiceFunction *TvoService::FunctionByMemberRow(const QString &scheduledMemberId) const
{
    for (const auto &f : Functions)
        if (f->ScheduledMemberID == scheduledMemberId)
            return f.get();
    return nullptr;
}

bool TvoService::HasBindingRules(const TvoAssignementRef &assignment) const
{
    if (!assignment || !assignment->HasMember())
        return false;
    TvoPerson *member = m_findPerson(assignment->ContactID);
    return member && (!member->AlwaysList().isEmpty() || !member->DontApartList().isEmpty());
}

void TvoService::WeekendWindow(QDateTime &from, QDateTime &to) const
{
    const QDate day = StartDateTime.date();
    from = WallClock(day, QTime(16, 0, 0));
    to = WallClock(day, QTime(23, 59, 0));
    if (day.dayOfWeek() == Qt::Saturday)
        to = to.addDays(1);
    else if (day.dayOfWeek() == Qt::Sunday)
        from = from.addDays(-1);
}

void TvoService::ScheduleService()
{
    if (Functions.empty())
        return;
    InitUseCounts();
    for (const auto &f : Functions) {
        if (!f->InScope || f->MemberLocked || f->Placed || f->Assignment)
            continue;
        for (int i = 0; i < f->Candidates->Count(); ++i) {
            TvoPerson &candidate = *f->Candidates->Item(i);
            if (!TryAssign(candidate, *f))
                continue;
            if (candidate.FlagContact)
                HasFlagged = true;
            f->Placed = true;
            f->Assignment = NewAssignment(candidate, *f);
            const QString id = candidate.ContactID;
            // Frees the candidate copy: nothing below may touch it.
            if (UseCount(id) > 1)
                RemoveCandidate(id);
            break;
        }
    }
}

void TvoService::ReleaseCandidates()
{
    for (const auto &f : Functions)
        f->Candidates->Clear();
    m_useCounts.Clear();
}

TvoAssignementRef TvoService::KeptAssignment(const TvoServiceFunction &function, const QString &memberId,
                                             const QString &memberTypeId, bool flagMinister)
{
    auto kept = std::make_shared<TvoAssignement>();
    kept->FunctionID = function.FunctionID;
    kept->ScheduledMemberID = function.ScheduledMemberID;
    kept->MemberTypeID = memberTypeId;
    kept->ContactID = memberId;
    kept->FlagMinister = flagMinister;
    kept->LiturgyID = function.LiturgyID;
    return kept;
}

bool TvoService::Keep(const TAutoScheduleChangedRow &row)
{
    auto it = std::find_if(Functions.begin(), Functions.end(), [&](const std::unique_ptr<TvoServiceFunction> &f) {
        return f->ScheduledMemberID == row.ScheduledMemberID;
    });
    if (it == Functions.end()) {
        // A row someone added to this liturgy during the run: its member serves here.
        if (!row.Exists || row.LiturgyID != LiturgyID)
            return false;
        auto added = std::make_unique<TvoServiceFunction>();
        added->FunctionID = row.FunctionID;
        added->ScheduledMemberID = row.ScheduledMemberID;
        added->LiturgyID = LiturgyID;
        Functions.push_back(std::move(added));
        it = std::prev(Functions.end());
    } else if (!row.Exists) {
        Functions.erase(it);
        return true;
    }
    TvoServiceFunction &f = **it;
    // Kept as a lock keeps it: nobody is placed there, nor displaced from there.
    f.MemberLocked = true;
    f.ReadMemberID = row.MemberID;
    f.Assignment = KeptAssignment(f, row.MemberID, row.MemberTypeID, row.FlagMinister);
    return true;
}

bool TvoService::Adopt(const TAutoScheduleChangedRow &row)
{
    const TvoServiceFunction *f = FunctionByMemberRow(row.ScheduledMemberID);
    if (f && f->Assignment && f->Assignment->HasMember() && f->Assignment->MemberTypeID == EmptyGUID)
        DecUseCount(f->Assignment->ContactID);
    if (!Keep(row))
        return false;
    f = FunctionByMemberRow(row.ScheduledMemberID); // gone with a deleted row
    if (f && f->Assignment->HasMember() && f->Assignment->MemberTypeID == EmptyGUID)
        IncUseCount(f->Assignment->ContactID);
    if (f && f->Assignment->FlagMinister)
        HasFlagged = true;
    return true;
}

int TvoService::TakeOver(const QList<TAutoScheduleChangedRow> &rows)
{
    ReleaseCandidates();
    int kept = 0;
    for (const TAutoScheduleChangedRow &row : rows)
        kept += Keep(row) ? 1 : 0;
    HasFlagged = false;
    for (const auto &f : Functions) {
        f->Placed = false;
        if (f->Assignment && f->Assignment->IsNew)
            f->Assignment.reset();
        if (!f->Assignment)
            continue;
        // Counted again as when the rows were read.
        if (f->Assignment->HasMember() && f->Assignment->MemberTypeID == EmptyGUID)
            IncUseCount(f->Assignment->ContactID);
        if (f->Assignment->FlagMinister)
            HasFlagged = true;
    }
    return kept;
}

bool TvoService::TryAssign(TvoPerson &candidate, TvoServiceFunction &function)
{
    Tentative.clear();
    m_visited.clear();
    auto self = NewAssignment(candidate, function);
    self->ContactID = EmptyGUID; // so that searches for the candidate do not find this entry
    Tentative.append(self);
    DecUseCount(candidate.ContactID);

    const bool ok = CheckRules(candidate, function);
    if (ok) {
        Tentative.removeOne(self);
        for (const auto &e : std::as_const(Tentative)) {
            TvoServiceFunction *g = FunctionByMemberRow(e->ScheduledMemberID);
            if (!g)
                continue;
            g->Assignment = e;
            g->Placed = true;
            if (e->FlagMinister)
                HasFlagged = true;
        }
    } else {
        UndoTentativeFrom(0);
    }
    // Left behind, the entries would still be found by later services' weekend checks.
    Tentative.clear();
    return ok;
}

void TvoService::UndoTentativeFrom(int size)
{
    while (Tentative.size() > size) {
        const TvoAssignementRef e = Tentative.takeLast();
        TvoServiceFunction *g = FunctionByMemberRow(e->ScheduledMemberID);
        if (g && g->Assignment && g->Assignment->HasMember())
            IncUseCount(g->Assignment->ContactID);
        if (e->HasMember())
            DecUseCount(e->ContactID);
    }
}

bool TvoService::CheckRules(TvoPerson &candidate, TvoServiceFunction &function)
{
    const QString &id = candidate.ContactID;
    if (m_visited.contains(id))
        return true; // a cycle of rules ends here
    m_visited.append(id);

    if (IsWeekend) {
        // A person serves at one liturgy per weekend.
        QDateTime from, to;
        WeekendWindow(from, to);
        // Another liturgy's only: a partner being placed here is found here first.
        if (m_findInPeriod(id, from, to, function.LiturgyID))
            return false;
    }
    if (!ApplyRules)
        return true;

    for (TvoPerson *avoided : std::as_const(candidate.AvoidList()))
        if (FindAssignment(avoided->ContactID))
            return false;
    if (Tentative.size() == 1 && UseCount(id) > 0 && !function.AllowDuplicate)
        return false;
    for (const auto &g : Functions)
        if (g->Assignment && g->Assignment->FunctionID == function.FunctionID && g->Assignment->ContactID == id)
            return false;
    // A member bound by always or don't-apart rules is not displaced.
    if (function.Assignment && HasBindingRules(function.Assignment))
        return false;

    bool ok = CheckAlways(candidate, function);
    if (ok && IsWeekend)
        ok = CheckDontApart(candidate, function);
    if (ok)
        CheckPrefer(candidate, function);
    return ok;
}

TvoServiceFunction *TvoService::FindOpenFunction(const QString &partnerId, const TvoServiceFunction &function,
                                                 QList<TvoServiceFunction *> &list)
{
    list.clear();
    // A partner who already serves takes another function only where that one allows duplicates
    // too: the function being filled allowing them says nothing about the partner's.
    const bool serves = UseCount(partnerId) > 0;
    if (serves && !function.AllowDuplicate)
        return nullptr;
    TvoServiceFunction *last = nullptr;
    for (const auto &g : Functions) {
        if (g.get() == &function || !g->InScope || g->MemberLocked || (serves && !g->AllowDuplicate))
            continue;
        const bool tentative = std::any_of(Tentative.cbegin(), Tentative.cend(), [&](const TvoAssignementRef &e) {
            return e->ScheduledMemberID == g->ScheduledMemberID;
        });
        if (tentative)
            continue;
        bool listed = false;
        for (int i = 0; i < g->Candidates->Count() && !listed; ++i)
            listed = g->Candidates->Item(i)->ContactID == partnerId;
        if (listed && !HasBindingRules(g->Assignment)) {
            list.append(g.get());
            last = g.get();
        }
    }
    return last;
}

bool TvoService::PlacePartner(TvoPerson &partner, const QList<TvoServiceFunction *> &list)
{
    for (TvoServiceFunction *g : list) {
        const int mark = int(Tentative.size());
        const qsizetype visitedMark = m_visited.size();
        Tentative.append(NewAssignment(partner, *g));
        if (CheckRules(partner, *g))
            return true;
        // Undoes the partner and whatever its own rules placed or marked on the way, at every
        // depth: a partner left marked would count as placed on the next try.
        m_visited.resize(visitedMark);
        UndoTentativeFrom(mark);
    }
    return false;
}

bool TvoService::CheckAlways(TvoPerson &candidate, TvoServiceFunction &function)
{
    if (candidate.AlwaysList().isEmpty())
        return true;
    bool ok = false;
    for (TvoPerson *partner : std::as_const(candidate.AlwaysList())) {
        QList<TvoServiceFunction *> list;
        TvoServiceFunction *open = FindOpenFunction(partner->ContactID, function, list);
        if (m_visited.contains(partner->ContactID)) {
            ok = true;
            continue;
        }
        // A partner who already serves in this service (or is being placed in it) is with
        // the candidate: the rule holds.
        if (FindAssignment(partner->ContactID)) {
            ok = true;
            continue;
        }
        if (!open)
            return false;
        ok = PlacePartner(*partner, list);
        if (!ok)
            return false;
    }
    return ok;
}

bool TvoService::CheckDontApart(TvoPerson &candidate, TvoServiceFunction &function)
{
    for (TvoPerson *partner : std::as_const(candidate.DontApartList())) {
        if (m_visited.contains(partner->ContactID))
            continue;
        QList<TvoServiceFunction *> list;
        TvoServiceFunction *open = FindOpenFunction(partner->ContactID, function, list);
        const int day = StartDateTime.date().dayOfWeek();
        if (day == Qt::Saturday || day == Qt::Sunday) {
            // The partner serving at another liturgy of the weekend keeps the candidate out.
            QDateTime from, to;
            WeekendWindow(from, to);
            if (m_findInPeriod(partner->ContactID, from, to, function.LiturgyID))
                return false;
        }
        if (open)
            PlacePartner(*partner, list); // failing to place the partner does not refuse the candidate
    }
    return true;
}

void TvoService::CheckPrefer(TvoPerson &candidate, TvoServiceFunction &function)
{
    for (TvoPerson *partner : std::as_const(candidate.PreferList())) {
        if (m_visited.contains(partner->ContactID))
            continue;
        QList<TvoServiceFunction *> list;
        if (FindOpenFunction(partner->ContactID, function, list))
            PlacePartner(*partner, list);
    }
}
