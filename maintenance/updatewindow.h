#pragma once
// "在线升级程序" (OnlineUpdateWindow): the four-page wizard of the online
// update, opened modally from the warehouse main window's 在线升级 button.
//
//   page 0  welcome             下一步 starts the check, 取消 closes
//   page 1  checking            the list download and the file check
//   page 2  file list           更新 downloads the listed files
//   page 3  finish              完成 closes, or hands the files to the
//                               replacement script and ends the program
//
// The check and the download run each run on a worker thread with its own
// network access; the worker never touches a widget, its progress and
// results come back by queued signals (progress at most ten times a second,
// plus the last). Closing the window at any time stops the worker promptly
// and leaves no downloaded file behind.

#include "maintenance/updatelist.h"
#include "maintenance/updaterun.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>

// True while no worker of the update window runs.
extern std::atomic<bool> UpdateThreadDone;
// Set when the update window goes; the worker stops at once.
extern std::atomic<bool> UpdateCancelRequested;

inline constexpr const char *kUpdateProductTitle = "Quorvel仓库管理系统";
inline constexpr const char *kUpdateServerPath = "/update/qvzt/";

// "OnlineUpdateWindow" is opened with its UpdateSettingsRecord
// (OpenUpdateWindow).
class OnlineUpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit OnlineUpdateWindow(const UpdateSettingsRecord &settings = UpdateSettingsRecord(),
                                QWidget *parent = nullptr);
    ~OnlineUpdateWindow() override;

    const UpdateSettingsRecord &Settings() const;
    // A transfer without data for this long fails (30 s; tests shorten it).
    void SetStallTimeout(int ms);

    // Handlers (buttons 按钮1, 按钮5, 按钮4; the destructor).
    void InitUpdateWindow();
    void CheckForUpdates();
    void StartUpdateDownload();
    void FinishUpdate();
    void WaitForUpdateThread();

private:
    struct Private;
    std::unique_ptr<Private> d;

    void ShowPage(int page);
    void SetHeading(const QString &text);
    void ShowFailurePage(const QString &heading, const QString &message);
    void ShowUpToDatePage();
    void CheckFinished();
    void RunFinished();
    void DiscardStagedFiles();
};

// Empties PendingReplacements and opens OnlineUpdateWindow modally with its
// settings (install directory: the program folder when empty; each
// non-empty base URL ends with "/").
void OpenUpdateWindow(const QString &title, const QString &installDirectory, const QString &primaryBaseUrl,
                      const QString &secondaryBaseUrl);

// The base URL of an update host from "config.dat" ("https://host" ->
// "https://host/update/qvzt/"); empty for an empty host.
QString UpdateBaseUrlOfHost(const QString &host);

// 在线升级 (超级按钮45): the hosts "Config/UpdateHost" and
// "Config/UpdateHost2" of "config.dat", then OpenUpdateWindow.
void StartOnlineUpdate();

// Registers "OnlineUpdateWindow" and the routine StartOnlineUpdate.
void RegisterUpdateWindows();
