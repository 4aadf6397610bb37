#include "maintenance/backup.h"

#include "components/base/databasefiles.h"
#include "components/base/errortext.h"
#include "components/base/programfolder.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "maintenance/progresswindow.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "services/xmlsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace maintenance {

namespace {

using errortext::SetError;

// Makes the file's bytes (or a folder's entries) durable before it is named
// as the day's backup.
bool SyncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void RemovePart(const QString &part)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(part + QLatin1String(suffix));
}

} // namespace

QString BackupFolderSetting()
{
    QString value;
    ReadXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("Bakpath"), value);
    return value;
}

QString ResolveBackupFolder(const QString &setting)
{
    QString folder = setting;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(folder))
        folder = base::ProgramFolder() + QLatin1Char('/') + folder;
    return folder;
}

QString BackupFilePath(const QString &folder, const QString &day)
{
    return folder + QLatin1Char('/') + day + QStringLiteral(".trn");
}

bool DayRecorded(db::Connection &connection, const QString &day)
{
    db::Recordset recordset;
    recordset.ActiveConnection(&connection);
    if (!recordset.Open(QStringLiteral("SELECT 1 FROM [备份信息] where [备份记录]=") + db::SqlQuote(day)))
        return false;
    const bool found = recordset.RecordCount() > 0;
    recordset.Close();
    return found;
}

bool RecordBackupDay(db::Connection &connection, const QString &day)
{
    QVariant affected;
    return connection.Execute(QStringLiteral("INSERT INTO [备份信息]([备份记录]) VALUES(") + db::SqlQuote(day)
                                  + QStringLiteral(")"),
                              &affected)
        && affected.toInt() == 1;
}

bool WriteBackupFile(DatabaseMaintenance &maintenance, const QString &folder, const QString &day,
                     const Progress &progress, QString *error)
{
    // A configured folder that is not there yet (a new program folder) is
    // made; one that cannot be made is the failure.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        SetError(error, QStringLiteral("无法创建备份目录：") + folder);
        return false;
    }
    const QString target = BackupFilePath(folder, day);
    // The day's file takes the place of whatever has its name.
    if (const QString refusal = base::DatabaseFileRefusal(target); !refusal.isEmpty()) {
        SetError(error, refusal);
        return false;
    }
    // What a killed run of this workstation left goes first.
    RemoveBackupLeftovers(folder);
    QString part;
    {
        QTemporaryFile file(BackupPartTemplate(target));
        file.setAutoRemove(false);
        if (!file.open()) {
            SetError(error, file.errorString() + QStringLiteral("：") + target);
            return false;
        }
        part = file.fileName();
    }
    if (!maintenance.Backup(part, ScaledProgress(progress, 0, 80), error)) {
        RemovePart(part);
        return false;
    }
    ReachedStep("backup written");
    if (Hooks().backupWritten)
        Hooks().backupWritten(part);
    if (!maintenance.VerifyBackup(part, error)) {
        RemovePart(part);
        return false;
    }
    ReachedStep("backup checked");
    if (!SyncToDisk(part) || std::rename(QFile::encodeName(part).constData(),
                                         QFile::encodeName(target).constData()) != 0) {
        SetError(error, QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("：") + target);
        RemovePart(part);
        return false;
    }
    SyncToDisk(folder);
    if (progress)
        progress(100);
    return true;
}

bool RestoreBackupFile(DatabaseMaintenance &maintenance, const QString &file, const Progress &progress,
                       QString *error)
{
    // The live database is never read as its own backup: reading it would
    // drop the locks of every connection this process still has on it. The
    // program's own connection is closed by now, so its file is named here.
    const db::ConnectionTarget &live = maintenance.Live();
    QString refusal = base::DatabaseFileRefusal(file);
    if (refusal.isEmpty() && live.dialect == db::Dialect::SQLite && base::NamesDatabaseFile(file, live.database))
        refusal = base::DatabaseFileInUseText(file);
    if (!refusal.isEmpty()) {
        SetError(error, refusal);
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        SetError(error, QStringLiteral("找不到备份文件：") + file);
        return false;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        SetError(error, in.errorString() + QStringLiteral("：") + file);
        return false;
    }
    const QByteArray magic = maintenance.FileMagic();
    if (in.read(magic.size()) != magic) {
        SetError(error, QStringLiteral("备份文件不是当前数据库类型的备份"));
        return false;
    }
    in.close();
    return maintenance.Restore(file, progress, error);
}

} // namespace maintenance

using namespace maintenance;

void RequestDatabaseBackup()
{
    if (!RequirePermission(QStringLiteral("50")))
        return;
    if (ui::MsgBox(QStringLiteral("将备份数据库，请确定要这么做吗？"), QString(), ui::Icon::Question,
                   ui::Buttons::YesNo)
        == ui::Answer::Yes)
        BackupDatabase();
}

void RemoveMaintenanceLeftovers()
{
    if (!MainConnection.IsOpen() && !MainConnection.ConnectionLost())
        return;
    const QString setting = BackupFolderSetting();
    if (!setting.trimmed().isEmpty())
        RemoveBackupLeftovers(ResolveBackupFolder(setting));
    MaintenanceOptions options;
    if (MainConnection.dialect() == db::Dialect::PostgreSQL)
        options.masterConnectionText = BuildMasterConnectionString();
    DatabaseMaintenance::For(MainConnection.target(), options)->RemoveRestoreLeftovers();
}

void BackupDatabase()
{
    const QString setting = BackupFolderSetting();
    const QString day = FormatDateTime(QStringLiteral("yyyyMMdd"));
    if (setting.trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("备份目录未设置，请先设定。"), QString(), ui::Icon::Information);
        return;
    }
    const QString folder = ResolveBackupFolder(setting);
    if (ui::RefuseDatabaseFile(BackupFilePath(folder, day)))
        return;
    RemoveMaintenanceLeftovers();
    // A failed lookup counts as no row for today.
    const bool recorded = DayRecorded(MainConnection, day);
    if (Hooks().dayRowChecked)
        Hooks().dayRowChecked();
    // The question guards the day's file: a row whose file is not in this
    // workstation's folder has no backup here to overwrite.
    if (recorded && QFileInfo(BackupFilePath(folder, day)).isFile()
        && ui::MsgBox(QStringLiteral("今天已做备份，是否重新备份？"), QString(), ui::Icon::Question,
                      ui::Buttons::YesNo)
               != ui::Answer::Yes)
        return;

    const std::unique_ptr<DatabaseMaintenance> maintenance = DatabaseMaintenance::For(MainConnection.target());
    JobResult result = RunWithProgress(
        QStringLiteral("数据备份"), QStringLiteral("正在备份数据库,请稍候......"),
        [&](const Progress &progress, QString *error) {
            return WriteBackupFile(*maintenance, folder, day, progress, error);
        });
    if (result.ok) {
        ReachedStep("backup in place");
        // The day's row is written once its file is in place, so that a run
        // that never gets here leaves no row naming a backup that is not
        // there. A row another workstation wrote meanwhile is as good.
        if (RecordBackupDay(MainConnection, day) || DayRecorded(MainConnection, day)) {
            WriteSystemLog(QStringLiteral("备份数据库：成功"));
            ui::MsgBox(QStringLiteral("备份成功"), QString(), ui::Icon::Information);
            return;
        }
        result.error = MainConnection.ErrorDescription();
    }
    WriteSystemLog(QStringLiteral("备份数据库：失败"));
    ui::MsgBox(QStringLiteral("备份失败") + QStringLiteral("\r\n") + result.error, QString(),
               ui::Icon::Information);
}
