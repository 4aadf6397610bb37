#include "maintenance/postgresmaintenance.h"

#include "components/base/errortext.h"
#include "components/base/programfolder.h"
#include "components/db/sqlvalues.h"
#include "maintenance/pgtools.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>

namespace maintenance {

namespace {

using errortext::SetError;

QString Identifier(QString name)
{
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool PublicTables(const db::ConnectionTarget &target, QStringList *tables, QString *error)
{
    db::Connection connection;
    QSqlQuery query;
    if (!connection.OpenTarget(target)
        || !connection.ExecNative(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = "
                                                 "'public' ORDER BY tablename"),
                                  {}, &query)) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    while (query.next())
        tables->append(query.value(0).toString());
    return true;
}

// Counts the tool's lines that announce the next table and turns them into
// a percentage of `tables`.
std::function<void(const QString &)> TableProgress(const Progress &progress, const QString &announcement,
                                                   int tables)
{
    auto done = std::make_shared<int>(0);
    return [progress, announcement, tables, done](const QString &line) {
        if (!progress || tables <= 0 || !line.contains(announcement))
            return;
        ++*done;
        progress(qMin(99, *done * 100 / tables));
    };
}

// Waits until no client session is connected to any of `databases`
// (sessions that were just ended, or our own staging connection, take a
// moment to go).
void WaitForSessionsToEnd(db::Connection &master, const QStringList &databases)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QSqlQuery query;
        bool any = false;
        for (const QString &name : databases) {
            if (master.ExecNative(QStringLiteral("SELECT count(*) ") + database::ClientSessionsClause(), {name},
                                  &query)
                && query.next() && query.value(0).toInt() > 0)
                any = true;
        }
        if (!any)
            return;
        QThread::msleep(50);
    }
}

// The maintenance database the restore works from.
db::ConnectionTarget MasterTarget(const db::ConnectionTarget &live, const MaintenanceOptions &options)
{
    if (!options.masterConnectionText.isEmpty())
        return db::ParseConnectionText(options.masterConnectionText, base::ProgramFolder());
    db::ConnectionTarget master = live;
    master.database = QStringLiteral("postgres");
    return master;
}

// A restore of one database at a time: the lock is held on the
// maintenance database by the restoring session, and goes with it.
bool TakeRestoreLock(db::Connection &master, const QString &name)
{
    QSqlQuery taken;
    return master.ExecNative(QStringLiteral("SELECT pg_try_advisory_lock(hashtext(?))"),
                             {QString(QStringLiteral("vedarud restore ") + name)}, &taken)
        && taken.next() && taken.value(0).toBool();
}

// Drops the databases a killed restore left (plain DROP: one that a
// session still uses stays).
void DropRestoreLeftovers(db::Connection &master, const QString &name)
{
    const RestoreDatabases names = RestoreDatabaseNames(name);
    for (const QString &leftover : {names.staging, names.replaced})
        master.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Identifier(leftover)));
}

// Drops a database the restore made. WITH (FORCE) ends the sessions a
// killed run may have left, but the server refuses it to anyone but a
// superuser while an autovacuum worker is in the database; the plain drop
// asks such a worker to leave and waits for it. A few tries, as a worker
// may come back between them.
bool DropRestoreDatabase(db::Connection &master, const QString &database)
{
    const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Identifier(database));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (master.ExecNative(drop + QStringLiteral(" WITH (FORCE)")) || master.ExecNative(drop))
            return true;
        QThread::msleep(200);
    }
    return false;
}

} // namespace

QByteArray PostgresMaintenance::FileMagic() const { return QByteArrayLiteral("PGDMP"); }

bool PostgresMaintenance::Backup(const QString &file, const Progress &progress, QString *error)
{
    m_snapshotTables.clear();
    QStringList tables;
    if (!PublicTables(m_live, &tables, error))
        return false;
    if (progress)
        progress(0);
    PgToolRun run;
    run.tool = QStringLiteral("pg_dump");
    run.connection = &m_live;
    run.database = m_live.database;
    run.arguments = {QStringLiteral("--format=custom"), QStringLiteral("--verbose"),
                     QStringLiteral("--file=") + file};
    run.onMessage = TableProgress(progress, QStringLiteral("dumping contents of table"), int(tables.size()));
    const PgToolResult result = RunPgTool(run);
    if (!result.ok) {
        SetError(error, result.error);
        return false;
    }
    if (progress)
        progress(100);
    m_snapshotTables = tables;
    return true;
}

bool PostgresMaintenance::VerifyBackup(const QString &file, QString *error)
{
    const QString failed = QStringLiteral("备份文件校验失败");
    // The table of contents alone passes a truncated archive: the data of
    // every table must be listed, and the archive must read to its end.
    PgToolRun list;
    list.tool = QStringLiteral("pg_restore");
    list.arguments = {QStringLiteral("--list"), file};
    const PgToolResult listed = RunPgTool(list);
    if (!listed.ok) {
        SetError(error, listed.error.startsWith(QStringLiteral("找不到")) ? listed.error : failed);
        return false;
    }
    const QStringList archived = ArchiveDataTables(listed.output);
    for (const QString &table : m_snapshotTables) {
        if (!archived.contains(table)) {
            SetError(error, failed);
            return false;
        }
    }
    PgToolRun read;
    read.tool = QStringLiteral("pg_restore");
    read.arguments = {QStringLiteral("--file=/dev/null"), file};
    if (!RunPgTool(read).ok) {
        SetError(error, failed);
        return false;
    }
    return true;
}

RestoreDatabases RestoreDatabaseNames(const QString &live)
{
    // Named after the live database, so that whoever comes next finds them
    // (the live database's oid changes with every restore).
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(live.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    return {QStringLiteral("vedarud_restore_") + digest, QStringLiteral("vedarud_replaced_") + digest};
}

void PostgresMaintenance::RemoveRestoreLeftovers()
{
    // Looked for on the live database first: the maintenance database is
    // opened only when there is something to remove.
    const RestoreDatabases names = RestoreDatabaseNames(m_live.database);
    {
        db::Connection live;
        QSqlQuery found;
        if (!live.OpenTarget(m_live)
            || !live.ExecNative(QStringLiteral("SELECT 1 FROM pg_database WHERE datname IN (?, ?)"),
                                {names.staging, names.replaced}, &found)
            || !found.next())
            return;
    }
    db::Connection master;
    if (!master.OpenTarget(MasterTarget(m_live, m_options)) || !TakeRestoreLock(master, m_live.database))
        return;
    DropRestoreLeftovers(master, m_live.database);
}

bool PostgresMaintenance::Restore(const QString &file, const Progress &progress, QString *error)
{
    const Progress report = progress ? progress : [](int) {};
    report(0);
    const db::ConnectionTarget masterTarget = MasterTarget(m_live, m_options);
    db::Connection master;
    if (!master.OpenTarget(masterTarget)) {
        SetError(error, master.ErrorDescription());
        return false;
    }

    // 1. Rights first: nothing may change for a login that cannot finish.
    const QString name = m_live.database;
    QSqlQuery rights;
    if (!master.ExecNative(
            QStringLiteral("SELECT r.rolsuper, r.rolcreatedb, pg_has_role(d.datdba, 'MEMBER'), "
                           "pg_encoding_to_char(d.encoding), d.datcollate, d.datctype "
                           "FROM pg_database d, pg_roles r WHERE d.datname = ? AND r.rolname = current_user"),
            {name}, &rights)) {
        SetError(error, master.ErrorDescription());
        return false;
    }
    if (!rights.next()) {
        SetError(error, QStringLiteral("database \"%1\" does not exist").arg(name));
        return false;
    }
    const bool superuser = rights.value(0).toBool();
    const bool createdb = rights.value(1).toBool();
    const bool owner = rights.value(2).toBool();
    const QString encoding = rights.value(3).toString();
    const QString collate = rights.value(4).toString();
    const QString ctype = rights.value(5).toString();
    rights = QSqlQuery();
    if (!superuser && !(createdb && owner)) {
        SetError(error, QStringLiteral("登录名没有建库权限或不是数据库的所有者"));
        return false;
    }
    if (!TakeRestoreLock(master, name)) {
        SetError(error, master.ErrorDescription().isEmpty() ? QStringLiteral("另一个数据还原正在进行，请稍后再试")
                                                            : master.ErrorDescription());
        return false;
    }
    // What a killed restore left goes first.
    DropRestoreLeftovers(master, name);

    // 2. The archive's table of contents.
    PgToolRun list;
    list.tool = QStringLiteral("pg_restore");
    list.arguments = {QStringLiteral("--list"), file};
    const PgToolResult listed = RunPgTool(list);
    if (!listed.ok) {
        SetError(error, listed.error);
        return false;
    }
    const int dataEntries = int(ArchiveDataTables(listed.output).size());

    // 3. The staging database beside the live one, like it in encoding and
    // sort order.
    const RestoreDatabases names = RestoreDatabaseNames(name);
    const QString &staging = names.staging;
    const QString &replaced = names.replaced;
    const auto dropStaging = [&] { DropRestoreDatabase(master, staging); };
    dropStaging();
    if (!master.ExecNative(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING %2 LC_COLLATE %3 "
                                          "LC_CTYPE %4")
                               .arg(Identifier(staging), db::SqlQuote(encoding), db::SqlQuote(collate),
                                    db::SqlQuote(ctype)))) {
        SetError(error, master.ErrorDescription());
        return false;
    }
    ReachedStep("staging made");
    report(5);

    // 4. Load the archive into it, all or nothing.
    PgToolRun load;
    load.tool = QStringLiteral("pg_restore");
    load.connection = &masterTarget;
    load.database = staging;
    load.arguments = {QStringLiteral("--no-owner"),       QStringLiteral("--no-privileges"),
                      QStringLiteral("--exit-on-error"),  QStringLiteral("--single-transaction"),
                      QStringLiteral("--verbose"),        file};
    load.onMessage = TableProgress(ScaledProgress(report, 5, 80), QStringLiteral("processing data for table"),
                                   dataEntries);
    const PgToolResult loaded = RunPgTool(load);
    if (!loaded.ok) {
        SetError(error, loaded.error);
        dropStaging();
        return false;
    }
    ReachedStep("staging loaded");
    report(80);

    // 5. Our schema at a version this program knows, migrated, with the
    // live backup list carried over.
    {
        db::ConnectionTarget target = masterTarget;
        target.database = staging;
        db::Connection connection;
        // The staging copy becomes the live database: no write here leaves
        // a commit token in it.
        connection.SetCommitTokens(false);
        if (!connection.OpenTarget(target)) {
            SetError(error, connection.ErrorDescription());
            dropStaging();
            return false;
        }
        if (!PrepareStaging(connection, error)) {
            connection.Close();
            dropStaging();
            return false;
        }
        connection.Close();
    }
    ReachedStep("staging prepared");
    report(85);
    if (Hooks().beforeSwap) {
        const QString fault = Hooks().beforeSwap();
        if (!fault.isEmpty()) {
            SetError(error, fault);
            dropStaging();
            return false;
        }
    }

    // 6. The swap: both renames in one transaction, so that the server
    // either makes both or neither (also when this program is killed half
    // way): a database of the live name that takes connections is always
    // there. A rename needs the database to itself: the sessions of
    // workstations are ended first (a session this login may not end stops
    // the restore), and a workstation that came back meanwhile has it end
    // again, a few times at most.
    QString failure;
    bool swapped = false;
    for (int attempt = 0; attempt < 3 && !swapped; ++attempt) {
        if (!master.ExecNative(QStringLiteral("SELECT pg_terminate_backend(pid) ") + database::ClientSessionsClause(),
                               {name})) {
            failure = master.ErrorDescription();
            break;
        }
        WaitForSessionsToEnd(master, {name, staging});
        ReachedStep("sessions ended");
        if (!master.BeginTrans()) {
            failure = master.ErrorDescription();
            break;
        }
        // The replaced database takes no session once the swap stands (nor
        // an autovacuum worker), so that nothing holds it from being dropped.
        bool renamed = master.ExecNative(
            QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(Identifier(name), Identifier(replaced)));
        if (renamed) {
            ReachedStep("swap begun");
            renamed = master.ExecNative(
                          QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(Identifier(replaced)))
                      && master.ExecNative(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                               .arg(Identifier(staging), Identifier(name)));
        }
        if (renamed && master.CommitTrans()) {
            swapped = true;
            break;
        }
        failure = master.ErrorDescription();
        const bool inUse = master.ErrorState() == QLatin1String("55006");
        if (master.InTransaction())
            master.RollbackTrans();
        if (!inUse)
            break;
    }
    if (!swapped) {
        dropStaging();
        SetError(error, failure);
        return false;
    }
    ReachedStep("swapped");
    report(95);

    // 7. The replaced database goes (a worker the server had in it may take
    // a moment); a failed drop leaves it behind for the next restore or
    // start-up, the restore stands.
    DropRestoreDatabase(master, replaced);
    report(100);
    return true;
}

bool PostgresMaintenance::Shrink(db::Connection &connection, QString *error)
{
    // FULL gives the space back (a plain VACUUM keeps it for reuse); it locks
    // one table at a time, and the lock timeout keeps a busy workstation
    // from holding the window for good. The plain VACUUM first removes the
    // deleted rows no session of this database can see any more: FULL alone
    // would copy them into the new tables as long as any transaction on the
    // server, in another database too, began before they were deleted (its
    // own snapshot starts from that transaction), and give nothing back.
    bool ok = connection.ExecNative(QStringLiteral("SET lock_timeout = '30s'"))
              && connection.ExecNative(QStringLiteral("VACUUM"))
              && connection.ExecNative(QStringLiteral("VACUUM (FULL, ANALYZE)"));
    const QString text = connection.ErrorDescription();
    connection.ExecNative(QStringLiteral("RESET lock_timeout"));
    if (!ok)
        SetError(error, text);
    return ok;
}

} // namespace maintenance
