/*
 * Builds the SQL text of the document lists and number searches without running it. A list
 * statement is made in two steps: DocumentListBase takes the columns, joins and kinds of a group
 * from the static Groups table and ends inside a WHERE, then DocumentListWhere appends the period,
 * the warehouse and the user's limits. Searches run across the groups and therefore bring their
 * own columns and joins. An empty result means there is no statement, so it has to be tested for
 * before use.
 */
#include "reports/documentqueries.h"

#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "documents/documentkinds.h"
#include "services/gbk.h"
#include "services/loginrecord.h"
#include "services/permissions.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <vector>

namespace {

// 金额 of the lists and searches: what was booked and what was paid at
// once, a missing part counting 0.
const char kAmount[] = "ISNULL(库单信息.记账, 0) + ISNULL(库单信息.现付金额, 0) AS 金额";

// The aliases here must match those of the joins below: 员工信息 is joined once as handler and once as
// approver, and a column without its join makes the statement fail. The joins are outer ones so
// that a document without an approver or supplier stays listed.
const char kHandler[] = "经手人信息.名称 AS 经手人";
const char kApprover[] = "审核人信息.名称 AS 审核人";
const char kJoinWarehouse[] = " LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号";
const char kJoinApprover[] = " LEFT OUTER JOIN 员工信息 AS 审核人信息 ON 库单信息.审核人 = 审核人信息.编号";
const char kJoinHandler[] = " LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号";
const char kJoinReceiving[] = " LEFT OUTER JOIN 仓库信息 AS 收货仓库 ON 库单信息.收货仓编号 = 收货仓库.编号";
const char kJoinSupplier[] = " LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号";

using sourcetext::T;

// Text pieces of one group's statement. `columns` has no comma at either end because
// DocumentListBase adds both; `joins` starts with a space and must cover each table that `columns`
// names.
struct GroupList {
    BrowserGroup group;  // its kinds are the rows of documentkinds.h that name it
    bool allStates;      // rejected and pending lists too
    QString columns;     // between 编号 and 备注
    QString joins;
};

// Built on the first call and kept, so references into it stay valid. Transfers and goods
// collections share their columns and joins and differ only in the kinds listed.
const std::vector<GroupList> &Groups()
{
    static const std::vector<GroupList> groups = [] {
        const QString handler = T(kHandler), approver = T(kApprover), amount = T(kAmount);
        const QString transferColumns = handler + ", " + approver
            + T(", 仓库信息.名称 AS 出货仓库, 收货仓库.名称 AS 收货仓库, 库单信息.用户时间 AS 调拨日期");
        const QString transferJoins =
            T(kJoinReceiving) + T(kJoinWarehouse) + T(kJoinApprover) + T(kJoinHandler);
        return std::vector<GroupList>{
            {BrowserGroup::In, true,
             handler + ", " + approver
                 + T(", 仓库信息.名称 AS 进货仓库, 供应商信息.名称 AS 供应商, 库单信息.用户时间 AS 入库日期, "
                     "库单信息.发票号, 库单信息.方式 AS 入库方式, ")
                 + amount,
             T(kJoinWarehouse) + T(kJoinSupplier) + T(kJoinApprover) + T(kJoinHandler)},
            {BrowserGroup::Out, true,
             T("ISNULL(申请人信息.名称, 供应商信息.名称) AS 收货方, ") + handler + ", " + approver
                 + T(", 仓库信息.名称 AS 发货仓库, 库单信息.用户时间 AS 出库日期, 库单信息.方式 AS 出库方式, ")
                 + amount,
             T(kJoinSupplier) + T(" LEFT OUTER JOIN 员工信息 AS 申请人信息 ON 库单信息.申请人 = 申请人信息.编号")
                 + T(kJoinWarehouse) + T(kJoinApprover) + T(kJoinHandler)},
            {BrowserGroup::Assembly, true, handler + ", " + approver + T(", 仓库信息.名称 AS 操作仓库, 库单信息.用户时间 AS 装拆日期"),
             T(kJoinWarehouse) + T(kJoinApprover) + T(kJoinHandler)},
            {BrowserGroup::Transfer, true, transferColumns, transferJoins},
            {BrowserGroup::Stocktake, false, handler + T(", 仓库信息.名称 AS 盘点仓库, 库单信息.用户时间 AS 盘点日期"),
             T(kJoinWarehouse) + T(kJoinHandler)},
            {BrowserGroup::LossReport, false, handler + T(", 仓库信息.名称 AS 报损仓库, 库单信息.用户时间 AS 上报日期, ") + amount,
             T(kJoinWarehouse) + T(kJoinHandler)},
            {BrowserGroup::GoodsCollection, true, transferColumns, transferJoins},
        };
    }();
    return groups;
}

// The test of 库单信息.单据类型 for the kinds of a group: "= 3", "in (1,7,8,11)".
QString GroupTypes(BrowserGroup group)
{
    const QList<int> codes = KindsInBrowserGroup(group);
    if (codes.size() == 1)
        return T("= ") + QString::number(codes.front());
    QStringList texts;
    for (int code : codes)
        texts << QString::number(code);
    return T("in (") + texts.join(u',') + T(")");
}

QString UserMatch(const QString &user) { return T(" and 库单信息.经手人=") + db::SqlQuote(user); }

// The user's viewing rights as a condition. Inside the subquery the bare 仓库编号 is the rights
// table's own column. EXISTS only tests, so several matching rights rows would not repeat a
// document.
QString WarehouseRights(const QString &user)
{
    return T("(EXISTS (select 仓库编号 from 仓库查看权限 where 仓库编号=库单信息.仓库编号 and 员工编号=")
        + db::SqlQuote(user) + T("))");
}

bool SeeOthers() { return HasPermission(登录信息.员工.编号, QStringLiteral("37")); }

} // namespace

QString DocumentListBase(int group, DocumentState state)
{
    for (const GroupList &g : Groups()) {
        if (int(g.group) != group)
            continue;
        // Asking a processed-only group for rejected or pending documents yields no statement, not
        // the processed list.
        if (state != DocumentState::Processed && !g.allStates)
            return QString();
        const char *states = state == DocumentState::Processed ? "in (1,3)"
            : state == DocumentState::Rejected                 ? "= 2"
                                                               : "= 0";
        // The WHERE stays open at its end: the extension starts with " and ", and its conditions
        // narrow the bracketed state and kind tests.
        return T("SELECT 库单信息.单据类型, 库单信息.编号, ") + g.columns + T(", 库单信息.备注, 库单信息.状态 FROM 库单信息")
            + g.joins + T(" WHERE (库单信息.状态 ") + T(states) + T(") AND (库单信息.单据类型 ") + GroupTypes(g.group)
            + T(")");
    }
    return QString();
}

bool DocumentGroupHasStates(int group)
{
    for (const GroupList &g : Groups())
        if (int(g.group) == group)
            return g.allStates;
    return false;
}

// With no dates and warehouse "-1", Mine gets just the handler match, while Browser gets the
// rights test, plus the handler match unless the user may see others' documents.
QString DocumentListWhere(const DocumentListCriteria &criteria, DocumentListKind kind, const QString &user,
                          bool seeOthers)
{
    QStringList parts;
    // Only `start` decides whether there is a date range. BETWEEN includes both ends, so 23:59:59
    // brings in documents of the last day that midnight would cut off.
    if (criteria.start.isValid())
        parts << T("(库单信息.用户时间 between ") + db::SqlDate(criteria.start) + T(" and ")
                + db::SqlDateTime(QDateTime(criteria.end, QTime(23, 59, 59))) + T(")");
    if (criteria.warehouse != QLatin1String("-1"))
        parts << T("(库单信息.仓库编号=") + db::SqlQuote(criteria.warehouse) + T(")");
    else if (kind == DocumentListKind::Browser)
        parts << WarehouseRights(user);
    QString where = parts.isEmpty() ? QString() : T(" and ") + parts.join(T(" and "));
    // UserMatch carries its own " and ", so it is added after the join; as an element of `parts`
    // it would double the word.
    if (kind == DocumentListKind::Mine || !seeOthers)
        where += UserMatch(user);
    return where;
}

QString DocumentListQuery(const DocumentListCriteria &criteria, DocumentListKind kind, int group, DocumentState state)
{
    const QString base = DocumentListBase(group, state);
    if (base.isEmpty())
        return QString();
    // The permission is looked up only for Browser, since && stops at the kind for Mine.
    return base
        + DocumentListWhere(criteria, kind, 登录信息.员工.编号, kind == DocumentListKind::Browser && SeeOthers());
}

QString DocumentListQuery(const DocumentListCriteria &criteria, DocumentListKind kind)
{
    return DocumentListQuery(criteria, kind, criteria.group, DocumentState::Processed);
}

QString DocumentSearchQuery(DocumentListKind kind, const QString &text)
{
    // Tested here as well as in the overload below, so that a short text costs no permission
    // lookup. "12" is 2 bytes and gives nothing; one Chinese character and a digit make 3 and are
    // searched.
    if (services::ToGbk(text).size() < 3)
        return QString();
    return DocumentSearchQuery(kind, text, 登录信息.员工.编号, kind == DocumentListKind::Browser && SeeOthers());
}

QString DocumentSearchQuery(DocumentListKind kind, const QString &text, const QString &user, bool seeOthers)
{
    if (services::ToGbk(text).size() < 3)
        return QString();
    QString sql = T("SELECT top 999 库单信息.单据类型, 库单信息.编号, 仓库信息.名称 AS 操作仓库, 经手人.名称 AS 经手人, "
                    "库单信息.用户时间 AS 处理时间, ")
        + T(kAmount) + T(", 库单信息.方式 AS 单据名称, 库单信息.备注");
    if (kind == DocumentListKind::Browser)
        sql += T(", 库单信息.状态");
    sql += T(" FROM 库单信息 INNER JOIN 员工信息 AS 经手人 ON 库单信息.经手人 = 经手人.编号 "
             "INNER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 where ");
    // Both sides are lowered, so the match does not depend on the database's collation. CHARINDEX
    // has no wildcards: % or _ in the text is looked for as itself, unlike with LIKE.
    const QString match = T("CHARINDEX(") + db::SqlQuote(text.toLower()) + T(", LOWER(库单信息.编号)) > 0");
    if (kind == DocumentListKind::Browser) {
        sql += T("库单信息.状态 >0 and ") + match + T(" and ") + WarehouseRights(user);
        if (!seeOthers)
            sql += UserMatch(user);
    } else {
        // No state test here, so the user's pending documents are found too; Browser asks for 状态
        // above 0.
        sql += T("库单信息.经手人=") + db::SqlQuote(user) + T(" and ") + match;
    }
    return sql;
}
