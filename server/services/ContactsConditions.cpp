#include "server/services/ContactsConditions.h"

#include "contract/ClientSqlTexts.h"

#include <map>

namespace ContactsConditions {

namespace {

// The groups view's column spellings.
const QString kFunctionColumn = QStringLiteral("tblLnkServingPrefrence.F_MinistryFunctionID");
const QString kLiturgyColumn = QStringLiteral("tblServingPrefrenceLiturgy.F_LiturgyTemplateID");
const QString kGroupColumn = QStringLiteral("tblGroups.PK_GroupID");
// NOT EXISTS, because NOT IN gives no row at all once one liturgy link has no contact.
const QString kNoLiturgySql = QStringLiteral("NOT EXISTS (SELECT 1 FROM tblServingPrefrenceLiturgy nl "
                                             "WHERE nl.F_ContactID = tblLnkServingPrefrence.F_ContactID)");

TDAField Field(const QString &name, TDADataType type, int size = 0, bool key = false)
{
    TDAField field;
    field.Name = name;
    field.DataType = type;
    field.Size = size;
    field.InPrimaryKey = key;
    return field;
}

// A search of families or groups: rows of key and name from the table, filtered on the name
// (as the client spells it) and sorted by it.
TSearchKind ByName(const QString &head, const QString &table, const QString &key, const QString &name, const QString &clientName)
{
    TSearchKind kind;
    kind.ClientSelect = head;
    kind.Sql = QStringLiteral("SELECT DISTINCT %1, %2 FROM %3").arg(key, name, table);
    kind.Key = key;
    kind.Condition.AddColumn(clientName, name);
    kind.Order.AddColumn(name, name);
    kind.Fields << Field(key, TDADataType::datString, 38, true) << Field(name, TDADataType::datWideString, 75);
    return kind;
}

} // namespace

const TClientSqlVocabulary &Grouped(const QString &datasetName)
{
    static const std::map<QString, TClientSqlVocabulary> vocabularies = [] {
        TClientSqlVocabulary byFunction;
        byFunction.AddColumn(kFunctionColumn, kFunctionColumn)
            .AddColumn(QStringLiteral("F_MinistryFunctionID"), kFunctionColumn)
            .AddFixedText(ClientSqlTexts::NoLiturgyPreference, kNoLiturgySql);
        TClientSqlVocabulary byGroup;
        byGroup.AddColumn(kGroupColumn, kGroupColumn);
        TClientSqlVocabulary byLiturgy;
        byLiturgy.AddColumn(kLiturgyColumn, kLiturgyColumn).AddColumn(kFunctionColumn, kFunctionColumn);
        std::map<QString, TClientSqlVocabulary> result;
        result.emplace(QStringLiteral("dacontactbyministryfunction"), byFunction);
        result.emplace(QStringLiteral("dacontactsbygroups"), byGroup);
        result.emplace(QStringLiteral("dacontactsbylitugy"), byLiturgy);
        result.emplace(QStringLiteral("dacontactsbyfunctionbyliturgy"), byLiturgy);
        result.emplace(QStringLiteral("dacontactsbyliturgybyministryfunction"), byLiturgy);
        return result;
    }();
    static const TClientSqlVocabulary none;
    const auto found = vocabularies.find(datasetName.toLower());
    return found == vocabularies.end() ? none : found->second;
}

const TClientSqlVocabulary &GroupMembers()
{
    static const TClientSqlVocabulary vocabulary = [] {
        TClientSqlVocabulary v;
        v.AddColumn(QStringLiteral("F_GroupID"), QStringLiteral("F_GroupID")).AddColumn(QStringLiteral("F_MemberID"), QStringLiteral("F_MemberID"));
        return v;
    }();
    return vocabulary;
}

const QList<TSearchKind> &SearchKinds()
{
    static const QList<TSearchKind> kinds = [] {
        TSearchKind contacts;
        contacts.ClientSelect = ClientSqlTexts::ContactSearchHead;
        contacts.Sql = QStringLiteral(
            "SELECT DISTINCT tblContacts.PK_ContactID, tblContacts.FirstName || ' ' || tblContacts.LastName AS Name, "
            "tblContacts.FirstName, tblContacts.LastName, tblContacts.FlagContact FROM tblLnkServingPrefrence "
            "RIGHT JOIN tblContacts ON tblLnkServingPrefrence.F_ContactID = tblContacts.PK_ContactID");
        contacts.Key = QStringLiteral("tblContacts.PK_ContactID");
        contacts.Condition.AddColumn(QStringLiteral("Firstname"), QStringLiteral("tblContacts.FirstName"))
            .AddColumn(QStringLiteral("Lastname"), QStringLiteral("tblContacts.LastName"))
            .AddColumn(QStringLiteral("F_MinistryFunctionID"), kFunctionColumn);
        contacts.Fields << Field(QStringLiteral("PK_ContactID"), TDADataType::datString, 38, true)
                        << Field(QStringLiteral("Name"), TDADataType::datWideString, 101)
                        << Field(QStringLiteral("FirstName"), TDADataType::datWideString, 50)
                        << Field(QStringLiteral("LastName"), TDADataType::datWideString, 50)
                        << Field(QStringLiteral("FlagContact"), TDADataType::datBoolean);
        return QList<TSearchKind>{contacts,
                                  ByName(ClientSqlTexts::FamilySearchHead, QStringLiteral("tblFamilies"), QStringLiteral("PK_FamilyID"),
                                         QStringLiteral("FamilyName"), QStringLiteral("Familyname")),
                                  ByName(ClientSqlTexts::GroupSearchHead, QStringLiteral("tblGroups"), QStringLiteral("PK_GroupID"),
                                         QStringLiteral("GroupName"), QStringLiteral("Groupname"))};
    }();
    return kinds;
}

QList<TClientSqlQueryShape> SearchShapes()
{
    QList<TClientSqlQueryShape> shapes;
    for (const TSearchKind &kind : SearchKinds())
        shapes << TClientSqlQueryShape{kind.ClientSelect, kind.Condition, kind.Order};
    return shapes;
}

} // namespace ContactsConditions
