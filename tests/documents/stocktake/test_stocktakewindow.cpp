// The count window and the difference window as a user drives them: from
// the main window's menu to the stored stocktake and the posted stock;
// refusals, parking, history and the prints.

#include "components/db/sqlvalues.h"
#include "components/report/gridreport.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "documents/stockposting.h"
#include "documents/stocktakeprint.h"
#include "services/failuretext.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/stocktake/stocktakefixture.h"
#include "tests/support/pgrelay.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace stocktaketest;

namespace {

// While it lives, previews are counted instead of shown.
class PreviewCounter {
public:
    PreviewCounter()
    {
        m_previous = report::SetPreviewHook([this](report::Report &r, bool) {
            ++count;
            r.Generate();
        });
    }
    ~PreviewCounter() { report::SetPreviewHook(std::move(m_previous)); }
    int count = 0;

private:
    report::PreviewHook m_previous;
};

const QString kSaved = QStringLiteral("盘点单据保存成功！");

// 保存 of the count window: the difference window it opens.
StocktakeDifferenceWindow *OpenDifferences(StocktakeWindow *w)
{
    Click(w, "Button_保存");
    auto *d = DifferenceWindow();
    EXPECT_TRUE(d);
    return d;
}

QStringList GridTitles(grid::FlexGrid *g)
{
    QStringList titles;
    for (int c = 0; c < g->Cols(); ++c)
        titles << g->TextMatrix(0, c);
    return titles;
}

QStringList HeaderTexts(report::Report &r)
{
    QStringList texts;
    for (const report::BoxModel &b : r.ReportHeader().boxes)
        texts << b.text;
    return texts;
}

// 仓库管理 › 仓库盘点 of the main window: the count window it opened, shown;
// null when none.
StocktakeWindow *OpenFromMenu(WarehouseMainWindow &main)
{
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/仓库盘点"));
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    menu->trigger();
    auto *w = qobject_cast<StocktakeWindow *>(ui::LoadedWindow(Q("StocktakeWindow")));
    if (w)
        w->show();
    return w;
}

} // namespace

TEST(StocktakeRoad, FromTheMenuToTheStoredStocktakeAndThePostedStock)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        WarehouseMainWindow main;
        StocktakeWindow *w = OpenFromMenu(main);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), Q("仓库盘点"));
        EXPECT_EQ(Control<QComboBox>(w, "Cb_公司")->currentData().toString(), Q("20001"));
        EXPECT_EQ(Control<QLineEdit>(w, "Edit_操作人员")->text(), Q("张三"));
        // The operator and the date show whole, however narrow the window.
        w->resize(300, 400);
        QCoreApplication::processEvents();
        for (const char *name : {"Edit_操作人员", "Edit_日期"}) {
            auto *box = Control<QLineEdit>(w, name);
            EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(box->text()) + 4) << name;
        }

        QueryWarehouse(w, kMain);
        ASSERT_EQ(w->QueriedWarehouseCode(), kMain);
        // B1 over by 2, B2 short by 1.5, 绿茶 counted as it stands ("6.0").
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("12")));
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B2"), "盘点数量", Q("2.5")));
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B2"), "摘要", Q("O'Brien 点的")));
        ASSERT_TRUE(Type(w, Q("13000011"), QString(), "盘点数量", Q("6.0")));

        auto *d = OpenDifferences(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), Q("盘盈盘亏信息总汇"));
        grid::FlexGrid *g = d->differenceGrid();
        ASSERT_EQ(g->Rows(), 3);
        EXPECT_EQ(GridTitles(g), (QStringList{Q("编号"), Q("名称"), Q("规格"), Q("单位"), Q("平均单价"), Q("盈亏金额"),
                                              Q("发票号"), Q("盈亏数量"), Q("摘要")}));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(d, "Button_保存");
        EXPECT_TRUE(d->number().isEmpty()) << "a successful save keeps no number";
        Fixture::Flush();

        const QStringList headers =
            f.Rows(Q("SELECT 编号, 经手人, 审核人, 仓库编号, 申请人, 备注, 现付金额, 记账, 单据类型, 状态, 方式 FROM 库单信息"));
        ASSERT_EQ(headers.size(), 1);
        const QString number = headers[0].section(Q("|"), 0, 0);
        EXPECT_TRUE(number.startsWith(Q("PDD") + QDate::currentDate().toString(Q("yyMMdd")))) << S(number);
        EXPECT_EQ(headers[0].section(Q("|"), 1), Q("1000002|1000002|80001|20001|仓库盘点|0|0|6|1|盘点"));
        EXPECT_EQ(f.Rows(Q("SELECT 店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 发票号 "
                           "FROM 库房明细 ORDER BY 发票号")),
                  (QStringList{Q("20001|80001|") + number + Q("|13000010|2|12|NULL|0|2|B1"),
                               Q("20001|80001|") + number + Q("|13000010|-1.5|13|O'Brien 点的|0|2|B2")}));
        EXPECT_EQ(f.Stock(), (QStringList{Q("20001|13000010|B1|12"), Q("20001|13000010|B2|2.5"),
                                          Q("20001|13000011||6"), Q("20001|13000012|Z|0"),
                                          Q("20002|13000010|B1|99")}));
        EXPECT_EQ(f.Rows(Q("SELECT 1 FROM 系统日志 WHERE 操作事件 = '保存盘点") + number + Q("'")).size(), 1);

        // The count window lists the stock as posted: a second 保存 finds
        // nothing to post.
        grid::FlexGrid *count = w->countGrid();
        EXPECT_EQ(count->TextMatrix(RowOf(count, Q("13000010"), Q("B1")), StocktakeColumn(*count, Q("数量"))), Q("12"));
        EXPECT_EQ(count->TextMatrix(RowOf(count, Q("13000010"), Q("B1")), StocktakeColumn(*count, Q("盘点数量"))), Q(""));
        d = OpenDifferences(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->differenceGrid()->Rows(), 1);
        f.boxes.ExpectMessage(Q("出错啦，单据信息不全，请重试或者管理员联系！"), ui::Answer::OK);
        Click(d, "Button_保存");
        Click(d, "Button_取消");
        Fixture::Flush();
        EXPECT_EQ(f.Count("库单信息"), 1);
    }
}

TEST(StocktakeRoad, WithoutPermission36NothingOpens)
{
    Fixture f(db::Dialect::SQLite, Q("55"));
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow main;
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/仓库盘点"));
    ASSERT_NE(menu, nullptr);
    f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
    menu->trigger();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("StocktakeWindow")));
}

// Another workstation issues stock of counted batches between the query and
// the save: the question names each changed batch with its quantity then
// and now, a declined save writes nothing and keeps the number, and the save
// brings every counted batch to its count - also one that showed no
// difference at the query.
TEST(StocktakeSave, BatchesMovedSinceTheQueryAreNamedAndEndAtTheirCount)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        StocktakeWindow *w = f.Open();
        ASSERT_TRUE(w);
        QueryWarehouse(w, kMain);
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("11")));
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B2"), "盘点数量", Q("1")));
        ASSERT_TRUE(Type(w, Q("13000011"), QString(), "盘点数量", Q("6")));
        auto *d = OpenDifferences(w);
        ASSERT_TRUE(d);
        // The list shows the differences of the query.
        ASSERT_EQ(d->differences().size(), 2u);
        EXPECT_EQ(d->differences()[0].difference + Q("|") + d->differences()[1].difference, Q("1|-3"));

        // Meanwhile the second workstation issues 3.5 of B2 and 2 of 绿茶.
        std::unique_ptr<db::Connection> other = f.t.openSecond();
        ASSERT_TRUE(other);
        ASSERT_EQ(UpdateStock(*other, Q("OUT"), Q("20001"), kMain, Q("13000010"), Q("B2"), Q("3.5"), Q("13")),
                  StockPosted);
        ASSERT_EQ(UpdateStock(*other, Q("OUT"), Q("20001"), kMain, Q("13000011"), Q(""), Q("2"), Q("8")),
                  StockPosted);

        const auto questionLines = [&f] {
            const ui::RecordedMessage *m = f.boxes.LastMessage();
            if (!m)
                return QStringList();
            EXPECT_EQ(m->request.icon, ui::Icon::Question);
            QStringList lines = m->request.text.split(Q("\r\n"));
            std::sort(lines.begin() + 1, lines.end() - 1); // the changed lines in grid order
            return lines;
        };
        const QStringList question{Q("以下物品的库存在查询之后已有变动，保存时将按盘点数量调整："),
                                   Q("红茶(B2)：查询时4，现在0.5"), Q("绿茶：查询时6，现在4"),
                                   Q("请确认本次盘点是否正确,继续请点击是。")};
        f.boxes.ExpectMessage(ui::Answer::No);
        Click(d, "Button_保存");
        EXPECT_EQ(questionLines(), question);
        const QString kept = d->number();
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_EQ(f.Count("库单信息"), 0);
        EXPECT_EQ(f.Count("库房明细"), 0);
        EXPECT_EQ(f.Stock().mid(0, 3), (QStringList{Q("20001|13000010|B1|10"), Q("20001|13000010|B2|0.5"),
                                                    Q("20001|13000011||4")}));

        // Saved with the kept number: count minus the stock at the save.
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(d, "Button_保存");
        Fixture::Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 库单信息")), QStringList{kept});
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 发票号, 数量 FROM 库房明细 ORDER BY 商品编号, 发票号")),
                  (QStringList{Q("13000010|B1|1"), Q("13000010|B2|0.5"), Q("13000011|NULL|2")}));
        EXPECT_EQ(f.Stock().mid(0, 3), (QStringList{Q("20001|13000010|B1|11"), Q("20001|13000010|B2|1"),
                                                    Q("20001|13000011||6")}));
    }
}

namespace {

// A stocktake of the main warehouse saved on the test server through a
// relay: 红茶 B1 (10) counted 12 and B2 (4) counted 2.5, the difference
// window open on it.
struct ServerCount {
    Fixture f{db::Dialect::PostgreSQL};
    std::unique_ptr<testsupport::PgRelay> relay;
    QPointer<StocktakeDifferenceWindow> d;

    ServerCount()
    {
        if (!f.ok())
            return;
        relay = std::make_unique<testsupport::PgRelay>(f.t.target());
        if (!relay->ok() || !MainConnection.OpenTarget(relay->Through(f.t.target())))
            return;
        StocktakeWindow *w = f.Open();
        if (!w)
            return;
        QueryWarehouse(w, kMain);
        if (Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("12")) && Type(w, Q("13000010"), Q("B2"), "盘点数量", Q("2.5")))
            d = OpenDifferences(w);
    }
    bool ok() const { return !d.isNull(); }

    // What is stored, read on a connection of its own (the program's may be
    // out of reach): the stocktakes, their lines, and B1 and B2.
    QStringList Documents() { return testsupport::QueryRows(f.c(), Q("SELECT 编号 FROM 库单信息")); }
    QStringList Lines()
    {
        return testsupport::QueryRows(f.c(), Q("SELECT 单据编号, 发票号, 数量 FROM 库房明细 ORDER BY 发票号"));
    }
    QStringList Batches()
    {
        return testsupport::QueryRows(f.c(), Q("SELECT 发票号, 数量 FROM 库存信息 WHERE 公司编号 = '20001' "
                                               "AND 商品编号 = '13000010' ORDER BY 发票号"));
    }
    // The count stored as `number`, each batch moved once; or nothing.
    void ExpectStored(const QString &number)
    {
        EXPECT_EQ(Documents(), QStringList{number});
        EXPECT_EQ(Lines(), (QStringList{number + Q("|B1|2"), number + Q("|B2|-1.5")}));
        EXPECT_EQ(Batches(), (QStringList{Q("B1|12"), Q("B2|2.5")}));
    }
    void ExpectNothingStored()
    {
        EXPECT_EQ(Documents(), QStringList{});
        EXPECT_EQ(Lines(), QStringList{});
        EXPECT_EQ(Batches(), (QStringList{Q("B1|10"), Q("B2|4")}));
    }
    // 保存 again in the window that stayed: stored once, with its number.
    void SaveAgainStoresItOnce()
    {
        ASSERT_TRUE(d);
        const QString number = d->number();
        f.boxes.ExpectMessage(Q("请确认本次盘点是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(d, "Button_保存");
        Fixture::Flush();
        EXPECT_FALSE(d) << "the window closes once saved";
        ExpectStored(number);
    }
};

} // namespace

// The connection is cut while a stocktake is saved. Cut at its header, the
// save says that nothing was stored, with the server's reason, and the
// difference window stays for the next 保存, which stores it once. Cut once
// its COMMIT has gone out, in each way of testsupport::LostWay, the user is
// told what is stored: saved (the window closes); not saved (nothing
// stored; 保存 again stores it once, with the number kept); not known,
// naming the stocktake's number (it is in fact stored, and 保存 again posts
// nothing more). A known outcome is told once the workstation's old
// session, which the server kept, is gone; no other session is ended.
TEST(StocktakeSave, SaveCutOffSaysWhatIsStored)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    const QString failed = Q("保存库单信息出错！\r\n");
    const QString reason = Q("server closed the connection unexpectedly");
    {
        SCOPED_TRACE("cut at the header");
        ServerCount s;
        ASSERT_TRUE(s.ok()) << s.f.error();
        s.relay->CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, Q("仓库盘点").toUtf8());
        s.f.boxes.ExpectMessage(ui::Answer::Yes);
        s.f.boxes.ExpectMessage(ui::Answer::OK);
        Click(s.d, "Button_保存");
        Fixture::Flush();
        EXPECT_TRUE(s.relay->CutDone());
        const QString said = s.f.boxes.LastMessageText();
        EXPECT_TRUE(said.startsWith(failed + LostSessionLine() + Q("\r\n"))) << S(said);
        EXPECT_TRUE(said.contains(reason)) << S(said);
        s.ExpectNothingStored();
        ASSERT_EQ(DifferenceWindow(), s.d.data());
        EXPECT_FALSE(s.d->number().isEmpty());
        s.SaveAgainStoresItOnce();
    }
    for (const LostWay way : testsupport::kLostWays) {
        SCOPED_TRACE(testsupport::LostWayName(way));
        ServerCount s;
        ASSERT_TRUE(s.ok()) << s.f.error();
        const testsupport::ServerSession workstation = testsupport::SessionOf(MainConnection);
        const testsupport::ServerSession other = testsupport::SessionOf(s.f.c());
        bool stored = false;
        {
            const testsupport::LostWayScope lost(*s.relay, way);
            stored = lost.Stored();
            s.f.boxes.ExpectMessage(ui::Answer::Yes);
            s.f.boxes.ExpectMessage(ui::Answer::OK);
            Click(s.d, "Button_保存");
            Fixture::Flush();
            EXPECT_TRUE(s.relay->CutDone());
            const QString said = s.f.boxes.LastMessageText();
            if (!lost.Unknown())
                EXPECT_FALSE(testsupport::SessionRuns(s.f.c(), workstation)) << "the old session is gone";
            EXPECT_EQ(testsupport::SessionOf(s.f.c()).start, other.start) << "no other session is ended";
            if (lost.Succeeds()) {
                EXPECT_EQ(said, kSaved);
                EXPECT_FALSE(s.d) << "the window closes once saved";
                ASSERT_EQ(s.Documents().size(), 1);
                s.ExpectStored(s.Documents().front());
                continue;
            }
            ASSERT_TRUE(s.d) << "the window stays";
            const QString number = s.d->number();
            EXPECT_FALSE(number.isEmpty()) << "the number is kept for the next 保存";
            const QString line = lost.Unknown() ? UnknownOutcomeText(WriteAction{WriteKind::DocumentSave, number}, QString()) : LostSessionLine();
            EXPECT_TRUE(said.startsWith(failed + line + Q("\r\n"))) << S(said);
            EXPECT_TRUE(said.contains(reason)) << S(said);
            if (lost.Stored())
                s.ExpectStored(number);
            else
                s.ExpectNothingStored();
        }
        if (!stored) {
            s.SaveAgainStoresItOnce();
            continue;
        }
        // Not known, in fact stored: 保存 again finds the batches at their
        // counts and posts nothing.
        const QString number = s.d->number();
        s.f.boxes.ExpectMessage(StocktakeNothingToPostText(), ui::Answer::OK);
        Click(s.d, "Button_保存");
        s.ExpectStored(number);
    }
}

// A parked count is saved once: the save consumes the park, the save of a
// second window that had loaded it before posts nothing and says why, and a
// list shown before the save no longer loads it. A declined save keeps it.
TEST(StocktakeRoad, AParkedCountIsSavedOnce)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        WarehouseMainWindow main;
        const auto loadPark = [](StocktakeWindow *w) {
            Tick(w, "Chk_暂存", true);
            auto *list = Control<QComboBox>(w, "Cb_临时盘点");
            ASSERT_EQ(list->count(), 1);
            list->setCurrentIndex(0);
            ASSERT_EQ(w->QueriedWarehouseCode(), kMain);
        };

        // Stock 10, counted 8, parked.
        StocktakeWindow *w = OpenFromMenu(main);
        ASSERT_TRUE(w);
        QueryWarehouse(w, kMain);
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("8")));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("临时盘点单保存成功！"), ui::Answer::OK);
        Click(w, "Button_打印历史");
        Fixture::Flush();
        const QStringList parks = f.Rows(Q("SELECT 编号 FROM 临时盘点单据"));
        ASSERT_EQ(parks.size(), 1);
        const QString park = parks[0];

        // Loaded from the menu's window, and in a second window.
        w = OpenFromMenu(main);
        ASSERT_TRUE(w);
        loadPark(w);
        StocktakeWindow second;
        second.show();
        loadPark(&second);

        auto *d = OpenDifferences(w);
        ASSERT_TRUE(d);
        f.boxes.ExpectMessage(Q("请确认本次盘点是否正确,继续请点击是。"), ui::Answer::No);
        Click(d, "Button_保存");
        EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 临时盘点单据")), QStringList{park});
        EXPECT_EQ(f.Count("库单信息"), 0);

        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(d, "Button_保存");
        Fixture::Flush();
        EXPECT_EQ(f.Stock().first(), Q("20001|13000010|B1|8"));
        EXPECT_EQ(f.Count("临时盘点单据") + f.Count("临时盘点明细"), 0);
        EXPECT_EQ(Control<QComboBox>(w, "Cb_临时盘点")->count(), 0);

        // The second window's save of the same park.
        d = OpenDifferences(&second);
        ASSERT_TRUE(d);
        f.boxes.ExpectMessage(ParkedStocktakeSavedText(park), ui::Answer::OK);
        Click(d, "Button_保存");
        Click(d, "Button_取消");
        Fixture::Flush();
        EXPECT_EQ(f.Stock().first(), Q("20001|13000010|B1|8"));
        EXPECT_EQ(f.Count("库单信息"), 1);
        EXPECT_EQ(f.Count("库房明细"), 1);

        // Its list still names the park; choosing it says it is gone.
        auto *list = Control<QComboBox>(&second, "Cb_临时盘点");
        ASSERT_EQ(list->count(), 1);
        list->setCurrentIndex(-1);
        f.boxes.ExpectMessage(ParkedStocktakeGoneText(park), ui::Answer::OK);
        list->setCurrentIndex(0);
    }
}

TEST(StocktakeRefusals, MergedUnrestrictedOrWithoutCompanyWriteNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        StocktakeWindow *w = f.Open();
        ASSERT_TRUE(w);
        const QString noPlace = Q("未指定公司或仓库，不能保存！");
        const QString merged = Q("合并显示的盘点不能保存，请取消合并后重新查询！");

        // Merged: viewable, but neither saved nor parked.
        QueryWarehouse(w, kMain, false, true);
        ASSERT_TRUE(Type(w, Q("13000010"), QString(), "盘点数量", Q("20")));
        f.boxes.ExpectMessage(merged, ui::Answer::OK);
        Click(w, "Button_保存");
        EXPECT_FALSE(DifferenceWindow());
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(merged, ui::Answer::OK);
        Click(w, "Button_打印历史");

        // Not restricted to a warehouse: listed, but not typed or saved.
        Tick(w, "Chk_合并", false);
        Tick(w, "Chk_按仓库", false);
        Click(w, "Button_查询");
        EXPECT_EQ(w->QueriedWarehouseCode(), Q("-1"));
        EXPECT_GT(w->countGrid()->Rows(), 1);
        f.boxes.ExpectMessage(Q("未指定仓库，不能盘点。如需盘点，请选定仓库查询后才能盘点！！"), ui::Answer::OK);
        EXPECT_FALSE(Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("1")));
        f.boxes.ExpectMessage(noPlace, ui::Answer::OK);
        Click(w, "Button_保存");

        // No company chosen.
        QueryWarehouse(w, kMain);
        Control<QComboBox>(w, "Cb_公司")->setCurrentIndex(-1);
        f.boxes.ExpectMessage(noPlace, ui::Answer::OK);
        Click(w, "Button_保存");
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(noPlace, ui::Answer::OK);
        Click(w, "Button_打印历史");
        EXPECT_FALSE(DifferenceWindow());
        EXPECT_EQ(f.Count("库单信息") + f.Count("临时盘点单据") + f.Count("临时盘点明细"), 0);
    }
}

TEST(StocktakeCells, RefusedNumbersBringTheOldTextBack)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    StocktakeWindow *w = f.Open();
    ASSERT_TRUE(w);
    QueryWarehouse(w, kMain, true);
    grid::FlexGrid *g = w->countGrid();
    const int row = RowOf(g, Q("13000010"), Q("B1"));
    const int counted = StocktakeColumn(*g, Q("盘点数量"));
    ASSERT_TRUE(g->EditCell(row, counted, Q("7")));
    for (const char *bad : {"1O", "-1"}) {
        f.boxes.ExpectMessage(Q("盘点数量必须是不小于0的数字！"), ui::Answer::OK);
        g->EditCell(row, counted, Q(bad));
        EXPECT_EQ(g->TextMatrix(row, counted), Q("7")) << bad;
    }
    // A price typed for goods without stock in a full count; refused for a recorded batch.
    ASSERT_TRUE(Type(w, Q("13000013"), QString(), "平均单价", Q("30")));
    f.boxes.ExpectMessage(Q("请不要修改已经记录的物品的平均单价，以免数据出现混乱！！"), ui::Answer::OK);
    EXPECT_FALSE(Type(w, Q("13000010"), Q("B1"), "平均单价", Q("1")));
    EXPECT_FALSE(Type(w, Q("13000010"), Q("B1"), "数量", Q("1"))); // silently

    // A letter jumps to the next goods by its initials: "b" finds 饼干.
    g->Row(1);
    int key = 'b';
    w->JumpToGoodsByInitial(key);
    EXPECT_EQ(g->TextMatrix(g->Row(), StocktakeColumn(*g, Q("物品名称"))), Q("饼干"));
    EXPECT_EQ(key, int('b'));
}

TEST(StocktakeParking, ARoundTripKeepsEveryTypedCell)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        StocktakeWindow *w = f.Open();
        ASSERT_TRUE(w);
        QueryWarehouse(w, kMain);
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("9")));
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B1"), "摘要", Q("O'Brien")));
        ASSERT_TRUE(Type(w, Q("13000011"), QString(), "摘要", Q("未点")));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("临时盘点单保存成功！"), ui::Answer::OK);
        Click(w, "Button_打印历史");
        Fixture::Flush();
        EXPECT_FALSE(ui::IsWindowLoaded(Q("StocktakeWindow")));
        const QStringList parked = f.Rows(Q("SELECT 编号, 公司编号, 仓库编号 FROM 临时盘点单据"));
        ASSERT_EQ(parked.size(), 1);
        const QString number = parked[0].section(Q("|"), 0, 0);
        EXPECT_EQ(parked[0].section(Q("|"), 1), Q("20001|80001"));
        EXPECT_EQ(f.Rows(Q("SELECT 物品编号, 数量, 平均单价, 成本, 发票号, 盘点数量, 摘要 FROM 临时盘点明细 "
                           "ORDER BY 物品编号, 发票号")),
                  (QStringList{Q("13000010|10|12|120|B1|9|O'Brien"), Q("13000010|4|13|52|B2|NULL|NULL"),
                               Q("13000011|6|8|48|NULL|NULL|未点")}));

        // Reloaded in a new window: every typed cell is back, and saving it
        // posts the parked count.
        w = f.Open();
        ASSERT_TRUE(w);
        Tick(w, "Chk_暂存", true);
        auto *list = Control<QComboBox>(w, "Cb_临时盘点");
        ASSERT_EQ(list->count(), 1);
        list->setCurrentIndex(0);
        EXPECT_EQ(w->QueriedWarehouseCode(), kMain);
        grid::FlexGrid *g = w->countGrid();
        ASSERT_EQ(g->Rows(), 4);
        const int b1 = RowOf(g, Q("13000010"), Q("B1"));
        EXPECT_EQ(g->TextMatrix(b1, StocktakeColumn(*g, Q("盘点数量"))), Q("9"));
        EXPECT_EQ(g->TextMatrix(b1, StocktakeColumn(*g, Q("摘要"))), Q("O'Brien"));
        EXPECT_EQ(g->TextMatrix(RowOf(g, Q("13000011"), QString()), StocktakeColumn(*g, Q("摘要"))), Q("未点"));
        auto *d = OpenDifferences(w);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->differences().size(), 1u);
        EXPECT_EQ(d->differences()[0].remark, Q("O'Brien"));
        Click(d, "Button_取消");
        Fixture::Flush();
        EXPECT_EQ(number.left(3), Q("PDD"));
    }
}

TEST(StocktakeParking, ListsTheNewest13AndTakesOnlyTheTickedSubtree)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    for (int i = 1; i <= 15; ++i)
        Exec(f.c(), Q("INSERT INTO 临时盘点单据 (编号, 公司编号, 仓库编号) VALUES (?, '20001', '80001')"),
             {Q("PDD%1").arg(i, 3, 10, QLatin1Char('0'))});
    StocktakeWindow *w = f.Open();
    ASSERT_TRUE(w);
    Tick(w, "Chk_暂存", true);
    auto *list = Control<QComboBox>(w, "Cb_临时盘点");
    ASSERT_EQ(list->count(), 13);
    EXPECT_EQ(list->itemText(0), Q("PDD015"));
    EXPECT_EQ(list->itemText(12), Q("PDD003"));

    // 绿茶类 is the last child of 茶叶: with 子类 it takes itself only, not 饼干类.
    Tick(w, "Chk_分类", true);
    Tick(w, "Chk_子类", true);
    QTreeWidget *tree = w->categoryTree();
    const QList<QTreeWidgetItem *> found = tree->findItems(Q("绿茶类"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    found[0]->setCheckState(0, Qt::Checked);
    QString names;
    EXPECT_EQ(w->CollectCheckedCategories(&names), QStringList{Q("13000004")});
    // 茶叶 ticked with 子类 takes its subtree (the box ticks its children too).
    tree->findItems(Q("茶叶"), Qt::MatchExactly | Qt::MatchRecursive)[0]->setCheckState(0, Qt::Checked);
    EXPECT_EQ(w->CollectCheckedCategories(&names), (QStringList{Q("13000001"), Q("13000002"), Q("13000004")}));
    Click(w, "Button_确认");
    EXPECT_EQ(Control<QLineEdit>(w, "Edit_分类")->text(), Q("茶叶,红茶类,绿茶类"));
    Tick(w, "Chk_按仓库", true);
    Choose(w, "Cb_仓库", kMain);
    Click(w, "Button_查询");
    grid::FlexGrid *g = w->countGrid();
    EXPECT_GE(RowOf(g, Q("13000011")), 1);
    EXPECT_EQ(RowOf(g, Q("13000012"), Q("Z")), -1);
}

TEST(StocktakePrints, SheetSummaryAndHistory)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        PreviewCounter previews;
        StocktakeWindow *w = f.Open();
        ASSERT_TRUE(w);
        QueryWarehouse(w, kMain);
        const QString today = Q("制作日期:") + QDate::currentDate().toString(Q("yyyy-MM-dd"));

        // The counting sheet: every grid column a field, every row a record.
        {
            report::Report &r = BuildStocktakeGridReport(*w->countGrid(), Q("库存盘点一览表"), Q("主仓"));
            ASSERT_TRUE(r.Generate());
            EXPECT_EQ(r.Title(), Q("盘点表"));
            QStringList fields;
            for (int i = 0; i < r.DetailGrid().Recordset().FieldCount(); ++i)
                fields << r.DetailGrid().Recordset().FieldName(i);
            EXPECT_EQ(fields, GridTitles(w->countGrid()));
            EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), w->countGrid()->Rows() - 1);
            EXPECT_EQ(HeaderTexts(r), (QStringList{Q("库存盘点一览表"), Q("制表人:张三"), Q("盘点仓库:主仓"), today}));
            report::ReleaseSharedGridSource();
        }
        Click(w, "Button_打印");
        EXPECT_EQ(previews.count, 1);

        // The summary shows the warehouse code.
        ASSERT_TRUE(Type(w, Q("13000010"), Q("B1"), "盘点数量", Q("8")));
        auto *d = OpenDifferences(w);
        ASSERT_TRUE(d);
        Click(d, "Button_打印");
        EXPECT_EQ(previews.count, 2);
        {
            report::Report &r = BuildStocktakeGridReport(*d->differenceGrid(), Q("库存盘点总汇表"), kMain);
            ASSERT_TRUE(r.Generate());
            EXPECT_EQ(HeaderTexts(r)[2], Q("盘点仓库:80001"));
            EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), 1);
            report::ReleaseSharedGridSource();
        }
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(d, "Button_保存");
        Fixture::Flush();
        const QString number = f.Rows(Q("SELECT 编号 FROM 库单信息"))[0];

        // The history: nothing chosen, then the stocktake just saved, also
        // after its goods were deleted.
        Tick(w, "Chk_历史", true);
        f.boxes.ExpectMessage(Q("请先选择要打印的历史盘点单据！"), ui::Answer::OK);
        Click(w, "图形按钮1");
        auto *history = Control<QComboBox>(w, "Cb_历史盘点");
        ASSERT_EQ(history->count(), 1);
        EXPECT_EQ(history->itemText(0), QDate::currentDate().toString(Q("yyyy-MM-dd")) + Q("(") + number + Q(")"));
        history->setCurrentIndex(0);
        Click(w, "图形按钮1");
        EXPECT_EQ(previews.count, 3);
        EXPECT_EQ(f.Rows(Q("SELECT 1 FROM 系统日志 WHERE 操作事件 = '打印已存盘点单:") + number + Q("'")).size(), 1);

        Exec(f.c(), Q("DELETE FROM 商品信息 WHERE 编号 = '13000010'"));
        report::Report &r = BuildStocktakeHistoryReport(number);
        ASSERT_TRUE(r.Generate());
        EXPECT_EQ(r.Title(), Q("历史盘点表"));
        ASSERT_EQ(r.DetailGrid().Recordset().RecordCount(), 1);
        const report::ReportRecordset &rs = r.DetailGrid().Recordset();
        EXPECT_EQ(rs.Value(0, rs.FieldIndex(Q("编号"))), Q("13000010"));
        EXPECT_EQ(db::ToNumber(rs.Value(0, rs.FieldIndex(Q("盈亏数量")))), -2.0);
        bool warehouseShown = false;
        for (const report::LaidOutPage &page : r.Pages())
            for (const auto &item : page.items)
                warehouseShown = warehouseShown || item.text == Q("盘点仓库:主仓");
        EXPECT_TRUE(warehouseShown);
        EXPECT_TRUE(ViewStocktake(number));
        EXPECT_EQ(previews.count, 4);
    }
    EXPECT_EQ(StocktakeHistoryNumber(Q("2024-01-05(PDD240105001)")), Q("PDD240105001"));
}
