#include "components/ui/desktop.h"

#include "components/base/databasefiles.h"
#include "components/ui/messagebox.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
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
        // Folders, drives and links are told apart without reading anything;
        // a file is named by its extension, in Chinese whatever the
        // desktop's language ("JPG 文件").
        if (info.isDir())
            return QStringLiteral("文件夹");
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
    }

private:
    QMimeDatabase m_mimes;
};

// The detail view's columns in Chinese, whatever catalogue is loaded: the
// titles, and the date written as the program writes dates (the file
// system model would write it in the desktop's own language).
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const titles[] = {"名称", "大小", "类型", "修改日期"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(titles[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == kDateColumn && role == Qt::DisplayRole) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid())
                    return modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kDateColumn = 3;
};

// The patterns of one Windows filter piece ("*.jpg;*.png"), blank-separated;
// "*.*" matches every file.
QString QtPatterns(const QString &patterns)
{
    QStringList out;
    for (QString pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        if (!pattern.isEmpty() && !out.contains(pattern))
            out << pattern;
    }
    return out.join(QLatin1Char(' '));
}

// A description without the patterns it shows in parentheses at its end.
QString BareDescription(const QString &description)
{
    const QString text = description.trimmed();
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open > 0 && text.endsWith(QLatin1Char(')')))
        return text.left(open).trimmed();
    return text;
}

// The folder a dialog starts in: `folder` or its nearest existing parent;
// the home folder when there is none.
QString StartFolder(const QString &folder)
{
    QString path = folder.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.isEmpty()) {
        path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        for (;;) {
            if (QFileInfo(path).isDir())
                return path;
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
    }
    return QDir::homePath();
}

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

QString QtFileFilter(const QString &filter)
{
    QStringList filters;
    if (filter.contains(QLatin1Char('|'))) {
        const QStringList pieces = filter.split(QLatin1Char('|'));
        for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
            const QString patterns = QtPatterns(pieces.at(i + 1));
            if (patterns.isEmpty())
                continue;
            QString description = BareDescription(pieces.at(i));
            if (description.isEmpty())
                description = patterns;
            filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
        }
        return filters.join(QStringLiteral(";;"));
    }
    for (const QString &one : filter.split(QStringLiteral(";;"))) {
        const qsizetype open = one.lastIndexOf(QLatin1Char('('));
        const QString inside = open >= 0 && one.endsWith(QLatin1Char(')')) ? one.mid(open + 1, one.size() - open - 2)
                                                                            : QString();
        if (inside.contains(QLatin1Char(';')) || inside.split(QLatin1Char(' ')).contains(QStringLiteral("*.*")))
            filters << one.left(open) + QLatin1Char('(') + QtPatterns(QString(inside).replace(QLatin1Char(' '), QLatin1Char(';')))
                           + QLatin1Char(')');
        else
            filters << one;
    }
    return filters.join(QStringLiteral(";;"));
}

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

namespace {

QString RunFileDialog(const FileDialogRequest &request, QWidget *parent)
{
    // Qt's own dialog, never the desktop's: a desktop dialog running inside
    // this process reads the start of every file it lists as well. The icons
    // are given before the event loop runs, so the dialog's first listing
    // already goes through them.
    NameOnlyFileIcons icons;
    QFileDialog dialog(parent, request.caption, request.folder, request.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    if (request.kind == FileDialogKind::Open) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString ChooseFileName(FileDialogKind kind, const QString &caption, const QString &filter,
                       QWidget *parent, const QString &folder)
{
    const FileDialogRequest request{kind, caption, QtFileFilter(filter), StartFolder(folder)};
    const FileDialogHook hook = fileDialogHook();
    const QString chosen = hook ? hook(request) : RunFileDialog(request, parent);
    if (RefuseDatabaseFile(chosen, parent))
        return QString();
    return chosen;
}

bool RefuseDatabaseFile(const QString &path, QWidget *parent)
{
    const QString refusal = base::DatabaseFileRefusal(path);
    if (refusal.isEmpty())
        return false;
    MsgBox(refusal, QString(), Icon::Warning, Buttons::OK, parent);
    return true;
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
