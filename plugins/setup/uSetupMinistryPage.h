// The wizard's fourth page, the ministry functions and the templates that combine them: new,
// renamed and deleted functions and templates, and a function's count in a template through the
// arrow buttons, a double click or a drag from the function list.
#pragma once

#include "plugins/setup/uSetupPage.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TSetupMinistryPage : public TSetupPage
{
public:
    TSetupMinistryPage(ISetupPageHost &host, QWidget *parent);

    void LoadCaptions() override;
    void UpdateActions() override;
    // Whether a template holds a function (a second-level node of the template tree exists).
    bool TemplateHoldsFunction() const;
    // As the wizard turns to the page: the templates with their functions, the first one chosen.
    void Enter();
    // The function list as the table holds it.
    void FillFunctionList();
    // A function dropped on (or double-clicked towards) a node of the template tree.
    void AddFunctionToTemplate(QTreeWidgetItem *templateNode, QTreeWidgetItem *functionNode);

    void acAddTemplateExecute();
    void acRemoveTemplateExecute();
    void acAddFunctionToTemplateExecute();
    void acRemoveFunctionFromTemplateExecute();
    void acNewFunctionExecute();
    void acDeleteFunctionExecute();

private:
    void PrepareMinistryTab();
    void TemplateItemChanged(QTreeWidgetItem *item);
    void FunctionItemChanged(QTreeWidgetItem *item);
    // The name typed into a node goes into its row; false when there is no row or the name is
    // empty: then the node shows the stored name again and the text numbered refusal says so.
    bool StoreNodeName(TDACDSDataTable &t, const QString &keyField, const QString &nameField, QTreeWidgetItem *item, int refusal);
    // A new row named name, and its node in tree with the name open for editing.
    void AddNamedNode(TDACDSDataTable &t, const QString &keyField, const QString &nameField, const QString &name,
                      QTreeWidget *tree);
    void RemoveMinistryFunction(QTreeWidgetItem *linkNode);
    QString FunctionName(const QString &functionId);
    static QTreeWidgetItem *TemplateOf(QTreeWidgetItem *node);

    QLabel *m_lblTemplates = nullptr;
    QLabel *m_lblFunctions = nullptr;
    QTreeWidget *m_tvTemplates = nullptr;
    QTreeWidget *m_tvFunctions = nullptr;
    QPushButton *m_btnAddFunction = nullptr;
    QPushButton *m_btnRemoveFunction = nullptr;
    QPushButton *m_btnNewFunction = nullptr;
    QPushButton *m_btnDeleteFunction = nullptr;
    QPushButton *m_btnAddTemplate = nullptr;
    QPushButton *m_btnRemoveTemplate = nullptr;
};
