#pragma once
// Helpers of the embedded-database lock tests, shared by the test executable
// and the second program it starts (dblocks_child): driving a real file
// dialog of the program into a folder, and reading this process's POSIX
// record locks.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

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

// Acts on the first widget of type T shown while it lives, once its own
// event loop runs (for a modal dialog: inside its exec).
template <typename T>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(T *)> act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    bool Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_seen)
            if (T *widget = qobject_cast<T *>(watched)) {
                m_seen = true;
                QTimer::singleShot(0, widget, [this, widget] { m_act(widget); });
            }
        return false;
    }

private:
    std::function<void(T *)> m_act;
    bool m_seen = false;
};

// The POSIX record locks this process holds on the file at `path` (read
// from /proc/locks); -1 when the file or the list cannot be read.
int LocksHeld(const QString &path);

} // namespace dblocks
