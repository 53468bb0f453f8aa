// The services' door for the texts of a request: before any operation of any service runs, no
// text the request carries may hold a NUL character (the database would keep it cut short at
// the NUL, under a name or key that is not the one sent) or be longer than its parameter's bound
// (ServiceLimits). A refused request changes nothing and is answered with one plain error.
#pragma once

#include <QString>
#include <QtGlobal>

class TROMessage;
class TRORemotable;
struct TROResponseOptions;

namespace ServiceParameters {

// The class name of the refusal a client gets.
inline const QString RefusalClass = QStringLiteral("EROInvalidParameter");

// The most characters any one text of the parameter may hold.
qsizetype TextBound(const QString &service, const QString &operation, const QString &parameter);

// Refuses (EROException of RefusalClass, and a Warning line) a request with a text that breaks
// the rules above.
void CheckTexts(const TROMessage &request);

} // namespace ServiceParameters

// A generated invoker that checks a request's texts before it hands them to the service.
template <class Invoker> class TCheckedInvoker : public Invoker
{
public:
    void HandleMessage(TRORemotable &instance, TROMessage &message, TROResponseOptions &options) const override
    {
        ServiceParameters::CheckTexts(message);
        Invoker::HandleMessage(instance, message, options);
    }
};
