// How a service's operation ends in a failure: one log line under its sender and context, the
// clean-up of the transaction it leaves open, and the error itself for the client, who is told
// in words (through the dispatcher), never answered with a value that reads as a result.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class IDAConnection;

// The message of the exception as a log excerpt (it may echo client text), or "unknown error"
// for one that carries none.
QString ErrorMessage(const std::exception_ptr &error);
QString ErrorMessage(const std::exception &error);

// Logs the exception being handled under sender and context, for the caller to raise it again:
// a refusal the service raised in words of its own (an EROException: not allowed, too large)
// as a Warning, and a failure of work whose client hung up too; anything else as Severe.
void LogFailure(const QString &sender, const QString &context);

// Rolls back a transaction that a failed operation left open; a failing rollback is logged
// under the operation's sender and context, never thrown over the first error.
void RollbackQuietly(IDAConnection &connection, const QString &sender, const QString &context);

// Runs the work in one transaction on the connection: all of it or none. A failure is rolled
// back, logged under sender and context (LogFailure) and raised to the caller.
void RunInTransaction(IDAConnection &connection, const QString &sender, const QString &context,
                      const std::function<void()> &work);
