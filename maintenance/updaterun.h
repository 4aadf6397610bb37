#pragma once
// The download run of the online update and the replacement of the program
// files after the program has ended.
//
// Every listed file downloads to its target + ".Uptemp", never into the
// target (a loaded library or the running program must not be written). A
// file counts only when its download succeeded and its MD5 matched; then it
// waits in the pending replacements. A run that did not bring every file
// deletes all its staged files: the install is changed completely or not at
// all. The replacement script swaps the staged files in once the program has
// ended, all of them or none.

#include "maintenance/updatelist.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

struct PendingReplacement {
    QString target; // full local path
    QString staged; // target + ".Uptemp"
    QString name;   // the target's file name
};

inline constexpr const char *kStagedSuffix = ".Uptemp";

// The files waiting for the replacement script (UI thread only). Emptied
// when the update window opens.
extern std::vector<PendingReplacement> PendingReplacements;

struct UpdateRunHooks {
    std::function<void(int row)> rowStarted;
    std::function<void(int row, bool ok)> rowDone;
    DownloadProgress progress; // the current file's transfer
    const std::atomic<bool> *cancel = nullptr;
    int stallTimeoutMs = 30000;
};

struct UpdateRunResult {
    bool complete = false;  // every file arrived whole with its MD5
    bool cancelled = false;
    std::vector<PendingReplacement> pending; // only when complete
    // The refusal of a listed file that names the open embedded database
    // (base::DatabaseFileRefusal): such a row fails before anything is
    // downloaded, so the run is never complete.
    QString refusal;
};

// Downloads every row from `baseUrl` in order (a broken transfer is retried
// twice with resume), checks its MD5 and stages it with the mode bits of the
// file it replaces (a new file 0644, the program's own file name 0755). A
// failed row deletes its staged file and the run goes on; a run that is not
// complete, or stopped by `cancel`, deletes every staged file.
UpdateRunResult RunUpdateDownloads(const QString &baseUrl, const QString &installDirectory,
                                   const std::vector<UpdateFileEntry> &rows, const UpdateRunHooks &hooks = {});

void DeleteStagedFiles(const std::vector<PendingReplacement> &pending);

// The shell script that swaps the staged files in after the process `pid`
// has ended (see the script's own comments).
QString ReplaceScriptText(const std::vector<PendingReplacement> &pending);

// Writes the script as "vedarud-update-XXXXXX.sh" (mode 0700, UTF-8) into the
// temporary folder and starts "/bin/sh <script> <pid>" without waiting. The
// script's path; "" when there is nothing pending or it could not be written
// or started (a script that could not be started is removed again).
QString WriteReplaceScript(const std::vector<PendingReplacement> &pending, qint64 pid);
