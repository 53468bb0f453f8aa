// A client table's server stand-in for tests without a server: it serves the rows a test gives
// as one dataset, and answers a delta as a server would whose rows another planner changed
// where the test says so (every other change is taken as it came).
#pragma once

#include "dataaccess/DAException.h"
#include "dataaccess/TDACDSDataTable.h"
#include "dataaccess/TDADataStreamer.h"
#include "dataaccess/TDARemoteDataAdapter.h"

#include <QSet>
#include <QString>

namespace kestrova::test {

inline TDAField FixedField(const QString &name, TDADataType type, bool key = false)
{
    TDAField f;
    f.Name = name;
    f.DataType = type;
    f.InPrimaryKey = key;
    f.Required = key;
    return f;
}

class TFixedRowsAdapter : public TDARemoteDataAdapter
{
public:
    TDATableData Data;
    // The changes of the rows with these keys are refused as changed by another planner.
    QSet<QString> ChangedElsewhere;
    // When set, every change is refused with this text, as the server words its failures.
    QString Refusal;

    QByteArray GetData(const QStringList &, const QList<TableRequestInfoV5> &) override { return TDADataStreamer::WriteDatasets({Data}); }
    QByteArray UpdateData(const QByteArray &stream) override
    {
        QList<TDADelta> deltas = TDADataStreamer::ReadDeltas(stream);
        for (TDADelta &delta : deltas) {
            int key = 0;
            while (key < delta.Fields.size() - 1 && !delta.Fields[key].InPrimaryKey)
                ++key;
            for (TDADeltaChange &change : delta.Changes) {
                const bool refused = !Refusal.isEmpty()
                                     || (change.HasOldValue(key) && ChangedElsewhere.contains(change.OldValue(key).toString()));
                change.Status = refused ? TDAChangeStatus::csFailed : TDAChangeStatus::csResolved;
                if (refused)
                    change.Message = Refusal.isEmpty() ? DAChangedByAnotherUserMessage(Data.Name) : Refusal;
            }
        }
        return TDADataStreamer::WriteDeltas(deltas);
    }
};

// The links of ministry functions to templates as the settings pages and the set-up wizard edit
// them, open, with one stored link: {L1}, template {T1} holding function {F1} twice. New links
// are keyed {N1}, {N2}, ... in the order they are made.
class TTemplateLinkRows
{
public:
    TTemplateLinkRows()
    {
        adapter.Data.Name = QStringLiteral("LnkMinistryTemplateToMinistryFunction");
        adapter.Data.Fields = {FixedField(QStringLiteral("PK_LinkID"), TDADataType::datString, true),
                               FixedField(QStringLiteral("F_MinistryTemplateID"), TDADataType::datString),
                               FixedField(QStringLiteral("F_MinistryFunctionID"), TDADataType::datString),
                               FixedField(QStringLiteral("MinistryFunctionCount"), TDADataType::datInteger)};
        adapter.Data.Rows << QVariantList{QStringLiteral("{L1}"), QStringLiteral("{T1}"), QStringLiteral("{F1}"), 2};
        table.OnAfterInsert = [this](TDACDSDataTable &t) { t.SetValue(QStringLiteral("PK_LinkID"), QStringLiteral("{N%1}").arg(++made)); };
        table.Open();
    }
    TFixedRowsAdapter adapter;
    TDACDSDataTable table{QStringLiteral("LnkMinistryTemplateToMinistryFunction"), &adapter};
    int made = 0;
};

} // namespace kestrova::test
