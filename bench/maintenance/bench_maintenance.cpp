// Backup, verification and restore of a database with 1,000,000 库房明细
// rows, beside the bare copy they stand on: a plain file copy (SQLite) and a
// bare pg_dump / pg_restore (PostgreSQL). Prints times and ratios. Run by
// hand:
//   build/bin/bench_maintenance [rows] [postgres host:port]
// (PostgreSQL only when a server is named; user postgres, trust login.)

#include "database/schema.h"
#include "maintenance/backup.h"
#include "maintenance/databasemaintenance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

namespace {

// The statement stops after FROM; each backend appends its own source of a column i. All values
// are computed from i: i = 1 gives document RKD1, goods G1, quantity 1.5 and type 2, while i =
// 1000000 gives RKD0, G0, 27.5 and 9. Types stay within 1 to 14, and only 摘要 differs on each row.
const char kFill[] =
    "INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期) "
    "SELECT 'RKD' || (i % 1000), '20001', '80001', 'G' || (i % 5000), (i % 97) + 0.5, 12.25, "
    "'摘要' || i, 0, 1 + i % 14, '2024-12-01 10:00:00' FROM ";

// Reads the timer without restarting it, so each measured step needs its own restart() first or it
// would include the steps before it.
double Seconds(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// The last column is seconds / baseline: 3.0 s against 2.0 s prints 1.50x. A baseline of zero
// prints 0.00x instead of dividing by it.
void Line(const char *what, double seconds, double baseline)
{
    std::printf("  %-28s %8.3f s   %5.2fx\n", what, seconds, baseline > 0 ? seconds / baseline : 0.0);
}

// Hands `ok` back so that a call can be tested and reported in one expression. `error` is a
// reference: callers pass the string that the call in the first argument fills, and it is read
// only in here, after that call has returned.
bool Check(bool ok, const QString &what, const QString &error)
{
    if (!ok)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(what), qPrintable(error));
    return ok;
}

// Builds the database, takes the plain copy as the baseline, then times backup, verification and
// restore in that order, since the last two work on the file the backup wrote. Returns 1 at the
// first step that fails, so a table is printed only for a complete run.
int RunSqlite(const QTemporaryDir &dir, int rows)
{
    db::ConnectionTarget live;
    live.database = dir.filePath(QStringLiteral("bench.db"));
    // An empty file is a valid, empty SQLite database, so the schema can be created in it.
    QFile(live.database).open(QIODevice::WriteOnly);
    QString error;
    {
        db::Connection c;
        if (!Check(c.OpenTarget(live) && database::CreateSchema(c, &error), QStringLiteral("schema"), error))
            return 1;
        // The recursive part counts from 1 while i < rows, so rows = 3 yields 1, 2, 3. The seed
        // row is there even for smaller values; main keeps rows at 1 or more.
        c.ExecNative(QString::fromUtf8(kFill)
                     + QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "SELECT i FROM n)")
                           .arg(rows));
        // In WAL mode fresh rows may still sit in the -wal file. The checkpoint moves them into
        // the main file, the only one that the plain copy below reads; without it the baseline
        // could copy too little.
        c.ExecNative(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QElapsedTimer t;
    t.start();
    QFile::copy(live.database, dir.filePath(QStringLiteral("plain.copy")));
    const double plain = Seconds(t);

    auto m = maintenance::DatabaseMaintenance::For(live);
    const QString file = dir.filePath(QStringLiteral("20241201.trn"));
    QFile(file).open(QIODevice::WriteOnly);
    t.restart();
    if (!Check(m->Backup(file, {}, &error), QStringLiteral("backup"), error))
        return 1;
    const double backup = Seconds(t);
    t.restart();
    if (!Check(m->VerifyBackup(file, &error), QStringLiteral("verification"), error))
        return 1;
    const double verify = Seconds(t);
    t.restart();
    if (!Check(maintenance::RestoreBackupFile(*m, file, {}, &error), QStringLiteral("restore"), error))
        return 1;
    const double restore = Seconds(t);

    std::printf("SQLite, %d rows of 库房明细 (%.1f MB):\n", rows, QFile(file).size() / 1048576.0);
    Line("plain file copy", plain, plain);
    Line("backup (online backup)", backup, plain);
    Line("verification", verify, plain);
    Line("restore", restore, plain);
    return 0;
}

// Measures the bare tools first, in a second database of their own, then the maintenance calls on
// the live one. Backup and verification are compared with pg_dump, restore with pg_restore.
int RunPostgres(const QTemporaryDir &dir, int rows, const QString &server)
{
    db::ConnectionTarget admin;
    admin.dialect = db::Dialect::PostgreSQL;
    admin.host = server.section(QLatin1Char(':'), 0, 0);
    admin.port = server.section(QLatin1Char(':'), 1, 1).toInt();
    admin.user = QStringLiteral("postgres");
    admin.database = QStringLiteral("postgres");
    db::Connection a;
    if (!Check(a.OpenTarget(admin), QStringLiteral("server"), a.ErrorDescription()))
        return 1;
    // Id128 is plain hexadecimal without braces or dashes, so the name needs no quoting in SQL.
    // Twelve random digits keep it apart from databases already on the server, which matters
    // because both names are dropped at the end.
    const QString name = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString bare = name + QStringLiteral("_bare");
    // PostgreSQL takes an encoding other than the template's only with template0. The statement
    // goes through the admin connection because CREATE and DROP DATABASE cannot run inside a
    // transaction, nor can a session drop the database it is connected to.
    a.ExecNative(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    db::ConnectionTarget live = admin;
    live.database = name;
    QString error;
    {
        db::Connection c;
        if (!Check(c.OpenTarget(live) && database::CreateSchema(c, &error), QStringLiteral("schema"), error))
            return 1;
        c.ExecNative(QString::fromUtf8(kFill) + QStringLiteral("generate_series(1, %1) AS n(i)").arg(rows));
    }
    // With --no-password a tool that is asked for a password fails at once instead of waiting for
    // input and stalling the run.
    const QStringList connection = {QStringLiteral("--host=") + admin.host,
                                    QStringLiteral("--port=") + QString::number(admin.port),
                                    QStringLiteral("--username=postgres"), QStringLiteral("--no-password")};
    const QString bareFile = dir.filePath(QStringLiteral("bare.dump"));
    QElapsedTimer t;
    t.start();
    // execute() blocks until the tool ends, so the time includes starting the process. The custom
    // format is the one pg_restore can read; a plain SQL dump is not.
    QProcess::execute(QStringLiteral("pg_dump"), connection + QStringList{QStringLiteral("--format=custom"),
                                                                          QStringLiteral("--file=") + bareFile, name});
    const double dump = Seconds(t);
    // pg_restore fills an existing database here, so an empty one is made first, before the
    // restart, to keep its creation out of the measured time.
    a.ExecNative(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(bare));
    t.restart();
    QProcess::execute(QStringLiteral("pg_restore"),
                      connection + QStringList{QStringLiteral("--no-owner"), QStringLiteral("--single-transaction"),
                                               QStringLiteral("--dbname=") + bare, bareFile});
    const double load = Seconds(t);

    auto m = maintenance::DatabaseMaintenance::For(live);
    const QString file = dir.filePath(QStringLiteral("20241201.trn"));
    t.restart();
    // Failures are carried along in flags rather than returned, so the two DROP statements below
    // are reached in any case. The && skips each later step once one has failed.
    const bool ok = Check(m->Backup(file, {}, &error), QStringLiteral("backup"), error);
    const double backup = Seconds(t);
    t.restart();
    const bool verified = ok && Check(m->VerifyBackup(file, &error), QStringLiteral("verification"), error);
    const double verify = Seconds(t);
    t.restart();
    const bool restored =
        verified && Check(maintenance::RestoreBackupFile(*m, file, {}, &error), QStringLiteral("restore"), error);
    const double restore = Seconds(t);
    a.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    a.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(bare));
    if (!restored)
        return 1;

    std::printf("PostgreSQL, %d rows of 库房明细 (archive %.1f MB):\n", rows, QFile(file).size() / 1048576.0);
    Line("bare pg_dump", dump, dump);
    Line("backup (pg_dump + list)", backup, dump);
    Line("verification (read through)", verify, dump);
    Line("bare pg_restore", load, load);
    Line("restore (staged, swapped)", restore, load);
    return 0;
}

} // namespace

// A row count that is not a number reads as 0 and is raised to 1. The PostgreSQL run follows even
// if SQLite failed, and |= makes the exit code 1 when either did.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    int result = RunSqlite(dir, rows);
    if (argc > 2)
        result |= RunPostgres(dir, rows, QString::fromLocal8Bit(argv[2]));
    return result;
}
