#pragma once
// The program's database brought to the program's schema at start-up,
// between opening the connection and the sign-in.
//
// The stored version (数据库版本) is read on MainConnection:
//   - the program's own: nothing happens;
//   - older: the migration steps run once (database/schema.h: under a lock,
//     all or nothing), off the UI thread on a connection of the job's own,
//     in the progress window of backup and restore captioned "数据库升级";
//     the embedded database is first copied into the backup folder as
//     "升级前_版本N_<yyyyMMddhhmmss>.db" (refused while that folder's disk
//     lacks the copy's size and the room a database keeps free). On a
//     server the steps run only while no other client is connected to the
//     database (MigrationOptions::alone); MainConnection is marked as
//     waiting for them meanwhile, so that workstations of this program
//     starting together do not stop each other. Then "数据库已从版本N升级到
//     版本M。";
//   - newer: refused, naming both versions, with the offer of the online
//     update (是: the 在线升级 routine, then the program ends);
//   - no version table: not a database of this program; nothing is created.
// Every refusal and failure is said here; the program then ends. Only a
// version that cannot be read is left to the caller (the start-up's
// connect-failure text with the server's reason).

#include "database/schema.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace maintenance {

struct SchemaUpgradeOptions {
    std::vector<database::MigrationStep> steps = database::MigrationSteps();
    database::MigrationOptions migration;
};

struct SchemaFit {
    enum class State {
        Ready,      // the database has the program's schema (now)
        End,        // refused or failed, and said so: the program ends
        ReadFailed, // the version could not be read (`reason`)
    };
    State state = State::End;
    QString reason;
    // The steps ran: connections opened before know the old schema.
    bool migrated = false;
};

// The check and, for an older database, the upgrade, on MainConnection's
// database (which runs nothing meanwhile).
SchemaFit FitDatabaseToProgram(const SchemaUpgradeOptions &options = {});

// "升级前_版本N_<yyyyMMddhhmmss>.db"
QString UpgradeCopyName(int version, const QDateTime &at);

} // namespace maintenance
