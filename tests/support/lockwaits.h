#pragma once
// Two workstations meeting at a lock: the tests hold a transaction open until
// the other workstation actually waits for it, and only then go on - never
// after a pause of some length.
//
// PostgreSQL: the holder sees a session waiting for a lock it keeps
// (pg_locks, live inside its open transaction too).
// SQLite: a waiting writer is invisible to the holder; the waiter's own
// connection tells it, through a busy handler that notes every wait and
// then waits on as the connection's busy timeout would.
//
//     std::atomic<bool> done{false};                // set when the waiter's work returned
//     EXPECT_TRUE(testsupport::WaitUntilBlocking(holder, [&] { return done.load(); }));
//     holder.CommitTrans();

#include "components/db/connection.h"
#include "tests/support/waituntil.h"

#include <atomic>
#include <functional>
#include <memory>

namespace testsupport {

// PostgreSQL: waits until another session waits for a lock that the session
// of `holder` keeps; true then. False when `gaveUp` says no waiter will come
// any more (the work that was to wait has returned), or at the ceiling.
// Used from the thread that owns `holder`.
bool WaitUntilBlocking(db::Connection &holder, const std::function<bool()> &gaveUp = {});

// SQLite: while it lives, notes the waits of `waiter` for the write lock
// (its busy handler; the busy timeout of the connection is kept). Made on the
// thread that owns `waiter`; Waited() may be asked from any thread.
class SqliteLockWaits {
public:
    explicit SqliteLockWaits(db::Connection &waiter);
    ~SqliteLockWaits();
    SqliteLockWaits(const SqliteLockWaits &) = delete;
    SqliteLockWaits &operator=(const SqliteLockWaits &) = delete;

    struct State {
        std::atomic<bool> waited{false};
        int timeoutMs = 15000;
    };
    bool Waited() const { return m_state->waited; }
    // What another thread keeps to ask, also after this object is gone.
    std::shared_ptr<const State> state() const { return m_state; }

private:
    void *m_handle = nullptr;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The holder's side for either backend: waits until the other workstation
// waits for the holder's lock. PostgreSQL asks the holder's session; SQLite
// asks `waits` (the state of the waiter's SqliteLockWaits). False as
// WaitUntilBlocking.
bool WaitUntilWaiting(db::Connection &holder, const std::shared_ptr<const SqliteLockWaits::State> &waits,
                      const std::function<bool()> &gaveUp);

} // namespace testsupport
