#pragma once
// The roads on which the program opens a file the user names (picked in a
// file dialog, typed into a field, or made from what the user set up), each
// given the open embedded database or one of its files under some spelling.
// Every road must refuse it with "不能选择正在使用的数据库文件：" and the
// path before anything opens it. Shared by the lock tests and the second
// program (dblocks_child), which runs them all before it is killed.
//
// The roads run in the program folder of the embedded "vedarud.db", with
// MainConnection open on it (opened from ConnectionSettings the way the
// program opens it) and SignInAdministrator done.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dblocks {

struct Road {
    QString name;
    // What the user gives on this road, made from the database's path (a
    // link or a folder setting is made here).
    std::function<QString(const QString &database)> pick;
    // Drives the road with `pick` as the user's choice; what went wrong
    // (nothing when the road refused the file and did nothing else).
    std::function<QStringList(const QString &pick)> drive;
};

std::vector<Road> Roads();

// 王小明 (1000001, backup and restore rights) signed in, stored when he is
// not there yet; the delivered templates the roads print with in
// "Reports/". False with `error` set when that failed.
bool SignInAdministrator(QString *error);

} // namespace dblocks
