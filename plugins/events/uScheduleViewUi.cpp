#include "plugins/events/uScheduleViewUi.h"

#include "plugins/events/uDAEvents.h"
#include "plugins/events/uEventImages.h"
#include "plugins/events/uFunctionGridDelegate.h"
#include "plugins/events/uGroupedRows.h"
#include "plugins/events/uScheduleGrid.h"
#include "plugins/events/uScheduleModels.h"

#include "ui/uTypedDateTimeEdit.h"
#include "foundation/QorDateForm.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QAction *NewAction(QObject *parent, const QString &name, QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *action = new QAction(parent);
    action->setObjectName(name);
    if (icon != QStyle::SP_CustomBase)
        action->setIcon(QApplication::style()->standardIcon(icon));
    return action;
}

} // namespace

void TScheduleViewUi::SetupUi(QWidget *view, TDAEvents *dm)
{
    // The grids and the filter panel's fields come first: the actions' shortcut context and the
    // view's own actions take in every action the view holds by then.
    m_events = new TScheduleGrid(view);
    m_functions = new TScheduleGrid(view);
    m_filterPanel = new QGroupBox(view);
    m_startDate = new TTypedDateEdit(m_filterPanel);
    m_endDate = new TTypedDateEdit(m_filterPanel);
    CreateActions(view);
    BuildBars(view);
    BuildFilterPanel();
    BuildGrids(view, dm);
    BuildLayout(view);
}

void TScheduleViewUi::CreateActions(QWidget *view)
{
    acHYAdd = NewAction(view, QStringLiteral("acHYAdd"), QStyle::SP_FileIcon);
    acHYEdit = NewAction(view, QStringLiteral("acHYEdit"), QStyle::SP_FileDialogDetailedView);
    acHYDelete = NewAction(view, QStringLiteral("acHYDelete"), QStyle::SP_TrashIcon);
    acHYRefresh = NewAction(view, QStringLiteral("acHYRefresh"), QStyle::SP_BrowserReload);
    acHYSchedule = NewAction(view, QStringLiteral("acHYSchedule"), QStyle::SP_MediaPlay);
    acEmail = NewAction(view, QStringLiteral("acEmail"));
    acHYComplete = NewAction(view, QStringLiteral("acHYComplete"), QStyle::SP_DialogApplyButton);
    acHYAddFunction = NewAction(view, QStringLiteral("acHYAddFunction"), QStyle::SP_FileDialogNewFolder);
    acHYRemoveFunction = NewAction(view, QStringLiteral("acHYRemoveFunction"), QStyle::SP_DialogDiscardButton);
    acFindResource = NewAction(view, QStringLiteral("acFindResource"), QStyle::SP_FileDialogContentsView);
    acClearMember = NewAction(view, QStringLiteral("acClearMember"), QStyle::SP_DialogResetButton);
    acLockMember = NewAction(view, QStringLiteral("acLockMember"));
    acFilter = NewAction(view, QStringLiteral("acFilter"), QStyle::SP_FileDialogListView);
    acHYSelectAll = NewAction(view, QStringLiteral("acHYSelectAll"));
    acHYPreview = NewAction(view, QStringLiteral("acHYPreview"), QStyle::SP_FileDialogInfoView);
    acHYPrint = NewAction(view, QStringLiteral("acHYPrint"), QStyle::SP_DialogSaveButton);
    acHYAbout = NewAction(view, QStringLiteral("acHYAbout"));
    acHYExit = NewAction(view, QStringLiteral("acHYExit"));
    acHYSetFilter = NewAction(view, QStringLiteral("acHYSetFilter"));
    acRemoveAssigments = NewAction(view, QStringLiteral("acRemoveAssigments"), QStyle::SP_DialogCancelButton);
    acRemoveNonLocked = NewAction(view, QStringLiteral("acRemoveNonLocked"), QStyle::SP_DialogNoButton);
    acHYUseLogon = NewAction(view, QStringLiteral("acHYUseLogon"));
    acHYUsePreferredServer = NewAction(view, QStringLiteral("acHYUsePreferredServer"));
    acFAQ = NewAction(view, QStringLiteral("acFAQ"));
    acGettingStarted = NewAction(view, QStringLiteral("acGettingStarted"));
    acHYHelp = NewAction(view, QStringLiteral("acHYHelp"), QStyle::SP_DialogHelpButton);
    acHome = NewAction(view, QStringLiteral("acHome"), QStyle::SP_DirHomeIcon);
    acHYUseLogon->setCheckable(true);
    acLockMember->setCheckable(true);
    acHYUsePreferredServer->setCheckable(true);
    acEmail->setVisible(false);

    acHYAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    acHYRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    acHYEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    acHYDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acFindResource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    acLockMember->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acHYSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    acHYHelp->setShortcut(QKeySequence(Qt::Key_F1));
    acHome->setShortcut(QKeySequence(Qt::Key_F9));
    for (QAction *action : view->findChildren<QAction *>())
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addActions(view->findChildren<QAction *>());
}

void TScheduleViewUi::BuildBars(QWidget *view)
{
    // The host shows copies of these bars in its own window.
    auto *bar = new QToolBar(view);
    bar->setObjectName(QStringLiteral("ClientBar"));
    for (QAction *action : {acHYAdd, acHYEdit, acHYDelete, acHYRefresh})
        bar->addAction(action);
    bar->addSeparator();
    for (QAction *action : {acHYComplete, acHYSchedule, acRemoveAssigments, acRemoveNonLocked})
        bar->addAction(action);
    bar->addSeparator();
    for (QAction *action : {acHYAddFunction, acHYRemoveFunction, acFindResource, acClearMember})
        bar->addAction(action);
    bar->addSeparator();
    for (QAction *action : {acFilter, acHYPrint, acHYPreview, acHYHelp})
        bar->addAction(action);
    // The menus, as a bar of their own that the host shows above the tool bar.
    auto *menus = new QToolBar(view);
    menus->setObjectName(QStringLiteral("barMenu"));
    const auto menu = [this, view, menus](const QString &name, const QList<QAction *> &actions) {
        QAction *holder = EventImages::MenuEntry(view, new QMenu(view), actions);
        holder->setObjectName(name);
        menus->addAction(holder);
        m_menus << holder;
    };
    menu(QStringLiteral("mnuFile"), {acHYAdd, nullptr, acHYPrint, acHYPreview, nullptr, acHYExit});
    menu(QStringLiteral("mnuEdit"), {acHYEdit, acHYDelete, acHYComplete, nullptr, acHYAddFunction, acHYRemoveFunction, acFindResource,
                                     acClearMember, acLockMember, nullptr, acHYSelectAll});
    menu(QStringLiteral("mnuView"), {acFilter, acHYRefresh});
    menu(QStringLiteral("mnuOptions"), {acHYUseLogon, acHYUsePreferredServer});
    menu(QStringLiteral("mnuTools"), {acHYSchedule, nullptr, acRemoveAssigments, acRemoveNonLocked});
    menu(QStringLiteral("mnuHelp"), {acHYHelp, acFAQ, acGettingStarted, acHome, nullptr, acHYAbout});
    menus->hide();
    bar->hide();
    m_bars << menus << bar;
}

void TScheduleViewUi::BuildFilterPanel()
{
    auto *filterRow = new QHBoxLayout(m_filterPanel);
    auto *lblStart = new QLabel(m_filterPanel);
    auto *lblEnd = new QLabel(m_filterPanel);
    lblStart->setObjectName(QStringLiteral("lblStartDate"));
    lblEnd->setObjectName(QStringLiteral("lblEndDate"));
    auto *setFilter = new QPushButton(m_filterPanel);
    setFilter->setObjectName(QStringLiteral("btnSetFilter"));
    for (TTypedDateEdit *edit : {m_startDate, m_endDate}) {
        edit->SetEmptyAllowed(true);
        edit->SetNullableDate(std::nullopt);
    }
    filterRow->addWidget(lblStart);
    filterRow->addWidget(m_startDate);
    filterRow->addWidget(lblEnd);
    filterRow->addWidget(m_endDate);
    filterRow->addWidget(setFilter);
    filterRow->addStretch();
    m_filterPanel->hide();
    QObject::connect(setFilter, &QPushButton::clicked, acHYSetFilter, &QAction::trigger);
    QObject::connect(acHYSetFilter, &QAction::changed, setFilter, [this, setFilter] {
        setFilter->setText(acHYSetFilter->text());
        setFilter->setEnabled(acHYSetFilter->isEnabled());
    });
}

void TScheduleViewUi::BuildGrids(QWidget *view, TDAEvents *dm)
{
    if (dm) {
        m_eventsModel = new TScheduleEventsModel(&dm->tbl_DAEventList1, view);
        m_eventsModel->SetColumns({kEventKey, QStringLiteral("CanFillInUsed"), kStart, QStringLiteral("EventLocationCaption"),
                                   QStringLiteral("EventLabelColor"), QStringLiteral("EventSubject"), kStart});
        m_eventsModel->SetDateForm(ecDate, QorDateForm::Kind::Date);
        m_eventsModel->SetDateForm(ecTime, QorDateForm::Kind::Time);
        m_eventsModel->SetReadOnly(true);
        m_functionsModel = new TScheduleFunctionsModel(&dm->tbl_DAScheduledMinistryFunctions1, view);
        m_functionsModel->SetColumns({QStringLiteral("F_MinistryFunctionID"), QStringLiteral("MemberLocked"),
                                      QStringLiteral("F_MinistryFunctionID"), QStringLiteral("MemberPosition"),
                                      QStringLiteral("MemberNotAttended"), QStringLiteral("MemberCaption"), kMemberId,
                                      QStringLiteral("F_MinistryMemberTypeID"), QStringLiteral("FlagMinister"),
                                      QStringLiteral("Comments")});
        ShowRefusedEdits(m_functionsModel, view, QStringLiteral("[pst error"));
        m_eventRows = new TGroupedRowsModel(view);
        m_eventRows->setSourceModel(m_eventsModel);
        m_events->setModel(m_eventRows);
        m_functions->setModel(m_functionsModel);
        m_functionCells = new TFunctionGridDelegate(m_functionsModel, m_functions);
        m_functions->setItemDelegate(m_functionCells);
        m_flagHint = new TMinisterFlagHintTracker(m_functions, m_functionsModel);
        m_events->setItemDelegateForColumn(ecFlag, new TColorBoxDelegate(m_events));
    }
    m_events->setObjectName(QStringLiteral("grdView"));
    m_functions->setObjectName(QStringLiteral("cxGrdView"));
    m_events->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_events->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_events->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_events->setTextElideMode(Qt::ElideRight);
    m_events->setWordWrap(false);
    m_functions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_functions->setSelectionMode(QAbstractItemView::SingleSelection);
    m_functions->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (TScheduleGrid *grid : {m_events, m_functions}) {
        // Cut-off text ends in an ellipsis; rows follow the font (see TScheduleGrid).
        grid->setTextElideMode(Qt::ElideRight);
        grid->setWordWrap(false);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->setAlternatingRowColors(true);
    }
    if (dm) {
        m_events->setColumnHidden(ecEventID, true);
        for (int column : {fcFunctionID, fcMemberID, fcMemberTypeID, fcComments})
            m_functions->setColumnHidden(column, true);
        m_events->horizontalHeader()->setSectionResizeMode(ecSubject, QHeaderView::Stretch);
        m_functions->horizontalHeader()->setSectionResizeMode(fcMember, QHeaderView::Stretch);
        m_events->setColumnWidth(ecCanFillIn, 70);
        m_events->setColumnWidth(ecDate, 100);
        m_events->setColumnWidth(ecLocation, 180);
        m_events->setColumnWidth(ecFlag, 60);
        m_events->setColumnWidth(ecTime, 90);
        m_functions->setColumnWidth(fcLock, 70);
        m_functions->setColumnWidth(fcFunctionName, 200);
        m_functions->setColumnWidth(fcPosition, 90);
        m_functions->setColumnWidth(fcAttended, 90);
        m_functions->setColumnWidth(fcFlag, 80);
    }

    // Quick column customisation: the header's context menu (the view's) shows and hides
    // columns; the choice is part of the stored grid layout.
    m_events->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_events->horizontalHeader()->setSectionsMovable(true);
}

void TScheduleViewUi::BuildLayout(QWidget *view)
{
    // The group box above the event grid: a header dragged onto it groups the rows (the view
    // does the grouping).
    auto *upper = new QWidget(view);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(2);
    m_groupBox = new TGroupBox(m_events->horizontalHeader(), upper);
    upperLayout->addWidget(m_groupBox);
    upperLayout->addWidget(m_events, 1);
    auto *splitter = new QSplitter(Qt::Vertical, view);
    splitter->addWidget(upper);
    splitter->addWidget(m_functions);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_filterPanel);
    layout->addWidget(splitter, 1);
}

void TScheduleViewUi::RetranslateUi(const std::function<QString(int)> &text)
{
    const QList<std::pair<QAction *, int>> captions{
        {acHYAdd, 2001}, {acHYEdit, 2002}, {acHYDelete, 2003}, {acHYPreview, 514}, {acHYRefresh, 2005},
        {acHYSchedule, 5201}, {acHYPrint, 511}, {acHYHelp, 2007}, {acHYExit, 507}, {acHYSelectAll, 508},
        {acHYAbout, 506}, {acFAQ, 515}, {acGettingStarted, 516}, {acHome, 512}, {acHYAddFunction, 3018},
        {acHYRemoveFunction, 3019}, {acFilter, 5300}, {acHYComplete, 5406}, {acHYUseLogon, 7000},
        {acHYUsePreferredServer, 7001}, {acRemoveAssigments, 2571}, {acRemoveNonLocked, 2576},
        {acFindResource, 3034}, {acClearMember, 3035}, {acLockMember, 3023}, {acHYSetFilter, 5300}};
    for (const auto &[action, number] : captions)
        action->setText(text(number));
    m_bars.first()->setWindowTitle(QStringLiteral("Menu"));
    m_bars.last()->setWindowTitle(text(1001));
    const int menuTexts[] = {501, 502, 503, 505, 509, 504};
    for (int i = 0; i < m_menus.size(); ++i)
        m_menus[i]->setText(text(menuTexts[i]));
    // The tool bar shows icons only: the tip names the action and its key.
    EventImages::SetToolTips(m_bars.last()->actions());
    m_filterPanel->setTitle(text(5300));
    if (auto *label = m_filterPanel->findChild<QLabel *>(QStringLiteral("lblStartDate")))
        label->setText(text(5002));
    if (auto *label = m_filterPanel->findChild<QLabel *>(QStringLiteral("lblEndDate")))
        label->setText(text(5003));
    for (TTypedDateEdit *edit : {m_startDate, m_endDate})
        edit->SetRefusal(text(5300), text(TypedDateTime::TextNoDate));
    if (m_eventsModel) {
        m_eventsModel->SetCaption(QStringLiteral("CanFillInUsed"), text(2570));
        m_eventsModel->SetCaption(QStringLiteral("EventLocationCaption"), text(2561));
        m_eventsModel->SetCaption(QStringLiteral("EventLabelColor"), text(2563));
        m_eventsModel->SetCaption(QStringLiteral("EventSubject"), text(2562));
        m_functionsModel->SetCaption(QStringLiteral("MemberLocked"), text(3023));
        m_functionsModel->SetCaption(QStringLiteral("F_MinistryFunctionID"), text(3020));
        m_functionsModel->SetCaption(QStringLiteral("MemberPosition"), text(3021));
        m_functionsModel->SetCaption(QStringLiteral("MemberNotAttended"), text(5301));
        m_functionsModel->SetCaption(QStringLiteral("MemberCaption"), text(3022));
        m_functionsModel->SetCaption(QStringLiteral("FlagMinister"), text(3025));
    }
}
