#pragma once
// What the list dialogs and the delete of the base-data window write: one
// row added or renamed, ticked rows deleted, the grants of a new warehouse
// and the hand-over to the warehouse grant module. The dialogs (name
// dialogs, one row of the kind table each) only call these.

#include "basedata/basedatakinds.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace basedata {

class BaseDataWindow;

// The columns of the base-data window's grid: the tick, then 编号.
constexpr int kBaseListTickColumn = 0;
constexpr int kBaseListCodeColumn = 1;

enum class ListSave {
    Nothing, // an empty add: the dialog closes, nothing written
    Saved,   // written, grid patched, logged: the dialog closes
    Kept,    // refused or failed (the message was shown): the dialog stays
};

// Adds a row of the kind's table with a new number (prefix + 4 digits) and
// the trimmed name (and 类型 for the in/out methods). Success appends the
// row to the window's grid and logs the kind's add text + name; a failed
// INSERT shows the kind's add failure in a box without icon.
ListSave AddBaseListItem(BaseDataWindow &window, const BaseDataKind &kind, const QString &typedName,
                         bool inbound = false, QString *number = nullptr);

// Renames the row whose 编号 is `key` (the modify dialog's record) to the
// name trimmed as the add trims it (TrimSpaces; and sets 类型 for the in/out
// methods; a preset is never changed). A name that shows nothing gives
// "名称不能为空！". Success writes the grid's current
// row and logs the rename; a failed UPDATE, or one that found no row, shows
// the kind's modify failure (information icon).
ListSave RenameBaseListItem(BaseDataWindow &window, const BaseDataKind &kind, const QString &key,
                            const QString &typedName, bool inbound = false);

// The delete of the window's ticked rows: the question, the preset and
// in-use refusals, then the keys in batches of 100 in one transaction with
// the grant rows (warehouses) and one log line per row. A failure shows
// "删除数据出错！", rolls everything back and reloads the list; success
// removes the rows from the grid. True when nothing failed.
bool DeleteTickedBaseRows(BaseDataWindow &window, const BaseDataKind &kind);

// The SQL condition under which a row of the kind's table may be deleted:
// no reader names it (and, for the in/out methods, it is no preset). Empty
// when every row may go.
QString BaseRowDeletableCondition(const BaseDataKind &kind);
// The rows among `keys` that may not be deleted (in use or preset): each
// name followed by what uses it ("主仓（库存、暂存盘点）"). `ok` is false
// when the query failed (its message was shown).
QStringList BaseRowsInUse(const BaseDataKind &kind, const QStringList &keys, bool *ok);

// ---- warehouses

// After a new warehouse was written and its dialog closed: asks
// "添加仓库成功,是否分配授权到所有员工？" (no transaction open while it
// asks). Yes grants it to every 员工信息 row, No to the signed-in user and
// then runs "Cksq.dll" for it; both in one short transaction. A failing
// statement shows the provider's text and rolls the grants back.
void GrantNewWarehouse(QWidget *parent, const QString &number, const QString &name);

// 更改授权: with permission 91, runs "Cksq.dll" for the warehouse.
void GrantWarehouseAccess(const QString &number, const QString &name);

// Runs "Cksq.dll" beside the program with a VedarudGrantRecord of the
// warehouse as value A; false when the module could not be run (its message
// was shown).
bool RunWarehouseGrantModule(const QString &number, const QString &name);

} // namespace basedata
