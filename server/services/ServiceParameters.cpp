#include "server/services/ServiceParameters.h"

#include "server/services/ServiceLimits.h"

#include "foundation/LogText.h"
#include "foundation/QuorvaLogFile.h"
#include "remoting/ROErrors.h"
#include "remoting/ROMessage.h"

namespace {

using namespace ServiceLimits;

// A key: a braced GUID.
constexpr qsizetype kMaxKey = 38;

struct TTextBound
{
    const char *Service;
    const char *Operation;
    const char *Parameter;
    qsizetype Bound;
};

// Texts the database keeps under a key, or in a key, are held to what a key may be; every other
// text to ServiceLimits::kMaxText.
constexpr TTextBound kBounds[] = {
    {"SettingsService", "LoadBlobSetting", "AppID", kMaxStoreName},
    {"SettingsService", "LoadBlobSetting", "UserID", kMaxKey},
    {"SettingsService", "LoadBlobSetting", "Blobname", kMaxStoreName},
    {"SettingsService", "SaveBlobSetting", "AppID", kMaxStoreName},
    {"SettingsService", "SaveBlobSetting", "UserID", kMaxKey},
    {"SettingsService", "SaveBlobSetting", "BlobName", kMaxStoreName},
    {"SettingsService", "ClearBlobSetting", "AppID", kMaxStoreName},
    {"SettingsService", "ClearBlobSetting", "UserID", kMaxKey},
    {"SettingsService", "ClearBlobSetting", "BlobName", kMaxStoreName},
};

bool Same(const QString &name, const char *known)
{
    return name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
}

// Why the value's texts break the rules, or empty.
QString Fault(const ROValue &value, qsizetype bound)
{
    if (value.IsNil())
        return {};
    switch (value.Type()) {
    case ROType::AnsiString:
    case ROType::Utf8String:
    case ROType::WideString:
    case ROType::Xml: {
        const QString text = value.ToString();
        if (text.contains(QChar(0)))
            return QStringLiteral("holds a NUL character, which no text may hold");
        if (text.size() > bound)
            return QStringLiteral("is longer than the %1 characters it may hold").arg(bound);
        return {};
    }
    case ROType::Variant:
        return Fault(value.Inner(), bound);
    case ROType::Record:
        for (const RONamedValue &field : value.Fields())
            if (QString fault = Fault(field.Value, bound); !fault.isEmpty())
                return fault;
        return {};
    case ROType::Array:
        for (const ROValue &item : value.Items())
            if (QString fault = Fault(item, bound); !fault.isEmpty())
                return fault;
        return {};
    default:
        return {};
    }
}

} // namespace

qsizetype ServiceParameters::TextBound(const QString &service, const QString &operation, const QString &parameter)
{
    for (const TTextBound &entry : kBounds)
        if (Same(service, entry.Service) && Same(operation, entry.Operation) && Same(parameter, entry.Parameter))
            return entry.Bound;
    return kMaxText;
}

void ServiceParameters::CheckTexts(const TROMessage &request)
{
    for (const RONamedValue &parameter : request.Values()) {
        const QString fault = Fault(parameter.Value, TextBound(request.InterfaceName(), request.MessageName(), parameter.Name));
        if (fault.isEmpty())
            continue;
        const QString text = QStringLiteral("\"%1\" is refused: its value of \"%2\" %3").arg(request.MessageName(), parameter.Name, fault);
        AddToLog(llWarning, request.InterfaceName(), request.MessageName(), LogExcerpt(text));
        throw EROException(RefusalClass, text);
    }
}
