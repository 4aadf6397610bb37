#pragma once
// The window "备份信息" (BackupListWindow): the recorded backups, newest
// first; deletes ticked entries and restores the database from the
// highlighted one.
//
// Controls: 超级列表框1 (columns "ID" and "备份名称", a check box per row),
// Button_增加 "还原", Button_删除 "删除", Button_帮助 "帮助" (no action),
// 选择夹1 with the one page "备份记录".

#include <QDialog>

#include <memory>

class QTreeWidget;

// How long a restore waits for another connection's write lock on the
// embedded database file before it gives up (tests shorten it).
extern int RestoreBusyTimeoutMs;

class BackupListWindow : public QDialog {
    Q_OBJECT
public:
    explicit BackupListWindow(QWidget *parent = nullptr);
    ~BackupListWindow() override;

    // Fills the list from 备份信息 (runs when the window is first shown).
    void LoadBackupList();
    // Button_删除: permission 51, the question, then every ticked row from
    // the last to the first; a row whose DELETE fails stays.
    void DeleteCheckedBackups();
    // Button_增加: permission 51, "尝试还原数据库", the highlighted row, the
    // warning, then the restore with its progress window. Success logs
    // "还原数据库：成功" into the restored database and closes the window;
    // a failure shows "还原失败！" with the reason. Either way the program's
    // connection is opened again (the program restarts when it cannot be).
    void RestoreDatabase();

    QTreeWidget *List() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Opens MainConnection again on the program's database; when that fails the
// program starts afresh and this instance ends. False in that case.
bool ReconnectOrRestart();

void RegisterBackupListWindow();
