// What the client's request served on this thread allows the work it does: how long one
// database statement may run, whether the client is still waiting for the answer, and whom the
// request serves. The HTTP server sets them around each request; work outside a request
// (start-up, shut-down, tools) has none, and its statements run as long as they take.
#pragma once

#include "foundation/FoundationExport.h"
#include "foundation/QuorvaLogFile.h"

#include <chrono>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace QorRequest {

// How often ThrowIfClientGone asks whether the client is still there: often enough that work
// for a client that hung up ends well within a second, seldom enough that a loop may call it
// on every turn.
constexpr std::chrono::milliseconds kClientCheckInterval{20};

// The work for a request stopped because its client hung up: nobody reads the answer. Not a
// failure of the server; it is logged as an everyday event, below Severe.
class FOUNDATION_EXPORT EClientGone : public std::runtime_error
{
public:
    EClientGone();
};

// Zero outside a request, or when the request sets no limit.
FOUNDATION_EXPORT std::chrono::milliseconds StatementLimit();
// True once the client of the request has closed its connection.
FOUNDATION_EXPORT bool ClientGone();
// The level of a log line about work of the request that failed: Warning once its client has
// hung up, since the work was then ended on purpose (a planner closing the program, a client
// giving up on a slow answer: everyday events, though many of them point at slow statements);
// Severe for any other failure.
FOUNDATION_EXPORT LogLevel FailureLogLevel();
// The same for a failure that is EClientGone itself, wherever the request's client is asked.
FOUNDATION_EXPORT LogLevel FailureLogLevel(const std::exception &error);
// The one check point of long work for a request (reading it, converting rows, building its
// reply, rendering a report): throws EClientGone once its client has hung up. Cheap on every
// turn of a loop: outside a request it looks at one thread-local, inside one it asks the
// client at most once per kClientCheckInterval.
FOUNDATION_EXPORT void ThrowIfClientGone();
// Whether a failure is EClientGone. The dispatcher logs such an end once, below Severe; a
// service that logs its own failures leaves it to the dispatcher.
FOUNDATION_EXPORT bool IsClientGone(const std::exception &error);
FOUNDATION_EXPORT bool IsClientGone(const std::exception_ptr &error);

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
    // clientGone must be cheap: it is asked a few times a second while a statement runs, and by
    // ThrowIfClientGone at most once per kClientCheckInterval.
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
