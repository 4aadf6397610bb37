#include "components/ui/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPointer>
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

// Type and icon of a listed file from its name alone. Qt's own provider asks
// the MIME database with content matching, which opens and closes every file
// a dialog lists; and the POSIX record locks a process holds on a file go as
// soon as it closes any descriptor of it. The embedded database and its
// "-shm" would lose SQLite's locks that way, and the next program to open and
// close the database would take it for unused and delete its write-ahead log,
// with the work this program commits afterwards.
class NameOnlyFileIcons : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        if (info.isFile()) {
            const QMimeType mime = m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
            const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
            if (!themed.isNull())
                return themed;
        }
        return QFileIconProvider::icon(File);
    }

    QString type(const QFileInfo &info) const override
    {
        // Folders, drives and links are told apart without reading anything.
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase m_mimes;
};

// Gives the file dialogs that Qt opens by itself (the print dialog's file
// browser) the name-only icons when they are shown, before their event loop
// handles the first listing.
class QtFileDialogGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                if (!dynamic_cast<NameOnlyFileIcons *>(dialog->iconProvider()))
                    dialog->setIconProvider(&m_icons);
        return false;
    }

private:
    NameOnlyFileIcons m_icons;
};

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
    // Qt's own dialog, never the desktop's: a desktop dialog running inside
    // this process reads the start of every file it lists as well. The icons
    // are given before the event loop runs, so the dialog's first listing
    // already goes through them.
    NameOnlyFileIcons icons;
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    if (kind == FileDialogKind::Open) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void GuardQtFileDialogs()
{
    static QPointer<QtFileDialogGuard> guard;
    if (guard || !qApp)
        return;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    guard = new QtFileDialogGuard(qApp);
    qApp->installEventFilter(guard);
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
