#pragma once
// The progress window of the backup and the restore, and the one way both
// run: the work on a worker thread (connections of its own, DECISIONS 6),
// the window on the UI thread fed by queued signals.
//
// The window has a caption ("数据备份" / "数据还原"), a label and the bar
// `进度条1`, no buttons; Esc and closing are ignored until the work is done.

#include "maintenance/databasemaintenance.h"

#include <QDialog>
#include <QString>

#include <functional>

class QProgressBar;

namespace maintenance {

class MaintenanceProgressWindow : public QDialog {
    Q_OBJECT
public:
    MaintenanceProgressWindow(const QString &caption, const QString &label, QWidget *parent = nullptr);

    void SetProgress(int percent);
    int ProgressValue() const;
    // After this the window can be closed.
    void Finish();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QProgressBar *m_bar = nullptr;
    bool m_finished = false;
};

// Carries the worker's progress and end across threads.
class ProgressRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void progressed(int percent);
    void finished(bool ok, const QString &error);
};

struct JobResult {
    bool ok = false;
    QString error;
};

using Job = std::function<bool(const Progress &progress, QString *error)>;

// Shows the progress window (application-modal) and runs `job` on a worker
// thread until it ends; the progress reaches the window at most ten times a
// second, and the last value always. Returns what the job returned.
JobResult RunWithProgress(const QString &caption, const QString &label, Job job, QWidget *parent = nullptr);

// Test hook: sees every progress value the window shows (UI thread).
void SetProgressObserver(std::function<void(int percent)> observer);

} // namespace maintenance
