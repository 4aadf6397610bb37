#pragma once
// Approver specs.
//
// The approvers of one flow step are one text, the approver spec, made of
// tokens written one after the other without separator:
//
//   "{" + 员工编号 + "$}"        a person
//   "{" + company/department 编号 + "$}"   every member of that unit
//   "{" + position name + "$}"   every holder of that position
//   "{" + position name + "#}"   a holder of that position, for documents of
//                               his own department only
//   "{1*}", "{9*}"              markers: the approver may edit a purchase
//                               receipt / a sales issue while approving;
//                               they never name a user
//
// A user is named by an approver spec when it contains one of his tokens as a
// plain, case-sensitive substring; an approver spec is never parsed. A user
// without a department or without a position carries a sentinel in its place
// ("{$未分配}", "{$无职位}"), which no stored approver spec contains.
//
// Everything here is pure text work: no widgets and no database access.

#include <QString>
#include <QStringList>

namespace approvers {

// The sentinels for a missing department and a missing position.
QString NoDepartment(); // "{$未分配}"
QString NoPosition();   // "{$无职位}"

// The two markers.
QString MayEditPurchase(); // "{1*}"
QString MayEditSales();    // "{9*}"

// Who is matched: the signed-in user (from the login record) or the
// approver handed to the approval procedures.
struct Identity {
    QString employee;      // 员工编号
    QString department;    // department 编号, or NoDepartment()
    QString position;      // position name, or NoPosition()
    QString ownDepartment; // department 编号 as it is ("" when none)
};

// Builds an identity. An empty department or position (or one that already
// is the sentinel, as the procedures receive it) becomes the sentinel; the
// own department stays the real code, "" when there is none.
Identity MakeIdentity(const QString &employee, const QString &department,
                      const QString &position);

// Token forms.
QString PersonToken(const QString &employeeCode);
QString UnitToken(const QString &unitCode);
QString PositionToken(const QString &positionName);
QString PositionInDepartmentToken(const QString &positionName);

// The one matching rule. An approver spec names the user when it contains
// his person, department or position token, or his position-in-department
// token while `documentDepartment` (the department of the document's
// initiator) equals the user's own department. Markers never match.
bool Match(const QString &spec, const Identity &who, const QString &documentDepartment);

// True when the approver spec carries the token (a marker such as "{1*}").
bool HasMarker(const QString &spec, const QString &marker);

// The WHERE condition that selects exactly the rows Match accepts, for the
// readers of the pending documents (待办工作): `specColumn` holds the
// approver spec and `departmentColumn` the document's department. Every
// value is written through the quoting helper. Containment is tested with
// CHARINDEX, which the access layer writes as instr / STRPOS: case-sensitive
// on both backends like Match, and without wildcards, so "%" and "_" in a
// name are plain characters. The text is in the system's SQL dialect: run it
// through a recordset or Execute, which translate it.
QString MatchCondition(const Identity &who, const QString &specColumn = QStringLiteral("流程"),
                       const QString &departmentColumn = QStringLiteral("部门编号"));

// Walking a flow. `steps` are the approver specs of a flow's steps, first
// step first. An initiator who is also an approver skips his own steps,
// never someone else's; his position-in-department tokens count for his own
// department (the document's department is his).
//
// The index of the step a new document waits at: the first step that does
// not name the initiator. -1 when the document needs no approval: the flow
// has no steps, or its last step names the initiator.
int StartingStep(const QStringList &steps, const Identity &initiator);
// The index of the step a document moves to once step `current` has been
// approved: the next step that does not name the initiator; -1 when no such
// step is left (the document is complete).
int NextStep(const QStringList &steps, int current, const Identity &initiator);

// Composes one step's approver spec and its display twin from the choices
// of the approver picker. Whatever order the choices are added in, both
// texts come out in the order units, positions, employees, "{1*}", "{9*}".
class SpecComposer {
public:
    void AddUnit(const QString &code, const QString &name);
    void AddPosition(const QString &name, bool withinDepartment);
    void AddEmployee(const QString &code, const QString &name);
    void SetMayEditPurchase(bool on) { m_editPurchase = on; }
    void SetMayEditSales(bool on) { m_editSales = on; }

    QString Display() const;
    QString Spec() const;

private:
    QString m_unitsDisplay, m_unitsSpec;
    QString m_positionsDisplay, m_positionsSpec;
    QString m_employeesDisplay, m_employeesSpec;
    bool m_editPurchase = false;
    bool m_editSales = false;
};

} // namespace approvers
