/*
 * Runs commands on a connection, either as plain text or as a C++ function looked up by name in a
 * process-wide registry. Execute hands the function a ProcedureCall that refers to the command's
 * own parameters, so whatever SetReturn and SetOutput write there can be read afterwards through
 * ParameterValue. The registry is shared by all threads and is touched only under its mutex.
 */
#include "components/db/command.h"

#include "components/db/connection.h"
#include "components/db/sqlvalues.h"

#include <QHash>
#include <QMutex>

namespace db {

namespace {

// Brackets go first so that the prefix test also sees a quoted schema: " [dbo].[GetX] " becomes
// "dbo.GetX", then "getx". Registration and look-up must both use this key.
QString ProcedureKey(QString name)
{
    name = name.trimmed();
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    if (name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        name = name.mid(4);
    return name.toLower();
}

struct Registry {
    QMutex mutex;
    QHash<QString, StoredProcedure> procedures;
};

Registry &registry()
{
    // Built on first use, so procedures can be registered during static initialization.
    static Registry r;
    return r;
}

} // namespace

void RegisterProcedure(const QString &name, StoredProcedure procedure)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A second registration under the same key replaces the first.
    r.procedures.insert(ProcedureKey(name), std::move(procedure));
}

bool HasProcedure(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.procedures.contains(ProcedureKey(name));
}

StoredProcedure RegisteredProcedure(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.procedures.value(ProcedureKey(name));
}

QVariant ProcedureCall::In(int position) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (position < 0 || size_t(position) >= parameters.size())
        return QVariant();
    return parameters[size_t(position)].value;
}

QString ProcedureCall::Text(int position) const
{
    const QVariant v = In(position);
    return v.isNull() ? QString() : v.toString();
}

double ProcedureCall::Number(int position) const
{
    const QVariant v = In(position);
    if (v.isNull())
        return 0.0;
    // Numeric types convert directly; the rest, such as a number held as text, goes through
    // ToNumber.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return db::ToNumber(v.toString());
    }
}

void ProcedureCall::SetReturn(int value)
{
    for (Parameter &p : parameters) {
        if (p.name.compare(QLatin1String("RETURN"), Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    // Without a parameter named RETURN the first one is overwritten, even if it is an input.
    if (!parameters.empty())
        parameters.front().value = value;
}

void ProcedureCall::SetOutput(int position, const QVariant &value)
{
    if (position >= 0 && size_t(position) < parameters.size())
        parameters[size_t(position)].value = value;
}

Parameter Command::CreateParameter(const QString &name, int type, int direction, int size,
                                   const QVariant &value)
{
    Parameter p;
    p.name = name;
    p.type = type;
    p.direction = direction;
    p.size = size;
    p.value = value;
    return p;
}

QVariant Command::ParameterValue(const QString &name) const
{
    for (const Parameter &p : m_parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    }
    return QVariant();
}

bool Command::Execute()
{
    if (!m_connection)
        return false;
    if (m_type != adCmdStoredProc)
        return m_connection->Execute(m_text);
    if (!m_connection->EnsureOpen())
        return false;

    // The function is copied out and the lock released before it runs: the mutex is not recursive,
    // so a procedure that executes another one would otherwise deadlock.
    StoredProcedure procedure;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        procedure = r.procedures.value(ProcedureKey(m_text));
    }
    if (!procedure) {
        m_connection->SetError(
            QStringLiteral("Could not find stored procedure '%1'.").arg(m_text.trimmed()));
        return false;
    }
    // Output and return parameters start empty: a procedure that fails
    // leaves no stale result for the caller to read as an answer.
    for (Parameter &p : m_parameters) {
        // Input/output parameters keep their value, since the procedure still has to read it.
        if (p.direction == adParamOutput || p.direction == adParamReturnValue)
            p.value = QVariant();
    }
    // Cleared here so that an empty description after a failure means this procedure gave no
    // reason.
    m_connection->ClearError();
    ProcedureCall call{*m_connection, m_parameters, m_reply};
    if (!procedure(call)) {
        if (m_connection->ErrorDescription().isEmpty())
            m_connection->SetError(QStringLiteral("The stored procedure '%1' failed.").arg(m_text));
        return false;
    }
    return true;
}

} // namespace db
