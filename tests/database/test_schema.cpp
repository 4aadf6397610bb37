// The schema of the schema design: it loads on both engines, every
// table and column exists with its type rule, keys, checks, defaults and
// seed rows; the neutral text is rewritten per dialect.

#include "database/dialectsql.h"
#include "database/schema.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/pinnedlists.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QSet>

#include <cstdlib>
#include <ctime>

using namespace dbtest;
using db::Dialect;

namespace {

// Every table of the schema design (section 2) with every column, spelled as
// there (入帐日期 with 帐; 银行帐号 with 帐; 记账 with 账).
struct ExpectedTable {
    // Spelled exactly as the relation is created. The text is decoded as UTF-8 wherever it is
    // used, so this source file has to stay UTF-8 encoded.
    const char *name;
    // The order counts for kTables, where it is compared with the order of SELECT *. For kViews it
    // is free. Where a list runs over several literals, each piece but the last must end in a
    // blank, or two column names would join into one.
    const char *columns; // separated by blanks
};

// Serves two tests: the names alone are compared with the tables the schema text creates, and
// names plus columns with what each engine holds after loading. A new table or column in the
// schema therefore needs its entry here, in the same position.
const ExpectedTable kTables[] = {
    // 2.1
    {"员工信息", "ID 编号 名称 工号 级别 上级 店面编号 部门 职位 离职 性别 生日 身份证 电话 住址 籍贯 "
                 "经验 简介 英文名 卡号 基本工资 福利 补助 相片 允许登录 密码 权限 商品权限 可搜隐藏商品"},
    {"公司信息", "ID 编号 名称"},
    {"部门信息", "ID 编号 名称 上级"},
    {"系统日志", "ID 公司 部门 操作员 操作事件 时间"},
    {"资产查看权限", "ID 部门编号 员工编号"},
    {"仓库查看权限", "ID 仓库编号 员工编号"},
    // 2.2
    {"商品信息", "ID 编号 名称 简称 级别 上级 规格 单位 单价 产地 隐藏 备注 上限 下限"},
    {"包裹信息", "ID 包裹编号 物品编号 数量 摘要"},
    {"库存信息", "公司编号 仓库编号 商品编号 发票号 数量 单价"},
    // 2.3
    {"库单信息", "编号 经手人 审核人 申请人 仓库编号 收货仓编号 供应商编号 备注 操作时间 用户时间 "
                 "现付金额 记账 发票号 生产日期 单据类型 状态 流程 流程类型 方式 原单号 当前步骤"},
    {"库房明细", "ID 单据编号 店面编号 仓库编号 商品编号 数量 单价 摘要 状态 单据类型 操作日期 发票号 "
                 "过账前数量 过账前单价 过账后单价"},
    {"单据类型", "编号 名称"},
    {"申领单据", "编号 经手人 申请人 操作时间 用户时间 单据类型 备注 状态"},
    {"申领明细", "ID 单据编号 商品编号 数量 单价 摘要 状态 单据类型 操作日期 发票号"},
    {"临时盘点单据", "ID 编号 公司编号 仓库编号"},
    {"临时盘点明细", "ID 编号 物品编号 物品名称 规格 单位 数量 平均单价 成本 发票号 盘点数量 摘要"},
    {"流程控制", "ID 编号 名称 审批员名称 审批员编号 前审批员编号 新流程类型 流程类型"},
    {"流程绑定", "ID 流程类型 部门编号 单据类型 隐性绑定"},
    // 2.4
    {"固定资产", "资产编号 公司编号 登记日期 登记人员编号 物品编号 资产规格 生产厂家 供应商 出厂日期 "
                 "资产数量 资产单价 资产总价 使用部门编号 存放地点编号 使用人编号 使用情况编号 资产来源 "
                 "入帐日期 预计使用年限 净残值 备注 过保日期 操作时间 折旧方式 状态 最后修改时间"},
    {"附属设备", "编号 主资产编号 物品编号 入帐日期 数量 单价 备注 过保日期"},
    {"图片信息", "图片编号 资产编号 图片数据 图片说明"},
    {"文档信息", "编号 名称 资产编号 文档"},
    {"资产修改备份", "备案号 登记日期 登记人员编号 资产编号 物品编号 资产规格 生产厂家 供应商 出厂日期 "
                     "资产数量 资产单价 资产总价 使用部门编号 存放地点编号 使用人编号 使用情况编号 "
                     "资产来源 入帐日期 过保日期 操作时间 预计使用年限 折旧方式 净残值 备注 最后修改时间"},
    {"附属修改备份", "ID 编号 主资产编号 物品编号 入帐日期 数量 单价 备注 过保日期 备案号"},
    {"全局定义", "ID 编号 名称"},
    {"自定数据", "资产编号 自定编号 自定名称 自定数据"},
    {"维修信息", "ID 资产编号 修理日期 修理原因 修理费用 修理描述 申请人 备注 登记时间 部门编号"},
    {"转移日志", "ID 资产编号 原使用人 接收人员 原存放地点 现存放地点 原使用部门 现使用部门 使用情况 "
                 "操作人员 操作时间 备注"},
    {"资产借还信息", "编号 资产编号 借出日期 借出部门 借出人 拟还日期 借用部门 借用人 借用数量 借出备注 "
                     "批准人 是否归还 已还数量 归还日期 归还人 归还备注"},
    {"归还日志", "编号 借用编号 资产编号 归还数量 归还日期 验收人 操作人员 借出人 登记时间"},
    {"清理日志", "ID 资产编号 资产名称 操作人员 操作日期 清理日期 清理方式 清理原因 清理人员"},
    {"删除日志", "ID 资产编号 资产名称 操作人员 删除日期 删除原因"},
    // 2.5
    {"操作方式", "ID 编号 名称 类型 预置"},
    {"资产类别", "ID 编号 名称"},
    {"资产来源", "ID 编号 名称"},
    {"使用情况", "ID 编号 名称"},
    {"仓库信息", "ID 编号 名称"},
    {"单位信息", "ID 编号 名称"},
    {"职务信息", "ID 编号 名称"},
    {"籍贯信息", "ID 编号 名称"},
    {"学历信息", "ID 编号 名称"},
    // 2.6
    {"供应商信息", "ID 编号 名称 简称 电话 手机 传真 联系人 银行帐号 税号 地址 备注 开户银行 代码证 上级 级别"},
    // 2.7
    {"备份信息", "ID 备份记录"},
    {"编号计数", "编号类型 编号序列 当前值"},
    // ours
    {"提交令牌", "令牌 时间"},
    {"数据库版本", "版本 说明 更新时间"},
};

// The views of section 3 with the columns their readers use plus ours.
const ExpectedTable kViews[] = {
    {"库存状况", "物品编号 物品名称 简称 规格 单位 数量 平均单价 发票号 仓库编号 上级 分类名称 仓库名称 金额"},
    {"待办工作", "单据编号 发起人 方式 发起日期 流程类型 流程 部门编号 发起人编号 流程编号 当前步骤"},
    {"折旧查询", "资产编号 资产名称 规格型号 类别编号 资产类别 部门编号 使用部门 公司编号 登记日期 入账日期 "
                 "折旧方式 折旧方法 资产数量 资产单价 原值 预计使用年限 净残值率 预计净残值 已提月数 "
                 "本月折旧额 累计折旧 净值"},
};

// Skipping empty parts keeps a doubled blank in a list from becoming an empty column name, which
// would turn into a malformed SELECT in ExpectRelations.
QStringList Words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Column names of a relation as the engine reports them (lower case on
// PostgreSQL for ID).
QStringList ColumnsOf(db::Connection &c, const QString &relation)
{
    QSqlQuery q;
    // The condition 1=0 is false for all rows, so nothing is fetched, yet the result still
    // describes its columns. The same query works for tables and views, with no need for the
    // catalog of either engine.
    if (!c.ExecNative(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(relation), {}, &q)) {
        ADD_FAILURE() << S(relation) << ": " << S(c.ErrorDescription());
        // ADD_FAILURE is not fatal and does not leave a function that returns a value, hence the
        // explicit return. The empty list then also fails the comparison in ExpectRelations.
        return {};
    }
    QStringList names;
    const QSqlRecord record = q.record();
    // Lower case removes the one difference between the engines, ID against id. The caller lowers
    // its expected names in the same way; Chinese characters are not changed by it.
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i).toLower());
    return names;
}

// Tables: exactly the schema design's columns in its order; views: exactly the
// listed columns, in any order.
void ExpectRelations(db::Connection &c, const ExpectedTable *begin, const ExpectedTable *end,
                     bool ordered)
{
    // The range is half open, as std::begin and std::end give it. The checks in the loop are
    // EXPECTs, so a wrong relation is reported and the ones after it are still examined.
    for (const ExpectedTable *t = begin; t != end; ++t) {
        const QString name = QString::fromUtf8(t->name);
        // Puts the relation's name into each failure below, since the loop runs the same lines for
        // all of them.
        SCOPED_TRACE(t->name);
        const QStringList expected = Words(t->columns);
        // Each column by name, as the windows read them.
        for (const QString &column : expected)
            EXPECT_TRUE(c.ExecNative(
                QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(column, name)))
                << S(name) << "." << S(column) << ": " << S(c.ErrorDescription());
        // And no column beyond the schema design's.
        QStringList lowered;
        for (const QString &column : expected)
            lowered.append(column.toLower());
        QStringList actual = ColumnsOf(c, name);
        // Sorting both sides drops the order but keeps duplicates, so a column that is missing,
        // added or listed twice still makes the lists differ.
        if (!ordered) {
            actual.sort();
            lowered.sort();
        }
        // The single SELECTs above prove that the expected columns exist; only this comparison
        // finds an extra column, and for tables a changed order.
        EXPECT_EQ(actual, lowered);
    }
}

// The PostgreSQL type of a column (information_schema), e.g. "date".
QString PgType(db::Connection &c, const char *table, const char *column)
{
    // PostgreSQL folds unquoted names to lower case and stores them that way, so the column is
    // lowered before it is bound: ID is found as id. The table name is bound as given, because the
    // names passed here contain no Latin letters.
    return Value(c,
                 QStringLiteral("SELECT data_type FROM information_schema.columns WHERE "
                                "table_name = ? AND column_name = ?"),
                 {QString::fromUtf8(table), QString::fromUtf8(column).toLower()})
        .toString();
}

// Returns the type as it was written in CREATE TABLE, with its precision, e.g. NUMERIC(19,4). An
// unknown column gives an empty string, which then fails the caller's comparison.
QString SqliteDeclaredType(db::Connection &c, const char *table, const char *column)
{
    QSqlQuery q;
    EXPECT_TRUE(c.ExecNative(QStringLiteral("PRAGMA table_info(%1)").arg(QString::fromUtf8(table)),
                             {}, &q));
    // table_info yields one row per column of the table; field 1 is the column's name and field 2
    // its declared type. The comparison is case-sensitive, so the name must be spelled as in the
    // CREATE TABLE text.
    while (q.next())
        if (q.value(1).toString() == QString::fromUtf8(column))
            return q.value(2).toString();
    return {};
}

} // namespace

// --- The neutral text and its rewriting ------------------------------------

TEST(SchemaText, MarkersAreRewrittenPerDialect)
{
    // Braces stand in three places on purpose: as markers, in a comment and inside a string
    // literal. Only the first kind may be rewritten. The semicolon within '{kept}; as written'
    // must not end the statement either, so the text has to come out as two statements, not three.
    const QString neutral = QStringLiteral(
        "-- a comment with {NOT_A_MARKER}\n"
        "CREATE TABLE t (ID {ID}, d {DATE}, t {DATETIME} DEFAULT {NOW}, m {MONEY}, y {YEARS}, "
        "b {BLOB}, s TEXT DEFAULT '{kept}; as written');\n"
        "SELECT {TODAY};");
    QStringList sqlite, pg;
    QString error;
    // ASSERT rather than EXPECT from here to the size checks, because the lines after them index
    // the lists and would read past the end if the rewriting had failed.
    ASSERT_TRUE(database::NeutralStatements(neutral, Dialect::SQLite, &sqlite, &error)) << S(error);
    ASSERT_TRUE(database::NeutralStatements(neutral, Dialect::PostgreSQL, &pg, &error)) << S(error);
    ASSERT_EQ(sqlite.size(), 2);
    ASSERT_EQ(pg.size(), 2);
    // The leading comment and the closing semicolon are gone. SQLite accepts an expression as a
    // default only within parentheses, so {NOW} has to bring its own pair. Dates and times both
    // become TEXT.
    EXPECT_EQ(sqlite[0],
              QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, d TEXT, t TEXT "
                             "DEFAULT (datetime('now','localtime')), m NUMERIC(19,4), y NUMERIC(9,2), "
                             "b BLOB, s TEXT DEFAULT '{kept}; as written')"));
    // PostgreSQL gets real date types here. The precision 0 on both the column and its default
    // keeps whole seconds, the same resolution as SQLite's datetime().
    EXPECT_EQ(pg[0], QStringLiteral("CREATE TABLE t (ID INTEGER GENERATED BY DEFAULT AS IDENTITY "
                                    "PRIMARY KEY, d DATE, t TIMESTAMP(0) DEFAULT LOCALTIMESTAMP(0), "
                                    "m NUMERIC(19,4), y NUMERIC(9,2), b BYTEA, s TEXT DEFAULT "
                                    "'{kept}; as written')"));
    // {TODAY} is tested in a query, not in a column definition, because the views use it there.
    EXPECT_EQ(sqlite[1], QStringLiteral("SELECT date('now','localtime')"));
    EXPECT_EQ(pg[1], QStringLiteral("SELECT CURRENT_DATE"));
}

TEST(SchemaText, UnknownMarkerOrOpenLiteralIsAnError)
{
    QStringList out;
    QString error;
    // The braces look like a marker but the word is not one, so the text is refused instead of
    // being passed on to an engine. The message has to name the word, to make a typing mistake in
    // the schema easy to find.
    EXPECT_FALSE(database::NeutralStatements(QStringLiteral("CREATE TABLE t (a {DECIMAL})"),
                                             Dialect::SQLite, &out, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("DECIMAL"))) << S(error);
    // Without its closing quote the literal runs to the end of the text, and no end of the
    // statement can be told. PostgreSQL is passed here and SQLite above, so each of the two
    // failures is seen with one dialect.
    EXPECT_FALSE(database::NeutralStatements(QStringLiteral("SELECT 'open"), Dialect::PostgreSQL,
                                             &out, &error));
}

TEST(SchemaText, BothDialectsComeFromOneSource)
{
    const QStringList sqlite = database::SchemaStatements(Dialect::SQLite);
    const QStringList pg = database::SchemaStatements(Dialect::PostgreSQL);
    // An empty schema would let the loops below pass without checking anything.
    ASSERT_FALSE(sqlite.isEmpty());
    // Equal counts let the loop over the views pair the statements by index: number i of one
    // dialect is the counterpart of number i of the other. It also keeps pg[i] within bounds.
    ASSERT_EQ(sqlite.size(), pg.size());
    for (const QStringList *list : {&sqlite, &pg})
        for (const QString &statement : *list) {
            // No marker left, no foreign key, no quoted or bracketed names.
            EXPECT_FALSE(statement.contains(QLatin1Char('{'))) << S(statement);
            // Both spellings are searched for, since a column constraint uses REFERENCES alone
            // while a table constraint starts with FOREIGN KEY. Case is ignored, as SQL keywords
            // may be written either way.
            EXPECT_FALSE(statement.contains(QStringLiteral("REFERENCES"), Qt::CaseInsensitive));
            EXPECT_FALSE(statement.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive));
            // A quoted name would keep its case on PostgreSQL, and "ID" could then no longer be
            // read by the queries that write plain ID, which is folded to id. Brackets, tested
            // next, are not accepted as name quotes by PostgreSQL at all.
            EXPECT_FALSE(statement.contains(QLatin1Char('"'))) << S(statement);
            EXPECT_FALSE(statement.contains(QLatin1Char('['))) << S(statement);
        }
    // The views are the same text on both engines, but for the date marker.
    for (qsizetype i = 0; i < sqlite.size(); ++i) {
        if (!sqlite[i].startsWith(QStringLiteral("CREATE VIEW")))
            continue;
        // Copies are taken so that the one allowed difference can be levelled out. Both renderings
        // of today's date become the same word, and whatever still differs after that is a real
        // difference between the two views.
        QString a = sqlite[i], b = pg[i];
        a.replace(QStringLiteral("date('now','localtime')"), QStringLiteral("TODAY"));
        b.replace(QStringLiteral("CURRENT_DATE"), QStringLiteral("TODAY"));
        EXPECT_EQ(a, b);
    }
    // Lists are compared, not sets, so the order of the names is fixed as well.
    EXPECT_EQ(database::SchemaViewNames(),
              (QStringList{QStringLiteral("库存状况"), QStringLiteral("待办工作"),
                           QStringLiteral("折旧查询")}));
}

TEST(SchemaText, EveryDesignedTableIsCreatedAndNothingElse)
{
    QSet<QString> expected;
    for (const ExpectedTable &t : kTables)
        expected.insert(QString::fromUtf8(t.name));
    const QStringList created = database::SchemaTableNames();
    // As sets the two sides show a missing or an additional table regardless of order.
    EXPECT_EQ(QSet<QString>(created.begin(), created.end()), expected);
    // The set above swallows duplicates. A name created twice would make the list one longer than
    // the set, and only this line would notice.
    EXPECT_EQ(created.size(), expected.size());
}

// --- The schema on the engines ----------------------------------------------

TEST(Schema, LoadsAndHasEveryTableColumnAndView)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        // The last argument asks for the designed column order, which holds for tables. For the
        // views below it is false, so only the set of columns is fixed.
        ExpectRelations(c, std::begin(kTables), std::end(kTables), true);
        ExpectRelations(c, std::begin(kViews), std::end(kViews), false);
        // Loading must also record the version: what is stored in the database has to equal the
        // version the program's schema text declares.
        EXPECT_EQ(database::StoredSchemaVersion(c, nullptr), database::SchemaVersion());
    }
}

TEST(Schema, TypesFollowTheDateAndMoneyRules)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        // The two catalogs describe types differently, so each engine is asked in its own way:
        // PostgreSQL for the type it resolved, SQLite for the text of the declaration.
        if (dialect == Dialect::PostgreSQL) {
            EXPECT_EQ(PgType(c, "员工信息", "生日"), QStringLiteral("date"));
            // In spite of its name 用户时间 holds only a day, whereas 操作时间 in the same table holds a
            // moment. Code that reads or writes them must not treat the two alike.
            EXPECT_EQ(PgType(c, "库单信息", "用户时间"), QStringLiteral("date"));
            EXPECT_EQ(PgType(c, "库单信息", "操作时间"), QStringLiteral("timestamp without time zone"));
            EXPECT_EQ(PgType(c, "固定资产", "入帐日期"), QStringLiteral("date"));
            EXPECT_EQ(PgType(c, "库存信息", "数量"), QStringLiteral("numeric"));
            EXPECT_EQ(PgType(c, "固定资产", "预计使用年限"), QStringLiteral("numeric"));
            EXPECT_EQ(PgType(c, "图片信息", "图片数据"), QStringLiteral("bytea"));
            EXPECT_EQ(PgType(c, "员工信息", "编号"), QStringLiteral("text"));
            // The name 流程类型 stands for a number here and for text in 流程绑定 just below. Comparing
            // the two columns directly would need a cast on PostgreSQL, so the difference is fixed
            // by a check on each.
            EXPECT_EQ(PgType(c, "流程控制", "流程类型"), QStringLiteral("integer"));
            EXPECT_EQ(PgType(c, "流程绑定", "流程类型"), QStringLiteral("text"));
            // data_type says just "numeric", so the number of decimals has to be read from its own
            // catalog column. The precision of the time stamp below is read separately for the
            // same reason; 0 means no fractions of a second.
            EXPECT_EQ(Value(c, QStringLiteral("SELECT numeric_scale FROM information_schema.columns "
                                              "WHERE table_name = '库存信息' AND column_name = '单价'"))
                          .toInt(),
                      4);
            EXPECT_EQ(Value(c, QStringLiteral("SELECT datetime_precision FROM "
                                              "information_schema.columns WHERE table_name = "
                                              "'系统日志' AND column_name = '时间'"))
                          .toInt(),
                      0);
        } else {
            // SQLite has no date type; days and moments are both declared TEXT and kept in ISO
            // form, which sorts in time order as plain text.
            EXPECT_EQ(SqliteDeclaredType(c, "员工信息", "生日"), QStringLiteral("TEXT"));
            EXPECT_EQ(SqliteDeclaredType(c, "库单信息", "操作时间"), QStringLiteral("TEXT"));
            EXPECT_EQ(SqliteDeclaredType(c, "库存信息", "数量"), QStringLiteral("NUMERIC(19,4)"));
            EXPECT_EQ(SqliteDeclaredType(c, "固定资产", "预计使用年限"), QStringLiteral("NUMERIC(9,2)"));
            EXPECT_EQ(SqliteDeclaredType(c, "图片信息", "图片数据"), QStringLiteral("BLOB"));
            // A date is stored as its ISO text, never turned into a number.
            Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 生日) VALUES ('1000002', 'a', "
                                   "'2024-01-05')"));
            // typeof reports how this very value is stored, while the declared type only tells
            // what the column prefers. The table has no seed rows, so the query without a WHERE
            // meets just the row inserted above.
            EXPECT_EQ(Value(c, QStringLiteral("SELECT typeof(生日) FROM 员工信息")).toString(),
                      QStringLiteral("text"));
        }
        // Money keeps four decimals.
        Exec(c, QStringLiteral("INSERT INTO 库存信息 (仓库编号, 商品编号, 数量, 单价) VALUES "
                               "('80001', 'G1', 12.3456, 0.0001)"));
        // Read through a string, so it makes no difference whether a driver delivers the number as
        // text or as a double. Exact comparison is sound, because parsing 12.3456 gives the same
        // double as the literal in the code. The second value, 0.0001, is the smallest step that
        // four decimals can hold.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 数量 FROM 库存信息")).toString().toDouble(), 12.3456);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 单价 FROM 库存信息")).toString().toDouble(), 0.0001);
    }
}

// Each INSERT leaves out the columns whose defaults are then read back. The tables start without
// rows and receive one row each, so the queries need no WHERE; a second row in any of them would
// make the results depend on the engine's row order.
TEST(Schema, DesignedDefaults)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        // 固定资产: the INSERT of 3.120 leaves 状态 and 折旧方式 out.
        Exec(c, QStringLiteral("INSERT INTO 固定资产 (资产编号) VALUES ('GDZC2024000001')"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 状态 FROM 固定资产")).toInt(), 1);
        // The default is -1 and not 0, because 0 is itself a choice: the depreciation view shows
        // 不计提折旧 for 0 and an empty method name for -1.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 折旧方式 FROM 固定资产")).toInt(), -1);
        // Loans: not returned, nothing returned yet.
        Exec(c, QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号) VALUES ('ZCJY20240101001', "
                               "'GDZC2024000001')"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 是否归还 FROM 资产借还信息")).toInt(), 0);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 已还数量 FROM 资产借还信息")).toDouble(), 0.0);
        // Employees: 级别 1, not departed, no sign-in, 可搜隐藏商品 0.
        Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称) VALUES ('1000002', '张三')"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 级别 FROM 员工信息")).toInt(), 1);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 离职 FROM 员工信息")).toInt(), 0);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 允许登录 FROM 员工信息")).toInt(), 0);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 可搜隐藏商品 FROM 员工信息")).toInt(), 0);
        // Goods: 隐藏 has no default (categories keep NULL).
        Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('13000001', "
                               "'分类', 0, '0')"));
        // Tested with isNull, because toInt() turns NULL into 0 and could not tell a category
        // without the flag from goods that are explicitly not hidden.
        EXPECT_TRUE(Value(c, QStringLiteral("SELECT 隐藏 FROM 商品信息")).isNull());
        // Documents and lines.
        Exec(c, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, "
                               "单据类型) VALUES ('RKD240101001', '1000001', '80001', "
                               "'2024-01-01 10:00:00', '2024-01-01', 1)"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 状态 FROM 库单信息")).toInt(), 0);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 现付金额 FROM 库单信息")).toDouble(), 0.0);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 记账 FROM 库单信息")).toDouble(), 0.0);
        Exec(c, QStringLiteral("INSERT INTO 申领单据 (编号, 经手人, 操作时间) VALUES ('SLD240101001', "
                               "'1000001', '2024-01-01 10:00:00')"));
        // Requests live in tables of their own, so their type is fixed by the default: 4 in the
        // header and, below, 4 again in the line. Writers that omit the column rely on both being
        // equal.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 单据类型 FROM 申领单据")).toInt(), 4);
        Exec(c, QStringLiteral("INSERT INTO 申领明细 (单据编号, 商品编号) VALUES ('SLD240101001', 'G')"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 单据类型 FROM 申领明细")).toInt(), 4);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 状态 FROM 申领明细")).toInt(), 0);
        // In/out methods: inbound, not preset.
        Exec(c, QStringLiteral("INSERT INTO 操作方式 (编号, 名称) VALUES ('160001', '采购')"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 类型 FROM 操作方式")).toInt(), 1);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 预置 FROM 操作方式")).toInt(), 0);
        // Partners are partners (级别 1) unless made categories.
        Exec(c, QStringLiteral("INSERT INTO 供应商信息 (编号, 名称) VALUES ('150001', '甲')"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 级别 FROM 供应商信息")).toInt(), 1);
        // Counters start at 0.
        Exec(c, QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列) VALUES ('采购单', 'CGD240101')"));
        // A new series stands at 0, i.e. no number has been used in it.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 当前值 FROM 编号计数")).toInt(), 0);
    }
}

// GETDATE() is the server's local time; so are the column defaults (SQLite's
// CURRENT_TIMESTAMP would be UTC). Checked in a zone 8 hours east of UTC.
TEST(Schema, ServerTimeDefaultsAreLocalTime)
{
    FOR_EACH_BACKEND(dialect)
    {
        const QByteArray oldTz = qgetenv("TZ");
        // Kept apart from the value, because a variable that is unset and one that is set but
        // empty both read as an empty byte array, and they are restored differently at the end.
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        // SQLite's 'localtime' converts through the C library, which follows TZ. The tzset call
        // makes the library take up the new value; the inner block then ends the life of the test
        // database before the old zone comes back.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        {
            testsupport::TestDatabase t(dialect);
            ASSERT_TRUE(t.ok()) << S(t.error());
            db::Connection &c = t.connection();
            // A PostgreSQL session has a time zone of its own and LOCALTIMESTAMP follows that, not
            // the TZ of this process, so the zone is set once more for the connection.
            if (dialect == Dialect::PostgreSQL)
                Exec(c, QStringLiteral("SET TIME ZONE 'Asia/Shanghai'"));
            // The wall-clock time of UTC+8 now, to the second.
            const auto shanghaiNow = [] {
                // Built from UTC plus a fixed 8 hours, without asking for local time, so that the
                // expectation does not lean on the setting under test: 02:00:00 UTC gives
                // 10:00:00.
                const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
                // Stored times have whole seconds. If the milliseconds stayed, a row written at
                // 10:00:00.700 and stored as 10:00:00 would appear to be older than the moment
                // before its own INSERT.
                return t.addMSecs(-t.time().msec());
            };
            struct {
                const char *insert;
                // Holds the column followed by the rest of its query. The loop uses the whole text
                // as an inner SELECT and its first word as the column to cast: "时间 FROM 系统日志"
                // becomes SELECT CAST(时间 AS TEXT) FROM (SELECT 时间 FROM 系统日志) x. The column must
                // therefore come first and be followed by a blank.
                const char *column;
            } cases[] = {
                {"INSERT INTO 系统日志 (操作事件) VALUES ('x')", "时间 FROM 系统日志"},
                {"INSERT INTO 资产修改备份 (备案号, 资产编号) VALUES ('BAH00000001', 'A')",
                 "最后修改时间 FROM 资产修改备份"},
                {"INSERT INTO 维修信息 (资产编号) VALUES ('A')", "登记时间 FROM 维修信息"},
                {"INSERT INTO 转移日志 (资产编号) VALUES ('A')", "操作时间 FROM 转移日志"},
                {"INSERT INTO 归还日志 (编号, 借用编号) VALUES ('ZCGH1', 'ZCJY1')",
                 "登记时间 FROM 归还日志"},
                {"INSERT INTO 清理日志 (资产编号) VALUES ('A')", "清理日期 FROM 清理日志"},
                {"INSERT INTO 删除日志 (资产编号) VALUES ('A')", "删除日期 FROM 删除日志"},
                {"INSERT INTO 数据库版本 (版本) VALUES (100)", "更新时间 FROM 数据库版本 WHERE 版本 = 100"},
            };
            for (const auto &k : cases) {
                SCOPED_TRACE(k.column);
                const QDateTime before = shanghaiNow();
                Exec(c, QString::fromUtf8(k.insert));
                // PostgreSQL rounds to the nearest second when it cuts a time to precision 0. A
                // row inserted at 10:00:00.700 is stored as 10:00:01, while the clock truncated
                // here says 10:00:00; the added second covers that.
                const QDateTime after = shanghaiNow().addSecs(1); // the server may round up
                // Read as text: the one form 'yyyy-MM-dd HH:mm:ss' on both.
                const QString text =
                    Value(c, QStringLiteral("SELECT CAST(%1 AS TEXT) FROM (SELECT %2) x")
                                 .arg(QString::fromUtf8(k.column).section(QLatin1Char(' '), 0, 0),
                                      QString::fromUtf8(k.column)))
                        .toString();
                // The text carries no zone, so Qt takes it as local time. Marking it as UTC
                // further down keeps its digits and makes it comparable with the two bounds, which
                // hold Shanghai's digits in UTC values too.
                QDateTime stored = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // A fraction of a second, a zone suffix or a T between date and time would not fit
                // the pattern, so this line also fixes the stored form.
                ASSERT_TRUE(stored.isValid()) << S(text);
                // Compare wall-clock times: the local time of UTC+8.
                stored.setTimeSpec(Qt::UTC);
                EXPECT_TRUE(before <= stored && stored <= after) << S(text);
            }
        }
        // An originally unset TZ has to be removed again, not set to an empty text. The tzset call
        // after it is needed as well, or the C library could keep the Shanghai zone for the tests
        // that follow.
        if (hadTz)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
}

// The cases come mostly as pairs: a row that must be accepted and a close variant that must be
// refused. The refused ones call ExecNative directly, because its false result is what the test
// wants to see.
TEST(Schema, KeysUniquesAndChecks)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        // 库存信息: one row per company, warehouse, goods and batch.
        Exec(c, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量) "
                               "VALUES ('20001', '80001', 'G1', '', 1)"));
        // The same company, warehouse, goods and batch as above; only the quantity differs, and it
        // is not part of the key.
        EXPECT_FALSE(c.ExecNative(QStringLiteral(
            "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量) VALUES ('20001', "
            "'80001', 'G1', '', 2)")));
        // Differs from the first row in the batch alone, and the next one in the company alone.
        // Both must go in, which shows that each of these two columns belongs to the key.
        Exec(c, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量) "
                               "VALUES ('20001', '80001', 'G1', 'B1', 2)"));
        Exec(c, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量) "
                               "VALUES ('20002', '80001', 'G1', '', 3)"));
        // 发票号 and 公司编号 default to '' (no batch) and are never NULL.
        EXPECT_FALSE(c.ExecNative(QStringLiteral(
            "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号) VALUES ('20003', '80001', "
            "'G1', NULL)")));
        Exec(c, QStringLiteral("INSERT INTO 库存信息 (仓库编号, 商品编号) VALUES ('80002', 'G2')"));
        // A null QString equals an empty one, so this line by itself cannot tell '' from NULL. The
        // COUNT below can: 发票号 = '' is not true for NULL, and such a row would not be counted.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 发票号 FROM 库存信息 WHERE 仓库编号 = '80002'"))
                      .toString(),
                  QString());
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 库存信息 WHERE 仓库编号 = '80002' "
                                          "AND 发票号 = '' AND 公司编号 = '' AND 数量 = 0"))
                      .toInt(),
                  1);

        // 编号 is unique where the schema design says so.
        Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称) VALUES ('1000002', 'a')"));
        EXPECT_FALSE(c.ExecNative(
            QStringLiteral("INSERT INTO 员工信息 (编号, 名称) VALUES ('1000002', 'b')")));
        // 工号 is not (an update may duplicate it).
        Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号) VALUES ('1000003', 'c', '7')"));
        // The second employee with 工号 7 must be accepted. Code that looks somebody up by 工号 cannot
        // rely on finding a single row.
        Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号) VALUES ('1000004', 'd', '7')"));
        Exec(c, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES ('20240101')"));
        EXPECT_FALSE(c.ExecNative(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES ('20240101')")));
        Exec(c, QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号) VALUES ('A', 'ZDY0000001')"));
        EXPECT_FALSE(c.ExecNative(
            QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号) VALUES ('A', 'ZDY0000001')")));
        Exec(c, QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列) VALUES ('x', 'y')"));
        EXPECT_FALSE(
            c.ExecNative(QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列) VALUES ('x', 'y')")));

        // The code sets with a CHECK.
        EXPECT_FALSE(c.ExecNative(
            QStringLiteral("INSERT INTO 商品信息 (编号, 级别) VALUES ('13000009', 3)")));
        // The number of the refused row is used again, which works only because the failed INSERT
        // left nothing behind. Here 2 is accepted where 3 was not.
        Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 级别) VALUES ('13000009', 2)"));
        // All the other columns are filled as in a valid document, so that the type 15 is left as
        // the only reason for refusal.
        EXPECT_FALSE(c.ExecNative(QStringLiteral(
            "INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型) VALUES ('X', "
            "'1', '8', '2024-01-01 00:00:00', '2024-01-01', 15)")));
        EXPECT_FALSE(c.ExecNative(QStringLiteral(
            "INSERT INTO 固定资产 (资产编号, 折旧方式) VALUES ('GDZC2024000009', 4)")));
        // 3 is the highest accepted method and 4, just above, is refused. The check must let the
        // default -1 through as well, since assets can be inserted without a method.
        Exec(c, QStringLiteral("INSERT INTO 固定资产 (资产编号, 折旧方式) VALUES ('GDZC2024000009', 3)"));
        EXPECT_FALSE(c.ExecNative(
            QStringLiteral("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160009', 'x', 2)")));
        Exec(c, QStringLiteral("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160009', 'x', 0)"));
    }
}

// IDs are never reused (SQL Server IDENTITY), so "newest = highest ID" holds.
TEST(Schema, IdentityIsNeverReused)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        Exec(c, QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('a', '3', 1)"));
        Exec(c, QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('b', '3', 1)"));
        // The highest ID given so far belongs to row 'b', which is deleted next. That is the
        // critical case: a plain SQLite rowid is the current maximum plus one, so without
        // AUTOINCREMENT the rows 1 and 2 would be followed, after deleting 2, by another 2.
        const int second = Value(c, QStringLiteral("SELECT MAX(ID) FROM 流程绑定")).toInt();
        Exec(c, QStringLiteral("DELETE FROM 流程绑定 WHERE 流程类型 = 'b'"));
        Exec(c, QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('c', '3', 1)"));
        // Greater is enough. A sequence may leave gaps, so a test for exactly one more would
        // demand something the engines do not promise.
        EXPECT_GT(Value(c, QStringLiteral("SELECT ID FROM 流程绑定 WHERE 流程类型 = 'c'")).toInt(), second);
        // BY DEFAULT: an explicit ID is accepted (migration of old data).
        Exec(c, QStringLiteral("INSERT INTO 流程绑定 (ID, 流程类型, 部门编号, 单据类型) VALUES (1000, "
                               "'d', '3', 1)"));
    }
}

TEST(Schema, DocumentTypeNamesAreSeeded)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        QSqlQuery q;
        // The rows are compared as an ordered list, and SQL guarantees an order only with ORDER
        // BY.
        ASSERT_TRUE(c.ExecNative(QStringLiteral("SELECT 编号, 名称 FROM 单据类型 ORDER BY 编号"), {}, &q));
        QStringList seeded, pinnedRows;
        while (q.next())
            seeded << q.value(0).toString() + u'|' + q.value(1).toString();
        // The expected list is built in the same "code|name" form from kKinds, in the order it has
        // there. That list must be ascending by code to match the query.
        for (const pinned::Kind &kind : pinned::kKinds)
            pinnedRows << QString::number(kind.code) + u'|' + QString::fromUtf8(kind.name);
        EXPECT_EQ(seeded, pinnedRows);
        // The schema ships no other rows: no preset in/out method is named by
        // the design, and the first account is the creation tool's.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 操作方式")).toInt(), 0);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 员工信息")).toInt(), 0);
    }
}

// The system's own SQL reads the schema: a few texts as the windows write them,
// in their portable form.
TEST(Schema, ComparesCodesAsText)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('13000001', "
                               "'分类', 0, '0')"));
        // Each code is compared in the type of its column: 上级 is text and needs quotes, 级别 is a
        // number.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT 编号 FROM 商品信息 WHERE 上级 = '0' AND 级别 = 0")), 1);
        // A quoted number against an integer column works on both: PostgreSQL reads the untyped
        // literal as an integer, and SQLite applies the column's numeric affinity to it.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT 编号 FROM 商品信息 WHERE 级别 = '0'")), 1);
        // 4.120 inserts 上级 unquoted; both engines accept it into TEXT.
        Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 上级) VALUES ('1000002', 'x', 30001)"));
        // The number has to arrive as the plain digits, with no decimals or padding, since parents
        // are looked up by comparing text.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 上级 FROM 员工信息")).toString(), QStringLiteral("30001"));
    }
}
