// What the contacts service lets a client's SQL text name: the columns of the groups view's
// where-clauses per grouped list, those of the member removal, and the search dialog's three
// queries with the statement the service runs in place of each. Read with ClientSqlCondition;
// nothing here runs a statement.
#pragma once

#include "dataaccess/TDADataStreamer.h"
#include "server/services/ClientSqlCondition.h"

#include <QList>
#include <QString>

namespace ContactsConditions {

// What a grouped list (GetGroupedContacts) lets a client filter on; a list not named there
// takes no clause (an empty vocabulary).
const TClientSqlVocabulary &Grouped(const QString &datasetName);

// What RemoveGroupMembers lets a client name.
const TClientSqlVocabulary &GroupMembers();

// One of the search dialog's queries: the head the client sends, the statement run instead,
// the key that ends every sort, the columns it may filter and sort on, and the reply's fields.
struct TSearchKind
{
    QString ClientSelect;
    QString Sql;
    QString Key;
    TClientSqlVocabulary Condition;
    TClientSqlVocabulary Order;
    TDAFieldList Fields;
};

// Contacts, families, groups, in that order.
const QList<TSearchKind> &SearchKinds();
// Their shapes for TClientSqlQuery::Parse, in the same order.
QList<TClientSqlQueryShape> SearchShapes();

} // namespace ContactsConditions
