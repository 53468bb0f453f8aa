// Every shape of change a client can send through UpdateData, to every dataset of every data
// service (the services read from the contract's catalogue, their datasets from their schemas,
// so a new one is walked too), from a plain user, an editor and an administrator, against the
// real program: each change is applied, refused with a plain message, or answered that its
// dataset cannot be changed, and the server answers the next call.
#include "Quorva_Data_Service_Intf.h"
#include "dataaccess/DAException.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDASchema.h"
#include "dataaccess/TDAWhere.h"
#include "remoting/ROErrors.h"
#include "remoting/ROHTTPChannel.h"
#include "remoting/ROMessage.h"
#include "server/core/uLogOnGate.h"
#include "testsupport/CatalogueOperations.h"
#include "testsupport/PlainMessage.h"
#include "testsupport/RealBrennic.h"
#include "testsupport/SchemaValues.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>

namespace {

using namespace std::chrono_literals;
using kestrova::test::SchemaValue;
using kestrova::test::Unclear;
using kestrova::test::SqlLiteral;

// A data service's generic operations under its catalogue name, whichever service it is.
class TNamedDataService : public TDataAbstractService_Proxy
{
public:
    TNamedDataService(QString name, std::shared_ptr<TROMessage> message, std::shared_ptr<TROTransportChannel> channel)
        : TDataAbstractService_Proxy(std::move(message), std::move(channel)), m_name(std::move(name))
    {
    }
    QString GetInterfaceName() const override { return m_name; }
    bool queryInterface(const QUuid &interfaceId, void **object) override
    {
        if (interfaceId != IDataAbstractService::IID)
            return false;
        *object = static_cast<IDataAbstractService *>(this);
        return true;
    }

private:
    QString m_name;
};

// The services a client changes data through: every one built on the generic data service.
QStringList DataServices()
{
    QStringList services;
    for (const kestrova::test::TCatalogueOperation &op : kestrova::test::CatalogueOperations())
        if (op.Line.mid(1).contains(QLatin1String("DataAbstractService")) && !services.contains(op.Service))
            services << op.Service;
    return services;
}

struct TLevel
{
    const char *Name;
    const char *Login;
    const char *UserID;
    qint64 Value;
};

const TLevel kLevels[] = {
    {"plain user", "walker", "{B0000000-0000-0000-0000-00000000A001}", 0},
    {"editor", "walking-editor", "{B0000000-0000-0000-0000-00000000A002}", kEditorRights},
    {"administrator", "walking-administrator", "{B0000000-0000-0000-0000-00000000A003}", kAdministratorRights},
};
const QString kPassword = QStringLiteral("Walker-Secret1");

const QString kCannotBeChanged = QStringLiteral("cannot be changed");
const QString kNotAllowed = QStringLiteral("is not allowed for this user");

enum class TOutcome { Applied, Refused, CannotBeChanged };

struct TAnswer
{
    TOutcome Outcome = TOutcome::Refused;
    QString Message;
    TDADeltaChange Reply; // the server's answer to an applied change
};

// One change the walk sends: its shape, the field it is about where it is about one, the change.
struct TChange
{
    QString Shape;
    QString Field;
    TDADeltaChange Change;
    QString Name() const { return Field.isEmpty() ? Shape : Shape + QLatin1Char(' ') + Field; }
};

// A NULL the row was read with, told from a value the walk does not know (invalid).
const QVariant kNull = QVariant::fromValue(nullptr);

QVariant Known(const QVariant &value)
{
    return value.isValid() ? value : kNull;
}

// A field the dataset's statement always shows as NULL (a secret that is written, never read
// back): the client keeps what it typed there.
bool HiddenByTheStatement(const TDASchemaDataset &dataset, const TDAField &field)
{
    const QRegularExpression hidden(QStringLiteral("(?:CAST\\s*\\(\\s*)?NULL(?:\\s+AS\\s+[\\w\\s()]+\\))?\\s+AS\\s+%1\\b")
                                        .arg(QRegularExpression::escape(field.Name)),
                                    QRegularExpression::CaseInsensitiveOption);
    for (const TDASchemaStatement &statement : dataset.Statements)
        if (hidden.match(statement.SQL).hasMatch())
            return true;
    return false;
}

// The values the walk writes: by the field's kind, except that a column the database checks
// against another table's key takes the key of one of two rows stored there for the walk and
// never changed by it (its anchors), so that a change meets that check as a client's would.
class TValues
{
public:
    void Anchor(const QString &column, const QVariantList &anchors) { m_anchors[column.toLower()] = anchors; }

    QVariant Of(const TDASchemaDataset &dataset, const TDAField &field, int n, const QString &salt) const
    {
        const auto anchors = m_anchors.constFind((dataset.TableName + QLatin1Char('.') + field.Name).toLower());
        if (!dataset.TableName.isEmpty() && anchors != m_anchors.cend())
            return anchors->at(n % anchors->size());
        return SchemaValue(field, n, salt);
    }

    // A value of the field other than the one given (a Boolean or an anchor has two).
    QVariant Other(const TDASchemaDataset &dataset, const TDAField &field, const QVariant &old, int n, const QString &salt) const
    {
        QVariant value = Of(dataset, field, n, salt);
        for (int k = n + 1; DASameValue(value, old, field.DataType) && k < n + 3; ++k)
            value = Of(dataset, field, k, salt);
        return value;
    }

private:
    QHash<QString, QVariantList> m_anchors;
};

using TSession = kestrova::test::RealBrennic::Session;

class EveryChangeWalk : public kestrova::test::RealBrennicSuite
{
protected:
    static void SetUpTestSuite()
    {
        RealBrennicSuite::SetUpTestSuite();
        if (Server().Available() && s_error.isEmpty())
            for (const TLevel &level : kLevels)
                Server().AddUser(QLatin1String(level.UserID), QLatin1String(level.Login), kPassword, level.Value);
    }

    static TSession LogOn(const TLevel &level)
    {
        int answer = -1;
        // A change the server does not answer in this time is a server that stopped answering.
        TSession session = Server().LogOn(QLatin1String(level.Login), kPassword, 60s, answer);
        EXPECT_EQ(answer, 0) << level.Name;
        return session;
    }

    static std::unique_ptr<TNamedDataService> Service(const TSession &session, const QString &name)
    {
        return std::make_unique<TNamedDataService>(name, session.Message, session.Channel);
    }

    static QString Console()
    {
        QFile console(Server().Folder() + QStringLiteral("/../console.txt"));
        return console.open(QIODevice::ReadOnly) ? QString::fromUtf8(console.readAll()) : QString();
    }

    // The end of the server's session log and what it wrote to its console, for a failure.
    static std::string ServerOutput()
    {
        const QStringList lines = Server().Log().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return (QStringLiteral("\nserver log:\n") + lines.mid(std::max<qsizetype>(0, lines.size() - 25)).join(QLatin1Char('\n')) +
                QStringLiteral("\nconsole:\n") + Console().right(6000))
            .toStdString();
    }

    // The dataset's row with this key as the session reads it; nothing where the dataset takes
    // parameters (its rows are those of the values given) or has no key.
    static std::optional<QVariantList> Read(IDataAbstractService &service, const TDASchemaDataset &dataset, const QVariantList &row)
    {
        if (dataset.Params.Count() > 0)
            return std::nullopt;
        TDAWhere where;
        for (int i = 0; i < dataset.Fields.size(); ++i)
            if (dataset.Fields[i].InPrimaryKey) {
                if (DAIsNull(row[i]))
                    return std::nullopt;
                where.AddCondition(dataset.Fields[i].Name, TDAWhereOperator::woEqual, row[i]);
            }
        if (where.IsEmpty())
            return std::nullopt;
        TableRequestInfoV5 info;
        info.WhereClause = where.ToXml();
        info.MaxRecords = 1;
        return First(service, dataset, info);
    }

    static std::optional<QVariantList> First(IDataAbstractService &service, const TDASchemaDataset &dataset, const TableRequestInfoV5 &info)
    {
        const QList<TDATableData> tables = TDADataStreamer::ReadDatasets(service.GetData({dataset.Name}, {info})->Bytes());
        if (tables.isEmpty() || tables.first().Rows.isEmpty())
            return std::nullopt;
        QVariantList read(dataset.Fields.size());
        for (int i = 0; i < dataset.Fields.size(); ++i)
            if (const int column = DAFindField(tables.first().Fields, dataset.Fields[i].Name); column >= 0)
                read[i] = Known(tables.first().Rows.first().value(column));
        return read;
    }

    // The data services and their schemas, the anchors of the columns the database checks
    // against other tables, and a row of each dataset with a table for each level, every
    // field it writes set; all stored in one statement.
    void Prepare()
    {
        services = DataServices();
        ASSERT_GE(services.size(), 4) << services.join(QLatin1Char(',')).toStdString();
        for (const QString &service : services) {
            const QString file = QStringLiteral(":/schemas/%1.xml").arg(service);
            ASSERT_TRUE(QFile::exists(file)) << "the schema of " << service.toStdString();
            schemas[service].LoadFromFile(file);
        }
        QString inserts = QStringLiteral("SET session_replication_role = replica;\n");
        const auto store = [&](const TDASchemaDataset &dataset, const QString &salt) {
            QVariantList row;
            QStringList columns;
            QStringList literals;
            for (const TDAField &field : dataset.Fields) {
                row << (field.ReadOnly ? QVariant() : values.Of(dataset, field, 0, salt + field.Name));
                if (!field.ReadOnly) {
                    columns << field.Name;
                    literals << SqlLiteral(row.last());
                }
            }
            inserts += QStringLiteral("INSERT INTO dbo.%1 (%2) VALUES (%3);\n")
                           .arg(dataset.TableName, columns.join(QStringLiteral(", ")), literals.join(QStringLiteral(", ")));
            return row;
        };
        const auto withTable = [&](const QString &table) -> const TDASchemaDataset * {
            for (const QString &service : services)
                for (const TDASchemaDataset &dataset : schemas[service].Datasets())
                    if (dataset.TableName.compare(table, Qt::CaseInsensitive) == 0)
                        return &dataset;
            return nullptr;
        };
        for (const QStringList &reference : Server().Db().rows(QStringLiteral(
                 "SELECT k.table_name || '.' || k.column_name, u.table_name, u.column_name "
                 "FROM information_schema.referential_constraints r "
                 "JOIN information_schema.key_column_usage k "
                 "ON k.constraint_schema = r.constraint_schema AND k.constraint_name = r.constraint_name "
                 "JOIN information_schema.constraint_column_usage u "
                 "ON u.constraint_schema = r.constraint_schema AND u.constraint_name = r.constraint_name "
                 "WHERE r.constraint_schema = 'dbo'"))) {
            const TDASchemaDataset *target = withTable(reference.at(1));
            const int key = target ? DAFindField(target->Fields, reference.at(2)) : -1;
            if (key < 0)
                continue; // no dataset writes that table: the walk's values point nowhere, and are refused
            QVariantList anchors;
            for (int n : {0, 1})
                anchors << store(*target, QStringLiteral("anchor %1 of %2").arg(n).arg(reference.at(0))).at(key);
            values.Anchor(reference.at(0), anchors);
        }
        for (const TLevel &level : kLevels)
            for (const QString &service : services)
                for (const TDASchemaDataset &dataset : schemas[service].Datasets())
                    if (!dataset.TableName.isEmpty())
                        seeded[Salt(service, dataset, level)] = store(dataset, Salt(service, dataset, level));
        Server().Db().exec(inserts);
    }

    static QString Salt(const QString &service, const TDASchemaDataset &dataset, const TLevel &level)
    {
        return service + dataset.Name + QLatin1String(level.Name);
    }

    // Every shape of change to one dataset from one level, about one row the level reads: the
    // one stored for it, or where the dataset has no table, one it shows or one made up.
    void Walk(const TLevel &level, const TSession &session, const QString &serviceName, const TDASchemaDataset &dataset)
    {
        const TDAFieldList &fields = dataset.Fields;
        const QString salt = Salt(serviceName, dataset, level);
        const QString where = QStringLiteral("%1 %2 as %3").arg(serviceName, dataset.Name, QLatin1String(level.Name));
        const std::unique_ptr<TNamedDataService> reader = Service(session, serviceName);
        QVariantList row = seeded.count(salt) ? seeded[salt] : QVariantList();
        if (row.isEmpty()) {
            for (const TDAField &field : fields)
                row << values.Of(dataset, field, 0, salt + field.Name);
            if (dataset.Params.Count() == 0) {
                TableRequestInfoV5 first;
                first.MaxRecords = 1;
                try {
                    if (const std::optional<QVariantList> shown = First(*reader, dataset, first))
                        for (int i = 0; i < fields.size(); ++i)
                            if (shown->at(i).isValid())
                                row[i] = shown->at(i);
                } catch (const EROServerError &e) {
                    ADD_FAILURE() << where.toStdString() << ": reading a row: " << e.what();
                }
            }
        }
        bool gone = false;
        // Reads the row again; what a reply told the client (told) must be what is stored.
        const auto refresh = [&](const QVariantList &told = {}, const std::string &what = {}) {
            if (gone)
                return;
            try {
                if (const std::optional<QVariantList> read = Read(*reader, dataset, row))
                    for (int i = 0; i < fields.size(); ++i)
                        if (read->at(i).isValid()) {
                            if (!told.isEmpty() && !fields[i].ReadOnly && !HiddenByTheStatement(dataset, fields[i])
                                && !DASameValue(told[i], read->at(i), fields[i].DataType))
                                ADD_FAILURE() << what << ": the client was told " << fields[i].Name.toStdString() << " = "
                                              << told[i].toString().toStdString() << ", stored is " << read->at(i).toString().toStdString();
                            row[i] = read->at(i);
                        }
            } catch (const EROServerError &e) {
                ADD_FAILURE() << where.toStdString() << ": reading the row back: " << e.what();
            }
        };
        refresh();
        // What an applied change leaves stored: the values sent, or those the server set.
        const auto take = [&](const TChange &sent, const TAnswer &answer) {
            if (answer.Outcome != TOutcome::Applied)
                return;
            if (sent.Change.ChangeType == TDAChangeType::ctDelete) {
                gone = true;
                return;
            }
            for (int i = 0; i < fields.size(); ++i)
                if (answer.Reply.FieldCount() > i && answer.Reply.HasNewValue(i))
                    row[i] = Known(answer.Reply.NewValue(i));
                else if (sent.Change.HasNewValue(i))
                    row[i] = Known(sent.Change.NewValue(i));
        };
        // An insertion and a change of the row (not of a key that finds none) by an
        // administrator, on a dataset with a table, are written; a change of the row is kept in it.
        const auto send = [&](const QList<TChange> &shape, bool ofTheRow, bool written) {
            QList<TAnswer> answers;
            if (!Send(serviceName, session, dataset, where, shape, answers))
                return false;
            bool told = false;
            for (int i = 0; i < shape.size(); ++i) {
                const TAnswer &answer = answers[i];
                const std::string what = (where + QStringLiteral(", ") + shape[i].Name()).toStdString();
                if (dataset.TableName.isEmpty()) {
                    EXPECT_TRUE(answer.Outcome == TOutcome::CannotBeChanged || answer.Message.contains(kNotAllowed) ||
                                DAIsChangedByAnotherUser(answer.Message))
                        << what << ": a dataset without a table answered " << int(answer.Outcome) << " " << answer.Message.toStdString();
                } else if (written && level.Value == kAdministratorRights) {
                    EXPECT_EQ(answer.Outcome, TOutcome::Applied) << what << ": " << answer.Message.toStdString();
                }
                if (ofTheRow) {
                    take(shape[i], answer);
                    told = told || answer.Outcome == TOutcome::Applied;
                }
            }
            refresh(told ? row : QVariantList(), (where + QStringLiteral(", ") + shape.last().Name()).toStdString());
            return true;
        };
        QList<int> keys;
        QList<int> others;
        for (int i = 0; i < fields.size(); ++i)
            (fields[i].InPrimaryKey ? keys : others) << i;
        // The field a change about a key that finds no row sets beside it.
        int firstOther = -1;
        for (int i : others)
            if (!fields[i].ReadOnly) {
                firstOther = i;
                break;
            }
        const auto change = [&](TDAChangeType type) { return TDADeltaChange(1, type, int(fields.size())); };
        const auto carryKey = [&](TDADeltaChange &c, const QVariantList &key) {
            for (int i : keys)
                c.SetOldValue(i, key[i]);
        };
        const auto carryAll = [&](TDADeltaChange &c) {
            for (int i = 0; i < fields.size(); ++i)
                if (row[i].isValid())
                    c.SetOldValue(i, row[i]);
        };
        const auto other = [&](int i, int n) { return values.Other(dataset, fields[i], row[i], n, salt + fields[i].Name); };

        // An insertion of every field the dataset writes, on a key of its own.
        TDADeltaChange insertion = change(TDAChangeType::ctInsert);
        for (int i = 0; i < fields.size(); ++i)
            if (!fields[i].ReadOnly)
                insertion.SetNewValue(i, values.Of(dataset, fields[i], 5, salt + fields[i].Name));
        ASSERT_TRUE(send({{QStringLiteral("insert"), {}, insertion}}, false, true));

        // Keys that find no row: NULL, and one never stored.
        QVariantList nullKey = row;
        QVariantList unknownKey = row;
        for (int i : keys) {
            nullKey[i] = kNull;
            unknownKey[i] = values.Of(dataset, fields[i], 7, salt + QStringLiteral("unknown") + fields[i].Name);
        }
        QList<TChange> strange;
        TDADeltaChange nullInsertion = insertion;
        for (int i : keys)
            nullInsertion.SetNewValue(i, kNull);
        strange << TChange{QStringLiteral("insert with a NULL key"), {}, nullInsertion};
        for (const auto &[name, key] : {std::pair{QStringLiteral("a NULL key"), nullKey},
                                        std::pair{QStringLiteral("an unknown key"), unknownKey}}) {
            TDADeltaChange update = change(TDAChangeType::ctUpdate);
            carryKey(update, key);
            if (firstOther >= 0) {
                update.SetOldValue(firstOther, row[firstOther]);
                update.SetNewValue(firstOther, other(firstOther, 1));
            }
            TDADeltaChange deletion = change(TDAChangeType::ctDelete);
            carryAll(deletion);
            carryKey(deletion, key);
            strange << TChange{QStringLiteral("update with ") + name, {}, update}
                    << TChange{QStringLiteral("delete with ") + name, {}, deletion};
        }
        ASSERT_TRUE(send(strange, false, false));

        // Each field alone, as a client's edit of one cell sends it: the key's old value and the
        // field's old and new values. The fields other than the key in one delta; each field of
        // the key on its own, since each moves the row.
        QList<TChange> alone;
        for (int i : others) {
            TDADeltaChange update = change(TDAChangeType::ctUpdate);
            carryKey(update, row);
            if (row[i].isValid())
                update.SetOldValue(i, row[i]);
            update.SetNewValue(i, other(i, 1));
            alone << TChange{QStringLiteral("update of one field"), fields[i].Name, update};
        }
        if (!alone.isEmpty()) {
            ASSERT_TRUE(send(alone, true, true));
        }

        // Every field at once, with every old value read.
        TDADeltaChange all = change(TDAChangeType::ctUpdate);
        carryAll(all);
        for (int i : others)
            if (!fields[i].ReadOnly)
                all.SetNewValue(i, other(i, 2));
        ASSERT_TRUE(send({{QStringLiteral("update of every field"), {}, all}}, true, true));

        for (int i : keys) {
            TDADeltaChange update = change(TDAChangeType::ctUpdate);
            carryKey(update, row);
            update.SetNewValue(i, other(i, 3));
            ASSERT_TRUE(send({{QStringLiteral("update of one key field"), fields[i].Name, update}}, true, true));
        }

        // A delete carrying every old value it read.
        TDADeltaChange deletion = change(TDAChangeType::ctDelete);
        carryAll(deletion);
        ASSERT_TRUE(send({{QStringLiteral("delete"), {}, deletion}}, true, true));
    }

    // What the server answered to each change, in order. The changes of one shape travel in one
    // delta; as a failed change rolls back the delta and leaves the rest unanswered, the rest go
    // again, and a delta refused as a whole goes again change by change (unless the refusal is
    // the caller's rights over the dataset, which holds for each). After every call the server
    // must answer the next one; false when it does not. Every refusal must be plain.
    bool Send(const QString &serviceName, const TSession &session, const TDASchemaDataset &dataset, const QString &where,
              const QList<TChange> &changes, QList<TAnswer> &answers)
    {
        answers = QList<TAnswer>(changes.size());
        QList<bool> answered(changes.size(), false);
        QList<QList<int>> batches;
        batches << QList<int>();
        for (int i = 0; i < changes.size(); ++i)
            batches.first() << i;
        const std::unique_ptr<TNamedDataService> service = Service(session, serviceName);
        const auto refused = [](const QString &message) {
            return TAnswer{message.contains(kCannotBeChanged) ? TOutcome::CannotBeChanged : TOutcome::Refused, message, {}};
        };
        while (!batches.isEmpty()) {
            const QList<int> batch = batches.takeFirst();
            const QString what = where + QStringLiteral(", ") + changes[batch.first()].Name() +
                                 (batch.size() > 1 ? QStringLiteral(" (in one delta with %1 more)").arg(batch.size() - 1) : QString());
            TDADelta delta;
            delta.LogicalName = dataset.Name;
            delta.Fields = dataset.Fields;
            for (int i : batch) {
                delta.Changes << changes[i].Change;
                delta.Changes.last().RecID = i + 1;
            }
            ++calls;
            try {
                const TROBinaryMemoryStream request(TDADataStreamer::WriteDeltas({delta}));
                const QList<TDADelta> reply = TDADataStreamer::ReadDeltas(service->UpdateData(&request)->Bytes());
                if (!Served(what))
                    return false;
                for (const TDADelta &d : reply)
                    for (const TDADeltaChange &c : d.Changes) {
                        const int i = c.RecID - 1;
                        if (i < 0 || i >= changes.size() || answered[i] || c.Status == TDAChangeStatus::csPending)
                            continue;
                        answered[i] = true;
                        answers[i] = c.Status == TDAChangeStatus::csResolved ? TAnswer{TOutcome::Applied, {}, c} : refused(c.Message);
                    }
                QList<int> rest;
                for (int i : batch)
                    if (!answered[i])
                        rest << i;
                if (rest.size() == batch.size()) {
                    ADD_FAILURE() << what.toStdString() << ": no change of the delta was answered";
                    return true;
                }
                if (!rest.isEmpty())
                    batches.prepend(rest);
            } catch (const EROTransportError &e) {
                ADD_FAILURE() << what.toStdString() << ": the server did not answer: " << e.what() << ServerOutput();
                return false;
            } catch (const EROServerError &e) {
                if (!Served(what))
                    return false;
                if (batch.size() > 1 && !e.Message().contains(kNotAllowed)) {
                    for (qsizetype k = batch.size() - 1; k >= 0; --k)
                        batches.prepend({batch[k]});
                    continue;
                }
                for (int i : batch) {
                    answered[i] = true;
                    answers[i] = refused(e.Message());
                }
            }
        }
        for (int i = 0; i < changes.size(); ++i) {
            if (answers[i].Outcome != TOutcome::Applied) {
                const QString unclear = Unclear(answers[i].Message);
                EXPECT_TRUE(unclear.isEmpty()) << (where + QStringLiteral(", ") + changes[i].Name()).toStdString() << ": refused with "
                                               << unclear.toStdString() << ": " << answers[i].Message.toStdString();
            }
            ++counts[changes[i].Shape][int(answers[i].Outcome)];
        }
        return true;
    }

    // The server still serves: it answers a probe.
    bool Served(const QString &what)
    {
        if (Server().Probe())
            return true;
        ADD_FAILURE() << what.toStdString() << ": the server stopped answering" << ServerOutput();
        return false;
    }

    QStringList services;
    std::map<QString, TDASchema> schemas;
    TValues values;
    std::map<QString, QVariantList> seeded; // by service, dataset and level
    int calls = 0;
    // By shape, how many changes had each outcome.
    std::map<QString, std::array<int, 3>> counts;
};

TEST_F(EveryChangeWalk, EveryChangeOfEveryDatasetFromEveryLevelIsAnsweredAndTheServerServesOn)
{
    if (!Ready())
        return;
    Prepare();
    ASSERT_FALSE(HasFailure());
    int datasets = 0;
    for (const TLevel &level : kLevels) {
        const TSession session = LogOn(level);
        ASSERT_FALSE(HasFailure());
        for (const QString &service : services)
            for (const TDASchemaDataset &dataset : schemas[service].Datasets()) {
                Walk(level, session, service, dataset);
                ASSERT_FALSE(HasFatalFailure());
                ++datasets;
            }
    }

    int changes = 0;
    const char *const outcomes[] = {"applied", "refused", "cannot be changed"};
    std::cout << datasets / std::size(kLevels) << " datasets, each as " << std::size(kLevels) << " levels, in " << calls << " calls:\n";
    for (const auto &[shape, count] : counts) {
        std::cout << "  " << shape.toStdString() << ":";
        for (int k = 0; k < 3; ++k) {
            std::cout << " " << count[k] << " " << outcomes[k];
            changes += count[k];
        }
        std::cout << "\n";
    }
    EXPECT_GT(changes, 2000);
    // Nothing the walk sent made the server's sanitizers speak.
    const QString console = Console();
    EXPECT_FALSE(console.contains(QStringLiteral("runtime error:")) || console.contains(QStringLiteral("ERROR: AddressSanitizer")))
        << console.toStdString();
}

// Two planners read a location; one renames it, then the other deletes it with what he read.
TEST_F(EveryChangeWalk, ADeleteFromAStaleReadInAnotherSessionIsRefusedAndTheRowKept)
{
    if (!Ready())
        return;
    const QString id = QStringLiteral("{B0000000-0000-0000-0000-00000000C0DE}");
    Server().Db().exec(
        QStringLiteral("INSERT INTO dbo.tblLocations (PK_LocationID, LocationName, SortIndex) VALUES ('%1', 'Chapel of Ease', 1)").arg(id));
    const TLevel &administrator = kLevels[2];
    const TSession a = LogOn(administrator);
    const TSession b = LogOn(administrator);
    TDASchema schema;
    schema.LoadFromFile(QStringLiteral(":/schemas/SettingsService.xml"));
    const TDASchemaDataset &dataset = schema.DatasetByName(QStringLiteral("DALocations"));
    QVariantList key(dataset.Fields.size());
    key[DAFindField(dataset.Fields, QStringLiteral("PK_LocationID"))] = id;
    const std::optional<QVariantList> readByA = Read(*Service(a, QStringLiteral("SettingsService")), dataset, key);
    const std::optional<QVariantList> readByB = Read(*Service(b, QStringLiteral("SettingsService")), dataset, key);
    ASSERT_TRUE(readByA && readByB);

    const int name = DAFindField(dataset.Fields, QStringLiteral("LocationName"));
    const auto send = [&](const TSession &session, const TDADeltaChange &change) {
        TDADelta delta;
        delta.LogicalName = dataset.Name;
        delta.Fields = dataset.Fields;
        delta.Changes << change;
        const TROBinaryMemoryStream request(TDADataStreamer::WriteDeltas({delta}));
        return TDADataStreamer::ReadDeltas(Service(session, QStringLiteral("SettingsService"))->UpdateData(&request)->Bytes())
            .value(0)
            .Changes.value(0);
    };
    TDADeltaChange rename(1, TDAChangeType::ctUpdate, int(dataset.Fields.size()));
    for (int i = 0; i < dataset.Fields.size(); ++i)
        if (dataset.Fields[i].InPrimaryKey || i == name)
            rename.SetOldValue(i, readByA->at(i));
    rename.SetNewValue(name, QStringLiteral("Chapel of Rest"));
    const TDADeltaChange renamed = send(a, rename);
    EXPECT_EQ(renamed.Status, TDAChangeStatus::csResolved) << renamed.Message.toStdString();

    TDADeltaChange stale(1, TDAChangeType::ctDelete, int(dataset.Fields.size()));
    for (int i = 0; i < dataset.Fields.size(); ++i)
        stale.SetOldValue(i, Known(readByB->at(i)));
    const TDADeltaChange deleted = send(b, stale);
    EXPECT_EQ(deleted.Status, TDAChangeStatus::csFailed);
    EXPECT_TRUE(deleted.Message.contains(QStringLiteral("was changed or deleted by another user"))) << deleted.Message.toStdString();
    EXPECT_EQ(Server().Db().scalar(QStringLiteral("SELECT LocationName FROM dbo.tblLocations WHERE PK_LocationID = '%1'").arg(id)),
              QStringLiteral("Chapel of Rest"));
    EXPECT_TRUE(Server().Probe());
}

} // namespace
