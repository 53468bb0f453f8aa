#include "server/scheduler/uSchedulerPersons.h"

const QString kRulePrefer = QStringLiteral("{C9663A14-AD78-4BAD-91D3-5ED2597DA1C2}");
const QString kRuleAlways = QStringLiteral("{AE7ADCC4-541B-497C-BB5B-B0005C51471E}");
const QString kRuleDontApart = QStringLiteral("{D88258F0-95AF-4E8E-B82C-547C1B6235BB}");

TvoPerson::TvoPerson(const QString &contactId, bool flagContact, const QString &memberTypeId)
    : ContactID(contactId), MemberTypeID(memberTypeId), FlagContact(flagContact),
      m_avoid(std::make_shared<TvoPersonRefs>()), m_prefer(std::make_shared<TvoPersonRefs>()),
      m_dontApart(std::make_shared<TvoPersonRefs>()), m_always(std::make_shared<TvoPersonRefs>())
{
}

TvoPerson::TvoPerson(const TvoPerson &source)
    : ContactID(source.ContactID), MemberTypeID(source.MemberTypeID), FlagContact(source.FlagContact),
      m_avoid(source.m_avoid), m_prefer(source.m_prefer), m_dontApart(source.m_dontApart),
      m_always(source.m_always)
{
}

TvoPersonList::~TvoPersonList()
{
    Clear();
}

void TvoPersonList::Clear()
{
    // Last first, as the list was always freed.
    while (!m_items.empty())
        m_items.pop_back();
}

TvoPerson *TvoPersonList::Add(std::unique_ptr<TvoPerson> person)
{
    m_items.push_back(std::move(person));
    return m_items.back().get();
}

TvoPerson *TvoFirstSelectionList::Add(std::unique_ptr<TvoPerson> person)
{
    const QString id = person->ContactID;
    TvoPerson *added = TvoPersonList::Add(std::move(person));
    if (!id.isEmpty())
        m_index.Set(id, Count() - 1);
    return added;
}

TvoPerson *TvoFirstSelectionList::Find(const QString &contactId) const
{
    if (contactId.isEmpty() || !m_index.Exists(contactId))
        return nullptr;
    return Item(m_index.Get(contactId));
}

void TvoServiceSelectionList::RemoveContact(const QString &contactId)
{
    std::erase_if(m_items, [&](const std::unique_ptr<TvoPerson> &p) { return p->ContactID == contactId; });
}
