/*
 * Holds m_open true from a successful BeginTrans until the commit or rollback. Run and Commit
 * refuse to work without it, so statements following a failed one never execute outside the
 * transaction.
 */
#include "basedata/savetransaction.h"

#include "services/dataaccess.h"

namespace basedata {

SaveTransaction::~SaveTransaction() { Abandon(); }

bool SaveTransaction::Begin()
{
    m_error.clear();
    m_open = MainConnection.BeginTrans();
    if (!m_open)
        m_error = MainConnection.ErrorDescription();
    return m_open;
}

bool SaveTransaction::Run(const QString &sql, qint64 *affected)
{
    if (!m_open)
        return false;
    SharedCommandText = sql;
    QVariant count;
    if (!MainConnection.Execute(SharedCommandText, &count))
        return fail();
    if (affected)
        *affected = count.toLongLong();
    return true;
}

db::Outcome SaveTransaction::Commit()
{
    // After a failed Run this hands back the text fail() kept, so a caller may test the commit
    // alone.
    if (!m_open)
        return db::Outcome::Failed(m_error);
    const db::Outcome committed = MainConnection.CommitTrans();
    if (!committed) {
        fail();
        return committed;
    }
    // Keeps the destructor from rolling back after a commit.
    m_open = false;
    return committed;
}

void SaveTransaction::Abandon()
{
    if (m_open)
        MainConnection.RollbackTrans();
    m_open = false;
}

bool SaveTransaction::fail()
{
    // Taken before the rollback, which clears the connection's error.
    m_error = MainConnection.ErrorDescription();
    Abandon();
    return false;
}

} // namespace basedata
