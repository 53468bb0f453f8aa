// What the client's request served on this thread allows the work it does: how long one
// database statement may run, whether the client is still waiting for the answer, and whom the
// request serves. The HTTP server sets them around each request; work outside a request
// (start-up, shut-down, tools) has none, and its statements run as long as they take.
#pragma once

#include "foundation/FoundationExport.h"

#include <chrono>
#include <functional>
#include <string>

namespace QorRequest {

// Zero outside a request, or when the request sets no limit.
FOUNDATION_EXPORT std::chrono::milliseconds StatementLimit();
// True once the client of the request has closed its connection.
FOUNDATION_EXPORT bool ClientGone();

class FOUNDATION_EXPORT TStatementLimitScope
{
public:
    explicit TStatementLimitScope(std::chrono::milliseconds limit);
    ~TStatementLimitScope();
    TStatementLimitScope(const TStatementLimitScope &) = delete;
    TStatementLimitScope &operator=(const TStatementLimitScope &) = delete;

private:
    std::chrono::milliseconds m_previous;
};

class FOUNDATION_EXPORT TClientWatchScope
{
public:
    // clientGone must be cheap: it is asked a few times a second while a statement runs.
    explicit TClientWatchScope(std::function<bool()> clientGone);
    ~TClientWatchScope();
    TClientWatchScope(const TClientWatchScope &) = delete;
    TClientWatchScope &operator=(const TClientWatchScope &) = delete;

private:
    std::function<bool()> m_previous;
};

// Whom the request serves, the owner of its part of what requests share (CallerShares.h):
// "user <id>" once its session has logged on, however many sessions he has, else
// "address <peer>"; empty outside a request that came over the network.
FOUNDATION_EXPORT const std::string &Caller();

class FOUNDATION_EXPORT TCallerScope
{
public:
    explicit TCallerScope(std::string caller);
    ~TCallerScope();
    TCallerScope(const TCallerScope &) = delete;
    TCallerScope &operator=(const TCallerScope &) = delete;

private:
    std::string m_previous;
};

} // namespace QorRequest
