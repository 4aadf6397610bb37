// A second program for the tests of killed backups and restores: it runs
// one backup or restore of the program's database and stops at a named
// step, where the test kills it.
//
//   maintenance_child backup <step> <connection text>
//       数据备份 as the program runs it (the backup folder from "config.dat"
//       of the program folder, VEDARUD_HOME).
//   maintenance_child restore <step> <connection text> <backup file>
//       The restore's work on the database (its connection closed first),
//       one page at a time on SQLite.
//
// At the step it prints "at <step>" and waits to be killed. Without
// reaching the step it prints "done" or "failed: <reason>".

#include "components/ui/dialogrecorder.h"
#include "maintenance/backup.h"
#include "maintenance/databasemaintenance.h"
#include "services/dataaccess.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        Say(QStringLiteral("failed: usage"));
        return 2;
    }
    const QString mode = args.at(1);
    const QString step = args.at(2);
    maintenance::MaintenanceHooks hooks;
    hooks.reached = [step](const QString &reached) {
        if (reached != step)
            return;
        Say(QStringLiteral("at ") + reached);
        for (;;)
            QThread::sleep(60);
    };
    maintenance::SetMaintenanceHooks(hooks);
    if (!MainConnection.Open(args.at(3))) {
        Say(QStringLiteral("failed: ") + MainConnection.ErrorDescription());
        return 1;
    }
    if (mode == QLatin1String("backup")) {
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        BackupDatabase();
        Say(boxes.LastMessageText() == QStringLiteral("备份成功") ? QStringLiteral("done")
                                                                  : QStringLiteral("failed: ") + boxes.LastMessageText());
        return 0;
    }
    if (mode != QLatin1String("restore") || args.size() < 5) {
        Say(QStringLiteral("failed: usage"));
        return 2;
    }
    const db::ConnectionTarget live = MainConnection.target();
    MainConnection.Close();
    maintenance::MaintenanceOptions options;
    options.pagesPerStep = 1;
    QString error;
    const bool ok = maintenance::RestoreBackupFile(*maintenance::DatabaseMaintenance::For(live, options), args.at(4),
                                                   {}, &error);
    Say(ok ? QStringLiteral("done") : QStringLiteral("failed: ") + error);
    return ok ? 0 : 1;
}
