/*
 * Downloads the listed files next to their targets and builds the shell script that later renames
 * them into place. RunUpdateDownloads takes the rows in order through FetchRow, which downloads,
 * retries, checks the digest and sets the mode bits, and it returns either a full set of staged
 * files or none. The caller passes that set to WriteReplaceScript, which writes the text from
 * ReplaceScriptText to a temporary file and starts it. From then on the staged files belong to the
 * script and must not be deleted by the program.
 */
#include "maintenance/updaterun.h"

#include "components/base/databasefiles.h"
#include "components/ui/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

// The functions below take their list as a parameter and leave this one alone, so a download on a
// worker thread does not touch it.
std::vector<PendingReplacement> PendingReplacements;

namespace {

// Retries after the first attempt, so a row gets at most three transfers.
constexpr int kResumeRetries = 2;

bool Cancelled(const UpdateRunHooks &hooks)
{
    return hooks.cancel && hooks.cancel->load();
}

// The mode bits a staged file takes: those of the file it replaces; a new
// file 0644, the program's own file 0755.
void TakeModeBits(const QString &staged, const QString &target)
{
    const QFileInfo existing(target);
    QFile::Permissions mode;
    if (existing.isFile()) {
        mode = existing.permissions();
    } else {
        mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
            | QFile::ReadOther;
        if (existing.fileName() == QFileInfo(ui::OwnProgramFile()).fileName())
            mode |= QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    }
    // Done while the file is still staged, because the script's rename carries the mode bits along
    // to the target.
    QFile::setPermissions(staged, mode);
}

// One row: download (with resume after a broken transfer), digest, stage.
// A row whose target or staged file names the open database fails with the
// refusal in `refusal`, before anything is written.
bool FetchRow(const QString &baseUrl, const QString &installDirectory, const UpdateFileEntry &entry,
              const UpdateRunHooks &hooks, PendingReplacement *staged, QString *refusal)
{
    staged->target = UpdateTargetPath(entry, installDirectory);
    staged->staged = staged->target + QString::fromLatin1(kStagedSuffix);
    staged->name = entry.name;
    // Both names are tested because the row writes to the staged path now and the script to the
    // target later.
    for (const QString &path : {staged->target, staged->staged}) {
        *refusal = base::DatabaseFileRefusal(path);
        if (!refusal->isEmpty()) {
            staged->staged.clear(); // nothing of this row to remove
            return false;
        }
    }
    QDir().mkpath(QFileInfo(staged->target).absolutePath());

    const QString url = UpdateFileUrl(baseUrl, entry);
    DownloadOptions options;
    options.cancel = hooks.cancel;
    options.stallTimeoutMs = hooks.stallTimeoutMs;
    DownloadReport report;
    // The first attempt does not resume, so a staged file left behind by an earlier run is written
    // over rather than continued.
    int result = DownloadHttpFile(url, staged->staged, hooks.progress, 0, false, options, &report);
    // Only a broken connection is retried; a refusal, a local file error or a cancel would not be
    // helped by resuming. Offset 0 with resume set continues at the size on disk: if 4,000,000
    // bytes are there, the request asks for "bytes=4000000-".
    for (int retry = 0; result != 0 && report.status == DownloadStatus::Broken && retry < kResumeRetries
         && !Cancelled(hooks);
         ++retry)
        result = DownloadHttpFile(url, staged->staged, hooks.progress, 0, true, options, &report);

    // The digest covers the whole file, so it also catches a resumed transfer whose parts do not
    // fit together. The comparison ignores case because the list may use upper-case digits.
    const bool ok = result == 0 && !Cancelled(hooks)
        && DigestOfFile(staged->staged).compare(entry.md5, Qt::CaseInsensitive) == 0;
    if (ok)
        TakeModeBits(staged->staged, staged->target);
    else
        QFile::remove(staged->staged);
    return ok;
}

QString ShellQuoted(const QString &text)
{
    QString quoted = text;
    // Inside single quotes the shell treats every character literally except the quote itself,
    // which has to be closed, escaped and reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

UpdateRunResult RunUpdateDownloads(const QString &baseUrl, const QString &installDirectory,
                                   const std::vector<UpdateFileEntry> &rows, const UpdateRunHooks &hooks)
{
    UpdateRunResult result;
    bool allGood = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (Cancelled(hooks)) {
            result.cancelled = true;
            break;
        }
        if (hooks.rowStarted)
            hooks.rowStarted(int(i));
        PendingReplacement staged;
        QString refusal;
        const bool ok = FetchRow(baseUrl, installDirectory, rows[i], hooks, &staged, &refusal);
        // The first refusal is kept; later rows do not replace it.
        if (result.refusal.isEmpty())
            result.refusal = refusal;
        // A cancel may arrive after FetchRow has already succeeded. This row is not yet in the
        // pending list, so its file is removed here, while the earlier rows are handled after the
        // loop.
        if (Cancelled(hooks)) {
            if (!staged.staged.isEmpty())
                QFile::remove(staged.staged);
            result.cancelled = true;
            break;
        }
        if (ok) {
            // A file listed twice is staged once: the later download is the
            // one on disk, and the script must not swap one target twice.
            std::erase_if(result.pending,
                          [&](const PendingReplacement &p) { return p.target == staged.target; });
            result.pending.push_back(staged);
        } else {
            allGood = false;
        }
        if (hooks.rowDone)
            hooks.rowDone(int(i), ok);
    }
    // An empty list of rows counts as complete. A cancel that arrives after the last row's test is
    // not seen here either, so the caller can receive a complete run with files it must still
    // delete.
    result.complete = allGood && !result.cancelled;
    if (!result.complete) {
        DeleteStagedFiles(result.pending);
        result.pending.clear();
    }
    return result;
}

void DeleteStagedFiles(const std::vector<PendingReplacement> &pending)
{
    // Removing a file that is already gone has no effect, so the same list may be passed twice.
    for (const PendingReplacement &p : pending)
        QFile::remove(p.staged);
}

QString ReplaceScriptText(const std::vector<PendingReplacement> &pending)
{
    QString targets;
    for (const PendingReplacement &p : pending)
        targets += QStringLiteral(" \\\n    ") + ShellQuoted(p.target);

    // The script reads the pid from $1 before "set --" replaces its arguments with the targets. It
    // derives the staged names itself, so ".Uptemp" in the text must stay equal to kStagedSuffix.
    // Old ".Upold" files are cleared first because the rollback takes one as proof that a target
    // existed before. If the third of three renames fails, swapped is 2: the first two targets get
    // their old file back, or are removed if there was none.
    return QStringLiteral(R"(#!/bin/sh
# Written by the online update of vedarud. Swaps the downloaded program files
# in once the program (the process given as $1) has ended: all of them or
# none. Each new file waits beside its target as <target>.Uptemp.

pid=$1
steps=0
while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; do
    steps=$((steps + 1))
    if [ "$steps" -gt 300 ]; then
        # Still running after 60 s: nothing is touched.
        rm -f "$0"
        exit 1
    fi
    sleep 0.2
done

set --)") + targets + QStringLiteral(R"(

# Every new file must be there, or none is used.
ready=1
for t in "$@"; do
    [ -f "$t.Uptemp" ] || ready=0
done

if [ "$ready" = 1 ]; then
    for t in "$@"; do rm -f "$t.Upold"; done
    failed=0
    swapped=0
    for t in "$@"; do
        # Keep the old file as <target>.Upold, then rename the new one over
        # the target (one folder: the rename is atomic).
        if [ -d "$t" ]; then failed=1; break; fi
        if [ -e "$t" ] || [ -L "$t" ]; then
            ln -f "$t" "$t.Upold" || { failed=1; break; }
        fi
        mv -f "$t.Uptemp" "$t" || { rm -f "$t.Upold"; failed=1; break; }
        swapped=$((swapped + 1))
    done
    if [ "$failed" = 1 ]; then
        # Put back what was swapped: the old file, or no file where none was.
        i=0
        for t in "$@"; do
            if [ "$i" -lt "$swapped" ]; then
                if [ -e "$t.Upold" ]; then mv -f "$t.Upold" "$t"; else rm -f "$t"; fi
            fi
            i=$((i + 1))
        done
    fi
fi

for t in "$@"; do rm -f "$t.Uptemp" "$t.Upold"; done
rm -f "$0"
)");
}

QString WriteReplaceScript(const std::vector<PendingReplacement> &pending, qint64 pid)
{
    if (pending.empty())
        return {};
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("vedarud-update-XXXXXX.sh")));
    // The script has to outlive this object and the program itself; it deletes itself when it
    // ends.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString path = file.fileName();
    const QByteArray text = ReplaceScriptText(pending).toUtf8();
    // The text must be written in full and flushed before the shell starts reading it, since a
    // cut-off script could stop between two renames.
    const bool written = file.write(text) == text.size() && file.flush()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                               | QFile::WriteUser | QFile::ExeUser);
    file.close();
    if (!written || !ui::StartDetachedProgram(QStringLiteral("/bin/sh"), {path, QString::number(pid)})) {
        QFile::remove(path);
        return {};
    }
    return path;
}
