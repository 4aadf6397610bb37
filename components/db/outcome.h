#pragma once
// What became of a call that may write: the value that the connection's
// CommitTrans and its statement calls return (see connection.h).
//
// A call is done, not done, or of unknown outcome; in each case the
// database may have been replaced meanwhile by a restore on another
// workstation, and the outcome then speaks of the restored database. The
// value converts to bool (true: done), so that a caller that only asks
// whether it worked reads as before; the one that tells the user builds
// its text from the value (services/failuretext.h) and names the action it
// carries.

#include <QString>

#include <optional>

namespace db {

// The writes whose outcome the program tells the user, named by what they
// do.
enum class WriteKind {
    DocumentSave,
    DocumentReverse,
    DocumentDelete,
    DocumentApprove,
    DocumentReject,
    AssetSave,
    AssetLend,
    AssetReturn,
    AssetTransfer,
    AssetRepair,
    AssetDispose,
    AssetDelete,
    BaseDataEdit,     // subject: "<list> <name>"
    PermissionChange, // subject: the employee's name
};

// A write and what it acts on.
struct WriteAction {
    WriteKind kind = WriteKind::DocumentSave;
    QString subject; // the document's or asset's number, or as noted above
};

class Outcome {
public:
    enum class State {
        Done,    // the server said that it ended the write's transaction, or the look-up found it stored
        NotDone, // nothing of it is stored: refused, never committed, or lost before anything could be
        Unknown, // sent, its answer lost, and the look-up could not finish
    };

    // Done.
    Outcome() = default;
    // Not done for `reason` (the database's text of the failure) and
    // `errorState` (its code); `sessionEnded` when the failure came with
    // the end of the session, which took everything of the call with it.
    static Outcome Failed(QString reason, QString errorState = QString(), bool sessionEnded = false);

    State state() const { return m_state; }
    bool Done() const { return m_state == State::Done; }
    bool Unknown() const { return m_state == State::Unknown; }
    // Reads as the bool the calls returned: true when done.
    operator bool() const { return Done(); }

    // The database's text and code of the failure ("" when done, also after
    // a lost answer that the look-up found stored).
    const QString &Reason() const { return m_reason; }
    const QString &ErrorState() const { return m_errorState; }
    // The failure came with the end of the session (or the server could
    // not be reached again): a call not done then stored nothing, and the
    // user is told to do it again.
    bool SessionEnded() const { return m_sessionEnded; }
    // The look-up after a lost answer found the database replaced by a
    // restore: the state speaks of the restored database (done: the
    // restored database holds the write).
    bool DatabaseReplaced() const { return m_replaced; }
    // The action the call was part of (see NamedAction), when it was named.
    const std::optional<WriteAction> &Action() const { return m_action; }

    // The same outcome, of another state, after the look-up.
    Outcome WithState(State state) const;
    Outcome WithReplaced(bool replaced) const;
    Outcome WithAction(const std::optional<WriteAction> &action) const;

private:
    State m_state = State::Done;
    QString m_reason;
    QString m_errorState;
    bool m_sessionEnded = false;
    bool m_replaced = false;
    std::optional<WriteAction> m_action;
};

} // namespace db
