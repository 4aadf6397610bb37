// The goods window's toolbar: deleting and hiding goods and packages,
// deleting categories, the hidden goods, the grant module, the movement
// query and the refusals of the category buttons.

#include "basedata/goodseditwindow.h"
#include "basedata/goodstoolbar.h"
#include "services/openers.h"
#include "tests/basedata/goodsmaintenance/maintenancetest.h"

#include <QCheckBox>

using namespace mtest;
using basedata::GoodsRemoval;

namespace {

const QString kDenied = QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！");

// Goods each named in one place only, and a package of two members.
void AddUsedGoods(Fixture &f)
{
    auto &d = f.d;
    for (const auto &[code, name] : std::vector<std::pair<const char *, const char *>>{
             {"13000030", "库存货"}, {"13000031", "明细货"}, {"13000032", "成员货"}, {"13000033", "资产货"},
             {"13000034", "申领货"}, {"13000035", "闲置货"}})
        d.AddGoods({Q(code), Q(name), Null(), Q("个"), 1, Null(), Null(), Q("13000002"), Null()});
    d.AddStock(Q("20001"), Q("80001"), Q("13000030"), Q(""), 0, 1); // a stock row, even at 0
    Exec(f.c(), Q("INSERT INTO 库房明细 (单据编号, 仓库编号, 商品编号, 数量, 单据类型) VALUES ('RK1', '80001', "
                  "'13000031', 1, 1)"));
    d.AddGoods({Q("13000040"), Q("小包"), Null(), Q("套"), 0, Null(), Null(), Q("13000002"), Null(), 2});
    d.AddMember(Q("13000040"), Q("13000032"), 1);
    Exec(f.c(), Q("INSERT INTO 固定资产 (资产编号, 物品编号) VALUES ('ZC0001', '13000033')"));
    Exec(f.c(), Q("INSERT INTO 申领明细 (单据编号, 商品编号, 数量) VALUES ('SL1', '13000034', 1)"));
    d.AddGoods({Q("13000041"), Q("大包"), Null(), Q("套"), 0, Null(), Null(), Q("13000002"), Null(), 2});
    d.AddMember(Q("13000041"), Q("13000016"), 2);
    d.AddMember(Q("13000041"), Q("13000012"), 1);
}

} // namespace

// Each kind of row, deleted or hidden by the one rule; hidden and package
// deletions are logged after their commit, a plain delete is not.
TEST(GoodsDelete, DeletesUnusedGoodsHidesUsedOnesAndTakesPackagesWithTheirMembers)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        AddUsedGoods(f);
        struct Case {
            const char *code;
            const char *name;
            const char *level;
            GoodsRemoval outcome;
            int rowsLeft;       // 商品信息 rows of the code afterwards
            const char *logged; // "" none
        };
        const Case cases[] = {
            {"13000041", "大包", "2", GoodsRemoval::Deleted, 0, "删除了包裹信息:大包"},
            {"13000030", "库存货", "1", GoodsRemoval::Hidden, 1, "删除了物品信息:库存货"},
            {"13000031", "明细货", "1", GoodsRemoval::Hidden, 1, "删除了物品信息:明细货"},
            {"13000032", "成员货", "1", GoodsRemoval::Hidden, 1, "删除了物品信息:成员货"},
            {"13000033", "资产货", "1", GoodsRemoval::Hidden, 1, "删除了物品信息:资产货"},
            {"13000034", "申领货", "1", GoodsRemoval::Hidden, 1, "删除了物品信息:申领货"},
            {"13000035", "闲置货", "1", GoodsRemoval::Deleted, 0, ""},
            {"13000001", "饮料", "0", GoodsRemoval::Skipped, 1, ""},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const int logsBefore = Count(f.c(), Q("SELECT ID FROM 系统日志"));
            const basedata::GoodsRemovalResult r = basedata::RemoveOrHideGoods(Q(c.code), Q(c.name), Q(c.level));
            EXPECT_EQ(r.outcome, c.outcome);
            EXPECT_TRUE(r.error.isEmpty()) << S(r.error);
            EXPECT_EQ(f.GoodsRows(Q(c.code)), c.rowsLeft);
            if (c.outcome == GoodsRemoval::Hidden)
                EXPECT_EQ(f.GoodsValue(Q(c.code), "隐藏").toInt(), 1);
            if (*c.logged)
                EXPECT_EQ(f.LogRows(Q(c.logged)), 1);
            else
                EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 系统日志")), logsBefore);
        }
        EXPECT_TRUE(f.Members(Q("13000041")).isEmpty());
        EXPECT_EQ(f.Members(Q("13000040")), QStringList{Q("13000032×1")}); // a member stays a member
        EXPECT_EQ(f.GoodsRows(Q("13000016")), 1);                          // the package's members stay goods
        EXPECT_FALSE(f.c().InTransaction());
    }
}

// The toolbar on three selected rows: asked once with their number, each
// row by the rule, all three leave the list.
TEST(GoodsDelete, ToolbarDeletesTheSelectedRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        ClickRow(g, RowOf(g, Q("礼盒")));
        ClickRow(g, RowOf(g, Q("红茶")), Qt::ControlModifier);
        ClickRow(g, RowOf(g, Q("白糖")), Qt::ControlModifier);
        ASSERT_EQ(g->SelectedRows(), 3);

        f.boxes.ExpectMessage(Q("是否删除选中的3条商品信息！"), ui::Answer::Yes);
        Toolbar(w, "删除物品");
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Question);
        EXPECT_EQ(f.GoodsRows(Q("13000020")), 0);
        EXPECT_TRUE(f.Members(Q("13000020")).isEmpty());
        EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "隐藏").toInt(), 1); // stocked
        EXPECT_EQ(f.GoodsRows(Q("13000016")), 0);                   // never used
        EXPECT_EQ(f.LogRows(Q("删除了包裹信息:礼盒")), 1);
        EXPECT_EQ(f.LogRows(Q("删除了物品信息:红茶")), 1);
        const QStringList shown = Column(g, 1);
        EXPECT_FALSE(shown.contains(Q("礼盒")));
        EXPECT_FALSE(shown.contains(Q("红茶")));
        EXPECT_FALSE(shown.contains(Q("白糖")));
        EXPECT_TRUE(shown.contains(Q("饼干")));

        // Answering No changes nothing.
        ClickRow(g, RowOf(g, Q("饼干")));
        f.boxes.ExpectMessage(Q("是否删除选中的1条商品信息！"), ui::Answer::No);
        Toolbar(w, "删除物品");
        EXPECT_EQ(f.GoodsRows(Q("13000012")), 1);
        EXPECT_TRUE(Column(g, 1).contains(Q("饼干")));
    }
}

// A statement that fails: that row is untouched and stays in the list with
// the database's text; the other rows go on.
TEST(GoodsDelete, AFailingRowKeepsEverythingAndSaysWhy)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        f.Refuse(Q("BEFORE DELETE ON 包裹信息"), Q("OLD.包裹编号 = '13000020'"));
        GoodsWindow *w = f.OpenGoodsWindow();
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        ClickRow(g, RowOf(g, Q("礼盒")));
        ClickRow(g, RowOf(g, Q("白糖")), Qt::ControlModifier);
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(ui::Answer::OK);
        Toolbar(w, "删除物品");

        const QString failure = f.boxes.LastMessageText();
        EXPECT_TRUE(failure.startsWith(Q("删除失败:礼盒\r\n"))) << S(failure);
        EXPECT_TRUE(failure.contains(Q("refused by the test"))) << S(failure);
        EXPECT_EQ(f.GoodsRows(Q("13000020")), 1); // the header's delete was rolled back
        EXPECT_EQ(f.Members(Q("13000020")).size(), 2);
        EXPECT_EQ(f.LogRows(Q("删除了包裹信息:礼盒")), 0);
        EXPECT_EQ(f.GoodsRows(Q("13000016")), 0);
        EXPECT_TRUE(Column(g, 1).contains(Q("礼盒")));
        EXPECT_FALSE(Column(g, 1).contains(Q("白糖")));
        EXPECT_FALSE(f.c().InTransaction());
    }
}

TEST(GoodsDelete, RefusedWithoutPermissionOrWithoutARow)
{
    {
        Fixture f(db::Dialect::SQLite, Q("27$28"));
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        ClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), Q("饼干")));
        f.boxes.ExpectMessage(kDenied, ui::Answer::OK);
        Toolbar(w, "删除物品");
        EXPECT_EQ(f.GoodsRows(Q("13000012")), 1);
    }
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    w->goodsGrid()->Row(0);
    f.boxes.ExpectMessage(Q("请先选择商品！"), ui::Answer::OK);
    Toolbar(w, "删除物品");
    f.boxes.ExpectMessage(Q("请先选择要修改的商品！"), ui::Answer::OK);
    Toolbar(w, "修改物品");
}

// Deleting a category: only with nothing shown below it, never the root or
// 未知分类, only with permission 28.
TEST(CategoryDelete, RefusalsAndTheDelete)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        ASSERT_NE(w, nullptr);
        const QString occupied = Q("该分类下仍有物品信息不允许删除！请重新选择。");
        const QString never = Q("该分类不能删除！请重新选择。");
        for (const auto &[item, text] : std::vector<std::pair<QString, QString>>{
                 {Q("食品"), occupied}, {Q("饮料"), occupied}, {Q("所有分类"), never}, {Q("未知分类"), never}}) {
            SCOPED_TRACE(S(item));
            ClickTree(w, item);
            f.boxes.ExpectMessage(text, ui::Answer::OK);
            Toolbar(w, "删除分类");
        }
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 级别 = 0")), 5);

        // Only a hidden goods item below: deleted; the goods keeps the number.
        ClickTree(w, Q("空类"));
        f.boxes.ExpectMessage(Q("即将删除空类分类，请确认。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("分类删除成功。"), ui::Answer::OK);
        Toolbar(w, "删除分类");
        EXPECT_EQ(f.GoodsRows(Q("13000005")), 0);
        EXPECT_EQ(f.GoodsValue(Q("13000014"), "上级").toString(), Q("13000005"));
        EXPECT_EQ(f.LogRows(Q("删除了物品分类:空类")), 1);
        QTreeWidget *tree = w->categoryTree();
        for (int i = 0; i < TreeItemCount(tree); ++i)
            EXPECT_NE(TreeItemAt(tree, i)->text(0), Q("空类"));
    }
    Fixture f(db::Dialect::SQLite, Q("27"));
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    ClickTree(w, Q("空类"));
    f.boxes.ExpectMessage(kDenied, ui::Answer::OK);
    Toolbar(w, "删除分类");
    EXPECT_EQ(f.GoodsRows(Q("13000005")), 1);
}

// Another workstation files goods in the category while the user reads the
// question: the delete takes nothing and says so; the tree keeps the item.
TEST(CategoryDelete, GoodsFiledMeanwhileKeepTheCategory)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        ClickTree(w, Q("空类"));
        QStringList texts;
        const ui::MessageHook previous = ui::SetMessageHook([&](const ui::MessageRequest &r) {
            texts << r.text;
            if (r.buttons == ui::Buttons::YesNo) { // another workstation, on its own connection
                f.d.AddGoods({Q("13000050"), Q("新货"), Null(), Null(), 1, Null(), Null(), Q("13000005"), Null()});
                return ui::Answer::Yes;
            }
            return ui::Answer::OK;
        });
        Toolbar(w, "删除分类");
        ui::SetMessageHook(previous);
        EXPECT_EQ(texts, QStringList({Q("即将删除空类分类，请确认。"), Q("分类删除失败，请重试。")}));
        EXPECT_EQ(f.GoodsRows(Q("13000005")), 1);
        EXPECT_NE(TreeItem(w, Q("空类")), nullptr);
        EXPECT_EQ(f.LogRows(Q("删除了物品分类:空类")), 0);
    }
}

// 隐藏商品 lists the hidden goods; unticking 隐藏 in the dialog brings one back.
TEST(HiddenGoods, ListedAndShownAgainByUnticking)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    grid::FlexGrid *g = w->goodsGrid();
    EXPECT_EQ(RowOf(g, Q("旧货")), -1);
    Toolbar(w, "隐藏商品");
    EXPECT_EQ(Column(g, 1), QStringList{Q("旧货")});

    ClickRow(g, 1);
    Toolbar(w, "修改物品");
    auto *dialog = Loaded<basedata::GoodsEditWindow>("GoodsEditWindow");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), Q("修改商品"));
    QCheckBox *hidden = Control<QCheckBox>(dialog, "CB_隐藏");
    EXPECT_TRUE(hidden->isChecked());
    hidden->setChecked(false);
    Click(dialog, "Button_确认");
    EXPECT_EQ(f.GoodsValue(Q("13000014"), "隐藏").toInt(), 0);
    EXPECT_EQ(f.LogRows(Q("修改商品信息:旧货")), 1);
    w->LoadGoodsList();
    EXPECT_GT(RowOf(g, Q("旧货")), 0);
}

// 流动明细 hands the current row's number to the movement query, modal;
// without a current row nothing happens.
TEST(GoodsMovement, OpensTheQueryWithTheGoodsNumber)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QString handed;
    bool modal = false;
    ui::RegisterWindow(Q("GoodsMovementQueryWindow"), [&](QWidget *parent, const ui::WindowArgs &args) {
        handed = args.get<GoodsMovementArgs>().goodsNumber;
        auto *window = new QDialog(parent);
        return window;
    });
    const auto opened = QObject::connect(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowOpened,
                                         [&](const QString &, QWidget *window) { modal = window->isModal(); });
    GoodsWindow *w = f.OpenGoodsWindow();
    w->goodsGrid()->Row(0);
    Toolbar(w, "流动明细");
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsMovementQueryWindow")));

    ClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), Q("饼干")));
    Toolbar(w, "流动明细");
    EXPECT_EQ(handed, Q("13000012"));
    EXPECT_TRUE(modal);
    QObject::disconnect(opened);
    ui::UnloadWindow(Q("GoodsMovementQueryWindow"));
    ui::UnregisterWindow(Q("GoodsMovementQueryWindow"));
}

// The category buttons refuse 未知分类 and what lies below it, and ask for
// permission 28; 修改分类 needs a category.
TEST(CategoryButtons, Refusals)
{
    Fixture f(db::Dialect::SQLite, Q("27"));
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    ClickTree(w, Q("饮料"));
    for (const char *caption : {"添加分类", "修改分类"}) {
        f.boxes.ExpectMessage(kDenied, ui::Answer::OK);
        Toolbar(w, caption);
    }
    Exec(f.c(), Q("UPDATE 员工信息 SET 权限 = '27$28' WHERE 编号 = '1000002'"));
    for (const char *item : {"未知分类", "孤类"}) {
        SCOPED_TRACE(item);
        ClickTree(w, Q(item));
        f.boxes.ExpectMessage(Q("本分类不能添加子类！"), ui::Answer::OK);
        Toolbar(w, "添加分类");
        f.boxes.ExpectMessage(Q("本分类不能修改子类！"), ui::Answer::OK);
        Toolbar(w, "修改分类");
    }
    ClickTree(w, Q("所有分类"));
    f.boxes.ExpectMessage(Q("请先选择想修改的分类"), ui::Answer::OK);
    Toolbar(w, "修改分类");
    EXPECT_EQ(f.boxes.LastMessage()->request.title, Q("提示"));
    EXPECT_FALSE(ui::IsWindowLoaded(Q("AddGoodsCategoryWindow")));
    EXPECT_FALSE(ui::IsWindowLoaded(Q("EditGoodsCategoryWindow")));
}

// 分类授权: the module gets the category as value A (GBK texts); only for
// the categories at the top, only with permission 90; a missing module is
// named with its path.
TEST(CategoryGrant, RunsTheGrantModuleWithTheCategory)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    ClickTree(w, Q("饮料"));
    f.boxes.ExpectMessage(Q("加载程序模块失败：") + f.ModulePath(), ui::Answer::OK);
    Toolbar(w, "分类授权");

    f.InstallGrantModule();
    Toolbar(w, "分类授权");
    ClickTree(w, Q("未知分类"));
    Toolbar(w, "分类授权");
    EXPECT_EQ(f.GrantCalls(), QStringList({Q("13000001\t饮料"), Q("10000\t未知分类")}));

    // Below the top the button is greyed out; the command itself still
    // refuses a sub-category.
    ClickTree(w, Q("茶叶"));
    EXPECT_FALSE(w->findChild<QAction *>(Q("Button_分类授权"))->isEnabled());
    f.boxes.ExpectMessage(Q("只能对大分类设置授权,如有其它需求请联系我们。"), ui::Answer::OK);
    w->RunGoodsToolbarCommand(Q("分类授权"));
    ClickTree(w, Q("所有分类"));
    w->RunGoodsToolbarCommand(Q("分类授权")); // nothing
    Exec(f.c(), Q("UPDATE 员工信息 SET 权限 = '27$28' WHERE 编号 = '1000002'"));
    ClickTree(w, Q("食品"));
    f.boxes.ExpectMessage(kDenied, ui::Answer::OK);
    Toolbar(w, "分类授权");
    EXPECT_EQ(f.GrantCalls().size(), 2);
}

TEST(GoodsToolbar, ExitClosesTheWindow)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QPointer<GoodsWindow> w = f.OpenGoodsWindow();
    Toolbar(w, "退出");
    Flush();
    EXPECT_TRUE(w.isNull());
}
