#pragma once
// PermissionSettingsWindow ("权限设置(name)"): everything that limits one
// employee's use of the system, saved together in one transaction:
//   - 树型框1, the rights from "Access.list" beside the program -> 员工信息.权限
//     ("1$2$29", ticked codes in tree order);
//   - 树型框2, companies and departments whose assets he sees -> 资产查看权限;
//   - 树型框3, warehouses he sees -> 仓库查看权限;
//   - 树型框4 and Chk_允许搜索, goods categories -> 员工信息.商品权限 ("1,2")
//     and 可搜隐藏商品.
// The opener opens the window modal with the employee (PermissionSettingsArgs).

#include "services/loginrecord.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
class SkinButton;

// What "PermissionSettingsWindow" is opened with: the employee (编号, 名称).
struct PermissionSettingsArgs {
    CodeAndName employee;
};

// ---- "Access.list"
//
// One entry per line (GBK, CR LF allowed):
//   ">heading"          a heading under the root; its text is the whole line;
//                       it becomes the current parent
//   "\code.caption"     a child of the item added just before; that item
//                       becomes the current parent (the plain lines after it
//                       are the new item's siblings)
//   "/code.caption"     a child of the grandparent of the item added just
//                       before (the root when there is none); that grandparent
//                       becomes the current parent
//   "code.caption"      an item under the current parent
// Code and caption are the first two "."-separated parts (a caption ends at
// its first "."); a line with fewer than two parts adds nothing.

struct AccessListItem {
    int parent = -1;     // index of the parent item; -1 for the root
    int value = 0;       // the permission code; 0 for the root and headings
    QString text;        // the caption, or the heading's whole line
    bool marked = false; // a ">", "\" or "/" line
};

// Index 0 is the root (empty text); the others follow in file order, which
// is also their order in the tree.
std::vector<AccessListItem> ParseAccessList(const QByteArray &bytes);
// The file beside the program; the root alone when it is missing or empty.
std::vector<AccessListItem> ReadAccessList(const QString &path);
QString AccessListPath(); // program folder + "/Access.list"

class PermissionSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PermissionSettingsWindow(const PermissionSettingsArgs &args = PermissionSettingsArgs(),
                                      QWidget *parent = nullptr);

    const CodeAndName &employee() const { return m_employee; }

    QTreeWidget *rightsTree() const { return m_rights; }        // 树型框1
    QTreeWidget *assetScopeTree() const { return m_assets; }    // 树型框2
    QTreeWidget *warehouseTree() const { return m_warehouses; } // 树型框3
    QTreeWidget *categoryTree() const { return m_categories; }  // 树型框4
    QCheckBox *allowSearchBox() const { return m_allowSearch; }
    bool scopesLoaded() const { return m_scopesLoaded; }

    void BuildPermissionTree();
    void ShowEmployeePermissions();
    // First activation: the view-right trees and the goods categories.
    void LoadPermissionScopes();
    // Button_保存设置. True when everything was saved.
    bool SavePermissions();
    // The ticked codes of the rights tree, "$"-joined in tree order.
    QString CollectPermissionCodes() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    const CodeAndName m_employee;
    void buildWindow();
    QTreeWidget *makeTree(const QString &name);
    void tickValues(QTreeWidget *tree, const std::vector<int> &values, bool tickParentHeading);

    QTreeWidget *m_rights = nullptr;
    QTreeWidget *m_assets = nullptr;
    QTreeWidget *m_warehouses = nullptr;
    QTreeWidget *m_categories = nullptr;
    QCheckBox *m_allowSearch = nullptr;
    SkinButton *m_save = nullptr;
    SkinButton *m_cancel = nullptr;
    bool m_scopesLoaded = false;
};

void RegisterPermissionSettingsWindow();
