/*
 * Turns a fixed array of UTF-8 literals into the table that drives the base-data window and its
 * dialogs, and answers lookups in it. The table is built on first use: each array row is
 * converted, then a second pass sets what only some kinds have, such as the in/out query, the
 * warehouse flag and the reader tables. Later calls return the same constant vector, so pointers
 * and references to its rows stay good for the life of the program. The lookups are linear scans
 * that give null when nothing matches.
 */
#include "basedata/basedatakinds.h"

#include <algorithm>

namespace basedata {

namespace {

using S = QString;

// The arguments run in the member order of BaseListDialog, so label2 comes before label1. The
// confirm text is the one part that does not come from the row; it follows from `add`.
BaseListDialog Dialog(const char *className, const char *caption, const char *label2, const char *label1,
                      bool add)
{
    return {S::fromUtf8(className), S::fromUtf8(caption), S::fromUtf8(label2), S::fromUtf8(label1),
            add ? S::fromUtf8("确认添加") : S::fromUtf8("确认修改")};
}

// The constant 0 in front gives the grid an unticked box column, which puts 编号 in column 1 and 名称
// in column 2, the default of nameColumn. The table name goes into the text unquoted, so it must
// be one of the literals below.
QString PlainListQuery(const char *table)
{
    return S::fromUtf8("SELECT CAST(0 AS bit) ,编号, 名称 FROM ") + S::fromUtf8(table);
}

// Filled by position in BuildKinds. Most members are plain strings, so two swapped texts would
// still compile; a new member needs its value at the same place in every row.
struct Row {
    BaseItem item;
    const char *permission; // the code "Access.list" gives the list (its item number is no code)
    const char *text;
    BasePage page;
    BaseTree tree;
    const char *captionLine;
    const char *table;
    const char *prefix;
    // dialogs: add class, edit class, captions, 标签2, 标签1 of add / edit
    const char *addClass;
    const char *editClass;
    const char *addCaption;
    const char *editCaption;
    const char *label2;
    const char *addHint;
    const char *editHint;
    const char *addLog;
    const char *addFailure;
    const char *editLog;
    RenameLog renameLog;
    const char *editFailure;
};

// Works in two passes: first the columns that all rows share, then the exceptions, found by item.
std::vector<BaseDataKind> BuildKinds()
{
    const Row rows[] = {
        {BaseItem::InOutMethods, "1", "操作方式", BasePage::List, BaseTree::None, "　进出库操作方式", "操作方式", "16",
         "AddInOutMethodWindow", "EditInOutMethodWindow", "添加进出库方式", "修改进出库操作方式", "方式名:",
         "提示：添加新的进出库操作方式", "提示：将修改指定的进出库操作方式", "添加新操作方式:",
         "新操作方式增加失败！请重试", "修改操作方式:", RenameLog::OldToNew, "修改进出库操作方式失败！"},
        {BaseItem::AssetClasses, "2", "资产类别", BasePage::Tree, BaseTree::GoodsCategories, "　固定资产类别设置",
         "资产类别", "6", "AddAssetClassWindow", "EditAssetClassWindow", "添加资产类别", "修改资产类别", "类别名:",
         "提示:添加新的资产类别", "提示：将修改指定的固定资产类别", "添加新的资产类别:", "新资产类别增加失败！请重试",
         "修改资产类别:", RenameLog::NewName, "修改资产类别失败！"},
        {BaseItem::AssetSources, "3", "资产来源", BasePage::List, BaseTree::None, "　资定资产来源设置", "资产来源", "7",
         "AddAssetSourceWindow", "EditAssetSourceWindow", "添加资产来源", "修改资产来源", "来源名:",
         "提示:添加新的固定资产来源", "提示：将修改指定的固定资产来源", "添加新的资产来源信息:",
         "新资产来源增加失败！请重试", "修改资产来源:", RenameLog::NewName, "修改资产来源失败！"},
        {BaseItem::Departments, "", "使用部门", BasePage::Tree, BaseTree::CompaniesAndDepartments, "　公司部门信息设置",
         "", "", "", "", "", "", "", "", "", "", "", "", RenameLog::NewName, ""},
        {BaseItem::UsageStates, "5", "使用情况", BasePage::List, BaseTree::None, "　固定资产使用情况设置", "使用情况", "5",
         "AddUsageStateWindow", "EditUsageStateWindow", "添加使用状态", "修改使用状态", "新名称:",
         "提示：固定资产使用情况", "提示：固定资产使用情况", "添加新的固定资产使用情况:",
         "新产资使用情况增加失败！请重试", "修改产资使用情况:", RenameLog::NewName, "产资使用情况修改失败！"},
        {BaseItem::Warehouses, "6", "存放地点", BasePage::List, BaseTree::None, "　固定资产存放地点(仓库)设置", "仓库信息",
         "8", "AddWarehouseWindow", "EditWarehouseWindow", "添加仓库", "修改仓库", "仓库名:",
         "提示：固定资产与低耗品的存放地点", "提示：将修改指定的存放地点/仓库", "添加新仓库:",
         "新存放地点增加失败！请重试", "修改仓库:", RenameLog::OldToNew, "修改存放地点失败！"},
        {BaseItem::Units, "7", "物品单位", BasePage::List, BaseTree::None, "　物品单位设置", "单位信息", "4",
         "AddUnitWindow", "EditUnitWindow", "添加单位", "修改单位", "单位名:", "提示：固定资产与低耗品共同使用",
         "提示：固定资产与低耗品共同使用", "添加新单位:", "新单位增加失败！请重试", "修改物品单位信息:",
         RenameLog::OldToNew, "单位修改失败！"},
        {BaseItem::Positions, "8", "职务设置", BasePage::List, BaseTree::None, "　员工职务设置", "职务信息", "9",
         "AddPositionWindow", "EditPositionWindow", "添加职务", "修改职务", "职务名:", "提示：添加新的员工职务信息",
         "提示：将修改指定的职务名称", "添加新的职务:", "新职务信息增加失败！请重试", "修改职务信息:",
         RenameLog::NewName, "职务信息修改失败！"},
        {BaseItem::NativePlaces, "9", "籍贯设置", BasePage::List, BaseTree::None, "　员工籍贯设置", "籍贯信息", "11",
         "AddNativePlaceWindow", "EditNativePlaceWindow", "添加籍贯信息", "修改籍贯信息", "籍贯名:",
         "提示:添加新的籍贯信息", "提示：将修改指定的籍贯名称", "添加新的籍贯:", "新籍贯信息增加失败！请重试",
         "修改籍贯信息", RenameLog::TextOnly, "修改籍贯信息失败！"},
        {BaseItem::EducationLevels, "10", "学历设置", BasePage::List, BaseTree::None, "　员工学历设置", "学历信息", "10",
         "AddEducationWindow", "EditEducationWindow", "添加学历信息", "修改学历信息", "学历名:",
         "提示:添加新的学历信息", "提示：将修改指定的学历名称", "添加新的学历信息:", "新学历信息增加失败！请重试",
         "修改学历信息:", RenameLog::NewName, "修改学历信息失败！"},
    };

    std::vector<BaseDataKind> kinds;
    int index = 0;
    for (const Row &r : rows) {
        BaseDataKind k;
        k.item = r.item;
        k.text = S::fromUtf8(r.text);
        // The key follows from the position, not from the item: 物品单位 stands seventh, has index 6
        // and gets "10006". Moving a row changes the keys of the rows after it.
        k.key = S::number(10000 + index++);
        k.page = r.page;
        k.tree = r.tree;
        k.captionLine = S::fromUtf8(r.captionLine);
        k.table = S::fromUtf8(r.table);
        // A row without a table keeps the defaults for the rest, including empty dialog class
        // names. The window's buttons and the dialog registration test table.isEmpty() to leave
        // such a kind alone.
        if (!k.table.isEmpty()) {
            k.permission = S::fromUtf8(r.permission);
            // The number kind has the same name as the table.
            k.counter = k.table;
            k.prefix = S::fromUtf8(r.prefix);
            k.listQuery = PlainListQuery(r.table);
            k.addDialog = Dialog(r.addClass, r.addCaption, r.label2, r.addHint, true);
            k.editDialog = Dialog(r.editClass, r.editCaption, r.label2, r.editHint, false);
            k.addLog = S::fromUtf8(r.addLog);
            k.addFailure = S::fromUtf8(r.addFailure);
            k.editLog = S::fromUtf8(r.editLog);
            k.renameLog = r.renameLog;
            k.editFailure = S::fromUtf8(r.editFailure);
        }
        kinds.push_back(std::move(k));
    }

    // The rows by their item, wherever they stand.
    const auto row = [&kinds](BaseItem item) -> BaseDataKind & {
        // The item must have a row in the array above, since the result is dereferenced at once.
        return *std::find_if(kinds.begin(), kinds.end(), [item](const BaseDataKind &k) { return k.item == item; });
    };
    // References into the vector are taken only now, after the last push_back; an earlier one
    // could dangle when the vector grows.
    BaseDataKind &methods = row(BaseItem::InOutMethods);
    // 入库 as a boolean on both backends; 预置 hidden at the end, read by the
    // preset guards.
    methods.listQuery = S::fromUtf8("SELECT CAST(0 AS bit) ,编号,CAST(类型 AS bit) as 入库,名称,预置 FROM 操作方式");
    // This query's columns are 0 tick, 1 编号, 2 入库, 3 名称, 4 预置, so the name stands one further
    // right than in the plain lists.
    methods.nameColumn = 3;
    methods.inOut = true;
    row(BaseItem::AssetClasses).buttonsShown = false;

    // Rows that stock, documents and assets name by 编号 are not deleted.
    // A warehouse a parked stocktake counts stays too: the park is saved
    // against it later.
    BaseDataKind &warehouses = row(BaseItem::Warehouses);
    warehouses.warehouse = true;
    // A stock row holds the warehouse only while its quantity is not zero; the other tables hold
    // it with any row. 库单信息 is listed twice because a document can name a warehouse in either of
    // two columns.
    warehouses.readers = {
        {S::fromUtf8("库存信息"), S::fromUtf8("仓库编号"), S::fromUtf8("数量 <> 0"), S::fromUtf8("库存")},
        {S::fromUtf8("库单信息"), S::fromUtf8("仓库编号"), S(), S::fromUtf8("库存单据")},
        {S::fromUtf8("库单信息"), S::fromUtf8("收货仓编号"), S(), S::fromUtf8("库存单据")},
        {S::fromUtf8("固定资产"), S::fromUtf8("存放地点编号"), S(), S::fromUtf8("固定资产")},
        {S::fromUtf8("临时盘点单据"), S::fromUtf8("仓库编号"), S(), S::fromUtf8("暂存盘点")}};
    row(BaseItem::AssetSources).readers = {{S::fromUtf8("固定资产"), S::fromUtf8("资产来源"), S(), S::fromUtf8("固定资产")}};
    row(BaseItem::UsageStates).readers = {{S::fromUtf8("固定资产"), S::fromUtf8("使用情况编号"), S(), S::fromUtf8("固定资产")}};
    return kinds;
}

} // namespace

// The function-local static is built once, at the first call, even if several threads arrive
// together. The window's m_kind and the dialog callbacks keep addresses of these rows, so the
// vector must stay constant.
const std::vector<BaseDataKind> &BaseDataKinds()
{
    static const std::vector<BaseDataKind> kinds = BuildKinds();
    return kinds;
}

// 0 (None) gives null, as does a number outside the table; 4 gives the row of 使用部门.
const BaseDataKind *FindBaseDataKind(int item)
{
    for (const BaseDataKind &kind : BaseDataKinds())
        if (int(kind.item) == item && kind.item != BaseItem::None)
            return &kind;
    return nullptr;
}

// The comparison is exact. The window looks up its navigation captions here, so they have to be
// the unchanged text of the rows.
const BaseDataKind *FindBaseDataKindByText(const QString &text)
{
    for (const BaseDataKind &k : BaseDataKinds())
        if (!text.isEmpty() && k.text == text)
            return &k;
    return nullptr;
}

// Without the test for an empty name, "" would match 使用部门, whose dialog class names are empty.
const BaseDataKind *FindBaseDataKindByDialog(const QString &className)
{
    for (const BaseDataKind &k : BaseDataKinds())
        if (!className.isEmpty() && (k.addDialog.className == className || k.editDialog.className == className))
            return &k;
    return nullptr;
}

// Gives the add class and then the edit class of each kind with a table, in table order: nine
// kinds, so eighteen names.
QStringList BaseListDialogClasses()
{
    QStringList classes;
    for (const BaseDataKind &k : BaseDataKinds())
        if (!k.table.isEmpty())
            classes << k.addDialog.className << k.editDialog.className;
    return classes;
}

// For a unit renamed from 个 to 只 the line is "修改物品单位信息:个->只"; with NewName the old name is left
// out.
QString RenameLogText(const BaseDataKind &kind, const QString &oldName, const QString &newName)
{
    switch (kind.renameLog) {
    case RenameLog::NewName:
        return kind.editLog + newName;
    case RenameLog::OldToNew:
        return kind.editLog + oldName + QStringLiteral("->") + newName;
    case RenameLog::TextOnly:
        // Leaves the switch for the return below, which gives the log text without any name.
        break;
    }
    return kind.editLog;
}

QString PresetRefusalDeleteText() { return QStringLiteral("该项为系统预置方案,不允许删除!"); }
QString PresetRefusalModifyText() { return QStringLiteral("该项为系统预置方案,不允许修改!"); }

} // namespace basedata
