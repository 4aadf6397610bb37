// The three views of the schema design on small fixtures, on both engines:
// 库存状况 (sums, weighted averages, HAVING), 待办工作 (the initiator's
// department) and 折旧查询 (the depreciation rules of 3.3).

#include "database/dialectsql.h"
#include "database/schema.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

using namespace dbtest;
using db::Dialect;

namespace {

// Gives access to a result row by column name after the query has moved on. A name that the query
// did not select yields an invalid QVariant, which reads as an empty text, as 0 and as NULL, so a
// misspelt column does not report itself.
struct Row {
    QHash<QString, QVariant> values;
    QString text(const char *column) const { return values.value(QString::fromUtf8(column)).toString(); }
    double number(const char *column) const
    {
        // Goes through text because a driver may deliver a NUMERIC either as a string or as a
        // number; both end up as the same double.
        return values.value(QString::fromUtf8(column)).toString().toDouble();
    }
    // Needed beside text(), which returns an empty string for NULL and for '' alike. The
    // department of 待办工作 is a case where the two must be told apart.
    bool isNull(const char *column) const { return values.value(QString::fromUtf8(column)).isNull(); }
};

// All rows of a query, keyed by the text of its first column.
QHash<QString, Row> Rows(db::Connection &c, const QString &sql, const QVariantList &values = {})
{
    // A later row with the same first column replaces the earlier one. The size equals the number
    // of rows only if that column is unique in the result, so queries whose rows are counted must
    // put a key first.
    QHash<QString, Row> rows;
    QSqlQuery q;
    if (!c.ExecNative(sql, values, &q)) {
        ADD_FAILURE() << S(sql) << "\n" << S(c.ErrorDescription());
        // The failure is recorded but the test goes on with an empty hash; callers that depend on
        // the rows assert the size or the key first.
        return rows;
    }
    while (q.next()) {
        Row r;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            r.values.insert(record.fieldName(i), q.value(i));
        rows.insert(q.value(0).toString(), r);
    }
    return rows;
}

// The server's local date, as the views see it (the {TODAY} marker).
QDate ServerToday(db::Connection &c)
{
    // The engine is asked, not QDate::currentDate(), because server and test process can be in
    // different zones or on different sides of midnight. One day off would shift the month counts
    // of the depreciation tests.
    QString sql, error;
    EXPECT_TRUE(database::RenderNeutralSql(QStringLiteral("SELECT CAST({TODAY} AS TEXT)"),
                                           c.dialect(), &sql, &error));
    // The cast to TEXT gives yyyy-MM-dd on both engines. Should it not parse, the date is invalid,
    // which a caller can check with isValid().
    return QDate::fromString(Value(c, sql).toString(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// --- 库存状况 ---------------------------------------------------------------

TEST(StockStatusView, SumsCompaniesAveragesByQuantityAndLeavesZeroRowsOut)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        Exec(c, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '总仓库'), "
                               "('80002', '分仓库')"));
        // A category (级别 0) as the parent of the goods below. The view takes 上级 and 分类名称 from it,
        // and it has no stock, so it must not show up as a row itself.
        Exec(c, QStringLiteral(
            "INSERT INTO 商品信息 (编号, 名称, 级别, 上级, 规格) VALUES ('13000001', '五金', 0, '0', 'WJ')"));
        Exec(c, QStringLiteral(
            "INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级, 规格, 单位, 隐藏) VALUES "
            "('WJ13000002', '螺丝', 'ls', 1, '13000001', 'M4', '个', 0), "
            "('WJ13000003', '螺母', 'lm', 1, '13000001', 'M5', '个', 0), "
            "('WJ13000004', '垫片', 'dp', 1, '13000001', 'M6', '个', 0)"));
        Exec(c, QStringLiteral(
            "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
            // one batch held by two companies: summed, weighted average
            "('20001', '80001', 'WJ13000002', '', 10, 2), "
            "('20002', '80001', 'WJ13000002', '', 30, 4), "
            // another batch of the same goods: its own row
            "('20001', '80001', 'WJ13000002', 'FP01', 5, 1), "
            // another warehouse: its own row
            "('20001', '80002', 'WJ13000002', '', 7, 3), "
            // integers must not divide as integers: (3*1 + 1*2) / 4 = 1.25
            "('20001', '80001', 'WJ13000003', '', 3, 1), "
            "('20002', '80001', 'WJ13000003', '', 1, 2), "
            // zero stock is kept in 库存信息 but left out of the view
            "('20001', '80001', 'WJ13000004', '', 0, 5), "
            "('20002', '80001', 'WJ13000004', '', 0, 6), "
            // goods unknown to 商品信息: not listed
            "('20001', '80001', 'XX', '', 9, 9)"));

        // The order makes the rows comparable by position. An empty batch sorts before FP01 on
        // both engines.
        QSqlQuery q;
        ASSERT_TRUE(c.ExecNative(
            QStringLiteral("SELECT 物品编号, 仓库编号, 发票号, 数量, 平均单价, 金额, 物品名称, 简称, 规格, "
                           "单位, 上级, 分类名称, 仓库名称 FROM 库存状况 ORDER BY 物品编号, 仓库编号, 发票号"),
            {}, &q))
            << S(c.ErrorDescription());
        // The amounts follow from the fixture: 10*2 + 30*4 = 140 over 40 pieces gives 3.5. The
        // other batch is 5*1 = 5, the other warehouse 7*3 = 21, and the nuts are 3*1 + 1*2 = 5
        // over 4 pieces, 1.25.
        struct Expected {
            const char *goods, *warehouse, *batch;
            double quantity, average, amount;
        } expected[] = {
            {"WJ13000002", "80001", "", 40, 3.5, 140},
            {"WJ13000002", "80001", "FP01", 5, 1, 5},
            {"WJ13000002", "80002", "", 7, 3, 21},
            {"WJ13000003", "80001", "", 4, 1.25, 5},
        };
        int n = 0;
        while (q.next()) {
            // Checked before expected[n] is read. A surplus row, such as one with zero stock,
            // would otherwise index past the end of the array.
            ASSERT_LT(n, 4) << "unexpected row " << S(q.value(0).toString());
            const Expected &e = expected[n];
            SCOPED_TRACE(e.goods);
            EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(e.goods));
            EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(e.warehouse));
            EXPECT_EQ(q.value(2).toString(), QString::fromUtf8(e.batch));
            EXPECT_DOUBLE_EQ(q.value(3).toString().toDouble(), e.quantity);
            // The average is the result of a division and gets a small tolerance, unlike the
            // quantity and the amount.
            EXPECT_NEAR(q.value(4).toString().toDouble(), e.average, 1e-9);
            EXPECT_DOUBLE_EQ(q.value(5).toString().toDouble(), e.amount);
            EXPECT_EQ(q.value(11).toString(), QStringLiteral("五金"));
            EXPECT_EQ(q.value(10).toString(), QStringLiteral("13000001"));
            EXPECT_EQ(q.value(12).toString(),
                      QString::fromUtf8(QByteArray(e.warehouse) == "80001" ? "总仓库" : "分仓库"));
            ++n;
        }
        // The loop finds surplus and wrong rows; too few rows would simply end it early, and only
        // this count reports that.
        EXPECT_EQ(n, 4);
        // Rows keys by goods number, which is unique here only because the WHERE keeps one
        // warehouse, and that one holds a single batch.
        const QHash<QString, Row> screws = Rows(
            c, QStringLiteral("SELECT 物品编号, 物品名称, 简称, 规格, 单位 FROM 库存状况 WHERE 仓库编号 = '80002'"));
        ASSERT_TRUE(screws.contains(QStringLiteral("WJ13000002")));
        // The hash is const, so [] returns a copy and adds nothing; the reference keeps that copy
        // alive to the end of the block.
        const Row &r = screws[QStringLiteral("WJ13000002")];
        EXPECT_EQ(r.text("物品名称"), QStringLiteral("螺丝"));
        EXPECT_EQ(r.text("简称"), QStringLiteral("ls"));
        EXPECT_EQ(r.text("规格"), QStringLiteral("M4"));
        EXPECT_EQ(r.text("单位"), QStringLiteral("个"));

        // 2.115's merged average over the view never divides by zero.
        EXPECT_NEAR(Value(c, QStringLiteral("SELECT SUM(平均单价 * 数量) / SUM(数量) FROM 库存状况 "
                                            "WHERE 物品编号 = 'WJ13000002' AND 仓库编号 = '80001'"))
                        .toString()
                        .toDouble(),
                    145.0 / 45.0, 1e-9);
    }
}

// --- 待办工作 ---------------------------------------------------------------

TEST(PendingWorkView, ResolvesTheInitiatorsDepartmentAndListsWaitingDocuments)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        Exec(c, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')"));
        Exec(c, QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '采购部', '20001')"));
        // Each employee stands for one way in which 上级 can lead to a department or fail to. The
        // fifth way, an initiator who is not an employee at all, comes from the document filed
        // under 1000999.
        Exec(c, QStringLiteral(
            "INSERT INTO 员工信息 (编号, 名称, 上级, 店面编号, 职位) VALUES "
            "('1000001', '张三', '30001', '20001', '经理'), "  // in a department
            "('1000002', '李四', '20001', '20001', NULL), "    // directly under the company
            "('1000003', '王五', NULL, '20001', NULL), "       // no department
            "('1000004', '赵六', '-1', NULL, NULL)"));         // sentinel parent
        // Nine values are bound, in this order: number, initiator, user date, document type,
        // state, flow, flow type, method and current step. The names cross over in the view: its
        // 流程类型 shows 单据类型 of this table, and its 流程编号 shows 流程类型.
        const QString insert = QStringLiteral(
            "INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态, 流程, "
            "流程类型, 方式, 当前步骤) VALUES (?, ?, '80001', '2024-03-01 09:30:00', ?, ?, ?, ?, ?, ?, ?)");
        Exec(c, insert, {"CGD240301001", "1000001", "2024-03-01", 7, 0, "{经理#}", "20240301001",
                         "采购入库", "LCKZ20240301001"});
        Exec(c, insert, {"CKD240302001", "1000002", "2024-03-02", 2, 0, "{1000009$}", "20240301002",
                         "领用出库", "LCKZ20240301002"});
        Exec(c, insert, {"DBD240303001", "1000003", "2024-03-03", 5, 0, "{30001$}", QVariant(),
                         "调拨单", QVariant()});
        Exec(c, insert, {"BSD240304001", "1000004", "2024-03-04", 14, 0, "{1000001$}", QVariant(),
                         "报损单", QVariant()});
        // No employee has this number. The document must still be listed, so the view may not drop
        // a row when the lookup of the initiator finds nothing.
        Exec(c, insert, {"XSD240305001", "1000999", "2024-03-05", 9, 0, "{经理$}", QVariant(),
                         "销售出库", QVariant()});
        // processed, rejected and reversed documents do not wait
        Exec(c, insert, {"RKD240306001", "1000001", "2024-03-06", 1, 1, QVariant(), QVariant(),
                         "采购", QVariant()});
        // This one and the next still carry an open flow text, so it has to be their state, 2 and
        // 3, that keeps them out of the view.
        Exec(c, insert, {"RKD240306002", "1000001", "2024-03-06", 1, 2, "{经理#}", QVariant(),
                         "采购", QVariant()});
        Exec(c, insert, {"RKD240306003", "1000001", "2024-03-06", 1, 3, "{经理#}", QVariant(),
                         "采购", QVariant()});

        const QHash<QString, Row> rows = Rows(
            c, QStringLiteral("SELECT 单据编号, 发起人, 方式, CAST(发起日期 AS TEXT) AS 发起日期, 流程类型, "
                              "流程, 部门编号, 发起人编号, 流程编号, 当前步骤 FROM 待办工作"));
        // Eight documents go in, and the three with the states 1, 2 and 3 stay out.
        ASSERT_EQ(rows.size(), 5);
        const Row &a = rows[QStringLiteral("CGD240301001")];
        EXPECT_EQ(a.text("发起人"), QStringLiteral("张三"));
        EXPECT_EQ(a.text("方式"), QStringLiteral("采购入库"));
        EXPECT_EQ(a.text("发起日期"), QStringLiteral("2024-03-01"));
        EXPECT_EQ(a.text("流程类型"), QStringLiteral("7")); // the DocumentType, as text
        EXPECT_EQ(a.text("流程"), QStringLiteral("{经理#}"));
        EXPECT_EQ(a.text("部门编号"), QStringLiteral("30001"));
        EXPECT_EQ(a.text("发起人编号"), QStringLiteral("1000001"));
        EXPECT_EQ(a.text("流程编号"), QStringLiteral("20240301001")); // the FlowId
        EXPECT_EQ(a.text("当前步骤"), QStringLiteral("LCKZ20240301001"));
        // His parent is the company itself, so the company's number takes the place of a
        // department.
        EXPECT_EQ(rows[QStringLiteral("CKD240302001")].text("部门编号"), QStringLiteral("20001"));
        EXPECT_EQ(rows[QStringLiteral("DBD240303001")].text("部门编号"), QString());
        // No department is '' and not NULL. The inbox query compares the column with =, and a NULL
        // there would give an unknown result instead of a plain no.
        EXPECT_FALSE(rows[QStringLiteral("DBD240303001")].isNull("部门编号"));
        EXPECT_EQ(rows[QStringLiteral("BSD240304001")].text("部门编号"), QString());
        EXPECT_EQ(rows[QStringLiteral("XSD240305001")].text("部门编号"), QString());
        // Here the name is NULL, since there is no employee to take it from, while the department
        // of the same row is an empty text.
        EXPECT_TRUE(rows[QStringLiteral("XSD240305001")].isNull("发起人"));
        EXPECT_EQ(rows[QStringLiteral("BSD240304001")].text("流程类型"), QStringLiteral("14"));

        // The inbox query of 2.122 (portable form), for 张三: the user
        // himself, his department, his position in the document's own
        // department, his position anywhere.
        const QString inbox = QStringLiteral(
            "select 单据编号,发起人,方式 as 单据类型,发起日期 ,流程类型 from 待办工作 where 流程 like "
            "'%{1000001$}%' or 流程 like '%{30001$}%' or (流程 like '%{经理#}%' and 部门编号='30001') "
            "or 流程 like '%{经理$}%'");
        const QHash<QString, Row> mine = Rows(c, inbox);
        // Traced through the conditions: the CGD document matches {经理#} together with department
        // 30001, the DBD one {30001$}, the BSD one {1000001$} and the XSD one {经理$}. The CKD
        // document waits for {1000009$}, somebody else, and is left out.
        EXPECT_EQ(QSet<QString>(mine.keyBegin(), mine.keyEnd()),
                  (QSet<QString>{QStringLiteral("CGD240301001"), QStringLiteral("DBD240303001"),
                                 QStringLiteral("BSD240304001"), QStringLiteral("XSD240305001")}));
        // The type is compared with a quoted '7', because the view delivers it as text. The FlowId
        // of the same row contains a 7 nowhere and is a different column.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT 单据编号 FROM 待办工作 WHERE 流程类型 = '7'")), 1);
    }
}

// --- 折旧查询 ---------------------------------------------------------------

namespace {

constexpr double kCost = 12000;
// Leaves 11400 of the cost to depreciate. With the usual life of 5 years, or 60 months, the
// straight-line amount is a round 190 a month.
constexpr double kResidual = 600;

// Inserts an asset whose entry date lies `months` months before the
// server's today, so that the view sees exactly that many months.
void AddAsset(db::Connection &c, const QDate &today, const QString &number, int method, int months,
              int state = 1, const QVariant &years = 5)
{
    // The entry date is a plain day, while 登记日期 gets a time of 10:00:00 added. Negative months put
    // the entry into the future, which the life-cycle test uses. A null QVariant for years stores
    // NULL. addMonths takes the last day of a shorter month when the day does not exist there.
    Exec(c,
         QStringLiteral("INSERT INTO 固定资产 (资产编号, 公司编号, 登记日期, 物品编号, 资产规格, 资产数量, "
                        "资产单价, 资产总价, 使用部门编号, 入帐日期, 预计使用年限, 净残值, 折旧方式, 状态) "
                        "VALUES (?, '20001', ?, 'ZC13000002', 'T-1', 1, ?, ?, '30001', ?, ?, ?, ?, ?)"),
         {number, QString(today.addMonths(-months).toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral(" 10:00:00")),
          kCost, kCost, today.addMonths(-months).toString(QStringLiteral("yyyy-MM-dd")), years,
          kResidual, method, state});
}

// Supplies the rows that the fixed numbers in AddAsset point to: goods ZC13000002 with its
// category 13000001, and department 30001 under company 20001. The view takes its names from them.
void AddAssetClassAndDepartment(db::Connection &c)
{
    Exec(c, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')"));
    Exec(c, QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '财务部', '20001')"));
    Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES "
                           "('13000001', '电子设备', 0, '0'), ('ZC13000002', '笔记本电脑', 1, '13000001')"));
}

// The offset of 10 keeps the counter positive, and the zero padding keeps it at three digits:
// method 1 with month -2 gives GDZC1008, with month 63 GDZC1073. Each pair gets its own number, so
// no row replaces another in Rows.
QString AssetNumber(int method, int months)
{
    return QStringLiteral("GDZC%1%2").arg(method).arg(months + 10, 3, 10, QLatin1Char('0'));
}

} // namespace

TEST(DepreciationView, ReferenceValues)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        AddAssetClassAndDepartment(c);
        const QDate today = ServerToday(c);
        // With an invalid date the entry dates would be empty texts and the failures further down
        // would not point to the cause.
        ASSERT_TRUE(today.isValid());
        // Straight line: 11400 / 60 = 190 a month, and 13 months make 2470.
        AddAsset(c, today, QStringLiteral("A1"), 1, 13);
        // Sum of the years' digits: 5+4+3+2+1 = 15. The first year takes 5/15 of 11400 = 3800, the
        // second 4/15 = 3040, or 253.33 a month. Month 13 is the first of the second year: 3800 +
        // 253.33 = 4053.33.
        AddAsset(c, today, QStringLiteral("A2"), 2, 13);
        // Double declining balance: 2/5 of the book value a year, without regard to the residual.
        // Year one takes 4800, year two 2880 of the remaining 7200, or 240 a month, so month 13
        // reaches 5040.
        AddAsset(c, today, QStringLiteral("A3"), 3, 13);
        // Falls into the last two years, where this method changes to equal amounts. After three
        // years 4800 + 2880 + 1728 = 9408 are written off; (2592 - 600) / 24 = 83 a month, and 14
        // such months give 9408 + 1162 = 10570.
        AddAsset(c, today, QStringLiteral("A4"), 3, 50);
        AddAsset(c, today, QStringLiteral("A5"), 1, 100); // fully depreciated
        // One month past the end: the count stops at 60 and this month's amount is 0.
        AddAsset(c, today, QStringLiteral("A6"), 2, 61);
        // Exactly the last month, which still has its amount of 83, while the total already
        // reaches 11400. Together with A6 it fixes on which side the end lies.
        AddAsset(c, today, QStringLiteral("A7"), 3, 60);

        const QHash<QString, Row> rows = Rows(c, QStringLiteral("SELECT * FROM  折旧查询"));
        ASSERT_EQ(rows.size(), 7);
        struct {
            const char *asset;
            // The count the view reports, held at 60 for A5 and A6 although their entry lies 100
            // and 61 months back.
            int months;
            double accumulated, thisMonth;
        } expected[] = {
            {"A1", 13, 2470, 190},     {"A2", 13, 4053.33, 253.33}, {"A3", 13, 5040, 240},
            {"A4", 50, 10570, 83},     {"A5", 60, 11400, 0},        {"A6", 60, 11400, 0},
            {"A7", 60, 11400, 83},
        };
        for (const auto &e : expected) {
            SCOPED_TRACE(e.asset);
            const Row &r = rows[QString::fromUtf8(e.asset)];
            EXPECT_EQ(r.number("已提月数"), e.months);
            EXPECT_NEAR(r.number("累计折旧"), e.accumulated, 0.001);
            EXPECT_NEAR(r.number("本月折旧额"), e.thisMonth, 0.001);
            EXPECT_NEAR(r.number("净值"), kCost - e.accumulated, 0.001);
            EXPECT_NEAR(r.number("原值"), kCost, 0.001);
            EXPECT_NEAR(r.number("预计净残值"), kResidual, 0.001);
            // The view gives the rate as a fraction, 600 / 12000 = 0.05, and not as a percentage.
            EXPECT_NEAR(r.number("净残值率"), 0.05, 1e-9);
        }
        const Row &a1 = rows[QStringLiteral("A1")];
        EXPECT_EQ(a1.text("资产名称"), QStringLiteral("笔记本电脑"));
        EXPECT_EQ(a1.text("规格型号"), QStringLiteral("T-1"));
        // The asset itself only names its goods; the category is found through the parent of those
        // goods.
        EXPECT_EQ(a1.text("类别编号"), QStringLiteral("13000001"));
        EXPECT_EQ(a1.text("资产类别"), QStringLiteral("电子设备"));
        EXPECT_EQ(a1.text("部门编号"), QStringLiteral("30001"));
        EXPECT_EQ(a1.text("使用部门"), QStringLiteral("财务部"));
        EXPECT_EQ(a1.text("公司编号"), QStringLiteral("20001"));
        EXPECT_EQ(a1.text("折旧方法"), QStringLiteral("平均年限法"));
        EXPECT_EQ(rows[QStringLiteral("A2")].text("折旧方法"), QStringLiteral("年数总和法"));
        EXPECT_EQ(rows[QStringLiteral("A3")].text("折旧方法"), QStringLiteral("双倍余额递减法"));
        EXPECT_EQ(a1.number("折旧方式"), 1);
    }
}

// Every month of the life of each method: the accumulated amount grows by
// this month's amount and ends at C - R; nothing before the first month or
// after the last.
TEST(DepreciationView, MonthlyAmountsAddUpToTheAccumulatedAmount)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        AddAssetClassAndDepartment(c);
        const QDate today = ServerToday(c);
        // All 198 rows go into one transaction. Otherwise SQLite would commit, and write to disk,
        // after each single INSERT.
        ASSERT_TRUE(c.BeginTrans());
        for (int method = 1; method <= 3; ++method)
            for (int months = -2; months <= 63; ++months)
                AddAsset(c, today, AssetNumber(method, months), method, months);
        ASSERT_TRUE(c.CommitTrans());

        const QHash<QString, Row> rows = Rows(
            c, QStringLiteral("SELECT 资产编号, 已提月数, 本月折旧额, 累计折旧, 净值 FROM 折旧查询"));
        // Three methods with the 66 months from -2 to 63. The number also proves that no two
        // assets share a key, which the lookups below need.
        ASSERT_EQ(rows.size(), 3 * 66);
        for (int method = 1; method <= 3; ++method) {
            // Starts again for each method, since the total of one must not be carried into the
            // first month of the next.
            double previous = 0;
            for (int months = -2; months <= 63; ++months) {
                SCOPED_TRACE(QStringLiteral("method %1, month %2").arg(method).arg(months).toStdString());
                const Row &r = rows[AssetNumber(method, months)];
                const double accumulated = r.number("累计折旧");
                // Entries in the future count as 0 months, and those past the five years stay at
                // 60.
                EXPECT_EQ(r.number("已提月数"), std::clamp(months, 0, 60));
                if (months >= 1 && months <= 60) {
                    // Totals and monthly amounts are rounded to cents separately, so they can
                    // differ by one cent. By years' digits the totals of months 13 and 14 are
                    // 4053.33 and 4306.67, a step of 253.34 against a monthly 253.33. The
                    // tolerance is just above that cent.
                    EXPECT_NEAR(accumulated - previous, r.number("本月折旧额"), 0.0101);
                } else {
                    EXPECT_EQ(r.number("本月折旧额"), 0);
                }
                EXPECT_NEAR(r.number("净值"), kCost - accumulated, 0.001);
                // The small allowance is for the binary form of the decimals only, not for a real
                // drop.
                EXPECT_GE(accumulated, previous - 1e-9); // never decreasing
                if (months >= 60) {
                    // Cost minus residual must be reached to the cent, so rounding may not pile up
                    // over the 60 months and leave a remainder.
                    EXPECT_NEAR(accumulated, kCost - kResidual, 0.001);
                }
                if (months <= 0) {
                    EXPECT_EQ(accumulated, 0);
                }
                // Kept for months outside the life too: month 0 gives the 0 from which month 1 is
                // measured.
                previous = accumulated;
            }
        }
    }
}

TEST(DepreciationView, ScopeMethodsWithoutDepreciationAndFilters)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        AddAssetClassAndDepartment(c);
        const QDate today = ServerToday(c);
        AddAsset(c, today, QStringLiteral("B0"), 0, 13);     // 不计提折旧
        AddAsset(c, today, QStringLiteral("BN"), -1, 13);    // nothing chosen
        AddAsset(c, today, QStringLiteral("BS0"), 1, 13, 0); // state 0: in use
        AddAsset(c, today, QStringLiteral("BS2"), 1, 13, 2); // deleted
        AddAsset(c, today, QStringLiteral("BS3"), 1, 13, 3); // disposed
        AddAsset(c, today, QStringLiteral("BY"), 1, 13, 1, 4.6); // N = ROUND(4.6) = 5
        AddAsset(c, today, QStringLiteral("BZ"), 1, 13, 1, 0.4); // N = 0: none
        AddAsset(c, today, QStringLiteral("BU"), 1, 13, 1, QVariant()); // no life: none
        // No entry date; a department that is a company; no total price.
        Exec(c, QStringLiteral("INSERT INTO 固定资产 (资产编号, 物品编号, 资产数量, 资产单价, 使用部门编号, "
                               "折旧方式, 预计使用年限) VALUES ('BD', 'ZC13000002', 2, 150.5, '20001', 1, 5)"));

        const QHash<QString, Row> rows = Rows(c, QStringLiteral("SELECT * FROM 折旧查询"));
        EXPECT_FALSE(rows.contains(QStringLiteral("BS2")));
        EXPECT_FALSE(rows.contains(QStringLiteral("BS3")));
        // Nine assets are inserted, and the deleted and the disposed one are not shown. Assets
        // that do not depreciate stay in the list.
        ASSERT_EQ(rows.size(), 7);
        for (const char *asset : {"B0", "BN", "BZ", "BU"}) {
            SCOPED_TRACE(asset);
            const Row &r = rows[QString::fromUtf8(asset)];
            EXPECT_EQ(r.number("累计折旧"), 0);
            EXPECT_EQ(r.number("本月折旧额"), 0);
            // Without depreciation the net value is the full cost, and not 0 or NULL, even where
            // the life is missing.
            EXPECT_EQ(r.number("净值"), kCost);
        }
        EXPECT_EQ(rows[QStringLiteral("B0")].text("折旧方法"), QStringLiteral("不计提折旧"));
        EXPECT_EQ(rows[QStringLiteral("BN")].text("折旧方法"), QString());
        // State 0 is treated like state 1: the same 13 * 190.
        EXPECT_NEAR(rows[QStringLiteral("BS0")].number("累计折旧"), 2470, 0.001);
        // A life of 4.6 years is rounded to 5 before use, so the result equals that of a five-year
        // asset. Unrounded it would be 55.2 months and another monthly amount.
        EXPECT_NEAR(rows[QStringLiteral("BY")].number("累计折旧"), 2470, 0.001);
        const Row &bd = rows[QStringLiteral("BD")];
        // The total price is NULL, so the original value is quantity times unit price: 2 * 150.5 =
        // 301.
        EXPECT_NEAR(bd.number("原值"), 301, 1e-9);
        // Without an entry date no months can be counted; the view has to answer 0, and the row
        // must not disappear.
        EXPECT_EQ(bd.number("已提月数"), 0);
        EXPECT_EQ(bd.number("累计折旧"), 0);
        // 20001 is not among the departments, so the name has to come from the company table.
        EXPECT_EQ(bd.text("使用部门"), QStringLiteral("总公司"));

        // The filters of 3.160, as the window writes them.
        const QDate entry = today.addMonths(-13);
        const QString first = QDate(entry.year(), entry.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
        // One month after the first, less a day, gives the last day whatever the length of the
        // month: 2024-02-01 leads to 2024-03-01 and back to 2024-02-29.
        const QString last = QDate(entry.year(), entry.month(), 1)
                                 .addMonths(1)
                                 .addDays(-1)
                                 .toString(QStringLiteral("yyyy-MM-dd"));
        // The seven visible assets less BD, whose entry date is NULL: BETWEEN is not true for
        // NULL.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT * FROM  折旧查询 where 入账日期 between '%1' and '%2'")
                               .arg(first, last)),
                  6);
        // 登记日期 has a time of day, and an upper bound without one means midnight at the start of
        // that day. The bound lies a month after the assets' own day, so their 10:00:00 falls
        // inside. BD fails both the date and the department condition.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT * FROM  折旧查询 where 登记日期 between '%1' and "
                                          "'%2' and 部门编号 in ('30001') and 类别编号 in ('13000001')")
                               .arg(first, today.addMonths(-12).toString(QStringLiteral("yyyy-MM-dd")))),
                  6);
        // Only BD is assigned to the company directly; the view keeps the number as stored,
        // although the name was found in another table.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT * FROM  折旧查询 where 部门编号 in ('20001')")), 1);
    }
}
