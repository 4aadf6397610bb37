// Saving a stock-in through the save engine (WriteEntryDocument: the
// header, the posting of its lines through 更新库存 as one document, the
// lines stored with their arrivals' traces, one transaction) against the
// same rows written raw in one transaction with prepared Qt SQL statements
// (the header INSERT, per line the line INSERT and the stock upsert), for
// 20, 50, 500 and 5,000 lines: the medians of paired runs, wall time and CPU
// time (this process, and on PostgreSQL the server process of the session
// too). The documents go into batches that exist already (the lines' batches
// of the first document); a 20-line document that opens new batches (a new
// invoice, as most receipts bring) is measured too. SQLite, and PostgreSQL
// when VEDARUD_TEST_PG is set; there it also prints the statements the server
// ran per saved line (pg_stat_statements, when the server loads it).
// Run by hand:
//   build/bin/bench_save [lines ...]
// Instruction counts (SQLite; the one side only, `count` documents):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*RunSaves*' \
//       build/bin/bench_save --only engine|raw LINES COUNT

#include "bench/benchsupport.h"
#include "components/db/connection.h"
#include "database/procedures.h"
#include "documents/entrykind.h"
#include "documents/entrysave.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const QString kTime = QStringLiteral("2024-12-01 10:00:00");
const QString kCompany = QStringLiteral("20001");
const QString kWarehouse = QStringLiteral("80001");

// A stock-in of `lines` lines; `batch` names the batches its lines go into
// (three of them, by line).
EntryDraft MakeDraft(const QString &number, int lines, const QString &batch = QStringLiteral("B"))
{
    EntryDraft d;
    d.number = number;
    d.handler = QStringLiteral("10001");
    d.warehouse = kWarehouse;
    d.partner = QStringLiteral("30001");
    d.methodCode = QStringLiteral("1");
    d.methodName = QStringLiteral("采购入库");
    d.date = QDate(2024, 12, 1);
    d.gridRows = {lines};
    for (int i = 0; i < lines; ++i) {
        EntryLine l;
        l.row = i + 1;
        l.goods = QStringLiteral("13%1").arg(i, 6, 10, QLatin1Char('0'));
        l.name = QStringLiteral("商品%1").arg(i);
        l.quantity = QString::number(1 + i % 7);
        l.price = QStringLiteral("12.5");
        l.batch = batch + QString::number(i % 3);
        l.remark = i % 5 ? QString() : QStringLiteral("备注");
        d.lines.push_back(l);
    }
    return d;
}

// The document's header, bare.
bool InsertHeader(QSqlDatabase &db, const EntryDraft &d)
{
    QSqlQuery header(db);
    header.prepare(QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 供应商编号, 用户时间, 操作时间, 单据类型, 状态, 方式) "
                                  "VALUES (?, ?, ?, ?, ?, ?, 1, 1, ?)"));
    for (const QVariant &v : QVariantList{d.number, d.handler, d.warehouse, d.partner,
                                          d.date.toString(QStringLiteral("yyyy-MM-dd")), kTime, d.methodName})
        header.addBindValue(v);
    return header.exec();
}

// The values of a line's INSERT.
void BindLine(QSqlQuery &line, const EntryDraft &d, const EntryLine &l)
{
    const QVariantList values{kCompany, d.warehouse, d.number, l.goods, l.quantity.toDouble(), l.price.toDouble(),
                              l.remark.isEmpty() ? QVariant() : QVariant(l.remark), kTime, l.batch};
    for (int i = 0; i < values.size(); ++i)
        line.bindValue(i, values[i]);
}

// A stored line of the stock-in, its values bound.
const QString kLineInsert = QStringLiteral("INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, "
                                           "状态, 单据类型, 操作日期, 发票号) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, ?, ?)");

// The same rows written with bare prepared statements in one transaction.
bool RawSave(db::Connection &c, const EntryDraft &d)
{
    QSqlDatabase db = c.database();
    if (!db.transaction())
        return false;
    bool ok = InsertHeader(db, d);
    QSqlQuery line(db);
    line.prepare(kLineInsert);
    QSqlQuery stock(db);
    stock.prepare(QStringLiteral(
        "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET 数量 = 库存信息.数量 + excluded.数量"));
    for (const EntryLine &l : d.lines) {
        if (!ok)
            break;
        BindLine(line, d, l);
        ok = line.exec();
        const QVariantList stockValues{kCompany, d.warehouse, l.goods, l.batch, l.quantity.toDouble(),
                                       l.price.toDouble()};
        for (int i = 0; ok && i < stockValues.size(); ++i)
            stock.bindValue(i, stockValues[i]);
        ok = ok && stock.exec();
    }
    return ok ? db.commit() : (db.rollback(), false);
}

// The two sides on one database: the engine's save and the raw one, each of
// a new document (into the batches given).
struct Sides {
    db::Connection &c;
    int lines;
    int documents = 0;
    std::function<void()> Engine(const QString &batch = QStringLiteral("B"))
    {
        return [this, batch] {
            const QString number = QStringLiteral("RKD%1").arg(++documents, 6, 10, QLatin1Char('0'));
            const EntryDraft d = MakeDraft(number, lines, batch == QLatin1String("new") ? number : batch);
            const EntryWriteResult r = WriteEntryDocument(c, StockInKind(), d, kTime, EntryFlow{});
            if (!r.ok())
                std::fprintf(stderr, "save failed: %s\n", qPrintable(r.text));
        };
    }
    std::function<void()> Raw(const QString &batch = QStringLiteral("B"))
    {
        return [this, batch] {
            const QString number = QStringLiteral("RAW%1").arg(++documents, 6, 10, QLatin1Char('0'));
            if (!RawSave(c, MakeDraft(number, lines, batch == QLatin1String("new") ? number : batch)))
                std::fprintf(stderr, "raw save failed: %s\n", qPrintable(c.database().lastError().text()));
        };
    }
};

// Runs one side `count` times: the span an instruction count takes.
[[gnu::noinline]] void RunSaves(const std::function<void()> &side, int count)
{
    for (int i = 0; i < count; ++i)
        side();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    登录信息.公司.编号 = kCompany;

    if (argc == 5 && std::strcmp(argv[1], "--only") == 0) {
        const bool engine = std::strcmp(argv[2], "engine") == 0;
        testsupport::TestDatabase t(db::Dialect::SQLite);
        if (!t.ok())
            return 1;
        Sides sides{t.connection(), qMax(1, atoi(argv[3]))};
        const std::function<void()> side = engine ? sides.Engine() : sides.Raw();
        side(); // the batches exist, the statements are prepared
        RunSaves(side, qMax(1, atoi(argv[4])));
        return 0;
    }

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(qMax(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {20, 50, 500, 5000};

    std::printf("Baseline: the same header, line and stock writes made raw in one transaction (prepared Qt SQL).\n"
                "Measured: WriteEntryDocument of a stock-in. Medians of paired runs; CPU: this process and the "
                "server's session.\n");
    for (db::Dialect dialect : testsupport::Backends()) {
        const bool pg = dialect == db::Dialect::PostgreSQL;
        const char *name = pg ? "PostgreSQL" : "SQLite";
        for (const int lines : sizes) {
            testsupport::TestDatabase t(dialect);
            if (!t.ok()) {
                std::fprintf(stderr, "%s: %s\n", name, qPrintable(t.error()));
                return 1;
            }
            db::Connection &c = t.connection();
            const qint64 backend = bench::BackendPid(c);
            const auto cpu = [backend] { return bench::CpuMs(backend); };
            Sides sides{c, lines};
            sides.Engine()(); // the batches exist
            const auto print = [&](const QString &what, const bench::PairedTimes &p) {
                std::printf("%-44s wall %9.3f vs %9.3f ms  ratio %.2f   cpu %9.3f vs %9.3f ms  ratio %.2f\n",
                            qPrintable(what), p.wall.measured, p.wall.baseline, p.wall.ratio(), p.cpu.measured,
                            p.cpu.baseline, p.cpu.ratio());
                std::fflush(stdout);
            };
            print(QStringLiteral("%1, %2 lines").arg(QLatin1String(name)).arg(lines),
                  bench::RunPairedTimes(bench::RoundsForLines(lines), sides.Raw(), sides.Engine(), cpu));
            if (lines == 20)
                print(QStringLiteral("%1, %2 lines, new batches").arg(QLatin1String(name)).arg(lines),
                      bench::RunPairedTimes(bench::RoundsForLines(lines), sides.Raw(QStringLiteral("new")),
                                            sides.Engine(QStringLiteral("new")), cpu));

            if (pg) {
                const qint64 before = bench::StartCountingStatements(c) ? bench::ServerStatements(c) : -1;
                if (before >= 0) {
                    sides.Engine()();
                    const qint64 engineStatements = bench::ServerStatements(c) - before - 1;
                    const qint64 middle = bench::ServerStatements(c);
                    sides.Raw()();
                    const qint64 rawStatements = bench::ServerStatements(c) - middle - 1;
                    std::printf("  statements per saved line: engine %.3f, raw %.3f\n",
                                double(engineStatements) / lines, double(rawStatements) / lines);
                } else {
                    std::printf("  statements per saved line: the server does not load pg_stat_statements\n");
                }
            }
        }
    }
    return 0;
}
