// The HTTP server as tests and benchmarks run it beside their clients.
#pragma once

#include "remoting/ROEventRepository.h"
#include "remoting/ROServer.h"
#include "remoting/ROSessionManager.h"

namespace kestrova::test {

// Listens on a free loopback port with sessions and events, as the data server does.
inline void StartOnLoopback(TROHTTPServer &server, TROInMemorySessionManager &sessions, TROInMemoryEventRepository &repository)
{
    server.SetBindAddress(QStringLiteral("127.0.0.1"));
    server.SetPort(0);
    server.AddDispatcher(QStringLiteral("Bin"));
    server.SetSessionManager(&sessions);
    server.SetEventRepository(&repository);
    server.SetActive(true);
}

} // namespace kestrova::test
