#pragma once
// The data-access globals and factories.
//
// MainConnection is the one connection of the process (worker threads open
// their own, DECISIONS 6). QueryText and SharedCommandText hold the query and
// the change statement built last; whoever builds the next one overwrites
// them.

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"

#include <QString>

extern db::Connection MainConnection;
extern QString QueryText;
extern QString SharedCommandText;
// The UPDATE statement built last (renames, modifications, the asset
// operations' changes of the asset row).
extern QString SharedUpdateText;

// What the user is told when a data connection of the program
// (db::Connection::SetDataConnection: MainConnection, the worker threads',
// the report engine's) opens or reopens on another database than the one
// MainConnection opened at sign-in - a restore on another workstation:
// every open list loads again (NotifyDatabaseReplaced), then this message
// is shown, once per restore. This workstation's own restore opens
// MainConnection anew and tells nothing.
QString DatabaseReplacedText();
// Whether the user is still to be told of the restore met last; true once
// per restore: the notice above takes it, unless a failure box that says
// so itself took it first (FailureText after a lost answer that met the
// restored database), so that the user is told once.
bool TakeDatabaseReplacedNotice();

// Makes `recordset` a fresh, closed recordset whose active connection is
// MainConnection (an open one is closed first).
void NewRecordset(db::Recordset &recordset);
// Makes `command` a fresh command (no text, no parameters, CommandType 1)
// whose active connection is MainConnection.
void NewCommand(db::Command &command);

// "程序出错了，出错信息：\r\n" + description.
QString QueryFailureText(const QString &description);
// Shows QueryFailureText of the connection's first error description with
// the information icon and an OK button.
void ShowQueryFailure(db::Connection &connection);
// The same for a description at hand (a worker connection's).
void ShowQueryFailure(const QString &description);
