// Every way stock is posted, line by line and batch by batch against the
// exact model of postingmodel.h: each kind that posts (arrivals of every
// kind, outbound kinds, transfers within and between warehouses, assembly,
// stocktakes, the final approval, the asset system's stock road) with lines
// on a batch that exists, a new batch, two lines on one batch and values
// near the limit, then taken back; random sequences of arrivals, sales,
// returns, approvals, reversals and deletions; two and three workstations
// creating the same batches at once (PostgreSQL).

#include "assets/assetmainwindow.h"
#include "components/db/command.h"
#include "components/db/sqlvalues.h"
#include "database/documenttypes.h"
#include "database/procedures.h"
#include "documents/entrysave.h"
#include "documents/stockposting.h"
#include "tests/documents/entry/entrytesthelpers.h"
#include "tests/documents/entry/postingmodel.h"
#include "tests/support/lockwaits.h"

#include <QPushButton>
#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

using namespace entrytest;
using postingmodel::Units;

namespace {

namespace pm = postingmodel;

const QString kCompany = QStringLiteral("20001");
const QString kTime = QStringLiteral("2024-03-01 10:00:00");

// Every stock row the database holds.
std::map<pm::Key, pm::Row> DatabaseStock()
{
    std::map<pm::Key, pm::Row> rows;
    for (const QString &row :
         testsupport::QueryRows(MainConnection, Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价 FROM 库存信息"))) {
        const QStringList f = row.split(u'|');
        rows[{f[0], f[1], f[2], f[3]}] = pm::Row{Units(f[4]).value_or(0), Units(f[5])};
    }
    return rows;
}

std::string Describe(const std::map<pm::Key, pm::Row> &rows)
{
    QStringList out;
    for (const auto &[k, r] : rows)
        out << QStringList{k.company, k.warehouse, k.goods, k.batch, pm::Text(r.quantity), pm::Text(r.price)}.join(u'|');
    return S(out.join(u'\n'));
}

// The traces of a document's stored lines, in their order.
std::vector<std::optional<pm::Trace>> StoredTraces(const QString &number)
{
    std::vector<std::optional<pm::Trace>> traces;
    for (const QString &row : testsupport::QueryRows(
             MainConnection, Q("SELECT 过账前数量, 过账前单价, 过账后单价 FROM 库房明细 WHERE 单据编号 = '%1' ORDER BY ID").arg(number))) {
        const QStringList f = row.split(u'|');
        if (f[0] == Q("NULL") && f[2] == Q("NULL"))
            traces.push_back(std::nullopt);
        else
            traces.push_back(pm::Trace{Units(f[0]).value_or(-1), Units(f[1]), Units(f[2]).value_or(-1)});
    }
    return traces;
}

std::string Describe(const std::vector<std::optional<pm::Trace>> &traces)
{
    QStringList out;
    for (const std::optional<pm::Trace> &t : traces)
        out << (t ? QStringList{pm::Text(t->quantityBefore), pm::Text(t->priceBefore), pm::Text(t->priceAfter)}.join(u'|')
                  : Q("none"));
    return S(out.join(u", "));
}

// A document as the model sees it: its posted lines in plan order, and
// which of them are stored lines (a stocktake opens a batch without one).
struct Document {
    QString number;
    std::vector<pm::Line> lines;
    std::vector<bool> stored;

    std::vector<std::optional<pm::Trace>> Traces() const
    {
        std::vector<std::optional<pm::Trace>> traces;
        for (size_t i = 0; i < lines.size(); ++i)
            if (stored[i])
                traces.push_back(lines[i].trace);
        return traces;
    }
    std::vector<pm::Stock::Stored> Stored() const
    {
        std::vector<pm::Stock::Stored> out;
        for (size_t i = 0; i < lines.size(); ++i)
            if (stored[i])
                out.push_back({lines[i].key, lines[i].out ? -lines[i].quantity : lines[i].quantity, lines[i].price,
                               lines[i].trace});
        return out;
    }
};

pm::Line ModelLine(bool out, const QString &warehouse, const QString &goods, const QString &batch,
                   const QString &quantity, const QString &price)
{
    pm::Line line;
    line.out = out;
    line.key = {kCompany, warehouse, goods, batch};
    line.quantity = Units(quantity).value_or(0);
    line.price = Units(price).value_or(0);
    return line;
}

// How an entry kind posts its rows.
enum class Shape { Inbound, ProductionInbound, Outbound, TwoWarehouse, Assembly };

Document EntryDocument(const QString &number, Shape shape, const EntryDraft &draft)
{
    Document d{number, {}, {}};
    const auto add = [&d](pm::Line line) {
        d.lines.push_back(line);
        d.stored.push_back(true);
    };
    for (const EntryLine &l : draft.lines) {
        switch (shape) {
        case Shape::Inbound:
            add(ModelLine(false, draft.warehouse, l.goods, l.batch, l.quantity, l.price));
            break;
        case Shape::ProductionInbound:
            add(ModelLine(false, draft.warehouse, l.goods, QString(), l.quantity, l.price));
            break;
        case Shape::Outbound:
            add(ModelLine(true, draft.warehouse, l.goods, l.batch, l.quantity, l.price));
            break;
        case Shape::TwoWarehouse:
            add(ModelLine(true, draft.warehouse, l.goods, l.batch, l.quantity, l.price));
            add(ModelLine(false, draft.receivingWarehouse, l.goods, l.batch, l.quantity, l.price));
            break;
        case Shape::Assembly:
            add(ModelLine(l.grid == 0, draft.warehouse, l.goods, l.grid == 0 ? l.batch : QString(), l.quantity, l.price));
            break;
        }
    }
    return d;
}

// The model of a stocktake: each counted batch brought to its count; a batch
// without a row opened at 0 first.
Document StocktakeDocumentOf(const QString &number, const std::vector<StocktakeLine> &lines,
                             const std::map<pm::Key, pm::Row> &stock)
{
    Document d{number, {}, {}};
    std::map<pm::Key, qint64> after;
    for (const StocktakeLine &l : lines) {
        const pm::Key key{kCompany, kMain, l.goods, l.batch};
        const qint64 count = Units(l.counted).value_or(0);
        const auto row = stock.find(key);
        qint64 live = row == stock.end() ? 0 : row->second.quantity;
        if (const auto known = after.find(key); known != after.end())
            live = known->second;
        else if (row == stock.end() && count != 0) {
            d.lines.push_back(ModelLine(false, kMain, l.goods, l.batch, Q("0"), l.price));
            d.stored.push_back(false);
        }
        after[key] = count;
        if (count == live)
            continue;
        d.lines.push_back(ModelLine(count < live, kMain, l.goods, l.batch, pm::Text(count < live ? live - count : count - live),
                                    l.price));
        d.stored.push_back(true);
    }
    return d;
}

// Stores a document that waits (状态 0) with its lines as the model has
// them, then gives it its final approval's posting: PostStoredDocumentLines
// in one transaction with the state set to 1.
std::optional<QString> ApproveStored(const Document &d, int type)
{
    Exec(MainConnection, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                           "VALUES (?, '1000002', '80001', ?, '2024-03-01', ?, 0)"),
         {d.number, kTime, type});
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const pm::Line &l = d.lines[i];
        Exec(MainConnection, Q("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 状态, 单据类型, 发票号) "
                               "VALUES (?, ?, ?, ?, CAST(? AS NUMERIC(19,4)), CAST(? AS NUMERIC(19,4)), 0, ?, ?)"),
             {d.number, l.key.company, l.key.warehouse, l.key.goods, pm::Text(l.out ? -l.quantity : l.quantity),
              pm::Text(l.price), type, l.key.batch.isEmpty() ? QVariant() : QVariant(l.key.batch)});
    }
    if (!MainConnection.BeginTrans())
        return MainConnection.ErrorDescription();
    if (const std::optional<StoredLineFailure> failure = PostStoredDocumentLines(d.number)) {
        MainConnection.RollbackTrans();
        return failure->goods + u':' + failure->batch;
    }
    if (!MainConnection.Execute(Q("UPDATE 库单信息 SET 状态 = 1 WHERE 编号 = '%1'").arg(d.number)) || !MainConnection.CommitTrans())
        return MainConnection.ErrorDescription();
    return std::nullopt;
}

EntryLine Line(const char *goods, const char *name, const char *quantity, const char *price, const char *batch,
               int grid = 0)
{
    return LineOf(goods, name, quantity, price, batch, grid);
}

} // namespace

// Each kind posts a document whose lines meet a batch that exists, a new
// batch, two lines on one batch and values near the limit (a batch filled
// to 99999999999.9999, one emptied to 0.0001, a price at the limit): every
// batch and every line's trace are the model's, and so is the stock once the
// document is reversed. A refused document leaves everything as it was and
// creates no batch.
TEST(PostingModel, EveryKindPostsAsTheModelSays)
{
    const std::vector<EntryLine> inbound{Line("13000010", "红茶", "3", "12.3457", "B1"),
                                         Line("13000010", "红茶", "2", "30", "B1"),
                                         Line("13000011", "绿茶", "1.5", "8.25", "N1"),
                                         Line("13000012", "饼干", "9.8765", "0.0001", "L")};
    const std::vector<EntryLine> outbound{Line("13000010", "红茶", "3", "20", "B1"),
                                          Line("13000012", "饼干", "99999999990.1233", "0.0001", "L"),
                                          Line("13000010", "红茶", "7", "20", "B1"),
                                          Line("13000011", "绿茶", "6", "9", "")};
    const std::vector<EntryLine> assembly{Line("13000010", "红茶", "3", "12", "B1", 0),
                                          Line("13000010", "红茶", "2", "12", "B1", 0),
                                          Line("13000012", "饼干", "4", "7.5", "", 1),
                                          Line("13000011", "绿茶", "1", "9", "", 1),
                                          Line("13000012", "饼干", "2", "8.0001", "", 1)};
    const std::vector<EntryLine> production{Line("13000010", "红茶", "3", "12.3457", "2024-03-01"),
                                            Line("13000010", "红茶", "2", "30", "2024-03-01"),
                                            Line("13000011", "绿茶", "1.5", "8.25", "2024-03-01")};
    const std::vector<StocktakeLine> counts{Counted("13000010", "红茶", "B1", "10", "12", "12"),
                                            Counted("13000010", "红茶", "B2", "4", "1", "13"),
                                            Counted("13000011", "绿茶", "N2", "", "5", "7.5"),
                                            Counted("13000012", "饼干", "L", "99999999990.1234", "99999999999.9999",
                                                    "0.0001")};

    struct Case {
        const char *name;
        // Posts document `number` on the database and gives its model (the
        // stock as it was is handed in): the failure text, or nothing.
        std::function<std::optional<QString>(const QString &number, const std::map<pm::Key, pm::Row> &stock,
                                              Document &model)>
            post;
        const char *refusal = nullptr; // the failure expected; nothing posted
        bool reversible = true;
    };
    const auto entry = [](const EntryKind &(*kind)(), Shape shape, std::vector<EntryLine> lines,
                          const QString &receiving = kSecond) {
        return [kind, shape, lines, receiving](const QString &number, const std::map<pm::Key, pm::Row> &,
                                               Document &model) {
            EntryDraft draft = DraftOf(number, lines);
            draft.receivingWarehouse = receiving;
            model = EntryDocument(number, shape, draft);
            return SavePosted(kind(), draft);
        };
    };
    const auto approved = [](Shape shape, int type, std::vector<EntryLine> lines) {
        return [shape, type, lines](const QString &number, const std::map<pm::Key, pm::Row> &, Document &model) {
            model = EntryDocument(number, shape, DraftOf(number, lines));
            return ApproveStored(model, type);
        };
    };
    const Case cases[] = {
        {"入库单", entry(&StockInKind, Shape::Inbound, inbound)},
        {"采购单", entry(&PurchaseKind, Shape::Inbound, inbound)},
        {"销售退货单", entry(&SalesReturnKind, Shape::Inbound, inbound)},
        {"生产入库单: every line to the batch ''", entry(&ProductionStockInKind, Shape::ProductionInbound, production)},
        {"出库单", entry(&StockOutKind, Shape::Outbound, outbound)},
        {"销售出库单", entry(&SalesKind, Shape::Outbound, outbound)},
        {"采购退货单", entry(&PurchaseReturnKind, Shape::Outbound, outbound)},
        {"生产领料单", entry(&ProductionIssueKind, Shape::Outbound, outbound)},
        {"报损单", entry(&LossReportKind, Shape::Outbound, outbound)},
        {"调拨单 to another warehouse", entry(&TransferKind, Shape::TwoWarehouse, outbound)},
        {"调拨单 within one warehouse: each batch leaves and comes back",
         entry(&TransferKind, Shape::TwoWarehouse, outbound, kMain)},
        {"领货单", entry(&GoodsCollectionKind, Shape::TwoWarehouse, outbound)},
        {"装拆单: materials and products, two products on one batch", entry(&AssemblyKind, Shape::Assembly, assembly)},
        {"盘点单: surplus, deficit, a batch opened, a batch filled to the limit",
         [&counts](const QString &number, const std::map<pm::Key, pm::Row> &stock, Document &model) {
             model = StocktakeDocumentOf(number, counts, stock);
             return SaveCounts(number, counts);
         }},
        {"final approval of a receipt", approved(Shape::Inbound, DocumentCode::StockIn, inbound)},
        {"final approval of an issue", approved(Shape::Outbound, DocumentCode::StockOut, outbound)},
        {"the asset system's 存储过程 test: an arrival of 4 at 0, twice",
         [](const QString &, const std::map<pm::Key, pm::Row> &, Document &model) -> std::optional<QString> {
             RegisterAssetMainWindow();
             const ui::OpenResult r = ui::OpenWindow(Q("StockProcedureTestWindow"), ui::OpenMode::Modeless, nullptr);
             QPushButton *button = r.window ? r.window->findChild<QPushButton *>(Q("按钮1")) : nullptr;
             if (!button)
                 return Q("no window");
             button->click();
             button->click();
             r.window->close();
             r.window->deleteLater();
             pm::Line line = ModelLine(false, Q("仓库编号"), Q("某某商品.编号"), Q("某某商品.发票号"), Q("4"), Q("0"));
             line.key.company = Q("登录信息.公司.编号");
             model.lines = {line, line};
             model.stored = {false, false};
             return std::nullopt;
         },
         nullptr, false},
        {"an issue from a batch that does not exist: refused, no batch created",
         entry(&SalesKind, Shape::Outbound,
               {Line("13000010", "红茶", "1", "20", "B1"), Line("13000011", "绿茶", "1", "9", "无此批")}),
         "绿茶:无此批库存不足!"},
        {"a transfer into a batch that does not exist, out of a batch that is short",
         entry(&TransferKind, Shape::TwoWarehouse, {Line("13000010", "红茶", "11", "13", "B2")}),
         "红茶:B2库存不足!"},
        {"a receipt beyond the limit of its batch",
         entry(&StockInKind, Shape::Inbound,
               {Line("13000011", "绿茶", "1", "8", "N9"), Line("13000012", "饼干", "9.8766", "1", "L")}),
         "更新商品信息库存信息出错:饼干\r\n库存数量不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
    };

    FOR_EACH_BACKEND(dialect)
    {
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                                     "('20001', '80001', '13000012', 'L', 99999999990.1234, 99999999999.9999), "
                                     "('20001', '80002', '13000010', 'B1', 5, 11)"));
            pm::Stock model;
            model.rows = DatabaseStock();
            const std::map<pm::Key, pm::Row> before = model.rows;
            const QString number = Q("DJ001");
            Document document;
            const std::optional<QString> failure = k.post(number, before, document);
            const int refused = model.Post(document.lines);
            if (k.refusal) {
                EXPECT_EQ(failure.value_or(QString()), Q(k.refusal));
                EXPECT_GE(refused, 0) << "the model posts it";
                EXPECT_EQ(DatabaseStock(), before) << Describe(DatabaseStock());
                EXPECT_EQ(f.Lines(), 0);
                continue;
            }
            ASSERT_FALSE(failure) << S(*failure);
            ASSERT_EQ(refused, -1) << "the model refuses line " << refused;
            EXPECT_EQ(DatabaseStock(), model.rows) << Describe(DatabaseStock()) << "\n-- model:\n" << Describe(model.rows);
            if (!k.reversible)
                continue;
            EXPECT_EQ(StoredTraces(number), document.Traces())
                << Describe(StoredTraces(number)) << "\n-- model: " << Describe(document.Traces());

            EXPECT_EQ(TakeBackDocument(true, number), 1);
            EXPECT_EQ(model.TakeBack(document.Stored()), -1);
            EXPECT_EQ(DatabaseStock(), model.rows) << Describe(DatabaseStock()) << "\n-- model:\n" << Describe(model.rows);
        }
    }
}

// Random sequences of receipts (stock-ins, purchases, sales returns,
// production receipts, transfers, assemblies, stocktakes), issues (sales,
// stock-outs), final approvals of receipts and issues, reversals and
// deletions, with lines meeting on few batches: after every step the stock
// and the traces of the document just posted are the model's, and a step
// the model refuses leaves the stock as it was. Fixed seeds, both backends.
TEST(PostingModel, RandomSequencesFollowTheModel)
{
    const char *const goods[] = {"13000010", "13000011", "13000012"};
    const char *const names[] = {"红茶", "绿茶", "饼干"};
    // Few batches, so that documents meet on them.
    const char *const batches[] = {"", "B1", "B1", "X"};
    constexpr int kSteps = 150;
    FOR_EACH_BACKEND(dialect)
    {
        for (const unsigned seed : {7u, 2024u}) {
            SCOPED_TRACE(seed);
            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            std::mt19937 random(seed);
            const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
            const auto amount = [&](int most) {
                return pm::Text(qint64(1 + pick(most * 10000)));
            };
            pm::Stock model;
            model.rows = DatabaseStock();
            struct Posted {
                Document document;
                bool reversed = false;
                bool deleted = false;
            };
            std::vector<Posted> posted;
            int numbers = 0;
            for (int step = 0; step < kSteps; ++step) {
                SCOPED_TRACE(step);
                const QString number = Q("SJ%1").arg(++numbers, 4, 10, QLatin1Char('0'));
                const std::map<pm::Key, pm::Row> before = model.rows;
                // A line on a random batch; an issue takes at most what the
                // batch holds (now and then more).
                const auto randomLine = [&](bool out, int grid = 0) {
                    const int g = pick(2);
                    EntryLine line = LineOf(goods[g], names[g], "", "", batches[pick(4)], grid);
                    line.price = amount(40);
                    line.quantity = amount(30);
                    if (out) {
                        const auto held = model.rows.find({kCompany, kMain, line.goods, line.batch});
                        const qint64 has = held == model.rows.end() ? 0 : held->second.quantity;
                        if (has > 0 && pick(8) != 0)
                            line.quantity = pm::Text(1 + qint64(random() % quint64(has)) / 2);
                    }
                    return line;
                };
                const auto lines = [&](bool out, int count) {
                    std::vector<EntryLine> list;
                    for (int i = 0; i < count; ++i)
                        list.push_back(randomLine(out));
                    return list;
                };
                Document document;
                std::optional<QString> failure;
                // 0-3 receipts, 4-6 issues, 7 a transfer, 8 an assembly, 9 a
                // stocktake, 10 a final approval, 11-13 a reversal, 14-15 a
                // deletion.
                const int what = pick(16);
                if (what <= 3) {
                    const EntryKind &(*kinds[])() = {&StockInKind, &PurchaseKind, &SalesReturnKind, &ProductionStockInKind};
                    const EntryDraft draft = DraftOf(number, lines(false, 1 + pick(4)));
                    document = EntryDocument(number, what == 3 ? Shape::ProductionInbound : Shape::Inbound, draft);
                    failure = SavePosted(kinds[what](), draft);
                } else if (what <= 6) {
                    const EntryDraft draft = DraftOf(number, lines(true, 1 + pick(3)));
                    document = EntryDocument(number, Shape::Outbound, draft);
                    failure = SavePosted(what == 4 ? SalesKind() : StockOutKind(), draft);
                } else if (what == 7) {
                    EntryDraft draft = DraftOf(number, lines(true, 1 + pick(2)));
                    if (pick(2))
                        draft.receivingWarehouse = kMain;
                    document = EntryDocument(number, Shape::TwoWarehouse, draft);
                    failure = SavePosted(TransferKind(), draft);
                } else if (what == 8) {
                    std::vector<EntryLine> list{randomLine(true, 0), randomLine(false, 1), randomLine(false, 1)};
                    for (EntryLine &l : list)
                        if (l.grid == 1)
                            l.batch.clear();
                    const EntryDraft draft = DraftOf(number, list);
                    document = EntryDocument(number, Shape::Assembly, draft);
                    failure = SavePosted(AssemblyKind(), draft);
                } else if (what == 9) {
                    std::vector<StocktakeLine> counts;
                    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
                        const int g = pick(2);
                        StocktakeLine line = Counted(goods[g], names[g], batches[pick(4)], "", "", "");
                        line.counted = amount(40);
                        line.price = amount(40);
                        counts.push_back(line);
                    }
                    document = StocktakeDocumentOf(number, counts, model.rows);
                    failure = SaveCounts(number, counts);
                } else if (what == 10) {
                    const bool out = pick(2);
                    document = EntryDocument(number, out ? Shape::Outbound : Shape::Inbound,
                                             DraftOf(number, lines(out, 1 + pick(3))));
                    failure = ApproveStored(document, out ? DocumentCode::StockOut : DocumentCode::StockIn);
                } else {
                    // A reversal or deletion of an earlier document.
                    if (posted.empty())
                        continue;
                    Posted &p = posted[size_t(pick(int(posted.size())))];
                    if (p.deleted)
                        continue;
                    const bool reverse = what <= 13;
                    const int answer = TakeBackDocument(reverse, p.document.number);
                    if (p.reversed) {
                        // A reversed document moves no stock again; its deletion removes it.
                        EXPECT_EQ(answer, reverse ? 0 : 1);
                        p.deleted = !reverse;
                    } else {
                        const int refused = model.TakeBack(p.document.Stored());
                        EXPECT_EQ(answer, refused < 0 ? 1 : 2);
                        if (refused < 0) {
                            p.reversed = reverse;
                            p.deleted = !reverse;
                        }
                    }
                    ASSERT_EQ(DatabaseStock(), model.rows) << Describe(DatabaseStock()) << "\n-- model:\n" << Describe(model.rows);
                    continue;
                }
                // A stocktake whose batches all hold their counts posts nothing.
                const int refused = what == 9 && document.lines.empty() ? 0 : model.Post(document.lines);
                EXPECT_EQ(bool(failure), refused >= 0) << S(failure.value_or(Q("posted")));
                ASSERT_EQ(DatabaseStock(), model.rows) << Describe(DatabaseStock()) << "\n-- model:\n" << Describe(model.rows);
                if (refused >= 0) {
                    if (what == 10) // the stored document stays, unapproved
                        Exec(MainConnection, Q("DELETE FROM 库房明细 WHERE 单据编号 = ?"), {number});
                    continue;
                }
                ASSERT_EQ(StoredTraces(number), document.Traces())
                    << Describe(StoredTraces(number)) << "\n-- model: " << Describe(document.Traces());
                posted.push_back({document});
            }
        }
    }
}

namespace {

// Counts the calls of 更新库存 while it lives: a save that ran its
// transaction twice (a deadlock run once more) calls it twice.
class PostingCalls {
public:
    PostingCalls() : m_procedure(db::RegisteredProcedure(Q("更新库存")))
    {
        db::RegisterProcedure(Q("更新库存"), [this](db::ProcedureCall &call) {
            ++m_calls;
            return m_procedure(call);
        });
    }
    ~PostingCalls() { RegisterDatabaseProcedures(); }
    int calls() const { return m_calls; }

private:
    db::StoredProcedure m_procedure;
    std::atomic<int> m_calls{0};
};

// Whether the session `pid` waits for a lock (asked on `monitor`).
bool WaitsForALock(db::Connection &monitor, int pid)
{
    QSqlQuery q(monitor.database());
    return q.exec(Q("SELECT 1 FROM pg_stat_activity WHERE pid = %1 AND wait_event_type = 'Lock'").arg(pid)) && q.next();
}

EntryDraft Receipt(const QString &number, const std::vector<std::pair<QString, QString>> &lines, const QString &price)
{
    std::vector<EntryLine> list;
    for (const auto &[batch, quantity] : lines) {
        EntryLine line = LineOf("13000010", "红茶", "", "", "");
        line.batch = batch;
        line.quantity = quantity;
        line.price = price;
        list.push_back(line);
    }
    return DraftOf(number, list);
}

} // namespace

// Two workstations save receipts into the same new batches at the same
// moment, 25 times: every save posts at its first attempt (no deadlock, no
// run once more), every line keeps its trace, and the stock and the traces
// are those of the two saves one after the other, in one order or the
// other. PostgreSQL: on SQLite one writer holds the whole file.
TEST(PostingModel, TwoWorkstationsCreatingTheSameBatchesLoseNoTrace)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    EntryFixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    constexpr int kRounds = 25;
    const auto batchesOf = [](int round) {
        std::vector<std::pair<QString, QString>> lines;
        for (int b = 0; b < 8; ++b)
            lines.push_back({Q("R%1-%2").arg(round).arg(b), Q("%1").arg(1 + b)});
        // Two lines on one batch.
        lines.push_back({Q("R%1-0").arg(round), Q("0.5")});
        return lines;
    };
    std::vector<EntryDraft> drafts[2];
    for (int r = 0; r < kRounds; ++r) {
        drafts[0].push_back(Receipt(Q("RKA%1").arg(r), batchesOf(r), Q("10.0001")));
        std::vector<std::pair<QString, QString>> reversed = batchesOf(r);
        std::reverse(reversed.begin(), reversed.end());
        drafts[1].push_back(Receipt(Q("RKB%1").arg(r), reversed, Q("3.3333")));
    }
    PostingCalls calls;
    const QStringList failures = SaveAtOnceOnTwoWorkstations(f.t.target(), StockInKind(), drafts);
    EXPECT_TRUE(failures.isEmpty()) << S(failures.join(u'\n'));
    EXPECT_EQ(calls.calls(), 2 * kRounds) << "a save ran its transaction again";

    // Either order of each round's two saves: the one the database holds.
    const std::map<pm::Key, pm::Row> stock = DatabaseStock();
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        bool matched = false;
        for (const bool aFirst : {true, false}) {
            Document a = EntryDocument(Q("RKA%1").arg(r), Shape::Inbound, drafts[0][size_t(r)]);
            Document b = EntryDocument(Q("RKB%1").arg(r), Shape::Inbound, drafts[1][size_t(r)]);
            pm::Stock model;
            EXPECT_EQ(model.Post(aFirst ? a.lines : b.lines), -1);
            EXPECT_EQ(model.Post(aFirst ? b.lines : a.lines), -1);
            bool same = StoredTraces(a.number) == a.Traces() && StoredTraces(b.number) == b.Traces();
            for (const auto &[key, row] : model.rows)
                same = same && stock.count(key) && stock.at(key) == row;
            matched = matched || same;
        }
        EXPECT_TRUE(matched) << Describe(StoredTraces(Q("RKA%1").arg(r))) << "\n" << Describe(StoredTraces(Q("RKB%1").arg(r)));
    }
}

// Three workstations and two batches D1 before D2 in the posting order, D2
// there and D1 not: the third holds D2; the first saves a receipt of D1 and
// D2 and waits; the second saves a receipt that creates D1, then one of D1
// and D2, and waits; the third ends. A posting that held the batches that
// exist first and created the missing ones after would now be caught in a
// cycle - the first holding D2 and creating D1, the second holding D1 and
// waiting for D2 - as the same story with such a form shows. The posting
// holds and creates in one pass in the posting order: every save posts at
// its first attempt, without a deadlock. PostgreSQL.
TEST(PostingModel, ThreeWorkstationsNeverCloseACycle)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "PostgreSQL only";

    // The form this program does not take: SELECT ... FOR UPDATE of the
    // batches that exist, then the missing ones created, then written. The
    // SQLSTATE of its failure, "" when it went through.
    const auto existingFirst = [](db::Connection &c, const QStringList &batches) -> QString {
        const db::StatementSavepointsOff off(c);
        if (!c.BeginTrans())
            return c.ErrorState();
        QStringList quoted;
        for (const QString &b : batches)
            quoted << db::SqlQuote(b);
        const QString where = Q("公司编号 = '20001' AND 仓库编号 = '80001' AND 商品编号 = '13000010'");
        QSqlQuery q;
        if (!c.ExecNative(Q("SELECT 发票号 FROM 库存信息 WHERE %1 AND 发票号 IN (%2) ORDER BY 发票号 FOR UPDATE")
                              .arg(where, quoted.join(u',')),
                          {}, &q)) {
            const QString state = c.ErrorState();
            c.RollbackTrans();
            return state;
        }
        QStringList existing;
        while (q.next())
            existing << q.value(0).toString();
        q.finish();
        for (const QString &b : batches) {
            if (!existing.contains(b)
                && !c.ExecNative(Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                                   "('20001', '80001', '13000010', ?, 0, NULL) ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) "
                                   "DO UPDATE SET 数量 = 库存信息.数量 WHERE false"),
                                 {b})) {
                const QString state = c.ErrorState();
                c.RollbackTrans();
                return state;
            }
        }
        if (!c.ExecNative(Q("UPDATE 库存信息 SET 数量 = 数量 + 1, 单价 = 10 WHERE %1 AND 发票号 IN (%2)").arg(where, quoted.join(u',')))
            || !c.CommitTrans()) {
            const QString state = c.ErrorState();
            c.RollbackTrans();
            return state;
        }
        return QString();
    };

    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "the program's posting" : "existing batches first");
        EntryFixture f(db::Dialect::PostgreSQL);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                 "VALUES ('20001', '80001', '13000010', 'D2', 5, 10)"));
        const db::ConnectionTarget target = f.t.target();
        std::unique_ptr<db::Connection> third = f.t.openSecond();
        ASSERT_TRUE(third && third->BeginTrans());
        ASSERT_EQ(UpdateStock(*third, Q("IN"), kCompany, kMain, Q("13000010"), Q("D2"), Q("1"), Q("10")), StockPosted);

        PostingCalls calls;
        // A save: the program's, or the other form; "" when it posted, else
        // its failure and SQLSTATE.
        const auto save = [&](db::Connection &c, const QString &number, const QStringList &batches) -> QString {
            if (!program)
                return existingFirst(c, batches);
            std::vector<std::pair<QString, QString>> lines;
            for (const QString &b : batches)
                lines.push_back({b, Q("1")});
            const EntryWriteResult r = WriteEntryDocument(c, StockInKind(), Receipt(number, lines, Q("10")), kTime, EntryFlow{});
            return r.ok() ? QString() : r.text + u' ' + c.ErrorState();
        };
        QString first = Q("not run"), second = Q("not run");
        std::atomic<bool> firstDone{false}, secondDone{false};
        std::atomic<int> secondPid{0};
        std::thread one([&] {
            db::Connection c;
            first = c.OpenTarget(target) ? save(c, Q("RK1"), {Q("D1"), Q("D2")}) : c.ErrorDescription();
            firstDone = true;
        });
        // The first waits for the third's D2.
        EXPECT_TRUE(testsupport::WaitUntilBlocking(*third, [&] { return firstDone.load(); }));
        std::thread two([&] {
            db::Connection c;
            if (!c.OpenTarget(target)) {
                second = c.ErrorDescription();
            } else {
                secondPid = testsupport::BackendPid(c);
                second = save(c, Q("RK2"), {Q("D1")});
                if (second.isEmpty())
                    second = save(c, Q("RK3"), {Q("D1"), Q("D2")});
            }
            secondDone = true;
        });
        // The second waits too (for the first's D1, or for D2).
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            return secondDone.load() || (secondPid.load() > 0 && WaitsForALock(f.t.connection(), secondPid.load()));
        }));
        EXPECT_FALSE(secondDone.load());
        EXPECT_TRUE(third->CommitTrans()) << S(third->ErrorDescription());
        one.join();
        two.join();
        if (!program) {
            // The other form deadlocks: the server ends one of them.
            EXPECT_TRUE(first.contains(Q("40P01")) || second.contains(Q("40P01"))) << S(first) << " / " << S(second);
            continue;
        }
        EXPECT_EQ(first, QString());
        EXPECT_EQ(second, QString());
        EXPECT_EQ(calls.calls(), 3) << "a save ran its transaction again";
        EXPECT_EQ(f.Rows(Q("SELECT 发票号, 数量 FROM 库存信息 WHERE 商品编号 = '13000010' AND 发票号 LIKE 'D%' ORDER BY 发票号")),
                  (QStringList{Q("D1|3"), Q("D2|8")}));
    }
}
