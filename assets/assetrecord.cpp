/*
 * Builds the SQL for fixed assets, their accessories and their custom values, and runs part of it
 * on MainConnection. The list, insert, update and backup functions only return text, so the caller
 * decides when it runs; the edit read, the company lookup and the two grid saves go to the
 * database at once. Backup statements copy rows as they are stored, so they have to run before the
 * update they document. The grid saves act on the state kept in each row and read cells by
 * position, in the column order of the accessory and custom item queries.
 */
#include "assets/assetrecord.h"

#include "components/base/errortext.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/numberfield.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/numbering.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <functional>

namespace assets {

using db::SqlQuote;

// The state travels as an integer in the row's own data, not in a visible cell; both grid saves
// branch on it.
int RowState(const grid::FlexGrid &grid, int row)
{
    return grid.RowData(row).toInt();
}

// ---- numbers ---------------------------------------------------------------

QString AssetNumberPrefix()
{
    // The year comes from this machine's clock, so the prefix changes on 1 January: in 2024 it is
    // GDZC2024.
    return QStringLiteral("GDZC") + QDate::currentDate().toString(QStringLiteral("yyyy"));
}

QString NextAssetNumber()
{
    return NextDocumentNumber(QString::fromUtf8(kAssetNumberKind), AssetNumberPrefix(), 6, QStringLiteral("固定资产"),
                              true, QStringLiteral("资产编号"));
}

QString NextAccessoryNumber()
{
    return NextDocumentNumber(QString::fromUtf8(kAccessoryNumberKind), QStringLiteral("FSZC"), 10,
                              QStringLiteral("附属设备"), true, QStringLiteral("编号"));
}

QString NextChangeRecordNumber()
{
    return NextDocumentNumber(QString::fromUtf8(kChangeRecordKind), QStringLiteral("BAH"), 8,
                              QStringLiteral("资产修改备份"), true, QStringLiteral("备案号"));
}

// ---- the list --------------------------------------------------------------

namespace {

// The list's columns 1 .. 21 (without 状态) and its FROM part. One flat LEFT
// JOIN per relation: every asset shows, whatever rows it names are missing;
// a 使用部门编号 that names a company shows the company's name.
const char *const kAssetListColumns =
    "SELECT 固定资产.资产编号, 商品信息.名称 AS 资产名称, 固定资产.资产规格 AS 规格型号, "
    "ISNULL(部门信息.名称, 公司信息.名称) AS 使用部门, 使用人.名称 AS 使用人, 类别信息.名称 AS 资产类别, "
    "固定资产.生产厂家, 固定资产.出厂日期, 商品信息.单位 AS 计量单位, 固定资产.资产数量, 固定资产.资产单价, "
    "固定资产.资产总价, 使用情况.名称 AS 使用情况, 仓库信息.名称 AS 存放地点, 资产来源.名称 AS 资产来源, "
    "固定资产.入帐日期, 固定资产.预计使用年限, 固定资产.净残值, 固定资产.登记日期, 登记人员.名称 AS 登记人员, "
    "固定资产.备注";
// 商品信息 is joined twice, once for the asset's goods and once as 类别信息 for the row its 上级 names, so
// the category shown is the name of the goods' parent. 员工信息 is likewise joined once for the user
// and once for the registrar.
const char *const kAssetListFrom =
    "FROM 固定资产 "
    "LEFT OUTER JOIN 部门信息 ON 部门信息.编号 = 固定资产.使用部门编号 "
    "LEFT OUTER JOIN 商品信息 ON 固定资产.物品编号 = 商品信息.编号 "
    "LEFT OUTER JOIN 商品信息 AS 类别信息 ON 商品信息.上级 = 类别信息.编号 "
    "LEFT OUTER JOIN 员工信息 AS 使用人 ON 固定资产.使用人编号 = 使用人.编号 "
    "LEFT OUTER JOIN 使用情况 ON 固定资产.使用情况编号 = 使用情况.编号 "
    "LEFT OUTER JOIN 员工信息 AS 登记人员 ON 固定资产.登记人员编号 = 登记人员.编号 "
    "LEFT OUTER JOIN 资产来源 ON 固定资产.资产来源 = 资产来源.编号 "
    "LEFT OUTER JOIN 仓库信息 ON 固定资产.存放地点编号 = 仓库信息.编号 "
    "LEFT OUTER JOIN 公司信息 ON 固定资产.使用部门编号 = 公司信息.编号 ";

} // namespace

QString AssetListSelect()
{
    // 状态 follows the 21 shared columns as the 22nd, so it does not shift their positions. The FROM
    // part ends in a space, so a WHERE can be appended directly.
    return QString::fromUtf8(kAssetListColumns) + QStringLiteral(", 固定资产.状态 ") + QString::fromUtf8(kAssetListFrom);
}

QString AssetCardSelect()
{
    // The column text ends without a space; without this one the last column name would run into
    // FROM.
    return QString::fromUtf8(kAssetListColumns) + QLatin1Char(' ') + QString::fromUtf8(kAssetListFrom);
}

// The column goes into the text unquoted, so it must be a column of the surrounding query and not
// a typed value. The employee number is fixed when the text is built, so a condition kept across a
// change of login would still test the earlier employee.
QString AssetRightsTest(const QString &column)
{
    return QStringLiteral("EXISTS (SELECT  部门编号  FROM 资产查看权限 WHERE 部门编号 = ") + column
           + QStringLiteral(" AND 员工编号 = ") + SqlQuote(登录信息.员工.编号) + QLatin1Char(')');
}

// An asset whose tested column is NULL fails the test, because a comparison with NULL matches no
// rights row.
QString AssetDepartmentTest() { return AssetRightsTest(QStringLiteral("固定资产.使用部门编号")); }
QString AssetCompanyTest() { return AssetRightsTest(QStringLiteral("固定资产.公司编号")); }

// ---- one asset -------------------------------------------------------------

QString NormalisedDateText(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    const QString t = text.trimmed();
    // Empty text counts as "no date" and leaves ok true. Text in no known form also returns an
    // empty string, so only ok tells the two apart.
    if (t.isEmpty())
        return QString();
    static const char *const forms[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy/MM/dd", "yyyy.M.d",
                                        "yyyyMMdd",   "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"};
    // The first form that fits wins: 2024-3-5 fails the first and matches the second, giving
    // 2024-03-05. Forms with a time need the QDateTime attempt, and the time is then dropped:
    // 2024-03-05 14:30:00 also gives 2024-03-05.
    for (const char *form : forms) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(form));
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-dd"));
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(form));
        if (dt.isValid())
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (ok)
        *ok = false;
    return QString();
}

namespace {

// The ok flag is not asked for, so unreadable text becomes an invalid date just like empty text. A
// caller that must refuse bad dates has to check them first, as SaveAssetAccessories does.
QString DateOrNull(const QString &text)
{
    return db::SqlDateOrNull(QDate::fromString(NormalisedDateText(text, nullptr), QStringLiteral("yyyy-MM-dd")));
}

// The columns the save writes, in the order of the INSERT; the UPDATE
// writes the same table (without the key) plus the times of the change.
struct AssetColumn {
    const char *name;
    // Returns a finished SQL literal, already quoted or NULL, which the statements join in
    // unchanged.
    std::function<QString(const AssetValues &)> value;
};

// Insert and update both loop over this table, so a column added here reaches both. The backup
// statement has its own column list and must be extended separately.
const std::vector<AssetColumn> &AssetColumns()
{
    // Built on the first call and shared afterwards. Any negative 折旧方式 is stored as -1, so -3
    // becomes -1 while 2 stays 2.
    static const std::vector<AssetColumn> columns = {
        {"公司编号", [](const AssetValues &v) { return db::SqlTextOrNull(v.company); }},
        {"物品编号", [](const AssetValues &v) { return db::SqlTextOrNull(v.goods); }},
        {"资产规格", [](const AssetValues &v) { return db::SqlTextOrNull(v.spec); }},
        {"供应商", [](const AssetValues &v) { return db::SqlTextOrNull(v.supplier); }},
        {"出厂日期", [](const AssetValues &v) { return DateOrNull(v.madeDate); }},
        {"资产数量", [](const AssetValues &v) { return db::SqlNumberOrNull(v.quantity); }},
        {"资产单价", [](const AssetValues &v) { return db::SqlNumberOrNull(v.unitPrice); }},
        {"资产总价", [](const AssetValues &v) { return db::SqlNumberOrNull(v.total); }},
        {"使用部门编号", [](const AssetValues &v) { return db::SqlTextOrNull(v.department); }},
        {"存放地点编号", [](const AssetValues &v) { return db::SqlTextOrNull(v.location); }},
        {"使用人编号", [](const AssetValues &v) { return db::SqlTextOrNull(v.user); }},
        {"使用情况编号", [](const AssetValues &v) { return db::SqlTextOrNull(v.usage); }},
        {"资产来源", [](const AssetValues &v) { return db::SqlTextOrNull(v.source); }},
        {"入帐日期", [](const AssetValues &v) { return DateOrNull(v.bookedDate); }},
        {"预计使用年限", [](const AssetValues &v) { return db::SqlNumberOrNull(v.years); }},
        {"净残值", [](const AssetValues &v) { return db::SqlNumberOrNull(v.residual); }},
        {"备注", [](const AssetValues &v) { return db::SqlTextOrNull(v.remark); }},
        {"过保日期", [](const AssetValues &v) { return DateOrNull(v.warrantyDate); }},
        {"折旧方式", [](const AssetValues &v) { return QString::number(v.method < 0 ? -1 : v.method); }},
    };
    return columns;
}

} // namespace

QString AssetInsertStatement(const AssetValues &v, const QString &registrar)
{
    // These four columns stand outside the shared table because they do not come from the edited
    // fields, apart from the key. Getdate() makes the times those of the database server, not of
    // this machine.
    QString names = QStringLiteral("[资产编号],[登记日期],[登记人员编号],[操作时间]");
    QString values = SqlQuote(v.number.trimmed()) + QStringLiteral(",Getdate(),") + db::SqlTextOrNull(registrar)
                     + QStringLiteral(",Getdate()");
    // Names and values grow in the same pass, which keeps each value at the position of its
    // column.
    for (const AssetColumn &c : AssetColumns()) {
        names += QStringLiteral(",[") + QString::fromUtf8(c.name) + QLatin1Char(']');
        values += QLatin1Char(',') + c.value(v);
    }
    return QStringLiteral("INSERT INTO [固定资产](") + names + QStringLiteral(") VALUES (") + values + QLatin1Char(')');
}

// The asset number only selects the row and is not rewritten, so this statement cannot renumber an
// asset. 登记日期 and 登记人员编号 are overwritten on each update, so the earlier ones survive only in a
// backup taken before.
QString AssetUpdateStatement(const AssetValues &v, const QString &registrar)
{
    QString set = QStringLiteral("[登记日期] = Getdate(),[登记人员编号] = ") + db::SqlTextOrNull(registrar)
                  + QStringLiteral(",[操作时间] = Getdate(),[最后修改时间] = Getdate()");
    for (const AssetColumn &c : AssetColumns())
        set += QStringLiteral(",[") + QString::fromUtf8(c.name) + QStringLiteral("] = ") + c.value(v);
    return QStringLiteral("UPDATE [固定资产] SET ") + set + QStringLiteral(" WHERE [资产编号] = ")
           + SqlQuote(v.number.trimmed());
}

QString AssetBackupStatement(const QString &number, const QString &changeRecord)
{
    // One string serves as both the INSERT list and the SELECT list, so the columns cannot get out
    // of step; 备案号 is added last on both sides.
    const QString columns = QStringLiteral(
        "登记日期, 登记人员编号, 资产编号, 物品编号, 资产规格, 生产厂家, 供应商, 出厂日期, 资产数量, 资产单价, "
        "资产总价, 使用部门编号, 存放地点编号, 使用人编号, 使用情况编号, 资产来源, 入帐日期, 过保日期, 操作时间, "
        "预计使用年限, 折旧方式, 净残值, 备注");
    return QStringLiteral("INSERT INTO 资产修改备份 (") + columns + QStringLiteral(",备案号) SELECT ") + columns
           + QLatin1Char(',') + SqlQuote(changeRecord) + QStringLiteral(" as 备案号 FROM 固定资产 WHERE (资产编号 = ")
           + SqlQuote(number) + QStringLiteral(")");
}

// Copies one row per accessory, and none if the asset has none. Passing the same change record
// number as for the asset's backup is what ties the two together.
QString AccessoryBackupStatement(const QString &number, const QString &changeRecord)
{
    return QStringLiteral("INSERT INTO 附属修改备份 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, "
                          "过保日期,备案号) SELECT 编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, 过保日期,")
           + SqlQuote(changeRecord) + QStringLiteral(" as 备案号 FROM 附属设备 where (主资产编号 = ") + SqlQuote(number)
           + QStringLiteral(")");
}

// Climbs from a department through 上级 to its company: with D2 under D1, D1 under C1 and C1 marked
// '0', D2 gives C1. A number not in the map is returned as it is, so a failed query gives back the
// department passed in.
QString FindDepartmentCompany(const QString &department)
{
    db::Recordset rs;
    QHash<QString, QString> parents; // 编号 -> 上级, first row of a number wins
    // Companies get the constant '0' as their 上级, which marks the top for the climb below. When a
    // number occurs twice, the sort by 上级 decides which row comes first and is kept.
    if (rs.Open(QStringLiteral("SELECT ID, 编号,名称,'0' AS 上级 FROM 公司信息 UNION ALL SELECT ID, 编号, 名称, 上级 "
                               "FROM 部门信息 ORDER BY 上级"),
                &MainConnection)) {
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString code = rs.Fields(QStringLiteral("编号")).ToText();
            if (!parents.contains(code))
                parents.insert(code, rs.Fields(QStringLiteral("上级")).ToText());
        }
    }
    QString current = department;
    QSet<QString> seen;
    // The set of visited numbers ends the climb if departments name each other as parents; A under
    // B under A would otherwise loop forever.
    while (!seen.contains(current)) {
        seen.insert(current);
        const auto it = parents.constFind(current);
        if (it == parents.constEnd() || it.value() == QLatin1String("0"))
            return current;
        current = it.value();
    }
    // Reached only through such a circle; the result is then the first number met a second time.
    return current;
}

// False has two meanings: with queryFailed set the query could not run, otherwise no asset has
// this number. In both cases the asset struct is left untouched; on success it must not be null.
bool ReadAssetForEdit(const QString &number, AssetForEdit *asset, bool *queryFailed)
{
    if (queryFailed)
        *queryFailed = false;
    // Overwrites the shared QueryText. The dates are cut to ten characters in style 120, which is
    // yyyy-mm-dd, the form NormalisedDateText tries first. The aliases must match the names read
    // below.
    QueryText = QStringLiteral(
                    "SELECT 固定资产.资产编号, 商品信息.编号 AS 物品编号, 商品信息.名称 AS 物品名称, 固定资产.资产规格 as 规格, "
                    "商品信息.单位, 固定资产.资产数量, 固定资产.资产单价,固定资产.资产总价, 固定资产.供应商, "
                    "使用人员.名称 AS 使用人名称, 使用人员.编号 AS 使用人编号, 固定资产.使用情况编号, "
                    "固定资产.资产来源 AS 资产来源编号,固定资产.使用部门编号, "
                    "ISNULL(部门信息.名称, 公司信息.名称) AS 使用部门名称, 固定资产.存放地点编号, 固定资产.净残值, "
                    "固定资产.折旧方式, 固定资产.预计使用年限,CONVERT(varchar(10), 固定资产.过保日期, 120) AS 过保日期,"
                    "CONVERT(varchar(10), 固定资产.出厂日期, 120) AS 生产日期, CONVERT(varchar(10), 固定资产.入帐日期,120) "
                    "AS 入账日期, 固定资产.备注 FROM 固定资产 LEFT OUTER JOIN 部门信息 ON 固定资产.使用部门编号 = 部门信息.编号 "
                    "LEFT OUTER JOIN 公司信息 ON 固定资产.使用部门编号 = 公司信息.编号 "
                    "LEFT OUTER JOIN 商品信息 ON 固定资产.物品编号 = 商品信息.编号 LEFT OUTER JOIN 员工信息 AS 使用人员 "
                    "ON 固定资产.使用人编号 = 使用人员.编号 where 固定资产.资产编号=")
                + SqlQuote(number);
    db::Recordset rs;
    if (!rs.Open(QueryText, &MainConnection)) {
        if (queryFailed)
            *queryFailed = true;
        return false;
    }
    if (rs.Eof())
        return false;
    const auto text = [&](const char *name) { return rs.Fields(QString::fromUtf8(name)).ToText(); };
    const auto number_ = [&](const char *name) { return db::TrimDecimalText(text(name)); };
    AssetForEdit &a = *asset;
    a.number = text("资产编号");
    a.goods = text("物品编号");
    a.goodsName = text("物品名称");
    a.spec = text("规格");
    a.unit = text("单位");
    a.quantity = number_("资产数量");
    a.unitPrice = number_("资产单价");
    a.total = number_("资产总价");
    a.supplier = text("供应商");
    a.userName = text("使用人名称");
    a.user = text("使用人编号");
    a.usage = text("使用情况编号");
    a.source = text("资产来源编号");
    a.department = text("使用部门编号");
    a.departmentName = text("使用部门名称");
    a.location = text("存放地点编号");
    a.residual = number_("净残值");
    a.method = text("折旧方式");
    a.years = number_("预计使用年限");
    a.warrantyDate = text("过保日期");
    a.madeDate = text("生产日期");
    a.bookedDate = text("入账日期");
    a.remark = text("备注");
    return true;
}

// ---- accessories and custom values -----------------------------------------

QString AccessoryQuery(const QString &asset)
{
    // The column order is a contract with SaveAssetAccessories, which reads 编号 at 0, 物品编号 at 1, 单价
    // at 5, 数量 at 6, the two dates at 7 and 8 and 备注 at 9. The inner join leaves out accessories
    // whose goods row does not exist.
    return QStringLiteral("SELECT 附属设备.编号, 附属设备.物品编号,商品信息.名称, 商品信息.规格, 商品信息.单位, 附属设备.单价, "
                          "附属设备.数量, 附属设备.入帐日期, 附属设备.过保日期, 附属设备.备注 FROM 附属设备 INNER JOIN  "
                          "商品信息 ON 附属设备.物品编号 = 商品信息.编号 where 附属设备.主资产编号=")
           + SqlQuote(asset);
}

QString CustomItemQuery(const QString &asset)
{
    // Joins the global definitions with the asset's own values and folds both rows of an item into
    // one, so items not yet filled in are listed too. 重复编号 is then 2 for a defined item with one
    // stored value and 1 for an item found on one side only. A value whose definition is gone
    // keeps its stored name.
    return QStringLiteral("SELECT 项目编号, 项目名称, MAX(项目内容) AS 项目内容, COUNT(项目编号) AS 重复编号 FROM (SELECT "
                          "编号 AS 项目编号, 名称 AS 项目名称, '' AS 项目内容 FROM 全局定义 UNION ALL SELECT "
                          "自定数据.自定编号 AS 项目编号, ISNULL(全局定义.名称, 自定数据.自定名称) AS 项目名称, "
                          "自定数据.自定数据 AS 项目内容 FROM 自定数据 LEFT OUTER JOIN 全局定义 AS 全局定义 ON "
                          "自定数据.自定编号 = 全局定义.编号 WHERE (自定数据.资产编号 = ")
           + SqlQuote(asset) + QStringLiteral(")) AS 自定信息 GROUP BY 项目编号, 项目名称");
}

namespace {

using errortext::Fail;

bool Run(const QString &sql, QString *error)
{
    // Set before the call, so the statement can still be read there after a failure.
    SharedCommandText = sql;
    if (MainConnection.Execute(sql))
        return true;
    return Fail(error, MainConnection.ErrorDescription());
}

// An accessory's 单价 or 数量 as SQL: NULL for an empty cell, else the value
// the cell check keeps (grid::KeepTypedNumberCell); false with the cell's refusal
// for a text it would refuse, so no value the user did not type is stored.
bool AccessoryNumber(ui::NumberCell cell, const QString &text, QString *sql, QString *error)
{
    if (text.trimmed().isEmpty()) {
        *sql = QStringLiteral("NULL");
        return true;
    }
    const base::TypedNumber value = ui::NumberCellValue(cell, text);
    if (!value.value)
        return Fail(error, ui::NumberCellRefusal(cell, value.refusal));
    *sql = db::SqlNumber(*value.value);
    return true;
}

} // namespace

// Writes the changed rows one by one and stops at the first failure. No transaction is opened
// here, so rows before the failing one have already been executed unless the caller holds one. Row
// states are not reset either: a second call with the same grid would insert the added rows again.
bool SaveAssetAccessories(const QString &asset, const grid::FlexGrid &grid, QString *error)
{
    const int last = grid.Rows() - 1;
    // Row 0 is skipped as the heading.
    for (int r = 1; r <= last; ++r) {
        const int state = RowState(grid, r);
        if (state == RowUnchanged)
            continue;
        const auto cell = [&](int c) { return grid.TextMatrix(r, c); };
        const QString key = QStringLiteral(" WHERE [主资产编号] =") + SqlQuote(asset) + QStringLiteral(" and [编号] = ")
                            + SqlQuote(cell(0));
        // Deleted rows are handled before the checks below, so a bad date or number in a row being
        // removed does not block the save.
        if (state == RowDeleted) {
            if (!Run(QStringLiteral("DELETE FROM [附属设备]") + key, error))
                return false;
            continue;
        }
        // Both dates are checked before any SQL is built, because DateOrNull would silently turn a
        // bad one into no date. If both are bad, the message shows 入帐日期.
        bool okBooked = true, okWarranty = true;
        NormalisedDateText(cell(7), &okBooked);
        NormalisedDateText(cell(8), &okWarranty);
        if (!okBooked || !okWarranty)
            return Fail(error, QStringLiteral("配件日期格式不正确:") + (okBooked ? cell(8) : cell(7)));
        QString price, quantity;
        if (!AccessoryNumber(ui::NumberCell::Price, cell(5), &price, error)
            || !AccessoryNumber(ui::NumberCell::Quantity, cell(6), &quantity, error))
            return false;
        QString sql;
        if (state == RowAdded) {
            // 数量 comes before 单价 here although the grid has them the other way round, so quantity
            // from cell 6 precedes price from cell 5.
            sql = QStringLiteral("INSERT INTO [附属设备] ([编号],[主资产编号],[物品编号],[入帐日期],[数量],[单价],[备注],"
                                 "[过保日期]) VALUES (")
                  + SqlQuote(cell(0)) + QLatin1Char(',') + SqlQuote(asset) + QLatin1Char(',') + db::SqlTextOrNull(cell(1))
                  + QLatin1Char(',') + DateOrNull(cell(7)) + QLatin1Char(',') + quantity
                  + QLatin1Char(',') + price + QLatin1Char(',') + db::SqlTextOrNull(cell(9))
                  + QLatin1Char(',') + DateOrNull(cell(8)) + QLatin1Char(')');
        } else {
            // Any state other than unchanged, deleted or added lands here. The row is found by the
            // number now in cell 0, so that number must still be the stored one.
            sql = QStringLiteral("UPDATE [附属设备] SET [物品编号] = ") + db::SqlTextOrNull(cell(1))
                  + QStringLiteral(",[入帐日期] = ") + DateOrNull(cell(7)) + QStringLiteral(",[数量] = ")
                  + quantity + QStringLiteral(",[单价] = ") + price
                  + QStringLiteral(",[备注] = ") + db::SqlTextOrNull(cell(9)) + QStringLiteral(",[过保日期] =")
                  + DateOrNull(cell(8)) + key;
        }
        if (!Run(sql, error))
            return false;
    }
    return true;
}

bool SaveAssetCustomData(const QString &asset, const grid::FlexGrid &grid, QString *error)
{
    const int last = grid.Rows() - 1;
    for (int r = 1; r <= last; ++r) {
        const int state = RowState(grid, r);
        if (state == RowUnchanged)
            continue;
        const QString number = grid.TextMatrix(r, 0);
        const QString name = grid.TextMatrix(r, 1);
        const QString content = grid.TextMatrix(r, 2);
        const QString key = QStringLiteral(" WHERE [资产编号] = ") + SqlQuote(asset) + QStringLiteral(" and [自定编号] = ")
                            + SqlQuote(number);
        // Shared by added rows and by changed rows with nothing stored yet; value must already be
        // an SQL literal.
        const auto insert = [&](const QString &value) -> QString {
            return QStringLiteral("INSERT INTO [自定数据]([资产编号],[自定编号],[自定名称],[自定数据]) VALUES (")
                   + SqlQuote(asset) + QLatin1Char(',') + SqlQuote(number) + QLatin1Char(',') + db::SqlTextOrNull(name)
                   + QLatin1Char(',') + value + QLatin1Char(')');
        };
        QString sql;
        if (state == RowDeleted) {
            sql = QStringLiteral("DELETE FROM [自定数据]") + key;
        } else if (state == RowAdded) {
            sql = insert(db::SqlTextOrNull(content));
        } else {
            // A changed row need not exist in 自定数据, since CustomItemQuery also lists definitions
            // the asset has no value for. An UPDATE would then touch no row and lose the entry, so
            // the count chooses between UPDATE and INSERT.
            db::Recordset rs;
            if (!rs.Open(QStringLiteral("select COUNT(*) from 自定数据 where 资产编号=") + SqlQuote(asset)
                             + QStringLiteral(" and 自定编号=") + SqlQuote(number),
                         &MainConnection))
                return Fail(error, MainConnection.ErrorDescription());
            if (rs.Fields(0).ToInt() > 0)
                sql = QStringLiteral("UPDATE [自定数据] SET [自定数据] = ") + db::SqlTextOrNull(content) + key;
            else
                sql = insert(SqlQuote(content));
        }
        if (!Run(sql, error))
            return false;
    }
    return true;
}

// Shows the number of rows, a slash and the sum of 资产数量: three rows with 1, 2 and 5 give 3/8. A
// list that is not open gives 0/0, and a list without that column gives a sum of 0.
QString AssetListCountText(const db::Recordset &list)
{
    const bool open = list.State() == 1;
    const int quantity = open ? list.FieldIndex(QStringLiteral("资产数量")) : -1;
    // A negative record count is treated as no rows.
    const int rows = open ? qMax(0, list.RecordCount()) : 0;
    double sum = 0;
    if (quantity >= 0)
        for (int r = 0; r < rows; ++r)
            sum += db::FieldValue(list.Cell(r, quantity)).ToNumber();
    return QStringLiteral("当前显示资产数量:") + db::NumberText(rows) + QLatin1Char('/') + db::NumberText(sum);
}

} // namespace assets
