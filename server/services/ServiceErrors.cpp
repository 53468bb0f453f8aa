#include "server/services/ServiceErrors.h"

#include "dataaccess/IDAConnection.h"
#include "foundation/LogText.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/RequestScope.h"
#include "remoting/ROErrors.h"

QString ErrorMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return ErrorMessage(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString ErrorMessage(const std::exception &error)
{
    return LogExcerpt(QString::fromUtf8(error.what()));
}

void LogFailure(const QString &sender, const QString &context)
{
    const std::exception_ptr error = std::current_exception();
    LogLevel level = QorRequest::FailureLogLevel();
    try {
        std::rethrow_exception(error);
    } catch (const EROException &) {
        level = llWarning;
    } catch (const std::exception &e) {
        level = QorRequest::FailureLogLevel(e);
    } catch (...) {
    }
    AddToLog(level, sender, context, ErrorMessage(error));
}

void RollbackQuietly(IDAConnection &connection, const QString &sender, const QString &context)
{
    try {
        if (connection.GetInTransaction())
            connection.RollbackTransaction();
    } catch (...) {
        AddToLog(QorRequest::FailureLogLevel(), sender, context, ErrorMessage(std::current_exception()));
    }
}

void RunInTransaction(IDAConnection &connection, const QString &sender, const QString &context,
                      const std::function<void()> &work)
{
    try {
        connection.BeginTransaction();
        work();
        connection.CommitTransaction();
    } catch (...) {
        LogFailure(sender, context);
        RollbackQuietly(connection, sender, context);
        throw;
    }
}
