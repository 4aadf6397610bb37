#pragma once
// The asset register: the row of 固定资产 with its accessories (附属设备)
// and custom values (自定数据), the texts of the list query and of the read
// for editing, and the routines that write them. Everything here runs on
// MainConnection; the writers run inside the caller's transaction.
//
// Used by the asset edit window, the asset list and the asset operations.

#include "components/base/decimal.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Recordset;
}
namespace grid {
class FlexGrid;
}

namespace assets {

// The mark in the row data of an editable asset grid.
enum AssetRowState {
    RowUnchanged = 0, // as loaded
    RowAdded = 1,
    RowDeleted = 2, // hidden, not removed
    RowModified = 3,
};
// The mark of a grid row (0 for a row without one).
int RowState(const grid::FlexGrid &grid, int row);

// ---- numbers ---------------------------------------------------------------

// "GDZC" + the workstation's four-digit year.
QString AssetNumberPrefix();
// The next asset number ("GDZC2026000001"), "" when none could be drawn
// (the caller shows ShowNumberFailure("固定资产")).
QString NextAssetNumber();
inline constexpr const char *kAssetNumberKind = "固定资产编号";
inline constexpr const char *kAccessoryNumberKind = "附属资产";
inline constexpr const char *kChangeRecordKind = "备案号";
QString NextAccessoryNumber();    // "FSZC" + 10 digits
QString NextChangeRecordNumber(); // "BAH" + 8 digits

// ---- the list --------------------------------------------------------------

// The list SELECT with its FROM, ending with a blank; a condition follows.
// The last column is 状态. The list is read by its columns' names, never by
// their places: a column added anywhere changes no reader.
QString AssetListSelect();
// The names of the list's columns its readers look up.
inline const QString kAssetNumberField = QStringLiteral("资产编号");
inline const QString kAssetNameField = QStringLiteral("资产名称");
// The same columns without 状态 and the same FROM, ending with a blank: the
// query of the asset cards.
QString AssetCardSelect();
// The view-rights tests of the signed-in user: DT on the asset's department,
// CT on its company.
QString AssetDepartmentTest();
QString AssetCompanyTest();
// The same test on any column holding a department or company code.
QString AssetRightsTest(const QString &column);

// ---- one asset -------------------------------------------------------------

// The values of one asset as the edit window holds them (texts as typed;
// codes as decimal text, "" for none; numbers as the number door read them,
// none for an empty field).
struct AssetValues {
    QString company;      // 公司编号
    QString number;       // 资产编号
    QString goods;        // 物品编号
    QString spec;         // 资产规格
    QString supplier;     // 供应商
    QString madeDate;     // 出厂日期
    std::optional<base::Decimal> quantity;     // 资产数量
    std::optional<base::Decimal> unitPrice;    // 资产单价
    std::optional<base::Decimal> total;        // 资产总价
    QString department;   // 使用部门编号
    QString location;     // 存放地点编号
    QString user;         // 使用人编号
    QString usage;        // 使用情况编号
    QString source;       // 资产来源
    QString bookedDate;   // 入帐日期
    std::optional<base::Decimal> years;        // 预计使用年限
    std::optional<base::Decimal> residual;     // 净残值
    QString remark;       // 备注
    QString warrantyDate; // 过保日期
    int method = -1;      // 折旧方式
};

// A date as typed into a date box: "" for an empty text, the date as
// "yyyy-MM-dd" when the text reads as one, and `ok` false otherwise.
QString NormalisedDateText(const QString &text, bool *ok);

// The statements of a save. Texts, numbers and dates go through the one
// quoting helper; empty values are written NULL. `registrar` is the
// signed-in user's 编号.
QString AssetInsertStatement(const AssetValues &v, const QString &registrar);
QString AssetUpdateStatement(const AssetValues &v, const QString &registrar);
// The copies of the asset row and of its accessories under one change
// record number, made before the asset is modified.
QString AssetBackupStatement(const QString &number, const QString &changeRecord);
QString AccessoryBackupStatement(const QString &number, const QString &changeRecord);

// The company at the root of a department: the 上级 chain of 部门信息 up to
// a 公司信息 row. A number that names no row is its own result ("" gives
// ""); a chain that comes back to a number seen before stops there.
QString FindDepartmentCompany(const QString &department);

// An asset as the edit window loads it (LoadAssetForEdit) and the asset
// operations show it.
struct AssetForEdit {
    QString number, goods, goodsName, spec, unit, quantity, unitPrice, total, supplier;
    QString userName, user, usage, source, department, departmentName, location;
    QString residual, method, years, warrantyDate, madeDate, bookedDate, remark;
};
// Reads one asset; false when no row has that number (or the query failed:
// `queryFailed` then true).
bool ReadAssetForEdit(const QString &number, AssetForEdit *asset, bool *queryFailed = nullptr);

// ---- accessories and custom values -----------------------------------------

// The accessory rows of an asset: 编号, 物品编号, 名称, 规格, 单位, 单价,
// 数量, 入帐日期, 过保日期, 备注.
QString AccessoryQuery(const QString &asset);
// The custom items of an asset merged with every global item: 项目编号,
// 项目名称, 项目内容, 重复编号 (2: a global item with a stored value, 1: a
// global item without one, or an item of this asset alone).
QString CustomItemQuery(const QString &asset);

// Writes the marked rows of an accessory grid (columns as AccessoryQuery)
// for the asset; stops at the first failure with false and the reason in
// `error` (the provider's text, a cell that is no date, or a 单价 or 数量
// the cell check refuses). An empty number cell is stored as NULL.
bool SaveAssetAccessories(const QString &asset, const grid::FlexGrid &grid, QString *error = nullptr);
// Writes the marked rows of a custom-item grid (columns as CustomItemQuery):
// added rows inserted, modified rows updated (or inserted when the asset has
// no value yet), deleted rows removed. Stops at the first failure.
bool SaveAssetCustomData(const QString &asset, const grid::FlexGrid &grid, QString *error = nullptr);

// ---- the list's status bar ---------------------------------------------------

// "当前显示资产数量:" + the rows of a list recordset + "/" + the sum of its
// 资产数量, both as NumberText ("0/0" for a closed one); one pass over the
// rows the list is bound to.
QString AssetListCountText(const db::Recordset &list);

} // namespace assets
