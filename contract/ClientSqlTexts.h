// The pieces of SQL text that the client sends and the server recognises letter for letter:
// the search dialog's three SELECT heads and the groups view's "no liturgy" sub-select. Both
// sides take them from here, so that a head never differs by one blank between sender and
// reader. The server never runs them: it runs its own statement for the one it recognised.
#pragma once

#include <QString>

namespace ClientSqlTexts {

// The heads of the search queries, each followed by a condition (the contact head has two
// blanks before FROM).
inline const QString ContactSearchHead = QStringLiteral(
    "SELECT DISTINCT tblContacts.PK_ContactID, Firstname +' '+Lastname AS Name, tblContacts.FirstName, tblContacts.LastName, "
    "FlagContact  FROM tblLnkServingPrefrence RIGHT JOIN tblContacts ON tblLnkServingPrefrence.F_ContactID = "
    "tblContacts.PK_ContactID WHERE ");
inline const QString FamilySearchHead = QStringLiteral("SELECT DISTINCT PK_FamilyID, FamilyName FROM tblFamilies WHERE ");
inline const QString GroupSearchHead = QStringLiteral("SELECT DISTINCT PK_GroupID, GroupName FROM tblGroups WHERE ");

// The people of a ministry function who prefer no liturgy (the groups view's "Any liturgy").
inline const QString NoLiturgyPreference =
    QStringLiteral("tblLnkServingPrefrence.F_ContactID NOT IN ( select F_ContactID from tblServingPrefrenceLiturgy)");

} // namespace ClientSqlTexts
