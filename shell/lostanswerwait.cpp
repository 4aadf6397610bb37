#include "shell/lostanswerwait.h"

#include "components/db/connection.h"
#include "services/failuretext.h"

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

// A look-up that ends within this time shows no window; one that does not
// shows it well within half a second of the lost answer (the connection
// calls the pause every few tens of milliseconds while it waits).
constexpr int kQuietMs = 250;

struct WaitState {
    QPointer<LostAnswerWaitWindow> window;
    QElapsedTimer since;
    QString text = QStringLiteral("正在确认…"); // what is being confirmed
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
        s.window->SetText(s.text);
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

// The answer was lost: the clock starts now, and the window will name the
// action.
void Begun(const std::optional<WriteAction> &action)
{
    if (!OnProgramThread())
        return;
    WaitState &s = State();
    s.since.start();
    s.text = ConfirmingText(action);
}

void Ended()
{
    if (!OnProgramThread())
        return;
    WaitState &s = State();
    s.since.invalidate();
    s.text = QStringLiteral("正在确认…");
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
    m_label = new QLabel(QStringLiteral("正在确认…"), this);
    m_label->setObjectName(QStringLiteral("Label_正在确认"));
    layout->addWidget(m_label);
    m_button = new QPushButton(QStringLiteral("停止等待"), this);
    m_button->setObjectName(QStringLiteral("Button_停止等待"));
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { m_stop = true; });
}

void LostAnswerWaitWindow::SetText(const QString &text) { m_label->setText(text); }

QString LostAnswerWaitWindow::Text() const { return m_label->text(); }

void InstallLostAnswerWait() { db::SetLostAnswerWait({&Pause, &Ended, &Begun}); }
