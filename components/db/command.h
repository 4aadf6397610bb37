#pragma once
// Stored-procedure calls: a command with an active connection, CommandType 4
// and parameters appended in the procedure's order and bound by position.
// The procedures themselves are implemented by the database module and
// registered in the procedure registry below; they run on the caller's
// connection, inside the caller's transaction.

#include <QString>
#include <QVariant>

#include <any>
#include <functional>
#include <vector>

namespace db {

class Connection;

// Parameter data types, numbered as the callers know them.
enum ParameterType {
    adInteger = 3,
    adCurrency = 6,
    adVarChar = 200,
    adTinyInt = 16,
};

enum ParameterDirection {
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

enum CommandTypeValue {
    adCmdText = 1,
    adCmdStoredProc = 4,
};

struct Parameter {
    QString name;
    int type = adVarChar;
    int direction = adParamInput;
    int size = 0;
    QVariant value;
};

// What a stored procedure sees: its connection and its parameters in the
// order the caller appended them. A procedure returns false for a failure of
// the database (with the error set on the connection); its own result codes
// go into the "RETURN" parameter.
struct ProcedureCall {
    Connection &connection;
    std::vector<Parameter> &parameters;
    // What a caller in this program asked back besides the parameters
    // (Command::Reply), for the procedure to fill when it knows the type;
    // null when nobody asked.
    std::any *reply = nullptr;

    // Input value at a position (the RETURN parameter is position 0).
    QVariant In(int position) const;
    QString Text(int position) const;
    double Number(int position) const;
    // Sets the "RETURN" parameter (first one, or the one with that name).
    void SetReturn(int value);
    void SetOutput(int position, const QVariant &value);
};

using StoredProcedure = std::function<bool(ProcedureCall &)>;

// The registry of stored procedures, by name (matched without a "dbo."
// prefix and without regard to case).
void RegisterProcedure(const QString &name, StoredProcedure procedure);
bool HasProcedure(const QString &name);
// The procedure registered under `name` (empty when none is), so that a
// test can wrap it and register it again.
StoredProcedure RegisteredProcedure(const QString &name);

class Command {
public:
    void ActiveConnection(Connection *connection) { m_connection = connection; }
    void CommandText(const QString &text) { m_text = text; }
    void CommandType(int type) { m_type = type; }
    void Prepared(bool prepared) { m_prepared = prepared; }

    static Parameter CreateParameter(const QString &name, int type, int direction, int size,
                                     const QVariant &value = QVariant());
    void Append(const Parameter &parameter) { m_parameters.push_back(parameter); }
    std::vector<Parameter> &Parameters() { return m_parameters; }

    // Value of a parameter by name (any case); invalid when unknown.
    QVariant ParameterValue(const QString &name) const;

    // Where a procedure may hand back more than its parameters say: the
    // caller puts a value of the type the procedure documents into `reply`
    // and reads it after Execute (a procedure that does not know the type,
    // or a stand-in of a test, leaves it as it was). Null: nothing asked.
    void Reply(std::any *reply) { m_reply = reply; }

    // Runs the procedure (CommandType 4) or the text (CommandType 1).
    bool Execute();

private:
    Connection *m_connection = nullptr;
    QString m_text;
    int m_type = adCmdText;
    bool m_prepared = false;
    std::vector<Parameter> m_parameters;
    std::any *m_reply = nullptr;
};

} // namespace db
