// The goods window over 100,000 goods: opening it until the list is first
// painted, against the bare list query keeping its values; a search (the
// list for typed initials, run on the window's search worker) against the
// bare filtered query, twice: the time the UI thread is busy with it, and
// the time from the pause in the typing to the painted list; and what one
// keystroke costs the typing. SQLite, and PostgreSQL when VEDARUD_TEST_PG
// is set. Run by hand:
//   build/bin/bench_goods [goods]

#include "basedata/goodswindow.h"
#include "bench/benchsupport.h"
#include "components/grid/flexgrid.h"
#include "database/procedures.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kList = QStringLiteral("SELECT 编号, 名称, 规格, 单位, 单价, 产地, 备注,级别 FROM 商品信息 "
                                     "where ISNULL(隐藏, 0)<>1 and 级别<>0");

// Time the UI thread spends working while it runs its event loop: from
// each wake-up of the loop until it blocks again, and from now until
// busyMs() is asked.
class BusyClock {
public:
    BusyClock()
    {
        m_clock.start();
        QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
        m_awake = QObject::connect(loop, &QAbstractEventDispatcher::awake, [this] { m_since = m_clock.nsecsElapsed(); });
        m_blocks = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (m_since >= 0)
                m_busyNs += m_clock.nsecsElapsed() - m_since;
            m_since = -1;
        });
    }
    ~BusyClock()
    {
        QObject::disconnect(m_awake);
        QObject::disconnect(m_blocks);
    }
    double busyMs() const
    {
        const qint64 open = m_since >= 0 ? m_clock.nsecsElapsed() - m_since : 0;
        return double(m_busyNs + open) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_since = 0;
    qint64 m_busyNs = 0;
    QMetaObject::Connection m_awake;
    QMetaObject::Connection m_blocks;
};

// The bare list query, translated as the window's is.
size_t BareQuery(db::Connection &c, const QString &sql) { return bench::BareQuery(c, c.Translate(sql), 8); }

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int goods = argc > 1 ? qMax(100, atoi(argv[1])) : 100000;
    std::printf("Baselines: the bare list query (and the bare filtered query), keeping every value.\n"
                "Medians of paired runs.\n");
    for (db::Dialect dialect : testsupport::Backends()) {
        const char *name = dialect == db::Dialect::SQLite ? "SQLite" : "PostgreSQL";
        testsupport::TestDatabase t(dialect);
        db::Connection &c = t.connection();
        const QString values = QStringLiteral(
            "'13' || i, '商品' || i, 'M' || (i % 50), '个', 1.5 + i % 10, '产地', '', 1, NULL, "
            "'sp' || substr('abcdefghijklmnopqrstuvwxyz', 1 + i % 26, 1) || substr('abcdefghijklmnopqrstuvwxyz', 1 + (i / 26) % 26, 1), 0");
        const QString insert = QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 单价, 产地, 备注, 级别, 上级, 简称, 隐藏) ");
        const bool made = t.ok() && MainConnection.OpenTarget(t.target())
            && c.ExecNative(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录, 权限, 商品权限, 可搜隐藏商品) "
                                           "VALUES ('1000002', '张三', 0, 1, '27$34', NULL, 1)"))
            && c.ExecNative(dialect == db::Dialect::SQLite
                                ? insert + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                          "WHERE i < %1) SELECT %2 FROM n").arg(goods).arg(values)
                                : insert + QStringLiteral("SELECT %2 FROM generate_series(1, %1) AS i").arg(goods).arg(values));
        if (!made) {
            std::fprintf(stderr, "%s: cannot fill the goods: %s %s\n", name, qPrintable(t.error()),
                         qPrintable(c.ErrorDescription()));
            return 1;
        }
        登录信息.员工 = {QStringLiteral("1000002"), QStringLiteral("张三")};
        登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};

        // Each side keeps what it opened until the pair's timing ends: the
        // bar is the opening, and closing is reported on its own line.
        const QString listSql = c.Translate(kList + QStringLiteral(" ORDER BY 编号"));
        std::vector<QVariant> bareValues;
        std::unique_ptr<basedata::GoodsWindow> window;
        const auto release = [&] {
            std::vector<QVariant>().swap(bareValues);
            window.reset();
        };
        const bench::Paired open = bench::RunPaired(
            7, [&] { bench::BareQueryKept(c, listSql, 8, bareValues); },
            [&] {
                window = std::make_unique<basedata::GoodsWindow>(nullptr);
                window->show();
                window->goodsGrid()->grab();
            },
            release);
        bench::PrintRatio(qPrintable(QStringLiteral("%1, goods window over %2 goods: open -> first painted list")
                                         .arg(QLatin1String(name))
                                         .arg(goods)),
                          open, "<= 1.2");
        std::vector<double> freeValues, closeWindow;
        for (int i = 0; i < 7; ++i) {
            bench::BareQueryKept(c, listSql, 8, bareValues);
            window = std::make_unique<basedata::GoodsWindow>(nullptr);
            window->show();
            window->goodsGrid()->grab();
            freeValues.push_back(bench::TimeMs([&] { std::vector<QVariant>().swap(bareValues); }));
            closeWindow.push_back(bench::TimeMs([&] { window.reset(); }));
        }
        std::printf("%-58s %9.3f ms vs %9.3f ms  (freeing the bare values; no bar)\n",
                    qPrintable(QStringLiteral("%1, closing the goods window").arg(QLatin1String(name))),
                    bench::Median(closeWindow), bench::Median(freeValues));

        basedata::GoodsWindow w(nullptr);
        w.show();
        QLineEdit *box = w.searchBox();
        bool listed = false;
        QObject::connect(w.goodsGrid(), &grid::FlexGrid::AfterDataRefresh, [&] { listed = true; });
        // Each side alternates its own two texts: the window never searches
        // for the text it already lists. The window's side: the keystroke,
        // then what the pause does (the search starts on the worker), the
        // event loop until the rows are bound, and the paint.
        int bareTyped = 0;
        int typed = 0;
        std::vector<double> bare, busy, latency;
        const auto bareSearch = [&] {
            bare.push_back(bench::TimeMs([&] {
                BareQuery(c, kList + QStringLiteral(" and CHARINDEX('%1', LOWER(商品信息.简称)) > 0 ORDER BY 编号")
                                         .arg(QLatin1String(++bareTyped % 2 ? "spa" : "spb")));
            }));
        };
        const auto windowSearch = [&] {
            double uiMs = bench::TimeMs([&] { box->setText(QLatin1String(++typed % 2 ? "spa" : "spb")); });
            listed = false;
            BusyClock clock;
            QElapsedTimer sinceThePause;
            sinceThePause.start();
            w.StartPendingSearch();
            while (!listed)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            uiMs += clock.busyMs();
            uiMs += bench::TimeMs([&] { w.goodsGrid()->grab(); });
            latency.push_back(double(sinceThePause.nsecsElapsed()) / 1e6);
            busy.push_back(uiMs);
        };
        bareSearch();
        windowSearch();
        bare.clear();
        busy.clear();
        latency.clear();
        for (int i = 0; i < 9; ++i) {
            if (i % 2 == 0) {
                bareSearch();
                windowSearch();
            } else {
                windowSearch();
                bareSearch();
            }
        }
        const QString over = QStringLiteral("%1, search by initials over %2 goods").arg(QLatin1String(name)).arg(goods);
        bench::PrintRatio(qPrintable(over + QStringLiteral(": UI thread busy (keystroke, start, bind, paint)")),
                          {bench::Median(bare), bench::Median(busy)}, "<= 1 (the bare filtered query)");
        bench::PrintRatio(qPrintable(over + QStringLiteral(": pause -> painted list (latency)")),
                          {bench::Median(bare), bench::Median(latency)}, "none: the query itself, then bind and paint");
        // A keystroke only restarts the pause: the typing never waits for the list.
        std::vector<double> keys;
        for (int i = 0; i < 20; ++i)
            keys.push_back(bench::TimeMs([&] { box->setText(box->text() + QLatin1Char('a')); }));
        std::printf("%-58s %9.3f ms\n", qPrintable(QStringLiteral("%1, one keystroke in Edit_搜索").arg(QLatin1String(name))),
                    bench::Median(keys));
        w.close();
        MainConnection.Close();
        std::fflush(stdout);
    }
    return 0;
}
