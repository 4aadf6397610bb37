#pragma once
// SaveTransaction: the statements of one save on MainConnection in one
// transaction. The first failure rolls everything back and keeps the
// database's text for the message; a destroyed object that was neither
// committed nor rolled back rolls back.

#include "components/db/outcome.h"

#include <QString>

namespace basedata {

class SaveTransaction {
public:
    SaveTransaction() = default;
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction &) = delete;
    SaveTransaction &operator=(const SaveTransaction &) = delete;

    bool Begin();
    // Runs one statement (it becomes SharedCommandText); `affected` gets the
    // number of rows it changed.
    bool Run(const QString &sql, qint64 *affected = nullptr);
    // What the COMMIT did (true when committed; a restore met meanwhile,
    // say, for the box that tells of the save: ShowDone).
    db::Outcome Commit();
    // Rolls back: the caller found a reason to stop.
    void Abandon();

    // The database's text of the failure ("" when the caller abandoned).
    QString Error() const { return m_error; }

private:
    bool fail();

    bool m_open = false;
    QString m_error;
};

} // namespace basedata
