// Assembly and dismantling (物品装拆): materials picked from the batches of
// the one warehouse leave them (stored −q with their batch), products picked
// from the goods list arrive under the empty batch (stored +q without one);
// a waiting document; a short material undoing everything, products
// included; the question before the completeness check; refused
// quantities; the two grids' picks, edits and deletes; the menu road
// through both pickers.

#include "basedata/goodswindow.h"
#include "documents/approvalwindow.h"
#include "services/showtime.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>
#include <QFrame>
#include <QStatusBar>
#include <QTableView>

using namespace entrytest;

namespace {

const QString kConfirm = QStringLiteral("请确认本次装拆信息是否正确,继续请点击是。");
const QString kIncomplete = QStringLiteral("请完整填写单据信息！");
constexpr int kMaterials = 0;
constexpr int kProducts = 1;

EntryWindow *OpenAssembly(EntryFixture &f)
{
    EntryWindow *w = f.Open(Q("AssemblyWindow"));
    if (w)
        Choose(w, "CB_仓库", kMain);
    return w;
}

// Materials 红茶 B1 × 3 and 绿茶 (no batch) × 2; products 饼干 × 4 and 红茶 × 1
// (the same goods as a material).
void FillAssembly(EntryWindow *w)
{
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")), kMaterials);
    w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")), kMaterials);
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("3"), kMaterials));
    EXPECT_TRUE(EditCell(w, 2, "数量", Q("2"), kMaterials));
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), QString(), Q("散装")), kProducts);
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5")), kProducts);
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("4"), kProducts));
    EXPECT_TRUE(EditCell(w, 2, "数量", Q("1"), kProducts));
}

void SetQuantity(EntryWindow *w, int gridIndex, int row, const QString &text)
{
    w->lineGrid(gridIndex)->TextMatrix(row, w->ColumnByTitle(Q("数量"), gridIndex), text);
}

} // namespace

// A posted assembly: the header of type 3 in the one warehouse, materials
// stored −q with their batch, then products +q without one; the materials
// leave their batches, the products arrive under batch ''.
TEST(Assembly, PostedMaterialsOutProductsIn)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryWindow *w = OpenAssembly(f);
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(number.startsWith(Q("ZCD") + QDate::currentDate().toString(Q("yyMMdd")))) << S(number);
        FillAssembly(w);
        Edit(w, "Edit_备注")->setText(Q("O'Brien 装"));
        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("商品装拆成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(f.Rows(Q("SELECT 单据类型, 状态, 仓库编号, 方式, 收货仓编号, 申请人, 供应商编号, 现付金额, 记账, 发票号, "
                           "流程, 流程类型, 当前步骤, 经手人, 备注 FROM 库单信息")),
                  QStringList{Q("3|1|80001|拆装单|NULL|NULL|NULL|0|0|NULL|NULL|NULL|NULL|1000002|O'Brien 装")});
        EXPECT_EQ(f.Rows(LinesOf(number)), (QStringList{Q("20001|80001|13000010|-3|12|特级|0|3|B1"),
                                                         Q("20001|80001|13000011|-2|8|NULL|0|3|NULL"),
                                                         Q("20001|80001|13000012|4|3.75|NULL|0|3|NULL"),
                                                         Q("20001|80001|13000010|1|12.5|NULL|0|3|NULL")}));
        EXPECT_EQ(f.Stock(), (QStringList{Q("80001|13000010||1"), Q("80001|13000010|B1|7"), Q("80001|13000010|B2|4"),
                                          Q("80001|13000011||4"), Q("80001|13000012||4"),
                                          Q("80001|13000012|B9|1")}));
    }
}

// Under a flow bound to kind 3 the document waits with its flow and step and
// moves nothing. A short material - the last one, or one the products of
// the same batch would cover only if they came first - stores and posts
// nothing, products included.
TEST(Assembly, WaitingAndShortMaterials)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QStringList stock = f.Stock();

        // The last material short of its batch.
        EntryWindow *w = OpenAssembly(f);
        ASSERT_TRUE(w);
        FillAssembly(w);
        w->AddPickedStockRow(Batch(Q("13000012"), Q("饼干"), Q("3.5"), Q("B9"), Q("1")), kMaterials);
        SetQuantity(w, kMaterials, 3, Q("2")); // as a stale pick would leave it
        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("饼干:库存不足!"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Lines(), 0);
        EXPECT_EQ(f.Stock(), stock);
        w->close();
        f.Flush();

        // 绿茶 without batch: 7 out of 6 is short, though 5 of the same
        // batch come in as a product - materials are posted first.
        w = OpenAssembly(f);
        ASSERT_TRUE(w);
        w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")), kMaterials);
        SetQuantity(w, kMaterials, 1, Q("7"));
        w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("5")), kProducts);
        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("绿茶:库存不足!"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Stock(), stock);
        w->close();
        f.Flush();

        // Waiting: 状态 0 with 流程, 流程类型 and 当前步骤, four lines, no stock moved.
        auto &c = f.t.connection();
        Exec(c, Q("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 新流程类型) VALUES "
                  "('LCKZ1', '[主管]', '{1000005$}', '20240101003')"));
        Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20240101003', '30001', 3)"));
        w = OpenAssembly(f);
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        Control<QDateEdit>(w, "Time_日期")->setDate(QDate::currentDate().addDays(-2));
        FillAssembly(w);
        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("商品装拆信息保存成功,请等待审核！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 流程, 流程类型, 当前步骤, 方式, 用户时间 FROM 库单信息")),
                  QStringList{Q("0|{1000005$}|20240101003|LCKZ1|拆装单|") + Today(-2)});
        EXPECT_EQ(f.Rows(LinesOf(number)).size(), 4);
        EXPECT_EQ(f.Stock(), stock);
        f.Flush();

        // The date is remembered and restored by the next window.
        w = OpenAssembly(f);
        ASSERT_TRUE(w);
        EXPECT_EQ(Control<QDateEdit>(w, "Time_日期")->date(), QDate::currentDate().addDays(-2));
        w->close();
        f.Flush();
    }
}

// A waiting assembly approved at its last step posts what a posted save
// would: the materials out of their batches, the products in under ''.
TEST(Assembly, ApprovedAtTheLastStepPostsTheStoredLines)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        auto &c = f.t.connection();
        Exec(c, Q("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 新流程类型) VALUES "
                  "('LCKZ1', '[主管]', '{1000005$}', '20240101003')"));
        Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20240101003', '30001', 3)"));
        const QStringList stock = f.Stock();
        EntryWindow *w = OpenAssembly(f);
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        FillAssembly(w);
        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("商品装拆信息保存成功,请等待审核！"), ui::Answer::OK);
        ASSERT_TRUE(w->SaveDocument());
        f.Flush();
        EXPECT_EQ(f.Stock(), stock);

        // The approver of the step.
        登录信息.员工 = {Q("1000005"), Q("李四")};
        auto *approval = qobject_cast<ApprovalWindow *>(OpenApprovalWindow(3, number));
        ASSERT_NE(approval, nullptr);
        EXPECT_EQ(approval->lineGrid(0)->Rows(), 3);
        EXPECT_EQ(approval->lineGrid(1)->Rows(), 3);
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(approval->ApproveDocument(), 3);
        f.Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 状态 FROM 库单信息")), QStringList{Q("1")});
        EXPECT_EQ(f.Stock(), (QStringList{Q("80001|13000010||1"), Q("80001|13000010|B1|7"), Q("80001|13000010|B2|4"),
                                          Q("80001|13000011||4"), Q("80001|13000012||4"),
                                          Q("80001|13000012|B9|1")}));
        ui::UnloadWindow(ApprovalWindowClass(3));
        f.Flush();
    }
}

// The question comes first: No stops everything, also on an incomplete
// form; Yes on a form without products (or materials) shows the
// incomplete text. A material or product quantity that is no number above 0
// shows its grid's line text and stores nothing. 添加原料 without a
// warehouse asks for one.
TEST(Assembly, QuestionFirstAndRefusedLines)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.Open(Q("AssemblyWindow"));
    ASSERT_TRUE(w);
    f.boxes.ExpectMessage(Q("请先选择仓库!"), ui::Answer::OK);
    Click(w, "Button_添加原料");
    EXPECT_EQ(w->lineGrid(kMaterials)->Rows(), 1);

    f.boxes.ExpectMessage(kConfirm, ui::Answer::No);
    EXPECT_FALSE(w->SaveDocument());
    EXPECT_EQ(f.boxes.Messages().size(), 2u) << "nothing after the No";

    Choose(w, "CB_仓库", kMain);
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")), kMaterials);
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("1"), kMaterials));
    f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
    f.boxes.ExpectMessage(kIncomplete, ui::Answer::OK);
    EXPECT_FALSE(w->SaveDocument());

    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75")), kProducts);
    for (const QString &bad : {Q("-1"), Q("abc"), Q("0"), QString()}) {
        SCOPED_TRACE(S(bad));
        SetQuantity(w, kProducts, 1, bad);
        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(bad == Q("abc") ? Q("保存产出商品信息'饼干'出错！") : Q("数量必须是大于0的数字！"),
                              ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
    }
    SetQuantity(w, kProducts, 1, Q("1"));
    SetQuantity(w, kMaterials, 1, Q("abc"));
    f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("提取材料商品信息'红茶'出错！"), ui::Answer::OK);
    EXPECT_FALSE(w->SaveDocument());
    EXPECT_EQ(f.Documents(), 0);
    EXPECT_EQ(f.Lines(), 0);
    EXPECT_TRUE(w->isVisible());
}

// The form: two grids under their captions, the buttons of each grid, no
// print, an empty status bar. Picks: a material batch picked again adds
// nothing, another batch of the goods is a row of its own; a product picked
// again stays as it is, also with a package quantity. Edits: a material is
// held to its batch's stock, a product is not. Each delete button removes a
// row of its own grid, never the title row.
TEST(Assembly, TwoGridsPicksEditsAndDeletes)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = OpenAssembly(f);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), Q("物品装拆"));
    EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), Q("装拆单"));
    ASSERT_EQ(w->lineGrids().size(), 2u);
    EXPECT_EQ(w->lineGrid(kMaterials)->parentWidget(), Control<QFrame>(w, "外形框3"));
    EXPECT_EQ(w->lineGrid(kProducts)->parentWidget(), Control<QFrame>(w, "外形框4"));
    EXPECT_EQ(Control<QLabel>(w, "Label_外形框3")->text(), Q("原料物品"));
    EXPECT_EQ(Control<QLabel>(w, "Label_外形框4")->text(), Q("产出物品"));
    for (const auto &[button, caption] : {std::pair{"Button_添加原料", "添加"}, std::pair{"Button_删除原料", "删除"},
                                          std::pair{"Button_添加", "添加"}, std::pair{"Button_删除", "删除"}}) {
        if (QPushButton *b = Control<QPushButton>(w, button))
            EXPECT_EQ(b->text(), Q(caption)) << button;
    }
    EXPECT_EQ(w->findChild<QPushButton *>(Q("Button_打印")), nullptr);
    EXPECT_EQ(w->findChild<QLineEdit *>(Q("Edit_现金付款")), nullptr);
    EXPECT_EQ(w->findChild<QComboBox *>(Q("CB_收货仓")), nullptr);
    EXPECT_EQ(w->lineGrid(kMaterials)->TextMatrix(0, 8), Q("发票号"));
    EXPECT_EQ(w->ColumnByTitle(Q("发票号"), kProducts), -1);

    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")), kMaterials);
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")), kMaterials);
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("13"), Q("B2"), Q("4"), Q("特级")), kMaterials);
    EXPECT_EQ(Column(w, "发票号", kMaterials), (QStringList{Q("B1"), Q("B2")}));
    EXPECT_EQ(Column(w, "摘要", kMaterials), (QStringList{Q("特级"), Q("特级")}));
    EXPECT_EQ(Column(w, "数量", kMaterials), (QStringList{QString(), QString()}));

    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), QString(), Q("散装")), kProducts);
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("2")), kProducts);
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("2")), kProducts);
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("3")), kProducts);
    EXPECT_EQ(Column(w, "名称", kProducts), (QStringList{Q("饼干"), Q("绿茶")}));
    EXPECT_EQ(Column(w, "数量", kProducts), (QStringList{QString(), Q("2")}));
    EXPECT_EQ(Column(w, "金额", kProducts), (QStringList{QString(), Q("16")}));
    EXPECT_EQ(Column(w, "摘要", kProducts), (QStringList{QString(), QString()}));
    EXPECT_EQ(w->lineGrid(kMaterials)->Rows(), 3) << "products never land among the materials";

    f.boxes.ExpectMessage(Q("现有库存不足,系统将自动设置成现有数量!"), ui::Answer::OK);
    EXPECT_TRUE(EditCell(w, 2, "数量", Q("5"), kMaterials));
    EXPECT_EQ(Column(w, "数量", kMaterials).at(1), Q("4"));
    EXPECT_EQ(Column(w, "金额", kMaterials).at(1), Q("52"));
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("100"), kProducts));
    EXPECT_EQ(Column(w, "金额", kProducts).at(0), Q("375"));
    // Only 单价, 数量 and 摘要 are typed into.
    EXPECT_FALSE(EditCell(w, 1, "名称", Q("x"), kProducts));
    EXPECT_TRUE(EditCell(w, 1, "摘要", Q("O'Brien"), kProducts));
    f.boxes.ExpectMessage(Q("数量必须是大于0的数字！"), ui::Answer::OK);
    EditCell(w, 2, "数量", Q("-2"), kProducts);
    EXPECT_EQ(Column(w, "数量", kProducts).at(1), Q("2"));
    EXPECT_TRUE(w->statusText(0).isEmpty());
    EXPECT_TRUE(w->statusText(1).isEmpty());

    // Title rows selected: nothing is asked or removed.
    w->lineGrid(kMaterials)->Row(0);
    w->lineGrid(kProducts)->Row(0);
    Click(w, "Button_删除原料");
    Click(w, "Button_删除");
    EXPECT_EQ(w->lineGrid(kMaterials)->Rows(), 3);
    EXPECT_EQ(w->lineGrid(kProducts)->Rows(), 3);

    w->lineGrid(kMaterials)->Row(1);
    w->lineGrid(kProducts)->Row(2);
    f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
    Click(w, "Button_删除原料");
    EXPECT_EQ(Column(w, "发票号", kMaterials), QStringList{Q("B2")});
    EXPECT_EQ(Column(w, "行号", kMaterials), QStringList{Q("1")});
    EXPECT_EQ(w->lineGrid(kProducts)->Rows(), 3);
    f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
    Click(w, "Button_删除");
    EXPECT_EQ(Column(w, "名称", kProducts), QStringList{Q("饼干")});
    EXPECT_EQ(w->lineGrid(kMaterials)->Rows(), 2);
    EXPECT_TRUE(w->statusText(0).isEmpty());
}

// The menu road: 仓库管理 › 物品装拆, a material batch and a product through
// the goods pickers, 保存, the stored rows and stock.
TEST(Assembly, FromTheMenuToTheStoredRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '32' WHERE 编号 = '1000002'"));
        WarehouseMainWindow main;
        QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品装拆"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("AssemblyWindow")));
        ASSERT_NE(w, nullptr);
        f.Flush();
        EXPECT_EQ(w->windowTitle(), Q("物品装拆"));
        const QString number = Edit(w, "Edit_单号")->text();
        Choose(w, "CB_仓库", kMain);

        const auto doubleClick = [](grid::FlexGrid *g, int col, const QString &text) {
            int row = -1;
            for (int r = 1; r < g->Rows() && row < 0; ++r)
                if (g->TextMatrix(r, col) == text)
                    row = r;
            ASSERT_GT(row, 0) << S(text);
            QTableView *view = g->view();
            const QModelIndex index = view->model()->index(row - 1, 0);
            view->scrollTo(index);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        };
        const auto picker = [] {
            return qobject_cast<basedata::GoodsWindow *>(ui::LoadedWindow(basedata::GoodsPickerWindowClass()));
        };

        // A material: goods, then its batch B1 of 主仓.
        Click(w, "Button_添加原料");
        basedata::GoodsWindow *materials = picker();
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->warehouse(), kMain);
        materials->show();
        doubleClick(materials->goodsGrid(), 1, Q("红茶"));
        ASSERT_TRUE(materials->showsBatches());
        doubleClick(materials->goodsGrid(), 8, Q("B1"));
        f.Flush();
        EXPECT_EQ(Column(w, "发票号", kMaterials), QStringList{Q("B1")});
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("2"), kMaterials));

        // A product from the goods list, bound to no warehouse.
        ui::UnloadWindow(basedata::GoodsPickerWindowClass());
        f.Flush();
        Click(w, "Button_添加");
        basedata::GoodsWindow *products = picker();
        ASSERT_NE(products, nullptr);
        EXPECT_TRUE(products->warehouse().isEmpty());
        products->show();
        doubleClick(products->goodsGrid(), 1, Q("饼干"));
        f.Flush();
        EXPECT_EQ(Column(w, "名称", kProducts), QStringList{Q("饼干")});
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("8"), kProducts));

        f.boxes.ExpectMessage(kConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("商品装拆成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 单据类型, 状态, 方式 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                  QStringList{Q("3|1|拆装单")});
        EXPECT_EQ(f.Rows(LinesOf(number)), (QStringList{Q("20001|80001|13000010|-2|12|特级|0|3|B1"),
                                                         Q("20001|80001|13000012|8|3.75|NULL|0|3|NULL")}));
        EXPECT_EQ(f.Rows(Q("SELECT 发票号, 数量 FROM 库存信息 WHERE 仓库编号 = '80001' AND 商品编号 IN ('13000010', "
                           "'13000012') ORDER BY 商品编号, 发票号")),
                  (QStringList{Q("B1|8"), Q("B2|4"), Q("|8"), Q("B9|1")}));
    }
}
