/*
 * Detects that one connection is held up by another's lock, by polling pg_locks on PostgreSQL and
 * through a flag on SQLite. NoteWait sets that flag on the waiter's side, and WaitUntilWaiting
 * polls it through the shared state.
 */
#include "tests/support/lockwaits.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

namespace testsupport {

namespace {

sqlite3 *RawHandle(db::Connection &connection)
{
    // The type name is checked before the cast, so another driver's handle gives null.
    const QVariant handle = connection.database().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.data());
    return nullptr;
}

// Notes the wait, then waits as sqlite3_busy_timeout does: until the lock
// comes free or the timeout has passed.
int NoteWait(void *context, int count)
{
    // SQLite passes how often it has already called for this lock. With 15000 ms and 5 ms steps,
    // count 3000 returns 0, which ends the retries.
    auto *state = static_cast<SqliteLockWaits::State *>(context);
    state->waited = true;
    constexpr int kStepMs = 5;
    if (count * kStepMs >= state->timeoutMs)
        return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

} // namespace

bool WaitUntilBlocking(db::Connection &holder, const std::function<bool()> &gaveUp)
{
    // A failed query counts as not blocking yet, so polling goes on.
    const auto blocking = [&] {
        QSqlQuery q;
        return holder.ExecNative(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted "
                                                "AND pg_backend_pid() = ANY (pg_blocking_pids(pid))"),
                                 {}, &q)
               && q.next() && q.value(0).toInt() > 0;
    };
    bool seen = false;
    WaitUntil([&] {
        seen = blocking();
        return seen || (gaveUp && gaveUp());
    });
    return seen;
}

SqliteLockWaits::SqliteLockWaits(db::Connection &waiter)
{
    sqlite3 *raw = RawHandle(waiter);
    m_handle = raw;
    if (raw)
        sqlite3_busy_handler(raw, NoteWait, m_state.get());
}

SqliteLockWaits::~SqliteLockWaits()
{
    // Setting a timeout replaces NoteWait, so SQLite drops its raw pointer to the state. The
    // waiter's connection must still be open here.
    if (m_handle)
        sqlite3_busy_timeout(static_cast<sqlite3 *>(m_handle), m_state->timeoutMs);
}

bool WaitUntilWaiting(db::Connection &holder, const std::shared_ptr<const SqliteLockWaits::State> &waits,
                      const std::function<bool()> &gaveUp)
{
    if (holder.dialect() == db::Dialect::PostgreSQL)
        return WaitUntilBlocking(holder, gaveUp);
    // The flag is never reset, so an earlier wait counts too; null waits can only end in false.
    bool seen = false;
    WaitUntil([&] {
        seen = waits && waits->waited;
        return seen || (gaveUp && gaveUp());
    });
    return seen;
}

} // namespace testsupport
