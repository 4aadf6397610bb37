/*
 * Feeds keystrokes to a Qt file dialog from an application-wide event filter, and counts this
 * process's locks by matching its pid and a file's inode in /proc/locks. The first dialog shown is
 * handed to take(), which queues the typing of the folder; the model's load signal then queues
 * listed(), which enters the pick or cancels. The driver has to exist before the dialog opens and
 * outlive it, because the queued steps are bound to the dialog but use the driver's members.
 */
#include "tests/shell/dblocks/dblockshelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace dblocks {

namespace {

// Far beyond any listing of a small folder: only a dialog that never lists
// it is cancelled this way.
constexpr int kListingGuardMs = 120000;

// Types `text` into the dialog's file name box and presses Enter.
bool TypeAndEnter(QFileDialog *dialog, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return false;
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
}

} // namespace

// The folder is made absolute and clean because it is later compared as text with the model's
// path: "/tmp/a/../b/" is kept as "/tmp/b".
FolderDialogDriver::FolderDialogDriver(const QString &folder, const QString &pick)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())), m_pick(pick)
{
    qApp->installEventFilter(this);
}

FolderDialogDriver::~FolderDialogDriver() { qApp->removeEventFilter(this); }

bool FolderDialogDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !m_dialog && !m_finished)
        if (auto *dialog = qobject_cast<QFileDialog *>(watched))
            take(dialog);
    // False lets the event go on to the dialog, which still has to show itself.
    return false;
}

void FolderDialogDriver::take(QFileDialog *dialog)
{
    m_dialog = dialog;
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!model) {
        m_problems << QStringLiteral("the file dialog has no file system model (not Qt's own dialog?)");
        m_finished = true;
        // Queued because the dialog is still being shown: a reject before exec() enters its loop
        // would not end that loop.
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return;
    }
    // Queued from the gatherer's thread after the updates of the folder, so
    // every listed file has been looked at when this arrives.
    connect(model, &QFileSystemModel::directoryLoaded, dialog, [this, dialog](const QString &path) {
        // The model also reports other folders, such as the one the dialog starts in, and may
        // report this one again.
        if (m_listed || QDir::cleanPath(path) != m_folder)
            return;
        m_listed = true;
        QTimer::singleShot(0, dialog, [this, dialog] { listed(dialog); });
    });
    QTimer::singleShot(0, dialog, [this, dialog] {
        if (!TypeAndEnter(dialog, m_folder)) {
            m_problems << QStringLiteral("the file dialog has no file name box");
            m_finished = true;
            dialog->reject();
        }
    });
    QTimer::singleShot(kListingGuardMs, dialog, [this, dialog] {
        if (m_finished)
            return;
        m_problems << QStringLiteral("the file dialog never listed ") + m_folder;
        m_finished = true;
        dialog->reject();
    });
}

void FolderDialogDriver::listed(QFileDialog *dialog)
{
    if (m_finished)
        return;
    // Set before typing, so that the guard timer does nothing if Enter opens a nested message box.
    m_finished = true;
    if (m_pick.isEmpty()) {
        dialog->reject();
        return;
    }
    TypeAndEnter(dialog, m_pick);
    // An accepted name hides the dialog during the key press, so one still visible has not taken
    // it.
    if (dialog->isVisible()) {
        m_problems << QStringLiteral("the file dialog did not take ") + m_pick;
        dialog->reject();
    }
}

int LocksHeld(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return -1;
    // "1: POSIX  ADVISORY  READ 4711 08:01:1234567 128 128"; a waiter's line
    // has "->" after the number.
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = QByteArray::number(quint64(st.st_ino));
    int held = 0;
    for (const QByteArray &line : list.readAll().split('\n')) {
        // In the sample line, field 4 is the pid 4711 and field 5 splits into three parts, the
        // last being inode 1234567. The empty piece after the final newline has too few fields and
        // is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->")
            continue;
        const QList<QByteArray> id = fields.at(5).split(':');
        if (fields.at(4) == pid && id.size() == 3 && id.at(2) == inode)
            ++held;
    }
    return held;
}

} // namespace dblocks
