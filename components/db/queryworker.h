#pragma once
// A worker thread with a connection of its own that runs list queries away
// from the UI thread, for lists that follow the user's typing.
//
// The thread opens its connection once, on the target it is given (read
// only; one of the program's data connections, Connection::SetDataConnection),
// and keeps it until the worker is destroyed; the connection is used
// and closed on that thread alone. Queries run one at a time in the order
// they came, but only the newest waits: a query not started yet when a
// newer one comes is dropped, and the result of a query that finishes after
// a newer one came is thrown away. A finished result waits in the worker
// until the owner takes it; the owner hears of it through `ready`, called
// on the receiver's thread.
//
// Destroying the worker never waits for a query that runs: the thread
// finishes it, drops its result, closes its connection and ends on its own
// (the application's end waits for such threads).

#include "components/db/connection.h"
#include "components/db/recordset.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace db {

struct QueryResult {
    quint64 ticket = 0;
    bool connected = true; // false: the worker's connection could not be opened
    bool ok = false;
    Recordset records;     // the rows when ok; bound to no connection
    QString error;         // the database's text when not ok
};

class QueryWorker {
public:
    // `ready` runs on `receiver`'s thread, queued, whenever a result waits
    // to be taken; never after the worker or the receiver is gone.
    QueryWorker(const ConnectionTarget &target, QObject *receiver, std::function<void()> ready);
    ~QueryWorker();
    QueryWorker(const QueryWorker &) = delete;
    QueryWorker &operator=(const QueryWorker &) = delete;

    // Starts the thread, which opens its connection; returns at once.
    // Run starts it when it has not been started.
    void Start();
    // The connection could not be opened: the worker runs nothing, and
    // answers every query with a result whose `connected` is false.
    bool Failed() const;

    // Queues a query (in the system's SQL, translated on the worker's
    // connection) and returns its ticket; tickets grow.
    quint64 Run(const QString &sql);
    // The result of the newest query, once finished, taken; nothing when no
    // result waits (or it was taken already).
    std::optional<QueryResult> Take();
    // Blocks until the query of `ticket` has finished and takes its result.
    // Nothing when a newer query came meanwhile (its result was thrown away).
    std::optional<QueryResult> Wait(quint64 ticket);

    // Runs on the worker's thread before each query: tests hold the worker
    // back with it.
    void SetQueryGate(std::function<void(const QString &sql)> gate);

    // Worker threads still running, also those whose worker is gone.
    static int RunningThreads();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace db
