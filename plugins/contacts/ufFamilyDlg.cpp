#include "plugins/contacts/ufFamilyDlg.h"

#include "plugins/contacts/hcRvContactsController.h"
#include "ui/uWaitCursor.h"
#include "plugins/contacts/uContactsViewRules.h"
#include "plugins/contacts/uDAContacts.h"
#include "plugins/contacts/uDialogCaptions.h"
#include "plugins/contacts/uDialogPicture.h"
#include "plugins/contacts/uAddressBlock.h"

#include "client/api/ClientSqlFragments.h"
#include "dataaccess/TDACDSDataTable.h"
#include "ui/PromptService.h"
#include "ui/TDATableModel.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Quorva;

TfFamilyDlg::TfFamilyDlg(TDAContacts &contacts, TRvContactsController &controller, QWidget *parent)
    : TfBaseDialog(parent), m_data(contacts), m_controller(controller), m_editor(contacts)
{
    setObjectName(QStringLiteral("TfFamilyDlg"));
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    auto *form = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("edFullName"));
    form->addRow(Caption(m_labels, 5012), m_name);
    m_address = new TAddressBlock({QStringLiteral("FamilyStreet"), QStringLiteral("FamilyCity"), QStringLiteral("FamilyZip"),
                                   QStringLiteral("FamilyState"), {QStringLiteral("FamilyPhone1"), QStringLiteral("FamilyPhone2")},
                                   {QStringLiteral("FamilyEmail1"), QStringLiteral("FamilyEmail2")}},
                                  this, m_labels);
    m_address->Read = [this](const QString &field) { return m_editor.Field(field); };
    m_address->Write = [this](const QString &field, const QVariant &value) {
        QorGuarded(&m_controller, QStringLiteral("SetField"), [&] { m_editor.SetField(field, value); });
    };
    m_address->AddRows(form);
    m_comments = new QPlainTextEdit;
    m_comments->setObjectName(QStringLiteral("mComments"));
    form->addRow(Caption(m_labels, 1323), m_comments);
    columns->addLayout(form, 1);

    auto *right = new QVBoxLayout;
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("imgContact"));
    m_picture->setFixedSize(120, 120);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    auto *pictureButton = new QPushButton;
    pictureButton->setProperty("textNumber", 1325);
    right->addWidget(m_picture);
    right->addWidget(pictureButton);
    m_members = new QTableView;
    m_members->setObjectName(QStringLiteral("grdTblView"));
    m_model = new TDATableModel(&m_data.DAContactList(), this);
    m_model->SetReadOnly(true);
    m_members->setModel(m_model);
    TRvContactsController::StyleGrid(m_members);
    m_members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(m_members, 1);
    columns->addLayout(right, 2);
    setCentralWidget(central);

    auto action = [this](const char *name) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_acClose = action("acClose");
    m_acExit = action("acExit");
    m_acExit->setShortcut(QKeySequence(Qt::Key_Escape));
    m_acAddmember = action("acAddmember");
    m_acRemoveMember = action("acRemoveMember");
    m_acCopy = action("acCopy");
    m_acEditContact = action("acEditContact");
    m_acHelp = action("acHelp");
    m_acHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_acPrint = action("acPrint");
    m_acPrint->setShortcut(QKeySequence::Print);
    auto *bar = addToolBar(QStringLiteral("main"));
    bar->setMovable(false);
    for (QAction *a : {m_acClose, m_acExit, m_acAddmember, m_acRemoveMember, m_acCopy, m_acEditContact, m_acPrint, m_acHelp})
        bar->addAction(a);
    connect(m_acPrint, &QAction::triggered, this, [this] { Print(); });
    connect(m_acHelp, &QAction::triggered, this, [this] { m_controller.ShowHelp(TFamilyRules::HelpTopic); });

    connect(m_acClose, &QAction::triggered, this, [this] { Save(); });
    connect(m_acExit, &QAction::triggered, this, [this] { SetModalResult(TModalResult::Cancel); });
    connect(m_acAddmember, &QAction::triggered, this, [this] { AddMembers(); });
    connect(m_acRemoveMember, &QAction::triggered, this, [this] {
        QorGuarded(&m_controller, QStringLiteral("acRemoveMemberExecute"), [&] {
            const QModelIndex current = m_members->currentIndex();
            if (current.isValid())
                m_data.DAContactList().SetRecNo(current.row());
            m_editor.RemoveCurrentMember();
        });
        UpdateActions();
    });
    connect(m_acCopy, &QAction::triggered, this, [this] {
        QorGuarded(&m_controller, QStringLiteral("acCopyExecute"), [&] {
            const QModelIndex current = m_members->currentIndex();
            if (current.isValid())
                m_data.DAContactList().SetRecNo(current.row());
            m_editor.CopyAddressFromCurrentMember();
            LoadFields();
        });
    });
    connect(m_acEditContact, &QAction::triggered, this, [this] { EditMember(); });
    connect(m_members, &QTableView::doubleClicked, this, [this] {
        if (m_acEditContact->isEnabled())
            EditMember();
    });
    connect(m_members->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_editor.SetField(QStringLiteral("FamilyName"), text);
        UpdateActions();
    });
    connect(m_comments, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_editor.SetField(QStringLiteral("FamilyComments"), m_comments->toPlainText());
    });
    connect(pictureButton, &QPushButton::clicked, this, [this] { LoadPicture(); });
    new TPictureClick(m_picture, [this] { LoadPicture(); });
    resize(820, 480);
}

TfFamilyDlg::~TfFamilyDlg() = default;

QString TfFamilyDlg::Text(int number) const
{
    return m_controller.GetText(number);
}

void TfFamilyDlg::Prepare(int mode)
{
    m_mode = mode;
    setWindowTitle(Text(mode != 0 ? 5010 : 5011));
    for (QLabel *label : m_labels)
        label->setText(Text(label->property("textNumber").toInt()));
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->property("textNumber").isValid())
            button->setText(Text(button->property("textNumber").toInt()));
    m_address->SetChoices({Text(1317), Text(1318)}, {Text(1320), Text(1321)});
    m_address->SetSizes(m_data.DAFamilyDetails());
    m_acExit->setText(Text(203));
    m_acClose->setText(Text(1302));
    m_acAddmember->setText(Text(1110));
    m_acRemoveMember->setText(Text(1111));
    m_acCopy->setText(Text(1113));
    m_acEditContact->setText(Text(1450));
    m_acHelp->setText(Text(202));
    m_acPrint->setText(Text(1303));
    m_model->SetColumns({QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("Street"), QStringLiteral("Zip"),
                         QStringLiteral("City"), QStringLiteral("State")});
    m_model->SetCaption(QStringLiteral("FirstName"), Text(1252));
    m_model->SetCaption(QStringLiteral("LastName"), Text(1254));
    m_model->SetCaption(QStringLiteral("Street"), Text(1255));
    m_model->SetCaption(QStringLiteral("Zip"), Text(1270));
    m_model->SetCaption(QStringLiteral("City"), Text(1268));
    m_model->SetCaption(QStringLiteral("State"), Text(1269));
    m_data.DAContactList().Sort(QStringLiteral("LastName"));
    // A new family shows its stamps too: who made it and when.
    SetStatusText(LastChangedText([this](int n) { return Text(n); }, m_editor.Field(QStringLiteral("Modifiedby")).toString(),
                                  m_editor.Field(QStringLiteral("ModifiedDateTime")).toDateTime()));
    LoadFields();
    m_name->setFocus();
    UpdateActions();
}

void TfFamilyDlg::LoadFields()
{
    m_loading = true;
    m_name->setText(m_editor.Field(QStringLiteral("FamilyName")).toString());
    m_address->Load();
    m_comments->setPlainText(m_editor.Field(QStringLiteral("FamilyComments")).toString());
    const QImage picture = QImage::fromData(m_editor.Field(QStringLiteral("FamilyPicture")).toByteArray());
    m_picture->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    m_picture->setText(picture.isNull() ? Text(1325) : QString());
    m_loading = false;
}

void TfFamilyDlg::AddMembers()
{
    QorGuarded(&m_controller, QStringLiteral("acAddmemberExecute"), [&] {
        const TSearchObjectList members = m_editor.Members();
        std::unique_ptr<TSearchObjectList> picked;
        if (!m_controller.PerformSearch(1, Text(2200), 0, true, &members, nullptr, picked) || !picked)
            return;
        m_editor.SetMembers(*picked);
        if (m_model->rowCount() > 0)
            m_members->setCurrentIndex(m_model->index(0, 0));
    });
    UpdateActions();
}

void TfFamilyDlg::EditMember()
{
    QorGuarded(&m_controller, QStringLiteral("acEditContactExecute"), [&] {
        const QModelIndex current = m_members->currentIndex();
        if (!current.isValid())
            return;
        m_data.DAContactList().SetRecNo(current.row());
        TWaitCursor busy;
        m_data.EditContact();
    });
}

void TfFamilyDlg::LoadPicture()
{
    QorGuarded(&m_controller, QStringLiteral("imgContactClick"), [&] {
        const auto picture = ChoosePictureAsJpeg(this, Text(1325));
        if (!picture)
            return;
        m_editor.SetField(QStringLiteral("FamilyPicture"), picture->second);
        LoadFields();
    }, [&](const std::exception &e) {
        ShowMessage(this, QMessageBox::Warning, windowTitle(), Text(1449) + QString::fromUtf8(e.what()));
    });
}

void TfFamilyDlg::Print()
{
    QorGuarded(&m_controller, QStringLiteral("acPrintExecute"), [&] {
        // The report reads the family as the server has it.
        const QStringList selection = ClientSqlFragments::EqualsEach(QStringLiteral("PK_FamilyID"), {m_editor.Key()});
        m_controller.ShowReportDlg(TFamilyRules::ReportCategory, &selection, 1, nullptr, 0, {}, {}, {}, {});
    });
}

void TfFamilyDlg::UpdateActions()
{
    const bool named = TFamilyRules::OkEnabled(m_name->text());
    const int selected = m_members->selectionModel() ? int(m_members->selectionModel()->selectedRows().size()) : 0;
    m_acClose->setEnabled(named);
    m_acAddmember->setEnabled(named);
    m_acRemoveMember->setEnabled(selected > 0);
    m_acCopy->setEnabled(selected > 0);
    m_acEditContact->setEnabled(selected == 1 && m_mode == 1);
    // A new family is printed once it is saved: until then the server has nothing of it.
    m_acPrint->setEnabled(m_mode == 1);
}

bool TfFamilyDlg::Save()
{
    if (!TFamilyRules::OkEnabled(m_name->text())) {
        ShowMessage(this, QMessageBox::Warning, Text(1440), Text(5016));
        m_name->setFocus();
        return false;
    }
    const bool stored = QorGuarded(
        &m_controller, QStringLiteral("acCloseExecute"), [&] { m_editor.SetField(QStringLiteral("FamilyName"), m_name->text()); },
        [&](const std::exception &e) { ShowMessage(this, QMessageBox::Warning, Text(1440), QString::fromUtf8(e.what())); });
    if (!stored)
        return false;
    SetModalResult(TModalResult::Ok);
    return true;
}

bool TfFamilyDlg::UnsavedChanges() const
{
    return m_editor.HasChanges();
}

TfBaseDialog::TSaveQuestion TfFamilyDlg::SaveQuestion() const
{
    return {Text(1440), Text(1441)};
}

bool TfFamilyDlg::SaveOnClose()
{
    return Save();
}
