#pragma once
// Helpers of the embedded-database lock tests, shared by the test executable
// and the second program it starts (dblocks_child): driving a real file
// dialog of the program into a folder, and reading this process's POSIX
// record locks.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;

namespace dblocks {

// Drives the next real file dialog that shows while it lives, as a user
// does: types `folder` into the file name box and presses Enter, waits until
// the dialog has listed that folder (its model's file information gatherer
// reports the folder loaded, after every file of it went through the
// dialog's type and icon lookup), then types `pick` and presses Enter, or
// cancels the dialog when `pick` is empty.
//
// The dialog is caught when it is shown, before its event loop runs, so no
// listing passes unseen wherever the dialog starts. A dialog that never
// lists the folder is cancelled after a generous wait and the failure is
// recorded in Problems() (a guard against a hanging test, not a measure).
class FolderDialogDriver : public QObject {
public:
    explicit FolderDialogDriver(const QString &folder, const QString &pick = QString());
    ~FolderDialogDriver() override;

    // True once a dialog listed the folder.
    bool Listed() const { return m_listed; }
    const QStringList &Problems() const { return m_problems; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take(QFileDialog *dialog);
    void listed(QFileDialog *dialog);

    QString m_folder;
    QString m_pick;
    QPointer<QFileDialog> m_dialog;
    bool m_listed = false;
    bool m_finished = false;
    QStringList m_problems;
};

// The POSIX record locks this process holds on the file at `path` (read
// from /proc/locks); -1 when the file or the list cannot be read.
int LocksHeld(const QString &path);

} // namespace dblocks
