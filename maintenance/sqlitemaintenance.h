#pragma once
// Backup, restore and shrink of the embedded SQLite database file.

#include "maintenance/databasemaintenance.h"

#include <QHash>

namespace maintenance {

class SqliteMaintenance : public DatabaseMaintenance {
public:
    SqliteMaintenance(const db::ConnectionTarget &live, const MaintenanceOptions &options)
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
    // Rows per table in the snapshot the last Backup copied.
    QHash<QString, qint64> m_snapshotCounts;
};

} // namespace maintenance
