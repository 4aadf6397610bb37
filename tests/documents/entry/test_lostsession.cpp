// The server ends the workstation's session (a restart, an administrator):
// the stock-in road from the warehouse main window's menu goes on without a
// restart of the program. A save whose transaction the loss cuts short says
// why, keeps nothing, and the next save works; a server out of reach is
// named as such, never taken for a missing right or an empty form.

#include "services/changenotifier.h"
#include "services/failuretext.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"
#include "tests/support/pgrelay.h"

#include <QAction>

#include <optional>

using namespace entrytest;

namespace {

EntryWindow *OpenStockInByMenu(WarehouseMainWindow &main)
{
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品入库/其它入库"));
    EXPECT_NE(menu, nullptr);
    if (menu)
        menu->trigger();
    return qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("StockInWindow")));
}

// A stock-in of two 饼干 into the main warehouse, typed into the window.
void TypeBiscuitStockIn(EntryWindow *w)
{
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_供应商", kSupplier);
    Choose(w, "CB_方式", kMethodIn);
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75")));
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("2")));
}

const QString kAskSave = QStringLiteral("请确认本次入库明细是否正确,继续请点击是。");
const QString kSaved = QStringLiteral("入库单保存成功！");
const QString kServerEnded = QStringLiteral("terminating connection");
const QString kRefused = QStringLiteral("not currently accepting connections");

// The entry fixture on the test server, its user allowed the stock-in of
// the warehouse main window (55), and that main window.
struct ServerRoad {
    EntryFixture f{db::Dialect::PostgreSQL};
    WarehouseMainWindow main;
    testsupport::PgRelay relay{f.t.target()};

    ServerRoad()
    {
        if (f.ok())
            Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
    }
    // The stock-in window from the menu, shown (its lists loaded).
    EntryWindow *OpenShown()
    {
        EntryWindow *w = OpenStockInByMenu(main);
        if (w) {
            w->show();
            f.Flush();
        }
        return w;
    }
    // The window shown with a line of biscuits typed, its connection
    // through the relay; null when either could not be had.
    EntryWindow *OpenTypedThroughRelay()
    {
        if (!f.ok() || !relay.ok() || !MainConnection.OpenTarget(relay.Through(f.t.target())))
            return nullptr;
        EntryWindow *w = OpenShown();
        if (w)
            TypeBiscuitStockIn(w);
        return w;
    }
    // 保存 on the typed window: stored once, with its stock.
    void SaveStoresIt(EntryWindow *w, const QString &number)
    {
        f.boxes.ExpectMessage(kAskSave, ui::Answer::Yes);
        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 库单信息")), QStringList{number});
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 数量 FROM 库房明细 WHERE 单据编号 = '") + number + Q("'")),
                  QStringList{Q("13000012|2")});
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000012' AND 发票号 = ''")),
                  QStringList{Q("2")});
    }
};

} // namespace

// (a) The session ended while the user was away: the menu, the window's
// number and lists, and the save all work on a new session.
TEST(LostSessionRoad, StockInFromTheMenuSavesAfterTheServerEndedTheSession)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    ServerRoad road;
    ASSERT_TRUE(road.f.ok()) << road.f.error();
    ASSERT_TRUE(testsupport::TerminateBackend(testsupport::BackendPid(MainConnection)));

    EntryWindow *w = road.OpenShown();
    ASSERT_NE(w, nullptr);
    const QString number = Edit(w, "Edit_单号")->text();
    EXPECT_TRUE(number.startsWith(Q("RKD"))) << S(number);
    TypeBiscuitStockIn(w);
    road.SaveStoresIt(w, number);
}

// (b) The session ends inside the save's transaction - the server ends it
// in the stock procedure, or the network is cut at the first statement on
// the stock table: the save fails with its own text, says that nothing was
// saved (never that it cannot be confirmed) and why, nothing of it stays,
// the connection is out of its transaction, and 保存 again stores the
// document once.
TEST(LostSessionRoad, SaveCutShortSaysWhyAndTheNextSaveStoresItOnce)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "cut by the network" : "ended by the server");
        ServerRoad road;
        EntryFixture &f = road.f;
        EntryWindow *w = road.OpenTypedThroughRelay();
        ASSERT_NE(w, nullptr) << f.error() << S(MainConnection.ErrorDescription());
        const QString number = Edit(w, "Edit_单号")->text();
        {
            std::optional<testsupport::SessionEndsInProcedure> ended;
            std::optional<testsupport::LostWayScope> cut;
            if (network)
                cut.emplace(road.relay, testsupport::LostWay::NotCommitted, "库存信息");
            else
                ended.emplace(Q("更新库存"));
            f.boxes.ExpectMessage(kAskSave, ui::Answer::Yes);
            f.boxes.ExpectMessage(ui::Answer::OK);
            Click(w, "Button_保存");
            f.Flush();
            if (network) {
                EXPECT_TRUE(road.relay.CutDone());
                EXPECT_EQ(cut->Lookups(), 0) << "nothing was sent that could have committed";
            } else {
                EXPECT_EQ(ended->Ended(), 1);
            }
        }
        const QString failure = f.boxes.LastMessageText();
        EXPECT_TRUE(failure.startsWith(Q("更新商品信息库存信息出错:饼干\r\n") + LostSessionLine() + Q("\r\n")))
            << S(failure);
        EXPECT_TRUE(failure.contains(network ? Q("server closed the connection unexpectedly") : kServerEnded))
            << S(failure);
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Lines(), 0);
        ASSERT_EQ(ui::LoadedWindow(Q("StockInWindow")), w) << "the window stays with what was typed";
        road.SaveStoresIt(w, number);
    }
}

// A server out of reach: the permission check says the database could not
// be read (not that the right is missing); a number that cannot be drawn
// says why. Once the server is back the menu works again.
TEST(LostSessionRoad, ServerOutOfReachIsNamedNeverAMissingRight)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    ServerRoad road;
    EntryFixture &f = road.f;
    WarehouseMainWindow &main = road.main;
    ASSERT_TRUE(f.ok()) << f.error();
    {
        testsupport::SessionsRefused away(MainConnection);
        f.boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_EQ(OpenStockInByMenu(main), nullptr);
        const QString text = f.boxes.LastMessageText();
        EXPECT_TRUE(text.startsWith(PermissionReadFailureText(QString()))) << S(text);
        EXPECT_TRUE(text.contains(kRefused)) << S(text);
        EXPECT_NE(text, PermissionDeniedText());
    }
    {
        testsupport::SessionEndsInProcedure away(Q("生成尾号"), true);
        f.boxes.ExpectMessage(ui::Answer::OK);
        EntryWindow *w = OpenStockInByMenu(main);
        ASSERT_NE(w, nullptr);
        const QString text = f.boxes.LastMessageText();
        EXPECT_TRUE(text.startsWith(Q("生成入库单编号失败，本次保存未完成！\r\n"))) << S(text);
        EXPECT_TRUE(text.contains(kRefused)) << S(text);
        ui::UnloadWindow(Q("StockInWindow"));
        f.Flush();
    }
    EntryWindow *w = OpenStockInByMenu(main);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Edit(w, "Edit_单号")->text().startsWith(Q("RKD")));
}

// The connection is cut once the save's COMMIT has gone out (a network cut,
// a server going down): the connection decides on a new session whether it
// committed, waiting for a server that refuses sessions for a while. Saved:
// the window closes; not saved (the old session is gone for good): saving
// again stores it once; not known (no new session, or the user stops
// waiting): the box names the number to check, while it is in fact stored.
TEST(LostSessionRoad, SaveWhoseCommitWasCutSaysWhatIsStored)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    const QString cutReason = Q("server closed the connection unexpectedly");
    for (const LostWay way : testsupport::kLostWays) {
        SCOPED_TRACE(testsupport::LostWayName(way));
        ServerRoad road;
        EntryFixture &f = road.f;
        testsupport::PgRelay &relay = road.relay;
        EntryWindow *w = road.OpenTypedThroughRelay();
        ASSERT_NE(w, nullptr) << f.error() << S(MainConnection.ErrorDescription());
        const QString number = Edit(w, "Edit_单号")->text();

        const testsupport::LostWayScope lost(relay, way);
        f.boxes.ExpectMessage(kAskSave, ui::Answer::Yes);
        f.boxes.ExpectMessage(ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_TRUE(relay.CutDone());
        const QString said = f.boxes.LastMessageText();
        const QStringList stored = testsupport::QueryRows(f.t.connection(), Q("SELECT 编号 FROM 库单信息"));
        const QStringList stock = testsupport::QueryRows(
            f.t.connection(), Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000012' AND 发票号 = ''"));
        EXPECT_EQ(stored, lost.Stored() ? QStringList{number} : QStringList{});
        EXPECT_EQ(stock, lost.Stored() ? QStringList{Q("2")} : QStringList{});
        if (lost.Succeeds()) {
            EXPECT_EQ(said, kSaved);
            EXPECT_EQ(ui::LoadedWindow(Q("StockInWindow")), nullptr);
            continue;
        }
        const QString line = lost.Unknown() ? UnknownOutcomeText(WriteAction{WriteKind::DocumentSave, number}, QString()) : LostSessionLine();
        EXPECT_TRUE(said.startsWith(Q("保存库单信息出错！\r\n") + line + Q("\r\n"))) << S(said);
        EXPECT_TRUE(said.contains(cutReason)) << S(said);
        ASSERT_EQ(ui::LoadedWindow(Q("StockInWindow")), w) << "the user checks before anything else";
        if (!lost.Stored())
            road.SaveStoresIt(w, number);
    }
}

// The connection is cut while the stock-in window, opened from the menu,
// loads: while it reads its lists (the warehouses), while it draws its
// number (the server out of reach meanwhile), or while it reads the
// warehouses again after another window changed them. The load says why
// at once; 保存 says that the window is incomplete because the connection
// was lost - not that the user left the form incomplete - and offers to
// load it again. No leaves the window as it is (nothing stored; asked
// again at the next 保存); Yes loads what is missing, keeps what was typed
// and stores nothing yet: the user saves what he has seen, once.
TEST(LostSessionRoad, AWindowWhoseLoadWasCutOffOffersToLoadAgain)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    enum class Cut { Warehouses, Number, WarehousesAgain };
    for (const Cut cut : {Cut::Warehouses, Cut::Number, Cut::WarehousesAgain}) {
        SCOPED_TRACE(cut == Cut::Warehouses ? "the warehouses" : cut == Cut::Number ? "the number" : "the warehouses again");
        ServerRoad road;
        EntryFixture &f = road.f;
        ASSERT_TRUE(f.ok()) << f.error();
        const auto relay = testsupport::OpenThroughRelay(MainConnection, f.t.target());
        ASSERT_TRUE(relay);
        // The warehouses the user may see: the first list the window reads.
        const QByteArray warehouses = Q("仓库查看权限").toUtf8();
        std::optional<testsupport::SessionEndsInProcedure> draw;
        if (cut == Cut::Number)
            draw.emplace(Q("生成尾号"), true);
        if (cut == Cut::Warehouses)
            relay->CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, warehouses);
        if (cut != Cut::WarehousesAgain)
            f.boxes.ExpectMessage(ui::Answer::OK);
        EntryWindow *w = road.OpenShown();
        ASSERT_NE(w, nullptr);
        draw.reset();
        if (cut == Cut::WarehousesAgain) {
            Choose(w, "CB_仓库", kMain);
            relay->CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, warehouses);
            f.boxes.ExpectMessage(ui::Answer::OK);
            NotifyBaseDataChanged(Q("仓库信息"));
        }
        const QString loadFailure = f.boxes.LastMessageText();
        if (cut == Cut::Number) {
            EXPECT_TRUE(loadFailure.startsWith(Q("生成入库单编号失败，本次保存未完成！\r\n"))) << S(loadFailure);
        } else {
            EXPECT_TRUE(relay->CutDone());
            EXPECT_TRUE(loadFailure.startsWith(QueryFailureText(QString()))) << S(loadFailure);
            EXPECT_TRUE(loadFailure.contains(Q("server closed the connection unexpectedly"))) << S(loadFailure);
        }
        // What the window lacks: its number, or its warehouses.
        const auto lacking = [w] {
            return QStringList{Edit(w, "Edit_单号")->text(), QString::number(Combo(w, "CB_仓库")->count())};
        };
        const QStringList incomplete = lacking();
        EXPECT_TRUE(cut == Cut::Number ? incomplete.at(0).isEmpty() : incomplete.at(1) == Q("0"))
            << S(incomplete.join(u','));
        Choose(w, "CB_供应商", kSupplier);
        Choose(w, "CB_方式", kMethodIn);
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("2")));

        const QString asked = Q("与数据库的连接中断，") + (cut == Cut::Number ? Q("入库单") : Q("单据") + incomplete.at(0))
            + Q("的窗口没有载入完整。是否重新载入？");
        f.boxes.ExpectMessage(asked, ui::Answer::No);
        Click(w, "Button_保存");
        EXPECT_EQ(lacking(), incomplete);
        f.boxes.ExpectMessage(asked, ui::Answer::Yes);
        Click(w, "Button_保存");
        EXPECT_EQ(f.Documents(), 0);
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(number.startsWith(Q("RKD"))) << S(number);
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 仓库查看权限 WHERE 员工编号 = '1000002'")),
                  QStringList{QString::number(Combo(w, "CB_仓库")->count())});
        EXPECT_EQ(Combo(w, "CB_供应商")->currentData().toString(), kSupplier);
        EXPECT_EQ(Column(w, "名称"), QStringList{Q("饼干")});
        ASSERT_EQ(ui::LoadedWindow(Q("StockInWindow")), w);
        if (Combo(w, "CB_仓库")->currentIndex() < 0)
            Choose(w, "CB_仓库", kMain);
        road.SaveStoresIt(w, number);
        ui::UnloadWindow(Q("StockInWindow"));
        f.Flush();
    }
}
