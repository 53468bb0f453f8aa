#include "server/core/uFailureReport.h"

#include "dataaccess/DAException.h"
#include "foundation/LogText.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/RequestScope.h"

QString ReportRequestFailure(const QString &service, const QString &operation, const std::exception &error, bool alreadyLogged)
{
    const QString text = QString::fromUtf8(error.what());
    // A client that hung up is an everyday event, not a failure of the server.
    if (!alreadyLogged)
        AddToLog(QorRequest::FailureLogLevel(error), service, operation, LogExcerpt(text));
    if (const auto *database = dynamic_cast<const EDAException *>(&error))
        return DAClientMessage(*database);
    return text;
}
