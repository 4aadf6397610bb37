#pragma once
// The organisation tree: companies (公司信息) under the root "所有公司",
// their departments (部门信息) below them to any depth, and the rows that
// hang on nothing under "未知分类".
//
// Items carry the numeric value of 编号 as item data (kItemDataRole,
// widgets/controlfill.h): the root 0, "未知分类" 10000. Image numbers: root 1,
// companies and rows directly under "未知分类" 0, departments and "未知分类"
// 4.

#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace basedata {

inline constexpr int kUnknownOrgUnitData = 10000; // "未知分类"

enum OrgTreeImage : int {
    OrgImageCompany = 0,
    OrgImageRoot = 1,
    OrgImageDepartment = 4,
};

// The organisation pictures by the image numbers above (for items added
// after a fill too).
QList<QIcon> OrgTreeIcons();

// Clears the tree and fills it as above; the rows are placed by the one
// parent/child placement (PlaceTreeRows), so "未知分类" exists only when rows
// are left over. A failed query shows the query-failure message, leaves the
// root alone and gives false. The root is expanded.
bool LoadCompanyDepartmentTree(QTreeWidget *tree);

// The company an item belongs to: the data (as text) of its ancestor
// directly under the root, the item itself when it is a company. "" for the
// root or no item; "10000" inside "未知分类".
QString FindNodeCompany(const QTreeWidgetItem *item);

// The first item (pre-order, root included) whose data as text is `code`,
// or null.
QTreeWidgetItem *FindOrgItemByCode(QTreeWidget *tree, const QString &code);

// The tree's root "所有公司", or null for an empty tree.
QTreeWidgetItem *OrgTreeRoot(QTreeWidget *tree);

} // namespace basedata
