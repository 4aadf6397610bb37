#pragma once
// The desktop around the program: opening a file or a web address with the
// program the desktop associates with it, and the standard file dialogs.
//
// Both go through one function each, which tests intercept with a recorder
// the way DialogRecorder intercepts message boxes:
//
//     ui::DesktopRecorder opened;          // nothing is really opened
//     OpenHomePage();
//     EXPECT_EQ(opened.Opened(), QStringList{"https://example.org/"});
//
//     ui::FileDialogRecorder files;
//     files.Answer("/tmp/a.grf");          // the next dialog returns this path
//     designer.Open();

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace ui {

// True when a desktop session is there to show other programs' windows
// (not on the offscreen or minimal platforms, and only with a display).
bool DesktopPresent();

// Opens a local file (a path) or a web address ("http://...", "https://...",
// "mailto:...") with the desktop's program for it, without waiting. False,
// and nothing shown, when there is no desktop or nothing could be started.
bool OpenWithDesktop(const QString &pathOrUrl);

// A hook that replaces the real opening; it returns what the call reports.
using OpenWithDesktopHook = std::function<bool(const QString &)>;
OpenWithDesktopHook SetOpenWithDesktopHook(OpenWithDesktopHook hook); // returns the previous one

// Test helper: records every opening while it lives and opens nothing.
class DesktopRecorder {
public:
    explicit DesktopRecorder(bool opensSucceed = true);
    ~DesktopRecorder();
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    const QStringList &Opened() const { return m_opened; }

private:
    QStringList m_opened;
    OpenWithDesktopHook m_previous;
};

enum class FileDialogKind { Open, Save };

// A dialog as it is shown (and as the hook sees it): the filter in Qt's form
// and the folder it starts in.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString caption;
    QString filter; // "报表模板(*.grf)", "图片文件 (*.jpg *.gif)" - ";;" between several
    QString folder; // an existing folder
};

// The standard dialog choosing a file to open (an existing one) or a file
// name to save under. Returns the chosen path, empty when cancelled.
//
// `filter` may be written the Windows way as well, description and patterns
// in pairs: "图片文件(*.jpg;*.png)|*.jpg;*.png|所有文件(*.*)|*.*" (see
// QtFileFilter). The dialog starts in `folder`, the folder the action is
// about, or - when that is not there - in its nearest existing parent;
// without a folder in the user's home folder (never in whatever the current
// folder happens to be). The columns of its detail view read 名称, 大小,
// 类型 and 修改日期, a file's type is named by its extension ("JPG 文件")
// and its date written "yyyy-MM-dd HH:mm".
//
// A choice that names the open embedded database or one of its files is
// refused (RefuseDatabaseFile) and comes back empty, as a cancel does; this
// holds for the test hook's answers too.
QString ChooseFileName(FileDialogKind kind, const QString &caption, const QString &filter,
                       QWidget *parent = nullptr, const QString &folder = QString());

// Refuses a path the program is about to open on the user's behalf (picked,
// typed, or made from what the user gave) when it names the open embedded
// database or its "-wal", "-shm" or "-journal" (base::DatabaseFileRefusal):
// says "不能选择正在使用的数据库文件：" and the path, and returns true.
// False, and nothing shown, for any other path.
bool RefuseDatabaseFile(const QString &path, QWidget *parent = nullptr);

// A file filter in Qt's form ("description (pattern pattern)", filters
// separated by ";;"). The Windows form - "description|patterns" pairs
// joined by "|", patterns separated by ";" - is turned into it, the
// description losing the patterns it repeats in parentheses; patterns
// separated by ";" inside the parentheses of Qt's form are separated by
// blanks; "*.*" (every file on Windows) becomes "*". Other filters come back
// as they are.
QString QtFileFilter(const QString &filter);

// The file dialogs list files by name: they never read a file to tell its
// type, for closing a descriptor of the embedded database (or its "-shm")
// would drop this process's locks on it. ChooseFileName sees to its own
// dialogs; this covers those that Qt opens by itself (the print dialog's
// file browser) and keeps every dialog Qt's own, not the desktop's (a
// desktop dialog inside this process reads the files it lists). Called once
// when the application object is made; further calls do nothing.
void GuardQtFileDialogs();

using FileDialogHook = std::function<QString(const FileDialogRequest &)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook); // returns the previous one

// Test helper: answers file dialogs from a script while it lives (an
// unscripted dialog is answered as cancelled) and records each request.
class FileDialogRecorder {
public:
    FileDialogRecorder();
    ~FileDialogRecorder();
    FileDialogRecorder(const FileDialogRecorder &) = delete;
    FileDialogRecorder &operator=(const FileDialogRecorder &) = delete;

    void Answer(const QString &path); // the next dialog returns `path`
    void AnswerCancel();

    const std::vector<FileDialogRequest> &Requests() const { return m_requests; }
    int PendingAnswers() const { return int(m_script.size()); }

private:
    std::deque<QString> m_script;
    std::vector<FileDialogRequest> m_requests;
    FileDialogHook m_previous;
};

} // namespace ui
