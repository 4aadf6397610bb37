#pragma once
// The wait of the program while the connection establishes whether a COMMIT
// (or a write sent on its own) whose answer was lost took effect
// (db::LostAnswerWait): within half a second a small window "正在确认…"
// appears that names the action ("正在确认单据RK001是否已保存…"), with a
// button "停止等待" that gives up at once (the outcome then stays unknown,
// and the action's box says which record to check).

#include <QDialog>

class QLabel;
class QPushButton;

// The window itself: modal for the whole program, so that no other action
// reaches the database while the answer is looked for.
class LostAnswerWaitWindow : public QDialog {
public:
    explicit LostAnswerWaitWindow(QWidget *parent = nullptr);
    bool StopRequested() const { return m_stop; }
    QPushButton *StopButton() const { return m_button; }
    void SetText(const QString &text);
    QString Text() const;

private:
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
    bool m_stop = false;
};

// Installs the program's wait (RunStartup does, before the database opens).
void InstallLostAnswerWait();
