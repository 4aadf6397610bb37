// Deleting the ticked rows of a base list: batches in one transaction,
// presets and rows in use refused, a failing batch rolling everything back.

#include "tests/basedata/baselists/baseliststest.h"
#include "tests/support/controls.h"

#include <QAbstractButton>

using namespace baseliststest;
using basedata::BaseDataWindow;

namespace {

// Writes the tick (-1) straight into column 0 instead of calling ToggleCheck, so the grid's
// refusal to tick a preset is not met here. The last part of InUseAndPresetsRefuse relies on that.
void Tick(grid::FlexGrid *g, int row) { g->TextMatrix(row, 0, Q("-1")); }

void PressDelete(BaseDataWindow *w) { testsupport::Click(w, "Button_删除"); }

// n units 40001 .. 4000n named 单位1 .. 单位n.
void AddUnits(db::Connection &c, int n)
{
    QStringList values;
    // The number is padded to four digits, so i = 7 gives ('40007', '单位7') and i = 250 gives
    // ('40250', '单位250'). All codes then have the same length, and their text order, which MIN and
    // ORDER BY use, is also their numeric order.
    for (int i = 1; i <= n; ++i)
        values << Q("('4%1', '单位%2')").arg(i, 4, 10, QLatin1Char('0')).arg(i);
    // One INSERT carries all the rows, so n must be at least 1: with 0 nothing would follow VALUES
    // and the statement would be invalid.
    Exec(c, Q("INSERT INTO 单位信息 (编号, 名称) VALUES ") + values.join(QLatin1Char(',')));
}

// A DELETE of the row with this 编号 fails.
void RefuseDeleteOf(db::Connection &c, const QString &table, const QString &code)
{
    if (c.dialect() == db::Dialect::SQLite) {
        // ABORT undoes only the failing DELETE and leaves the transaction open with its earlier
        // changes. A rollback seen by a test therefore comes from the delete under test, not from
        // the trigger. The trigger name is fixed, so a table can take only one such refusal.
        Exec(c, Q("CREATE TRIGGER refuse_delete BEFORE DELETE ON ") + table + Q(" WHEN old.编号 = '") + code
                    + Q("' BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        return;
    }
    // A PostgreSQL trigger cannot hold its statements itself, so the exception is raised in a
    // function that must exist before the trigger naming it.
    Exec(c, Q("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'refused by test'; END $$"));
    Exec(c, Q("CREATE TRIGGER refuse_delete BEFORE DELETE ON ") + table + Q(" FOR EACH ROW WHEN (OLD.编号 = '") + code
                + Q("') EXECUTE FUNCTION refuse_row()"));
}

} // namespace

// 250 ticked rows of 260: all go in one commit, each logged and removed from
// the grid; the others stay.
TEST(BaseListDelete, ManyTickedRowsInBatches)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddUnits(f.c(), 260);
        BaseDataWindow *w = f.OpenList(7);
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->listGrid();
        // 260 units plus the header, which is row 0; data rows start at 1.
        ASSERT_EQ(g->Rows(), 261);
        for (int row = 1; row <= 250; ++row)
            Tick(g, row);
        // The answer is registered before the click, because the question comes up while the click
        // is being handled.
        f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        PressDelete(w);
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 单位信息 ORDER BY 编号")).size(), 10);
        // Rows 1 to 250 held 40001 to 40250, so the lowest code left is 40251.
        EXPECT_EQ(Value(f.c(), Q("SELECT MIN(编号) FROM 单位信息")).toString(), Q("40251"));
        const QStringList log = f.LogLines();
        EXPECT_EQ(log.size(), 250);
        // The log starts with the last ticked row, as rows are taken from the bottom up. Removing
        // row 250 first leaves the numbers of rows 1 to 249 valid.
        EXPECT_EQ(log.value(0), Q("删除基础资料信息中的单位信息单位250"));
        EXPECT_EQ(log.value(249), Q("删除基础资料信息中的单位信息单位1"));
        // 261 rows less the 250 deleted: the header and ten units, with 单位251 moved up to row 1.
        EXPECT_EQ(g->Rows(), 11);
        EXPECT_EQ(g->TextMatrix(1, 2), Q("单位251"));
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// The question answered No, or nothing ticked: nothing deleted, no
// transaction left open.
TEST(BaseListDelete, NoOrNothingTicked)
{
    ListFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    AddUnits(f.c(), 3);
    BaseDataWindow *w = f.OpenList(7);
    ASSERT_NE(w, nullptr);
    Tick(w->listGrid(), 2);
    f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::No);
    PressDelete(w);
    // Takes back the tick that the No left without effect, so the second press finds nothing
    // ticked. The question is still asked then, and even a Yes must delete nothing.
    w->listGrid()->TextMatrix(2, 0, Q("0"));
    f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
    PressDelete(w);
    EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 单位信息")).toInt(), 3);
    EXPECT_EQ(w->listGrid()->Rows(), 4);
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_TRUE(f.boxes.Clean());
}

// A batch that fails after others went: everything is rolled back (earlier
// batches, grant rows, log lines) and the grid shows the rows as stored.
TEST(BaseListDelete, FailingBatchRollsBackEverything)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        QStringList values;
        QStringList grants;
        // 150 rows are more than one batch of 100, so a failure in the second batch comes after a
        // first one that went through. Each warehouse gets one grant row, to show that the grants
        // come back too.
        for (int i = 1; i <= 150; ++i) {
            values << Q("('8%1', '仓%2')").arg(i, 4, 10, QLatin1Char('0')).arg(i);
            grants << Q("('8%1', '1000002')").arg(i, 4, 10, QLatin1Char('0'));
        }
        Exec(f.c(), Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ") + values.join(QLatin1Char(',')));
        Exec(f.c(), Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ") + grants.join(QLatin1Char(',')));
        // The rows leave the grid last first: 80150 .. 80051 make the first
        // batch, 80003 is in the second.
        RefuseDeleteOf(f.c(), Q("仓库信息"), Q("80003"));
        BaseDataWindow *w = f.OpenList(6);
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->listGrid();
        for (int row = 1; row < g->Rows(); ++row)
            Tick(g, row);
        f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        // The second box expected in the same click: first the question, then the error once the
        // trigger has refused 80003.
        f.boxes.ExpectMessage(Q("删除数据出错！"), ui::Answer::OK);
        PressDelete(w);
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 仓库信息")).toInt(), 150);
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 仓库查看权限")).toInt(), 150);
        EXPECT_TRUE(f.LogLines().isEmpty());
        EXPECT_EQ(g->Rows(), 151);
        // Every row was ticked before the click, so a 0 here shows that the grid was filled again
        // from the table and not just left alone.
        EXPECT_EQ(g->TextMatrix(1, 0), Q("0"));
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// A warehouse's grant rows go with it; another warehouse's stay.
TEST(BaseListDelete, WarehouseTakesItsGrants)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓'), ('80002', '旧仓')"));
        Exec(f.c(), Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002'), "
                      "('80002', '1000002'), ('80002', '1000003')"));
        BaseDataWindow *w = f.OpenList(6);
        ASSERT_NE(w, nullptr);
        // The name is looked up in the grid rather than assuming a row number, so the test ticks
        // 旧仓 wherever the list sorts it.
        Tick(w->listGrid(), RowOf(w->listGrid(), Q("旧仓")));
        f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        PressDelete(w);
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 仓库信息")), QStringList{Q("主仓")});
        EXPECT_EQ(f.Column(Q("SELECT 仓库编号 FROM 仓库查看权限")), QStringList{Q("80001")});
        EXPECT_EQ(f.LogLines(), QStringList{Q("删除基础资料信息中的仓库信息旧仓")});
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// Rows in use, and presets, refuse the whole delete with their names; the
// free rows ticked with them stay too.
TEST(BaseListDelete, InUseAndPresetsRefuse)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        db::Connection &c = f.c();
        Exec(c, Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '有货仓'), ('80002', '单据仓'), "
                  "('80003', '收货仓'), ('80004', '资产仓'), ('80005', '空仓'), ('80006', '清零仓'), "
                  "('80007', '盘点仓')"));
        // 盘点仓 holds nothing, but a parked stocktake counts it.
        Exec(c, Q("INSERT INTO 临时盘点单据 (编号, 公司编号, 仓库编号) VALUES ('PDD240102001', '20001', '80007')"));
        // Only a quantity other than 0 counts as use here: 80001 with 5 is refused, while 80006
        // with 0 can be deleted in the second case.
        Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20001', '80001', 'G1', '', 5, 1), ('20001', '80006', 'G1', '', 0, 1)"));
        // The two documents cover both warehouse columns: D1 names 80002 as its 仓库编号, D2 names
        // 80003 only as its 收货仓编号.
        Exec(c, Q("INSERT INTO 库单信息 (编号, 单据类型, 状态, 经手人, 仓库编号, 收货仓编号, 用户时间, 操作时间) VALUES "
                  "('D1', 1, 1, '1000002', '80002', NULL, '2024-01-02', '2024-01-02 10:00:00'), "
                  "('D2', 5, 1, '1000002', '80009', '80003', '2024-01-02', '2024-01-02 10:00:00')"));
        // This one asset puts three lists in use at once: warehouse 80004, source 70001 and usage
        // state 50001.
        Exec(c, Q("INSERT INTO 固定资产 (资产编号, 存放地点编号, 资产来源, 使用情况编号, 状态) VALUES "
                  "('A1', '80004', '70001', '50001', 1)"));
        Exec(c, Q("INSERT INTO 资产来源 (编号, 名称) VALUES ('70001', '购入'), ('70002', '捐赠')"));
        Exec(c, Q("INSERT INTO 使用情况 (编号, 名称) VALUES ('50001', '在用'), ('50002', '闲置')"));
        Exec(c, Q("INSERT INTO 操作方式 (编号, 名称, 类型, 预置) VALUES ('160001', '采购入库', 1, 1), "
                  "('160009', '赠送', 1, 0)"));

        // The cases share one database and run in order, so each `left` builds on the deletes
        // before it: 空仓 survives the first case, ticked beside used rows, and goes in the second.
        // An empty `message` means the delete succeeds. The refusal names the used rows in list
        // order, each with the place that uses it.
        const struct {
            int item;
            const char *table;
            QStringList ticked;
            QString message;
            QStringList left;
        } cases[] = {
            {6, "仓库信息", {Q("有货仓"), Q("单据仓"), Q("收货仓"), Q("资产仓"), Q("空仓"), Q("盘点仓")},
             Q("所选数据已被使用，不允许删除！\r\n有货仓（库存）\r\n单据仓（库存单据）\r\n收货仓（库存单据）\r\n"
               "资产仓（固定资产）\r\n盘点仓（暂存盘点）"),
             {Q("有货仓"), Q("单据仓"), Q("收货仓"), Q("资产仓"), Q("空仓"), Q("清零仓"), Q("盘点仓")}},
            {6, "仓库信息", {Q("空仓"), Q("清零仓")}, QString(),
             {Q("有货仓"), Q("单据仓"), Q("收货仓"), Q("资产仓"), Q("盘点仓")}},
            {3, "资产来源", {Q("购入"), Q("捐赠")}, Q("所选数据已被使用，不允许删除！\r\n购入（固定资产）"),
             {Q("购入"), Q("捐赠")}},
            {5, "使用情况", {Q("在用")}, Q("所选数据已被使用，不允许删除！\r\n在用（固定资产）"), {Q("在用"), Q("闲置")}},
            {5, "使用情况", {Q("闲置")}, QString(), {Q("在用")}},
            {1, "操作方式", {Q("赠送")}, QString(), {Q("采购入库")}},
        };
        for (const auto &d : cases) {
            SCOPED_TRACE(d.table);
            BaseDataWindow *w = f.OpenList(d.item);
            ASSERT_NE(w, nullptr);
            for (const QString &name : d.ticked) {
                // The name is in column 3 for 操作方式, whose column 2 holds the 入库 tick, and in
                // column 2 for the other lists.
                const int row = RowOf(w->listGrid(), name, d.item == 1 ? 3 : 2);
                // Row 0 is the header, so a name that is not found must stop the test before Tick
                // writes to a wrong row.
                ASSERT_GT(row, 0) << S(name);
                Tick(w->listGrid(), row);
            }
            f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
            if (!d.message.isEmpty())
                f.boxes.ExpectMessage(d.message, ui::Answer::OK);
            PressDelete(w);
            EXPECT_EQ(f.Column(Q("SELECT 名称 FROM ") + Q(d.table) + Q(" ORDER BY ID")), d.left);
            // The first two cases open the same list; closing the window between them lets the
            // second start from a newly opened one with only its own ticks.
            ListFixture::CloseAll();
        }

        // A preset ticked past the grid's guard is still refused.
        BaseDataWindow *w = f.OpenList(1);
        ASSERT_NE(w, nullptr);
        Tick(w->listGrid(), RowOf(w->listGrid(), Q("采购入库"), 3));
        f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("该项为系统预置方案,不允许删除!"), ui::Answer::OK);
        PressDelete(w);
        // 赠送 went in the last case, so the preset is the one method left and must still be there.
        EXPECT_EQ(Value(c, Q("SELECT COUNT(*) FROM 操作方式")).toInt(), 1);
        EXPECT_TRUE(f.boxes.Clean());
    }
}
