// The people of one scheduling run: each contact with the partners of its serving rules, the
// run's list of everyone indexed by contact id, and the ranked candidate lists of a function.
// A candidate is a copy of its person that shares the person's rule lists; only a list owns a
// person.
#pragma once

#include "server/scheduler/SchedulerExport.h"
#include "server/scheduler/uHashes.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TvoPerson;
using TvoPersonRefs = QList<TvoPerson *>;

// Rule type ids of the serving rules; any other rule type means "avoid".
SCHEDULER_EXPORT extern const QString kRulePrefer;
SCHEDULER_EXPORT extern const QString kRuleAlways;
SCHEDULER_EXPORT extern const QString kRuleDontApart;

class SCHEDULER_EXPORT TvoPerson
{
public:
    TvoPerson(const QString &contactId, bool flagContact, const QString &memberTypeId);
    // A candidate copy: shares the four rule lists of its source.
    explicit TvoPerson(const TvoPerson &source);
    TvoPerson &operator=(const TvoPerson &) = delete;

    QString ContactID;
    QString MemberTypeID;
    bool FlagContact = false;
    bool IsFillIn = false;

    TvoPersonRefs &AvoidList() { return *m_avoid; }
    TvoPersonRefs &PreferList() { return *m_prefer; }
    TvoPersonRefs &DontApartList() { return *m_dontApart; }
    TvoPersonRefs &AlwaysList() { return *m_always; }

private:
    std::shared_ptr<TvoPersonRefs> m_avoid;
    std::shared_ptr<TvoPersonRefs> m_prefer;
    std::shared_ptr<TvoPersonRefs> m_dontApart;
    std::shared_ptr<TvoPersonRefs> m_always;
};

class SCHEDULER_EXPORT TvoPersonList
{
public:
    TvoPersonList() = default;
    virtual ~TvoPersonList();
    TvoPersonList(const TvoPersonList &) = delete;
    TvoPersonList &operator=(const TvoPersonList &) = delete;

    // Takes the person; answers it.
    TvoPerson *Add(std::unique_ptr<TvoPerson> person);
    int Count() const { return int(m_items.size()); }
    // Frees every person, last first.
    void Clear();
    TvoPerson *Item(int index) const { return m_items.at(std::size_t(index)).get(); }

protected:
    std::vector<std::unique_ptr<TvoPerson>> m_items;
};

// Every person of one run with an index by contact id. The index holds list positions, so
// each person has exactly one owner.
class SCHEDULER_EXPORT TvoFirstSelectionList : public TvoPersonList
{
public:
    TvoPerson *Add(std::unique_ptr<TvoPerson> person);
    TvoPerson *Find(const QString &contactId) const;

private:
    TIntegerHash m_index;
};

// The ranked candidates of one function, best first.
class SCHEDULER_EXPORT TvoServiceSelectionList : public TvoPersonList
{
public:
    void RemoveContact(const QString &contactId);
};
