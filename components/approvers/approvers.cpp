/*
 * Decides who may approve by looking for brace-wrapped tokens in a spec, and writes those specs
 * from the same token functions, so the stored text and the search agree as long as neither spells
 * a token by hand. MakeIdentity prepares the user; Match then tests him in memory, while
 * MatchCondition puts the same test into SQL, and a change to one needs the same change in the
 * other. StartingStep and NextStep walk a flow by asking Match about the initiator. Only
 * SpecComposer holds state, the texts gathered for one step.
 */
#include "components/approvers/approvers.h"

#include "components/db/sqlvalues.h"

#include <QStringList>

namespace approvers {

// The "$" stands before the name here but after it in the tokens below, so a sentinel cannot equal
// a token.
QString NoDepartment() { return QStringLiteral("{$未分配}"); }
QString NoPosition() { return QStringLiteral("{$无职位}"); }
// Markers end in "*}" and tokens in "$}" or "#}", so an employee with code 1 looks for "{1$}" and
// does not hit "{1*}".
QString MayEditPurchase() { return QStringLiteral("{1*}"); }
QString MayEditSales() { return QStringLiteral("{9*}"); }

// The department is kept twice: `department` feeds the unit token, `ownDepartment` is compared
// with the document's department. "20001" fills both; an empty one gives the sentinel and "".
// Passing a sentinel in again gives the same result.
Identity MakeIdentity(const QString &employee, const QString &department, const QString &position)
{
    Identity who;
    who.employee = employee;
    const bool noDepartment = department.isEmpty() || department == NoDepartment();
    who.department = noDepartment ? NoDepartment() : department;
    who.ownDepartment = noDepartment ? QString() : department;
    who.position = position.isEmpty() || position == NoPosition() ? NoPosition() : position;
    return who;
}

// The braces and the "$" delimit the code, so "{100$}" is not found inside "{1001$}". Person, unit
// and position tokens share this form; only distinct codes and names tell them apart.
QString PersonToken(const QString &employeeCode) { return u'{' + employeeCode + QStringLiteral("$}"); }
QString UnitToken(const QString &unitCode) { return u'{' + unitCode + QStringLiteral("$}"); }
QString PositionToken(const QString &positionName) { return u'{' + positionName + QStringLiteral("$}"); }
QString PositionInDepartmentToken(const QString &positionName)
{
    return u'{' + positionName + QStringLiteral("#}");
}

// An empty code would give a token ("{$}") that names nobody in particular,
// so such a term is left out, here and in the SQL condition alike.
bool Match(const QString &spec, const Identity &who, const QString &documentDepartment)
{
    const auto has = [&spec](const QString &token) { return spec.contains(token, Qt::CaseSensitive); };
    if (!who.employee.isEmpty() && has(PersonToken(who.employee)))
        return true;
    // A user without a department searches for the wrapped sentinel, "{{$未分配}$}", which no unit
    // code produces.
    if (!who.department.isEmpty() && has(UnitToken(who.department)))
        return true;
    if (!who.position.isEmpty()) {
        // With "{经理#}" a 经理 of 20001 matches a document from 20001 but not one from 20002; he then
        // still has the plain position token below as a second chance.
        if (has(PositionInDepartmentToken(who.position)) && documentDepartment == who.ownDepartment)
            return true;
        if (has(PositionToken(who.position)))
            return true;
    }
    return false;
}

bool HasMarker(const QString &spec, const QString &marker)
{
    // contains() is true for an empty string in any text, so an empty marker is ruled out first.
    return !marker.isEmpty() && spec.contains(marker, Qt::CaseSensitive);
}

// Builds one term for each test in Match and joins them with OR inside parentheses, so the caller
// can add further conditions with AND. The column names go into the text unquoted and must
// therefore come from code, not from input.
QString MatchCondition(const Identity &who, const QString &specColumn, const QString &departmentColumn)
{
    const auto contains = [&specColumn](const QString &token) -> QString {
        return QStringLiteral("CHARINDEX(") + db::SqlQuote(token) + QStringLiteral(", ") + specColumn
            + QStringLiteral(") > 0");
    };
    QStringList terms;
    if (!who.employee.isEmpty())
        terms << contains(PersonToken(who.employee));
    if (!who.department.isEmpty())
        terms << contains(UnitToken(who.department));
    if (!who.position.isEmpty()) {
        terms << u'(' + contains(PositionInDepartmentToken(who.position)) + QStringLiteral(" AND ")
                + departmentColumn + QStringLiteral(" = ") + db::SqlQuote(who.ownDepartment) + u')';
        terms << contains(PositionToken(who.position));
    }
    // With no terms the parentheses would be empty and the SQL invalid; a false condition selects
    // no rows, just as Match returns false.
    if (terms.isEmpty())
        return QStringLiteral("(1 = 0)");
    return u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

int StartingStep(const QStringList &steps, const Identity &initiator)
{
    // The emptiness test must come first, because last() needs an element. Of three steps, an
    // initiator named in the last gets -1 even if the others name someone else; named only in the
    // first, he starts at 1.
    if (steps.isEmpty() || Match(steps.last(), initiator, initiator.ownDepartment))
        return -1;
    return NextStep(steps, -1, initiator);
}

// The initiator's own department is passed as the document's, so his position-in-department tokens
// count. If only the middle of three steps names him, current 0 leads to 2, and current 2 leaves
// the loop empty and gives -1. The lower bound of 0 guards the index against a smaller `current`.
int NextStep(const QStringList &steps, int current, const Identity &initiator)
{
    for (qsizetype i = qMax<qsizetype>(current + 1, 0); i < steps.size(); ++i) {
        if (!Match(steps.at(i), initiator, initiator.ownDepartment))
            return int(i);
    }
    return -1;
}

// The display gets the name and the spec the code, both appended in the same call so that the two
// texts list the same choices. A unit added twice appears twice, which does not change matching.
void SpecComposer::AddUnit(const QString &code, const QString &name)
{
    m_unitsDisplay += u'[' + name + u']';
    m_unitsSpec += UnitToken(code);
}

// Positions go by name in both texts: 经理 within the department gives "[部门经理]" and "{经理#}",
// otherwise "[经理]" and "{经理$}".
void SpecComposer::AddPosition(const QString &name, bool withinDepartment)
{
    if (withinDepartment) {
        m_positionsDisplay += QStringLiteral("[部门") + name + u']';
        m_positionsSpec += PositionInDepartmentToken(name);
    } else {
        m_positionsDisplay += u'[' + name + u']';
        m_positionsSpec += PositionToken(name);
    }
}

void SpecComposer::AddEmployee(const QString &code, const QString &name)
{
    m_employeesDisplay += u'[' + name + u']';
    m_employeesSpec += PersonToken(code);
}

QString SpecComposer::Display() const
{
    QString text = m_unitsDisplay + m_positionsDisplay + m_employeesDisplay;
    if (m_editPurchase)
        text += QStringLiteral("[允许修改采购单]");
    if (m_editSales)
        text += QStringLiteral("[允许修改销售单]");
    return text;
}

// Unit 20001, employee 1000001 and the purchase marker give "{20001$}{1000001$}{1*}". Without
// choices the spec is empty and names nobody. Reading does not clear the parts, so each step needs
// a new composer.
QString SpecComposer::Spec() const
{
    QString text = m_unitsSpec + m_positionsSpec + m_employeesSpec;
    if (m_editPurchase)
        text += MayEditPurchase();
    if (m_editSales)
        text += MayEditSales();
    return text;
}

} // namespace approvers
