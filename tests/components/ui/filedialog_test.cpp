// The file dialog of the program (ui::ChooseFileName): filters written the
// Windows way list the files they name, the dialog starts in the folder it
// is given, and its detail columns read in Chinese.

#include "components/ui/desktop.h"
#include "tests/support/filefilter.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::string S(const QString &text) { return text.toStdString(); }

bool Touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// Catches the next real file dialog when it shows and, once it has listed
// its start folder, reads what its detail view shows there; then cancels it.
class DialogReader : public QObject {
public:
    struct Row {
        QString name, type, date;
    };
    DialogReader() { qApp->installEventFilter(this); }
    ~DialogReader() override { qApp->removeEventFilter(this); }

    QString directory;     // where the dialog started
    QStringList titles;    // the detail view's column titles
    std::vector<Row> rows; // what it listed in its start folder
    QStringList problems;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_dialog)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                take(dialog);
        return false;
    }

private:
    void take(QFileDialog *dialog)
    {
        m_dialog = dialog;
        directory = QDir::cleanPath(dialog->directory().absolutePath());
        auto *files = dialog->findChild<QFileSystemModel *>();
        if (!files) {
            problems << QStringLiteral("no file system model");
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return;
        }
        // Sent after the folder's files went through the model.
        connect(files, &QFileSystemModel::directoryLoaded, dialog, [this, dialog, files](const QString &path) {
            if (QDir::cleanPath(path) == directory)
                QTimer::singleShot(0, dialog, [this, dialog, files] { read(dialog, files); });
        });
        // Only a dialog that never lists its folder meets this.
        QTimer::singleShot(60000, dialog, [this, dialog] {
            if (m_read)
                return;
            problems << QStringLiteral("the folder was never listed");
            dialog->reject();
        });
    }

    void read(QFileDialog *dialog, QFileSystemModel *files)
    {
        if (m_read)
            return;
        m_read = true;
        QAbstractItemModel *shown = dialog->proxyModel() ? static_cast<QAbstractItemModel *>(dialog->proxyModel())
                                                         : static_cast<QAbstractItemModel *>(files);
        for (int c = 0; c < shown->columnCount(); ++c)
            titles << shown->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QModelIndex folder = files->index(directory);
        if (dialog->proxyModel())
            folder = dialog->proxyModel()->mapFromSource(folder);
        for (int r = 0; r < shown->rowCount(folder); ++r) {
            const auto cell = [&](int c) { return shown->index(r, c, folder).data(Qt::DisplayRole).toString(); };
            rows.push_back({cell(0), cell(2), cell(3)});
        }
        dialog->reject();
    }

    QPointer<QFileDialog> m_dialog;
    bool m_read = false;
};

} // namespace

// Filters as the program's windows write them: each lists the files it
// names (upper case too) and no others.
TEST(FileDialog, FiltersListTheFilesTheyName)
{
    struct Case {
        const char *filter;
        QStringList listed;
        QStringList hidden;
    };
    const Case cases[] = {
        {"图片文件(*.jpg;*.gif;*.bmp;*.png)|*.jpg;*.gif;*.bmp;*.png",
         {"a.jpg", "B.JPG", "c.gif", "d.bmp", "e.png"},
         {"f.txt", "jpg", "vedarud.db"}},
        {"报表模板(*.grf)", {"mx.grf", "卡片.GRF"}, {"mx.grf.bak", "a.xlsx"}},
        {"图片(*.jpg;*.png)", {"a.jpg", "b.png"}, {"c.gif"}},
        {"所有文件(*.*)|*.*", {"a.pdf", "无后缀"}, {}},
        {"文本|*.txt|表格|*.xls;*.xlsx", {"a.txt"}, {"b.xlsx"}}, // the first entry is the one shown
        {"", {"a.pdf", "无后缀"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = ui::QtFileFilter(QString::fromUtf8(c.filter));
        for (const QString &name : c.listed)
            EXPECT_TRUE(testsupport::DialogListsFile(filter, name)) << S(name) << " with " << S(filter);
        for (const QString &name : c.hidden)
            EXPECT_FALSE(testsupport::DialogListsFile(filter, name)) << S(name) << " with " << S(filter);
    }
    // Every pair of the Windows form stays a choice of the dialog.
    EXPECT_EQ(ui::QtFileFilter(QStringLiteral("文本|*.txt|表格|*.xls;*.xlsx")),
              QStringLiteral("文本 (*.txt);;表格 (*.xls *.xlsx)"));
}

// The real dialog starts in the folder it is given (or the nearest one that
// is there), never in the current folder, and shows its columns in Chinese:
// titles, the type by extension, the date as the program writes dates.
TEST(FileDialog, StartsInItsFolderAndReadsInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir::cleanPath(dir.path());
    ASSERT_TRUE(Touch(dir.filePath(QStringLiteral("照片.jpg"))));
    ASSERT_TRUE(Touch(dir.filePath(QStringLiteral("说明"))));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("子目录")));
    const QString jpegDate =
        QFileInfo(dir.filePath(QStringLiteral("照片.jpg"))).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));

    const struct {
        const char *what;
        QString given;
    } starts[] = {
        {"the folder", folder},
        {"a folder below it that is not there", folder + QStringLiteral("/没有/更深")},
    };
    for (const auto &start : starts) {
        SCOPED_TRACE(start.what);
        DialogReader reader;
        EXPECT_EQ(ui::ChooseFileName(ui::FileDialogKind::Open, QStringLiteral("打开"), QString(), nullptr, start.given),
                  QString());
        EXPECT_TRUE(reader.problems.isEmpty()) << S(reader.problems.join(u'\n'));
        EXPECT_EQ(reader.directory, folder);
        ASSERT_GE(reader.titles.size(), 4);
        EXPECT_EQ(reader.titles.mid(0, 4),
                  (QStringList{QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                               QStringLiteral("修改日期")}));
        QHash<QString, DialogReader::Row> byName;
        for (const DialogReader::Row &row : reader.rows)
            byName.insert(row.name, row);
        ASSERT_TRUE(byName.contains(QStringLiteral("照片.jpg")));
        EXPECT_EQ(byName.value(QStringLiteral("照片.jpg")).type, QStringLiteral("JPG 文件"));
        EXPECT_EQ(byName.value(QStringLiteral("照片.jpg")).date, jpegDate);
        EXPECT_EQ(byName.value(QStringLiteral("说明")).type, QStringLiteral("文件"));
        EXPECT_EQ(byName.value(QStringLiteral("子目录")).type, QStringLiteral("文件夹"));
    }

    // Without a folder: the home folder, whatever the current folder is.
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    {
        ui::FileDialogRecorder files;
        ui::ChooseFileName(ui::FileDialogKind::Save, QStringLiteral("保存"), QString());
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests().front().folder, QDir::homePath());
    }
    QDir::setCurrent(current);
}
