// The schedule view "plgSchedule": the events of the list in a grid and, below it, the scheduled
// ministry functions of the focused event with their members. Here planners assign, clear and
// lock members, mark attendance, add and remove functions, filter the events by a period, mark
// a liturgy complete, start automatic scheduling, remove assignments, print and preview. The
// grids show the data module's shared tables through the models of uScheduleModels; the rules
// live in TScheduleRules, the printed report in uSchedulePrint, the widgets and their captions
// in TScheduleViewUi.
#pragma once

#include "client/api/ModuleKit.h"
#include "plugins/events/hcRvEventsController.h"
#include "plugins/events/uEvent.h"
#include "plugins/events/uEventEditorRules.h"
#include "plugins/events/uScheduleGrid.h"
#include "plugins/events/uSchedulePrint.h"
#include "plugins/events/uScheduleViewUi.h"

#include "ui/uTypedDateTimeEdit.h"

#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QPrinter;
class QTimer;
class QToolBar;
class TDACDSDataTable;
class TDATableModel;
class TGroupedRowsModel;

class TplgSchedule : public THYVisualPlugin<Quorva::IHYVisualPlugin, Quorva::INavBarPlugin, Quorva::ILogOnObserver,
                                            Quorva::IScheduleRunObserver>,
                     public TScheduleViewUi
{
public:
    static inline const QString FocusedEventSetting = QStringLiteral("ScheduleLiturgyID");
    static inline const QString EventsGridLayout = QStringLiteral("ScheduleEventsGrid");
    // The column the event grid's rows are grouped by, kept beside its layout.
    static inline const QString EventsGridGroup = QStringLiteral("ScheduleEventsGrid.GroupColumn");
    static inline const QString FunctionsGridLayout = QStringLiteral("ScheduledFunctionsGrid");
    static inline const QString ScheduleReports = QStringLiteral("{00000000-0000-0000-0000-000000000006}");

    TplgSchedule();
    ~TplgSchedule() override;

    // INavBarPlugin
    QList<QToolBar *> GetBarManager() override;
    QList<QIcon> GetToolbarImages() override { return {}; }
    QList<QIcon> GetToolbarDisabledImages() override { return {}; }
    void GetStatusText(QString &text) override;
    void Activate(QObject *navigationItem) override;
    void Deactivate(QObject *navigationItem) override;
    // ILogOnObserver: both grids read again, as Refresh does.
    void LoggedOnAgain() override;
    // IScheduleRunObserver: what a run wrote is read the same way.
    void ScheduleRunEnded() override { LoggedOnAgain(); }

    // The member buttons: 0 picks a member through the host search, 1 clears it. Runs after
    // the caller's own event has returned.
    void PostMemberChoice(int buttonIndex);

    // The editor of new and edited events; the dialog unless a test gives another.
    TvoEvent::EditorFactory EditorFactory;
    // For tests: instead of the preview window, what it would show.
    std::function<void(QPrinter &, const std::function<void(QPrinter *)> &)> RunPreview;
    // What the last preview painted: its pages and the rows of each grid.
    using TPrintedReport = TSchedulePrintout;
    const TPrintedReport &LastPrintedReport() const { return m_printed; }

    TScheduleGrid *grdView() const { return m_events; }
    TScheduleGrid *cxGrdView() const { return m_functions; }
    TDATableModel *EventsModel() const { return m_eventsModel; }
    TDATableModel *FunctionsModel() const { return m_functionsModel; }
    QGroupBox *grpFilter() const { return m_filterPanel; }
    TTypedDateEdit *dtStartDate() const { return m_startDate; }
    TTypedDateEdit *dtEndDate() const { return m_endDate; }
    QTimer *tmrRefresh() const { return m_refreshTimer; }
    // The selected events' keys, in grid order.
    QStringList SelectedEventIDs() const;

    // Groups the event grid's rows by that column (as a header dropped on the group box does);
    // -1 ends the grouping.
    void GroupBy(int column);
    int GroupColumn() const;
    TGroupedRowsModel *EventRows() const { return m_eventRows; }
    // The upper grid's column chooser (the header's context menu): a check item per column.
    // The caller owns the menu.
    QMenu *ColumnChooser();
    // The menu bar's entries: File, Edit, View, Options, Tools, Help.
    const QList<QAction *> &Menus() const { return m_menus; }

    // The function grid's hint as the last mouse move over it left it.
    const TMinisterFlagHint &FlagHint() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What each action and each grid signal runs.
    void ConnectActions();
    void ConnectGrids();
    void Localize();
    static QString Text(int number);
    // Runs use on the host's interface of that kind, when there is a host that has it.
    template <class Interface> static void WithHost(const std::function<void(Interface &)> &use)
    {
        if (TRvEventsController *controller = RvEvents())
            if (auto host = host_cast<Interface>(controller->Host()))
                use(*host);
    }
    void UpdateActions();
    void OnEventRowChanged(int row);
    void SelectFocusedEvent();
    void SelectFocusedFunction();
    // Writes an open cell editor and a row edit of the function grid into its table.
    void PostPendingFunctionEdit();
    // The function rows, sent; a failure takes them back and raises. A refusal for another
    // planner's change is told: the rows stay pending unless he loads the stored row, after
    // which the rest goes out; false while his change stays pending.
    bool ApplyFunctions(bool refetch);
    // The event list and its functions in one call with a re-read; a failure takes back every
    // pending change of them and raises, a refusal for another planner's change as above.
    bool ApplyEvents();
    // Runs apply until it lands. Another planner's change is told and offered as stored; a
    // server out of reach is told and the change stays for the next save (false for both while
    // it stays); any other failure is told, taken back by takeBack and raised.
    bool ApplyTelling(const QString &location, const std::function<void()> &apply, const std::function<void()> &takeBack);
    // The event's colour from its functions, written and applied; the event and the function
    // row of that key are focused again.
    void SaveEventColor(const QString &eventId, const QString &functionKey);
    bool LocateEvent(const QString &eventId);
    QString CurrentEventID() const;

    // The tables of both grids and their choices, opened where closed; the event list and the
    // functions to choose from read again.
    void ReadTables();
    void NewEvent();
    void EditEvent();
    void Refresh();
    void DeleteEvents();
    void Complete();
    void ChooseMember(int buttonIndex);
    void AddFunction();
    void RemoveFunction();
    void ToggleFilterPanel();
    void ApplyFilter();
    void Schedule();
    void RemoveAssignments(bool includeLocked);
    void Print();
    void Preview();
    void PaintPreview(QPrinter *printer, bool wholeView);

    TDACDSDataTable &Events() const;
    TDACDSDataTable &Functions() const;

    QTimer *m_refreshTimer = nullptr;
    // Whether the filter panel's period filters the list.
    bool m_filterApplied = false;
    // While Activate reads the tables and focuses the event.
    bool m_activating = false;
    TPrintedReport m_printed;
};
