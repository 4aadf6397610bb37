#pragma once
// The wait of the program while the connection establishes whether a COMMIT
// whose answer was lost took effect (db::LostAnswerWait): after a moment a
// small window "正在确认…" appears, with a button "停止等待" that gives up
// (the outcome then stays unknown, and the action's box says which record
// to check).

#include <QDialog>

class QPushButton;

// The window itself: modal for the whole program, so that no other action
// reaches the database while the answer is looked for.
class LostAnswerWaitWindow : public QDialog {
public:
    explicit LostAnswerWaitWindow(QWidget *parent = nullptr);
    bool StopRequested() const { return m_stop; }
    QPushButton *StopButton() const { return m_button; }

private:
    QPushButton *m_button = nullptr;
    bool m_stop = false;
};

// Installs the program's wait (RunStartup does, before the database opens).
void InstallLostAnswerWait();
