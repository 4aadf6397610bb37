/*
 * Builds the SQL for reading people and carries out the adding, changing and deleting of their
 * accounts over the shared main connection. A save first works out the company of the unit and the
 * birthday value, then checks the form, then looks for duplicates, and opens a transaction only
 * when all of that has passed. Deleting sorts the requested people into refused and going, and
 * repeats the usage check inside the transaction that removes the rows. Refusals and database
 * errors both come back as a result with a message, so the caller does the showing.
 */
#include "basedata/employeerecords.h"

#include "components/base/decimal.h"
#include "components/db/sqlvalues.h"
#include "services/batchdelete.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/password.h"
#include "services/texthelpers.h"

#include <QSet>
#include <QVariant>

namespace basedata {

namespace {

// 上级 holds either a company or a department number, so both tables are joined and ISNULL takes the
// department when there is one, else the company. 年龄 counts changes of calendar year: someone born
// in December 2000 shows 24 during all of 2024.
const char kListSelect[] =
    "SELECT 员工信息.编号, 员工信息.工号, 员工信息.名称, "
    "CASE WHEN 员工信息.性别 = 1 THEN '男' WHEN 员工信息.性别 = 0 THEN '女' ELSE '' END AS 性别, "
    "DATEDIFF(yyyy, 员工信息.生日, GETDATE()) AS 年龄, 员工信息.身份证, 员工信息.电话, 员工信息.职位, "
    "ISNULL(部门信息.编号, 公司信息.编号) AS 部门编号, ISNULL(部门信息.名称, 公司信息.名称) AS 部门名称 "
    "FROM 员工信息 LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 "
    "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号";

// The conditions of the lists; %1 is the quoted argument.
struct ListCondition {
    EmployeeList list;
    const char *condition;
};
// CHARINDEX looks for the argument as plain text, so % and _ typed in a search are no wildcards.
// The search also takes a NULL 离职 as active, while the `离职=0` conditions do not match such a row.
const ListCondition kListConditions[] = {
    {EmployeeList::Active, " WHERE (离职=0) and (员工信息.名称 <> N'admin')"},
    {EmployeeList::OfUnit, " WHERE (离职=0) and (员工信息.名称 <> N'admin') and (员工信息.上级 = %1)"},
    {EmployeeList::Departed, " WHERE (离职=1) and (员工信息.名称 <> N'admin')"},
    {EmployeeList::NameSearch,
     " WHERE ISNULL(员工信息.离职, 0)<>1 and 员工信息.级别=1 and (员工信息.名称 <> N'admin') "
     "and CHARINDEX(%1, LOWER(dbo.f_GetPy(员工信息.名称))) > 0"},
    {EmployeeList::Person, " WHERE (离职=0) and (员工信息.名称 <> N'admin') and (员工信息.编号 = %1)"},
};

// Deepest department chain followed up to its company.
constexpr int kMaxUnitDepth = 64;

// First column of the first row as text. A failed query and a query without rows both give "", so
// a caller that must tell them apart has to pass `ok`.
QString FirstText(const QString &sql, bool *ok = nullptr)
{
    db::Recordset rs;
    NewRecordset(rs);
    const bool opened = rs.Open(sql);
    if (ok)
        *ok = opened;
    if (!opened || rs.Eof())
        return QString();
    const QString text = rs.Fields(0).ToText();
    rs.Close();
    return text;
}

// `ok` keeps its default of false, which is what marks the result as a refusal.
EmployeeSaveResult Refused(const QString &message, bool warning = false, const QString &field = QString())
{
    EmployeeSaveResult result;
    result.message = message;
    result.field = field;
    result.warning = warning;
    return result;
}

} // namespace

ui::NumberInput EmployeeNumberInput(const QString &name)
{
    return ui::NumberInput{name, base::NumberRule::NotNegative, true, QString()};
}

namespace {

// The checks both saves make, in the order the user meets them: the
// refusal ("" when the form may be saved) and the form box it points at.
struct FormRefusal {
    QString text;
    QString field;
};
// Takes the company and the birthday already worked out by the caller, which needs both values
// again for its statement. The first failing check wins, so the user is sent to one box at a time.
FormRefusal CheckForm(const EmployeeForm &form, const QString &company, const QString &birthday)
{
    // An empty company means that the unit code was blank, unknown, or led to no company.
    if (company.isEmpty())
        return {QStringLiteral("请先选择员工所在的门店或部门！"), QStringLiteral("Edit_部门")};
    // When both are blank the name box is the one pointed at; spaces alone count as blank.
    if (TrimSpaces(form.name).isEmpty() || TrimSpaces(form.staffNumber).isEmpty())
        return {QStringLiteral("请认真填写员工信息！"),
                TrimSpaces(form.name).isEmpty() ? QStringLiteral("Edit_姓名") : QStringLiteral("Edit_工号")};
    // Stored exactly or not at all.
    if (!form.numberRefusal.isEmpty())
        return {form.numberRefusal, form.numberField};
    // Typed text that still became NULL was no valid date, for example "2024-02-30". An empty box
    // passes and is stored as NULL.
    if (!form.birthday.trimmed().isEmpty() && birthday == QStringLiteral("NULL"))
        return {QStringLiteral("生日必须是yyyy-MM-dd形式的日期！"), QStringLiteral("Edit_生日")};
    return {};
}

QString BirthdayValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    return db::SqlDateOrNull(QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd")));
}

// Gives SQL text to be inserted unquoted. The codes 1 and 0 are the ones the list query turns back
// into 男 and 女.
QString SexValue(const QString &sex)
{
    if (sex == QStringLiteral("男"))
        return QStringLiteral("1");
    if (sex == QStringLiteral("女"))
        return QStringLiteral("0");
    return QStringLiteral("NULL");
}

// Whether another row already has the name or the staff number.
bool IsDuplicate(const QString &name, const QString &staffNumber, const QString &except, bool *ok)
{
    // The brackets around the OR are needed: AND binds tighter, so without them a person's own
    // unchanged name would count as a duplicate when the record is saved again.
    QString sql = QStringLiteral("select count(*) from 员工信息 where (名称=") + db::SqlQuote(name)
                  + QStringLiteral(" or 工号=") + db::SqlQuote(staffNumber) + QLatin1Char(')');
    if (!except.isEmpty())
        sql += QStringLiteral(" and 编号<>") + db::SqlQuote(except);
    // After a failed query the answer means nothing, so callers look at `ok` before they use it.
    return db::ToNumber(FirstText(sql, ok)) >= 1;
}

// Runs one statement in a transaction of its own.
bool ExecuteInTransaction(const QString &sql, QString *error)
{
    if (!MainConnection.BeginTrans()) {
        *error = MainConnection.ErrorDescription();
        return false;
    }
    if (!MainConnection.Execute(sql)) {
        *error = MainConnection.ErrorDescription();
        MainConnection.RollbackTrans();
        return false;
    }
    if (!MainConnection.CommitTrans()) {
        *error = MainConnection.ErrorDescription();
        MainConnection.RollbackTrans();
        return false;
    }
    return true;
}

// What keeps person `number` from being deleted, as the refusal names it;
// "" when nothing does. `ok` is false when a query failed.
QString EmployeeUseRefusal(const QString &number, bool *ok)
{
    const QString key = db::SqlQuote(number);
    // Each call overwrites `ok` with the outcome of its own query. That is why `ok` is tested
    // before the next call; otherwise a later success would hide an earlier failure.
    const auto counted = [ok](const QString &sql) { return db::ToNumber(FirstText(sql, ok)) > 0; };
    // The single arg() call fills every %1 with the same quoted number.
    if (counted(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS 次 FROM 库单信息 WHERE 经手人=%1 OR 申请人=%1 "
                               "UNION ALL SELECT 1 FROM 申领单据 WHERE 经手人=%1 OR 申请人=%1 "
                               "UNION ALL SELECT 1 FROM 固定资产 WHERE 使用人编号=%1) AS 引用")
                    .arg(key)))
        return QStringLiteral("该员工已有业务记录,不能删除,可设为离职。");
    if (!*ok)
        return QString();
    // The approval data names him: the documents he approved, and the flow
    // steps whose approvers name him ("{编号$}").
    if (counted(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 审核人=") + key))
        return QStringLiteral("该员工已审批过单据,不能删除,可设为离职。");
    if (!*ok)
        return QString();
    // The braces and the $ keep numbers apart: the pattern for 12 is %{12$}%, which finds "{12$}"
    // but not "{112$}".
    if (counted(QStringLiteral("SELECT COUNT(*) FROM 流程控制 WHERE 审批员编号 LIKE ")
                + db::SqlQuote(QStringLiteral("%{") + number + QStringLiteral("$}%"))))
        return QStringLiteral("该员工是审批流程中的审批人员,不能删除,请先修改审批流程。");
    // Also reached when the last query failed, so "" means free only together with a true `ok`.
    return QString();
}

} // namespace

QString EmployeeListQuery(EmployeeList list, const QString &argument)
{
    // Finds the condition by its enum value, not by position, so the table's order is free. For
    // OfUnit and unit 5 the %1 becomes the quoted 5; Active has no %1 and ignores the argument. A
    // list without an entry gives an empty query.
    for (const ListCondition &c : kListConditions)
        if (c.list == list) {
            QString condition = QString::fromUtf8(c.condition);
            if (condition.contains(QStringLiteral("%1")))
                condition = condition.arg(db::SqlQuote(argument));
            return QString::fromUtf8(kListSelect) + condition + QStringLiteral(" ORDER BY 员工信息.编号");
        }
    return QString();
}

QString EmployeeRecordQuery(const QString &number)
{
    // Unlike the lists, this neither leaves out departed people nor admin; the number alone
    // decides.
    return QStringLiteral(
               "SELECT 员工信息.工号,员工信息.离职, 员工信息.名称, ISNULL(部门信息.名称, 公司信息.名称) AS 部门, "
               "员工信息.职位, 员工信息.性别, 员工信息.卡号, 员工信息.生日, 员工信息.电话,员工信息.住址, "
               "员工信息.籍贯, 员工信息.经验, 员工信息.简介, 员工信息.福利, 员工信息.补助, 员工信息.相片, "
               "员工信息.英文名, 员工信息.身份证, 员工信息.基本工资,员工信息.允许登录, "
               "ISNULL(部门信息.编号, 公司信息.编号) AS 部门编号 FROM 员工信息 "
               "LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 "
               "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 where 员工信息.编号=")
        + db::SqlQuote(number);
}

// "1" and "-1" are set; "0", an empty text and words such as "True" are not, because they are zero
// or no number.
bool StoredFlagIsSet(const QString &text)
{
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    return isNumber && value != 0;
}

QString DefaultEmployeePassword() { return QStringLiteral("888"); }

QString CompanyOfUnit(const QString &unitCode)
{
    QString code = unitCode.trimmed();
    QSet<QString> seen;
    // Climbs one level per round. For a department under another department under a company, the
    // first two rounds find no company and move to 上级, and the third returns the company. `seen`
    // ends a chain that loops, and the depth limit bounds the number of queries.
    for (int depth = 0; depth < kMaxUnitDepth && !code.isEmpty() && !seen.contains(code); ++depth) {
        seen.insert(code);
        bool ok = false;
        const QString company =
            FirstText(QStringLiteral("SELECT 编号 FROM 公司信息 WHERE 编号=") + db::SqlQuote(code), &ok);
        if (!ok)
            return QString();
        if (!company.isEmpty())
            return company;
        // A code that is no department either gives "", which ends the loop and so names no
        // company.
        code = FirstText(QStringLiteral("SELECT ISNULL(上级, '') FROM 部门信息 WHERE 编号=") + db::SqlQuote(code));
    }
    return QString();
}

EmployeeSaveResult AddEmployeeRecord(const EmployeeForm &form)
{
    const QString company = CompanyOfUnit(form.unitCode);
    const QString birthday = BirthdayValue(form.birthday);
    if (const FormRefusal refusal = CheckForm(form, company, birthday); !refusal.text.isEmpty())
        return Refused(refusal.text, false, refusal.field);
    const QString name = TrimSpaces(form.name);
    const QString staffNumber = TrimSpaces(form.staffNumber);
    bool ok = false;
    // The empty exception makes every existing row count, as the new person has no number yet.
    const bool duplicate = IsDuplicate(name, staffNumber, QString(), &ok);
    if (!ok)
        return Refused(QueryFailureText(MainConnection.ErrorDescription()));
    if (duplicate)
        return Refused(QStringLiteral("员工或工号已经存在，请不要重复添加。"));

    if (!MainConnection.BeginTrans())
        return Refused(QStringLiteral("员工添加失败！") + QStringLiteral("\r\n") + MainConnection.ErrorDescription(),
                       true);
    const QString number = NextDocumentNumber(QStringLiteral("员工编号"), QStringLiteral("1"), 6,
                                              QStringLiteral("员工信息"), true, QStringLiteral("编号"));
    // The transaction is already open here, so leaving without the rollback would keep it open on
    // the shared connection.
    if (number.isEmpty()) {
        MainConnection.RollbackTrans();
        return Refused(NumberFailureText(QStringLiteral("员工")), true);
    }
    // The values must stay in the order of the column list below, 24 of each. The unit is written
    // twice, to 上级 and 部门, and the fixed 1 is the 级别 that the name search asks for. Sex and
    // birthday are already finished SQL and must not be quoted again.
    const QStringList values = {
        db::SqlQuote(number),
        db::SqlQuote(name),
        QStringLiteral("1"),
        db::SqlQuote(form.unitCode.trimmed()),
        db::SqlTextOrNull(form.position),
        form.departed ? QStringLiteral("1") : QStringLiteral("0"),
        db::SqlQuote(company),
        db::SqlQuote(staffNumber),
        SexValue(form.sex),
        birthday,
        db::SqlTextOrNull(form.idCard),
        db::SqlTextOrNull(form.phone),
        db::SqlTextOrNull(form.address),
        db::SqlTextOrNull(form.nativePlace),
        db::SqlTextOrNull(form.experience),
        db::SqlTextOrNull(form.profile),
        db::SqlNumberOrNull(form.salary),
        db::SqlNumberOrNull(form.welfare),
        db::SqlNumberOrNull(form.allowance),
        db::SqlTextOrNull(form.englishName),
        db::SqlQuote(form.unitCode.trimmed()),
        db::SqlTextOrNull(form.cardNumber),
        form.mayLogIn ? QStringLiteral("1") : QStringLiteral("0"),
        db::SqlQuote(PasswordDigest(DefaultEmployeePassword())),
    };
    SharedCommandText =
        QStringLiteral("INSERT INTO [员工信息]([编号],[名称],[级别],[上级],[职位],[离职],[店面编号],[工号],[性别],[生日],"
                       "[身份证],[电话],[住址],[籍贯],[经验],[简介],[基本工资],[福利],[补助],[英文名],[部门],[卡号],"
                       "[允许登录],[密码]) VALUES (")
        + values.join(QLatin1Char(',')) + QLatin1Char(')');
    // The commit is tried only after a successful INSERT; a failure of either ends in the same
    // rollback, so no half-saved person remains.
    if (!MainConnection.Execute(SharedCommandText) || !MainConnection.CommitTrans()) {
        const QString error = MainConnection.ErrorDescription();
        MainConnection.RollbackTrans();
        return Refused(QStringLiteral("员工添加失败！") + QStringLiteral("\r\n") + error, true);
    }
    EmployeeSaveResult result;
    result.ok = true;
    result.number = number;
    return result;
}

EmployeeSaveResult UpdateEmployeeRecord(const QString &number, const EmployeeForm &form)
{
    const QString company = CompanyOfUnit(form.unitCode);
    const QString birthday = BirthdayValue(form.birthday);
    if (const FormRefusal refusal = CheckForm(form, company, birthday); !refusal.text.isEmpty())
        return Refused(refusal.text, false, refusal.field);
    const QString name = TrimSpaces(form.name);
    const QString staffNumber = TrimSpaces(form.staffNumber);
    bool ok = false;
    // Passing the person's own number keeps the row from being its own duplicate when name and
    // staff number are unchanged.
    const bool duplicate = IsDuplicate(name, staffNumber, number, &ok);
    if (!ok)
        return Refused(QueryFailureText(MainConnection.ErrorDescription()));
    if (duplicate)
        return Refused(QStringLiteral("员工或工号已经存在，请不要重复添加。"));

    const QString unit = db::SqlQuote(form.unitCode.trimmed());
    // Optional boxes left empty write NULL and so clear what was stored. 级别, 相片 and 密码 are not in
    // the list and keep their values.
    const QString sql =
        QStringLiteral("UPDATE [员工信息] SET [名称] = ") + db::SqlQuote(name) + QStringLiteral(",[职位] = ")
        + db::SqlTextOrNull(form.position) + QStringLiteral(",[工号] =") + db::SqlQuote(staffNumber)
        + QStringLiteral(",[性别] = ") + SexValue(form.sex) + QStringLiteral(",[生日] = ") + birthday
        + QStringLiteral(",[身份证] = ") + db::SqlTextOrNull(form.idCard) + QStringLiteral(",[电话] = ")
        + db::SqlTextOrNull(form.phone) + QStringLiteral(",[住址] = ") + db::SqlTextOrNull(form.address)
        + QStringLiteral(",[籍贯] = ") + db::SqlTextOrNull(form.nativePlace) + QStringLiteral(",[经验] = ")
        + db::SqlTextOrNull(form.experience) + QStringLiteral(",[简介] = ") + db::SqlTextOrNull(form.profile)
        + QStringLiteral(",[基本工资] = ") + db::SqlNumberOrNull(form.salary) + QStringLiteral(",[福利] = ")
        + db::SqlNumberOrNull(form.welfare) + QStringLiteral(",[补助] = ") + db::SqlNumberOrNull(form.allowance)
        + QStringLiteral(",[英文名] = ") + db::SqlTextOrNull(form.englishName) + QStringLiteral(",[上级]=") + unit
        + QStringLiteral(",[部门] = ") + unit + QStringLiteral(",[店面编号] = ") + db::SqlQuote(company)
        + QStringLiteral(",[卡号] = ") + db::SqlTextOrNull(form.cardNumber) + QStringLiteral(",[允许登录]=")
        + (form.mayLogIn ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(",[离职]=")
        + (form.departed ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(" WHERE [编号] = ")
        + db::SqlQuote(number);
    QString error;
    if (!ExecuteInTransaction(sql, &error))
        return Refused(QStringLiteral("员工信息修改失败！") + QStringLiteral("\r\n") + error, true);
    EmployeeSaveResult result;
    result.ok = true;
    result.number = number;
    return result;
}

// Can succeed in part: of three people with one refused, two are deleted, `ok` is false and the
// message explains the third. Callers should therefore go by `deleted`, not by `ok`, to know which
// rows went.
EmployeeSaveResult DeleteEmployeeAccounts(const QStringList &numbers, QStringList *deleted)
{
    if (deleted)
        deleted->clear();
    QStringList refusals;
    QStringList going;
    for (const QString &number : numbers) {
        bool ok = false;
        // The name is read only to recognise admin; a failed query stops everything before the
        // first delete.
        const QString name =
            FirstText(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号=") + db::SqlQuote(number), &ok);
        if (!ok)
            return Refused(QueryFailureText(MainConnection.ErrorDescription()));
        if (number == 登录信息.员工.编号) {
            refusals << QStringLiteral("不能删除当前登录的账号！");
            continue;
        }
        if (name == QStringLiteral("admin")) {
            refusals << QStringLiteral("不能删除系统管理员账号！");
            continue;
        }
        const QString refusal = EmployeeUseRefusal(number, &ok);
        if (!ok)
            return Refused(QueryFailureText(MainConnection.ErrorDescription()));
        if (!refusal.isEmpty()) {
            refusals << refusal;
            continue;
        }
        going << number;
    }
    // Several people refused for the same reason give one line in the message.
    refusals.removeDuplicates();

    if (!going.isEmpty()) {
        // The person and the grant rows that name it go together, after the
        // checks once more inside the delete's transaction: what another
        // workstation committed meanwhile counts too.
        QString inUse;
        // `inUse` is shared with the code after the delete: a text in it means someone came into
        // use, while empty means a database failure. Both return false to stop the delete.
        const auto stillFree = [&inUse](const QStringList &batch, QString *error) {
            for (const QString &number : batch) {
                bool ok = false;
                inUse = EmployeeUseRefusal(number, &ok);
                if (!ok) {
                    inUse.clear();
                    *error = MainConnection.ErrorDescription();
                    return false;
                }
                if (!inUse.isEmpty()) {
                    *error = inUse;
                    return false;
                }
            }
            return true;
        };
        QString error;
        if (!DeleteKeysInBatches({{QStringLiteral("[员工信息]"), QStringLiteral("编号")},
                                  {QStringLiteral("[资产查看权限]"), QStringLiteral("员工编号")},
                                  {QStringLiteral("[仓库查看权限]"), QStringLiteral("员工编号")}},
                                 going, QStringList(), QString(), &error, stillFree)) {
            // A person in use is reported as plain advice; any other failure is a warning with the
            // error text. In both cases `deleted` stays empty.
            if (!inUse.isEmpty())
                return Refused(inUse);
            return Refused(QStringLiteral("账号删除失败！") + QStringLiteral("\r\n") + error, true);
        }
        if (deleted)
            *deleted = going;
    }
    EmployeeSaveResult result;
    result.ok = refusals.isEmpty();
    result.message = refusals.join(QStringLiteral("\r\n"));
    return result;
}

} // namespace basedata
