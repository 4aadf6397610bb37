// Loading the asset list of the fixed-asset main window (LoadAssetList:
// the query, the grid, the columns, the 状态 colours and the status count)
// against opening the same SELECT through Recordset::Open. SQLite, and
// PostgreSQL when VEDARUD_TEST_PG is set. Run by hand:
//   build/bin/bench_assetlist [assets]      (default 100000)

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "assets/assetrecord.h"
#include "bench/benchassets.h"
#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "database/procedures.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

// Repeats the measurement for each backend on a freshly filled register. A database that can't be
// opened or filled ends the whole run with 1, skipping the remaining backends.
int main(int argc, char **argv)
{
    // QApplication picks its platform plugin while being constructed, so the choice has to be made
    // before it.
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    // atoi turns text that is not a number into 0, which then asks for a register of 0 assets.
    const int assets = argc > 1 ? std::atoi(argv[1]) : 100000;
    for (db::Dialect d : testsupport::Backends()) {
        testsupport::TestDatabase t(d);
        if (!t.ok() || !MainConnection.OpenTarget(t.target())) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(t.error()));
            return 1;
        }
        登录信息.员工 = {QStringLiteral("1000009"), QStringLiteral("张三")};
        if (!bench::FillAssetRegister(MainConnection, assets, false)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(MainConnection.ErrorDescription()));
            return 1;
        }
        {
            // The inner block destroys the window and its list before MainConnection is closed
            // below.
            AssetMainWindow window;
            assets::AssetListView &list = window.List();
            window.InitAssetMainWindow();
            const QString sql = assets::AssetListSelect() + assets::AssetListRootCondition();
            const bench::Paired p = bench::RunPaired(
                5,
                [&] {
                    // Constructed inside the lambda, so each run pays for a new recordset and its
                    // destruction, not just the query.
                    db::Recordset rs;
                    rs.Open(sql, &MainConnection);
                },
                [&] {
                    list.LoadAssetList(QString(), true);
                });
            // The grid has one row more than the assets: 100000 listed assets make Rows() 100001.
            std::printf("%s: %d assets listed, status \"%s\"\n", testsupport::BackendName(d).c_str(),
                        list.ListGrid()->Rows() - 1, qPrintable(window.StatusPart(1)->text()));
            // The 1.2 is only passed on as text; a slower ratio does not change the exit code.
            bench::PrintRatio("LoadAssetList vs Recordset::Open of its SELECT", p, "1.2");
        }
        // Closed while t still exists, since t is destroyed at the end of this pass.
        MainConnection.Close();
    }
    return 0;
}
