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

#include <functional>
#include <vector>

namespace db {
class Recordset;
}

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
// query shows the query-failure message, keeps what was added before and
// gives false.
bool FillComboFromTable(QComboBox *combo, const QString &tableOrSql, int sqlFlag = 0);

// Selects the first item whose data (kItemDataRole) equals `value` / whose
// text equals `text` exactly; nothing changes when none does.
void SelectComboItemByData(QComboBox *combo, int value);
void SelectComboItemByText(QComboBox *combo, const QString &text);

// Shows a stored code (a record being loaded): the item whose data is the
// code's value, or no item at all when the code is empty or no item has it,
// whatever the fill selected. A code no item has is kept with the combo, so
// that StoredComboCode gives it back while the user chooses nothing else.
void SelectStoredComboCode(QComboBox *combo, const QString &code);
// The code a combo stands for: the selected item's data as text, or the
// unlisted code SelectStoredComboCode kept, or "" with no selection.
QString StoredComboCode(const QComboBox *combo);

// Fills the combo again from the same table or query (another window changed
// the table), keeping what it shows: the item with the data of the selected
// one (no selection stays none, or shows a kept unlisted code that is now
// listed; an editable combo keeps its text). False when the query failed
// (the combo is then empty).
bool RefillComboFromTable(QComboBox *combo, const QString &tableOrSql, int sqlFlag = 0);

// Fills a tree from a query returning 编号, 上级 and 名称:
//  - a root item `rootText` (image `rootImage`, data 0) is added under the
//    tree's first item, or at the top level of an empty tree;
//  - the rows are placed by PlaceTreeRows below: rows whose 上级 is "0" go
//    under the root (image `topImage`), their descendants below them (image
//    `childImage`);
//  - the rows left over go under a node "未知" + rootText (image 12, data
//    `unknownNodeData`) below the tree's first item: the first of each
//    left-over branch with image 16, its descendants below it with
//    `childImage`.
// A failed query shows the query-failure message and leaves the root alone.
// Expands the tree's first item. Returns the root's index in pre-order
// (the tree's item count before the call).
int FillTreeFromQuery(const QString &rootText, QTreeWidget *tree, const QString &sql,
                      int unknownNodeData, int rootImage = 3, int topImage = 7,
                      int childImage = 0, const QList<QIcon> &icons = {});

// Clears the tree and fills it anew: a single root (rootText, image
// `rootImage`, data 0) over the rows of `sql` (columns 编号, 上级, 名称),
// placed by PlaceTreeRows - rows directly under the root with `topImage`,
// rows below another row with `childImage`, and the left-over rows under a
// node "未知分类" (data `unknownNodeData`, image `childImage`) below the root,
// the first of each left-over branch with `topImage`. The "未知分类" node
// exists only when rows are left over. A failed query shows the
// query-failure message, leaves the root alone (expanded) and gives false;
// otherwise the whole tree is expanded.
bool ReloadTreeFromQuery(QTreeWidget *tree, const QString &rootText, int rootImage, const QString &sql,
                         int topImage, int childImage, int unknownNodeData, const QList<QIcon> &icons = {});

// Fills a tree again (`fill` clears and fills it: another window changed
// the rows it lists), keeping what the user sees: the current item and the
// expanded ones are found again by their item data along their path (by
// their text where the data is 0, as for group items); an item given another
// parent is found by its data below the nearest ancestor still there. The
// tree's signals stay quiet,
// so a window that follows the current item is not told of the refill.
void RefillTreeKeepingView(QTreeWidget *tree, const std::function<void()> &fill);

// ---- The one placement of parent/child rows, shared by every tree fill.

// One row of a parent/child query: its 编号, its 上级 ("" for NULL) and its
// 名称.
struct TreeRow {
    QString code;
    QString parent;
    QString name;
};

// Where PlaceTreeRows puts a row.
struct TreePlacement {
    enum class Under {
        Root,    // 上级 is "0"
        Row,     // below `parentRow`
        Unknown, // a left-over row, directly under the "未知" node
    };
    int row = -1; // index into the rows
    Under under = Under::Root;
    int parentRow = -1;
};

// Places the rows (given in the order their siblings are to show, i.e. the
// query's ORDER BY ID). A row's parent is the first row whose 编号 equals its
// 上级 exactly. Rows go under their parents for as long as anything can be
// placed: rows with 上级 "0" at the top, then their children, level by
// level, siblings in row order whatever order the parents were found in.
// The rows that never find a placed parent (上级 missing, NULL or empty,
// or in a cycle) are left over; each left-over branch goes under the
// "未知" node as a whole: its first row (one whose parent is no left-over
// row, or for a cycle its first row in row order) directly, the rest below
// it as above. Every row is placed exactly once; parents always come before
// their children in the result.
std::vector<TreePlacement> PlaceTreeRows(const std::vector<TreeRow> &rows);

// How AddTreeRows shows the placed rows.
struct TreeRowLook {
    int topImage = 0;      // rows directly under the root
    int childImage = 0;    // rows below another row
    QTreeWidgetItem *unknownParent = nullptr; // where the "未知" node goes (null: under the root)
    QString unknownText;   // its text
    int unknownData = 0;   // its item data
    int unknownImage = 0;  // its image
    int orphanImage = 0;   // rows directly under it
    QList<QIcon> icons;    // icons by image number (may be empty)
};

// Adds the rows below `root` as PlaceTreeRows places them (item data the
// numeric value of 编号); adds the "未知" node only when rows are left over
// and returns it (null when none).
QTreeWidgetItem *AddTreeRows(QTreeWidgetItem *root, const std::vector<TreeRow> &rows,
                             const TreeRowLook &look);

// The rows of an open recordset with the columns 编号, 上级 and 名称.
std::vector<TreeRow> ReadTreeRows(db::Recordset &recordset);

// A tree item: text, item data, image number (and the icon of that number
// when `icons` has it).
QTreeWidgetItem *NewTreeItem(const QString &text, int image, int data, const QList<QIcon> &icons = {});

// The tree's item at a pre-order index (0 = the first top-level item), or
// null when the tree has fewer items.
QTreeWidgetItem *TreeItemAt(QTreeWidget *tree, int index);
// The number of items of the tree, all levels.
int TreeItemCount(QTreeWidget *tree);
