#include "foundation/RequestScope.h"

#include <time.h>

namespace QorRequest {

namespace {

thread_local std::chrono::milliseconds t_statementLimit{0};
thread_local std::function<bool()> t_clientGone;
// The check point's own state: when it next asks, and whether the client was found gone.
thread_local std::chrono::nanoseconds t_nextAsk{0};
thread_local bool t_gone = false;

// The kernel's tick-grained clock: a few nanoseconds a read, and fine enough for a check
// every kClientCheckInterval.
std::chrono::nanoseconds CoarseNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void RestartChecks()
{
    t_gone = false;
    t_nextAsk = CoarseNow() + kClientCheckInterval;
}
thread_local std::string t_caller;

} // namespace

EClientGone::EClientGone() : std::runtime_error("The client closed its connection: the work for its request ended") {}

std::chrono::milliseconds StatementLimit()
{
    return t_statementLimit;
}

bool ClientGone()
{
    return t_clientGone && t_clientGone();
}

LogLevel FailureLogLevel()
{
    return ClientGone() ? llWarning : llSevere;
}

LogLevel FailureLogLevel(const std::exception &error)
{
    return IsClientGone(error) ? llWarning : FailureLogLevel();
}

void ThrowIfClientGone()
{
    if (!t_clientGone)
        return;
    if (!t_gone) {
        const std::chrono::nanoseconds now = CoarseNow();
        if (now < t_nextAsk)
            return;
        t_nextAsk = now + kClientCheckInterval;
        t_gone = t_clientGone();
        if (!t_gone)
            return;
    }
    throw EClientGone();
}

bool IsClientGone(const std::exception &error)
{
    return dynamic_cast<const EClientGone *>(&error) != nullptr;
}

bool IsClientGone(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EClientGone &) {
        return true;
    } catch (...) {
        return false;
    }
}

TStatementLimitScope::TStatementLimitScope(std::chrono::milliseconds limit) : m_previous(t_statementLimit)
{
    t_statementLimit = limit;
}

TStatementLimitScope::~TStatementLimitScope()
{
    t_statementLimit = m_previous;
}

TClientWatchScope::TClientWatchScope(std::function<bool()> clientGone) : m_previous(std::move(t_clientGone))
{
    t_clientGone = std::move(clientGone);
    RestartChecks();
}

TClientWatchScope::~TClientWatchScope()
{
    t_clientGone = std::move(m_previous);
    RestartChecks();
}

const std::string &Caller()
{
    return t_caller;
}

TCallerScope::TCallerScope(std::string caller) : m_previous(std::move(t_caller))
{
    t_caller = std::move(caller);
}

TCallerScope::~TCallerScope()
{
    t_caller = std::move(m_previous);
}

} // namespace QorRequest
