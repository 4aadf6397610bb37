#pragma once
// The audit log: one 系统日志 row per notable user action.

#include <QString>

// Appends a 系统日志 row with the signed-in user's company, department and
// name, the event text and the server's time. Inside an open transaction
// of MainConnection the row is the transaction's (committed or rolled back
// with it); outside one, a row that a lost session did not store is written
// once more on the new session. A failure shows the database's text with
// the warning icon and the caller goes on; the result says whether the row
// was written.
bool WriteSystemLog(const QString &event);
