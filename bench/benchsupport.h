#pragma once
// Shared pieces of the benchmarks: medians of paired runs, the resident
// memory of the process, and the backends to measure (SQLite always,
// PostgreSQL when VEDARUD_TEST_PG names a server, as for the tests).

#include "components/db/connection.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds one call of `fn` takes.
inline double TimeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Paired {
    double baseline = 0; // median, ms
    double measured = 0; // median, ms
    double ratio() const { return baseline > 0 ? measured / baseline : 0; }
};

// Runs baseline and measured alternately `rounds` times (one warm-up pair
// first) and takes the median of each: a machine shared with other work
// slows both sides of a pair alike. `release`, when given, runs after every
// call outside the timing: for sides that keep what they opened (a window
// and the values of the bare query), so that only the opening is timed.
inline Paired RunPaired(int rounds, const std::function<void()> &baseline, const std::function<void()> &measured,
                        const std::function<void()> &release = {})
{
    const auto timed = [&](const std::function<void()> &side) {
        const double ms = TimeMs(side);
        if (release)
            release();
        return ms;
    };
    timed(baseline);
    timed(measured);
    std::vector<double> b, m;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            b.push_back(timed(baseline));
            m.push_back(timed(measured));
        } else {
            m.push_back(timed(measured));
            b.push_back(timed(baseline));
        }
    }
    return {Median(b), Median(m)};
}

// CPU time in ms: this process's (every thread), plus that of the server
// process `serverPid` when it is above 0 (a PostgreSQL backend on this
// machine; its run time from /proc/PID/schedstat, in nanoseconds).
inline double CpuMs(qint64 serverPid = 0)
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    double ms = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    if (serverPid > 0) {
        QFile f(QStringLiteral("/proc/%1/schedstat").arg(serverPid));
        if (f.open(QIODevice::ReadOnly))
            ms += double(f.readAll().split(' ').value(0).toLongLong()) / 1e6;
    }
    return ms;
}

// The server process of a PostgreSQL connection's session (for CpuMs); 0
// on SQLite or when it cannot be read.
inline qint64 BackendPid(db::Connection &c)
{
    if (c.dialect() != db::Dialect::PostgreSQL)
        return 0;
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toLongLong() : 0;
}

// Medians of paired runs, wall and CPU time (CpuMs through `cpu`), the
// sides run alternately as RunPaired runs them.
struct PairedTimes {
    Paired wall;
    Paired cpu;
};
inline PairedTimes RunPairedTimes(int rounds, const std::function<void()> &baseline,
                                  const std::function<void()> &measured, const std::function<double()> &cpu)
{
    const auto timed = [&](const std::function<void()> &side, std::vector<double> *wall, std::vector<double> *spent) {
        const double before = cpu();
        const double ms = TimeMs(side);
        if (wall) {
            wall->push_back(ms);
            spent->push_back(cpu() - before);
        }
    };
    timed(baseline, nullptr, nullptr);
    timed(measured, nullptr, nullptr);
    std::vector<double> bw, bc, mw, mc;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            timed(baseline, &bw, &bc);
            timed(measured, &mw, &mc);
        } else {
            timed(measured, &mw, &mc);
            timed(baseline, &bw, &bc);
        }
    }
    return {{Median(bw), Median(mw)}, {Median(bc), Median(mc)}};
}

// The rounds of a paired measure of a document of `lines` lines (fewer for
// the large ones).
inline int RoundsForLines(int lines) { return lines >= 5000 ? 7 : lines >= 500 ? 11 : 21; }

// PostgreSQL: sets up pg_stat_statements in the connection's database and
// empties it; false when the server does not load it.
inline bool StartCountingStatements(db::Connection &c)
{
    return c.ExecNative(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"))
        && c.ExecNative(QStringLiteral("SELECT pg_stat_statements_reset()"));
}

// The statements the server ran in the connection's database so far
// (StartCountingStatements), this one counted once it has run; -1 when they
// cannot be read.
inline qint64 ServerStatements(db::Connection &c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT COALESCE(SUM(calls), 0) FROM pg_stat_statements WHERE dbid = "
                                 "(SELECT oid FROM pg_database WHERE datname = current_database())"))
            && q.next()
        ? q.value(0).toLongLong()
        : -1;
}

// Resident memory of this process in MiB.
inline double ResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Widgets are drawn offscreen unless the environment names a platform.
inline void OffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The bare Qt SQL loop over a native query, keeping every value of its
// first `columns` columns (0: of every column) in `cells`, and the names of
// those columns in `names` when given: the baseline of the list benchmarks.
inline void BareQueryKept(db::Connection &c, const QString &sql, int columns, std::vector<QVariant> &cells,
                          QStringList *names = nullptr)
{
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (c.dialect() == db::Dialect::PostgreSQL)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(sql);
    const QSqlRecord record = q.record();
    const int count = columns > 0 ? std::min(columns, record.count()) : record.count();
    if (names)
        for (int col = 0; col < count; ++col)
            *names << record.fieldName(col);
    while (q.next())
        for (int col = 0; col < count; ++col)
            cells.push_back(q.value(col));
}

// The same, the values let go on return.
inline size_t BareQuery(db::Connection &c, const QString &sql, int columns)
{
    std::vector<QVariant> cells;
    BareQueryKept(c, sql, columns, cells);
    return cells.size();
}

// Keeps the offscreen platform's notes about window hints out of the output.
inline void QuietPlatformNotes()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtDebugMsg || text.contains(QLatin1String("This plugin does not support"))
            || text.contains(QLatin1String("XDG_RUNTIME_DIR")))
            return;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

// Inserts `count` rows in one transaction, 500 to a statement: `head` is the
// INSERT up to VALUES, `row(i)` the parenthesised values of row i.
inline bool InsertRowsInBatches(db::Connection &c, int count, const QString &head,
                                const std::function<QString(int)> &row)
{
    if (!c.BeginTrans())
        return false;
    for (int start = 0; start < count; start += 500) {
        QStringList values;
        for (int i = start; i < std::min(count, start + 500); ++i)
            values << row(i);
        if (!c.Execute(head + values.join(QLatin1Char(',')))) {
            c.RollbackTrans();
            return false;
        }
    }
    return c.CommitTrans();
}

// Gathers the planner's statistics of a PostgreSQL database filled just
// now, as its autovacuum would soon, so that a benchmark does not time the
// plans of a server that has not looked at its tables yet. Nothing on SQLite,
// whose databases in use carry no statistics either.
inline bool AnalyzeTables(db::Connection &c)
{
    if (c.dialect() != db::Dialect::PostgreSQL)
        return true;
    QSqlQuery q(c.database());
    if (q.exec(QStringLiteral("ANALYZE")))
        return true;
    std::fprintf(stderr, "ANALYZE failed\n");
    return false;
}

inline bool PostgresConfigured() { return !qEnvironmentVariableIsEmpty("VEDARUD_TEST_PG"); }

inline void PrintRatio(const char *what, const Paired &p, const char *bar)
{
    std::printf("%-58s %9.3f ms vs %9.3f ms  ratio %.2f  (bar %s)\n", what, p.measured, p.baseline, p.ratio(), bar);
    std::fflush(stdout);
}

} // namespace bench
