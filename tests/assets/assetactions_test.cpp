// The asset actions of the main window: every opener under its permission,
// with and without a selected row, with its window already open; the double
// click on the list; the toolbar buttons hidden by permission.

#include "assetfixture.h"
#include "listwindow.h"

#include "assets/assetactiontargets.h"
#include "assets/asseteditwindow.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/permissions.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace assettest;

namespace {

struct ModalStyleGuard {
    ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::NonBlocking); }
    ~ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::Blocking); }
};

const QStringList kWindows = {"AssetEditWindow",     "AssetDisposalWindow",    "AssetDeleteWindow",
                              "AssetRepairWindow",   "AssetTransferWindow",    "AssetLendWindow",
                              "AssetLoanRecordsWindow", "AssetDepreciationWindow"};

// What the loaded window of that name was opened with, as one text:
// "number/copy" for the edit window, "number/name" for an operation
// window; "-" when none is loaded.
QString Handed(const QString &window)
{
    auto *w = dynamic_cast<testsupport::RecordingWindow *>(ui::LoadedWindow(window));
    if (!w)
        return Q("-");
    if (const auto *edit = w->args.find<assets::AssetEditArgs>())
        return edit->number + Q("/") + (edit->copy ? Q("1") : Q("0"));
    if (const auto *target = w->args.find<assets::AssetTarget>())
        return target->number + Q("/") + target->name;
    return Q("?");
}

struct Action {
    const char *trigger; // "工具条1/…" or a menu path
    const char *code;
    const char *window;
    const char *busy;    // the busy message; "" none; nullptr: no busy test
    const char *handed;  // what the window is opened with after an open on A1 (笔记本)
    bool modal;
};

const Action kActions[] = {
    {"工具条1/修改", "24", "AssetEditWindow", "正在修改或添加固定资产,请处理完后再操作!", "A1/0", false},
    {"资产管理/修改资产", "24", "AssetEditWindow", "正在修改或添加固定资产,请处理完后再操作!", "A1/0", false},
    {"工具条1/复制", "12", "AssetEditWindow", "正在处理相关工作,请处理完后再操作!", "A1/1", false},
    {"资产管理/复制资产", "12", "AssetEditWindow", "正在处理相关工作,请处理完后再操作!", "A1/1", false},
    {"工具条1/清理", "12", "AssetDisposalWindow", "正在填写清理单,请处理完后再操作!", "A1/笔记本", false},
    {"资产管理/清理资产", "12", "AssetDisposalWindow", "正在填写清理单,请处理完后再操作!", "A1/笔记本", false},
    {"工具条1/删除", "15", "AssetDeleteWindow", nullptr, "A1/笔记本", true},
    {"工具条1/维修", "18", "AssetRepairWindow", "", "A1/笔记本", false},
    {"资产管理/资产维修", "18", "AssetRepairWindow", "", "A1/笔记本", false},
    {"工具条1/调拨", "20", "AssetTransferWindow", "", "A1/笔记本", false},
    {"资产管理/资产调拨", "20", "AssetTransferWindow", "", "A1/笔记本", false},
    {"工具条1/借出", "22", "AssetLendWindow", "正在填写借用单,请处理完后再操作!", "A1/笔记本", false},
    {"资产管理/资产借出", "22", "AssetLendWindow", "正在填写借用单,请处理完后再操作!", "A1/笔记本", false},
};

QAction *Trigger(ListWindow &lw, const char *path)
{
    const QString p = Q(path);
    return p.startsWith(Q("工具条1/")) ? lw.window->findChild<QAction *>(p) : lw.window->MenuItem(p);
}

} // namespace

// Each opener: refused without its code (nothing opened); silent without a
// row; with a row, the window opened with its asset; with its window open,
// the busy message (or none), the open window keeping its asset and brought
// forward.
TEST(AssetActions, OpenerTable)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ASSERT_TRUE(w.exec(Q("INSERT INTO 仓库信息(编号,名称) VALUES ('3','三号库')")));
    ModalStyleGuard modal;
    RecordingWindows windows(kWindows);
    ListWindow lw;
    for (const Action &a : kActions) {
        SCOPED_TRACE(a.trigger);
        QAction *trigger = Trigger(lw, a.trigger);
        ASSERT_NE(trigger, nullptr);
        const QString window = Q(a.window);
        lw.choose(lw.item(Q("固定资产")));
        ASSERT_TRUE(lw.select(Q("A1")));

        // Without the code.
        w.setPermissions(Q("11$13$14$99"));
        windows.Clear();
        {
            ui::DialogRecorder boxes;
            boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
            trigger->trigger();
            EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        }
        EXPECT_TRUE(windows.Opened().empty());
        EXPECT_EQ(Handed(window), Q("-"));

        // With it.
        w.setPermissions(Q(a.code));
        {
            ui::DialogRecorder boxes;
            trigger->trigger();
            EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
        }
        EXPECT_EQ(windows.OpenedNames(), QStringList{window});
        EXPECT_EQ(Handed(window), Q(a.handed));
        if (!windows.Opened().empty())
            EXPECT_EQ(windows.Opened().front().modal, a.modal);

        // Its window open, another asset selected.
        if (a.busy) {
            ASSERT_TRUE(lw.select(Q("A2")));
            windows.Clear();
            ui::DialogRecorder boxes;
            if (*a.busy)
                boxes.ExpectMessage(Q(a.busy), ui::Answer::OK);
            trigger->trigger();
            EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
            if (*a.busy)
                EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);
            EXPECT_TRUE(windows.Opened().empty());
            EXPECT_EQ(ui::LoadedWindows(window).size(), 1);
            EXPECT_EQ(Handed(window), Q(a.handed)); // still A1
        }
        ui::UnloadWindow(window);

        // No row: nothing at all.
        lw.choose(lw.item(Q("存放地点"), Q("三号库")));
        ASSERT_EQ(lw.grid().Rows(), 1);
        windows.Clear();
        ui::DialogRecorder boxes;
        trigger->trigger();
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_TRUE(windows.Opened().empty());
        EXPECT_EQ(Handed(window), Q("-"));
    }
}

// 增加, 归还 and 折旧 under their codes without a selection; 打印 and the
// buttons without action.
TEST(AssetActions, WindowsWithoutATarget)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    RecordingWindows windows(kWindows);
    ListWindow lw;
    w.setPermissions(Q("11$23$25"));
    ui::DialogRecorder boxes;
    for (const char *b : {"增加", "归还", "折旧", "帮助", "拆分", "查找"})
        lw.window->findChild<QAction *>(Q("工具条1/") + Q(b))->trigger();
    EXPECT_EQ(windows.OpenedNames(),
              (QStringList{"AssetEditWindow", "AssetLoanRecordsWindow", "AssetDepreciationWindow"}));
    EXPECT_TRUE(boxes.Messages().empty());

    // The hidden test menu's 分组测试: one node row per asset name, names in order.
    lw.window->MenuItem(Q("测试菜单/分组测试"))->trigger();
    QStringList nodes;
    for (int r = 1; r < lw.grid().Rows(); ++r)
        if (lw.grid().IsSubtotal(r))
            nodes << lw.grid().TextMatrix(r, 2);
    EXPECT_EQ(nodes.size(), 3) << nodes.join(',').toStdString(); // 打印机, 笔记本, 轿车
    EXPECT_TRUE(lw.grid().IsSubtotal(1));
}

// A double click on a row opens the asset in the edit window, without a
// permission; on the title row, or below the rows, nothing.
TEST(AssetActions, DoubleClickOnTheList)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    w.setPermissions(QString());
    RecordingWindows windows(kWindows);
    ListWindow lw;
    lw.window->resize(1000, 700);
    lw.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lw.window.get()));
    QTableView *view = lw.grid().view();
    const int r = lw.rowOf(Q("A2"));
    ASSERT_GT(r, 0);
    ui::DialogRecorder boxes;

    // The title row.
    QWidget *header = view->horizontalHeader()->viewport();
    QTest::mouseDClick(header, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_TRUE(windows.Opened().empty());
    // Below the last row.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, view->viewport()->height() - 3));
    EXPECT_TRUE(windows.Opened().empty());
    EXPECT_EQ(Handed(Q("AssetEditWindow")), Q("-"));

    const QRect cell = view->visualRect(view->model()->index(r - 1, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(windows.OpenedNames(), QStringList{"AssetEditWindow"});
    EXPECT_EQ(Handed(Q("AssetEditWindow")), Q("A2/0"));
    // Open already: the busy message, the window keeps A2.
    const QRect other = view->visualRect(view->model()->index(lw.rowOf(Q("A1")) - 1, 2));
    boxes.ExpectMessage(Q("正在修改或添加固定资产,请处理完后再操作!"), ui::Answer::OK);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(Handed(Q("AssetEditWindow")), Q("A2/0"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    lw.window->hide();
}

// The buttons of both toolbars hidden for the codes the user lacks.
TEST(AssetActions, HideUnpermittedToolButtons)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    const QStringList all = Q("11$12$13$14$15$17$18$20$22$23$25$29$30$31$32$33$34$36$37$38$27$47$46").split('$');
    struct Case {
        QStringList codes;
        QStringList hidden;
    };
    QStringList withoutFew = all;
    for (const char *c : {"46", "38", "14", "13"})
        withoutFew.removeAll(Q(c));
    const Case cases[] = {
        {all, {}},
        {withoutFew, {"工具条1/清理", "工具条1/修改", "工具条2/物品导购", "工具条2/单据汇总"}},
        {{"24", "12", "99"}, {"工具条1/增加", "工具条1/清理", "工具条1/删除", "工具条1/拆分", "工具条1/修改",
                              "工具条1/维修", "工具条1/调拨", "工具条1/借出", "工具条1/归还", "工具条1/折旧",
                              "工具条1/查找", "工具条2/物品入库", "工具条2/物品出库", "工具条2/物品申领",
                              "工具条2/物品装拆", "工具条2/物品调拨", "工具条2/查看库存", "工具条2/仓库盘点",
                              "工具条2/物品导购", "工具条2/物品信息", "工具条2/单据查询", "工具条2/单据汇总"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.join('$').toStdString());
        w.setPermissions(c.codes.join('$'));
        ListWindow lw;
        QStringList hidden;
        for (QToolBar *bar : {lw.window->Toolbar1(), lw.window->Toolbar2()})
            for (QAction *a : lw.window->ToolbarButtons(bar))
                if (!a->isVisible())
                    hidden << a->objectName();
        EXPECT_EQ(hidden, c.hidden);
    }
}

// The road of the issue: 修改 opens the selected asset in "查看/修改资产信息";
// 修改 again with it open gives the busy message and the window keeps its
// asset; 删除 without 15 is refused.
TEST(AssetActions, ModifyOpensTheEditWindowOnTheSelectedAsset)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    w.setPermissions(Q("24$12"));
    ui::RegisterWindow(Q(assets::kAssetEditWindow), [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
        return new assets::AssetEditWindow(args.get<assets::AssetEditArgs>(), parent);
    });
    ui::DialogRecorder boxes;
    {
        ListWindow lw;
        ASSERT_TRUE(lw.select(Q("A2")));
        lw.window->findChild<QAction *>(Q("工具条1/修改"))->trigger();
        auto *edit = qobject_cast<assets::AssetEditWindow *>(ui::LoadedWindow(Q(assets::kAssetEditWindow)));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), Q("查看/修改资产信息"));
        EXPECT_EQ(edit->Edit(Q("Edit_资产编号"))->text(), Q("A2"));

        ASSERT_TRUE(lw.select(Q("A1")));
        boxes.ExpectMessage(Q("正在修改或添加固定资产,请处理完后再操作!"), ui::Answer::OK);
        lw.window->MenuItem(Q("资产管理/修改资产"))->trigger();
        EXPECT_EQ(ui::LoadedWindows(Q(assets::kAssetEditWindow)).size(), 1);
        EXPECT_EQ(edit->Edit(Q("Edit_资产编号"))->text(), Q("A2"));

        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        lw.window->findChild<QAction *>(Q("工具条1/删除"))->trigger();
        ui::UnloadWindow(Q(assets::kAssetEditWindow));
    }
    ui::UnregisterWindow(Q(assets::kAssetEditWindow));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
}

// The right button on the list pops up the window's own 报表中心 menu; 退出
// asks first.
TEST(AssetActions, ReportMenuAndExit)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ListWindow lw;
    lw.window->resize(1000, 700);
    lw.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lw.window.get()));
    auto *menu = lw.window->findChild<QMenu *>(Q("报表中心"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
    QTest::mousePress(lw.grid().view()->viewport(), Qt::RightButton, {}, QPoint(30, 10));
    EXPECT_TRUE(menu->isVisible()); // popped up: the press returned at once
    menu->hide();

    ui::DialogRecorder boxes;
    boxes.ExpectMessage(Q("即将退出固定资产管理系统,是否允许该操作继续执行?"), ui::Answer::No);
    lw.window->findChild<QAction *>(Q("工具条1/退出"))->trigger();
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    EXPECT_TRUE(lw.window->isVisible());
    lw.window->hide();
}
