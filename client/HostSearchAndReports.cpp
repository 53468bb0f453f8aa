#include "client/HostSearchAndReports.h"

#include "client/uDMClient.h"
#include "client/uReportChooser.h"
#include "client/uReportPreview.h"

#include "Quorva_Data_Service_Intf.h"
#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"
#include "remoting/ROHTTPChannel.h"

#include <QApplication>

THostSearchAndReports::THostSearchAndReports(TDMClient &client) : THostPart(client.Unknown()), m_client(client) {}

void THostSearchAndReports::SetSearchDialog(std::unique_ptr<ISearchDialog> component)
{
    m_searchDialog = std::move(component);
}

void THostSearchAndReports::SetReportChooser(std::unique_ptr<IReportChooser> component)
{
    m_reportChooser = std::move(component);
}

bool THostSearchAndReports::PerformSearch(int kinds, const QString &caption, int unused, bool multiSelect,
                                          const TSearchObjectList *preselected, const TSearchObjectList *excluded,
                                          std::unique_ptr<TSearchObjectList> &result)
{
    result.reset();
    if (!m_searchDialog) {
        TDMClient::Missing(QStringLiteral("PerformSearch"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool found = false;
    try {
        found = m_searchDialog->PerformSearch(kinds, caption, unused, multiSelect, preselected, excluded, result);
    } catch (const std::exception &e) {
        AddToLog(llSevere, TDMClient::kDMClient, QStringLiteral("PreformSearch?"), ExceptionText(e));
        result.reset();
        found = false;
    }
    QApplication::restoreOverrideCursor();
    return found;
}

void THostSearchAndReports::ShowReportDlg(const QString &category, const QStringList *selection, int count,
                                          Quorva::IReportCriteriaProvider *criteriaProvider, int selectionIndex,
                                          const QString &familiesExclusion, const QString &overrideMarker,
                                          const QString &dataSource, const QString &criteria)
{
    if (!m_reportChooser) {
        TDMClient::Missing(QStringLiteral("ShowReportDlg"));
        return;
    }
    m_reportChooser->ShowReportDlg(category, selection, count, criteriaProvider, selectionIndex, familiesExclusion,
                                   overrideMarker, dataSource, criteria);
}

void THostSearchAndReports::GetReportDefinitionsText(const QString &category, QString &text)
{
    text = CoReportService::Create(m_client.ROBinMgs(), m_client.ROHTTP())->GetReportDefinitions(category);
}

bool THostSearchAndReports::PreviewReport(const QString &templateName, const QString &dataSource, bool showSetupDialog,
                                          const QString &targetPdf, bool print, const QString &orderBy,
                                          const QString &criteria)
{
    const std::unique_ptr<IReportService> service = CoReportService::Create(m_client.ROBinMgs(), m_client.ROHTTP());
    return TReportPreview(*service, PreviewHostOf(m_client))
        .PreviewReport(TReportRequest{templateName, dataSource, showSetupDialog, targetPdf, print, orderBy, criteria});
}
