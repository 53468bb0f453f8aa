// The base of each part of the client host that a plug-in is handed by GUID (its documents and
// windows, settings, mail, search, reports). A part is one object with the host: a query through
// it reaches every interface of the host, and its references count on the host's.
#pragma once

#include "client/api/QorUnknown.h"

template <class... Interfaces>
class THostPart : public Interfaces...
{
public:
    explicit THostPart(IQorUnknown &host) : m_host(host) {}
    THostPart(const THostPart &) = delete;
    THostPart &operator=(const THostPart &) = delete;

    // The host's own query: true when this part answers id (or IQorUnknown, as its first
    // interface), with *object pointing at it, referenced.
    bool Answers(const QUuid &id, void **object) { return QorQueryInterface<Interfaces...>(this, id, object); }

    bool queryInterface(const QUuid &id, void **object) override { return m_host.queryInterface(id, object); }
    int addRef() override { return m_host.addRef(); }
    int release() override { return m_host.release(); }

protected:
    ~THostPart() = default;

private:
    IQorUnknown &m_host;
};
