// No message a planner may see names a dataset, a table or a column: every text of the client
// programs' language modules, the row-conflict question for a row of every dataset the services
// serve, and what the client shows of each kind of failure the server answers a save of every
// dataset with, are checked against every name of the schemas and of the database.
#include "dataaccess/DADatasetWords.h"
#include "dataaccess/DAException.h"
#include "dataaccess/TDACDSDataTable.h"
#include "testsupport/CurrentSchema.h"
#include "testsupport/FixedRows.h"
#include "testsupport/QtPrinters.h"
#include "ui/PromptService.h"
#include "ui/RowConflict.h"

#include "foundation/uResourceHandler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrova::test;

namespace {

struct TSchemaDataset
{
    QString Name;
    QList<TDAField> Fields;
};

// Every dataset of server/schemas/*.xml with its fields; names collects every dataset, table
// and field name and every table its statements read.
QList<TSchemaDataset> SchemaDatasets(QSet<QString> &names)
{
    QList<TSchemaDataset> datasets;
    static const QRegularExpression tables(QStringLiteral("\\b(?:dbo\\.)?((?:tbl|lnk)\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const QDir folder(QStringLiteral(KESTROVA_SOURCE_DIR "/server/schemas"));
    for (const QString &file : folder.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile xml(folder.filePath(file));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly)) << file.toStdString();
        QXmlStreamReader reader(&xml);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = reader.attributes();
            if (reader.name() == QLatin1String("Dataset")) {
                datasets << TSchemaDataset{a.value(QLatin1String("Name")).toString(), {}};
                names << datasets.last().Name << a.value(QLatin1String("Table")).toString();
            } else if (reader.name() == QLatin1String("Field") && !datasets.isEmpty()) {
                TDAField field = FixedField(a.value(QLatin1String("Name")).toString(), TDADataType::datString,
                                            a.value(QLatin1String("Key")) == QLatin1String("true"));
                datasets.last().Fields << field;
                names << field.Name;
            } else if (reader.name() == QLatin1String("Statement")) {
                for (const QRegularExpressionMatch &m : tables.globalMatch(reader.readElementText()))
                    names << m.captured(1);
            }
        }
        EXPECT_FALSE(reader.hasError()) << file.toStdString() << ": " << reader.errorString().toStdString();
    }
    names.remove(QString());
    return datasets;
}

// Every table, view, column and function of the database's schema.
QSet<QString> DatabaseNames(const TestDatabase &db)
{
    QSet<QString> names;
    for (const QString &sql : {QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'dbo'"),
                               QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'dbo'"),
                               QStringLiteral("SELECT routine_name FROM information_schema.routines WHERE routine_schema = 'dbo'")})
        for (const QStringList &row : db.rows(sql))
            names << row.value(0);
    return names;
}

// A name of the system's own, as opposed to a word a planner also uses ("City", "Title"): one with
// an underscore or a digit, a capital inside it, or a table's prefix.
bool OwnName(const QString &name)
{
    static const QRegularExpression own(
        QStringLiteral("[_0-9]|[a-z][A-Z]|^(?:[Tt]bl|[Ll]nk|[Rr]pt|[Dd][Aa]|[Dd]s)[A-Z_]|^(?:tbl|lnk)[a-z]"));
    return own.match(name).hasMatch();
}

// The texts that name one of the names, each with the name it names.
QStringList Naming(const QStringList &texts, const QSet<QString> &names)
{
    QStringList alternatives;
    for (const QString &name : names)
        if (OwnName(name))
            alternatives << QRegularExpression::escape(name);
    // Longest first, so that the name found is the whole of it.
    std::sort(alternatives.begin(), alternatives.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    const QRegularExpression any(QStringLiteral("(?<![A-Za-z0-9_])(%1)(?![A-Za-z0-9_])").arg(alternatives.join(QLatin1Char('|'))),
                                 QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &text : texts)
        if (const QRegularExpressionMatch m = any.match(text); m.hasMatch())
            found << m.captured(1) + QStringLiteral(" in: ") + text;
    return found;
}

// Every text of the language modules of the client, its plug-ins and its updater.
QStringList LanguageTexts()
{
    QStringList texts;
    QStringList files{QStringLiteral(KESTROVA_SOURCE_DIR "/client/Quorva.lng")};
    for (const QString &folder : {QStringLiteral(KESTROVA_SOURCE_DIR "/plugins"), QStringLiteral(KESTROVA_SOURCE_DIR "/tools/update/texts")})
        for (QDirIterator it(folder, {QStringLiteral("*.lng")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
    static const QRegularExpression entry(QStringLiteral("^(?:html:)?\\d+=(.*)$"));
    for (const QString &file : files) {
        QFile lng(file);
        EXPECT_TRUE(lng.open(QIODevice::ReadOnly)) << file.toStdString();
        for (const QString &line : QString::fromUtf8(lng.readAll()).split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = entry.match(line.trimmed()); m.hasMatch())
                texts << m.captured(1).replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\r"), QLatin1String("\r"));
    }
    EXPECT_GT(texts.size(), 500);
    return texts;
}

// The question of every view that asks about a row another planner changed: its module's text.
QStringList ConflictQuestions()
{
    QStringList questions;
    for (const auto &[module, number] : {std::pair{"events/RvEvents.lng", 9004}, std::pair{"contacts/RvContacts.lng", 1452},
                                         std::pair{"settings/RvSettings.lng", 6003}}) {
        TVOResourceHandler texts;
        texts.LoadResourceFile(QStringLiteral(KESTROVA_SOURCE_DIR "/plugins/") + QLatin1String(module));
        questions << texts.GetString(number);
        EXPECT_TRUE(questions.last().contains(QLatin1String("%1"))) << module;
    }
    return questions;
}

// What the server answers a change that failed, each kind once: another planner's change, and
// every kind of the database's refusals with any column named.
QStringList ServerRefusals(const QString &dataset, const QList<TDAField> &fields)
{
    QStringList refusals{DAChangedByAnotherUserMessage(dataset)};
    for (const char *state : {"23505", "22001", "23502", "23503", "23514", "22007", "40001", "08006", "57P01", "53300", "XX000"})
        for (const TDAField &field : fields)
            refusals << DAClientMessage(EDAException(QStringLiteral("the database's own text"), QLatin1String(state), field.Name.toLower()));
    refusals << DAClientMessage(EDAException(QStringLiteral("The database did not finish the statement within 30 s: it was cancelled"),
                                             QStringLiteral("57014")));
    refusals.removeDuplicates();
    return refusals;
}

// For a row of every dataset: what the client shows when a save of it is refused, in each way
// the server refuses, and when a value it needs is missing; and each view's question about it.
QStringList FailureTexts(const QList<TSchemaDataset> &datasets)
{
    QStringList texts;
    const QStringList questions = ConflictQuestions();
    for (const TSchemaDataset &dataset : datasets) {
        SCOPED_TRACE(dataset.Name.toStdString());
        EXPECT_NE(DADatasetWords(dataset.Name), DADatasetWords(QStringLiteral("no dataset of the services"))) << "has words of its own";
        TFixedRowsAdapter adapter;
        adapter.Data.Name = dataset.Name;
        adapter.Data.Fields = dataset.Fields;
        if (std::none_of(adapter.Data.Fields.begin(), adapter.Data.Fields.end(), [](const TDAField &f) { return f.InPrimaryKey; }))
            adapter.Data.Fields.first().InPrimaryKey = true;
        QVariantList row;
        for (int i = 0; i < adapter.Data.Fields.size(); ++i)
            row << QStringLiteral("v%1").arg(i);
        adapter.Data.Rows = {row};
        const QString changed = adapter.Data.Fields.last().Name;
        for (const QString &refusal : ServerRefusals(dataset.Name, dataset.Fields)) {
            TDACDSDataTable table(dataset.Name, &adapter);
            table.Open();
            table.Edit();
            table.SetValue(changed, QStringLiteral("changed"));
            table.Post();
            adapter.Refusal = refusal;
            try {
                table.ApplyUpdates();
                ADD_FAILURE() << "the save was not refused";
            } catch (const EDAChangedByAnotherUser &conflict) {
                texts << QString::fromUtf8(conflict.what());
                for (const QString &question : questions) {
                    TScriptedPrompt prompt;
                    prompt.Answer(QMessageBox::No);
                    OfferStoredRow(nullptr, conflict, QStringLiteral("Save"), question, QString());
                    texts << prompt.Prompts().value(0).Text;
                }
            } catch (const std::exception &e) {
                texts << QString::fromUtf8(e.what());
            }
        }
        // A value the table needs, left empty.
        const auto key = std::find_if(adapter.Data.Fields.begin(), adapter.Data.Fields.end(),
                                      [](const TDAField &f) { return f.InPrimaryKey; });
        key->Required = true;
        TDACDSDataTable table(dataset.Name, &adapter);
        table.Open();
        table.Edit();
        table.SetValue(key->Name, QVariant());
        try {
            table.Post();
            ADD_FAILURE() << "a row without its key was posted";
        } catch (const std::exception &e) {
            texts << QString::fromUtf8(e.what());
        }
    }
    return texts;
}

} // namespace

TEST(PlannerWords, NoMessageAPlannerMaySeeNamesADatasetTableOrColumnOfTheSchemas)
{
    QSet<QString> names;
    const QList<TSchemaDataset> datasets = SchemaDatasets(names);
    ASSERT_GT(datasets.size(), 80);
    QStringList texts = LanguageTexts();
    texts << FailureTexts(datasets);
    EXPECT_EQ(Naming(texts, names), QStringList());
}

TEST(PlannerWords, NorDoesItNameATableColumnOrFunctionOfTheDatabase)
{
    const TestDatabase db{CurrentSchemaStage()};
    if (!db.available())
        return;
    QSet<QString> unused;
    const QSet<QString> names = DatabaseNames(db);
    ASSERT_GT(names.size(), 200);
    QStringList texts = LanguageTexts();
    texts << FailureTexts(SchemaDatasets(unused));
    EXPECT_EQ(Naming(texts, names), QStringList());
}
