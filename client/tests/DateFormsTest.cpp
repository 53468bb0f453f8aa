// Every date and time the client shows, prints or takes, in one form under the locale the
// program runs in (ctest runs this program under C.UTF-8, en_US.UTF-8 and de_DE.UTF-8): the
// real host with the staged plug-ins against the real Brennic on a generated parish walks every
// view and every dialog with a date or time; every shipped report template is rendered with the
// server's data and every date it prints is read back, on paper and in every export.
#include "client/tests/EndToEndFixture.h"

#include "client/uReportChooser.h"
#include "client/ufEmail.h"
#include "dataaccess/TDADataStreamer.h"
#include "foundation/IniFile.h"
#include "foundation/QorDateForm.h"
#include "foundation/QorDateTime.h"
#include "foundation/uCommon.h"
#include "reporting/ReportEngine.h"
#include "reporting/ReportExport.h"
#include "testsupport/DateFormsCheck.h"
#include "testsupport/DocumentReaders.h"
#include "testsupport/GeneratedParish.h"

#include <QDirIterator>
#include <QRegularExpression>

using namespace end_to_end_test;

namespace {

const QString kSourceDir = QStringLiteral(KESTROVA_SOURCE_DIR "/");

// Where each source file that makes a date or time field, or a list of times, shows it: the
// window's class or the view's plug-in. The walk must reach them all.
const QMap<QString, QString> kShownIn = {
    {QStringLiteral("client/ufEmail.cpp"), QStringLiteral("TfAttachment")},
    {QStringLiteral("client/ufReports.cpp"), QStringLiteral("TfReports")},
    {QStringLiteral("plugins/contacts/ufContactDialog.cpp"), QStringLiteral("TfContactDlg")},
    {QStringLiteral("plugins/events/uScheduleViewUi.cpp"), QStringLiteral("plgSchedule")},
    {QStringLiteral("plugins/events/ufAutoScheduleStart.cpp"), QStringLiteral("TfAutoScheduleStart")},
    {QStringLiteral("plugins/events/ufEventDlg.cpp"), QStringLiteral("TfEventDlg")},
    {QStringLiteral("plugins/events/ufRecurrence.cpp"), QStringLiteral("TfRecurrence")},
    {QStringLiteral("plugins/events/ufEventOptions.cpp"), QStringLiteral("TfOptionsDlg")},
    {QStringLiteral("plugins/settings/uSettingsOptionsPage.cpp"), QStringLiteral("plgSystemSettings")},
};

// The client's sources that make a date or time field or a list of times.
QStringList SourcesWithDateFields()
{
    static const QRegularExpression field(QStringLiteral("new (TTypedDateEdit|TTypedTimeEdit|TDateField|QDateEdit|QTimeEdit|QDateTimeEdit)\\b"
                                                         "|\\bDateEdit\\(|addItem\\(QorDateForm::"));
    QStringList files;
    for (const QString &folder : {QStringLiteral("client"), QStringLiteral("plugins")}) {
        QDirIterator it(kSourceDir + folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/tests/")))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(field))
                files << path.mid(kSourceDir.size());
        }
    }
    files.sort();
    return files;
}

// The places the walk checked a date or time in.
QStringList PlacesOf(const DateFormsSeen &seen)
{
    QStringList places;
    for (const QString &line : seen.Checked) {
        const QString place = line.section(QStringLiteral(": "), 0, 0);
        if (!places.contains(place))
            places << place;
    }
    places.sort();
    return places;
}


QString ModuleText(const QString &module, int number)
{
    QFile file(kSourceDir + module);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\\r?\\n"))))
        if (line.startsWith(QString::number(number) + QLatin1Char('=')))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    return {};
}

// The active view's action: by its name, else by its key, else by its caption (without "&").
QAction *ViewAction(TfMain &window, const QString &name, const QKeySequence &key = {}, const QString &caption = {})
{
    for (QAction *action : BarActions(window.PluginBars())) {
        if ((!name.isEmpty() && action->objectName() == name) || (!key.isEmpty() && action->shortcuts().contains(key)) ||
            (!caption.isEmpty() && !action->menu() && QString(action->text()).remove(QLatin1Char('&')) == caption))
            return action;
    }
    return nullptr;
}

class DateForms : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        if (!Ready())
            return;
        if (Server().Db().scalar(QStringLiteral("SELECT count(*) FROM dbo.tblEvents")) == QStringLiteral("0")) {
            GenerateParish(Server().Db(), TParishShape{20, 1, false});
            // Dates of every kind the grids and reports show: births, stamps, log-ons, absences.
            Server().Db().exec(QStringLiteral(
                "UPDATE dbo.tblContacts SET DateOfBirth = DATE '1975-03-05' + (length(PK_ContactID) * 37 + ascii(substr(LastName, 1, 1))) * "
                "INTERVAL '1 day', CreatedDateTime = TIMESTAMP '2026-01-09 08:05', ModifiedDateTime = TIMESTAMP '2026-02-27 17:45';"
                "UPDATE dbo.tblScheduledMinistryFunctions SET MemberNotAttended = 1 WHERE F_MinistryMemberID IS NOT NULL AND "
                "PK_ScheduledMemberID LIKE '%1%';"
                "UPDATE dbo.tblMinistryFunctions SET CreatedDateTime = TIMESTAMP '2025-11-30 09:15';"
                "UPDATE dbo.tblLiturgyTemplates SET ModifiedDateTime = TIMESTAMP '2025-12-24 23:30';"
                // A family of two, whose members' dates of birth its view shows.
                "INSERT INTO dbo.tblFamilies (PK_FamilyID, FamilyName) VALUES ('{F7000000-0000-0000-0000-000000000001}', 'Ashby');"
                "UPDATE dbo.tblContacts SET F_FamilyID = '{F7000000-0000-0000-0000-000000000001}' WHERE PK_ContactID IN "
                "(SELECT PK_ContactID FROM dbo.tblContacts ORDER BY PK_ContactID LIMIT 2);"));
        }
        Server().Db().exec(QStringLiteral("UPDATE dbo.tblUsers SET LastLoginDate = TIMESTAMP '2026-12-13 17:00', "
                                          "LastPasswordChangeDate = TIMESTAMP '2026-06-01 00:00', CreatedDateTime = TIMESTAMP '2024-02-29 06:30'"));
    }

    // The period of the generated parish, as the report chooser writes it.
    static QString ParishPeriod()
    {
        const QDate first = GeneratedParishStart().addMonths(-1);
        return QStringLiteral(" tblEvents.StartDateTime >= %1 AND tblEvents.StartDateTime < %2")
            .arg(DateToSQLLiteral(first), DateToSQLLiteral(first.addMonths(3)));
    }
};

} // namespace

// Every view of the staged plug-ins and every dialog with a date or time field shows each date
// and time, in fields, grids and lists, in the one form of the locale; the walk reaches every
// window whose source makes such a field.
TEST_F(DateForms, EveryViewAndDialogShowsItsDatesAndTimesInTheOneForm)
{
    ASSERT_TRUE(UseStagedPlugIns(program)) << "no staged plug-ins in " KESTROVA_STAGE_DIR;
    const QStringList sources = SourcesWithDateFields();
    EXPECT_EQ(sources, QStringList(kShownIn.keys())) << "a source with date fields has no place in this walk";
    RecordProperty("locale", QLocale().name().toStdString());

    DateFormsSeen seen;
    {
        // The composer's attachment period, made as the composer makes it.
        TfAttachment attachment(TAttachmentPeriod{QDate(2026, 12, 13), QDate(2027, 3, 13)});
        CheckDateForms(attachment, QStringLiteral("TfAttachment"), seen);
    }
    // Each dialog shown is checked, its own dialogs opened, and closed without a change.
    const QString events = QStringLiteral("plugins/events/RvEvents.lng");
    const QMap<QString, std::function<void(QWidget &)>> inside = {
        {QStringLiteral("TfEventDlg"),
         [&](QWidget &dialog) {
             for (QAction *action : dialog.findChildren<QAction *>())
                 if (QString(action->text()).remove(QLatin1Char('&')) == ModuleText(events, 3033))
                     action->trigger();
         }},
    };
    QList<QPointer<QWidget>> handled;
    QStringList dialogs;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || handled.contains(modal))
            return;
        handled << modal;
        const QString name = QString::fromLatin1(modal->metaObject()->className());
        dialogs << name;
        CheckDateForms(*modal, name, seen);
        QPointer<QWidget> dialog = modal;
        QTimer::singleShot(0, modal, [&, dialog, name] {
            if (inside.contains(name))
                inside.value(name)(*dialog);
            if (auto *window = qobject_cast<QDialog *>(dialog.data()))
                window->reject();
            else if (dialog)
                dialog->close();
        });
    });
    watch.start();

    factory.inLoop = [&](TfMain &window, TDMClient &host) {
        // The report chooser, which the whole program installs at its start.
        host.SetReportChooser(std::make_unique<TReportChooser>(host));
        const auto show = [&](const QString &plugin) {
            for (int g = 0; g < window.NavBarGroups().size(); ++g)
                for (int i = 0; i < window.NavBarGroups()[g].Items.size(); ++i)
                    if (window.NavBarGroups()[g].Items[i].PluginName == plugin) {
                        window.OnNavItemClick(g, i);
                        QTest::qWait(50);
                        return true;
                    }
            ADD_FAILURE() << "no view " << plugin.toStdString();
            return false;
        };
        const auto run = [&](QAction *action, const char *what) {
            if (!action || !action->isEnabled()) {
                ADD_FAILURE() << what << " is not there to open";
                return;
            }
            action->trigger();
            QTest::qWait(50);
        };
        for (const TNavBarGroup &group : window.NavBarGroups())
            for (const TNavBarItem &item : group.Items) {
                if (!show(item.PluginName))
                    continue;
                CheckDateForms(window, item.PluginName, seen);
            }
        if (show(QStringLiteral("plgSchedule"))) {
            run(ViewAction(window, QStringLiteral("acHYAdd")), "the schedule's New");
            run(ViewAction(window, QStringLiteral("acHYSchedule")), "the schedule's automatic scheduling");
            run(ViewAction(window, QStringLiteral("acHYPrint")), "the schedule's Print");
        }
        if (show(QStringLiteral("plgCalendar"))) {
            // Each of the calendar's views as it paints its hours and liturgies.
            for (const int view : {2601, 2602, 2603, 2604, 2605}) {
                run(ViewAction(window, {}, {}, ModuleText(events, view)), "a view of the calendar");
                for (QWidget *painted : window.findChildren<QWidget *>())
                    if (QLatin1String(painted->metaObject()->className()) == QLatin1String("TCalendarControl"))
                        CheckPaintedTimes(*painted, QStringLiteral("plgCalendar ") + ModuleText(events, view), seen);
            }
            run(ViewAction(window, {}, {}, ModuleText(events, 505)), "the calendar's Options");
            run(ViewAction(window, {}, QKeySequence(Qt::CTRL | Qt::Key_P)), "the calendar's Print");
        }
        if (show(QStringLiteral("plgContacts")))
            run(ViewAction(window, QStringLiteral("acHYEdit")), "a contact's dialog");
    };
    script.Then<TfDlgLogin>(LogOnAs(QStringLiteral("bob"), kBobPassword));
    RunStart();
    QStringList told;
    for (const TScriptedPrompt::Shown &shown : prompt.Prompts())
        told << shown.Text;
    ASSERT_TRUE(factory.loopRan) << StartLog().join(QLatin1Char('\n')).toStdString() << "\ntold: " << told.join(QLatin1Char('\n')).toStdString();

    EXPECT_TRUE(seen.Wrong.isEmpty()) << seen.Wrong.join(QLatin1Char('\n')).toStdString();
    const QStringList places = PlacesOf(seen);
    for (auto it = kShownIn.cbegin(); it != kShownIn.cend(); ++it)
        EXPECT_TRUE(places.contains(it.value())) << it.key().toStdString() << ": nothing was checked in " << it.value().toStdString()
                                                 << "; opened " << dialogs.join(QStringLiteral(", ")).toStdString();
    // The calendar's hours and liturgies were read in its time grids.
    EXPECT_FALSE(seen.Checked.filter(QStringLiteral("TCalendarControl")).isEmpty()) << "the calendar painted no time";
    // The grids of dated rows were read: the schedule's dates and times, a contact's liturgies,
    // the contacts' and a family's dates of birth.
    for (const auto &[grid, field] : {std::pair(QStringLiteral("plgSchedule: grdView"), QStringLiteral("StartDateTime")),
                                      std::pair(QStringLiteral("TfContactDlg: "), QStringLiteral("StartDateTime")),
                                      std::pair(QStringLiteral("plgContacts: "), QStringLiteral("DateOfBirth")),
                                      std::pair(QStringLiteral("plgFamilies: "), QStringLiteral("DateOfBirth"))})
        EXPECT_FALSE(seen.Checked.filter(grid).filter(QRegularExpression(field + QStringLiteral(", [1-9]\\d* rows"))).isEmpty())
            << grid.toStdString() << " showed no dated row:\n" << seen.Checked.join(QLatin1Char('\n')).toStdString();
    RecordProperty("checked", seen.Checked.join(QStringLiteral("; ")).toStdString());
}

namespace {

struct Shown
{
    QString Template;
    QString Text;
    QVariant Value;
    QString Format;
};

// Every text a date of the data could be written in besides the one form: what the server, a
// fixed US or ISO format or Qt's own locale forms would print.
QStringList OtherForms(const QDateTime &at)
{
    QStringList forms;
    const QLocale us(QStringLiteral("en_US"));
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("M/d/yyyy"), QStringLiteral("MM/dd/yyyy"),
                                  QStringLiteral("MMMM d, yyyy"), QStringLiteral("d MMMM yyyy"), QStringLiteral("dd.MM.yy"),
                                  QStringLiteral("M/d/yy"), QStringLiteral("d MMM yyyy"), QStringLiteral("dd.MM.yyyy")})
        forms << us.toString(at.date(), format);
    forms << QLocale().toString(at.date(), QLocale::ShortFormat) << QLocale().toString(at.date(), QLocale::LongFormat);
    return forms;
}

} // namespace

// Every shipped template, rendered with the server's data as the client renders it, prints every
// date, time and date-time it shows in the one form, and no text holds a date of its data in any
// other form; every export of a dated report carries the same texts, and the spreadsheet keeps
// real dates that show in the same form.
TEST_F(DateForms, EveryReportTemplatePrintsItsDatesInTheOneFormOnPaperAndInEveryExport)
{
    int answer = -1;
    const RealBrennic::Session session = Server().LogOn(QStringLiteral("bob"), kBobPassword, 60s, answer);
    ASSERT_EQ(answer, 0);
    const std::unique_ptr<IReportService> service = CoReportService::Create(session.Message, session.Channel);
    const QDateTime now = WallClock(QDate(2026, 12, 13), QTime(17, 5));
    ReportRenderOptions options;
    options.Now = now;
    // The forms a template may name, by their names.
    const QMap<QString, QorDateForm::Kind> named = {{QString(), QorDateForm::Kind::Moment},
                                                    {QStringLiteral("date"), QorDateForm::Kind::Date},
                                                    {QStringLiteral("time"), QorDateForm::Kind::Time},
                                                    {QStringLiteral("datetime"), QorDateForm::Kind::DateTime},
                                                    {QStringLiteral("longdate"), QorDateForm::Kind::LongDate}};

    QStringList wrong;
    QStringList dated;
    // A report that prints dates: the texts they print as, and whether any is a date of its own.
    struct Dated
    {
        QString Name;
        ReportDocument Document;
        QStringList Texts;
        bool Real = false;
    };
    QList<Dated> withDates;
    const QDir reports(kSourceDir + QStringLiteral("server/Reports"));
    for (const QString &file : reports.entryList({QStringLiteral("*.def")}, QDir::Files)) {
        IniFile definition(reports.filePath(file));
        ASSERT_TRUE(definition.load()) << file.toStdString();
        const auto field = [&](const char *key) { return definition.value(QStringLiteral("Report definition"), QLatin1String(key)); };
        const bool scheduled = field("Category").contains(QStringLiteral("{00000000-0000-0000-0000-000000000002}")) ||
                               field("Category").contains(QStringLiteral("{00000000-0000-0000-0000-000000000006}"));
        QStringList templates;
        for (const char *key : {"Report Name", "Report Name Portrait", "Report Name Landscape"})
            if (!field(key).isEmpty() && !templates.contains(field(key)))
                templates << field(key);
        for (const QString &name : templates) {
            const std::string label = (file + QStringLiteral(": ") + name).toStdString();
            const auto layout = service->GetReportFile(name);
            const auto data = service->GetReportDataAsDataset(field("Data source"), scheduled ? ParishPeriod() : QString(), field("ORDER BY"));
            ASSERT_TRUE(layout && data) << label;
            const ReportTemplate report = ReportTemplate::FromXml(layout->Bytes());
            const TDATableData rows = TDADataStreamer::ReadDatasets(data->Bytes()).value(0);
            const ReportDocument document = ReportEngine::Render(report, rows, options);
            // The generated parish has no families: their lists have no rows to print.
            if (rows.Rows.isEmpty())
                continue;
            ASSERT_FALSE(document.IsEmpty()) << label << " printed nothing";
            // The dates of the data, and the time of printing, in every form they could take.
            QList<QDateTime> values{now};
            for (int f = 0; f < rows.Fields.size(); ++f)
                if (rows.Fields[f].DataType == TDADataType::datDateTime)
                    for (const QVariantList &row : rows.Rows)
                        if (!row.value(f).isNull() && !values.contains(row.value(f).toDateTime()))
                            values << row.value(f).toDateTime();
            bool printsNow = false;
            bool printsRows = false;
            int dates = 0;
            QStringList printed;
            for (int p = 0; p < document.PageCount(); ++p)
                for (const ReportElement &element : document.Page(p).Elements) {
                    if (element.ElementKind != ReportElement::Kind::Text)
                        continue;
                    const int type = element.Value.typeId();
                    if (!element.Value.isNull() && (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime)) {
                        ++dates;
                        if (!named.contains(element.Format.toLower()))
                            wrong << QString::fromStdString(label) + QStringLiteral(": a date in the template's own format ") + element.Format;
                        const QString expected =
                            QorDateForm::Text(element.Value, named.value(element.Format.toLower(), QorDateForm::Kind::DateTime));
                        printed << expected;
                        // A narrow item may break a long form over lines; it never cuts it.
                        if (element.Text.simplified() != expected.simplified())
                            wrong << QString::fromStdString(label) + QStringLiteral(": prints ") + element.Text + QStringLiteral(" where the one form is ") + expected;
                        continue;
                    }
                    // No date of the data in another form, once the one form's texts are set aside;
                    // a text that holds a date of the rows in the one form counts as printing it.
                    QString rest = element.Text;
                    for (const QDateTime &at : values)
                        for (const QorDateForm::Kind kind : {QorDateForm::Kind::LongDate, QorDateForm::Kind::DateTime, QorDateForm::Kind::Date,
                                                             QorDateForm::Kind::Time}) {
                            const QString form = QorDateForm::Text(at, kind);
                            // A time alone only where it stands beside its day.
                            if (kind == QorDateForm::Kind::Time && !element.Text.contains(QorDateForm::LongDate(at.date())))
                                continue;
                            if (!rest.contains(form))
                                continue;
                            rest.remove(form);
                            printed << form;
                            if (at == now)
                                printsNow = true;
                            else
                                printsRows = true;
                        }
                    for (const QDateTime &at : values)
                        for (const QString &other : OtherForms(at))
                            if (rest.contains(other))
                                wrong << QString::fromStdString(label) + QStringLiteral(": prints ") + element.Text + QStringLiteral(" with the date ") + other;
                }
            const QString source = QString::fromUtf8(layout->Bytes());
            if (source.contains(QStringLiteral("Now()")) || source.contains(QStringLiteral("Date()"))) {
                EXPECT_TRUE(printsNow) << label << " does not print the day in the one form";
            }
            if (dates > 0 || printsRows) {
                dated << name;
                printed.removeDuplicates();
                withDates.append({name, document, printed, dates > 0});
            }
        }
    }
    wrong.removeDuplicates();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    // The templates that print dates of their rows: births, log-ons, liturgies.
    for (const char *name : {"ContactDetails.rtm", "Users.rtm", "MinistrySchedule.rtm", "MinistryScheduleL.rtm", "LiturgySheet.rtm",
                             "DidNotAttend.rtm", "rptMinisterScheduleP.rtm", "ScheduleStatistics.rtm"})
        EXPECT_TRUE(dated.contains(QLatin1String(name))) << name << " printed no date of its rows";

    // Every export of every dated report: the printed texts, and real dates in the spreadsheet.
    QTemporaryDir out;
    const QStringList sheetForms = {QorDateForm::SpreadsheetFormat(QorDateForm::Kind::Date), QorDateForm::SpreadsheetFormat(QorDateForm::Kind::Time),
                                    QorDateForm::SpreadsheetFormat(QorDateForm::Kind::DateTime),
                                    QorDateForm::SpreadsheetFormat(QorDateForm::Kind::LongDate)};
    const auto plain = [](QString text) { return text.simplified(); };
    for (const Dated &report : withDates) {
        const QString &name = report.Name;
        const ReportDocument &document = report.Document;
        const QStringList &texts = report.Texts;
        QString rtf = QString::fromLatin1(ReportExport::ToBytes(document, ReportExportKind::Rtf));
        // The RTF's escapes of letters beyond its code page, read back.
        static const QRegularExpression escaped(QStringLiteral("\\\\u(-?\\d+)\\?"));
        for (QRegularExpressionMatch m = escaped.match(rtf); m.hasMatch(); m = escaped.match(rtf))
            rtf.replace(m.capturedStart(), m.capturedLength(), QChar(ushort(m.captured(1).toShort())));
        const std::pair<const char *, QString> exports[] = {
            {"PDF", plain(kestrova::test::PdfPages(ReportExport::ToBytes(document, ReportExportKind::Pdf)).join(QLatin1Char(' ')))},
            {"text", plain(QString::fromUtf8(ReportExport::ToBytes(document, ReportExportKind::Text)))},
            {"HTML", plain(QString::fromUtf8(ReportExport::ToBytes(document, ReportExportKind::Html)))},
            {"RTF", plain(rtf)},
        };
        for (const auto &[kind, exported] : exports)
            for (const QString &shown : texts) {
                const QString wanted = QLatin1String(kind) == QLatin1String("HTML") ? shown.toHtmlEscaped() : shown;
                EXPECT_TRUE(exported.contains(plain(wanted))) << name.toStdString() << ": the " << kind << " lacks " << shown.toStdString();
            }
        const QString xlsx = out.filePath(name + QStringLiteral(".xlsx"));
        ReportExport::Write(document, ReportExportKind::Xlsx, xlsx);
        int sheetDates = 0;
        for (const kestrova::test::XlsxCell &cell : kestrova::test::XlsxCells(xlsx)) {
            if (cell.Type != QLatin1String("datetime") && cell.Type != QLatin1String("time") && cell.Type != QLatin1String("date"))
                continue;
            ++sheetDates;
            EXPECT_TRUE(sheetForms.contains(cell.Format)) << name.toStdString() << ": a date cell shows as " << cell.Format.toStdString();
        }
        if (report.Real) {
            EXPECT_GT(sheetDates, 0) << name.toStdString() << ": the spreadsheet holds no real date";
        }
    }
}
