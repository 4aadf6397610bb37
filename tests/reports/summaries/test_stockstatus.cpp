// 库存状况: the statements on both backends (rights, category, search), the
// window from the main window's menu with its wait window, the tree, the
// toolbar's print permission and column choice, the double click into the
// movement query, and a missing template.

#include "components/report/layout.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "components/report/viewer.h"
#include "reports/goodsmovement.h"
#include "reports/reportwindows.h"
#include "reports/stockstatus.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/reports/summaries/summariestest.h"
#include "widgets/controlfill.h"
#include "tests/support/waituntil.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace summarytest;

namespace {

// Opening the stock window takes several turns of the event loop, with the wait window shown
// meanwhile. Three passes let a step that was put off by an earlier step have its turn as well,
// then Flush clears up after closed windows.
void SettleStockStatus()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    UiFixture::Flush();
}

// Stock of the world: 80001 and 80002 are the user's, 80003 is hidden.
// Two more goods in 茶叶: 奶茶A (简称 "abc") and 奶茶B ("a%x").
void AddStock(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级) VALUES "
              "('13000013', '奶茶A', 'abc', 1, '12'), ('13000014', '奶茶B', 'a%x', 1, '12')"));
    // 饼干 lies both in 80002 and in the hidden 80003. If the rights were not applied, it would show
    // as a second row 13000012|80003 in the results below.
    Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
              "('20001', '80001', '13000010', '', 5, 2), ('20001', '80001', '13000011', '', 3, 8), "
              "('20001', '80002', '13000012', '', 2, 1.5), ('20001', '80003', '13000012', 'B', 9, 1), "
              "('20001', '80001', '13000013', '', 1, 4), ('20001', '80001', '13000014', '', 1, 4)"));
}

// Wraps the statement as a subquery and picks two of its columns, so the statement must be usable
// inside another one and must name them 物品编号 and 仓库编号. The rows are sorted here, so these checks
// say nothing about the statement's own order.
QStringList Goods(UiFixture &f, const QString &sql)
{
    QStringList rows = f.Rows(Q("SELECT 物品编号, 仓库编号 FROM (") + sql + Q(") s"));
    rows.sort();
    return rows;
}

// The 物品编号 of the viewer's rows, sorted.
QStringList Shown(StockStatusWindow *w)
{
    // Reads the rows the report really holds, in the same "goods|warehouse" form as Goods gives
    // them.
    const report::ReportRecordset &rs = w->reportObject()->DetailGrid().Recordset();
    QStringList out;
    const int field = rs.FieldIndex(Q("物品编号"));
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.Value(r, field) + u'|' + rs.Value(r, rs.FieldIndex(Q("仓库编号")));
    out.sort();
    return out;
}

// Finds a toolbar action by its object name, "Button_" and the caption. A failed ASSERT leaves
// only this helper, so the test itself goes on after a missing button.
void Trigger(QWidget *w, const char *caption)
{
    QAction *a = w->findChild<QAction *>(Q("Button_") + Q(caption));
    ASSERT_NE(a, nullptr) << caption;
    a->trigger();
}

} // namespace

// Checks the three statements without a window. Each gets the user, so the stock in 80003 must be
// missing from all of the results, whatever the category or the search text.
TEST(StockStatus, RightsCategoryAndSearchStatements)
{
    FOR_EACH_BACKEND(dialect)
    {
        World f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddStock(f.c());
        const QString user = Q("1000002");
        auto goods = [&](const QString &sql) { return Goods(f, sql); };
        const QStringList tea{Q("13000010|80001"), Q("13000011|80001"), Q("13000013|80001"), Q("13000014|80001")};
        QStringList all = tea;
        all << Q("13000012|80002");
        // Sorted again because Goods sorts its rows: 13000012 belongs between the tea goods, not
        // at the end where it was added.
        all.sort();
        EXPECT_EQ(goods(StockStatusQuery(user)), all);
        EXPECT_EQ(goods(StockStatusCategoryQuery(user, 12)), tea);
        EXPECT_EQ(goods(StockStatusCategoryQuery(user, 15)), QStringList{Q("13000012|80002")});
        // 10000 is the number the tree gives to 未知分类. No goods have it as their 上级, so choosing
        // that node has to give an empty list.
        EXPECT_TRUE(goods(StockStatusCategoryQuery(user, 10000)).isEmpty());
        struct Search {
            const char *text;
            QStringList rows;
        };
        // Text in letters is looked up in 简称 without regard to case: "AB" finds "abc" and "bg"
        // finds "BG". % and _ count as plain characters: as wildcards, "a%" would also find "abc",
        // and "a_" would not come back empty. Text with Chinese in it is looked up in the name,
        // and an empty text leaves the list whole.
        const Search searches[] = {
            {"ab", {Q("13000013|80001")}},
            {"AB", {Q("13000013|80001")}},
            {"bg", {Q("13000012|80002")}}, // 简称 "BG", the hidden warehouse left out
            {"a%", {Q("13000014|80001")}}, // no wildcard
            {"a_", {}},
            {"奶茶", {Q("13000013|80001"), Q("13000014|80001")}},
            {"中文", {}},
            {"红a", {}}, // Chinese and letters: a name search
            {"O'Brien", {}},
            {"", all},
        };
        for (const Search &s : searches) {
            SCOPED_TRACE(s.text);
            EXPECT_EQ(goods(StockStatusSearchQuery(user, Q(s.text))), s.rows);
        }
    }
}

TEST(StockStatus, FromTheMenuWithTheWaitWindowTreeSearchAndDoubleClick)
{
    World f(db::Dialect::SQLite, {Q("34")});
    ASSERT_TRUE(f.ok()) << f.error();
    AddStock(f.c());
    // Categories: an orphan, a cycle and a child listed before its parent.
    Exec(f.c(), Q("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('21', '孤儿', 0, '99'), "
                  "('22', 'C', 0, '23'), ('23', 'D', 0, '15'), ('24', 'L1', 0, '25'), ('25', 'L2', 0, '24')"));
    RegisterWarehouseMainWindow(); // PleaseWaitWindow
    RegisterReportWindows();
    WarehouseMainWindow main;
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/查看库存"));
    ASSERT_NE(menu, nullptr);
    OpenStockStatusWindow(true, nullptr); // the picture buttons' road
    // Checked before any event is run: the wait window must be up at once, while the stock window
    // follows from the event loop.
    EXPECT_TRUE(ui::IsWindowLoaded(Q("PleaseWaitWindow")));
    SettleStockStatus();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("PleaseWaitWindow")));
    // Removes the window of the first opening, so that the one found after the menu click is the
    // menu's own.
    ui::UnloadWindow(Q("StockStatusWindow"));
    SettleStockStatus();

    menu->trigger();
    SettleStockStatus();
    auto *w = dynamic_cast<StockStatusWindow *>(ui::LoadedWindow(Q("StockStatusWindow")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), Q("库存状况"));
    EXPECT_FALSE(w->reportObject()->LoadFailed());
    EXPECT_EQ(Shown(w), (QStringList{Q("13000010|80001"), Q("13000011|80001"), Q("13000012|80002"),
                                     Q("13000013|80001"), Q("13000014|80001")}));
    // The window has been opened twice by now, so the test looks for the line in the log and does
    // not compare the whole log.
    EXPECT_TRUE(f.Rows(Q("SELECT 操作事件 FROM 系统日志")).contains(Q("查看了库存状况")));

    // The tree: 食品 with D and C below, the rest under 未知分类.
    QTreeWidgetItem *root = w->tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), Q("所有分类"));
    QTreeWidgetItem *food = nullptr;
    QTreeWidgetItem *unknown = nullptr;
    // The nodes are found by their text, so their order under the root does not matter.
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == Q("食品"))
            food = root->child(i);
        if (root->child(i)->text(0) == Q("未知分类"))
            unknown = root->child(i);
    }
    ASSERT_NE(food, nullptr);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->data(0, kItemDataRole).toInt(), 10000);
    QStringList lost;
    // A std::function, because the routine calls itself to go down all levels: of L1 and L2 one
    // may hang below the other.
    std::function<void(QTreeWidgetItem *)> below = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            lost << item->child(i)->text(0);
            below(item->child(i));
        }
    };
    below(unknown);
    lost.sort();
    // The orphan and the loop below 未知分类; C, listed before its parent D,
    // under D.
    EXPECT_EQ(lost, (QStringList{Q("L1"), Q("L2"), Q("孤儿")}));
    ASSERT_EQ(food->childCount(), 1);
    EXPECT_EQ(food->child(0)->text(0), Q("D"));
    ASSERT_EQ(food->child(0)->childCount(), 1);
    EXPECT_EQ(food->child(0)->child(0)->text(0), Q("C"));

    // A category chosen: only the goods directly in it.
    w->tree()->setCurrentItem(food);
    EXPECT_EQ(Shown(w), QStringList{Q("13000012|80002")});
    EXPECT_FALSE(ui::IsWindowLoaded(Q("PleaseWaitWindow")));
    w->tree()->setCurrentItem(unknown);
    EXPECT_TRUE(Shown(w).isEmpty());
    w->tree()->setCurrentItem(root);
    EXPECT_EQ(Shown(w).size(), 5);

    // The search box.
    w->searchBox()->setText(Q("HC"));
    EXPECT_EQ(Shown(w), QStringList{Q("13000010|80001")});
    w->searchBox()->setText(Q("红茶"));
    EXPECT_EQ(Shown(w), QStringList{Q("13000010|80001")});

    // A double click on the row: the movement query of its goods.
    report::DisplayViewer *v = w->viewer();
    QTableView *table = v->TableView();
    table->resize(600, 300);
    ASSERT_EQ(table->model()->rowCount(), 1);
    // Sends the viewer's signal directly, with no mouse event. The search has left one row, so the
    // goods number passed on can only be that of 红茶.
    Q_EMIT v->ContentCellDblClick();
    SettleStockStatus();
    auto *query = dynamic_cast<GoodsMovementQueryWindow *>(ui::LoadedWindow(Q("GoodsMovementQueryWindow")));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->goodsNumber(), Q("13000010"));
    query->close();
    SettleStockStatus();
    // An empty 编号 opens nothing.
    w->OpenGoodsMovementQuery(QString());
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsMovementQueryWindow")));
    Trigger(w, "退出");
    SettleStockStatus();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("StockStatusWindow")));
}

// The user starts with code 34 only. Printing is refused without 35, while the choice of columns
// works, and after a new sign-in with both codes the same open window prints.
TEST(StockStatus, PrintNeedsItsCodeColumnsAreForEveryone)
{
    World f(db::Dialect::SQLite, {Q("34")});
    ASSERT_TRUE(f.ok()) << f.error();
    AddStock(f.c());
    RegisterReportWindows();
    ui::OpenWindow(Q("StockStatusWindow"));
    SettleStockStatus();
    auto *w = dynamic_cast<StockStatusWindow *>(ui::LoadedWindow(Q("StockStatusWindow")));
    ASSERT_NE(w, nullptr);

    f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
    Trigger(w, "打印列表");
    EXPECT_EQ(w->reportObject()->PreviewWindow(), nullptr);

    // The hook answers in place of the column dialog: it clears the tick of 物品名称 and returns true,
    // as if the user had confirmed. It depends on that title being in the list. The previous hook
    // is kept and put back right after use, so that other tests do not run into this one.
    report::ColumnVisibleHook previous =
        report::SetColumnVisibleDialogHook([](const QStringList &titles, QList<bool> &visible) {
            visible[titles.indexOf(Q("物品名称"))] = false;
            return true;
        });
    Trigger(w, "设置列数");
    report::SetColumnVisibleDialogHook(std::move(previous));
    report::ColumnModel *name = w->reportObject()->DetailGrid().Columns().Item(Q("物品名称"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->visible);

    // The window stays open during the new sign-in, so the right has to be looked up at the click
    // and not remembered from the opening.
    f.SignIn(Q("1000002"), {Q("34"), Q("35")});
    Trigger(w, "打印列表");
    QWidget *preview = w->reportObject()->PreviewWindow();
    ASSERT_NE(preview, nullptr);
    preview->close();
    SettleStockStatus();
    w->close();
}

// 打印列表 of a list of many pages, from the main window's menu: the preview
// paints its first page before the later pages are found, then finds them
// all while it waits for the user.
TEST(StockStatus, PrintListFromTheMenuShowsTheFirstPageAtOnce)
{
    World f(db::Dialect::SQLite, {Q("34"), Q("35")});
    ASSERT_TRUE(f.ok()) << f.error();
    AddStock(f.c());
    QStringList batches;
    // Adds 200 batches of 红茶, P001 to P200, with the number padded to three digits. With the five
    // rows from AddStock the user sees 205 rows, enough for a list of many pages.
    for (int i = 1; i <= 200; ++i)
        batches << Q("('20001', '80001', '13000010', 'P%1', 1, 2)").arg(i, 3, 10, QLatin1Char('0'));
    Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES ") + batches.join(u','));
    RegisterWarehouseMainWindow();
    RegisterReportWindows();
    WarehouseMainWindow main;
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/查看库存"));
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    SettleStockStatus();
    auto *w = dynamic_cast<StockStatusWindow *>(ui::LoadedWindow(Q("StockStatusWindow")));
    ASSERT_NE(w, nullptr);

    Trigger(w, "打印列表");
    auto *preview = dynamic_cast<report::PrintPreviewWindow *>(w->reportObject()->PreviewWindow());
    ASSERT_NE(preview, nullptr);
    // grab() paints the window at once without running the event loop. No Settle may come between
    // the print click and the two checks below, or the search for the later pages could go on and
    // the preview might already be complete.
    preview->grab();
    EXPECT_EQ(preview->PaintedPages(), 1);
    EXPECT_FALSE(preview->Complete());
    QStringList header, detail;
    for (const report::PageItem &item : preview->Pages().Page(0).items) {
        if (item.band == Q("reportHeader"))
            header << item.text;
        else if (item.band == Q("detail"))
            detail << item.text;
    }
    EXPECT_EQ(header, QStringList{Q("库存状况")});
    EXPECT_TRUE(detail.contains(Q("红茶")));
    // Only the added batches begin with P, so this shows that the batch column reaches the printed
    // page.
    EXPECT_TRUE(std::any_of(detail.begin(), detail.end(), [](const QString &t) { return t.startsWith(u'P'); }));

    // From here the events run until the last page is found. The preview's count must then match
    // the pages the report itself holds.
    ASSERT_TRUE(testsupport::Eventually([&] { return preview->Complete(); }));
    EXPECT_GE(preview->KnownPages(), 5);
    EXPECT_EQ(preview->KnownPages(), int(w->reportObject()->Pages().size()));
    preview->close();
    SettleStockStatus();
    w->close();
    SettleStockStatus();
}

TEST(StockStatus, AMissingTemplateGivesItsMessageAndTheWaitWindowCloses)
{
    World f(db::Dialect::SQLite, {Q("34")});
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterWarehouseMainWindow();
    RegisterReportWindows();
    const QString path = f.folder() + Q("/Reports/Stock_I.grf");
    // Removes only the copy the fixture made in its own folder, so the delivered template stays in
    // place for the other tests.
    ASSERT_TRUE(QFile::remove(path));
    f.boxes.ExpectMessage(Q("报表模板加载失败：") + path, ui::Answer::OK);
    OpenStockStatusWindow(true, nullptr);
    EXPECT_TRUE(ui::IsWindowLoaded(Q("PleaseWaitWindow")));
    SettleStockStatus();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("PleaseWaitWindow")));
    // The stock window stays loaded after the failed template. Only the wait window goes, which
    // must not be left standing when loading ends with a message.
    EXPECT_TRUE(ui::IsWindowLoaded(Q("StockStatusWindow")));
    ui::UnloadWindow(Q("StockStatusWindow"));
}
