#include "shell/lostanswerwait.h"

#include "components/db/connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A look-up that ends within this time shows no window.
constexpr int kQuietMs = 500;

struct WaitState {
    QPointer<LostAnswerWaitWindow> window;
    QElapsedTimer since;
};

WaitState &State()
{
    static WaitState state;
    return state;
}

bool OnProgramThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()
        && qobject_cast<QApplication *>(QCoreApplication::instance());
}

bool Pause(int pauseMs)
{
    if (!OnProgramThread()) {
        QThread::msleep(static_cast<unsigned long>(pauseMs));
        return true;
    }
    WaitState &s = State();
    if (!s.since.isValid())
        s.since.start();
    if (!s.window && s.since.elapsed() >= kQuietMs) {
        s.window = new LostAnswerWaitWindow(QApplication::activeWindow());
        s.window->setAttribute(Qt::WA_DeleteOnClose);
        s.window->show();
    }
    QEventLoop loop;
    QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
    if (!s.window) {
        // Before the window shows, nothing the user does is taken.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    QObject::connect(s.window->StopButton(), &QPushButton::clicked, &loop, &QEventLoop::quit);
    QObject::connect(s.window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return s.window && !s.window->StopRequested();
}

void Ended()
{
    if (!OnProgramThread())
        return;
    WaitState &s = State();
    s.since.invalidate();
    if (s.window)
        s.window->close();
    s.window = nullptr;
}

} // namespace

LostAnswerWaitWindow::LostAnswerWaitWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LostAnswerWaitWindow"));
    setWindowTitle(QStringLiteral("正在确认…"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("正在确认…"), this);
    label->setObjectName(QStringLiteral("Label_正在确认"));
    layout->addWidget(label);
    m_button = new QPushButton(QStringLiteral("停止等待"), this);
    m_button->setObjectName(QStringLiteral("Button_停止等待"));
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { m_stop = true; });
}

void InstallLostAnswerWait() { db::SetLostAnswerWait({&Pause, &Ended}); }
