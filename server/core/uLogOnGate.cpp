#include "server/core/uLogOnGate.h"

#include "dataaccess/IDAConnection.h"
#include "dataaccess/TDAEDataset.h"
#include "remoting/ROErrors.h"
#include "remoting/ROHTTPChannel.h"
#include "remoting/RORegistry.h"
#include "remoting/ROService.h"
#include "remoting/ROSessionManager.h"

bool HoldsRights(int level, int mask)
{
    return (level & mask) == mask;
}

bool IsAdministrator(int level)
{
    return HoldsRights(level, kAdministratorRights);
}

int CountUsers(IDAConnection &connection)
{
    std::unique_ptr<TDAEDataset> count =
        connection.NewDataset(QStringLiteral("SELECT Count( logonusername) AS Users FROM tblUsers"));
    count->Open();
    return count->Eof() ? 0 : count->FieldByName(QStringLiteral("Users")).toInt();
}

bool OpenWithoutLogOn(const QString &service, const QString &operation)
{
    for (const QLatin1String open : {QLatin1String("LogOnService"), QLatin1String("ProbeService")}) {
        if (service.compare(open, Qt::CaseInsensitive) != 0)
            continue;
        // Only the service's own operations: a poll naming it is no call of it.
        const std::shared_ptr<TROClassFactory> factory = FindClassFactory(open);
        return factory && factory->Invoker().HasOperation(operation);
    }
    return false;
}

ROSessionCheck MakeLogOnGate(std::function<std::unique_ptr<IDAConnection>()> connect)
{
    return [connect = std::move(connect)](const QString &service, const QString &operation, const TROSession &session) {
        if (session.User() || OpenWithoutLogOn(service, operation))
            return;
        std::unique_ptr<IDAConnection> connection = connect();
        if (CountUsers(*connection) > 0)
            throw EROException(TROHTTPChannel::SessionNotLoggedOn,
                               QStringLiteral("Not logged on: log on before calling \"%1\"").arg(service));
    };
}
