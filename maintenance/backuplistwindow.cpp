/*
 * Shows the recorded backups and runs two jobs on them: deleting the ticked records and restoring
 * the database from the highlighted one. The window fills its list on first show, and column 1 of
 * each row carries the day text that both jobs work from. A restore closes MainConnection, waits
 * for the program's worker threads and hands the file to a job under a progress window, so that
 * the live database can be replaced. After that, ReconnectOrRestart must succeed before anything
 * else here uses the program's database.
 */
#include "maintenance/backuplistwindow.h"

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "maintenance/backup.h"
#include "maintenance/progresswindow.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "services/workerthreads.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Milliseconds, copied into the options at the start of each restore, so a new value takes effect
// from the next restore, not in one already running.
int RestoreBusyTimeoutMs = 15000;

using namespace maintenance;

struct BackupListWindow::Private {
    QTreeWidget *list = nullptr;
    bool loaded = false;
};

BackupListWindow::BackupListWindow(QWidget *parent) : QDialog(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("BackupListWindow"));
    setWindowTitle(QStringLiteral("备份信息"));

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("选择夹1"));
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    d->list = new QTreeWidget(page);
    d->list->setObjectName(QStringLiteral("超级列表框1"));
    d->list->setColumnCount(2);
    d->list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("备份名称")});
    d->list->setColumnWidth(0, 50);
    d->list->setColumnWidth(1, 130);
    d->list->setRootIsDecorated(false);
    d->list->setSelectionMode(QAbstractItemView::SingleSelection);
    d->list->setAllColumnsShowFocus(true);
    pageLayout->addWidget(d->list);
    tabs->addTab(page, QStringLiteral("备份记录"));

    auto *restore = new QPushButton(QStringLiteral("还原"), this);
    restore->setObjectName(QStringLiteral("Button_增加"));
    auto *remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("Button_删除"));
    auto *help = new QPushButton(QStringLiteral("帮助"), this);
    help->setObjectName(QStringLiteral("Button_帮助"));
    // Push buttons in a QDialog are auto-default, so Enter could press 还原 or 删除 while the list has
    // the focus; switching that off leaves them to a deliberate press.
    for (QPushButton *b : {restore, remove, help})
        b->setAutoDefault(false);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(restore);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(help);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    resize(330, 300);

    connect(restore, &QPushButton::clicked, this, &BackupListWindow::RestoreDatabase);
    connect(remove, &QPushButton::clicked, this, &BackupListWindow::DeleteCheckedBackups);
}

BackupListWindow::~BackupListWindow() = default;

QTreeWidget *BackupListWindow::List() const { return d->list; }

void BackupListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!d->loaded) {
        // Set before loading, so a query that fails is reported once and not repeated at the next
        // show.
        d->loaded = true;
        LoadBackupList();
    }
}

void BackupListWindow::LoadBackupList()
{
    d->list->clear();
    db::Recordset recordset;
    NewRecordset(recordset);
    QueryText = QStringLiteral("select * from 备份信息 order by ID desc");
    if (!recordset.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // The first column is the position in the list, not the row's ID: rows with ID 9, 7 and 4 show
    // as 1, 2 and 3.
    int position = 0;
    while (!recordset.Eof()) {
        auto *item = new QTreeWidgetItem(
            d->list, {QString::number(++position), recordset.Fields(QStringLiteral("备份记录")).ToText()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        recordset.MoveNext();
    }
    recordset.Close();
}

void BackupListWindow::DeleteCheckedBackups()
{
    if (!RequirePermission(QStringLiteral("51")))
        return;
    if (ui::MsgBox(QStringLiteral("确定要删除被勾选的记录吗？"), QString(), ui::Icon::Question,
                   ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    // Goes from the bottom up because deleting an item moves those below it up by one: with rows 1
    // and 2 ticked, removing 2 first leaves 1 where it was, while a loop going down would skip a
    // row after each deletion.
    for (int row = d->list->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem *item = d->list->topLevelItem(row);
        if (item->checkState(0) != Qt::Checked)
            continue;
        // Matches on the day text, since the list keeps no ID, and removes only the record; the
        // ".trn" file in the backup folder is not touched here.
        SharedCommandText = QStringLiteral("DELETE FROM 备份信息 WHERE (备份记录 = ") + db::SqlQuote(item->text(1))
                            + QStringLiteral(")");
        if (MainConnection.Execute(SharedCommandText))
            delete item;
    }
}

bool ReconnectOrRestart()
{
    // A false return means RestartProgram has been called, so callers must leave without using
    // MainConnection.
    if (MainConnection.Open(BuildConnectionString()))
        return true;
    RestartProgram();
    return false;
}

void BackupListWindow::RestoreDatabase()
{
    if (!RequirePermission(QStringLiteral("51")))
        return;
    WriteSystemLog(QStringLiteral("尝试还原数据库"));
    QTreeWidgetItem *item = d->list->currentItem();
    // The current item can be one that is not highlighted, for example after the selection was
    // cleared; then the selected item counts, and value(0) gives null when there is none.
    if (!item || !item->isSelected())
        item = d->list->selectedItems().value(0);
    if (!item) {
        ui::MsgBox(QStringLiteral("请选择需要还原的记录项"), QString(), ui::Icon::None, ui::Buttons::OK, this);
        return;
    }
    // A backup file that names the database itself is refused while the
    // program's connection still holds the database.
    if (const QString folder = BackupFolderSetting(); !folder.trimmed().isEmpty()
        && ui::RefuseDatabaseFile(BackupFilePath(ResolveBackupFolder(folder), item->text(1)), this))
        return;
    if (ui::MsgBox(QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？"),
                   QStringLiteral("警告"), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;

    // What killed runs left goes first, while the program's connection is
    // still there to look with.
    RemoveMaintenanceLeftovers();
    // From here on every way out opens the program's connection again.
    const db::ConnectionTarget live = MainConnection.target();
    MainConnection.Close();
    const QString setting = BackupFolderSetting();
    const QString day = item->text(1);
    if (setting.trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("备份目录未设置，请先设定。"), QString(), ui::Icon::Information,
                   ui::Buttons::OK, this);
        ReconnectOrRestart();
        return;
    }
    const QString file = BackupFilePath(ResolveBackupFolder(setting), day);

    // No worker of ours may hold a connection to the database being replaced.
    WaitForWorkerThreads();
    MaintenanceOptions options;
    options.busyTimeoutMs = RestoreBusyTimeoutMs;
    options.masterConnectionText = BuildMasterConnectionString();
    const std::unique_ptr<DatabaseMaintenance> maintenance = DatabaseMaintenance::For(live, options);
    // The job refers to the local maintenance object and file path, so RunWithProgress has to wait
    // for the job to end before it returns; its result decides between the failure message and the
    // success path.
    const JobResult result = RunWithProgress(
        QStringLiteral("数据还原"), QStringLiteral("正在还原数据库,请稍候......"),
        [&](const Progress &progress, QString *error) {
            return RestoreBackupFile(*maintenance, file, progress, error);
        },
        this);

    if (!result.ok) {
        ui::MsgBox(QStringLiteral("失败描述:\r\n") + result.error, QStringLiteral("还原失败！"),
                   ui::Icon::Information, ui::Buttons::OK, this);
        ReconnectOrRestart();
        return;
    }
    // The success entry belongs in the restored database, so the connection has to be open again
    // before it is written; the earlier attempt entry was written before the replacement.
    if (!ReconnectOrRestart())
        return;
    WriteSystemLog(QStringLiteral("还原数据库：成功"));
    // The list closes: the user is told what happened first.
    ui::MsgBox(QStringLiteral("数据库还原成功！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
    close();
}

void RegisterBackupListWindow()
{
    ui::RegisterWindow(QStringLiteral("BackupListWindow"),
                       [](QWidget *parent) -> QWidget * { return new BackupListWindow(parent); });
}
