// The goods window "商品信息管理" in browse and picker mode, driven through
// its controls' object names and real double clicks.

#include "basedata/basedatawindows.h"
#include "basedata/goodspicker.h"
#include "basedata/goodsrecords.h"
#include "basedata/goodswindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "tests/basedata/goods/goodstesthelpers.h"
#include "tests/support/querygate.h"
#include "tests/support/waituntil.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <vector>

using namespace goodstest;
using basedata::GoodsWindow;

namespace {

const QString kSeparator = QStringLiteral("{$分隔符}");

// Goods of two categories, one without a category, a hidden one, a package
// of two members, and stock of two companies in two warehouses. The user
// belongs to company 20001 and holds permission 34.
class WindowFixture {
public:
    explicit WindowFixture(db::Dialect dialect, const QString &permissions = QStringLiteral("27$34"))
        : d(dialect)
    {
        if (!d.ok())
            return;
        d.AddUser(permissions, Q("13000001,13000002"), 1);
        d.AddCategory(Q("13000001"), Q("0"), Q("饮料"), Q("YL"));
        d.AddCategory(Q("13000002"), Q("0"), Q("食品"));
        d.AddCategory(Q("13000003"), Q("13000001"), Q("茶叶"));
        d.AddGoods({Q("YL13000010"), Q("红茶"), Q("500g"), Q("盒"), 12.5, Q("杭州"), Q("特级"), Q("13000003"), Q("hc")});
        d.AddGoods({Q("YL13000011"), Q("绿茶"), Q("250g"), Q("盒"), 8, Q("安徽"), Null(), Q("13000003"), Q("LC")});
        d.AddGoods({Q("13000012"), Q("饼干"), Null(), Q("包"), 3.75, Null(), Q("散装"), Q("13000002"), Null()});
        d.AddGoods({Q("13000013"), Q("矿泉水"), Q("1L"), Q("瓶"), 2, Null(), Null(), Null(), Q("kqs")});
        d.AddGoods({Q("13000014"), Q("旧货"), Null(), Q("个"), 1, Null(), Null(), Q("13000002"), Q("jh"), 1, 1});
        d.AddGoods({Q("13000020"), Q("礼盒"), Q("节日装"), Q("套"), 0, Null(), Q("节日"), Q("13000001"), Q("lh"), 2});
        d.AddMember(Q("13000020"), Q("YL13000010"), 2);
        d.AddMember(Q("13000020"), Q("YL13000011"), 1.5);
        d.AddStock(Q("20001"), Q("80001"), Q("YL13000010"), Q("B1"), 10, 12.25);
        d.AddStock(Q("20001"), Q("80001"), Q("YL13000010"), Q("B0"), 0, 11);
        d.AddStock(Q("20002"), Q("80001"), Q("YL13000010"), Q("X9"), 99, 9);
        d.AddStock(Q("20002"), Q("80001"), Q("YL13000011"), Q(""), 40, 8);
        d.AddStock(Q("20001"), Q("80001"), Q("13000012"), Q(""), 5.5, 3.5);
        d.AddStock(Q("20001"), Q("80002"), Q("13000013"), Q(""), 7, 2);
        basedata::RegisterBaseDataWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~WindowFixture()
    {
        ui::UnloadWindow(basedata::GoodsPickerWindowClass());
        ui::UnloadWindow(basedata::GoodsWindowClass());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        EXPECT_TRUE(boxes.Clean());
    }
    bool ok() const { return d.ok(); }

    // A picker for this fixture; its calls land in `picked`.
    GoodsWindow *OpenPicker(const QString &warehouse = QString(), QWidget *opener = nullptr)
    {
        QPointer<QWidget> w = basedata::OpenGoodsPicker(
            opener, [this](const QStringList &texts) { picked.push_back(texts); }, warehouse);
        return Shown(qobject_cast<GoodsWindow *>(w.data()));
    }
    GoodsWindow *OpenBrowser()
    {
        const ui::OpenResult r = ui::OpenWindow(basedata::GoodsWindowClass());
        return Shown(qobject_cast<GoodsWindow *>(r.window.data()));
    }
    // Nothing of an earlier request reaches a window opened later: one made
    // under the picker name without a request neither picks nor is bound
    // to a warehouse.
    static void ExpectNoRequestLeft()
    {
        QPointer<QWidget> later = ui::OpenWindow(basedata::GoodsPickerWindowClass()).window;
        auto *goods = qobject_cast<GoodsWindow *>(later.data());
        ASSERT_NE(goods, nullptr);
        EXPECT_FALSE(goods->isPicker());
        EXPECT_TRUE(goods->warehouse().isEmpty());
        later->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static GoodsWindow *Shown(GoodsWindow *w)
    {
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    GoodsDatabase d;
    ui::DialogRecorder boxes;
    std::vector<QStringList> picked;
};

QStringList Column(grid::FlexGrid *g, int col)
{
    QStringList texts;
    for (int r = 1; r < g->Rows(); ++r)
        texts << g->TextMatrix(r, col);
    return texts;
}

int RowOf(grid::FlexGrid *g, const QString &text, int col = 1)
{
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, col) == text)
            return r;
    ADD_FAILURE() << "no row " << S(text);
    return -1;
}

void DoubleClickRow(GoodsWindow *w, int row)
{
    QTableView *view = w->goodsGrid()->view();
    const QRect cell = view->visualRect(view->model()->index(row - 1, 0));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void DoubleClickTitle(GoodsWindow *w)
{
    QHeaderView *header = w->goodsGrid()->view()->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
}

QTreeWidgetItem *TreeItem(GoodsWindow *w, const QString &text)
{
    QTreeWidget *tree = w->categoryTree();
    for (int i = 0; i < TreeItemCount(tree); ++i)
        if (TreeItemAt(tree, i)->text(0) == text)
            return TreeItemAt(tree, i);
    ADD_FAILURE() << "no tree item " << S(text);
    return nullptr;
}

// Types into the search box and lets the typing pause.
void Search(GoodsWindow *w, const QString &text)
{
    w->findChild<QLineEdit *>(Q("Edit_搜索"))->setText(text);
    w->RunPendingSearch();
}

void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

// The nine texts of a plain goods item, of package members and of a stock
// batch: stored values in the shared number form, on both backends.
TEST(GoodsPicker, NineTextsInEveryMode)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();

        GoodsWindow *w = f.OpenPicker();
        ASSERT_NE(w, nullptr);
        w->keepOpenBox()->setChecked(true);
        DoubleClickRow(w, RowOf(w->goodsGrid(), Q("红茶")));
        DoubleClickRow(w, RowOf(w->goodsGrid(), Q("饼干")));
        f.boxes.ExpectInput(Q("3"));
        DoubleClickRow(w, RowOf(w->goodsGrid(), Q("礼盒")));
        ASSERT_EQ(f.picked.size(), 4u);
        EXPECT_EQ(f.picked[0], QStringList({Q("YL13000010"), Q("红茶"), Q("500g"), Q("盒"), Q("12.5"), Q("杭州"),
                                            QString(), QString(), Q("特级")}));
        EXPECT_EQ(f.picked[1], QStringList({Q("13000012"), Q("饼干"), QString(), Q("包"), Q("3.75"), QString(),
                                            QString(), QString(), Q("散装")}));
        // Members: 数量 × count, 2 × 3 and 1.5 × 3.
        EXPECT_EQ(f.picked[2], QStringList({Q("YL13000010"), Q("红茶"), Q("500g"), Q("盒"), Q("12.5"), Q("杭州"),
                                            QString(), Q("6"), Q("特级")}));
        EXPECT_EQ(f.picked[3], QStringList({Q("YL13000011"), Q("绿茶"), Q("250g"), Q("盒"), Q("8"), Q("安徽"),
                                            QString(), Q("4.5"), QString()}));
        ASSERT_EQ(f.boxes.Inputs().size(), 1u);
        EXPECT_EQ(f.boxes.Inputs()[0].request.prompt, Q("请输入数量"));
        EXPECT_EQ(f.boxes.Inputs()[0].request.title, Q("提示"));
        EXPECT_EQ(f.boxes.Inputs()[0].request.defaultText, Q("1"));
        EXPECT_EQ(w->statusText(1), Q("『绿茶』挑选完毕"));

        f.picked.clear();
        GoodsWindow *s = f.OpenPicker(Q("80001"));
        ASSERT_NE(s, nullptr);
        DoubleClickRow(s, RowOf(s->goodsGrid(), Q("红茶")));
        EXPECT_TRUE(f.picked.empty());
        DoubleClickRow(s, RowOf(s->goodsGrid(), Q("B1"), 8));
        ASSERT_EQ(f.picked.size(), 1u);
        EXPECT_EQ(f.picked[0], QStringList({Q("YL13000010"), Q("红茶"), Q("500g"), Q("盒"), Q("12.25"), Q("杭州"),
                                            Q("B1"), QString(), Q("10") + kSeparator + Q("特级")}));
    }
}

// Cancelling the count hands nothing over and keeps the window; a count that
// is no whole number from 1 is refused.
TEST(GoodsPicker, PackageCountPrompt)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QPointer<GoodsWindow> w = f.OpenPicker();
    ASSERT_NE(w, nullptr);
    const int package = RowOf(w->goodsGrid(), Q("礼盒"));

    f.boxes.ExpectInputCancel();
    DoubleClickRow(w, package);
    EXPECT_TRUE(f.picked.empty());
    EXPECT_TRUE(f.boxes.Messages().empty());
    Flush();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());

    for (const char *bad : {"0", "-2", "1.5", "abc", ""}) {
        SCOPED_TRACE(bad);
        f.boxes.ExpectInput(Q(bad));
        f.boxes.ExpectMessage(Q("数量必须是大于0的整数！"), ui::Answer::OK);
        DoubleClickRow(w, package);
        EXPECT_TRUE(f.picked.empty());
    }
    Flush();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());

    // A whole count with blanks around it is taken; the window then closes.
    f.boxes.ExpectInput(Q(" 2 "));
    DoubleClickRow(w, package);
    ASSERT_EQ(f.picked.size(), 2u);
    EXPECT_EQ(f.picked[0][7], Q("4"));
    EXPECT_EQ(f.picked[1][7], Q("3"));
    Flush();
    EXPECT_TRUE(w.isNull());
}

// Picking from a warehouse: goods first, then their batches of the user's
// company (quantity 0 included), then a batch.
TEST(GoodsPicker, WarehouseBatches)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenPicker(Q("80001"));
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        // Goods with stock of company 20001 in 80001 only: not 绿茶 (another
        // company's), not 矿泉水 (another warehouse).
        EXPECT_EQ(Column(g, 1), QStringList({Q("饼干"), Q("红茶")}));
        EXPECT_FALSE(w->showsBatches());

        w->keepOpenBox()->setChecked(true);
        DoubleClickRow(w, RowOf(g, Q("红茶")));
        EXPECT_TRUE(w->showsBatches());
        EXPECT_EQ(g->Cols(), 10);
        EXPECT_EQ(Column(g, 8), QStringList({Q("B0"), Q("B1")}));
        EXPECT_EQ(Column(g, 9), QStringList({Q("0"), Q("10")}));
        EXPECT_EQ(g->Row(), 0);
        EXPECT_TRUE(f.picked.empty());

        DoubleClickRow(w, RowOf(g, Q("B0"), 8));
        ASSERT_EQ(f.picked.size(), 1u);
        EXPECT_EQ(f.picked[0][4], Q("11"));
        EXPECT_EQ(f.picked[0][6], Q("B0"));
        EXPECT_EQ(f.picked[0][8], Q("0") + kSeparator + Q("特级"));
        // Still open on the batches.
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->showsBatches());
        EXPECT_EQ(w->statusText(1), Q("『红茶』挑选完毕"));

        // Typing lists goods again; the next double click shows batches.
        Search(w, Q("hc"));
        EXPECT_FALSE(w->showsBatches());
        EXPECT_EQ(Column(g, 1), QStringList({Q("红茶")}));
        DoubleClickRow(w, 1);
        EXPECT_TRUE(w->showsBatches());
        EXPECT_EQ(f.picked.size(), 1u);

        // Stock gone since the list was made: the message, and the list stays.
        Search(w, QString());
        Exec(f.d.connection(), Q("DELETE FROM 库存信息 WHERE 商品编号 = '13000012'"));
        const QStringList before = Column(g, 1);
        f.boxes.ExpectMessage(Q("该物品暂无库存!"), ui::Answer::OK);
        DoubleClickRow(w, RowOf(g, Q("饼干")));
        ASSERT_NE(f.boxes.LastMessage(), nullptr);
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Warning);
        EXPECT_EQ(Column(g, 1), before);
        EXPECT_FALSE(w->showsBatches());
        EXPECT_EQ(f.picked.size(), 1u);
    }
}

// Unticked "选择后不关闭窗口": the pick closes the window. Ticked: it stays with
// the confirmation. A double click on the title row does nothing.
TEST(GoodsPicker, KeepOpenOrClose)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QPointer<GoodsWindow> w = f.OpenPicker();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->keepOpenBox()->isVisible());
    EXPECT_EQ(w->keepOpenBox()->text(), Q("选择后不关闭窗口"));
    EXPECT_FALSE(w->keepOpenBox()->isChecked());

    DoubleClickTitle(w);
    EXPECT_TRUE(f.picked.empty());
    EXPECT_TRUE(w->isVisible());

    w->keepOpenBox()->setChecked(true);
    DoubleClickRow(w, RowOf(w->goodsGrid(), Q("矿泉水")));
    ASSERT_EQ(f.picked.size(), 1u);
    Flush();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->statusText(1), Q("『矿泉水』挑选完毕"));

    w->keepOpenBox()->setChecked(false);
    DoubleClickRow(w, RowOf(w->goodsGrid(), Q("红茶")));
    ASSERT_EQ(f.picked.size(), 2u);
    Flush();
    EXPECT_TRUE(w.isNull());
    WindowFixture::ExpectNoRequestLeft();
}

TEST(GoodsPicker, QuantityColumnNeedsPermission34)
{
    for (const char *permissions : {"27$34", "27$340"}) {
        SCOPED_TRACE(permissions);
        WindowFixture f(db::Dialect::SQLite, Q(permissions));
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenPicker(Q("80001"));
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        DoubleClickRow(w, RowOf(g, Q("红茶")));
        ASSERT_EQ(g->TextMatrix(0, 9), Q("数量"));
        EXPECT_EQ(g->ColHidden(9), QString(Q(permissions)) != Q("27$34"));
        EXPECT_TRUE(g->ColHidden(7)); // 级别
        EXPECT_FALSE(g->ColHidden(8));
    }
}

// The search compares initials with 简称 without regard to case, takes no
// wildcards, and an empty box lists all goods (NULL 简称 included).
TEST(GoodsWindowList, SearchByInitials)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenBrowser();
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        const QStringList everything = {Q("饼干"), Q("矿泉水"), Q("礼盒"), Q("红茶"), Q("绿茶")};
        EXPECT_EQ(Column(g, 1), everything);

        const struct {
            const char *typed;
            QStringList found;
        } cases[] = {
            {"hc", {Q("红茶")}},
            {"HC", {Q("红茶")}},
            {"红茶", {Q("红茶")}},
            {" 绿茶 ", {Q("绿茶")}}, // stored "LC"
            {"c", {Q("红茶"), Q("绿茶")}},
            {"%", {}},
            {"_", {}},
            {"jh", {}}, // hidden goods
            {"", everything},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            Search(w, Q(c.typed));
            EXPECT_EQ(Column(g, 1), c.found);
            EXPECT_EQ(g->Row(), 0);
        }
    }
}

// Typing runs the search once the typing pauses, and not again for the
// text the list already answers.
TEST(GoodsWindowList, SearchWaitsForTheTypingToPause)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenBrowser();
    ASSERT_NE(w, nullptr);
    grid::FlexGrid *g = w->goodsGrid();
    int lists = 0;
    QObject::connect(g, &grid::FlexGrid::AfterDataRefresh, [&] { ++lists; });
    QLineEdit *box = w->searchBox();
    box->setText(Q("h"));
    box->setText(Q("hc"));
    EXPECT_EQ(lists, 0);
    EXPECT_EQ(Column(g, 1).size(), 5);
    ASSERT_TRUE(testsupport::Eventually([&] { return lists == 1; }));
    EXPECT_EQ(Column(g, 1), QStringList({Q("红茶")}));

    // Typed back to the listed text: the pause starts no search.
    QTimer *pause = nullptr;
    for (QTimer *t : w->findChildren<QTimer *>())
        if (t->isSingleShot() && t->interval() == GoodsWindow::kSearchPauseMs)
            pause = t;
    ASSERT_NE(pause, nullptr);
    QSignalSpy paused(pause, &QTimer::timeout);
    box->setText(Q("h"));
    box->setText(Q("hc"));
    ASSERT_TRUE(paused.wait(testsupport::kWaitCeilingMs));
    w->RunPendingSearch();
    EXPECT_EQ(lists, 1);
    box->setText(Q("c"));
    w->RunPendingSearch();
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(Column(g, 1), QStringList({Q("红茶"), Q("绿茶")}));
}

// A restricted user: the tree holds his granted categories; the list shows
// their goods and the goods without a category; a click lists the goods
// filed directly under the item.
TEST(GoodsWindowList, CategoriesAndRights)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        {
            GoodsWindow *w = f.OpenBrowser();
            ASSERT_NE(w, nullptr);
            grid::FlexGrid *g = w->goodsGrid();
            EXPECT_EQ(TreeShape(w->categoryTree(), false),
                      Q("所有分类 0\n  饮料 13000001\n    茶叶 13000003\n  食品 13000002\n"));
            QAction *grant = w->toolBarButton(4);
            ASSERT_NE(grant, nullptr);
            EXPECT_EQ(grant->text(), Q("分类授权"));
            EXPECT_TRUE(grant->isEnabled());
            // The grant is offered or greyed out, never taken away: the
            // buttons after it stay where the user's mouse expects them.
            auto *bar = w->findChild<QToolBar *>();
            ASSERT_NE(bar, nullptr);
            w->show();
            const auto placeOf = [&](int position) {
                QWidget *button = bar->widgetForAction(w->toolBarButton(position));
                return button && button->isVisible() ? button->geometry() : QRect();
            };
            const QRect grantPlace = placeOf(4), addGoodsPlace = placeOf(6), exitPlace = placeOf(14);
            ASSERT_TRUE(grantPlace.isValid() && addGoodsPlace.isValid() && exitPlace.isValid());

            w->ListCategoryGoods(TreeItem(w, Q("茶叶")));
            EXPECT_EQ(Column(g, 1), QStringList({Q("红茶"), Q("绿茶")}));
            EXPECT_FALSE(grant->isEnabled());
            EXPECT_EQ(placeOf(4), grantPlace);
            EXPECT_EQ(placeOf(6), addGoodsPlace);
            EXPECT_EQ(placeOf(14), exitPlace);
            w->ListCategoryGoods(TreeItem(w, Q("饮料")));
            EXPECT_EQ(Column(g, 1), QStringList({Q("礼盒")})); // not the sub-category's goods
            EXPECT_TRUE(grant->isEnabled());
            w->ListCategoryGoods(TreeItem(w, Q("所有分类")));
            EXPECT_FALSE(grant->isEnabled());
            EXPECT_EQ(placeOf(6), addGoodsPlace);
            EXPECT_EQ(Column(g, 1).size(), 5);
            w->close();
            Flush();
        }

        f.d.SetUserRights(Q("13000002"), 0);
        GoodsWindow *w = f.OpenBrowser();
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        EXPECT_EQ(TreeShape(w->categoryTree(), false), Q("所有分类 0\n  食品 13000002\n"));
        EXPECT_EQ(Column(g, 1), QStringList({Q("饼干"), Q("矿泉水")}));
        Search(w, Q("c"));
        EXPECT_EQ(Column(g, 1), QStringList());
        Search(w, Q("k"));
        EXPECT_EQ(Column(g, 1), QStringList({Q("矿泉水")}));
        w->ListCategoryGoods(TreeItem(w, Q("所有分类")));
        EXPECT_EQ(Column(g, 1), QStringList({Q("饼干")})); // a click leaves out goods without a category
    }
}

// Browse mode is one window; every pick request has its own window, which
// leaves a browse window alone; after a picker closes the next window
// browses.
TEST(GoodsWindowModes, BrowseAndPickerWindows)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QPointer<GoodsWindow> browser = f.OpenBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle(), Q("商品信息管理"));
    EXPECT_FALSE(browser->isPicker());
    EXPECT_FALSE(browser->keepOpenBox()->isVisible());
    EXPECT_EQ(ui::OpenWindow(basedata::GoodsWindowClass()).window.data(), browser.data());

    QPointer<GoodsWindow> first = f.OpenPicker(Q("80001"));
    QPointer<GoodsWindow> second = f.OpenPicker();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.data(), second.data());
    EXPECT_NE(first.data(), browser.data());
    EXPECT_TRUE(first->isPicker());
    EXPECT_EQ(first->warehouse(), Q("80001"));
    EXPECT_TRUE(second->warehouse().isEmpty());
    EXPECT_FALSE(browser->isPicker());

    // A double click in the browse window hands nothing to anybody.
    DoubleClickRow(browser, RowOf(browser->goodsGrid(), Q("红茶")));
    EXPECT_TRUE(f.picked.empty());

    first->close();
    second->close();
    browser->close();
    Flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(browser.isNull());
    GoodsWindow *again = f.OpenBrowser();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isPicker());
    EXPECT_TRUE(again->warehouse().isEmpty());
}

// The picker belongs to its opener: when the opener goes, so does the
// picker, and the slots are empty again.
TEST(GoodsWindowModes, PickerGoesWithItsOpener)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    auto *opener = new QWidget;
    QPointer<GoodsWindow> w = f.OpenPicker(QString(), opener);
    ASSERT_NE(w, nullptr);
    w->keepOpenBox()->setChecked(true);
    DoubleClickRow(w, RowOf(w->goodsGrid(), Q("红茶")));
    EXPECT_EQ(f.picked.size(), 1u);
    delete opener;
    EXPECT_TRUE(w.isNull());
    WindowFixture::ExpectNoRequestLeft();
}

// Browse mode: a double click opens the goods or package dialog with the
// row's number, unless that dialog is open already; without the dialog in
// this build nothing happens.
TEST(GoodsWindowModes, BrowseDoubleClickOpensTheDialogs)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenBrowser();
    ASSERT_NE(w, nullptr);
    grid::FlexGrid *g = w->goodsGrid();
    // Without the dialogs (the start registers them) a double click does
    // nothing and hands nothing over.
    ui::UnregisterWindow(Q("GoodsEditWindow"));
    ui::UnregisterWindow(Q("PackageEditWindow"));
    DoubleClickRow(w, RowOf(g, Q("红茶")));
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsEditWindow")));

    std::vector<QString> goodsOpened;
    std::vector<QString> packagesOpened;
    ui::RegisterWindow(Q("GoodsEditWindow"), [&](QWidget *, const ui::WindowArgs &args) {
        goodsOpened.push_back(args.get<basedata::EditedGoodsRecord>().编号);
        return new QWidget;
    });
    ui::RegisterWindow(Q("PackageEditWindow"), [&](QWidget *, const ui::WindowArgs &args) {
        packagesOpened.push_back(args.get<basedata::EditedGoodsRecord>().编号);
        return new QWidget;
    });
    DoubleClickRow(w, RowOf(g, Q("红茶")));
    DoubleClickRow(w, RowOf(g, Q("绿茶"))); // the goods dialog is open: nothing
    DoubleClickRow(w, RowOf(g, Q("礼盒")));
    EXPECT_EQ(goodsOpened, std::vector<QString>({Q("YL13000010")}));
    EXPECT_EQ(packagesOpened, std::vector<QString>({Q("13000020")}));
    ui::UnloadWindow(Q("GoodsEditWindow"));
    ui::UnloadWindow(Q("PackageEditWindow"));
    ui::UnregisterWindow(Q("GoodsEditWindow"));
    ui::UnregisterWindow(Q("PackageEditWindow"));
}

// The list look: packages shaded, 级别 hidden, prices formatted for display
// while the cells keep the stored value.
TEST(GoodsWindowList, PackageRowsAreShaded)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenBrowser();
    ASSERT_NE(w, nullptr);
    grid::FlexGrid *g = w->goodsGrid();
    const qint64 shade = 0x00FEF5FE; // RGB(254,245,254) as a Windows colour
    const int package = RowOf(g, Q("礼盒"));
    const int goods = RowOf(g, Q("红茶"));
    for (int c = 0; c < g->Cols(); ++c) {
        EXPECT_EQ(g->Cell(grid::CellProperty::BackColor, package, c).toLongLong(), shade) << c;
        EXPECT_NE(g->Cell(grid::CellProperty::BackColor, goods, c).toLongLong(), shade) << c;
    }
    EXPECT_TRUE(g->ColHidden(7));
    EXPECT_EQ(g->ColFormat(4), Q("0#.##"));
    EXPECT_EQ(g->TextMatrix(goods, 4), Q("12.5"));
}

namespace {

// The grid as the user sees it: every cell's text, the hidden columns and
// each row's back colour.
QStringList Shown(grid::FlexGrid *g)
{
    QStringList shown;
    for (int c = 0; c < g->Cols(); ++c)
        shown << Q("hidden ") + QString::number(c) + Q(": ") + QString::number(g->ColHidden(c));
    for (int r = 0; r < g->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->Cols(); ++c)
            cells << g->TextMatrix(r, c);
        shown << cells.join(QLatin1Char('|')) + Q(" #")
                + QString::number(g->Cell(grid::CellProperty::BackColor, r, 0).toLongLong(), 16);
    }
    return shown;
}

// Types into the box and gives the search worker a gate before the pause
// ends: the search of that text waits at the gate.
std::shared_ptr<testsupport::QueryGate> TypeHeldBack(GoodsWindow *w, const QString &text)
{
    auto gate = std::make_shared<testsupport::QueryGate>();
    w->searchBox()->setText(text);
    if (db::QueryWorker *worker = w->searchWorker())
        worker->SetQueryGate(testsupport::QueryGate::For(gate));
    else
        ADD_FAILURE() << "no search worker after a keystroke";
    return gate;
}

} // namespace

// The list a search shows is the one the search here and now shows (rows,
// formats, hidden columns, shaded packages), in the browse window and in a
// warehouse's picker; the query ran on the worker, which reads goods
// written after the window opened.
TEST(GoodsWindowSearch, TheWorkersListIsTheListOfTheQueryHere)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        for (const char *warehouse : {"", "80001"}) {
            SCOPED_TRACE(warehouse);
            GoodsWindow *w = *warehouse ? f.OpenPicker(Q(warehouse)) : f.OpenBrowser();
            ASSERT_NE(w, nullptr);
            grid::FlexGrid *g = w->goodsGrid();
            f.d.AddGoods({Q("YL13000015"), Q("花茶"), Null(), Q("盒"), 6, Null(), Null(), Q("13000003"), Q("HCH")});
            f.d.AddStock(Q("20001"), Q("80001"), Q("YL13000015"), Q("C1"), 4, 6);
            w->searchBox()->setText(Q("x"));
            ASSERT_NE(w->searchWorker(), nullptr);
            auto gate = std::make_shared<testsupport::QueryGate>();
            gate->Open(); // records the queries only
            w->searchWorker()->SetQueryGate(testsupport::QueryGate::For(gate));
            w->RunPendingSearch();
            for (const char *typed : {"hc", "c", "lh", ""}) {
                SCOPED_TRACE(typed);
                {
                    const QSignalBlocker quiet(w->searchBox());
                    w->searchBox()->setText(Q(typed));
                }
                w->SearchGoods();
                const QStringList here = Shown(g);
                const QString query = QueryText;
                // Another list first (no goods, or all of them).
                Search(w, g->Rows() > 1 ? Q("zz") : QString());
                ASSERT_NE(Shown(g), here);
                Search(w, Q(typed));
                EXPECT_EQ(Shown(g), here);
                EXPECT_EQ(QueryText, query);
                ASSERT_FALSE(gate->Reached().isEmpty());
                EXPECT_EQ(gate->Reached().last(), query);
                EXPECT_FALSE(w->searchWorker()->Failed());
            }
            Search(w, Q("hc"));
            EXPECT_EQ(Column(g, 1), QStringList({Q("红茶"), Q("花茶")}));
            w->close();
            Flush();
            Exec(f.d.connection(), Q("DELETE FROM 库存信息 WHERE 商品编号 = 'YL13000015'"));
            Exec(f.d.connection(), Q("DELETE FROM 商品信息 WHERE 编号 = 'YL13000015'"));
        }
    }
}

// While the worker runs a search the window goes on: the grid keeps its
// list and the box takes keystrokes. The result of a text typed over is
// never bound; the newest text's list is, once.
TEST(GoodsWindowSearch, TypingGoesOnWhileASearchRuns)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenBrowser();
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->goodsGrid();
        const QStringList everything = Column(g, 1);
        int lists = 0;
        QObject::connect(g, &grid::FlexGrid::AfterDataRefresh, [&] { ++lists; });

        // Through the pause: the list of "h", never that of "hc".
        std::shared_ptr<testsupport::QueryGate> gate = TypeHeldBack(w, Q("hc"));
        ASSERT_TRUE(testsupport::Eventually([&] { return gate->Reached().size() == 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(Column(g, 1), everything);
        w->searchBox()->setText(Q("h"));
        EXPECT_EQ(Column(g, 1), everything);
        gate->Open();
        ASSERT_TRUE(
            testsupport::Eventually([&] { return Column(g, 1) == QStringList({Q("礼盒"), Q("红茶")}); }));
        // The discarded list of "hc" came before (the worker answers in order).
        QCoreApplication::processEvents();
        EXPECT_EQ(lists, 1);
        EXPECT_EQ(gate->Reached().size(), 2);

        // Through a caller that wants the list now.
        gate = TypeHeldBack(w, Q("c"));
        ASSERT_TRUE(testsupport::Eventually([&] { return gate->Reached().size() == 1; }));
        w->searchBox()->setText(Q("hc"));
        gate->Open();
        w->RunPendingSearch();
        EXPECT_EQ(Column(g, 1), QStringList({Q("红茶")}));
        EXPECT_EQ(lists, 2);
        QCoreApplication::processEvents(); // the answer of "c", discarded
        EXPECT_EQ(Column(g, 1), QStringList({Q("红茶")}));
        EXPECT_EQ(lists, 2);

        // Another list shown while a search runs stays.
        gate = TypeHeldBack(w, Q("lc"));
        ASSERT_TRUE(testsupport::Eventually([&] { return gate->Reached().size() == 1; }));
        w->ListCategoryGoods(TreeItem(w, Q("饮料")));
        gate->Open();
        w->RunPendingSearch();
        db::QueryWorker *worker = w->searchWorker();
        // The worker runs in order: once this is answered, "lc" is done.
        ASSERT_TRUE(worker->Wait(worker->Run(Q("SELECT 1"))).has_value());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(Column(g, 1), QStringList({Q("礼盒")}));
        EXPECT_FALSE(gate->TimedOut());
    }
}

// Closing the window while its search runs returns at once; the worker
// finishes, closes its connection and ends without touching the window.
TEST(GoodsWindowSearch, ClosingWhileASearchRuns)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        QPointer<GoodsWindow> w = f.OpenBrowser();
        ASSERT_NE(w, nullptr);
        std::shared_ptr<testsupport::QueryGate> gate = TypeHeldBack(w, Q("hc"));
        ASSERT_TRUE(testsupport::Eventually([&] { return gate->Reached().size() == 1; }));
        w->close();
        Flush();
        EXPECT_TRUE(w.isNull());
        gate->Open();
        ASSERT_TRUE(testsupport::Eventually([&] { return db::QueryWorker::RunningThreads() == 0; }));
        EXPECT_FALSE(gate->TimedOut());

        GoodsWindow *again = f.OpenBrowser();
        ASSERT_NE(again, nullptr);
        Search(again, Q("hc"));
        EXPECT_EQ(Column(again->goodsGrid(), 1), QStringList({Q("红茶")}));
    }
}

// Quotes and backslashes are text to search for, never a failed statement.
TEST(GoodsWindowSearch, QuotesAreSearchedAsTyped)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        f.d.AddGoods({Q("13000031"), Q("奥布莱恩"), Null(), Q("个"), 1, Null(), Null(), Null(), Q("O'Brien")});
        f.d.AddGoods({Q("13000032"), Q("斜杠"), Null(), Q("个"), 1, Null(), Null(), Null(), Q("a\\b")});
        GoodsWindow *w = f.OpenBrowser();
        ASSERT_NE(w, nullptr);
        const struct {
            const char *typed;
            QStringList found;
        } cases[] = {
            {"O'Brien", {Q("奥布莱恩")}},
            {"o'b", {Q("奥布莱恩")}},
            {"'", {Q("奥布莱恩")}},
            {"''", {}},
            {"x' OR '1'='1", {}},
            {"a\\b", {Q("斜杠")}},
            {"\\", {Q("斜杠")}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            Search(w, Q(c.typed));
            EXPECT_EQ(Column(w->goodsGrid(), 1), c.found);
        }
        EXPECT_TRUE(f.boxes.Messages().empty());
    }
}

// A search that fails says so with the database's text and leaves the list
// as it was.
TEST(GoodsWindowSearch, AFailedSearchSaysSoAndKeepsTheList)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenBrowser();
        ASSERT_NE(w, nullptr);
        Search(w, Q("c"));
        const QStringList before = Column(w->goodsGrid(), 1);
        ASSERT_EQ(before, QStringList({Q("红茶"), Q("绿茶")}));
        Exec(f.d.connection(), Q("ALTER TABLE 商品信息 RENAME COLUMN 简称 TO 拼音"));
        f.boxes.ExpectMessage(ui::Answer::OK);
        Search(w, Q("hc"));
        const QString prefix = Q("程序出错了，出错信息：\r\n");
        EXPECT_TRUE(f.boxes.LastMessageText().startsWith(prefix)) << S(f.boxes.LastMessageText());
        EXPECT_GT(f.boxes.LastMessageText().size(), prefix.size());
        EXPECT_EQ(Column(w->goodsGrid(), 1), before);
        EXPECT_NE(w->searchWorker(), nullptr);
    }
}

// Without a connection of its own (the database file is gone from its
// place) the search runs here and lists the goods all the same.
TEST(GoodsWindowSearch, WithoutAWorkerConnectionTheSearchRunsHere)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenBrowser();
    ASSERT_NE(w, nullptr);
    const QString file = MainConnection.target().database;
    ASSERT_TRUE(QFile::rename(file, file + Q(".away")));
    Search(w, Q("hc"));
    EXPECT_EQ(Column(w->goodsGrid(), 1), QStringList({Q("红茶")}));
    ASSERT_NE(w->searchWorker(), nullptr);
    EXPECT_TRUE(w->searchWorker()->Failed());
    Search(w, Q("c"));
    EXPECT_EQ(Column(w->goodsGrid(), 1), QStringList({Q("红茶"), Q("绿茶")}));
    ASSERT_TRUE(QFile::rename(file + Q(".away"), file));
}
