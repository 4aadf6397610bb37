#pragma once
// Backup, restore and shrink of a PostgreSQL database: pg_dump archives,
// pg_restore into a staging database, and a swap by renaming.

#include "maintenance/databasemaintenance.h"

#include <QStringList>

namespace maintenance {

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
    QByteArray FileMagic() const override;

private:
    // The tables of the live database when the last Backup began.
    QStringList m_snapshotTables;
};

} // namespace maintenance
