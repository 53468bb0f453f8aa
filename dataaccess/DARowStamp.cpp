#include "dataaccess/DARowStamp.h"

#include "dataaccess/TDACDSDataTable.h"
#include "foundation/uCommon.h"

#include <QDateTime>

namespace {

const QString kCreatedUser = QStringLiteral("F_CreatedUserID");
const QString kCreatedTime = QStringLiteral("CreatedDateTime");
const QString kModifiedUser = QStringLiteral("F_ModifiedUserID");
const QString kModifiedTime = QStringLiteral("ModifiedDateTime");

void StampModified(TDACDSDataTable &table, const QString &userId, const QDateTime &now)
{
    table.SetValue(kModifiedUser, userId);
    table.SetValue(kModifiedTime, now);
}

} // namespace

void DAStampNewRow(TDACDSDataTable &table, const QString &keyField, TDANewRowStamp stamps, const QString &userId)
{
    if (!keyField.isEmpty() && table.AsString(keyField).isEmpty())
        table.SetValue(keyField, NewKey());
    if (stamps == TDANewRowStamp::Key)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    table.SetValue(kCreatedUser, userId);
    table.SetValue(kCreatedTime, now);
    if (stamps == TDANewRowStamp::CreatedAndModified)
        StampModified(table, userId, now);
}

void DAStampChangedRow(TDACDSDataTable &table, const QString &userId)
{
    StampModified(table, userId, QDateTime::currentDateTime());
}
