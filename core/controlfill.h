#pragma once
// Filling and selecting in combo boxes and trees from the database: the
// base tables' lists (编号, 名称) and the parent/child trees (编号, 上级, 名称).
//
// Item data: the numeric value of 编号 as an int in Qt::UserRole (0 when 编号
// is no number). Tree items also carry their image number in
// kTreeImageRole; when the caller hands the window's icon list, the item
// shows that icon too.

#include <QIcon>
#include <QList>
#include <QString>
#include <Qt>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr int kItemDataRole = Qt::UserRole;
inline constexpr int kTreeImageRole = Qt::UserRole + 1;

// The item data of a 编号 text: its numeric value as an int, 0 when it is
// no number or does not fit.
int ItemDataOfCode(const QString &code);

// Adds one item per row of the query to the combo (text 名称, data 编号),
// after the items it holds. `tableOrSql` is a table name ("SELECT [编号],
// [名称] FROM [table] order by ID") or, with `sqlFlag` 1, a whole query. A
// combo that then holds exactly one item has it selected; otherwise the
// selection stays what it was (none for a combo that was empty). A failed
// query shows the query-failure message and keeps what was added before.
void FillComboFromTable(QComboBox *combo, const QString &tableOrSql, int sqlFlag = 0);

// Selects the first item whose data (kItemDataRole) equals `value` / whose
// text equals `text` exactly; nothing changes when none does.
void SelectComboItemByData(QComboBox *combo, int value);
void SelectComboItemByText(QComboBox *combo, const QString &text);

// Fills a tree from a query returning 编号, 上级 and 名称:
//  - a root item `rootText` (image `rootImage`, data 0) is added under the
//    tree's first item, or at the top level of an empty tree;
//  - rows whose 上级 is "0" go under the root (image `topImage`);
//  - every other row goes under the item this call added whose data equals
//    its 上级, in any order of the rows (image `childImage`);
//  - rows whose parent never turns up go, after a full round over the
//    waiting rows placed nothing, under a node "未知" + rootText (image 12,
//    data `unknownNodeData`) below the tree's first item, with image 16.
// A failed query shows the query-failure message and leaves the root alone.
// Expands the tree's first item. Returns the root's index in pre-order
// (the tree's item count before the call).
int FillTreeFromQuery(const QString &rootText, QTreeWidget *tree, const QString &sql,
                      int unknownNodeData, int rootImage = 3, int topImage = 7,
                      int childImage = 0, const QList<QIcon> &icons = {});

// The tree's item at a pre-order index (0 = the first top-level item), or
// null when the tree has fewer items.
QTreeWidgetItem *TreeItemAt(QTreeWidget *tree, int index);
// The number of items of the tree, all levels.
int TreeItemCount(QTreeWidget *tree);
