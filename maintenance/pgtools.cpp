/*
 * Runs a PostgreSQL command-line tool and turns its exit into a result, and reads table names out
 * of an archive listing. RunPgTool finds the program, passes the password through a temporary
 * file, then blocks its thread until the tool ends, handing each stderr line to the caller's
 * callback as it comes. Stdout is collected whole, and on failure FailureText picks the reason
 * from the stderr lines.
 */
#include "maintenance/pgtools.h"

#include "components/ui/process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QDir>

namespace maintenance {

namespace {

// A password-file field: "\" and ":" are escaped with "\".
QString PassFileField(QString text)
{
    // The backslash goes first; in the other order the one added before ":" would be doubled.
    // "a:b" becomes "a\:b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return text;
}

// A connection-string value in single quotes ("'" and "\" escaped), so that
// a database name is never read as options.
QString ConnInfoValue(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The lines of a tool's messages that say what went wrong.
QString FailureText(const QStringList &messages)
{
    QStringList reasons;
    for (const QString &line : messages) {
        if (line.contains(QLatin1String(": error: ")) || line.contains(QLatin1String(": detail: "))
            || line.contains(QLatin1String(": hint: ")) || line.startsWith(QLatin1String("ERROR:"))
            || line.startsWith(QLatin1String("FATAL:")) || line.startsWith(QLatin1String("DETAIL:")))
            reasons.append(line);
    }
    // When no line carries a known mark, the last three stand in: of five messages, the third to
    // fifth are shown.
    if (reasons.isEmpty())
        reasons = messages.mid(qMax(0, int(messages.size()) - 3));
    return reasons.join(QStringLiteral("\r\n"));
}

} // namespace

PgToolResult RunPgTool(const PgToolRun &run)
{
    PgToolResult result;
    const QString program = ui::FindProgramOnPath({run.tool});
    if (program.isEmpty()) {
        result.error = QStringLiteral("找不到 %1，请安装 postgresql-client").arg(run.tool);
        return result;
    }

    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited settings could override what is passed here: PGPASSWORD wins over a password file,
    // and a service can supply other connection values. LANGUAGE goes and LC_ALL is set because
    // FailureText looks for the English words.
    for (const char *name : {"PGPASSWORD", "PGSERVICE", "PGSERVICEFILE", "LANGUAGE", "PGOPTIONS"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // Declared outside the block below because the tool reads the file by name while it runs; it
    // is deleted when this function returns.
    QTemporaryFile passFile(QDir::temp().filePath(QStringLiteral("vedarud-pgpass.XXXXXX")));
    if (run.connection) {
        const db::ConnectionTarget &c = *run.connection;
        // QTemporaryFile creates its file readable by its owner only.
        if (!passFile.open()) {
            result.error = passFile.errorString();
            return result;
        }
        passFile.write(("*:*:*:*:" + PassFileField(c.password) + QLatin1Char('\n')).toUtf8());
        // Without the flush the password could still sit in our buffer when the tool reads the
        // file.
        passFile.flush();
        environment.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
        arguments << QStringLiteral("--host=") + (c.host.isEmpty() ? QStringLiteral("127.0.0.1") : c.host);
        if (c.port > 0)
            arguments << QStringLiteral("--port=") + QString::number(c.port);
        if (!c.user.isEmpty())
            arguments << QStringLiteral("--username=") + c.user;
        // The tool must fail rather than wait for a password nobody can type. The second "dbname="
        // belongs to the connection string: shop gives --dbname=dbname='shop'.
        arguments << QStringLiteral("--no-password")
                  << QStringLiteral("--dbname=dbname=") + ConnInfoValue(run.database);
    }
    arguments << run.arguments;

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(30000)) {
        result.error = process.errorString();
        return result;
    }
    QStringList messages;
    QByteArray pending;
    QByteArray output;
    // Keeps an unfinished line in pending until its newline arrives, so that a line or a UTF-8
    // character split between two reads is decoded whole; with all set, the rest counts as a line.
    const auto takeLines = [&](bool all) {
        pending += process.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty())) {
            const QByteArray raw = end >= 0 ? pending.left(end) : pending;
            pending = end >= 0 ? pending.mid(end + 1) : QByteArray();
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty())
                continue;
            messages.append(line);
            if (run.onMessage)
                run.onMessage(line);
        }
    };
    while (true) {
        // Waits in steps of 100 ms so that messages reach the callback while the tool runs. A
        // false return can also mean that it had already ended, hence the state test; the total
        // time has no limit.
        const bool finished = process.waitForFinished(100) || process.state() == QProcess::NotRunning;
        output += process.readAllStandardOutput();
        takeLines(finished);
        if (finished)
            break;
    }
    output += process.readAllStandardOutput();
    takeLines(true);
    result.output = QString::fromUtf8(output);
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok) {
        result.error = FailureText(messages);
        if (result.error.isEmpty())
            result.error = process.exitStatus() == QProcess::NormalExit
                               ? QStringLiteral("%1 exit code %2").arg(run.tool).arg(process.exitCode())
                               : process.errorString();
    }
    return result;
}

QStringList ArchiveDataTables(const QString &listing)
{
    // "3375; 0 16390 TABLE DATA public 商品信息 postgres"
    const QString marker = QStringLiteral(" TABLE DATA ");
    QStringList tables;
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        // After the marker come schema, table and owner, so index 1 is the table: the sample line
        // gives 商品信息.
        const QStringList rest = line.mid(at + marker.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (rest.size() >= 2)
            tables.append(rest.at(1));
    }
    return tables;
}

} // namespace maintenance
