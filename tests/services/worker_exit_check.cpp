// A program whose worker thread still reads the database on a connection of
// its own when the application object ends (a list count started just before
// the window closed, say) and returns from main. The end of the application
// waits for the worker: it must finish its reads and the process end with
// exit code 0, not crash in the SQL driver torn down under it.

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "services/workerthreads.h"

#include <QApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    db::ConnectionTarget target;
    target.dialect = db::Dialect::SQLite;
    target.database = dir.filePath(QStringLiteral("workerexit.db"));
    std::atomic<int> reads{0};
    constexpr int kReads = 300;
    {
        QApplication app(argc, argv);
        QFile file(target.database); // an empty SQLite file
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.close();
        {
            db::Connection setup;
            if (!setup.OpenTarget(target) || !setup.ExecNative(QStringLiteral("CREATE TABLE t (a INTEGER)"))
                || !setup.ExecNative(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"))) {
                std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.ErrorDescription()));
                return 2;
            }
        }
        QSemaphore go;
        const bool started = RunInThread([&go, &reads, target] {
            db::Connection connection;
            if (!connection.OpenTarget(target))
                return;
            go.acquire();
            for (int i = 0; i < kReads; ++i) {
                db::Recordset rs;
                if (!rs.Open(QStringLiteral("SELECT a FROM t"), &connection) || rs.RecordCount() != 3)
                    return;
                rs.Close();
                ++reads;
            }
        });
        if (!started)
            return 3;
        go.release(); // the worker reads on while the application ends
    }
    if (reads != kReads) {
        std::fprintf(stderr, "the worker read %d of %d times before the end\n", int(reads), kReads);
        return 4;
    }
    return 0;
}
