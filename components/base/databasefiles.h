#pragma once
// The embedded database files this process has open, and the check that a
// path the program is about to open on the user's behalf is none of them.
//
// SQLite keeps its locks on the database file and its "-shm" as POSIX record
// locks. They belong to the process and vanish as soon as the process closes
// any descriptor of the file, whoever opened it. A file the user picks or
// types that the program then reads or writes by hand must therefore never
// be the open database, its write-ahead log ("-wal"), its shared memory
// ("-shm") or its rollback journal ("-journal"): the next program to open
// and close the database would take it for unused and delete the
// write-ahead log, with what this program commits afterwards.
//
// components/db holds a file while a connection has it open; every opener of
// a picked, typed or derived path asks DatabaseFileRefusal first (ui::
// RefuseDatabaseFile shows the refusal).
//
// All functions may be called from any thread.

#include <QString>
#include <QStringList>

namespace base {

// The words of the refusal; the path follows them.
inline constexpr const char *kDatabaseFileInUseText = "不能选择正在使用的数据库文件：";

// One more connection has the database file open. Every connection of the
// file (the program's own, a worker's, a read-only one) holds it once, and
// the file stays protected until the last of them lets it go. Returns the
// key to let go with (the file's canonical path as it is now).
QString HoldDatabaseFile(const QString &database);
void ReleaseDatabaseFile(const QString &key);

// The canonical paths of the database files held now.
QStringList HeldDatabaseFiles();

// Whether `path` names `database` or one of its "-wal", "-shm" and
// "-journal" files. A path that exists is compared by device and inode (a
// hard link, a symbolic link, "." and ".." pieces and another spelling of
// the folder are all caught); one that does not exist yet (a file about to
// be written) by its canonical folder and its name. A relative path is taken
// from the current folder, as opening it would.
bool NamesDatabaseFile(const QString &path, const QString &database);

// kDatabaseFileInUseText and the path when `path` names a file of a held
// database; empty when the path is free to open.
QString DatabaseFileRefusal(const QString &path);

// The refusal's text for `path`, whatever it names.
QString DatabaseFileInUseText(const QString &path);

// What the file system lets this program do in a folder, told by stat,
// statvfs and access alone: nothing in the folder is opened or written (a
// descriptor of ours on the database or its "-wal" and "-shm" would cost
// SQLite its locks).
struct FolderRoom {
    bool exists = false;             // a folder is there
    bool readOnlyFileSystem = false; // its file system is mounted read-only
    bool writable = false;           // this program may make and write files in it
    qint64 available = -1;           // bytes free for this program there; -1 unknown
};
FolderRoom RoomInFolder(const QString &folder);

// The first of the embedded database's files that are there (the database,
// its "-wal", its "-shm") which this program may not read and write; empty
// when it may use them all.
QString UnwritableDatabaseFile(const QString &database);

// The room the embedded database's folder keeps free while the program
// runs (the write-ahead log grows by some megabytes between checkpoints),
// and which a copy of the database leaves free beyond its own size.
inline constexpr qint64 kDatabaseSpareRoom = qint64(16) * 1024 * 1024;

// A size for people: "16.0 MB", "512 KB".
QString SizeText(qint64 bytes);

} // namespace base
