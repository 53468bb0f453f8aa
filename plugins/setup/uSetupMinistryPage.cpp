#include "plugins/setup/uSetupMinistryPage.h"

#include "plugins/setup/uDASetup.h"
#include "plugins/setup/uSetupRules.h"

#include "ui/PromptService.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

using namespace SetupPageKit;
using namespace SetupRules;

namespace {

// The template tree takes functions dragged from the function list.
class TTemplateTree : public QTreeWidget
{
public:
    std::function<void(QTreeWidgetItem *target, QTreeWidgetItem *function)> Dropped;
    QTreeWidget *Source = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { Accept(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { Accept(event); }
    void dropEvent(QDropEvent *event) override
    {
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        if (event->source() == Source && target && Source->currentItem() && Dropped) {
            event->acceptProposedAction();
            Dropped(target, Source->currentItem());
        } else {
            event->ignore();
        }
    }

private:
    void Accept(QDropEvent *event)
    {
        if (event->source() == Source)
            event->acceptProposedAction();
        else
            event->ignore();
    }
};

// A function or template node, named in place (F2) by the user.
QTreeWidgetItem *EditableNode(QTreeWidget *tree, const QString &name, const QString &id)
{
    auto *node = new QTreeWidgetItem(tree, {name});
    node->setData(0, kIdRole, id);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

} // namespace

TSetupMinistryPage::TSetupMinistryPage(ISetupPageHost &host, QWidget *parent) : TSetupPage(host, parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 8);
    m_lblTemplates = Named<QLabel>(QStringLiteral("lblTemplates"), this);
    m_lblFunctions = Named<QLabel>(QStringLiteral("lblFunctions"), this);
    auto *templates = new TTemplateTree;
    templates->setParent(this);
    templates->setObjectName(QStringLiteral("tvTemplates"));
    m_tvTemplates = templates;
    m_tvFunctions = Named<QTreeWidget>(QStringLiteral("tvFunctions"), this);
    for (QTreeWidget *tree : {m_tvTemplates, m_tvFunctions}) {
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    }
    m_tvFunctions->setRootIsDecorated(false);
    m_tvFunctions->setDragEnabled(true);
    m_tvFunctions->setDragDropMode(QAbstractItemView::DragOnly);
    m_tvTemplates->setAcceptDrops(true);
    m_tvTemplates->setDragDropMode(QAbstractItemView::DropOnly);
    templates->Source = m_tvFunctions;
    templates->Dropped = [this](QTreeWidgetItem *target, QTreeWidgetItem *function) {
        Guarded(QStringLiteral("tvMinistriesDragDrop"), [&] { AddFunctionToTemplate(target, function); });
        m_host.UpdateActions();
    };
    m_btnAddFunction = Button(QStringLiteral("btnAddFunctionToTemplate"), this);
    m_btnRemoveFunction = Button(QStringLiteral("btnRemoveFunctionFromTemplate"), this);
    m_btnNewFunction = Button(QStringLiteral("btnNewFunction"), this);
    m_btnDeleteFunction = Button(QStringLiteral("btnDeleteFunction"), this);
    m_btnAddTemplate = Button(QStringLiteral("btnAddTemplate"), this);
    m_btnRemoveTemplate = Button(QStringLiteral("btnRemoveTemplate"), this);
    m_btnAddFunction->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_btnRemoveFunction->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_btnAddFunction);
    middle->addWidget(m_btnRemoveFunction);
    middle->addStretch();
    auto *templateButtons = new QHBoxLayout;
    templateButtons->addWidget(m_btnAddTemplate);
    templateButtons->addWidget(m_btnRemoveTemplate);
    templateButtons->addStretch();
    auto *functionButtons = new QHBoxLayout;
    functionButtons->addWidget(m_btnNewFunction);
    functionButtons->addWidget(m_btnDeleteFunction);
    functionButtons->addStretch();
    grid->addWidget(m_lblTemplates, 0, 0);
    grid->addWidget(m_lblFunctions, 0, 2);
    grid->addWidget(m_tvTemplates, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_tvFunctions, 1, 2);
    grid->addLayout(templateButtons, 2, 0);
    grid->addLayout(functionButtons, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    connect(m_tvTemplates, &QTreeWidget::currentItemChanged, this, [this] { m_host.UpdateActions(); });
    connect(m_tvFunctions, &QTreeWidget::currentItemChanged, this, [this] { m_host.UpdateActions(); });
    connect(m_tvTemplates, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { TemplateItemChanged(item); });
    connect(m_tvFunctions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { FunctionItemChanged(item); });
    connect(m_tvTemplates, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent()) {
            Guarded(QStringLiteral("RemoveMinistryFunction"), [&] { RemoveMinistryFunction(item); });
            m_host.UpdateActions();
        }
    });
    connect(m_tvFunctions, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        Guarded(QStringLiteral("tvFunctionsDblClick"), [&] {
            AddFunctionToTemplate(m_tvTemplates->currentItem(), item);
        });
        m_host.UpdateActions();
    });
    connect(m_btnAddFunction, &QPushButton::clicked, this, [this] { acAddFunctionToTemplateExecute(); });
    connect(m_btnRemoveFunction, &QPushButton::clicked, this, [this] { acRemoveFunctionFromTemplateExecute(); });
    connect(m_btnNewFunction, &QPushButton::clicked, this, [this] { acNewFunctionExecute(); });
    connect(m_btnDeleteFunction, &QPushButton::clicked, this, [this] { acDeleteFunctionExecute(); });
    connect(m_btnAddTemplate, &QPushButton::clicked, this, [this] { acAddTemplateExecute(); });
    connect(m_btnRemoveTemplate, &QPushButton::clicked, this, [this] { acRemoveTemplateExecute(); });
}

void TSetupMinistryPage::LoadCaptions()
{
    m_lblTemplates->setText(Text(1051));
    m_lblFunctions->setText(Text(1052));
    m_btnAddFunction->setToolTip(Text(1053));
    m_btnRemoveFunction->setToolTip(Text(1054));
    m_btnNewFunction->setText(Text(1055));
    m_btnDeleteFunction->setText(Text(1056));
    m_btnAddTemplate->setText(Text(1021));
    m_btnRemoveTemplate->setText(Text(1022));
}

void TSetupMinistryPage::UpdateActions()
{
    QTreeWidgetItem *node = m_tvTemplates->currentItem();
    m_btnAddFunction->setEnabled(node && m_tvFunctions->currentItem());
    m_btnRemoveFunction->setEnabled(node && node->parent());
    m_btnRemoveTemplate->setEnabled(node && !node->parent());
    m_btnDeleteFunction->setEnabled(m_tvFunctions->currentItem() != nullptr);
}

bool TSetupMinistryPage::TemplateHoldsFunction() const
{
    for (int i = 0; i < m_tvTemplates->topLevelItemCount(); ++i)
        if (m_tvTemplates->topLevelItem(i)->childCount() > 0)
            return true;
    return false;
}

void TSetupMinistryPage::Enter()
{
    PrepareMinistryTab();
    QApplication::processEvents();
    if (m_tvTemplates->topLevelItemCount() > 0)
        m_tvTemplates->setCurrentItem(m_tvTemplates->topLevelItem(0));
    m_tvTemplates->setFocus();
    if (m_tvFunctions->topLevelItemCount() > 0)
        m_tvFunctions->scrollToItem(m_tvFunctions->topLevelItem(0));
}

QString TSetupMinistryPage::FunctionName(const QString &functionId)
{
    for (const auto &[id, name] : Rows(Data().MinistryFunctions, kFunctionID, kFunctionName))
        if (id == functionId)
            return name;
    return {};
}

QTreeWidgetItem *TSetupMinistryPage::TemplateOf(QTreeWidgetItem *node)
{
    return node && node->parent() ? node->parent() : node;
}

void TSetupMinistryPage::FillFunctionList()
{
    m_filling = true;
    TDACDSDataTable &t = Data().MinistryFunctions;
    t.ClearFilter();
    m_tvFunctions->clear();
    for (const auto &[id, name] : Rows(t, kFunctionID, kFunctionName))
        EditableNode(m_tvFunctions, name, id);
    m_filling = false;
}

void TSetupMinistryPage::PrepareMinistryTab()
{
    m_filling = true;
    TDASetup &setup = Data();
    const bool prepared = Guarded(QStringLiteral("PrepareMinistryTab"), [&] {
        m_tvTemplates->clear();
        if (!setup.MinistryTemplates.GetActive())
            setup.MinistryTemplates.Open();
        setup.MinistryTemplates.PostIfEditing();
        setup.LnkMinistryTemplateToMinistryFunction.PostIfEditing();
        TDACDSDataTable &links = setup.LnkMinistryTemplateToMinistryFunction;
        for (const auto &[templateId, templateName] : Rows(setup.MinistryTemplates, kTemplateID, kTemplateName)) {
            QTreeWidgetItem *node = EditableNode(m_tvTemplates, templateName, templateId);
            FilterOn(links, kLinkTemplate, templateId);
            const int linkId = links.FieldIndex(kLinkID);
            const int functionId = links.FieldIndex(kLinkFunction);
            const int count = links.FieldIndex(kLinkCount);
            for (int i = 0; i < links.GetRecordCount(); ++i) {
                const QString function = links.ValueAt(i, functionId).toString();
                if (!Data().MinistryFunctions.Locate(kFunctionID, function))
                    continue;
                const int n = links.ValueAt(i, count).toInt();
                auto *child = new QTreeWidgetItem(node, {LinkNodeText(FunctionName(function), n)});
                child->setData(0, kIdRole, links.ValueAt(i, linkId));
                child->setData(0, kSecondRole, function);
                child->setData(0, kCountRole, n);
            }
            node->setExpanded(true);
        }
        links.ClearFilter();
    });
    if (!prepared)
        setup.LnkMinistryTemplateToMinistryFunction.ClearFilter();
    m_filling = false;
}

void TSetupMinistryPage::acAddTemplateExecute()
{
    Guarded(QStringLiteral("acAddTemplateExecute"), [&] {
        AddNamedNode(Data().MinistryTemplates, kTemplateID, kTemplateName, Text(1510, true), m_tvTemplates);
    });
    m_host.UpdateActions();
}

void TSetupMinistryPage::AddNamedNode(TDACDSDataTable &t, const QString &keyField, const QString &nameField, const QString &name,
                                    QTreeWidget *tree)
{
    t.PostIfEditing();
    t.Insert();
    t.SetValue(nameField, name);
    const QString id = t.AsString(keyField);
    t.Post();
    QTreeWidgetItem *node = nullptr;
    {
        const QScopedValueRollback filling(m_filling, true);
        node = EditableNode(tree, name, id);
    }
    tree->setCurrentItem(node);
    tree->setFocus();
    tree->editItem(node);
}

void TSetupMinistryPage::TemplateItemChanged(QTreeWidgetItem *item)
{
    if (m_filling || !item || item->parent())
        return;
    Guarded(QStringLiteral("UpdateTemplateCaption"), [&] {
        StoreNodeName(Data().MinistryTemplates, kTemplateID, kTemplateName, item, 1223);
    });
}

bool TSetupMinistryPage::StoreNodeName(TDACDSDataTable &t, const QString &keyField, const QString &nameField, QTreeWidgetItem *item,
                                     int refusal)
{
    t.PostIfEditing();
    if (!t.Locate(keyField, item->data(0, kIdRole)))
        return false;
    // An empty name is refused: the row keeps, and its node shows, the name it has.
    if (item->text(0).trimmed().isEmpty()) {
        {
            const QScopedValueRollback filling(m_filling, true);
            item->setText(0, t.AsString(nameField));
        }
        ShowMessage(this, QMessageBox::Warning, Text(1220), Text(refusal).arg(t.AsString(nameField)));
        return false;
    }
    t.Edit();
    t.SetValue(nameField, item->text(0));
    t.Post();
    return true;
}

void TSetupMinistryPage::acRemoveTemplateExecute()
{
    const bool removed = Guarded(QStringLiteral("acRemoveTemplateExecute"), [&] {
        QTreeWidgetItem *node = m_tvTemplates->currentItem();
        if (!node || node->parent())
            return;
        if (Prompt().Ask(this, QMessageBox::Warning, Text(1215), Text(1214), QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) != QMessageBox::Yes)
            return;
        TDASetup &setup = Data();
        const QString id = node->data(0, kIdRole).toString();
        TDACDSDataTable &links = setup.LnkMinistryTemplateToMinistryFunction;
        links.PostIfEditing();
        FilterOn(links, kLinkTemplate, id);
        DeleteShown(links);
        links.ClearFilter();
        setup.MinistryTemplates.PostIfEditing();
        if (setup.MinistryTemplates.Locate(kTemplateID, id))
            setup.MinistryTemplates.Delete();
        delete node;
    });
    if (!removed)
        Data().LnkMinistryTemplateToMinistryFunction.ClearFilter();
    m_host.UpdateActions();
}

void TSetupMinistryPage::AddFunctionToTemplate(QTreeWidgetItem *templateNode, QTreeWidgetItem *functionNode)
{
    templateNode = TemplateOf(templateNode);
    if (!templateNode || !functionNode)
        return;
    TDACDSDataTable &links = Data().LnkMinistryTemplateToMinistryFunction;
    links.PostIfEditing();
    const QString functionId = functionNode->data(0, kIdRole).toString();
    const TemplateLinks::TTemplateLink link =
        TemplateLinks::AddFunctionToTemplate(links, templateNode->data(0, kIdRole).toString(), functionId);
    if (link.Inserted) {
        auto *child = new QTreeWidgetItem(templateNode, {LinkNodeText(functionNode->text(0), 1)});
        child->setData(0, kIdRole, link.LinkID);
        child->setData(0, kSecondRole, functionId);
        child->setData(0, kCountRole, 1);
        templateNode->setExpanded(true);
        m_tvTemplates->setCurrentItem(child);
    }
    for (int i = 0; i < templateNode->childCount(); ++i) {
        QTreeWidgetItem *child = templateNode->child(i);
        if (child->data(0, kIdRole).toString() == link.LinkID) {
            child->setData(0, kCountRole, link.Count);
            child->setText(0, LinkNodeText(functionNode->text(0), link.Count));
            m_tvTemplates->setCurrentItem(child);
        }
    }
}

void TSetupMinistryPage::acAddFunctionToTemplateExecute()
{
    Guarded(QStringLiteral("tvFunctionsDblClick"), [&] {
        AddFunctionToTemplate(m_tvTemplates->currentItem(), m_tvFunctions->currentItem());
    });
    m_host.UpdateActions();
}

void TSetupMinistryPage::RemoveMinistryFunction(QTreeWidgetItem *linkNode)
{
    if (!linkNode || !linkNode->parent())
        return;
    TDACDSDataTable &links = Data().LnkMinistryTemplateToMinistryFunction;
    links.PostIfEditing();
    const std::optional<TemplateLinks::TTemplateLink> link =
        TemplateLinks::RemoveFunctionFromTemplate(links, linkNode->data(0, kIdRole).toString());
    if (!link)
        return;
    if (link->LinkID.isEmpty()) {
        delete linkNode;
        return;
    }
    linkNode->setData(0, kCountRole, link->Count);
    linkNode->setText(0, LinkNodeText(FunctionName(linkNode->data(0, kSecondRole).toString()), link->Count));
}

void TSetupMinistryPage::acRemoveFunctionFromTemplateExecute()
{
    Guarded(QStringLiteral("RemoveMinistryFunction"), [&] {
        RemoveMinistryFunction(m_tvTemplates->currentItem());
    });
    m_host.UpdateActions();
}

void TSetupMinistryPage::acNewFunctionExecute()
{
    Guarded(QStringLiteral("acRemoveMinistryFunctionExecute"), [&] {
        if (QApplication::focusWidget() && m_tvFunctions->viewport()->isAncestorOf(QApplication::focusWidget()))
            return; // a name is being edited
        AddNamedNode(Data().MinistryFunctions, kFunctionID, kFunctionName, Text(1203), m_tvFunctions);
    });
    m_host.UpdateActions();
}

void TSetupMinistryPage::FunctionItemChanged(QTreeWidgetItem *item)
{
    if (m_filling || !item)
        return;
    Guarded(QStringLiteral("UpdateFunctionCaption"), [&] {
        const QString name = item->text(0);
        if (!StoreNodeName(Data().MinistryFunctions, kFunctionID, kFunctionName, item, 1224))
            return;
        const QString id = item->data(0, kIdRole).toString();
        const QScopedValueRollback filling(m_filling, true);
        for (int i = 0; i < m_tvTemplates->topLevelItemCount(); ++i) {
            QTreeWidgetItem *node = m_tvTemplates->topLevelItem(i);
            for (int j = 0; j < node->childCount(); ++j)
                if (node->child(j)->data(0, kSecondRole).toString() == id)
                    node->child(j)->setText(0, LinkNodeText(name, node->child(j)->data(0, kCountRole).toInt()));
        }
    });
}

void TSetupMinistryPage::acDeleteFunctionExecute()
{
    const bool deleted = Guarded(QStringLiteral("acRemoveMinistryFunctionExecute"), [&] {
        QTreeWidgetItem *node = m_tvFunctions->currentItem();
        if (!node)
            return;
        TDASetup &setup = Data();
        const QString id = node->data(0, kIdRole).toString();
        TDACDSDataTable &links = setup.LnkMinistryTemplateToMinistryFunction;
        links.PostIfEditing();
        setup.MinistryFunctions.PostIfEditing();
        links.ClearFilter();
        if (!setup.MinistryFunctions.Locate(kFunctionID, id))
            return;
        // A function no template uses goes as well: deleting it is what the user asked for.
        if (Prompt().Ask(this, QMessageBox::Warning, Text(1217), Text(1216), QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Yes) != QMessageBox::Yes)
            return;
        for (int i = m_tvTemplates->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *templateNode = m_tvTemplates->topLevelItem(i);
            for (int j = templateNode->childCount() - 1; j >= 0; --j)
                if (templateNode->child(j)->data(0, kSecondRole).toString() == id)
                    delete templateNode->child(j);
        }
        FilterOn(links, kLinkFunction, id);
        DeleteShown(links);
        links.ClearFilter();
        if (setup.MinistryFunctions.Locate(kFunctionID, id))
            setup.MinistryFunctions.Delete();
        delete node;
    });
    if (!deleted)
        Data().LnkMinistryTemplateToMinistryFunction.ClearFilter();
    m_host.UpdateActions();
}
