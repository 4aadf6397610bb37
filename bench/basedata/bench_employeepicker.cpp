// The employee window with 10,000 people in 50 departments, per backend:
// the full list and a name search through the access layer against the
// bare Qt SQL loop over the same query, and the window's opening against
// its bare list query plus the grid fill. Prints the times and ratios.
// Run by hand; PostgreSQL is measured when VEDARUD_TEST_PG names a server
// ("host:port", user postgres, as the test script starts one):
//   build/bin/bench_employeepicker [people]

#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Both strings are UTF-8 bytes, three to a character, so Fill decodes them to QString before it
// indexes them. They hold 20 family and 24 given characters.
const char kFamily[] = "张王李赵刘陈杨黄周吴徐孙马朱胡郭何林罗高";
const char kGiven[] = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华";

// Best of five runs, in milliseconds.
double Best(const std::function<void()> &run)
{
    // -1 means that no run has been timed yet, so the first run always sets the best time.
    qint64 best = -1;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        const qint64 ns = t.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
    }
    return double(best) / 1e6;
}

// Adds one company, 50 departments and then the people, and returns false at the first insert that
// fails.
bool Fill(db::Connection &c, int people)
{
    // The first five departments belong to company 20001, the other 45 to one of those five. For i
    // = 0 the row is ('30001', '部门1', '20001'); for i = 7 it is ('30008', '部门8', '30003').
    QString rows;
    for (int i = 0; i < 50; ++i)
        rows += QStringLiteral("%1('3%2', '部门%3', '%4')")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i + 1, 4, 10, QLatin1Char('0'))
                    .arg(i + 1)
                    .arg(i < 5 ? QStringLiteral("20001") : QStringLiteral("3%1").arg(i % 5 + 1, 4, 10, QLatin1Char('0')));
    if (!c.ExecNative(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')"))
        || !c.ExecNative(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ") + rows))
        return false;
    const QString family = QString::fromUtf8(kFamily);
    const QString given = QString::fromUtf8(kGiven);
    // One INSERT carries at most 1000 people: 2500 people make batches of 1000, 1000 and 500.
    for (int start = 0; start < people; start += 1000) {
        QString values;
        for (int i = start; i < std::min(people, start + 1000); ++i) {
            // The divisors 7 and 131 make the given characters change more slowly than the family
            // name, and the number at the end keeps names distinct. For i = 1000 the name is
            // 张英磊1000.
            const QString name = QString(family.at(i % family.size())) + given.at((i / 7) % given.size())
                                 + given.at((i / 131) % given.size()) + QString::number(i);
            // One arg call fills every place with the same marker, so %2 sets the number, the 工号
            // and the phone, and %4 both 上级 and 部门. For i = 1000 these are 1001000, G001000,
            // 1380000001000 and 30001. Person 0 becomes 1000000, the employee Measure logs in as.
            values += QStringLiteral("%1('1%2', '%3', 'G%2', 1, '3%4', '3%4', 0, 1, %5, '1980-01-01', '1380000%2', '职员')")
                          .arg(i > start ? QStringLiteral(",") : QString())
                          .arg(i, 6, 10, QLatin1Char('0'))
                          .arg(name)
                          .arg(i % 50 + 1, 4, 10, QLatin1Char('0'))
                          .arg(i % 2);
        }
        if (!c.ExecNative(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别, 上级, 部门, 离职, 允许登录, 性别, "
                                         "生日, 电话, 职位) VALUES ")
                          + values))
            return false;
    }
    return true;
}

// Measures one backend. A failed setup is printed and skipped, so main still goes on to the next
// backend.
void Measure(db::Dialect dialect, int people)
{
    testsupport::TestDatabase database(dialect);
    const char *name = dialect == db::Dialect::SQLite ? "SQLite" : "PostgreSQL";
    // The rows are written through the test database's own connection, while the timed queries and
    // the window use MainConnection; both must point at the same target.
    if (!database.ok() || !MainConnection.OpenTarget(database.target()) || !Fill(database.connection(), people)) {
        std::fprintf(stderr, "%s: no database: %s %s\n", name, qPrintable(database.error()),
                     qPrintable(MainConnection.ErrorDescription()));
        return;
    }
    // A fresh record clears whatever the previous backend's run left in the login.
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000000"), QStringLiteral("admin")};

    const QString list = basedata::EmployeeListQuery(basedata::EmployeeList::Active);
    const QString search = basedata::EmployeeListQuery(basedata::EmployeeList::NameSearch, QStringLiteral("zw"));
    // The statement is translated when bare(sql) is called, before Best starts its clock, so only
    // the query and the reading are timed.
    const auto bare = [&](const QString &sql) {
        return [&, translated = MainConnection.Translate(sql)] {
            QSqlQuery q(MainConnection.database());
            // Forward-only lets the Qt driver avoid caching rows that were already read.
            q.setForwardOnly(true);
            q.exec(translated);
            std::vector<QVariant> cells;
            // Reads columns 0 to 9 of each row and keeps the values, so their conversion and
            // storage count too. The 10 has to match the columns of the list query.
            while (q.next())
                for (int col = 0; col < 10; ++col)
                    cells.push_back(q.value(col));
        };
    };
    // The returned run holds its own copy of the statement and opens a new recordset each time, so
    // translation inside the layer and freeing the rows are part of its time.
    const auto layer = [](const QString &sql) {
        return [sql] {
            db::Recordset rs;
            NewRecordset(rs);
            rs.Open(sql);
        };
    };
    // The search is opened once outside the timing, just to get the row count for the report.
    int found = 0;
    {
        db::Recordset rs;
        NewRecordset(rs);
        rs.Open(search);
        found = rs.RecordCount();
    }
    const double tBareList = Best(bare(list));
    const double tList = Best(layer(list));
    const double tSearch = Best(layer(search));
    // The bare work of opening the window: its list query and the grid fill.
    const double tBareOpen = Best([&] {
        // This side reads through Recordset and not QSqlQuery, so the window's ratio shows what
        // the window adds on top of the access layer and the grid.
        db::Recordset rs;
        NewRecordset(rs);
        rs.Open(list);
        grid::FlexGrid grid;
        grid.DataSource(rs);
    });
    const double tWindow = Best([] {
        // The window is built and destroyed in each run, and processEvents lets events queued by
        // its construction count as well.
        basedata::EmployeeWindow window(nullptr);
        QCoreApplication::processEvents();
    });
    std::printf("%s, %d people, 50 departments\n", name, people);
    std::printf("  list   bare %8.1f ms  layer %8.1f ms  ratio %.2f\n", tBareList, tList, tList / tBareList);
    // The search is compared with the full list through the layer, not with a bare search: 30 ms
    // against 60 ms prints 0.50.
    std::printf("  search (\"zw\", %d rows) %8.1f ms  = %.2f x the list through the layer\n", found, tSearch,
                tSearch / tList);
    std::printf("  window bare list+grid %8.1f ms  window %8.1f ms  ratio %.2f\n", tBareOpen, tWindow,
                tWindow / tBareOpen);
    // Closed here because the test database goes away when this function returns.
    MainConnection.Close();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists, since Qt picks the platform plugin in its constructor. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDatabaseProcedures();
    const int people = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    for (db::Dialect dialect : testsupport::Backends())
        Measure(dialect, people);
    return 0;
}
