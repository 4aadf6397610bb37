// The final approval's posting of 20, 50, 500 and 5,000 stored lines
// against the same rows written raw, on both backends (wall and CPU, and
// PostgreSQL's statements per line). Then the writes whose COMMIT carries a
// token on PostgreSQL, each timed as the user starts it: a final approval
// of 20 lines through the approval window (the
// procedure, the posting of its lines, the COMMIT), a modification of an
// asset through the asset edit window (backup rows, the asset row, the
// COMMIT), the base-data batch delete of kDeletions rows (one transaction,
// the condition that keeps rows in use), and a loop of single-row deletions
// of base-data rows, each sent on its own (one transaction per statement),
// with its commit token and, in the same build, without (the token's share);
// and the final approval's posting against raw writes of the same rows for
// 20, 50, 500 and 5,000 lines. Prints the median of each in milliseconds
// (the ratios as ratios), one line per measure, for comparing two builds of
// the program run in turn on the same server:
//   build/bin/bench_commits [rounds] [measure...]   (VEDARUD_TEST_PG names the server)
// The measures: approval_ratios, approval, asset_save, batch_delete,
// lone_deletions, lone_deletions_untokened; all when none is named.

#include "assets/asseteditwindow.h"
#include "bench/benchsupport.h"
#include "components/ui/dialogrecorder.h"
#include "database/procedures.h"
#include "documents/stockposting.h"
#include "services/batchdelete.h"
#include "services/dataaccess.h"
#include "tests/assets/assetfixture.h"
#include "tests/assets/edittest.h"
#include "tests/documents/approval/approvaltesthelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>

#include <cstdio>
#include <vector>

namespace {

constexpr int kLines = 20;        // lines of an approved document
constexpr int kDeletions = 200;   // single-row deletions per loop

double Median(std::vector<double> v) { return bench::Median(std::move(v)); }

// Final approvals of stock-in documents of kLines lines, one per round.
double ApprovalMs(int rounds)
{
    approvaltest::UiFixture f(db::Dialect::PostgreSQL);
    if (!f.ok()) {
        std::fprintf(stderr, "approval fixture: %s\n", qPrintable(QString::fromStdString(f.error())));
        return -1;
    }
    approvaltest::AddFlow(f.c(), approvaltest::kFlow, {QStringLiteral("{1000002$}")});
    std::vector<approvaltest::Line> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back({QStringLiteral("13000010"), 1.0 + i, 2.5, QStringLiteral("B%1").arg(i)});
    for (int r = 0; r <= rounds; ++r)
        approvaltest::StoreDocument(f.c(), QStringLiteral("SCD%1").arg(r), 11, approvaltest::kFlow, 1,
                                    QStringLiteral("{1000002$}"), lines);
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    std::vector<double> times;
    for (int r = 0; r <= rounds; ++r) {
        ApprovalWindow *w = approvaltest::Open(11, QStringLiteral("SCD%1").arg(r));
        if (!w) {
            std::fprintf(stderr, "no approval window\n");
            return -1;
        }
        int answer = 0;
        const double ms = bench::TimeMs([&] { answer = w->ApproveDocument(); });
        if (answer != 3)
            std::fprintf(stderr, "approval answered %d\n", answer);
        if (r > 0) // the first warms the statement cache
            times.push_back(ms);
        approvaltest::UiFixture::Flush();
    }
    return Median(times);
}

// The final approval's posting of a stored stock-in of `lines` lines
// (PostStoredDocumentLines, the document marked approved, one transaction)
// against the same rows written raw with prepared Qt SQL statements (the
// header's state, per line the stock upsert and the line's trace by its
// ID), on both backends: the medians
// of paired runs, wall and CPU time (this process, and on PostgreSQL the
// server process of the session too); on PostgreSQL the statements the
// server ran per approved line (pg_stat_statements, when the server loads it).
void ApprovalPostingRatios(const std::vector<int> &sizes)
{
    RegisterDatabaseProcedures();
    const QString company = QStringLiteral("20001");
    for (db::Dialect dialect : testsupport::Backends()) {
        const bool pg = dialect == db::Dialect::PostgreSQL;
        for (const int lines : sizes) {
            testsupport::TestDatabase t(dialect);
            if (!t.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(t.error()));
                return;
            }
            db::Connection &c = t.connection();
            const qint64 backend = bench::BackendPid(c);
            const int rounds = bench::RoundsForLines(lines);
            const int documents = 2 * rounds + 6;
            // Stored stock-ins waiting for their final approval.
            const auto goods = [](int i) { return QStringLiteral("13%1").arg(i, 6, 10, QLatin1Char('0')); };
            bool stored = bench::InsertRowsInBatches(
                c, documents, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) VALUES "),
                [](int d) { return QStringLiteral("('SP%1', '10001', '80001', '2024-12-01 10:00:00', '2024-12-01', 1, 0)").arg(d); });
            for (int d = 0; stored && d < documents; ++d)
                stored = bench::InsertRowsInBatches(
                    c, lines,
                    QStringLiteral("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 状态, 单据类型, 发票号) VALUES "),
                    [&](int i) {
                        return QStringLiteral("('SP%1', '20001', '80001', '%2', %3, 12.5, 0, 1, 'B%4')")
                            .arg(d)
                            .arg(goods(i))
                            .arg(1 + i % 7)
                            .arg(i % 3);
                    });
            if (!stored) {
                std::fprintf(stderr, "stored documents: %s\n", qPrintable(c.ErrorDescription()));
                return;
            }
            // The raw side knows the lines' IDs.
            std::vector<std::vector<qint64>> ids{size_t(documents)};
            {
                QSqlQuery q(c.database());
                q.setForwardOnly(true);
                q.exec(QStringLiteral("SELECT 单据编号, ID FROM 库房明细 ORDER BY ID"));
                while (q.next())
                    ids[size_t(q.value(0).toString().mid(2).toInt())].push_back(q.value(1).toLongLong());
            }
            int next = 0;
            const auto approve = [&] {
                const QString number = QStringLiteral("SP%1").arg(next++);
                const db::StatementSavepointsOff off(c);
                bool ok = c.BeginTrans() && !PostStoredDocumentLines(c, number)
                    && c.ExecNative(QStringLiteral("UPDATE 库单信息 SET 状态 = 1 WHERE 编号 = ?"), {number});
                ok = ok ? c.CommitTrans() : (c.RollbackTrans(), false);
                if (!ok)
                    std::fprintf(stderr, "approval failed: %s\n", qPrintable(c.ErrorDescription()));
            };
            const auto raw = [&] {
                const int document = next++;
                const QString number = QStringLiteral("SP%1").arg(document);
                QSqlDatabase db = c.database();
                bool ok = db.transaction();
                QSqlQuery header(db);
                header.prepare(QStringLiteral("UPDATE 库单信息 SET 状态 = 1 WHERE 编号 = ?"));
                header.addBindValue(number);
                ok = ok && header.exec();
                QSqlQuery stock(db);
                stock.prepare(QStringLiteral(
                    "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES (?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET 数量 = 库存信息.数量 + excluded.数量"));
                QSqlQuery trace(db);
                trace.prepare(QStringLiteral("UPDATE 库房明细 SET 过账前数量 = ?, 过账前单价 = ?, 过账后单价 = ? WHERE ID = ?"));
                for (int i = 0; ok && i < lines; ++i) {
                    const QVariantList values{company, QStringLiteral("80001"), goods(i), QStringLiteral("B%1").arg(i % 3),
                                              double(1 + i % 7), 12.5};
                    for (int v = 0; v < values.size(); ++v)
                        stock.bindValue(v, values[v]);
                    ok = stock.exec();
                    const QVariantList traced{double(i), 12.5, 12.5, ids[size_t(document)].at(size_t(i))};
                    for (int v = 0; ok && v < traced.size(); ++v)
                        trace.bindValue(v, traced[v]);
                    ok = ok && trace.exec();
                }
                ok = ok ? db.commit() : (db.rollback(), false);
                if (!ok)
                    std::fprintf(stderr, "raw approval failed\n");
            };
            approve(); // the batches exist
            const bench::PairedTimes p =
                bench::RunPairedTimes(rounds, raw, approve, [backend] { return bench::CpuMs(backend); });
            std::printf("approval posting, %s, %d lines: wall %9.3f vs %9.3f ms  ratio %.2f   cpu %9.3f vs %9.3f ms  "
                        "ratio %.2f\n",
                        pg ? "PostgreSQL" : "SQLite", lines, p.wall.measured, p.wall.baseline, p.wall.ratio(),
                        p.cpu.measured, p.cpu.baseline, p.cpu.ratio());
            if (pg && bench::StartCountingStatements(c)) {
                const qint64 before = bench::ServerStatements(c);
                approve();
                const qint64 project = bench::ServerStatements(c) - before - 1;
                const qint64 middle = bench::ServerStatements(c);
                raw();
                const qint64 bare = bench::ServerStatements(c) - middle - 1;
                if (before >= 0)
                    std::printf("  statements per approved line: approval %.3f, raw %.3f\n", double(project) / lines,
                                double(bare) / lines);
            }
            std::fflush(stdout);
        }
    }
}

// Modifications of asset A1's remark through the edit window.
double AssetSaveMs(int rounds)
{
    assettest::AssetWorld w(db::Dialect::PostgreSQL);
    if (!w.ok()) {
        std::fprintf(stderr, "asset fixture: %s\n", qPrintable(w.error()));
        return -1;
    }
    w.setPermissions(QStringLiteral("24"));
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    std::vector<double> times;
    for (int r = 0; r <= rounds; ++r) {
        assettest::EditWindow e(QStringLiteral("A1"));
        e.set("Edit_备注", QStringLiteral("备注%1").arg(r));
        bool saved = false;
        const double ms = bench::TimeMs([&] { saved = e->SaveAsset(); });
        if (!saved)
            std::fprintf(stderr, "asset save failed: %s\n", qPrintable(boxes.MessageTexts().join(u'|')));
        if (r > 0)
            times.push_back(ms);
    }
    return Median(times);
}

// The batch delete of kDeletions 单位信息 rows, as the base-data window
// deletes the checked rows: in batches, one transaction.
double BatchDeleteMs(int rounds)
{
    approvaltest::UiFixture f(db::Dialect::PostgreSQL);
    if (!f.ok())
        return -1;
    std::vector<double> times;
    for (int r = 0; r <= rounds; ++r) {
        QStringList values, keys;
        for (int i = 0; i < kDeletions; ++i) {
            values << QStringLiteral("('B%1-%2', '批%1-%2')").arg(r).arg(i);
            keys << QStringLiteral("B%1-%2").arg(r).arg(i);
        }
        if (!f.c().ExecNative(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ") + values.join(u',')))
            return -1;
        const double ms = bench::TimeMs([&] {
            QString error;
            if (!DeleteKeysInBatches(QStringLiteral("单位信息"), QStringLiteral("编号"), keys, QString(),
                                     QStringLiteral("NOT EXISTS (SELECT 1 FROM 商品信息 WHERE 商品信息.单位 = 单位信息.编号)"),
                                     &error))
                std::fprintf(stderr, "batch delete failed: %s\n", qPrintable(error));
        });
        if (r > 0)
            times.push_back(ms);
    }
    return Median(times);
}

// kDeletions single-row deletions of 单位信息 rows, each sent on its own;
// the median over the rounds of the whole loop. `tokens` false: the
// connection carries no commit tokens.
double LoneDeletionsMs(int rounds, bool tokens)
{
    approvaltest::UiFixture f(db::Dialect::PostgreSQL);
    if (!f.ok())
        return -1;
    if (!tokens) {
        MainConnection.SetCommitTokens(false);
        if (!MainConnection.OpenTarget(MainConnection.target()) || MainConnection.CommitTokens())
            return -1;
    }
    std::vector<double> times;
    for (int r = 0; r <= rounds; ++r) {
        QStringList values;
        for (int i = 0; i < kDeletions; ++i)
            values << QStringLiteral("('U%1-%2', '单位%1-%2')").arg(r).arg(i);
        if (!f.c().ExecNative(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ") + values.join(u',')))
            return -1;
        const double ms = bench::TimeMs([&] {
            for (int i = 0; i < kDeletions; ++i) {
                QVariant affected;
                if (!MainConnection.Execute(QStringLiteral("DELETE FROM [单位信息] WHERE [编号] = 'U%1-%2'").arg(r).arg(i),
                                            &affected)
                    || affected.toLongLong() != 1)
                    std::fprintf(stderr, "deletion failed\n");
            }
        });
        if (r > 0)
            times.push_back(ms);
    }
    return Median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    if (!testsupport::HasPostgres()) {
        std::fprintf(stderr, "VEDARUD_TEST_PG names no server\n");
        return 1;
    }
    const int rounds = argc > 1 ? qMax(3, atoi(argv[1])) : 15;
    QStringList measures;
    for (int i = 2; i < argc; ++i)
        measures << QString::fromLocal8Bit(argv[i]);
    const auto wanted = [&](const char *name) { return measures.isEmpty() || measures.contains(QLatin1String(name)); };
    if (wanted("approval_ratios"))
        ApprovalPostingRatios({20, 50, 500, 5000});
    if (wanted("approval"))
        std::printf("approval_ms %.3f\n", ApprovalMs(rounds));
    if (wanted("asset_save"))
        std::printf("asset_save_ms %.3f\n", AssetSaveMs(rounds));
    if (wanted("batch_delete"))
        std::printf("batch_delete_ms %.3f\n", BatchDeleteMs(rounds));
    if (wanted("lone_deletions"))
        std::printf("lone_deletions_ms %.3f\n", LoneDeletionsMs(rounds, true));
    if (wanted("lone_deletions_untokened"))
        std::printf("lone_deletions_untokened_ms %.3f\n", LoneDeletionsMs(rounds, false));
    return 0;
}
