#include "maintenance/databasemaintenance.h"

#include "components/base/errortext.h"
#include "maintenance/postgresmaintenance.h"
#include "maintenance/sqlitemaintenance.h"

#include <QSet>
#include <QSqlQuery>

namespace maintenance {

namespace {

MaintenanceHooks &hookTable()
{
    static MaintenanceHooks hooks;
    return hooks;
}

using errortext::SetError;

} // namespace

void SetMaintenanceHooks(MaintenanceHooks hooks) { hookTable() = std::move(hooks); }

const MaintenanceHooks &Hooks() { return hookTable(); }

Progress ScaledProgress(const Progress &progress, int from, int to)
{
    return [progress, from, to](int percent) {
        if (progress)
            progress(from + (to - from) * qBound(0, percent, 100) / 100);
    };
}

std::unique_ptr<DatabaseMaintenance> DatabaseMaintenance::For(const db::ConnectionTarget &live,
                                                              const MaintenanceOptions &options)
{
    if (live.dialect == db::Dialect::SQLite)
        return std::make_unique<SqliteMaintenance>(live, options);
    return std::make_unique<PostgresMaintenance>(live, options);
}

bool DatabaseMaintenance::PrepareStaging(db::Connection &staging, QString *error) const
{
    const std::vector<database::MigrationStep> &steps = m_options.migrationSteps;
    const int newest = steps.empty() ? database::SchemaVersion() : steps.back().version;
    QString detail;
    const int version = database::StoredSchemaVersion(staging, &detail);
    if (version < 1 || version > newest) {
        SetError(error, QStringLiteral("备份文件不是本系统的数据库，或版本比程序新"));
        return false;
    }
    if (version < newest && !database::MigrateSchemaWith(staging, steps, &detail)) {
        SetError(error, detail);
        return false;
    }

    // The backup list lives in the database it lists: restoring an older day
    // would otherwise drop every later backup from the list for good, though
    // their files are there.
    db::Connection live;
    if (!live.OpenTarget(m_live)) {
        SetError(error, live.ErrorDescription());
        return false;
    }
    QSqlQuery rows;
    if (!live.ExecNative(QStringLiteral("SELECT 备份记录 FROM 备份信息 ORDER BY ID"), {}, &rows)) {
        SetError(error, live.ErrorDescription());
        return false;
    }
    QStringList liveDays;
    while (rows.next())
        liveDays.append(rows.value(0).toString());
    rows = QSqlQuery();
    live.Close();

    QSqlQuery present;
    if (!staging.ExecNative(QStringLiteral("SELECT 备份记录 FROM 备份信息"), {}, &present)) {
        SetError(error, staging.ErrorDescription());
        return false;
    }
    QSet<QString> known;
    while (present.next())
        known.insert(present.value(0).toString());
    present = QSqlQuery();

    if (!staging.BeginTrans()) {
        SetError(error, staging.ErrorDescription());
        return false;
    }
    for (const QString &day : liveDays) {
        if (known.contains(day))
            continue;
        if (!staging.ExecNative(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {day})) {
            SetError(error, staging.ErrorDescription());
            staging.RollbackTrans();
            return false;
        }
        known.insert(day);
    }
    if (!staging.CommitTrans()) {
        SetError(error, staging.ErrorDescription());
        return false;
    }
    return true;
}

} // namespace maintenance
