// The widgets of the schedule view and their captions, put together as a form is: the actions
// with their bars and menus, the filter panel, the two grids on the data module's tables with
// their models, and the layout. What they do when used is the view's (TplgSchedule).
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QGroupBox;
class QToolBar;
class QWidget;
class TDAEvents;
class TDATableModel;
class TFunctionGridDelegate;
class TGroupBox;
class TGroupedRowsModel;
class TMinisterFlagHintTracker;
class TScheduleGrid;
class TTypedDateEdit;

class TScheduleViewUi
{
public:
    QAction *acHYAdd = nullptr, *acHYEdit = nullptr, *acHYDelete = nullptr, *acHYRefresh = nullptr, *acHYSchedule = nullptr,
            *acEmail = nullptr, *acHYComplete = nullptr;
    QAction *acHYAddFunction = nullptr, *acHYRemoveFunction = nullptr, *acFindResource = nullptr, *acClearMember = nullptr,
            *acLockMember = nullptr;
    QAction *acFilter = nullptr, *acHYSelectAll = nullptr, *acHYPreview = nullptr, *acHYPrint = nullptr, *acHYAbout = nullptr,
            *acHYExit = nullptr, *acHYSetFilter = nullptr;
    QAction *acRemoveAssigments = nullptr, *acRemoveNonLocked = nullptr, *acHYUseLogon = nullptr, *acHYUsePreferredServer = nullptr,
            *acFAQ = nullptr;
    QAction *acGettingStarted = nullptr, *acHYHelp = nullptr, *acHome = nullptr;

protected:
    TScheduleViewUi() = default;
    ~TScheduleViewUi() = default;
    TScheduleViewUi(const TScheduleViewUi &) = delete;
    TScheduleViewUi &operator=(const TScheduleViewUi &) = delete;

    // Makes the widgets of view: the actions, bars and menus, filter panel, grids and layout.
    // Without a data module (dm null) the grids have no models.
    void SetupUi(QWidget *view, TDAEvents *dm);
    // The captions of the actions, bars, menus, filter panel and columns by their text numbers.
    void RetranslateUi(const std::function<QString(int)> &text);

    QList<QToolBar *> m_bars;
    // File, Edit, View, Options, Tools and Help, in this order.
    QList<QAction *> m_menus;
    TScheduleGrid *m_events = nullptr;
    TScheduleGrid *m_functions = nullptr;
    TDATableModel *m_eventsModel = nullptr;
    TDATableModel *m_functionsModel = nullptr;
    TGroupedRowsModel *m_eventRows = nullptr;
    TFunctionGridDelegate *m_functionCells = nullptr;
    TGroupBox *m_groupBox = nullptr;
    QGroupBox *m_filterPanel = nullptr;
    TTypedDateEdit *m_startDate = nullptr;
    TTypedDateEdit *m_endDate = nullptr;
    TMinisterFlagHintTracker *m_flagHint = nullptr;

private:
    void CreateActions(QWidget *view);
    void BuildBars(QWidget *view);
    void BuildFilterPanel();
    // The two grids on the data module's tables, their models and columns.
    void BuildGrids(QWidget *view, TDAEvents *dm);
    // The group box over the event grid, the splitter between the grids, the filter panel above.
    void BuildLayout(QWidget *view);
};
