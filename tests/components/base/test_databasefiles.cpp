// The embedded database's files as the file opener's check sees them: every
// spelling of the database, its "-wal", "-shm" and "-journal" is caught
// (by device and inode when it is there, by folder and name when it is not),
// and nothing else; a file stays protected while any connection holds it.

#include "components/base/databasefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs `work` with the current folder at `folder`.
template <typename F>
auto InFolder(const QString &folder, F work)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    auto result = work();
    QDir::setCurrent(previous);
    return result;
}

} // namespace

TEST(DatabaseFiles, EverySpellingOfTheDatabasesFilesIsCaughtAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("data/sub")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("other")));
    const QString database = root + QStringLiteral("/data/vedarud.db");
    ASSERT_TRUE(Write(database, "SQLite format 3"));
    ASSERT_TRUE(Write(database + QStringLiteral("-wal"), "wal"));
    ASSERT_TRUE(Write(database + QStringLiteral("-shm"), "shm"));
    // The same bytes in another file, and the database's name elsewhere.
    ASSERT_TRUE(Write(root + QStringLiteral("/other/copy.db"), "SQLite format 3"));
    ASSERT_TRUE(Write(root + QStringLiteral("/other/vedarud.db"), "SQLite format 3"));
    ASSERT_EQ(::link(QFile::encodeName(database).constData(),
                     QFile::encodeName(root + QStringLiteral("/other/hard.grf")).constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(database + QStringLiteral("-wal")).constData(),
                     QFile::encodeName(root + QStringLiteral("/other/wal.pdf")).constData()),
              0);
    ASSERT_TRUE(QFile::link(database, root + QStringLiteral("/other/soft.xlsx")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/data"), root + QStringLiteral("/folderlink")));
    // A link to the journal, which is not there: writing through it makes it.
    ASSERT_TRUE(QFile::link(database + QStringLiteral("-journal"), root + QStringLiteral("/other/dangling.pdf")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/other/loop1"), root + QStringLiteral("/other/loop2")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/other/loop2"), root + QStringLiteral("/other/loop1")));

    const struct {
        const char *path; // under root
        bool named;
    } cases[] = {
        {"/data/vedarud.db", true},
        {"/data/vedarud.db-wal", true},
        {"/data/vedarud.db-shm", true},
        {"/data/vedarud.db-journal", true},       // not there: by folder and name
        {"/data/sub/../vedarud.db", true},
        {"/data//./vedarud.db", true},
        {"/folderlink/vedarud.db", true},         // the folder through a link
        {"/folderlink/vedarud.db-journal", true}, // ... not there
        {"/other/hard.grf", true},                // a hard link
        {"/other/wal.pdf", true},                 // a hard link to the write-ahead log
        {"/other/soft.xlsx", true},               // a symbolic link
        {"/other/dangling.pdf", true},            // a link to the journal that is not there
        {"/other/copy.db", false},                // the same bytes, another file
        {"/other/vedarud.db", false},             // the same name, another folder
        {"/other/vedarud.db-journal", false},
        {"/data/vedarud.db.grf", false},
        {"/data/vedarud", false},
        {"/data", false},
        {"/nowhere/vedarud.db", false},           // a folder that is not there
        {"/other/loop1", false},                  // links that lead nowhere
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(base::NamesDatabaseFile(root + QString::fromUtf8(c.path), database), c.named);
    }
    EXPECT_FALSE(base::NamesDatabaseFile(QString(), database));

    // A relative path is taken from the current folder; "\" as the program
    // writes it becomes "/".
    EXPECT_TRUE(InFolder(root + QStringLiteral("/data/sub"),
                         [&] { return base::NamesDatabaseFile(QStringLiteral("../vedarud.db-shm"), database); }));
    EXPECT_FALSE(InFolder(root + QStringLiteral("/other"),
                          [&] { return base::NamesDatabaseFile(QStringLiteral("vedarud.db"), database); }));
    EXPECT_TRUE(base::NamesDatabaseFile(root + QStringLiteral("\\data\\vedarud.db"), database));
}

TEST(DatabaseFiles, AFileStaysProtectedUntilItsLastConnectionLetsItGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("vedarud.db"));
    ASSERT_TRUE(Write(database, "SQLite format 3"));
    const QString other = dir.filePath(QStringLiteral("link.db"));
    ASSERT_TRUE(QFile::link(database, other));
    const QString refusal = QStringLiteral("不能选择正在使用的数据库文件：") + other;

    EXPECT_EQ(base::DatabaseFileRefusal(other), QString());
    // The program's connection, and a report's read-only one through another
    // spelling of the same file.
    const QString main = base::HoldDatabaseFile(database);
    const QString reader = base::HoldDatabaseFile(dir.path() + QStringLiteral("/./link.db"));
    EXPECT_EQ(main, reader);
    EXPECT_EQ(base::HeldDatabaseFiles(), QStringList{main});
    EXPECT_EQ(base::DatabaseFileRefusal(other), refusal);
    base::ReleaseDatabaseFile(reader);
    EXPECT_EQ(base::DatabaseFileRefusal(other), refusal);
    base::ReleaseDatabaseFile(main);
    EXPECT_EQ(base::DatabaseFileRefusal(other), QString());
    EXPECT_TRUE(base::HeldDatabaseFiles().isEmpty());
    base::ReleaseDatabaseFile(main); // once too often: nothing happens
    EXPECT_TRUE(base::HeldDatabaseFiles().isEmpty());
}
