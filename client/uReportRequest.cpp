#include "client/uReportRequest.h"

#include "client/api/ClientSqlFragments.h"

using namespace ClientSqlFragments;

namespace ReportRequest {

TReportComposition Compose(const TReportChoice &choice, const TReportCaller &caller, bool overrideFits)
{
    const TBaseReportDef &definition = *choice.Definition;
    TReportComposition composition;
    TReportRequest &request = composition.Request;
    request.TemplateName = definition.TemplateName(choice.Portrait);
    request.DataSource = definition.DataSource;
    request.OrderBy = definition.OrderBy;
    composition.WordTemplate = definition.WordTemplateName(choice.Portrait);
    if (caller.Overrides() && overrideFits) {
        request.DataSource = caller.DataSource;
        request.Criteria = caller.Criteria;
    }
    composition.KeepsExtraPeriod = choice.PeriodVisible;

    const QString &category = caller.Category;
    if (ReportCategory::IsPeriodic(category)) {
        request.Criteria = Spaced(EventPeriod(choice.From, choice.To));
        if (definition.ReportID == ReportID::DidNotAttend)
            request.Criteria =
                AllOf({request.Criteria, Compare(QStringLiteral("MemberNotAttended"), TComparison::SpacedEqual, Number(1))});
        composition.KeepsPeriod = true;
    } else {
        if (ReportCategory::Holds(category, ReportCategory::Families) && choice.AllChecked) {
            request.Criteria = Spaced(NotNull(QStringLiteral("PK_FamilyID")));
        } else if (choice.SelectedEnabled && choice.SelectedChecked) {
            // Nothing selected would otherwise be no condition at all: every record.
            if (caller.Selection.isEmpty())
                composition.NothingSelected = true;
            request.Criteria = AnyOfSelection(caller.Selection);
        }
        if (ReportCategory::Holds(category, ReportCategory::Groups)) {
            const bool label = definition.IsLabelReport();
            if ((label && choice.AllChecked) || (!label && definition.ReportType == ReportType::List && request.Criteria.isEmpty()))
                request.Criteria = caller.ProviderCriteria;
        }
        if (definition.ReportID == ReportID::GroupLabels)
            request.Criteria = RenameColumn(request.Criteria, ReportKeyColumn, QStringLiteral("PK_GroupID"));
        else if (definition.ReportID == ReportID::FamilyLabels)
            request.Criteria = RenameColumn(request.Criteria, ReportKeyColumn, QStringLiteral("PK_FamilyID"));
        if (definition.SupportsPeriod)
            request.Criteria = AllOf({request.Criteria, Spaced(Group(EventPeriod(choice.ExtFrom, choice.ExtTo)))});
    }

    if (ReportCategory::Holds(category, ReportCategory::Contacts) && definition.IsLabelReport() && choice.LabelAddress) {
        request.DataSource = LabelsInFamily;
        request.OrderBy = LabelsInFamilyOrder;
    }

    if (choice.Word)
        composition.Output = TReportComposition::Route::Word;
    else if (choice.Preview)
        composition.Output = TReportComposition::Route::Preview;
    else
        composition.Output = TReportComposition::Route::Print;
    request.Print = composition.Output == TReportComposition::Route::Print;
    return composition;
}

} // namespace ReportRequest
