// What a planner does in the event editor, scripted: the choices, and the edits of the function
// rows made through the editor's rules; the tests of saving run the event record with it.
#pragma once

#include "plugins/events/uEventEditor.h"
#include "plugins/events/uEventEditorRules.h"
#include "plugins/events/uRecurrence.h"

#include "client/api/HostInterfaces.h"

#include <QDateTime>

#include <functional>

// A contact as the host's search hands it.
inline TSearchListItem Hit(const QString &id, const QString &name, bool minister)
{
    TSearchListItem item;
    item.Text = id;
    item.Object.Caption = id;
    item.Object.Value = 1;
    item.Object.TypeID = TSearchObject::ContactType;
    item.Object.Text1 = name;
    item.Object.Flag = minister;
    return item;
}

class TScriptedEditor : public IEventEditor
{
public:
    std::function<void(TEventEditorRules &, TRecurrence *)> Edit;
    QString TemplateId;
    QDateTime StartAt;
    QDateTime ShownStart; // the start the editor was last given to show
    int Minutes = 60;
    bool Ok = true;

    TScriptedEditor(TDAEvents &data, QString templateId)
        : TemplateId(std::move(templateId)), m_rules(data, [](int) { return QString(); })
    {
    }
    void Prepare(bool isNew) override { m_rules.Prepare(isNew); }
    void SetRecurrence(TRecurrence *recurrence) override { m_recurrence = recurrence; }
    void SetEventDateTime(const QDateTime &start) override
    {
        ShownStart = start;
        if (!StartAt.isValid())
            StartAt = start;
    }
    void SetEndDateTime(const QDateTime &) override {}
    void SetDurationMinutes(int) override {}
    void SelectTemplate(const QString &) override {}
    bool Execute() override
    {
        m_rules.Activate();
        if (Edit)
            Edit(m_rules, m_recurrence);
        return Ok;
    }
    std::optional<TvoLiturgyTemplateData> SelectedTemplate() const override
    {
        if (TemplateId.isEmpty())
            return std::nullopt;
        return TvoLiturgyTemplateData{TemplateId, QStringLiteral("Sunday Mass"), QString()};
    }
    QDateTime Start() const override { return StartAt; }
    int DurationMinutes() const override { return Minutes; }

private:
    TEventEditorRules m_rules;
    TRecurrence *m_recurrence = nullptr;
};

