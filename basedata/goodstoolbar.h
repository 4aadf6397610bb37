#pragma once
// The toolbar of the goods window: categories (add, modify, delete, grant),
// goods and packages (add, modify, delete), the hidden goods and the goods
// movement query. Installed into every goods window, browse and picker, by
// RegisterGoodsMaintenance.

#include <QString>

namespace basedata {

class GoodsWindow;

// Acts on one toolbar caption; other captions do nothing.
void RunGoodsMaintenanceCommand(GoodsWindow &window, const QString &caption);

// What deleting one goods list row did.
enum class GoodsRemoval {
    Deleted, // the row is gone (a package with its members)
    Hidden,  // the goods is still named elsewhere: 隐藏 = 1 instead
    Skipped, // no goods or package (级别 other than 1 and 2)
    Failed,  // nothing changed; `error` holds the database's text
};
struct GoodsRemovalResult {
    GoodsRemoval outcome = GoodsRemoval::Skipped;
    QString error;
};

// Deletes or hides one goods item or package, in a transaction of its own:
// a package goes with its members ("删除了包裹信息:" + name); goods that no
// stock, document or requisition line, stocktake, package or asset names
// are deleted (no log line), others are hidden ("删除了物品信息:" + name).
// The log line follows the commit.
GoodsRemovalResult RemoveOrHideGoods(const QString &code, const QString &name, const QString &level);

// Installs the toolbar and registers the goods, package and category
// dialogs ("GoodsEditWindow", "PackageEditWindow", "AddGoodsCategoryWindow",
// "EditGoodsCategoryWindow"). Idempotent.
void RegisterGoodsMaintenance();

} // namespace basedata
