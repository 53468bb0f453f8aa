// Every reader of what a client sends costs in proportion to what it reads, and stops once the
// client has hung up: a walk over the readers with inputs of n and of 4n parts.
#include "dataaccess/DAException.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDAWhere.h"
#include "remoting/ROMessage.h"
#include "server/services/ClientSqlCondition.h"
#include "server/services/ReportCriteria.h"
#include "testsupport/ClientHangUp.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

using namespace std::chrono_literals;
using kestrova::test::ThreadCpu;

QString Repeated(int n, const std::function<QString(int)> &part, const QString &joiner)
{
    QStringList parts;
    parts.reserve(n);
    for (int i = 0; i < n; ++i)
        parts << part(i);
    return parts.join(joiner);
}

TClientSqlVocabulary Vocabulary()
{
    TClientSqlVocabulary vocabulary;
    vocabulary.AddColumn(QStringLiteral("F_GroupID"), QStringLiteral("F_GroupID"));
    vocabulary.AddColumn(QStringLiteral("Familyname"), QStringLiteral("tblFamilies.FamilyName"));
    return vocabulary;
}

TDAFieldList Fields()
{
    return {TDAField{QStringLiteral("PK_ID"), TDADataType::datString, 38, true, false, false, {}, {}},
            TDAField{QStringLiteral("Name"), TDADataType::datString, 80, false, false, false, {}, {}},
            TDAField{QStringLiteral("Count"), TDADataType::datInteger, 0, false, false, false, {}, {}}};
}

QByteArray Delta(int changes)
{
    TDADelta delta;
    delta.LogicalName = QStringLiteral("DAThings");
    delta.Fields = Fields();
    for (int i = 0; i < changes; ++i) {
        TDADeltaChange change(i, TDAChangeType::ctInsert, int(delta.Fields.size()));
        change.SetNewValue(0, QStringLiteral("{%1}").arg(i));
        change.SetNewValue(1, QStringLiteral("Thing %1").arg(i));
        change.SetNewValue(2, i);
        delta.Changes << change;
    }
    return TDADataStreamer::WriteDeltas({delta});
}

QByteArray Rows(int rows)
{
    TDATableData table;
    table.Name = QStringLiteral("DAThings");
    table.Fields = Fields();
    for (int i = 0; i < rows; ++i)
        table.Rows << QVariantList{QStringLiteral("{%1}").arg(i), QStringLiteral("Thing %1").arg(i), i};
    return TDADataStreamer::WriteDatasets({table});
}

QByteArray Request(int values)
{
    TROMessage message;
    message.InitializeRequest(QStringLiteral("Quorva_Data_Service"), QStringLiteral("ContactsService"), QStringLiteral("GetData"));
    std::vector<ROValue> items;
    for (int i = 0; i < values; ++i)
        items.push_back(ROValue::FromRecord(QStringLiteral("TableRequestInfo"),
                                            {{QStringLiteral("Name"), ROValue::FromString(ROType::Utf8String, QString::number(i))},
                                             {QStringLiteral("Count"), ROValue::FromInteger(i)}}));
    message.WriteValue(QStringLiteral("aTableNames"), ROValue::FromArray(QStringLiteral("TableRequestInfo"), std::move(items)));
    return message.SaveToBytes();
}

// One reader: its input of n parts, made before it is timed, and the reading itself.
struct ReaderCase
{
    const char *what;
    int n; // 4n must stay within the reader's limits
    std::function<std::function<void()>(int)> input;
    QString refusal; // empty: the input is read; else what every size of it is refused with
};

std::vector<ReaderCase> Readers()
{
    TDASchemaDataset report;
    report.Name = QStringLiteral("rptThings");
    report.Fields = Fields();
    const QList<TClientSqlQueryShape> searches = {
        {QStringLiteral("SELECT DISTINCT PK_FamilyID, FamilyName FROM tblFamilies WHERE"), Vocabulary(), Vocabulary()}};
    const auto orTerms = [](int n) { return Repeated(n, [](int i) { return QStringLiteral("F_GroupID='g%1'").arg(i); }, QStringLiteral(" OR ")); };
    return {
        {"a where in terms", 2000,
         [](int n) {
             TDAWhere where;
             for (int i = 0; i < n; ++i)
                 where.AddCondition(QStringLiteral("Name"), TDAWhereOperator::woNotEqual, QStringLiteral("n%1").arg(i));
             return [xml = where.ToXml()] { TDAWhere::FromXml(xml); };
         },
         {}},
        {"a term of many attributes", 20000,
         [](int n) {
             const QString xml = QStringLiteral("<Where><Term Field=\"Name\" Op=\"Equal\" Type=\"String\" ") +
                                 Repeated(n, [](int i) { return QStringLiteral("a%1=\"\"").arg(i); }, QStringLiteral(" ")) +
                                 QStringLiteral(">x</Term></Where>");
             return [xml] { TDAWhere::FromXml(xml); };
         },
         QStringLiteral("Invalid where condition: an element with more than %1 attributes").arg(DAConditionLimits::kMaxAttributes)},
        {"a default attribute list", 20000,
         [](int n) {
             const QString xml = QStringLiteral("<!DOCTYPE Where [<!ATTLIST Term ") +
                                 Repeated(n, [](int i) { return QStringLiteral("a%1 CDATA \"1\"").arg(i); }, QStringLiteral(" ")) +
                                 QStringLiteral(">]><Where><Term Field=\"Name\" Op=\"Equal\" Type=\"String\">x</Term></Where>");
             return [xml] { TDAWhere::FromXml(xml); };
         },
         QStringLiteral("Invalid where condition: a document type declaration is not accepted")},
        {"a condition in text", 1000,
         [=](int n) { return [text = orTerms(n)] { TClientSqlCondition::Parse(text, Vocabulary()).BuildSQL(); }; }, {}},
        {"a sort order", 1000,
         [](int n) {
             const QString text = Repeated(n, [](int i) { return i % 2 ? QStringLiteral("F_GroupID") : QStringLiteral("familyname DESC"); },
                                           QStringLiteral(", "));
             return [text] { TClientSqlOrderBy::Parse(text, Vocabulary()).BuildSQL(); };
         },
         {}},
        {"a search query", 1000,
         [=](int n) {
             const QString text = searches.first().Select + QLatin1Char(' ') +
                                  Repeated(n, [](int i) { return QStringLiteral("Familyname LIKE 'f%1%'").arg(i); }, QStringLiteral(" OR ")) +
                                  QStringLiteral(" ORDER BY FamilyName");
             return [=] { TClientSqlQuery::Parse(text, searches).Where.BuildSQL(); };
         },
         {}},
        {"report criteria", 1000,
         [=](int n) {
             const QString criteria = Repeated(n, [](int i) { return QStringLiteral("(PK_ContactID='{%1}')").arg(i); }, QStringLiteral(" or "));
             return [=] { ReportCriteria::Build(report, criteria, QStringLiteral("Name"), true); };
         },
         {}},
        {"a request message", 5000,
         [](int n) {
             return [bytes = Request(n)] {
                 TROMessage message;
                 message.LoadFromBytes(bytes, RemotingLimits::kMaxRequestSize);
             };
         },
         {}},
        {"a delta", 5000, [](int n) { return [bytes = Delta(n)] { TDADataStreamer::ReadDeltas(bytes); }; }, {}},
        {"a dataset stream", 5000, [](int n) { return [bytes = Rows(n)] { TDADataStreamer::ReadDatasets(bytes); }; }, {}},
    };
}

// The processor time of one reading.
std::chrono::nanoseconds Cost(const std::function<void()> &read, const QString &refusal)
{
    const auto start = ThreadCpu();
    try {
        read();
        EXPECT_TRUE(refusal.isEmpty()) << "read, not refused";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), refusal);
    }
    return ThreadCpu() - start;
}

} // namespace

TEST(ClientInputReaders, FourTimesTheInputCostsAtMostAboutFourTimesAsMuch)
{
    for (const ReaderCase &reader : Readers()) {
        SCOPED_TRACE(reader.what);
        const std::function<void()> readSmall = reader.input(reader.n);
        const std::function<void()> readLarge = reader.input(4 * reader.n);
        // The least of five readings each, by turns: a busy machine only ever adds to one, and
        // both sizes see the same spells of load.
        std::chrono::nanoseconds small = std::chrono::hours(1);
        std::chrono::nanoseconds large = small;
        for (int round = 0; round < 5; ++round) {
            small = std::min(small, Cost(readSmall, reader.refusal));
            large = std::min(large, Cost(readLarge, reader.refusal));
        }
        std::cout << reader.what << ": " << reader.n << " parts " << small.count() / 1000 << " us, " << 4 * reader.n << " parts "
                  << large.count() / 1000 << " us\n";
        // Linear reading gives 4 times; the square, 16. A millisecond more absorbs the noise of short readings.
        EXPECT_LT(large, 8 * small + 1ms) << "n: " << small.count() << " ns, 4n: " << large.count() << " ns";
    }
}

TEST(ClientInputReaders, EachStopsOnceItsClientHasHungUp)
{
    for (const ReaderCase &reader : Readers()) {
        if (!reader.refusal.isEmpty())
            continue;
        SCOPED_TRACE(reader.what);
        const std::function<void()> read = reader.input(4 * reader.n);
        EXPECT_THROW(kestrova::test::RunAfterHangUp(read), QorRequest::EClientGone);
    }
}
