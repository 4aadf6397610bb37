// The writes whose COMMIT carries a token on PostgreSQL, each timed as the
// user starts it: a final approval through the approval window (the
// procedure, the posting of its lines, the COMMIT), a modification of an
// asset through the asset edit window (backup rows, the asset row, the
// COMMIT), the base-data batch delete of kDeletions rows (one transaction,
// the condition that keeps rows in use), and a loop of single-row deletions
// of base-data rows, each sent on its own (one transaction per statement),
// with its commit token and, in the same build, without (the token's share).
// Prints the median of each in milliseconds, one line per measure, for
// comparing two builds of the program run in turn on the same server:
//   build/bin/bench_commits [rounds] [measure...]   (VEDARUD_TEST_PG names the server)
// The measures: approval, asset_save, batch_delete, lone_deletions,
// lone_deletions_untokened; all when none is named.

#include "assets/asseteditwindow.h"
#include "bench/benchsupport.h"
#include "components/ui/dialogrecorder.h"
#include "services/batchdelete.h"
#include "services/dataaccess.h"
#include "tests/assets/assetfixture.h"
#include "tests/assets/edittest.h"
#include "tests/documents/approval/approvaltesthelpers.h"

#include <QApplication>
#include <QLineEdit>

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
