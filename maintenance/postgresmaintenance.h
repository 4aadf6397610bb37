#pragma once
// Backup, restore and shrink of a PostgreSQL database: pg_dump archives,
// pg_restore into a staging database, and a swap by renaming.

#include "maintenance/databasemaintenance.h"

#include <QStringList>

namespace maintenance {

// The databases a restore of `live` works with beside it: the staging
// database the backup is loaded into, and the live one under the name it
// gets when the staging one takes its place (dropped at the end).
struct RestoreDatabases {
    QString staging;
    QString replaced;
};
RestoreDatabases RestoreDatabaseNames(const QString &live);

class PostgresMaintenance : public DatabaseMaintenance {
public:
    PostgresMaintenance(const db::ConnectionTarget &live, const MaintenanceOptions &options)
        : DatabaseMaintenance(live, options)
    {
    }

    bool Backup(const QString &file, const Progress &progress, QString *error) override;
    bool VerifyBackup(const QString &file, QString *error) override;
    bool Restore(const QString &file, const Progress &progress, QString *error) override;
    bool Shrink(db::Connection &connection, QString *error) override;
    void RemoveRestoreLeftovers() override;
    QByteArray FileMagic() const override;

private:
    // The tables of the live database when the last Backup began.
    QStringList m_snapshotTables;
};

} // namespace maintenance
