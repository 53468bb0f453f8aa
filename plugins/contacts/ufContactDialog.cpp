#include "plugins/contacts/ufContactDialog.h"

#include "plugins/contacts/hcRvContactsController.h"
#include "ui/uWaitCursor.h"
#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/uDialogCaptions.h"
#include "plugins/contacts/uDateField.h"
#include "plugins/contacts/uDialogPicture.h"
#include "plugins/contacts/uAddressBlock.h"
#include "plugins/contacts/ufNameDlg.h"

#include "dataaccess/TDACDSDataTable.h"
#include "foundation/QorDateForm.h"
#include "foundation/uCommon.h"
#include "ui/PromptService.h"
#include "ui/TDATableModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Quorva;

namespace {

constexpr int KeyRole = Qt::UserRole;

} // namespace

TfContactDlg::TfContactDlg(TDAContacts &contacts, TRvContactsController &controller, QWidget *parent)
    : TfBaseDialog(parent), m_data(contacts), m_controller(controller), m_editor(contacts)
{
    setObjectName(QStringLiteral("TfContactDlg"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("pc"));
    layout->addWidget(m_pages);
    setCentralWidget(central);

    auto *general = new QWidget;
    auto *functions = new QWidget;
    auto *schedule = new QWidget;
    m_pages->addTab(general, QString());
    m_pages->addTab(functions, QString());
    m_pages->addTab(schedule, QString());
    BuildGeneralPage(general);
    BuildFunctionsPage(functions);
    BuildSchedulePage(schedule);

    m_acClose = new QAction(this);
    m_acClose->setObjectName(QStringLiteral("acClose"));
    m_acExit = new QAction(this);
    m_acExit->setObjectName(QStringLiteral("acExit"));
    m_acExit->setShortcut(QKeySequence(Qt::Key_Escape));
    m_acNew = new QAction(this);
    m_acNew->setObjectName(QStringLiteral("btnNewContactNormal"));
    m_acPrint = new QAction(this);
    m_acPrint->setObjectName(QStringLiteral("acPrint"));
    m_acHelp = new QAction(this);
    m_acHelp->setObjectName(QStringLiteral("acHelp"));
    m_acHelp->setShortcut(QKeySequence(Qt::Key_F1));
    auto *bar = addToolBar(QStringLiteral("main"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(m_acClose);
    bar->addAction(m_acNew);
    bar->addAction(m_acPrint);
    bar->addAction(m_acHelp);
    bar->addAction(m_acExit);
    m_fileMenu = menuBar()->addMenu(QString());
    m_fileMenu->setObjectName(QStringLiteral("mnuFile"));
    m_fileMenu->addActions({m_acNew, m_acPrint});
    m_fileMenu->addSeparator();
    m_fileMenu->addActions({m_acClose, m_acExit});
    m_helpMenu = menuBar()->addMenu(QString());
    m_helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    m_helpMenu->addAction(m_acHelp);
    connect(m_acClose, &QAction::triggered, this, [this] { Save(); });
    connect(m_acNew, &QAction::triggered, this, [this] { SaveAndStartNew(); });
    connect(m_acPrint, &QAction::triggered, this, [this] { PrintSchedule(); });
    connect(m_acHelp, &QAction::triggered, this,
            [this] { m_controller.ShowHelp(TContactRules::HelpTopic(m_pages->currentIndex())); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    connect(m_acExit, &QAction::triggered, this, [this] { SetModalResult(TModalResult::Cancel); });
    resize(760, 600);
}

TfContactDlg::~TfContactDlg() = default;

QString TfContactDlg::Text(int number) const
{
    return m_controller.GetText(number);
}

// ---- building ----

void TfContactDlg::BuildGeneralPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    auto *form = new QFormLayout;
    m_fullName = new QLineEdit;
    m_fullName->setObjectName(QStringLiteral("edFullname"));
    auto *nameButton = new QPushButton;
    nameButton->setObjectName(QStringLiteral("btnName"));
    nameButton->setProperty("textNumber", 1315);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_fullName);
    nameRow->addWidget(nameButton);
    form->addRow(Caption(m_labels, 1316), nameRow);

    m_address = new TAddressBlock({QStringLiteral("Street"), QStringLiteral("city"), QStringLiteral("zip"), QStringLiteral("state"),
                                   {TContactRules::PhoneField(1), TContactRules::PhoneField(2), TContactRules::PhoneField(3),
                                    TContactRules::PhoneField(4)},
                                   {TContactRules::EmailField(1), TContactRules::EmailField(2), TContactRules::EmailField(3)}},
                                  this, m_labels);
    m_address->Read = [this](const QString &field) { return m_editor.Field(field); };
    m_address->Write = [this](const QString &field, const QVariant &value) {
        QorGuarded(&m_controller, QStringLiteral("SetField"), [&] { m_editor.SetField(field, value); });
    };
    m_address->AddRows(form);
    m_born = new TDateField;
    m_born->Edit()->setObjectName(QStringLiteral("dtDOB"));
    form->addRow(Caption(m_labels, 1324), m_born);
    m_comments = new QPlainTextEdit;
    m_comments->setObjectName(QStringLiteral("mComments"));
    m_comments->setMaximumHeight(70);
    form->addRow(Caption(m_labels, 1323), m_comments);
    m_reminder = new QCheckBox;
    m_reminder->setObjectName(QStringLiteral("chkReminder"));
    m_reminder->setProperty("textNumber", 1340);
    form->addRow(QString(), m_reminder);
    grid->addLayout(form, 0, 0);

    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("imgContact"));
    m_picture->setFixedSize(120, 150);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    auto *pictureButton = new QPushButton;
    pictureButton->setObjectName(QStringLiteral("btnPicture"));
    pictureButton->setProperty("textNumber", 1325);
    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(m_picture);
    pictureColumn->addWidget(pictureButton);
    pictureColumn->addStretch();
    grid->addLayout(pictureColumn, 0, 1);

    m_options = new QTabWidget;
    m_options->setObjectName(QStringLiteral("pcOptions"));
    auto *availability = new QWidget;
    auto *availabilityLayout = new QGridLayout(availability);
    m_calendar = new QCalendarWidget;
    m_calendar->setObjectName(QStringLiteral("DNAvail"));
    // A day typed into the calendar is read whole, as in every date field.
    TypedCalendar::Attach(m_calendar, Text(1341),
                          Text(1448) + QorDateForm::Date(QDate(1975, 3, 15)));
    m_days = new QListWidget;
    m_days->setObjectName(QStringLiteral("lstDays"));
    auto *away = new QPushButton;
    away->setObjectName(QStringLiteral("btnUnAvailiable"));
    away->setProperty("textNumber", 1344);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("btnAvailiable"));
    back->setProperty("textNumber", 1343);
    // A click on either leaves the keys with the calendar, so Shift and the arrows go on from the
    // days just marked; Tab still reaches them.
    away->setFocusPolicy(Qt::TabFocus);
    back->setFocusPolicy(Qt::TabFocus);
    availabilityLayout->addWidget(m_calendar, 0, 0, 3, 1);
    availabilityLayout->addWidget(away, 0, 1);
    availabilityLayout->addWidget(back, 1, 1);
    availabilityLayout->addWidget(m_days, 2, 1);
    availabilityLayout->addWidget(Caption(m_labels, 1345), 3, 0, 1, 2);
    m_options->addTab(availability, QString());

    auto *rules = new QWidget;
    auto *rulesLayout = new QGridLayout(rules);
    for (int type = 0; type < TContactRules::RuleTypeCount; ++type) {
        auto *text = new QLineEdit;
        text->setReadOnly(true);
        text->setObjectName(QStringLiteral("vgRule%1").arg(type));
        auto *pick = new QPushButton(QStringLiteral("..."));
        pick->setObjectName(QStringLiteral("btnPickRule%1").arg(type));
        auto *clear = new QPushButton(QStringLiteral("X"));
        clear->setObjectName(QStringLiteral("btnClearRule%1").arg(type));
        rulesLayout->addWidget(Caption(m_labels, 1350 + type), type, 0);
        rulesLayout->addWidget(text, type, 1);
        rulesLayout->addWidget(pick, type, 2);
        rulesLayout->addWidget(clear, type, 3);
        m_rules << text;
        connect(pick, &QPushButton::clicked, this, [this, type] { PickRule(type); });
        connect(clear, &QPushButton::clicked, this, [this, type] { ClearRule(type); });
    }
    rulesLayout->addWidget(Caption(m_labels, 1355), TContactRules::RuleTypeCount, 0, 1, 4);
    rulesLayout->setRowStretch(TContactRules::RuleTypeCount + 1, 1);
    m_options->addTab(rules, QString());
    grid->addWidget(m_options, 1, 0, 1, 2);

    connect(m_fullName, &QLineEdit::textEdited, this, [this] {
        m_editor.NameTyped();
        UpdateActions();
    });
    connect(m_fullName, &QLineEdit::editingFinished, this, [this] { FinishName(); });
    connect(nameButton, &QPushButton::clicked, this, [this] { OpenNameDialog(); });
    connect(m_comments, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_busy)
            m_editor.SetField(QStringLiteral("Comments"), m_comments->toPlainText());
    });
    m_born->Changed = [this](const std::optional<QDate> &date) {
        if (!m_busy)
            m_editor.SetField(QStringLiteral("DateOfBirth"), date ? QVariant(QDateTime(*date, QTime(0, 0))) : QVariant());
    };
    m_born->Refused = [this](const QString &text) {
        ShowMessage(this, QMessageBox::Warning, windowTitle(),
                    Text(1447) + text + QStringLiteral("\n") + Text(1448) +
                        QorDateForm::Date(QDate(1975, 3, 15)));
        m_born->Edit()->setFocus();
    };
    connect(m_reminder, &QCheckBox::clicked, this, [this](bool on) { m_editor.SetField(QStringLiteral("FlagContact"), on); });
    connect(pictureButton, &QPushButton::clicked, this, [this] { LoadPicture(); });
    new TPictureClick(m_picture, [this] { LoadPicture(); });
    connect(away, &QPushButton::clicked, this, [this] { MarkDay(true); });
    // A click or an arrow key picks one day; with Shift held, every day from the last one picked.
    const auto pick = [this](const QDate &day) {
        if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && m_anchor.isValid())
            SelectDays(m_anchor, day);
        else
            SelectDays(day, day);
    };
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this, pick] { pick(m_calendar->selectedDate()); });
    // A click on the day already shown as picked changes no selection.
    connect(m_calendar, &QCalendarWidget::clicked, this, pick);
    connect(back, &QPushButton::clicked, this, [this] { MarkDay(false); });
}

void TfContactDlg::BuildFunctionsPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    m_functions = new QListWidget;
    m_functions->setObjectName(QStringLiteral("lstChkFunctions"));
    m_liturgies = new QListWidget;
    m_liturgies->setObjectName(QStringLiteral("lstchkLiturgies"));
    m_frequencies = new QListWidget;
    m_frequencies->setObjectName(QStringLiteral("lstChkFrequecy"));
    m_allLiturgies = new QCheckBox;
    m_allLiturgies->setObjectName(QStringLiteral("chkAllLiturgies"));
    m_allLiturgies->setProperty("textNumber", 1370);
    m_allFrequencies = new QCheckBox;
    m_allFrequencies->setObjectName(QStringLiteral("chkAllFrequencies"));
    m_allFrequencies->setProperty("textNumber", 1371);
    m_needed = new QCheckBox;
    m_needed->setObjectName(QStringLiteral("chkNeeded"));
    m_needed->setProperty("textNumber", 1365);
    grid->addWidget(Caption(m_labels, 1357), 0, 0);
    grid->addWidget(Caption(m_labels, 1368), 0, 1);
    grid->addWidget(Caption(m_labels, 1369), 0, 2);
    grid->addWidget(m_functions, 1, 0, 3, 1);
    grid->addWidget(m_allLiturgies, 1, 1);
    grid->addWidget(m_liturgies, 2, 1);
    grid->addWidget(m_allFrequencies, 1, 2);
    grid->addWidget(m_frequencies, 2, 2);
    grid->addWidget(m_needed, 3, 1, 1, 2);
    const std::pair<const char *, QListWidget *> inverts[] = {
        {"btnInverseFunctions", m_functions}, {"btnInverseLiturgy", m_liturgies}, {"btnInverseFrequency", m_frequencies}};
    for (int column = 0; column < 3; ++column) {
        auto *button = new QPushButton;
        button->setObjectName(QLatin1String(inverts[column].first));
        button->setProperty("textNumber", 1376);
        grid->addWidget(button, 4, column, Qt::AlignLeft);
        QListWidget *list = inverts[column].second;
        connect(button, &QPushButton::clicked, this, [this, list] { Invert(list); });
    }

    connect(m_functions, &QListWidget::currentItemChanged, this, [this] { UpdatePreferenceControls(); });
    connect(m_functions, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { FunctionChanged(item); });
    connect(m_liturgies, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { LiturgyChanged(item); });
    connect(m_frequencies, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { FrequencyChanged(item); });
    connect(m_allLiturgies, &QCheckBox::clicked, this, [this](bool on) { AllLiturgiesClicked(on); });
    connect(m_allFrequencies, &QCheckBox::clicked, this, [this](bool on) { AllFrequenciesClicked(on); });
    connect(m_needed, &QCheckBox::clicked, this, [this](bool on) {
        if (m_busy || SelectedFunction().isEmpty())
            return;
        QorGuarded(&m_controller, QStringLiteral("chkNeeded"), [&] { m_editor.SetCanFillIn(SelectedFunction(), on); });
    });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 1 || m_functions->currentItem())
            return;
        for (int i = 0; i < m_functions->count(); ++i)
            if (m_functions->item(i)->checkState() == Qt::Checked) {
                m_functions->setCurrentRow(i);
                return;
            }
        if (m_functions->count() > 0)
            m_functions->setCurrentRow(0);
    });
}

void TfContactDlg::BuildSchedulePage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    m_schedule = new QTableView;
    m_schedule->setObjectName(QStringLiteral("grdAtt"));
    m_scheduleModel = new TDATableModel(&m_data.DAMinisterSchedule(), this);
    m_scheduleModel->SetReadOnly(true);
    m_schedule->setModel(m_scheduleModel);
    TRvContactsController::StyleGrid(m_schedule);
    layout->addWidget(m_schedule);
}

void TfContactDlg::SetTexts()
{
    m_pages->setTabText(0, Text(1326));
    m_pages->setTabText(1, Text(1327));
    m_options->setTabText(0, Text(1341));
    m_options->setTabText(1, Text(1342));
    for (QLabel *label : m_labels)
        label->setText(Text(label->property("textNumber").toInt()));
    for (QWidget *widget : findChildren<QWidget *>())
        if (widget->property("textNumber").isValid()) {
            const QString text = Text(widget->property("textNumber").toInt());
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                button->setText(text);
        }
    m_address->SetChoices({Text(1317), Text(1318), Text(1319), Text(1331)}, {Text(1320), Text(1321), Text(1322)});
    m_acClose->setText(Text(1302));
    m_acExit->setText(Text(203));
    m_acNew->setText(Text(1301));
    m_acPrint->setText(Text(1303));
    m_acHelp->setText(Text(1304));
    m_fileMenu->setTitle(Text(1201));
    m_helpMenu->setTitle(Text(1205));
    m_editor.SetTitleList(Text(1721));
    m_editor.SetSuffixList(Text(1722));
    m_scheduleModel->SetColumns({QStringLiteral("StartDateTime"), QStringLiteral("LiturgyTemplateName"),
                                 QStringLiteral("MinistryFunctionName"), QStringLiteral("MemberNotAttended")});
    m_scheduleModel->SetCaption(QStringLiteral("StartDateTime"), Text(1380));
    m_scheduleModel->SetCaption(QStringLiteral("LiturgyTemplateName"), Text(1381));
    m_scheduleModel->SetCaption(QStringLiteral("MinistryFunctionName"), Text(1382));
    m_scheduleModel->SetCaption(QStringLiteral("MemberNotAttended"), Text(1383));
}

// ---- loading ----

void TfContactDlg::Load(const QString &key, bool isNew)
{
    SetTexts();
    m_editor.SetContact(key);
    m_showNameDialog = false;
    LoadFields();
    const QString name = (m_editor.Field(QStringLiteral("FirstName")).toString() + QLatin1Char(' ') +
                          m_editor.Field(QStringLiteral("LastName")).toString()).trimmed();
    setWindowTitle(isNew ? Text(1301) : Text(1401) + name);
    m_pages->setTabText(2, name + Text(1329));
    m_selectedDays.clear();
    m_anchor = QDate();
    SetStatusText(QString());
    if (!isNew) {
        TDACDSDataTable &d = m_data.DAContactDetails();
        SetStatusText(LastChangedText([this](int n) { return Text(n); }, d.AsString(QStringLiteral("Modifiedby")),
                                      d.Value(QStringLiteral("ModifiedDateTime")).toDateTime()));
    }
    RefreshDays();
    RefreshRules();
    FillFunctions();
    m_pages->setCurrentIndex(0);
    m_options->setCurrentIndex(0);
    UpdateActions();
}

void TfContactDlg::LoadFields()
{
    m_busy = true;
    m_fullName->setText(m_editor.FullName());
    m_address->SetSizes(m_data.DAContactDetails());
    m_address->ChoosePhone(1);
    m_address->ChooseEmail(1);
    m_address->Load();
    const QVariant born = m_editor.Field(QStringLiteral("DateOfBirth"));
    m_born->SetDate(born.isNull() ? std::nullopt : std::optional<QDate>(born.toDateTime().date()));
    m_comments->setPlainText(m_editor.Field(QStringLiteral("Comments")).toString());
    m_reminder->setChecked(m_editor.Field(QStringLiteral("FlagContact")).toBool());
    const QImage picture = QImage::fromData(m_editor.Field(QStringLiteral("ContactPicture")).toByteArray());
    m_picture->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    m_picture->setText(picture.isNull() ? Text(1325) : QString());
    m_busy = false;
}

// ---- names ----

void TfContactDlg::FinishName()
{
    QorGuarded(&m_controller, QStringLiteral("SaveFullname"), [&] {
        if (!m_editor.NameChanged())
            return;
        const bool incomplete = m_editor.FinishName(m_fullName->text());
        setWindowTitle(Text(1402) + m_fullName->text());
        m_pages->setTabText(2, m_fullName->text() + Text(1329));
        if (incomplete && m_showNameDialog)
            OpenNameDialog();
    });
}

void TfContactDlg::OpenNameDialog()
{
    QorGuarded(&m_controller, QStringLiteral("btnNameClick"), [&] {
        TfNameDlg dialog([this](int n) { return Text(n); }, this);
        dialog.SetLists(Text(1721), Text(1722));
        dialog.SetParts(m_editor.Field(QStringLiteral("Title")).toString(), m_editor.Field(QStringLiteral("FirstName")).toString(),
                        m_editor.Field(QStringLiteral("MiddleName")).toString(), m_editor.Field(QStringLiteral("LastName")).toString(),
                        m_editor.Field(QStringLiteral("Suffix")).toString());
        dialog.chkShow()->setChecked(m_showNameDialog);
        connect(&dialog, &TfDlgPopUp::helpRequested, this,
                [this] { m_controller.ShowHelp(TContactRules::HelpTopic(0)); });
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_showNameDialog = dialog.chkShow()->isChecked();
        m_fullName->setText(m_editor.StoreNameParts(dialog.Title(), dialog.FirstName(), dialog.MiddleName(), dialog.LastName(),
                                                    dialog.Suffix()));
        UpdateActions();
    });
}

void TfContactDlg::LoadPicture()
{
    QorGuarded(&m_controller, QStringLiteral("imgContactClick"), [&] {
        const auto picture = ChoosePicture ? ChoosePicture() : ChoosePictureAsJpeg(this, Text(1325));
        if (!picture)
            return;
        // Shown only once it is stored in the contact.
        m_editor.SetField(QStringLiteral("ContactPicture"), picture->second);
        m_picture->setPixmap(QPixmap::fromImage(picture->first));
        m_picture->setText(QString());
    }, [&](const std::exception &e) {
        ShowMessage(this, QMessageBox::Warning, windowTitle(), Text(1449) + QString::fromUtf8(e.what()));
    });
}

// ---- availability ----

void TfContactDlg::RefreshDays()
{
    QorGuarded(&m_controller, QStringLiteral("RefreshDataStorage"), [&] {
        m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat free;
        free.setForeground(Qt::blue);
        QTextCharFormat away;
        away.setForeground(Qt::red);
        away.setFontWeight(QFont::Bold);
        for (int d = 1; d <= 7; ++d)
            m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(d), free);
        m_days->clear();
        for (const QDate &day : m_editor.UnavailableDays()) {
            m_calendar->setDateTextFormat(day, away);
            m_days->addItem(QorDateForm::Date(day));
        }
        // The days picked together, marked all at once by the buttons.
        for (const QDate &day : m_selectedDays) {
            QTextCharFormat picked = m_calendar->dateTextFormat(day);
            picked.setBackground(palette().color(QPalette::Highlight).lighter(160));
            m_calendar->setDateTextFormat(day, picked);
        }
    });
}

QList<QDate> TfContactDlg::SelectedDays() const
{
    return m_selectedDays.isEmpty() ? QList<QDate>{m_calendar->selectedDate()} : m_selectedDays;
}

void TfContactDlg::SelectDays(const QDate &from, const QDate &to)
{
    m_anchor = from;
    m_selectedDays.clear();
    const QDate last = qMax(from, to);
    for (QDate day = qMin(from, to); day.isValid() && day <= last; day = day.addDays(1))
        m_selectedDays << day;
    const QSignalBlocker quiet(m_calendar);
    m_calendar->setSelectedDate(to);
    RefreshDays();
}

void TfContactDlg::MarkDay(bool unavailable)
{
    const QString location = unavailable ? QStringLiteral("AvailStorageEventInserted") : QStringLiteral("AvailStorageEventDeleted");
    QorGuarded(&m_controller, location, [&] {
        const QList<QDate> days = SelectedDays();
        if (unavailable)
            m_editor.MarkUnavailable(days);
        else
            m_editor.MarkAvailable(days);
        RefreshDays();
    });
}

// ---- rules ----

void TfContactDlg::RefreshRules()
{
    QorGuarded(&m_controller, QStringLiteral("RefreshServingRule"), [&] {
        for (int type = 0; type < TContactRules::RuleTypeCount; ++type)
            m_rules[type]->setText(m_editor.RuleText(type));
    });
}

void TfContactDlg::PickRule(int type)
{
    QorGuarded(&m_controller, QStringLiteral("EditRule"), [&] {
        TWaitCursor busy;
        const TSearchObjectList members = m_editor.RuleMembers(type);
        const TSearchObjectList self{TDAContacts::ContactSearchItem(m_editor.Key(), QString(), QString(), QString())};
        std::unique_ptr<TSearchObjectList> picked;
        if (!m_controller.PerformSearch(1, Text(6200), 0, true, &members, &self, picked) || !picked)
            return;
        m_editor.SetRule(type, *picked);
        RefreshRules();
    });
}

void TfContactDlg::ClearRule(int type)
{
    QorGuarded(&m_controller, QStringLiteral("ClearRule"), [&] {
        m_editor.ClearRule(type);
        RefreshRules();
    });
}

// ---- functions ----

void TfContactDlg::FillFunctions()
{
    m_busy = true;
    QorGuarded(&m_controller, QStringLiteral("FillFunctions"), [&] {
        m_functions->clear();
        TDACDSDataTable &functions = m_data.MinistryFunctions();
        if (!functions.GetActive())
            functions.Open();
        for (int row = 0; row < functions.GetRecordCount(); ++row) {
            const QString key = functions.ValueAt(row, functions.FieldIndex(QStringLiteral("PK_MinistryFunctionID"))).toString();
            auto *item = new QListWidgetItem(functions.ValueAt(row, functions.FieldIndex(QStringLiteral("MinistryFunctionName"))).toString());
            item->setData(KeyRole, key);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_editor.FunctionChecked(key) ? Qt::Checked : Qt::Unchecked);
            m_functions->addItem(item);
        }
        m_liturgies->clear();
        TDACDSDataTable &locations = m_data.Locations();
        locations.Close();
        locations.Open();
        const bool severalPlaces = locations.GetRecordCount() > 1;
        TDACDSDataTable &liturgies = m_data.LiturgyTemplates();
        liturgies.Close();
        liturgies.Open();
        liturgies.Sort(QStringLiteral("LiturgyIndex"));
        for (int row = 0; row < liturgies.GetRecordCount(); ++row) {
            QString text = liturgies.ValueAt(row, liturgies.FieldIndex(QStringLiteral("LiturgyTemplateName"))).toString();
            const QString place = liturgies.ValueAt(row, liturgies.FieldIndex(QStringLiteral("F_LocationID"))).toString();
            auto *item = new QListWidgetItem;
            for (int l = 0; l < locations.GetRecordCount(); ++l)
                if (locations.ValueAt(l, locations.FieldIndex(QStringLiteral("PK_LocationID"))).toString().compare(place, Qt::CaseInsensitive) == 0) {
                    const QString name = locations.ValueAt(l, locations.FieldIndex(QStringLiteral("LocationName"))).toString();
                    item->setToolTip(Text(1346) + name);
                    if (severalPlaces)
                        text += QStringLiteral(" (") + name + QLatin1Char(')');
                }
            item->setText(text);
            item->setData(KeyRole, liturgies.ValueAt(row, liturgies.FieldIndex(QStringLiteral("PK_LiturgyTemplateID"))));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            m_liturgies->addItem(item);
        }
        m_frequencies->clear();
        TDACDSDataTable &frequencies = m_data.DAServingFrequency();
        if (!frequencies.GetActive())
            frequencies.Open();
        frequencies.Sort(QStringLiteral("ServingFreqencyAsInteger"));
        for (int row = 0; row < frequencies.GetRecordCount(); ++row) {
            auto *item = new QListWidgetItem(frequencies.ValueAt(row, frequencies.FieldIndex(QStringLiteral("ServingFrequencyDescription"))).toString());
            item->setData(KeyRole, frequencies.ValueAt(row, frequencies.FieldIndex(QStringLiteral("PK_ServingFrequencyID"))));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            m_frequencies->addItem(item);
        }
    });
    m_busy = false;
    UpdatePreferenceControls();
}

QString TfContactDlg::SelectedFunction() const
{
    const QListWidgetItem *item = m_functions->currentItem();
    return item ? item->data(KeyRole).toString() : QString();
}

void TfContactDlg::UpdatePreferenceControls()
{
    const bool wasBusy = m_busy;
    m_busy = true;
    QorGuarded(&m_controller, QStringLiteral("EnableServingControls"), [&] {
        const QString function = SelectedFunction();
        const bool on = !function.isEmpty() && m_editor.FunctionChecked(function);
        for (QWidget *w : std::initializer_list<QWidget *>{m_liturgies, m_frequencies, m_allLiturgies, m_allFrequencies, m_needed})
            w->setEnabled(on);
        const QStringList liturgies = on ? m_editor.Liturgies(function) : QStringList();
        const QStringList frequencies = on ? m_editor.Frequencies(function) : QStringList();
        for (int i = 0; i < m_liturgies->count(); ++i)
            m_liturgies->item(i)->setCheckState(liturgies.contains(m_liturgies->item(i)->data(KeyRole).toString(), Qt::CaseInsensitive)
                                                    ? Qt::Checked : Qt::Unchecked);
        for (int i = 0; i < m_frequencies->count(); ++i)
            m_frequencies->item(i)->setCheckState(
                frequencies.contains(m_frequencies->item(i)->data(KeyRole).toString(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
        // No chosen liturgy means every liturgy.
        m_allLiturgies->setChecked(on && liturgies.isEmpty());
        m_allFrequencies->setChecked(on && frequencies.isEmpty());
        m_needed->setChecked(on && m_editor.CanFillIn(function));
    });
    m_busy = wasBusy;
}

void TfContactDlg::Invert(QListWidget *list)
{
    // The states as they were, since each change may reload the lists that depend on it.
    QList<bool> checked;
    for (int i = 0; i < list->count(); ++i)
        checked << (list->item(i)->checkState() == Qt::Checked);
    for (int i = 0; i < list->count() && i < checked.size(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsEnabled)
            list->item(i)->setCheckState(checked[i] ? Qt::Unchecked : Qt::Checked);
}

void TfContactDlg::FunctionChanged(QListWidgetItem *item)
{
    if (m_busy || !item)
        return;
    const bool checking = item->checkState() == Qt::Checked;
    QorGuarded(&m_controller, checking ? QStringLiteral("InsertMinistryFunction") : QStringLiteral("RemoveMinistryFunction"), [&] {
        const QString function = item->data(KeyRole).toString();
        if (checking)
            m_editor.CheckFunction(function);
        else
            m_editor.UncheckFunction(function);
    });
    m_functions->setCurrentItem(item);
    UpdatePreferenceControls();
}

void TfContactDlg::LiturgyChanged(QListWidgetItem *item)
{
    if (m_busy || !item)
        return;
    QorGuarded(&m_controller, QStringLiteral("lstchkLiturgiesClickCheck"), [&] {
        m_editor.SetLiturgy(SelectedFunction(), item->data(KeyRole).toString(), item->checkState() == Qt::Checked);
    });
    UpdatePreferenceControls();
}

void TfContactDlg::FrequencyChanged(QListWidgetItem *item)
{
    if (m_busy || !item)
        return;
    QorGuarded(&m_controller, QStringLiteral("lstChkFrequecyClickCheck"), [&] {
        m_editor.SetFrequency(SelectedFunction(), item->data(KeyRole).toString(), item->checkState() == Qt::Checked);
    });
    UpdatePreferenceControls();
}

void TfContactDlg::AllLiturgiesClicked(bool checked)
{
    QorGuarded(&m_controller, QStringLiteral("acEnableLiturgyExecute"), [&] {
        if (checked)
            m_editor.ChooseAllLiturgies(SelectedFunction());
    });
    // Unchecking it alone means nothing; the box shows whether a liturgy is chosen.
    UpdatePreferenceControls();
}

void TfContactDlg::AllFrequenciesClicked(bool checked)
{
    QorGuarded(&m_controller, QStringLiteral("acEnableFrequencyExecute"), [&] {
        if (checked)
            m_editor.ChooseAllFrequencies(SelectedFunction());
    });
    UpdatePreferenceControls();
}

void TfContactDlg::UpdateActions()
{
    m_acClose->setEnabled(TContactRules::OkEnabled(m_fullName->text()));
    m_acNew->setEnabled(m_acClose->isEnabled());
    m_acPrint->setVisible(TContactRules::PrintVisible(m_pages->currentIndex()));
    m_acPrint->setEnabled(TContactRules::PrintEnabled(m_data.DAMinisterSchedule().GetRecordCount()));
}

// The host's report chooser offers preview and printer for the contact's schedule.
void TfContactDlg::PrintSchedule()
{
    QorGuarded(&m_controller, QStringLiteral("acPrintExecute"), [&] {
        const QStringList selection = m_editor.ScheduleSelection();
        m_controller.ShowReportDlg(TContactRules::ScheduleReportCategory, &selection, m_data.DAMinisterSchedule().GetRecordCount(),
                                   nullptr, 0, QString(), QString(), QString(), QString());
    });
}

// ---- closing ----

bool TfContactDlg::Checked()
{
    // A name or a date still being typed is taken, not dropped.
    FinishName();
    if (!TContactRules::OkEnabled(m_fullName->text())) {
        ShowMessage(this, QMessageBox::Warning, Text(1440), Text(1453));
        m_pages->setCurrentIndex(0);
        m_fullName->setFocus();
        return false;
    }
    // A date that is refused keeps the dialog open; the field says why.
    return m_born->Commit();
}

bool TfContactDlg::Save()
{
    if (!Checked())
        return false;
    SetModalResult(TModalResult::Ok);
    return true;
}

void TfContactDlg::SaveAndStartNew()
{
    // A save that did not land was told and leaves the contact as typed.
    if (!Checked() || !m_data.SaveDialogContact())
        return;
    QorGuarded(
        &m_controller, QStringLiteral("btnNewContactNormalClick"),
        [&] {
            Load(m_data.StartNewContact(), true);
            m_fullName->setFocus();
        },
        // The contact is saved; only the blank one could not be readied.
        [&](const std::exception &e) { ShowMessage(this, QMessageBox::Warning, windowTitle(), QString::fromUtf8(e.what())); });
}

bool TfContactDlg::UnsavedChanges() const
{
    return m_editor.HasChanges();
}

TfBaseDialog::TSaveQuestion TfContactDlg::SaveQuestion() const
{
    return {Text(1440), Text(1441)};
}

bool TfContactDlg::SaveOnClose()
{
    return Save();
}
