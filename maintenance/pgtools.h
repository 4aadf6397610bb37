#pragma once
// Running the PostgreSQL client programs (pg_dump, pg_restore) for the
// backup and the restore.
//
// Arguments are passed as a list (no shell). The password never appears on
// a command line: it goes into a private password file (mode 0600, removed
// afterwards) named by PGPASSFILE. Messages are asked for in English, so
// that the progress lines can be read.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace maintenance {

struct PgToolRun {
    QString tool;                  // "pg_dump", "pg_restore"
    QStringList arguments;         // after the connection arguments
    const db::ConnectionTarget *connection = nullptr; // host, port, user, password; none: offline
    QString database;              // with a connection: the database to work on
    std::function<void(const QString &line)> onMessage; // every line on stderr
};

struct PgToolResult {
    bool ok = false;     // started, ran to the end, exit code 0
    QString output;      // stdout
    QString error;       // why it failed: "找不到 pg_dump，请安装 postgresql-client" or the tool's text
};

PgToolResult RunPgTool(const PgToolRun &run);

// The tables whose data an archive holds ("TABLE DATA public 商品信息 ..."
// entries of `pg_restore --list`).
QStringList ArchiveDataTables(const QString &listing);

} // namespace maintenance
