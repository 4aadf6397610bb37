// Saving a stock-in of 500 lines through the save engine (WriteEntryDocument:
// header, lines, postings through 更新库存 with each arrival's trace, one
// transaction) against the same writes made raw in one transaction with
// prepared Qt SQL statements (the header INSERT, per line the line INSERT
// and the stock upsert); then what keeping each arrival's trace (the batch
// before and after its posting, on its line) costs such a bare save, the
// lines' UPDATE one by one and once for 200 lines. SQLite, and
// PostgreSQL when VEDARUD_TEST_PG is set; there it also prints the statements
// the server ran per saved line (pg_stat_statements, when the server loads it).
// Run by hand:
//   build/bin/bench_save [lines]

#include "bench/benchsupport.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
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

namespace {

const QString kTime = QStringLiteral("2024-12-01 10:00:00");
const QString kCompany = QStringLiteral("20001");
const QString kWarehouse = QStringLiteral("80001");

EntryDraft MakeDraft(const QString &number, int lines)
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
        l.batch = QStringLiteral("B%1").arg(i % 3);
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

// How a bare save keeps each arrival's trace (the batch before and after
// its posting, written onto its line).
enum class Trace {
    // Per line the line INSERT ... RETURNING ID, SELECT ... FOR UPDATE of
    // the batch (PostgreSQL; a plain SELECT on SQLite, whose write
    // transaction holds the file), the upsert ... RETURNING, and an UPDATE
    // of the line by its ID (as built on SQLite).
    LinePerLine,
    // The same, the lines' UPDATE once for 200 lines (as built on PostgreSQL).
    LinesTogether,
};

bool RawTracedSave(db::Connection &c, const EntryDraft &d, Trace trace)
{
    const bool pg = c.dialect() == db::Dialect::PostgreSQL;
    QSqlDatabase db = c.database();
    if (!db.transaction())
        return false;
    bool ok = InsertHeader(db, d);
    QSqlQuery line(db);
    line.prepare(kLineInsert + QStringLiteral(" RETURNING ID"));
    const QString key = QStringLiteral("公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
    const QString upsert = QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) %1 "
                                          "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET "
                                          "数量 = 库存信息.数量 + excluded.数量 RETURNING 数量, 单价");
    QSqlQuery before(db), stock(db), update(db);
    before.prepare(QStringLiteral("SELECT 数量, 单价 FROM 库存信息 WHERE ") + key + (pg ? QStringLiteral(" FOR UPDATE") : QString()));
    stock.prepare(upsert.arg(QStringLiteral("VALUES (?, ?, ?, ?, ?, ?)")));
    if (trace == Trace::LinePerLine)
        update.prepare(QStringLiteral("UPDATE 库房明细 SET 过账前数量 = ?, 过账前单价 = ?, 过账后单价 = ? WHERE ID = ?"));
    QStringList traced;
    const auto writeTraced = [&] {
        if (traced.isEmpty())
            return true;
        QSqlQuery q(db);
        const bool written = q.exec(QStringLiteral("WITH v (id, q0, p0, p1) AS (VALUES %1) UPDATE 库房明细 SET "
                                                   "过账前数量 = v.q0, 过账前单价 = v.p0, 过账后单价 = v.p1 FROM v "
                                                   "WHERE 库房明细.ID = v.id")
                                        .arg(traced.join(QLatin1Char(','))));
        traced.clear();
        return written;
    };
    for (const EntryLine &l : d.lines) {
        if (!ok)
            break;
        BindLine(line, d, l);
        ok = line.exec() && line.next();
        const qint64 id = ok ? line.value(0).toLongLong() : 0;
        line.finish();
        const QVariantList keyValues{kCompany, d.warehouse, l.goods, l.batch};
        QVariant q0 = 0, p0;
        if (ok) {
            for (int i = 0; i < keyValues.size(); ++i)
                before.bindValue(i, keyValues[i]);
            ok = before.exec();
            if (ok && before.next()) {
                q0 = before.value(0);
                p0 = before.value(1);
            }
            before.finish();
        }
        QVariantList stockValues;
        stockValues << kCompany << d.warehouse << l.goods << l.batch << l.quantity.toDouble() << l.price.toDouble();
        for (int i = 0; ok && i < stockValues.size(); ++i)
            stock.bindValue(i, stockValues[i]);
        ok = ok && stock.exec() && stock.next();
        const QVariant p1 = ok ? stock.value(1) : QVariant();
        stock.finish();
        if (!ok)
            break;
        if (trace == Trace::LinePerLine) {
            const QVariantList updateValues{q0, p0, p1, id};
            for (int i = 0; i < updateValues.size(); ++i)
                update.bindValue(i, updateValues[i]);
            ok = update.exec();
        } else {
            traced << QStringList{QString::number(id), QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(q0.toString()),
                                  QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(p0.isNull() ? QStringLiteral("NULL") : p0.toString()),
                                  QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(p1.toString())}
                          .join(QLatin1Char(','))
                          .prepend(QLatin1Char('('))
                          .append(QLatin1Char(')'));
            if (traced.size() == 200)
                ok = writeTraced();
        }
    }
    ok = ok && writeTraced();
    return ok ? db.commit() : (db.rollback(), false);
}

// Statements the server ran in this database, when pg_stat_statements is loaded; -1 otherwise.
qint64 ServerStatements(db::Connection &c)
{
    db::Recordset rs;
    if (!rs.Open(QStringLiteral("SELECT COALESCE(SUM(calls), 0) FROM pg_stat_statements WHERE dbid = "
                                "(SELECT oid FROM pg_database WHERE datname = current_database())"),
                 &c))
        return -1;
    return qint64(rs.Fields(0).ToNumber());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int lines = argc > 1 ? qMax(1, atoi(argv[1])) : 500;
    登录信息.公司.编号 = kCompany;

    std::printf("Baseline: the same header, line and stock writes made raw in one transaction (prepared Qt SQL).\n"
                "Measured: WriteEntryDocument of a %d-line stock-in. Medians of paired runs.\n",
                lines);
    for (db::Dialect dialect : testsupport::Backends()) {
        const char *name = dialect == db::Dialect::SQLite ? "SQLite" : "PostgreSQL";
        testsupport::TestDatabase t(dialect);
        if (!t.ok()) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(t.error()));
            return 1;
        }
        db::Connection &c = t.connection();
        int documents = 0;
        const EntryFlow posted;
        const auto engine = [&] {
            const EntryDraft d = MakeDraft(QStringLiteral("RKD%1").arg(++documents, 6, 10, QLatin1Char('0')), lines);
            const EntryWriteResult r = WriteEntryDocument(c, StockInKind(), d, kTime, posted);
            if (!r.ok())
                std::fprintf(stderr, "save failed: %s\n", qPrintable(r.text));
        };
        const auto raw = [&] {
            const EntryDraft d = MakeDraft(QStringLiteral("RAW%1").arg(++documents, 6, 10, QLatin1Char('0')), lines);
            if (!RawSave(c, d))
                std::fprintf(stderr, "raw save failed\n");
        };
        const bench::Paired p = bench::RunPaired(9, raw, engine);
        const QString what = QStringLiteral("%1, %2-line stock-in saved").arg(QLatin1String(name)).arg(lines);
        bench::PrintRatio(qPrintable(what), p, "<= 2");

        // What keeping each arrival's trace costs a bare save, its lines
        // written one by one and together.
        for (const Trace trace : {Trace::LinePerLine, Trace::LinesTogether}) {
            const auto traced = [&] {
                const EntryDraft d =
                    MakeDraft(QStringLiteral("TRC%1").arg(++documents, 6, 10, QLatin1Char('0')), lines);
                if (!RawTracedSave(c, d, trace))
                    std::fprintf(stderr, "traced raw save failed: %s\n", qPrintable(c.database().lastError().text()));
            };
            const bench::Paired t = bench::RunPaired(9, raw, traced);
            const QString form = trace == Trace::LinePerLine
                ? QStringLiteral("%1, with the trace, an UPDATE per line")
                : QStringLiteral("%1, with the trace, an UPDATE per 200 lines");
            bench::PrintRatio(qPrintable(form.arg(QLatin1String(name))), t, "<= 1.5");
        }

        if (dialect == db::Dialect::PostgreSQL) {
            const bool counted = c.ExecNative(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"))
                && c.ExecNative(QStringLiteral("SELECT pg_stat_statements_reset()"));
            const qint64 before = counted ? ServerStatements(c) : -1;
            if (before >= 0) {
                engine();
                const qint64 engineStatements = ServerStatements(c) - before - 1;
                const qint64 middle = ServerStatements(c);
                raw();
                const qint64 rawStatements = ServerStatements(c) - middle - 1;
                std::printf("PostgreSQL statements per saved line: engine %.2f, raw %.2f\n",
                            double(engineStatements) / lines, double(rawStatements) / lines);
            } else {
                std::printf("PostgreSQL statements per saved line: the server does not load pg_stat_statements\n");
            }
        }
        std::fflush(stdout);
    }
    return 0;
}
