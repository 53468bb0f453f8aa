// The groups view's right pane: the contacts of the tree's current node as the server lists
// them, with the count line above; members are set and removed here, and the list is edited,
// copied, printed, previewed and mailed from it.
#pragma once

#include "plugins/contacts/uGroupsRules.h"

#include "reporting/ReportDocument.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTableView;
class TDATableModel;
class TGroupsTreePane;
class TRvContactsController;

class TGroupsMembersPane : public QWidget
{
public:
    TGroupsMembersPane(TRvContactsController &controller, TGroupsTreePane &tree);

    QTableView *Grid() const { return m_grid; }
    QLabel *Sum() const { return m_sum; }
    TDATableModel *Model() const { return m_model; }
    // The column captions and the count line's format.
    void LoadCaptions();

    // Whether a node lists the members of the nodes below it too.
    bool ShowChildren() const { return m_showChildren; }
    void SetShowChildren(bool shown) { m_showChildren = shown; }
    // Lists the members of the tree's current node.
    void ListMembers();
    // What the members were last listed with.
    TGroupsRequest LastRequest() const { return m_request; }
    // The selected contacts of the grid, in row order.
    QStringList SelectedContacts() const;
    // The addresses the mail goes to: the selected rows' while the grid has the focus, else every row's.
    QStringList EmailAddresses() const;
    void UpdateSum();

    // The current group's contacts chosen in the search dialog.
    void SetMembers();
    // The selected contacts out of the current group, after the question whether out of its
    // sub-groups too.
    void RemoveMembers();
    void EditContact();
    void CopyRows();
    // The host's report chooser for the listed members.
    void PrintList();
    // The printed member list as the preview shows it, and the report viewer over it.
    ReportDocument ListDocument() const;
    void ShowPreview(const ReportDocument &document);
    void SendEmail();

private:
    QString Text(int number) const;
    void RemoveGroupMembers(bool includeSubGroups);

    TRvContactsController &m_controller;
    TGroupsTreePane &m_tree;
    QLabel *m_sum;
    QTableView *m_grid;
    TDATableModel *m_model;
    TGroupsRequest m_request;
    QString m_sumFormat;
    bool m_showChildren = true;
};
