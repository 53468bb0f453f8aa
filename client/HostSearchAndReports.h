// The host's search and reports as plug-ins and the host's own windows ask for them: the search
// dialog and the report chooser (the components ISearchDialog and IReportChooser), a category's
// report definitions, and the preview, print or PDF of one template over the server's data.
#pragma once

#include "client/HostComponents.h"
#include "client/HostPart.h"
#include "client/api/HostInterfaces.h"

#include <memory>

class TDMClient;

class THostSearchAndReports final : public THostPart<Quorva::ISearchHost, Quorva::IReportHost>
{
public:
    explicit THostSearchAndReports(TDMClient &client);

    void SetSearchDialog(std::unique_ptr<ISearchDialog> component);
    void SetReportChooser(std::unique_ptr<IReportChooser> component);

    // --- Quorva::ISearchHost ----------------------------------------------------------------------
    // Under the hourglass; a cancelled or failed search answers false with no list, a failure
    // with a log line.
    bool PerformSearch(int kinds, const QString &caption, int unused, bool multiSelect,
                       const TSearchObjectList *preselected, const TSearchObjectList *excluded,
                       std::unique_ptr<TSearchObjectList> &result) override;

    // --- Quorva::IReportHost ----------------------------------------------------------------------
    void ShowReportDlg(const QString &category, const QStringList *selection, int count,
                       Quorva::IReportCriteriaProvider *criteriaProvider, int selectionIndex, const QString &familiesExclusion,
                       const QString &overrideMarker, const QString &dataSource, const QString &criteria) override;
    void GetReportDefinitionsText(const QString &category, QString &text) override;

    // The preview operation: the template by name, its data from the server, then the viewer;
    // with print the printer dialog instead; with a target PDF file the PDF written there and
    // no window (the mail path's attachment). True when the report was shown, printed or written.
    bool PreviewReport(const QString &templateName, const QString &dataSource, bool showSetupDialog, const QString &targetPdf,
                       bool print, const QString &orderBy, const QString &criteria);

private:
    TDMClient &m_client;
    std::unique_ptr<ISearchDialog> m_searchDialog;
    std::unique_ptr<IReportChooser> m_reportChooser;
};
