// The posting of a saved document: the one posting order, two workstations
// saving documents over the same batches in opposite grid order, a
// transaction conflict run once more, and the provider's text after a
// failed save.

#include "components/db/command.h"
#include "components/db/sqlvalues.h"
#include "database/postingorder.h"
#include "database/procedures.h"
#include "database/stockprocedure.h"
#include "documents/entrysave.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <atomic>
#include <barrier>
#include <thread>

using namespace entrytest;

namespace {

const QString kServerTime = QStringLiteral("2024-03-01 10:00:00");

// A stock-out draft of the fixture's window (主仓, partner, method) with
// the given lines of 红茶 (13000010): batch and quantity per line.
EntryDraft StockOutDraft(EntryFixture &f, const QString &number,
                         const std::vector<std::pair<QString, QString>> &lines)
{
    EntryWindow *w = f.OpenOut();
    EXPECT_TRUE(w);
    if (!w)
        return {};
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_方式", kMethodOut);
    w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
    EntryDraft draft = w->ReadDraft();
    w->close();
    f.Flush();
    draft.number = number;
    EntryLine model = draft.lines.front();
    draft.lines.clear();
    for (const auto &[batch, quantity] : lines) {
        EntryLine line = model;
        line.row = int(draft.lines.size()) + 1;
        line.batch = batch;
        line.quantity = quantity;
        draft.lines.push_back(line);
    }
    draft.gridRows = {int(draft.lines.size())};
    return draft;
}

} // namespace

// Orders of a document's lines: the lines by their keys, the positions the
// order gives.
struct OrderCase {
    const char *name;
    std::vector<database::PostingKey> lines;
    std::vector<std::size_t> order;
};

// The posting order: goods, then warehouse, then batch; equal keys keep
// their plan order (the sending line before its receiving line). Texts
// compare by code unit, so "B10" comes before "B2" on every workstation.
// The take-back order: the lines of one stock row last first; the rows keep
// the posting order, and so do the rows of one goods, warehouse and batch in
// two companies (in the order the posting first touched them).
TEST(PostingOrder, PostingAndTakeBackOrders)
{
    const OrderCase posting[] = {
        {"grid order reversed", {{"13000010", "80001", "B2", ""}, {"13000010", "80001", "B1", ""}}, {1, 0}},
        {"goods before warehouse",
         {{"13000011", "80001", "", ""}, {"13000010", "80002", "", ""}, {"13000010", "80001", "Z", ""}},
         {2, 1, 0}},
        {"text order of batches", {{"G", "W", "B2", ""}, {"G", "W", "B10", ""}, {"G", "W", "", ""}}, {2, 1, 0}},
        {"equal keys keep plan order",
         {{"G", "W", "B", ""}, {"A", "W", "B", ""}, {"G", "W", "B", ""}, {"G", "W", "B", ""}},
         {1, 0, 2, 3}},
        {"no lines", {}, {}},
    };
    const OrderCase takeBack[] = {
        {"one batch: last first", {{"G", "W", "B", ""}, {"G", "W", "B", ""}, {"G", "W", "B", ""}}, {2, 1, 0}},
        {"batches in the posting order, each last first",
         {{"G", "W", "B2", ""}, {"G", "W", "B1", ""}, {"G", "W", "B2", ""}, {"A", "W", "B2", ""}},
         {3, 1, 2, 0}},
        {"two companies: the rows as the posting met them",
         {{"G", "W", "B", "20002"}, {"G", "W", "B", "20001"}, {"G", "W", "B", "20002"}, {"G", "W", "B", "20001"}},
         {2, 0, 3, 1}},
        {"no lines", {}, {}},
    };
    for (const OrderCase &c : posting) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(database::PostingOrder(c.lines), c.order);
    }
    for (const OrderCase &c : takeBack) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(database::TakeBackOrder(c.lines), c.order);
    }
}

// Two workstations save stock-outs over the same two batches, one in grid
// order B1, B2 and the other B2, B1, at the same moment, 50 times: every
// save succeeds (no deadlock reaches a user) and the stock equals the lines.
TEST(EntrySave, OppositeBatchOrdersSavedAtOnceAllSucceed)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 库存信息 SET 数量 = 1000 WHERE 商品编号 = '13000010'"));
        constexpr int kRounds = 50;
        std::vector<EntryDraft> drafts[2];
        for (int r = 0; r < kRounds; ++r) {
            drafts[0].push_back(StockOutDraft(f, Q("CKA%1").arg(r, 3, 10, QLatin1Char('0')),
                                              {{Q("B1"), Q("1")}, {Q("B2"), Q("2")}}));
            drafts[1].push_back(StockOutDraft(f, Q("CKB%1").arg(r, 3, 10, QLatin1Char('0')),
                                              {{Q("B2"), Q("3")}, {Q("B1"), Q("4")}}));
        }

        const db::ConnectionTarget target = f.t.target();
        std::barrier round(2);
        std::atomic<int> failures{0};
        std::vector<QString> texts[2];
        auto workstation = [&](int index) {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            for (int r = 0; r < kRounds; ++r) {
                round.arrive_and_wait();
                if (!open) {
                    ++failures;
                    continue;
                }
                const EntryWriteResult result =
                    WriteEntryDocument(c, StockOutKind(), drafts[index][size_t(r)], kServerTime, EntryFlow{});
                if (!result.ok()) {
                    ++failures;
                    texts[index].push_back(result.text);
                }
            }
            c.Close();
        };
        std::thread one(workstation, 0), two(workstation, 1);
        one.join();
        two.join();

        EXPECT_EQ(failures.load(), 0) << S(texts[0].empty() ? (texts[1].empty() ? QString() : texts[1].front())
                                                              : texts[0].front());
        EXPECT_EQ(f.Documents(), 2 * kRounds);
        // B1: 1000 − 50 × (1 + 4); B2: 1000 − 50 × (2 + 3); the lines say the same.
        EXPECT_EQ(f.Rows(Q("SELECT 发票号, 数量 FROM 库存信息 WHERE 商品编号 = '13000010' ORDER BY 发票号")),
                  (QStringList{Q("B1|750"), Q("B2|750")}));
        EXPECT_EQ(f.Rows(Q("SELECT 发票号, SUM(数量) FROM 库房明细 GROUP BY 发票号 ORDER BY 发票号")),
                  (QStringList{Q("B1|-250"), Q("B2|-250")}));
    }
}

// The save stores its lines in grid order and posts them in the posting
// order.
TEST(EntrySave, LinesStoredInGridOrderPostedInPostingOrder)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    QStringList posted;
    db::RegisterProcedure(Q("更新库存"), [&posted](db::ProcedureCall &call) {
        posted << call.Text(5);
        call.SetReturn(0);
        return true;
    });
    const EntryDraft draft = StockOutDraft(f, Q("CK001"), {{Q("B2"), Q("1")}, {Q("B1"), Q("2")}, {Q(""), Q("3")}});
    const EntryWriteResult result = WriteEntryDocument(StockOutKind(), draft, kServerTime, EntryFlow{});
    RegisterDatabaseProcedures();
    ASSERT_TRUE(result.ok()) << S(result.text);
    EXPECT_EQ(posted, (QStringList{Q(""), Q("B1"), Q("B2")}));
    EXPECT_EQ(f.Rows(Q("SELECT 发票号 FROM 库房明细 ORDER BY ID")), (QStringList{Q("B2"), Q("B1"), Q("NULL")}));
}

// The lines' INSERT is built with its empty values written as NULL, so the
// empty-value rule has nothing left to change in it; quotes and ",," inside
// a value stay whole, and the rows come back as typed.
TEST(EntrySave, TheLinesStatementCarriesItsEmptyValuesAsNull)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryDraft draft = StockOutDraft(f, Q("CK002"), {{Q(""), Q("1")}, {Q("B,,1"), Q("2")}, {Q("O'Brien"), Q("3")}});
    draft.lines[0].remark = QString();
    draft.lines[1].remark = Q("''");
    draft.lines[2].remark = Q(" ");
    const std::vector<PlannedLine> plan = PlanEntryLines(StockOutKind(), draft);
    std::vector<const PlannedLine *> lines;
    for (const PlannedLine &line : plan)
        lines.push_back(&line);
    const QString sql = EntryLinesStatement(StockOutKind(), draft, lines, Q("20001"), kServerTime);
    EXPECT_EQ(db::NullifyEmptySqlValues(sql), sql);

    ASSERT_TRUE(f.t.connection().Execute(Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                                           "VALUES ('CK002', '1000001', '80001', '2024-03-01', '2024-03-01', 2, 0)")));
    ASSERT_TRUE(f.t.connection().Execute(sql)) << S(f.t.connection().ErrorDescription());
    EXPECT_EQ(f.Rows(Q("SELECT 发票号, 摘要 FROM 库房明细 WHERE 单据编号 = 'CK002' ORDER BY ID")),
              (QStringList{Q("NULL|NULL"), Q("B,,1|''"), Q("O'Brien| ")}));
}

// A deadlock reported by the server runs the whole save once more; a
// second one is shown with the Part's text followed by the server's.
TEST(EntrySave, ConflictIsRunOnceMoreThenShownWithTheProvidersText)
{
    for (const db::Dialect dialect : testsupport::Backends()) {
        if (dialect != db::Dialect::PostgreSQL)
            continue;
        for (const int conflicts : {1, 2}) {
            SCOPED_TRACE(conflicts);
            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            const QStringList stock = f.Stock();
            int calls = 0;
            db::RegisterProcedure(Q("更新库存"), [&calls, conflicts](db::ProcedureCall &call) {
                if (++calls == conflicts)
                    database::RegisterStockProcedures(); // the next call posts for real
                call.connection.ExecNative(
                    Q("DO $$ BEGIN RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END $$"));
                return false;
            });
            EntryWindow *w = f.OpenOut();
            ASSERT_TRUE(w);
            Choose(w, "CB_仓库", kMain);
            Choose(w, "CB_方式", kMethodOut);
            w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
            w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
            ASSERT_TRUE(EditCell(w, 1, "数量", Q("3")));
            f.boxes.ExpectMessage(Q("请确认本次出库明细是否正确,继续请点击是。"), ui::Answer::Yes);
            if (conflicts == 1) {
                f.boxes.ExpectMessage(Q("出库单据保存成功！"), ui::Answer::OK);
                EXPECT_TRUE(w->SaveDocument());
                EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000010' AND 发票号 = 'B1'")),
                          QStringList{Q("7")});
                EXPECT_EQ(f.Lines(), 1);
            } else {
                f.boxes.ExpectMessage(ui::Answer::OK);
                EXPECT_FALSE(w->SaveDocument());
                const QString text = f.boxes.LastMessageText();
                EXPECT_TRUE(text.startsWith(Q("更新物品库存信息出错:'红茶\r\n"))) << S(text);
                EXPECT_TRUE(text.contains(Q("deadlock detected"))) << S(text);
                EXPECT_EQ(f.Stock(), stock);
                EXPECT_EQ(f.Documents(), 0);
            }
            RegisterDatabaseProcedures();
        }
    }
}

// The save's own check on both backends alike, for lines that bypassed the
// cells: beyond the bound, a quantity not above 0 (or none) or a negative
// price is refused with the cell's message, a quantity that is no number
// with the line's failure; 0.00005 is stored and posted as 0.0001.
TEST(EntrySave, BoundsAreTheSameOnBothBackends)
{
    struct Case {
        const char *quantity;
        const char *price;
        const char *refusal; // nullptr: saved
    };
    const Case cases[] = {
        {"1e15", "12", "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"99999999999999999", "12", "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"1234567890123.4567", "1", "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"99999999999.9999", "2", "金额不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"1", "1e15", "单价不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"1", "abc", "单价必须是不小于0的数字！"},
        {"1", "-1", "单价必须是不小于0的数字！"},
        {"-1", "12", "数量必须是大于0的数字！"},
        {"", "12", "数量必须是大于0的数字！"},
        {"x", "12", "保存出库商品信息'红茶'出错！"},
        {"0.00005", "12", nullptr},
    };
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QStringList stock = f.Stock();
        int number = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.quantity) + " @ " + c.price);
            EntryDraft draft = StockOutDraft(f, Q("CK%1").arg(++number), {{Q("B1"), Q(c.quantity)}});
            draft.lines.front().price = Q(c.price);
            const EntryWriteResult result = WriteEntryDocument(StockOutKind(), draft, kServerTime, EntryFlow{});
            if (c.refusal) {
                EXPECT_FALSE(result.ok());
                EXPECT_EQ(result.text, Q(c.refusal));
                EXPECT_EQ(f.Stock(), stock);
                EXPECT_EQ(f.Documents(), 0);
            } else {
                EXPECT_TRUE(result.ok()) << S(result.text);
                EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库房明细")), QStringList{Q("-0.0001")});
                EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000010' AND 发票号 = 'B1'")),
                          QStringList{Q("9.9999")});
            }
        }
    }
}

// A save of 500 lines that fails at line 300 - its INSERT, or its posting -
// leaves nothing on either backend, although the save runs without
// statement savepoints and stores its lines a few hundred to a statement. A
// failed INSERT names the goods of the first line of its statement.
TEST(EntrySave, AFailureAtLine300Of500LeavesNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const char *table : {"库房明细", "库存信息"}) {
            SCOPED_TRACE(table);
            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            db::Connection &c = f.t.connection();
            // The table refuses the goods "BAD".
            if (dialect == db::Dialect::SQLite)
                Exec(c, Q("CREATE TRIGGER 拒收 BEFORE INSERT ON %1 WHEN NEW.商品编号 = 'BAD' "
                          "BEGIN SELECT RAISE(ABORT, 'BAD refused'); END").arg(Q(table)));
            else
                Exec(c, Q("ALTER TABLE %1 ADD CONSTRAINT 拒收 CHECK (商品编号 <> 'BAD')").arg(Q(table)));
            const QStringList stock = f.Stock();

            EntryDraft draft;
            draft.number = Q("RK500");
            draft.handler = Q("1000002");
            draft.warehouse = kMain;
            draft.partner = kSupplier;
            draft.date = QDate(2024, 3, 1);
            for (int i = 1; i <= 500; ++i) {
                EntryLine line;
                line.row = i;
                line.goods = i == 300 ? Q("BAD") : Q("13000010");
                line.name = Q("商品%1").arg(i);
                line.quantity = Q("1");
                line.price = Q("12");
                line.batch = Q("P%1").arg(i % 4);
                draft.lines.push_back(line);
            }
            draft.gridRows = {500};
            EXPECT_TRUE(MainConnection.StatementSavepoints());
            const EntryWriteResult result = WriteEntryDocument(StockInKind(), draft, kServerTime, EntryFlow{});
            EXPECT_TRUE(MainConnection.StatementSavepoints()) << "the save's scope ends with it";
            ASSERT_FALSE(result.ok());
            if (QString::fromUtf8(table) == Q("库房明细")) {
                EXPECT_EQ(result.stage, EntryWriteResult::Stage::Line);
                EXPECT_TRUE(result.text.startsWith(StockInKind().grids[0].lineFailure(Q("商品201")))) << S(result.text);
            } else {
                EXPECT_EQ(result.stage, EntryWriteResult::Stage::Posting);
                EXPECT_TRUE(result.text.startsWith(StockInKind().grids[0].postingFailure(Q("商品300")))) << S(result.text);
                EXPECT_TRUE(result.text.contains(Q("BAD")) || result.text.contains(Q("拒收"))) << S(result.text);
            }
            EXPECT_EQ(f.Documents(), 0);
            EXPECT_EQ(f.Lines(), 0);
            EXPECT_EQ(f.Stock(), stock);
        }
    }
}
