/*
 * Carries out the goods window's toolbar: RunGoodsMaintenanceCommand reads the tree selection once
 * into a TreeChoice, compares the caption and passes on to a helper that works on the tree or the
 * grid. Deleting goods runs through RemoveOrHideGoods, which settles each row in its own
 * transaction and reports an outcome that decides whether the grid row disappears. Changes are
 * announced with NotifyBaseDataChanged so that goods windows can refill their trees.
 * RegisterGoodsMaintenance has to run first, since it installs the command handler and registers
 * the dialogs that are opened here by name.
 */
#include "basedata/goodstoolbar.h"

#include "basedata/goodscategorydialogs.h"
#include "basedata/goodseditwindow.h"
#include "basedata/goodsrecords.h"
#include "basedata/goodswindow.h"
#include "basedata/packageeditwindow.h"
#include "basedata/savetransaction.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"

#include <QTreeWidget>

#include <vector>

namespace basedata {

namespace {

// The goods window's list columns the toolbar reads.
enum GoodsListColumn : int { ListCode = 0, ListName = 1, ListLevel = 7 };

// The names serve three times: for registering the window, for testing whether it is loaded and
// for opening it. GoodsWindow::pickRow spells out the same two names, so a change here has to be
// made there too.
const QString kGoodsEditor = QStringLiteral("GoodsEditWindow");
const QString kPackageEditor = QStringLiteral("PackageEditWindow");

void Inform(const QString &text, const QString &title = QString())
{
    ui::MsgBox(text, title, ui::Icon::Information);
}

// Only a Yes lets a deletion go on; every other answer counts as a refusal.
bool Confirm(const QString &text, QWidget *parent)
{
    return ui::MsgBox(text, QString(), ui::Icon::Question, ui::Buttons::YesNo, parent) == ui::Answer::Yes;
}

// The tree selection as the toolbar reads it.
struct TreeChoice {
    QTreeWidgetItem *item = nullptr; // null: nothing or the root
    int data = 0;                    // 0 for the root and for nothing
    bool atTop = false;              // a child of the root
    bool inUnknown = false;          // 未知分类 or directly below it
};

// Leaves item null both for the root and for no selection, so callers test item rather than data
// to learn whether a category is chosen. The pointer belongs to the tree and is good only until
// the tree is refilled or the node deleted.
TreeChoice CurrentChoice(GoodsWindow &window)
{
    TreeChoice choice;
    QTreeWidget *tree = window.categoryTree();
    QTreeWidgetItem *root = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return choice;
    choice.data = item->data(0, kItemDataRole).toInt();
    if (item == root)
        return choice;
    choice.item = item;
    // True for 未知分类 as well, since that node also hangs directly under the root.
    choice.atTop = item->parent() == root;
    const QTreeWidgetItem *parent = item->parent();
    // Looks one level up only: a category whose parent node has data 10000 is inUnknown, while a
    // category below that one is not.
    choice.inUnknown = choice.data == kUnknownCategoryData
                       || (parent && parent != root && parent->data(0, kItemDataRole).toInt() == kUnknownCategoryData);
    return choice;
}

// The count comes first so that the user gets the exact reason before being asked to confirm. The
// DELETE then tests the same condition again, and only after it has removed a row are the node
// dropped, the change announced and the log written.
void DeleteGoodsCategory(GoodsWindow &window, const TreeChoice &choice)
{
    if (!choice.item || choice.data == kUnknownCategoryData) {
        Inform(QStringLiteral("该分类不能删除！请重新选择。"));
        return;
    }
    const QString code = QString::number(choice.data);
    // Shared by the count and the DELETE, so both judge by one rule. ISNULL turns the NULL of
    // subcategories into 0, so they hold the category back just as shown goods do; hidden goods
    // (隐藏 = 1) do not.
    const QString shownBelow =
        " FROM 商品信息 AS 下级 WHERE ISNULL(下级.隐藏,0)=0 and 下级.上级=" + db::SqlQuote(code);
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open("SELECT count(0) AS 个数" + shownBelow)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    if (rs.Fields(0).ToNumber() != 0) {
        Inform(QStringLiteral("该分类下仍有物品信息不允许删除！请重新选择。"));
        return;
    }
    rs.Close();
    // Copied now because the log line needs the name after the node has been deleted.
    const QString name = choice.item->text(0);
    if (!Confirm(QStringLiteral("即将删除") + name + QStringLiteral("分类，请确认。"), &window))
        return;
    // Deleted only while nothing shown lies below it: another workstation
    // may have filed goods there since the count.
    SharedCommandText = "DELETE FROM 商品信息 WHERE 编号=" + db::SqlQuote(code)
                        + " AND 级别=0 AND NOT EXISTS (SELECT 1" + shownBelow + ")";
    QVariant affected;
    const db::Outcome deleted = MainConnection.Execute(SharedCommandText, &affected);
    // A statement that ran but removed no row is reported as a failure too: either the category is
    // already gone or something was filed below it after the count.
    if (!deleted || affected.toLongLong() < 1) {
        Inform(QStringLiteral("分类删除失败，请重试。"));
        return;
    }
    // Deleting the item also takes it out of the tree. This comes before the notification, because
    // a refill of this tree would destroy the item first and leave choice.item dangling.
    delete choice.item;
    NotifyBaseDataChanged(QStringLiteral("商品信息"), &window);
    ShowDone(QStringLiteral("分类删除成功。"), deleted);
    WriteSystemLog(QStringLiteral("删除了物品分类:") + name);
}

void GrantCategory(const TreeChoice &choice)
{
    if (!choice.item)
        return;
    // Grants work at the top level only because ApplyCategoryRights compares just the items
    // directly under the root with 商品权限; a number from deeper down would have no effect there. The
    // permission is asked for only once the selection fits.
    if (!choice.atTop) {
        Inform(QStringLiteral("只能对大分类设置授权,如有其它需求请联系我们。"));
        return;
    }
    if (!RequirePermission(QStringLiteral("90")))
        return;
    RunCategoryGrantModule(QString::number(choice.data), choice.item->text(0));
}

// 添加物品 / 添加包裹: an open dialog is only brought forward.
void OpenNewRecordDialog(GoodsWindow &window, const TreeChoice &choice, const QString &editor)
{
    if (ui::IsWindowLoaded(editor)) {
        ui::BringWindowForward(editor);
        return;
    }
    // 编号 stays empty, which marks a new record. With the root or nothing selected 分类 stays empty
    // too, so the dialog opens without a category.
    EditedGoodsRecord record;
    if (choice.item)
        record.分类 = {QString::number(choice.data), choice.item->text(0)};
    ui::OpenWindow(editor, ui::OpenMode::Modeless, &window, record);
}

void ModifySelectedGoods(GoodsWindow &window)
{
    grid::FlexGrid *grid = window.goodsGrid();
    const int row = grid->Row();
    // Row 0 is the title row, so a usable selection starts at 1.
    if (row <= 0 || row >= grid->Rows()) {
        Inform(QStringLiteral("请先选择要修改的商品！"));
        return;
    }
    const QString level = grid->TextMatrix(row, ListLevel);
    const bool goods = level == QLatin1String("1");
    if (!goods && level != QLatin1String("2"))
        return;
    const QString editor = goods ? kGoodsEditor : kPackageEditor;
    // A loaded editor may hold unsaved input for another record, so the modification is refused
    // instead of loading this record into it.
    if (ui::IsWindowLoaded(editor)) {
        ui::MsgBox(QStringLiteral("添加商品窗口已打开，为了防止数据出错，请关闭后再执行修改操作！"), QString(),
                   ui::Icon::Warning);
        if (goods)
            ui::BringWindowForward(editor);
        return;
    }
    EditedGoodsRecord record;
    record.编号 = grid->TextMatrix(row, ListCode);
    ui::OpenWindow(editor, ui::OpenMode::Modeless, &window, record);
}

// Each row is deleted or hidden separately: when the second of three rows fails, its error is
// shown, the first stays deleted and the third is still tried.
void DeleteSelectedGoods(GoodsWindow &window)
{
    if (!RequirePermission(QStringLiteral("92")))
        return;
    grid::FlexGrid *grid = window.goodsGrid();
    if (grid->Row() <= 0 || grid->Row() >= grid->Rows()) {
        Inform(QStringLiteral("请先选择商品！"));
        return;
    }
    std::vector<int> rows;
    // Rows hidden by an earlier deletion can still lie inside a selected range and are left out,
    // as is the title row. With rows 3, 4 and 5 selected and 4 hidden, only 3 and 5 are collected
    // and the question speaks of 2.
    for (int i = 0; i < grid->SelectedRows(); ++i) {
        const int row = grid->SelectedRow(i);
        if (row > 0 && row < grid->Rows() && !grid->RowHidden(row))
            rows.push_back(row);
    }
    // With no usable selected row the current row is taken, which was checked above to be a data
    // row.
    if (rows.empty())
        rows.push_back(grid->Row());
    if (!Confirm(QStringLiteral("是否删除选中的") + QString::number(rows.size()) + QStringLiteral("条商品信息！"),
                 &window))
        return;
    // Finished rows are hidden, not removed, so the row numbers collected in rows stay right
    // throughout the loop.
    for (const int row : rows) {
        const QString name = grid->TextMatrix(row, ListName);
        const GoodsRemovalResult result =
            RemoveOrHideGoods(grid->TextMatrix(row, ListCode), name, grid->TextMatrix(row, ListLevel));
        if (result.outcome == GoodsRemoval::Deleted || result.outcome == GoodsRemoval::Hidden)
            grid->RowHidden(row, true);
        else if (result.outcome == GoodsRemoval::Failed)
            Inform(QStringLiteral("删除失败:") + name + QStringLiteral("\r\n") + result.error);
    }
    grid->Refresh();
    NotifyBaseDataChanged(QStringLiteral("商品信息"), &window);
}

// The columns stand in the same order as in the window's normal list, because the toolbar and
// pickRow read code, name and 级别 by position. ShowGoodsQuery also drops a search still on its way,
// so it cannot replace this list.
void ShowHiddenGoods(GoodsWindow &window)
{
    window.ShowGoodsQuery(QStringLiteral("SELECT 编号, 名称, 规格, 单位, 单价, 产地, 备注,级别 FROM  商品信息 where "
                                         "ISNULL(隐藏, 0)=1 and 级别<>0"));
}

void OpenGoodsMovement(GoodsWindow &window)
{
    grid::FlexGrid *grid = window.goodsGrid();
    const int row = grid->Row();
    if (row <= 0 || row >= grid->Rows())
        return;
    const QString code = grid->TextMatrix(row, ListCode);
    if (code.isEmpty())
        return;
    OpenFeatureWindow(QString(), QStringLiteral("GoodsMovementQueryWindow"), ui::OpenMode::Modal, &window,
                      GoodsMovementArgs(code));
}

} // namespace

// The && chain lets a step run only when all before it succeeded; a failure anywhere leaves
// without Commit and with the transaction's error text. Another 级别 returns the default Skipped
// before a transaction is begun.
GoodsRemovalResult RemoveOrHideGoods(const QString &code, const QString &name, const QString &level)
{
    GoodsRemovalResult result;
    const bool package = level == QLatin1String("2");
    if (!package && level != QLatin1String("1"))
        return result;
    const QString key = db::SqlQuote(code);
    SaveTransaction transaction;
    bool ok = transaction.Begin();
    if (package) {
        result.outcome = GoodsRemoval::Deleted;
        ok = ok && transaction.Run("DELETE FROM [商品信息] WHERE [编号]=" + key + " AND [级别]=2")
             && transaction.Run("DELETE FROM [包裹信息] WHERE [包裹编号]=" + key);
    } else {
        // Deleted only while nothing names it - tested in the statement
        // itself, so a use by another workstation since cannot be lost.
        qint64 deleted = 0;
        // The statement reports how many rows it removed, and that number makes the choice. Goods
        // with a row in 库存信息 fail the first NOT EXISTS, so deleted stays 0 and the UPDATE below
        // sets 隐藏 = 1 in the same transaction; unused goods give 1 and need no UPDATE.
        ok = ok
             && transaction.Run("DELETE FROM [商品信息] WHERE [编号]=" + key
                                + " AND [级别]=1"
                                  " AND NOT EXISTS (SELECT 1 FROM 库存信息 WHERE 商品编号=" + key + ")"
                                  " AND NOT EXISTS (SELECT 1 FROM 库房明细 WHERE 商品编号=" + key + ")"
                                  " AND NOT EXISTS (SELECT 1 FROM 申领明细 WHERE 商品编号=" + key + ")"
                                  " AND NOT EXISTS (SELECT 1 FROM 临时盘点明细 WHERE 物品编号=" + key + ")"
                                  " AND NOT EXISTS (SELECT 1 FROM 包裹信息 WHERE 物品编号=" + key + ")"
                                  " AND NOT EXISTS (SELECT 1 FROM 固定资产 WHERE 物品编号=" + key + ")"
                                  " AND NOT EXISTS (SELECT 1 FROM 附属设备 WHERE 物品编号=" + key + ")",
                                &deleted);
        result.outcome = deleted > 0 ? GoodsRemoval::Deleted : GoodsRemoval::Hidden;
        if (ok && deleted == 0)
            ok = transaction.Run("UPDATE [商品信息] SET [隐藏] = 1 WHERE [编号]=" + key + " AND [级别]=1");
    }
    ok = ok && transaction.Commit();
    // Replaces the outcome set above, which was only provisional until the commit succeeded.
    if (!ok) {
        result.outcome = GoodsRemoval::Failed;
        result.error = transaction.Error();
        return result;
    }
    if (package)
        WriteSystemLog(QStringLiteral("删除了包裹信息:") + name);
    else if (result.outcome == GoodsRemoval::Hidden)
        WriteSystemLog(QStringLiteral("删除了物品信息:") + name);
    return result;
}

// Captions are compared as whole texts and must match those GoodsWindow::buildWindow puts on the
// toolbar; a caption changed in one place only would make its button do nothing.
void RunGoodsMaintenanceCommand(GoodsWindow &window, const QString &caption)
{
    const TreeChoice choice = CurrentChoice(window);
    if (caption == QStringLiteral("添加分类")) {
        if (!RequirePermission(QStringLiteral("28")))
            return;
        if (choice.inUnknown) {
            Inform(QStringLiteral("本分类不能添加子类！"));
            return;
        }
        // The first argument is the selected node's number. With the root or nothing selected it
        // is 0, the 上级 of top-level categories.
        ui::OpenWindow(QStringLiteral("AddGoodsCategoryWindow"), ui::OpenMode::Modal, &window,
                       GoodsCategoryArgs{choice.data, QString()});
    } else if (caption == QStringLiteral("修改分类")) {
        if (!RequirePermission(QStringLiteral("28")))
            return;
        if (choice.inUnknown) {
            Inform(QStringLiteral("本分类不能修改子类！"));
            return;
        }
        if (!choice.item) {
            Inform(QStringLiteral("请先选择想修改的分类"), QStringLiteral("提示"));
            return;
        }
        // Here the number travels in the second argument, as text, and the first is 0: the two
        // dialogs share one argument type but read it differently.
        ui::OpenWindow(QStringLiteral("EditGoodsCategoryWindow"), ui::OpenMode::Modal, &window,
                       GoodsCategoryArgs{0, QString::number(choice.data)});
    } else if (caption == QStringLiteral("删除分类")) {
        if (RequirePermission(QStringLiteral("28")))
            DeleteGoodsCategory(window, choice);
    } else if (caption == QStringLiteral("分类授权")) {
        GrantCategory(choice);
    } else if (caption == QStringLiteral("添加物品")) {
        OpenNewRecordDialog(window, choice, kGoodsEditor);
    } else if (caption == QStringLiteral("添加包裹")) {
        OpenNewRecordDialog(window, choice, kPackageEditor);
    } else if (caption == QStringLiteral("修改物品")) {
        ModifySelectedGoods(window);
    } else if (caption == QStringLiteral("删除物品")) {
        DeleteSelectedGoods(window);
    } else if (caption == QStringLiteral("隐藏商品")) {
        ShowHiddenGoods(window);
    } else if (caption == QStringLiteral("流动明细")) {
        OpenGoodsMovement(window);
    } else if (caption == QStringLiteral("退出")) {
        window.close();
    }
}

void RegisterGoodsMaintenance()
{
    SetGoodsToolbarHandler(&RunGoodsMaintenanceCommand);
    // The availability tests keep a second call from registering a window twice. Both factories
    // fetch an EditedGoodsRecord from the arguments, so whoever opens these windows has to pass
    // exactly that type.
    if (!ui::IsWindowAvailable(kGoodsEditor))
        ui::RegisterWindow(kGoodsEditor, [](QWidget *parent, const ui::WindowArgs &args) {
            return new GoodsEditWindow(args.get<EditedGoodsRecord>(), parent);
        });
    if (!ui::IsWindowAvailable(kPackageEditor))
        ui::RegisterWindow(kPackageEditor, [](QWidget *parent, const ui::WindowArgs &args) {
            return new PackageEditWindow(args.get<EditedGoodsRecord>(), parent);
        });
    RegisterGoodsCategoryDialogs();
}

} // namespace basedata
