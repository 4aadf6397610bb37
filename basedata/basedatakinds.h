#pragma once
// The navigation items of the base-data window ("基础资料") and everything
// that differs between them, as data: one row per item.
//
// A list item shows a check-box list of one table (编号, 名称; the in/out
// methods add their 入库 flag) with add, modify and delete; a tree item shows
// the goods categories or the companies and departments, read only. The add
// and modify dialogs of the lists are rows as well (class name, caption,
// labels, log and failure texts): one name dialog shows any of them.

#include <QString>
#include <QStringList>

#include <vector>

namespace basedata {

// The items in their fixed order (the numbers BaseDataArgs::startItem takes).
enum class BaseItem : int {
    None = 0,
    InOutMethods = 1,    // 操作方式
    AssetClasses = 2,    // 资产类别 (shows the goods categories)
    AssetSources = 3,    // 资产来源
    Departments = 4,     // 使用部门 (companies and departments)
    UsageStates = 5,     // 使用情况
    Warehouses = 6,      // 存放地点
    Units = 7,           // 物品单位
    Positions = 8,       // 职务设置
    NativePlaces = 9,    // 籍贯设置
    EducationLevels = 10 // 学历设置
};
inline constexpr int kBaseItemCount = 10;

// What "BaseDataWindow" is opened with: the item selected when it is
// created (0 none).
struct BaseDataArgs {
    int startItem = 0;
};

// The pages of the tab control 选择夹1.
enum class BasePage : int { Intro = 0, Tree = 1, List = 2 };

enum class BaseTree { None, GoodsCategories, CompaniesAndDepartments };

// How a rename is logged.
enum class RenameLog {
    NewName,  // log text + new name
    OldToNew, // log text + old name + "->" + new name
    TextOnly, // log text alone
};

// One named dialog: its class name (objectName), caption and texts.
struct BaseListDialog {
    QString className; // "AddUnitWindow"
    QString caption;   // "添加单位"
    QString label2;    // 标签2, before the edit box: "单位名:"
    QString label1;    // 标签1, the hint below
    QString button1;   // "确认添加" / "确认修改"
};

// A table that names the rows of a list by 编号 (a row named there is in
// use and is not deleted): `column` of `table`, with an optional further
// condition on that table's rows.
struct BaseReader {
    QString table;
    QString column;
    QString condition; // e.g. "数量 <> 0"; empty: any row
    QString use;       // what the row is used by, as the refusal names it: "库存"
};

struct BaseDataKind {
    BaseItem item = BaseItem::None;
    QString text;        // the navigation text: "物品单位"
    QString key;         // "10006"
    BasePage page = BasePage::Intro;
    BaseTree tree = BaseTree::None;
    QString captionLine; // "　物品单位设置" (标签14 or Label_基础提示)
    QString table;       // "单位信息"; empty for 使用部门
    QString listQuery;   // the check-box list of the table
    QString permission;  // the code "Access.list" gives the list, written on its row
                         // (never its item number); empty for 使用部门
    QString counter;     // number kind of NextDocumentNumber
    QString prefix;      // BaseNumberPrefix
    int nameColumn = 2;  // grid column of 名称 (3 for the in/out methods)
    bool inOut = false;      // the 类型 check box 入库操作 and the 入库 column
    bool warehouse = false;  // the grant step of a new warehouse, 更改授权
    bool buttonsShown = true; // 资产类别's page hides them
    BaseListDialog addDialog;
    BaseListDialog editDialog;
    QString addLog;       // + name
    QString addFailure;   // plain box, no icon
    QString editLog;      // see renameLog
    RenameLog renameLog = RenameLog::NewName;
    QString editFailure;  // information icon
    std::vector<BaseReader> readers; // rows named here are not deleted

    bool isList() const { return page == BasePage::List; }
};

// The ten items in order (index 0 = item 1).
const std::vector<BaseDataKind> &BaseDataKinds();
// The row of an item number (BaseItem) or navigation text; null for none.
const BaseDataKind *FindBaseDataKind(int item);
const BaseDataKind *FindBaseDataKindByText(const QString &text);
// The row whose add or modify dialog has this class name (null for none).
const BaseDataKind *FindBaseDataKindByDialog(const QString &className);
// Every named dialog class ("AddUnitWindow", "EditUnitWindow", ...).
QStringList BaseListDialogClasses();

// The log line of a rename.
QString RenameLogText(const BaseDataKind &kind, const QString &oldName, const QString &newName);

// The texts of the list that are not a kind's own.
QString PresetRefusalDeleteText(); // "该项为系统预置方案,不允许删除!"
QString PresetRefusalModifyText(); // "该项为系统预置方案,不允许修改!"

} // namespace basedata
