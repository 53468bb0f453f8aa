#include "dataaccess/DADatasetWords.h"

#include <QHash>

namespace {

// Every dataset of server/schemas/*.xml, and the client's own tables; a test walks the schemas
// against this list. Lists that only show rows (searches, reports) share their words.
const QHash<QString, QString> &Words()
{
    static const QString kListed = QStringLiteral("a contact in the list");
    static const QString kReport = QStringLiteral("a line of the report");
    static const QHash<QString, QString> words = {
        // Contacts, families and groups.
        {QStringLiteral("DAContactList"), QStringLiteral("a contact")},
        {QStringLiteral("DAContactDetails"), QStringLiteral("a contact")},
        {QStringLiteral("DAImportContacts"), QStringLiteral("an imported contact")},
        {QStringLiteral("DAContactVerification"), QStringLiteral("a contact")},
        {QStringLiteral("DAFamilyList"), QStringLiteral("a family")},
        {QStringLiteral("DAFamilyDetails"), QStringLiteral("a family")},
        {QStringLiteral("DAFamilyMembers"), QStringLiteral("a member of a family")},
        {QStringLiteral("DAFamNameList"), QStringLiteral("a family name")},
        {QStringLiteral("DAGroupsList"), QStringLiteral("a group")},
        {QStringLiteral("DALnkGroupMembers"), QStringLiteral("a member of a group")},
        {QStringLiteral("DALnkMemberOfGroups"), QStringLiteral("a group of the contact")},
        {QStringLiteral("DAGroupsForContact"), QStringLiteral("a group of the contact")},
        {QStringLiteral("DAContactsByLitugy"), kListed},
        {QStringLiteral("DAContactsByFunctionByLiturgy"), kListed},
        {QStringLiteral("DAContactsByLiturgyByMinistryfunction"), kListed},
        {QStringLiteral("DAContactByMinistryFunction"), kListed},
        {QStringLiteral("DAContactsByCanFillIn"), kListed},
        {QStringLiteral("DAContactsByGroups"), kListed},
        {QStringLiteral("SearchData"), QStringLiteral("a search result")},
        // What a contact serves in and when he cannot.
        {QStringLiteral("DAMinisterSchedule"), QStringLiteral("a liturgy the contact serves in")},
        {QStringLiteral("DAAllRules"), QStringLiteral("a serving rule")},
        {QStringLiteral("DALnkServingRules"), QStringLiteral("a serving rule")},
        {QStringLiteral("DARulesForContact"), QStringLiteral("a serving rule of the contact")},
        {QStringLiteral("DALnkServingPrefrence"), QStringLiteral("a serving preference")},
        {QStringLiteral("ServingPrefsForContact"), QStringLiteral("a serving preference of the contact")},
        {QStringLiteral("DAServPrefForContact"), QStringLiteral("a serving preference of the contact")},
        {QStringLiteral("DAServingPreferencesForMinistryFunction"), QStringLiteral("a serving preference for a ministry function")},
        {QStringLiteral("DAServingPrefrenceLiturgy"), QStringLiteral("a liturgy of a serving preference")},
        {QStringLiteral("DAServingPrefrenceFrequency"), QStringLiteral("how often a serving preference asks to serve")},
        {QStringLiteral("DAServingFrequency"), QStringLiteral("how often a contact serves")},
        {QStringLiteral("DALinkLiturgyToMinistry"), QStringLiteral("a liturgy of a ministry function")},
        {QStringLiteral("DALnkLituryToMinistryFunction"), QStringLiteral("a liturgy of a ministry function")},
        {QStringLiteral("DAUnAvailiabillity"), QStringLiteral("a time the contact cannot serve")},
        // The calendar and the schedule.
        {QStringLiteral("DAEventList"), QStringLiteral("an event of the calendar")},
        {QStringLiteral("DAScheduledLiturgies"), QStringLiteral("the liturgy of an event")},
        {QStringLiteral("DAScheduleLiturgiesFromEvent"), QStringLiteral("the liturgy of this event")},
        {QStringLiteral("DAScheduledLiturgyFromEventID"), QStringLiteral("the liturgy of this event")},
        {QStringLiteral("DAScheduledMinistryFunctions"), QStringLiteral("an assignment of a liturgy")},
        {QStringLiteral("LiturgyTemplateMinisters"), QStringLiteral("a ministry function of a liturgy")},
        {QStringLiteral("DAEventColors"), QStringLiteral("an event colour")},
        {QStringLiteral("DACalenderData"), QStringLiteral("a day of the church calendar")},
        // The settings.
        {QStringLiteral("Locations"), QStringLiteral("a location")},
        {QStringLiteral("DALocations"), QStringLiteral("a location")},
        {QStringLiteral("LiturgyTemplates"), QStringLiteral("a liturgy of the settings")},
        {QStringLiteral("MinistryFunctions"), QStringLiteral("a ministry function")},
        {QStringLiteral("DAListFunctionsByMinistry"), QStringLiteral("a ministry function")},
        {QStringLiteral("MinistryTemplates"), QStringLiteral("a ministry template")},
        {QStringLiteral("LnkMinistryTemplateToMinistryFunction"), QStringLiteral("a ministry function of a ministry template")},
        {QStringLiteral("tblUsers"), QStringLiteral("a user")},
        {QStringLiteral("UserLevels"), QStringLiteral("a user level")},
        {QStringLiteral("DASettings"), QStringLiteral("a setting")},
        {QStringLiteral("DA_HistoryDate"), QStringLiteral("the date the schedule's history starts")},
        {QStringLiteral("DA_DbVersion"), QStringLiteral("the version of the database")},
        // The reports' data.
        {QStringLiteral("rptDAContactsByCanFillIn"), kReport},
        {QStringLiteral("rptDAContactsByLitugy"), kReport},
        {QStringLiteral("rptDAContactsByLiturgyByMinistryfunction"), kReport},
        {QStringLiteral("rptDAContactByMinistryFunction"), kReport},
        {QStringLiteral("rptDAContactsByGroups"), kReport},
        {QStringLiteral("DA_rptDidNotAttend"), kReport},
        {QStringLiteral("rptMinistrySchedulePeriod"), kReport},
        {QStringLiteral("rptScheduledMinisters"), kReport},
        {QStringLiteral("rptScheduleStatistics"), kReport},
        {QStringLiteral("rptContacts"), kReport},
        {QStringLiteral("DARptContactList"), kReport},
        {QStringLiteral("rptFamilyList"), kReport},
        {QStringLiteral("rptMinistrySchedule"), kReport},
        {QStringLiteral("DARptGroupMembers"), kReport},
        {QStringLiteral("rptGroup"), kReport},
        {QStringLiteral("DARtpGroupLabels"), kReport},
        {QStringLiteral("rptLabelsContacts"), kReport},
        {QStringLiteral("rptLabelFamilies"), kReport},
        {QStringLiteral("DARptLabelsContactsInFamily"), kReport},
        {QStringLiteral("rptLabelsFamilyAsOne"), kReport},
        {QStringLiteral("DARptLabelsListurgies"), kReport},
        {QStringLiteral("daRptSingleLiturgy"), kReport},
        {QStringLiteral("dsRptSchedule"), kReport},
        {QStringLiteral("rptDALocations"), kReport},
        {QStringLiteral("rptDAUsers"), kReport},
        {QStringLiteral("RptDALiturgyNames"), kReport},
        {QStringLiteral("rptDAMinistryFunctions"), kReport},
        {QStringLiteral("rtpDAMinistryTemplates"), kReport},
        {QStringLiteral("DummyForVerificationForm"), kReport},
    };
    return words;
}

} // namespace

QString DADatasetWords(const QString &datasetName)
{
    return Words().value(datasetName, QStringLiteral("a row"));
}

QString DADatasetWordsCapitalised(const QString &datasetName)
{
    QString words = DADatasetWords(datasetName);
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}
