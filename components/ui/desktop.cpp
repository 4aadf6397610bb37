#include "components/ui/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace ui {

namespace {

OpenWithDesktopHook &openHook()
{
    static OpenWithDesktopHook hook;
    return hook;
}

FileDialogHook &fileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

// A web address has a scheme of two letters or more ("C:" is no scheme, and
// neither is a plain path).
bool IsAddress(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+')
            && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

bool DesktopPresent()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

bool OpenWithDesktop(const QString &pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    if (const OpenWithDesktopHook hook = openHook())
        return hook(pathOrUrl);
    if (!DesktopPresent())
        return false;
    QUrl url;
    if (IsAddress(pathOrUrl)) {
        url = QUrl(pathOrUrl.trimmed(), QUrl::TolerantMode);
    } else {
        QString path = pathOrUrl;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    }
    return url.isValid() && QDesktopServices::openUrl(url);
}

OpenWithDesktopHook SetOpenWithDesktopHook(OpenWithDesktopHook hook)
{
    OpenWithDesktopHook previous = std::move(openHook());
    openHook() = std::move(hook);
    return previous;
}

DesktopRecorder::DesktopRecorder(bool opensSucceed)
{
    m_previous = SetOpenWithDesktopHook([this, opensSucceed](const QString &target) {
        m_opened.append(target);
        return opensSucceed;
    });
}

DesktopRecorder::~DesktopRecorder()
{
    SetOpenWithDesktopHook(std::move(m_previous));
}

QString ChooseFileName(FileDialogKind kind, const QString &caption, const QString &filter,
                       QWidget *parent)
{
    const FileDialogRequest request{kind, caption, filter};
    if (const FileDialogHook hook = fileDialogHook())
        return hook(request);
    return kind == FileDialogKind::Open
               ? QFileDialog::getOpenFileName(parent, caption, QString(), filter)
               : QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    FileDialogHook previous = std::move(fileDialogHook());
    fileDialogHook() = std::move(hook);
    return previous;
}

FileDialogRecorder::FileDialogRecorder()
{
    m_previous = SetFileDialogHook([this](const FileDialogRequest &request) {
        m_requests.push_back(request);
        if (m_script.empty())
            return QString();
        QString path = m_script.front();
        m_script.pop_front();
        return path;
    });
}

FileDialogRecorder::~FileDialogRecorder()
{
    SetFileDialogHook(std::move(m_previous));
}

void FileDialogRecorder::Answer(const QString &path) { m_script.push_back(path); }

void FileDialogRecorder::AnswerCancel() { m_script.push_back(QString()); }

} // namespace ui
