#include "server/services/uSettingsService.h"

#include "server/database/DatabaseMaintenance.h"
#include "server/database/uDMServerDatabase.h"
#include "server/services/PasswordHash.h"
#include "server/services/ServiceRights.h"
#include "server/services/ServiceErrors.h"
#include "server/services/ServiceLimits.h"
#include "server/services/ServiceText.h"
#include "server/services/uLogOnService.h"

#include "dataaccess/DAException.h"
#include "dataaccess/TDABusinessProcessor.h"
#include "dataaccess/TDADataStreamer.h"
#include "foundation/FileResolver.h"
#include "foundation/LogText.h"
#include "foundation/MemoryBudget.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"
#include "remoting/ROErrors.h"
#include "remoting/ROSessionManager.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kSender = QStringLiteral("SettingsService");
const QString kUsers = QStringLiteral("tblUsers");
const QString kPassword = QStringLiteral("LogonPassword");
const QString kSecretAnswer = QStringLiteral("SecretAnswer");
const QString kAccount = QStringLiteral("WindowsAccount");
const QString kSecretQuestion = QStringLiteral("SecretQuestion");
const QString kSettingsUser = QStringLiteral("F_UserID");
const QString kSystemSetting = QStringLiteral("SystemSetting");
const QString kUserParam = QStringLiteral("UserID");
const QString kMigrationSource = QStringLiteral("Access");
const QString kMigrationTarget = QStringLiteral("MSSQL_Migrate");
// Below this version a database is one the migration replaces.
constexpr int kMigratedVersion = 12;

// The tables the migration copies, in the order it copies them.
const QStringList kMigratedTables = {
    QStringLiteral("tblBlobSettings"), QStringLiteral("tblCalenderData"), QStringLiteral("tblContacts"),
    QStringLiteral("tblContactTypes"), QStringLiteral("tblDBVersion"), QStringLiteral("tblEventColors"),
    QStringLiteral("tblEvents"), QStringLiteral("tblEventSeries"), QStringLiteral("tblFamilies"),
    QStringLiteral("tblGroups"), QStringLiteral("tblHistoryStartDate"), QStringLiteral("tblLiturgyTemplates"), QStringLiteral("tblLnkContactFunctionFrequency"),
    QStringLiteral("tblLnkEventSeries"), QStringLiteral("tblLnkGroupmembers"),
    QStringLiteral("tblLnkMinistryTemplateToMinistryFunction"), QStringLiteral("tblLnkServingPrefrence"),
    QStringLiteral("tblLnkServingRules"), QStringLiteral("tblLocations"), QStringLiteral("tblMinistryFunctions"),
    QStringLiteral("tblMinistryTemplates"), QStringLiteral("tblRuleTypes"), QStringLiteral("tblScheduledLiturgies"),
    QStringLiteral("tblScheduledMinistryFunctions"), QStringLiteral("tblServingFrequency"),
    QStringLiteral("tblServingPrefrenceFrequency"), QStringLiteral("tblServingPrefrenceLiturgy"),
    QStringLiteral("tblSettings"), QStringLiteral("tblUnAvailiabillity"), QStringLiteral("tblUserLevels"),
    QStringLiteral("tblUsers")};
// Databases older than the history start date lack its table; the patch ladder then makes it.
const QStringList kOptionalTables = {QStringLiteral("tblHistoryStartDate")};

// The class of a refusal for a user's bound of layouts or settings.
const QString kStoreFull = QStringLiteral("EROStoreLimit");
// First keys of the advisory locks under which one user's layouts, and one user's settings, are
// saved one save at a time (the second key is the user's).
constexpr int kLayoutStoreLock = 0x4B4C4159;
constexpr int kSettingsStoreLock = 0x4B534554;


// Everything here is the settings' to change, and so an administrator's; a user's own settings
// rows that are not system settings and his own layouts are his (see OwnUserSettings and
// CheckCommand).
const TServiceRights &Rights()
{
    static const TServiceRights rights(kSender, kAdministratorRights,
                                       {{"DeleteUser", kAdministratorRights}, {"RunMSSQLMigration", kAdministratorRights}});
    return rights;
}

// A field's value before and after a change of a delta; null where the delta does not carry it.
QVariant OldValue(const TDADelta &delta, const TDADeltaChange &change, const QString &field)
{
    const int i = DAFindField(delta.Fields, field);
    return i >= 0 && change.HasOldValue(i) ? change.OldValue(i) : QVariant();
}

QVariant NewValue(const TDADelta &delta, const TDADeltaChange &change, const QString &field)
{
    const int i = DAFindField(delta.Fields, field);
    if (i < 0)
        return QVariant();
    return change.HasNewValue(i) ? change.NewValue(i) : change.HasOldValue(i) ? change.OldValue(i) : QVariant();
}

bool IsTrue(const QVariant &value)
{
    return !DAIsNull(value) && value.toBool();
}

// A dataset whose rows belong to one user each: the user is part of its key.
bool HoldsOwnRows(const TDASchemaDataset &dataset)
{
    const int user = DAFindField(dataset.Fields, kSettingsUser);
    return user >= 0 && dataset.Fields[user].InPrimaryKey;
}

bool HoldsOwnRows(const QString &datasetName)
{
    const TDASchema &schema = TSettingsService::Schema();
    return std::any_of(schema.Datasets().cbegin(), schema.Datasets().cend(), [&](const TDASchemaDataset &dataset) {
        return dataset.Name.compare(datasetName, Qt::CaseInsensitive) == 0 && HoldsOwnRows(dataset);
    });
}

QString DataSize(std::size_t bytes)
{
    return QLocale::c().formattedDataSize(qint64(bytes), bytes < 1024 ? 0 : 1);
}

// A change of a user's settings refused for the user's bound: the change fails with these words,
// and the refusal of a client's save is no failure of the server's (a Warning line).
class EStoreFull : public EDAException
{
public:
    using EDAException::EDAException;
};

// Saves of one user's rows under the lock's first key wait for one another until the transaction
// ends, so that two at once cannot both find room for themselves in the user's bound.
void LockUserStore(IDAConnection &connection, int lock, const QVariant &userId)
{
    auto statement = connection.NewDataset(QStringLiteral("SELECT pg_advisory_xact_lock(:LOCK, hashtext(upper(COALESCE(:USERID, ''))))"));
    statement->ParamByName(QStringLiteral("LOCK")).Value = lock;
    statement->ParamByName(QStringLiteral("USERID")).Value = userId;
    statement->Open();
}

// How many rows and how many bytes of the user's rows a query of (count, bytes) gives.
std::pair<qint64, qint64> Held(TDAEDataset &query)
{
    query.Open();
    return {query.Value(0, 0).toLongLong(), query.Value(0, 1).toLongLong()};
}

void Execute(IDAConnection &connection, const QString &sql)
{
    connection.NewCommand(sql)->Execute();
}

QStringList ScriptLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("Cannot read the creation script %1").arg(fileName).toStdString());
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace

TSettingsService::TSettingsService(const TSettingsServiceContext &context)
    : TDataServiceBase(Schema(), context.Manager, context.ConnectionName), m_context(context)
{
    DataService().SetLogSender(kSender);
    // A failed change set leaves its message in the log.
    auto logFailure = [](TDABusinessProcessor &processor, TDADeltaChange &, const EDAException &error, bool &) {
        AddToLog(DAChangeFailureLevel(error.Message()), kSender, QStringLiteral("UpdateData"), processor.GetReferencedDataset() + QStringLiteral(": ") + ErrorMessage(error));
    };
    const struct
    {
        const char *dataset;
        const char *insert;
        const char *remove;
        const char *update;
    } processors[] = {{"tblUsers", "Insert_tblUsers", "Delete_tblUsers", "Update_tblUsers"},
                      {"DALocations", "Insert_DALocations", "Delete_DALocations", "Update_DALocations"},
                      {"DA_HistoryDate", "Insert_DA_HistoryDate", "Delete_DA_HistoryDate", "Update_DA_HistoryDate"}};
    for (const auto &p : processors) {
        TDABusinessProcessor &processor = DataService().BusinessProcessor(QLatin1String(p.dataset));
        processor.SetInsertCommandName(QLatin1String(p.insert));
        processor.SetDeleteCommandName(QLatin1String(p.remove));
        processor.SetUpdateCommandName(QLatin1String(p.update));
        processor.OnProcessError = logFailure;
    }

    // The accounts of automatic log-on and the secret questions are an administrator's to see.
    DataService().SetWithheldFields([this](const QString &dataset) {
        return dataset.compare(kUsers, Qt::CaseInsensitive) == 0 && !MayChangeUsers() ? QStringList{kAccount, kSecretQuestion} : QStringList();
    });

    for (const TDASchemaDataset &dataset : Schema().Datasets())
        if (HoldsOwnRows(dataset))
            KeepLastSave(dataset);

    DataService().SetDeltaCheck([this](const TDADelta &delta) {
        if (HoldsOwnRows(delta.LogicalName) && OwnUserSettings(delta))
            return;
        Rights().Require(*this, delta.LogicalName, TServiceRights::Changing(delta.LogicalName));
    });
    SetCommandCheck([this](const QString &command, const DataParameterArray &parameters) { CheckCommand(command, parameters); });

    TDABusinessProcessor &users = DataService().BusinessProcessor(kUsers);
    // The secrets are written and never read back: what a client holds of them is what it typed,
    // with no stored value to compare, so that it may delete the account it just made.
    users.SetUncomparedFields(users.GetUncomparedFields() << kPassword << kSecretAnswer);
    users.OnBeforeProcessDelta = [](TDABusinessProcessor &processor, TDADeltaChange &change) {
        // Only a password the change sets is new; the old value of one it does not set is
        // what the client read, never a password to hash again.
        if (change.ChangeType == TDAChangeType::ctDelete || !processor.HasField(kPassword) || !processor.HasNewValue(change, kPassword))
            return;
        // A NULL password leaves the stored one as it is (the update keeps it); any text given
        // is a new password and is stored as its hash.
        const QVariant password = processor.GetNewValue(change, kPassword);
        if (!DAIsNull(password))
            processor.SetNewValue(change, kPassword, HashPassword(password.toString()));
    };
}

const TDASchema &TSettingsService::Schema()
{
    static const std::unique_ptr<TDASchema> schema = [] {
        auto loaded = std::make_unique<TDASchema>();
        loaded->LoadFromFile(QStringLiteral(":/schemas/SettingsService.xml"));
        return loaded;
    }();
    return *schema;
}

bool TSettingsService::queryInterface(const QUuid &interfaceId, void **object)
{
    if (interfaceId == ISettingsService::IID) {
        *object = static_cast<ISettingsService *>(this);
        return true;
    }
    return TDataServiceBase::queryInterface(interfaceId, object);
}

// A user's rows are his alone, and two of his sessions save them at once (two clients, a client
// that sends again what it sent before the connection broke): the last save of a key wins. So no
// old value is compared; an insert of a key that is stored already updates it (the schema's
// Insert_ command), an update of a key another session deleted stores it again (its Restore_
// command, before the update writes the fields it sets), and a delete of a key that is gone
// deletes nothing (its Delete_ command).
void TSettingsService::KeepLastSave(const TDASchemaDataset &dataset)
{
    TDABusinessProcessor &processor = DataService().BusinessProcessor(dataset.Name);
    QStringList everyField;
    for (const TDAField &field : dataset.Fields)
        everyField << field.Name;
    processor.SetUpdateMode(TDAUpdateMode::updWhereKeyOnly);
    processor.SetUncomparedFields(everyField);
    processor.SetInsertCommandName(QStringLiteral("Insert_") + dataset.Name);
    processor.SetDeleteCommandName(QStringLiteral("Delete_") + dataset.Name);
    const QString restore = QStringLiteral("Restore_") + dataset.Name;
    processor.OnBeforeProcessDelta = [this, dataset, fields = dataset.Fields, restore](TDABusinessProcessor &changes, TDADeltaChange &change) {
        if (change.ChangeType != TDAChangeType::ctDelete)
            RequireRoom(dataset, changes, change);
        if (change.ChangeType != TDAChangeType::ctUpdate)
            return;
        DataParameterArray row;
        for (const TDAField &field : fields) {
            if (!changes.HasField(field.Name))
                return; // a row the change does not carry whole is only updated
            if (field.InPrimaryKey && changes.HasNewValue(change, field.Name)
                && changes.GetNewValue(change, field.Name) != changes.GetOldValue(change, field.Name))
                return; // a key that moves is not a save of that key
            row << DataParameter{field.Name, changes.GetNewValue(change, field.Name)};
        }
        DataService().ExecuteCommand(restore, row);
    };
    processor.OnProcessError = [](TDABusinessProcessor &failed, TDADeltaChange &, const EDAException &error, bool &) {
        const LogLevel level = dynamic_cast<const EStoreFull *>(&error) ? llWarning : DAChangeFailureLevel(error.Message());
        AddToLog(level, kSender, QStringLiteral("UpdateData"), failed.GetReferencedDataset() + QStringLiteral(": ") + ErrorMessage(error));
    };
}

// A row of a user's own is measured by its texts other than the user: each within its bound (a
// key part a name, any other a value), and all the user's rows of the dataset together within
// the user's bound, counting the row this change writes instead of the one it replaces.
void TSettingsService::RequireRoom(const TDASchemaDataset &dataset, const TDABusinessProcessor &changes, const TDADeltaChange &change)
{
    using namespace ServiceLimits;
    QStringList keys;
    QStringList sizes;
    qint64 rowBytes = 0;
    // The setting as the planner's messages name it: its last key part, the key under the program.
    QString name;
    for (const TDAField &field : dataset.Fields)
        if (field.InPrimaryKey && field.Name.compare(kSettingsUser, Qt::CaseInsensitive) != 0)
            name = LogExcerpt(changes.GetNewValue(change, field.Name).toString(), 80);
    for (const TDAField &field : dataset.Fields) {
        if (DAValueKind(field.DataType) != TDAValueKind::Text || field.Name.compare(kSettingsUser, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant value = changes.GetNewValue(change, field.Name);
        const QString text = DAIsNull(value) ? QString() : value.toString();
        if (text.contains(QChar(0)))
            throw EStoreFull(QStringLiteral("The setting \"%1\" holds a NUL character, which no setting may hold: it is not stored").arg(name));
        if (field.InPrimaryKey && text.size() > kMaxStoreName)
            throw EStoreFull(QStringLiteral("A setting's name is longer than the %1 characters it may be: the setting is not stored").arg(kMaxStoreName));
        if (!field.InPrimaryKey && text.size() > kMaxSettingValue)
            throw EStoreFull(QStringLiteral("The setting \"%1\" is longer than the %2 characters it may be: it is not stored")
                                 .arg(name)
                                 .arg(kMaxSettingValue));
        rowBytes += text.toUtf8().size();
        sizes << QStringLiteral("COALESCE(octet_length(%1), 0)").arg(field.Name);
        if (field.InPrimaryKey)
            keys << field.Name;
    }
    const QVariant userId = changes.GetNewValue(change, kSettingsUser);
    IDAConnection &connection = DataService().GetConnection();
    LockUserStore(connection, kSettingsStoreLock, userId);
    // The rows that stay beside this one: all of the user's but those under its new and old keys.
    QStringList newKey;
    QStringList oldKey;
    for (const QString &key : keys) {
        newKey << QStringLiteral("%1 IS NOT DISTINCT FROM :N_%1").arg(key);
        oldKey << QStringLiteral("%1 IS NOT DISTINCT FROM :O_%1").arg(key);
    }
    auto held = connection.NewDataset(QStringLiteral("SELECT count(*), COALESCE(sum(%1), 0) FROM %2 WHERE %3 = :USERID AND NOT (%4) AND NOT (%5)")
                                          .arg(sizes.join(QStringLiteral(" + ")), dataset.TableName, kSettingsUser,
                                               newKey.join(QStringLiteral(" AND ")), oldKey.join(QStringLiteral(" AND "))));
    held->ParamByName(QStringLiteral("USERID")).Value = userId;
    for (const QString &key : keys) {
        held->ParamByName(QStringLiteral("N_") + key).Value = changes.GetNewValue(change, key);
        const QVariant old = changes.GetOldValue(change, key);
        held->ParamByName(QStringLiteral("O_") + key).Value = change.ChangeType == TDAChangeType::ctInsert ? changes.GetNewValue(change, key) : old;
    }
    const auto [rows, bytes] = Held(*held);
    if (rows + 1 > kMaxSettingsPerUser)
        throw EStoreFull(QStringLiteral("This user has %1 settings, as many as may be stored: no further one is stored").arg(rows));
    if (bytes + rowBytes > qint64(kMaxSettingsBytesPerUser))
        throw EStoreFull(QStringLiteral("This user's settings would take %1, more than the %2 they may take together: the setting is not stored")
                             .arg(DataSize(std::size_t(bytes + rowBytes)), DataSize(kMaxSettingsBytesPerUser)));
}

bool TSettingsService::MayChangeUsers()
{
    return TServiceRights::Holds(Session().get(), DataService().GetConnection(), kAdministratorRights);
}

bool TSettingsService::MayActFor(const QVariant &userId)
{
    const std::shared_ptr<TROSession> session = Session();
    const std::optional<TvoUser> caller = session ? session->User() : std::nullopt;
    if (caller && !DAIsNull(userId) && userId.toString().compare(caller->UserID, Qt::CaseInsensitive) == 0)
        return true;
    return MayChangeUsers();
}

bool TSettingsService::OwnUserSettings(const TDADelta &delta)
{
    const std::shared_ptr<TROSession> session = Session();
    const std::optional<TvoUser> caller = session ? session->User() : std::nullopt;
    if (!caller)
        return false;
    const auto own = [&](const QVariant &userId) {
        return !DAIsNull(userId) && userId.toString().compare(caller->UserID, Qt::CaseInsensitive) == 0;
    };
    // An update carries only what it changes: whether the row is a system setting is what the
    // table holds, read by the row's key.
    const TDASchemaDataset &dataset = Schema().DatasetByName(delta.LogicalName);
    QStringList keys;
    QStringList where;
    for (const TDAField &field : dataset.Fields)
        if (field.InPrimaryKey) {
            keys << field.Name;
            where << field.Name + QStringLiteral(" = :") + field.Name;
        }
    std::unique_ptr<TDAEDataset> stored;
    if (DAFindField(dataset.Fields, kSystemSetting) >= 0)
        stored = DataService().GetConnection().NewDataset(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(kSystemSetting, dataset.TableName, where.join(QStringLiteral(" AND "))));
    for (const TDADeltaChange &change : delta.Changes) {
        // The row the change writes as stored: by its old key, or for an insert by the key it
        // inserts, since an insert of a stored key updates that row.
        const bool insert = change.ChangeType == TDAChangeType::ctInsert;
        const auto key = [&](const QString &field) { return insert ? NewValue(delta, change, field) : OldValue(delta, change, field); };
        if (!own(key(kSettingsUser)))
            return false;
        if (stored) {
            stored->Close();
            for (const QString &field : keys)
                stored->ParamByName(field).Value = key(field);
            stored->Open();
            if (!stored->Eof() && IsTrue(stored->Value(0, 0)))
                return false;
        }
        if (change.ChangeType != TDAChangeType::ctDelete &&
            (!own(NewValue(delta, change, kSettingsUser)) || IsTrue(NewValue(delta, change, kSystemSetting))))
            return false;
    }
    return true;
}

void TSettingsService::RequireActFor(const QVariant &userId, const QString &what)
{
    if (!MayActFor(userId))
        throw EROException(QStringLiteral("EROAccessDenied"), QStringLiteral("%1 of another user is not allowed for this user").arg(what));
}

std::unique_ptr<TROBinaryMemoryStream> TSettingsService::GetData(const QStringList &aTableNameArray,
                                                                 const QList<TableRequestInfoV5> &aTableRequestInfoArray)
{
    for (qsizetype i = 0; i < aTableNameArray.size(); ++i) {
        if (!HoldsOwnRows(aTableNameArray[i]))
            continue;
        // Without a user named the schema's default id is read, which belongs to no user.
        for (const DataParameter &parameter : aTableRequestInfoArray.value(i).Parameters)
            if (parameter.Name.compare(kUserParam, Qt::CaseInsensitive) == 0)
                RequireActFor(parameter.Value, QStringLiteral("Reading the settings"));
    }
    return TDataServiceBase::GetData(aTableNameArray, aTableRequestInfoArray);
}

std::unique_ptr<TROBinaryMemoryStream> TSettingsService::UpdateData(const TROBinaryMemoryStream *aDelta)
{
    std::unique_ptr<TROBinaryMemoryStream> reply = TDataServiceBase::UpdateData(aDelta);
    // The users' processor put hashes into the changes; they stay on the server.
    QList<TDADelta> deltas = TDADataStreamer::ReadDeltas(reply->Bytes());
    bool changed = false;
    for (TDADelta &delta : deltas) {
        if (delta.LogicalName.compare(kUsers, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &secret : {kPassword, kSecretAnswer}) {
            const int field = DAFindField(delta.Fields, secret);
            if (field < 0)
                continue;
            for (TDADeltaChange &change : delta.Changes)
                if (change.HasNewValue(field)) {
                    change.ClearNewValue(field);
                    changed = true;
                }
        }
    }
    if (changed)
        reply->SetBytes(TDADataStreamer::WriteDeltas(deltas));
    return reply;
}

void TSettingsService::CheckCommand(const QString &commandName, const DataParameterArray &parameters)
{
    if (commandName.endsWith(QLatin1String("_tblUsers"), Qt::CaseInsensitive))
        throw EDAException(QStringLiteral("\"%1\" runs only through the users' changes").arg(LogExcerpt(commandName, 80)));
    // A user's own layouts are his to delete; his settings rows only through their changes,
    // where a system setting is told apart.
    if (commandName.compare(QLatin1String("Delete_UserBlobSettings"), Qt::CaseInsensitive) == 0) {
        QVariant userId;
        for (const DataParameter &given : parameters)
            if (given.Name.compare(kUserParam, Qt::CaseInsensitive) == 0)
                userId = given.Value;
        RequireActFor(userId, QStringLiteral("Deleting the layouts"));
        return;
    }
    Rights().Require(*this, commandName, TServiceRights::Running(commandName));
}

bool TSettingsService::CheckIfMinistryFunctionIsInUse(const QString &)
{
    return true;
}

bool TSettingsService::DeleteUser(const QString &AUserList)
{
    // Deleting a user's settings belongs to deleting the user.
    Rights().Require(*this, QStringLiteral("DeleteUser"), QStringLiteral("\"DeleteUser\""));
    RunInTransaction(DataService().GetConnection(), kSender, QStringLiteral("DeleteUser"), [&] {
        for (const QString &userId : KeyLines(AUserList)) {
            DataService().ExecuteCommand(QStringLiteral("Delete_UserBlobSettings"), {DataParameter{QStringLiteral("UserID"), userId}});
            DataService().ExecuteCommand(QStringLiteral("Delete_UserSettings"), {DataParameter{QStringLiteral("UserID"), userId}});
        }
    });
    return true;
}

bool TSettingsService::ShouldUpdateToMSSQL()
{
    try {
        const TDATableData versions = DataService().ReadDataset(QStringLiteral("DA_DbVersion"));
        const int version = versions.Rows.size() == 1 ? versions.Rows.first().at(0).toInt() : 0;
        return version < kMigratedVersion;
    } catch (...) {
        LogFailure(kSender, QStringLiteral("ShoulUpdateToMSSQL"));
        throw;
    }
}

// The layout's room in the reply is taken before its bytes are read, so a layout the server
// cannot send now is refused in words instead of taking memory it does not have.
std::unique_ptr<TROBinaryMemoryStream> TSettingsService::LoadBlobSetting(const QString &AppID, const QString &UserID,
                                                                         const QString &Blobname)
{
    if (AppID.isEmpty() || Blobname.isEmpty())
        return nullptr;
    RequireActFor(UserID, QStringLiteral("Reading the layouts"));
    try {
        IDAConnection &connection = DataService().GetConnection();
        const auto bind = [&](TDAEDataset &statement) {
            statement.ParamByName(QStringLiteral("AppID")).Value = AppID;
            statement.ParamByName(QStringLiteral("USERID")).Value = UserID;
            statement.ParamByName(QStringLiteral("BLOBNAME")).Value = Blobname;
        };
        auto size = connection.NewDataset(QStringLiteral(
            "SELECT octet_length(BlobData) FROM tblBlobSettings WHERE AppID=:AppID AND F_UserID=:USERID AND BlobName=:BLOBNAME;"));
        bind(*size);
        size->Open();
        if (size->Eof())
            return nullptr;
        const qint64 length = size->Value(0, 0).toLongLong();
        size->Close();
        TReplyLease room;
        if (const ReplyMemory::TTake taken = room.Take(std::size_t(length)); taken != ReplyMemory::TTake::Taken)
            throw EROException(QStringLiteral("EROReplyRefused"),
                               taken == ReplyMemory::TTake::TooLarge
                                   ? QStringLiteral("The layout \"%1\" takes %2, more than a reply may carry: it cannot be loaded")
                                         .arg(Blobname, DataSize(std::size_t(length)))
                                   : ReplyMemory::RefusalText(taken));
        // Only as much as was taken: a layout saved larger meanwhile is not read past its room.
        auto blob = connection.NewDataset(QStringLiteral(
            "SELECT CASE WHEN COALESCE(octet_length(BlobData), 0) <= :ROOM THEN BlobData END, octet_length(BlobData) "
            "FROM tblBlobSettings WHERE AppID=:AppID AND F_UserID=:USERID AND BlobName=:BLOBNAME;"));
        bind(*blob);
        blob->ParamByName(QStringLiteral("ROOM")).Value = length;
        blob->Open();
        if (blob->Eof())
            return nullptr;
        if (DAIsNull(blob->Value(0, 0)) && !DAIsNull(blob->Value(0, 1)))
            throw EROException(QStringLiteral("EROReplyRefused"),
                               QStringLiteral("The layout \"%1\" was saved again while it was read: load it once more").arg(Blobname));
        auto stream = std::make_unique<TROBinaryMemoryStream>(blob->Value(0, 0).toByteArray());
        room.HandToReply();
        return stream;
    } catch (...) {
        LogFailure(kSender, QStringLiteral("LoadBlobSetting"));
        throw;
    }
}

// One statement on the unique key (application, user, name): two saves at the same time leave
// one row holding the later block. Saves of one user wait for one another, so that the user's
// layouts together stay within their bound; a save that replaces a layout counts its new size.
void TSettingsService::SaveBlobSetting(const QString &AppID, const QString &UserID, const QString &BlobName,
                                       const TROBinaryMemoryStream *BlobData)
{
    using namespace ServiceLimits;
    if (!BlobData)
        return;
    RequireActFor(UserID, QStringLiteral("Saving the layouts"));
    const QString context = QStringLiteral("SaveBlobSetting");
    const std::size_t size = std::size_t(BlobData->Bytes().size());
    if (size > kMaxLayoutBytes) {
        const QString text = QStringLiteral("The layout \"%1\" takes %2, more than the %3 a layout may take: it is not stored")
                                 .arg(BlobName, DataSize(size), DataSize(kMaxLayoutBytes));
        AddToLog(llWarning, kSender, context, LogExcerpt(text));
        throw EROException(kStoreFull, text);
    }
    IDAConnection &connection = DataService().GetConnection();
    RunInTransaction(connection, kSender, context, [&] {
        LockUserStore(connection, kLayoutStoreLock, UserID);
        auto held = connection.NewDataset(QStringLiteral(
            "SELECT count(*), COALESCE(sum(COALESCE(octet_length(AppID), 0) + COALESCE(octet_length(BlobName), 0) "
            "+ COALESCE(octet_length(BlobData), 0)), 0) FROM tblBlobSettings "
            "WHERE F_UserID = :USERID AND NOT (AppID IS NOT DISTINCT FROM :APPID AND BlobName IS NOT DISTINCT FROM :BLOBNAME)"));
        held->ParamByName(QStringLiteral("APPID")).Value = AppID;
        held->ParamByName(QStringLiteral("USERID")).Value = UserID;
        held->ParamByName(QStringLiteral("BLOBNAME")).Value = BlobName;
        const auto [rows, bytes] = Held(*held);
        const qint64 rowBytes = qint64(size) + AppID.toUtf8().size() + BlobName.toUtf8().size();
        if (rows + 1 > kMaxLayoutsPerUser)
            throw EROException(kStoreFull, QStringLiteral("This user has %1 layouts, as many as may be stored: the layout \"%2\" is not stored")
                                               .arg(rows)
                                               .arg(BlobName));
        if (bytes + rowBytes > qint64(kMaxLayoutBytesPerUser))
            throw EROException(kStoreFull,
                               QStringLiteral("This user's layouts would take %1, more than the %2 they may take together: the layout \"%3\" is not stored")
                                   .arg(DataSize(std::size_t(bytes + rowBytes)), DataSize(kMaxLayoutBytesPerUser), BlobName));
        auto save = connection.NewCommand(QStringLiteral(
            "INSERT INTO tblBlobSettings (AppID, F_UserID, BlobName, BlobData) VALUES (:APPID, :USERID, :BLOBNAME, :BLOBDATA) "
            "ON CONFLICT (AppID, F_UserID, BlobName) DO UPDATE SET BlobData = EXCLUDED.BlobData"));
        save->ParamByName(QStringLiteral("APPID")).Value = AppID;
        save->ParamByName(QStringLiteral("USERID")).Value = UserID;
        save->ParamByName(QStringLiteral("BLOBNAME")).Value = BlobName;
        save->ParamByName(QStringLiteral("BLOBDATA")).Value = BlobData->Bytes();
        save->ParamByName(QStringLiteral("BLOBDATA")).DataType = TDADataType::datBlob;
        save->Execute();
    });
}

bool TSettingsService::ClearBlobSetting(const QString &AppID, const QString &UserID, const QString &BlobName)
{
    if (AppID.isEmpty() || UserID.isEmpty() || BlobName.isEmpty())
        return true;
    RequireActFor(UserID, QStringLiteral("Clearing the layouts"));
    IDAConnection &connection = DataService().GetConnection();
    RunInTransaction(connection, kSender, QStringLiteral("ClearBlobSetting"), [&] {
        auto clear = connection.NewCommand(QStringLiteral(
            "DELETE FROM tblBlobSettings WHERE  AppID=:APPID AND BlobName=:BLOBNAME and F_UserID=:USERID"));
        clear->ParamByName(QStringLiteral("APPID")).Value = AppID;
        clear->ParamByName(QStringLiteral("USERID")).Value = UserID;
        clear->ParamByName(QStringLiteral("BLOBNAME")).Value = BlobName;
        clear->Execute();
    });
    return true;
}

// The new database is built under a name of its own and takes the final name only when it is
// complete, so a failure leaves any earlier database as it was and no half-built one behind.
bool TSettingsService::RunMSSQLMigration(const QString &ConnectionString)
{
    Rights().Require(*this, QStringLiteral("RunMSSQLMigration"), QStringLiteral("\"RunMSSQLMigration\""));
    if (!ShouldUpdateToMSSQL())
        return false;
    return Migrate(ConnectionString);
}

bool TSettingsService::Migrate(const QString &connectionString)
{
    const QString finalName = m_context.MigrationDatabase;
    const QString buildName = finalName.left(DatabaseMaintenance::kMaxNameLength - 10) + QStringLiteral("_migrating");
    if (!DatabaseMaintenance::IsValidName(finalName))
        throw std::runtime_error("The migration's database name must be a plain name");
    // Failures to reach either database go back to the caller, before anything is created.
    TDAConnectionManager &manager = m_context.Manager;
    if (!manager.FindConnection(kMigrationSource))
        throw EDAException(QStringLiteral("No connection definition \"%1\" names the database to migrate from").arg(kMigrationSource));
    manager.AddConnection(kMigrationTarget, connectionString);
    std::unique_ptr<IDAConnection> maintenance = manager.NewConnection(kMigrationTarget);
    std::unique_ptr<IDAConnection> source = manager.NewConnection(kMigrationSource);

    const QString script = FileResolver::resolve(FileResolver::resolve(m_context.ProgramFolder, QStringLiteral("mssqlScripts")),
                                                 QStringLiteral("CreateScript.sql"));
    std::exception_ptr failure;
    try {
        const QStringList lines = ScriptLines(script);
        Execute(*maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(DatabaseMaintenance::QuoteName(buildName)));
        Execute(*maintenance, QStringLiteral("CREATE DATABASE %1").arg(DatabaseMaintenance::QuoteName(buildName)));
        std::unique_ptr<IDAConnection> target = manager.NewConnection(kMigrationTarget, false);
        target->SetConnectionString(DatabaseMaintenance::WithDatabase(connectionString, buildName));
        target->Open();
        try {
            target->BeginTransaction();
            TDMServerDatabase::ExecuteScript(lines, *target);
            QStringList present;
            for (const QString &name : source->GetTableNames())
                present << name.section(QLatin1Char('.'), -1);
            for (const QString &table : kMigratedTables) {
                if (kOptionalTables.contains(table) && !present.contains(table, Qt::CaseInsensitive))
                    continue;
                try {
                    DatabaseMaintenance::CopyTable(*source, *target, table, table);
                } catch (const std::exception &e) {
                    AddToLog(llSevere, kSender, QStringLiteral("RunMSSQLMigration.Migrate"), table + QStringLiteral(": ") + ErrorMessage(e));
                    throw;
                }
            }
            DatabaseMaintenance::RestartIdentities(*target);
            Execute(*target, QStringLiteral("UPDATE tblDBVersion SET Version = %1").arg(kMigratedVersion));
            target->CommitTransaction();
        } catch (...) {
            RollbackQuietly(*target, kSender, QStringLiteral("Rollback"));
            throw;
        }
    } catch (...) {
        LogFailure(kSender, QStringLiteral("RunMSSQLMigration"));
        failure = std::current_exception();
    }
    if (failure) {
        try {
            Execute(*maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(DatabaseMaintenance::QuoteName(buildName)));
        } catch (const std::exception &e) {
            AddToLog(llSevere, kSender, QStringLiteral("RunMSSQLMigration"), ErrorMessage(e));
        }
        std::rethrow_exception(failure);
    }

    try {
        if (DatabaseMaintenance::Exists(*maintenance, finalName))
            Execute(*maintenance, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(DatabaseMaintenance::QuoteName(finalName)));
        Execute(*maintenance, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(DatabaseMaintenance::QuoteName(buildName), DatabaseMaintenance::QuoteName(finalName)));
    } catch (...) {
        LogFailure(kSender, QStringLiteral("RunMSSQLMigration"));
        throw;
    }

    // The server uses the new database from its next start. "postgres" stands where the
    // maintenance database of the original engine was called "master".
    QString dataSource = connectionString;
    dataSource.replace(QStringLiteral("Database=master"), QStringLiteral("Database=") + finalName);
    dataSource.replace(QStringLiteral("Database=postgres"), QStringLiteral("Database=") + finalName);
    const TvoLocalConfigFile settings(FileResolver::resolve(m_context.ProgramFolder, QStringLiteral("settings.ini")));
    if (!settings.WriteString(QStringLiteral("Data Access"), QStringLiteral("DataType"), QStringLiteral("MSSQL")) ||
        !settings.WriteString(QStringLiteral("Data Access"), QStringLiteral("DataSource"), dataSource)) {
        const QString text = QStringLiteral("The database was migrated, but the settings file %1 could not be written to use it")
                                 .arg(settings.FileName());
        AddToLog(llSevere, kSender, QStringLiteral("RunMSSQLMigration"), text);
        throw std::runtime_error(text.toStdString());
    }
    return true;
}
