// Opening "固定资产折旧" and 查询 over the view 折旧查询 (the viewer fetches
// the records; pages are laid out only for preview, print or PDF) against
// the bare Qt loop over the same statement in a session without JIT
// (PostgreSQL tables ANALYZEd first; the bare query with JIT on is printed
// for comparison); the .xlsx export time. SQLite, and PostgreSQL when
// VEDARUD_TEST_PG is set. Run by hand:
//   build/bin/bench_depreciation [assets]      (default 100000)

#include "assets/depreciation.h"
#include "bench/benchassets.h"
#include "bench/benchsupport.h"
#include "components/base/programfolder.h"
#include "components/db/recordset.h"
#include "database/procedures.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int assets = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString delivered = QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/Zhejiu.grf");
    for (db::Dialect d : testsupport::Backends()) {
        testsupport::TestDatabase t(d);
        if (!t.ok() || !MainConnection.OpenTarget(t.target())) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(t.error()));
            return 1;
        }
        const db::ConnectionTarget &target = t.target();
        ConnectionSettings = d == db::Dialect::SQLite
                                 ? ConnectionSettingsData{QString(), QString(), QString(), QStringLiteral("vedarud")}
                                 : ConnectionSettingsData{target.host + QLatin1Char(',') + QString::number(target.port),
                                                          target.user, target.password, target.database};
        QDir(t.folder()).mkpath(QStringLiteral("Reports"));
        QFile::copy(delivered, t.folder() + QStringLiteral("/Reports/Zhejiu.grf"));
        登录信息.员工 = {QStringLiteral("1000009"), QStringLiteral("张三")};
        if (!bench::FillAssetRegister(MainConnection, assets, true)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(MainConnection.ErrorDescription()));
            return 1;
        }
        {
            const QString sql = assets::DepreciationQuery(assets::DepreciationFilter());
            const QString native = MainConnection.Translate(sql);
            // The baseline: the bare Qt loop over the same statement, in a
            // session without JIT (as every session of the program runs).
            const bool pg = d == db::Dialect::PostgreSQL;
            if (pg)
                MainConnection.ExecNative(QStringLiteral("SET jit TO off"));
            const auto bare = [&] { bench::BareQuery(MainConnection, native, 0); };
            const bench::Paired open = bench::RunPaired(5, bare, [] {
                assets::AssetDepreciationWindow window; // LoadDepreciationReport: Start
                window.show();
                window.grab();
            });
            assets::AssetDepreciationWindow window;
            window.show();
            const bench::Paired query = bench::RunPaired(5, bare, [&] {
                window.QueryAssetDepreciation();
                window.grab();
            });
            QElapsedTimer exportTimer;
            exportTimer.start();
            window.reportObject()->ExportDirect(1, base::ProgramFolder() + QStringLiteral("/固定资产折旧表细表.xls"));
            std::printf("%s: %d assets, .xlsx export %lld ms\n", testsupport::BackendName(d).c_str(), assets,
                        static_cast<long long>(exportTimer.elapsed()));
            bench::PrintRatio("window open (shown, painted) vs bare query, jit off", open, "<= 1.2");
            bench::PrintRatio("查询 (viewer Refresh) vs bare query, jit off", query, "<= 1.2");
            if (pg) {
                // What the server's default would cost the same statement.
                MainConnection.ExecNative(QStringLiteral("SET jit TO on"));
                std::vector<double> withJit;
                for (int i = 0; i < 3; ++i)
                    withJit.push_back(bench::TimeMs(bare));
                MainConnection.ExecNative(QStringLiteral("SET jit TO off"));
                std::printf("  (the bare query with jit on, the server's default: %.1f ms)\n", bench::Median(withJit));
            }
        }
        ConnectionSettings = ConnectionSettingsData();
        MainConnection.Close();
    }
    return 0;
}
