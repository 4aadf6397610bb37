// The six asset operations: their descriptions (fields, buttons, pickers)
// and their saves and vouchers. The window itself is assetoperationwindow.cpp.

#include "assets/assetoperationwindow.h"

#include "assets/assetlistview.h"
#include "assets/assetloanrecords.h"
#include "assets/assetrecord.h"
#include "components/base/programfolder.h"
#include "components/db/command.h"
#include "components/db/sqlvalues.h"
#include "components/report/report.h"
#include "components/ui/numberfield.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/systemlog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>

namespace assets {

namespace {

using db::SqlQuote;
using db::SqlTextOrNull;

// Read at each call, so a statement text built inside a step names the employee logged in at that
// moment. The logs store this name, not an employee number.
QString Operator() { return 登录信息.员工.名称; }

void Inform(const QString &text, ui::Icon icon = ui::Icon::Information) { ui::MsgBox(text, QString(), icon); }

// An answer other than Yes, such as closing the box, counts as a refusal, so the callers simply
// return and write nothing.
bool Confirm(const QString &question)
{
    return ui::MsgBox(question, QString(), ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes;
}

// Loan and return numbers carry the workstation's date of the save.
QString TodayDigits() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

// A step that draws a number into `number`.
TransactionStep NumberStep(QString *number, const QString &counter, const QString &prefix, const QString &table,
                           const QString &failureKind)
{
    TransactionStep step;
    step.failureText = NumberFailureText(failureKind);
    // The lambda copies the pointer, not the string: the QString must outlive the run. LendAsset
    // and ReturnAsset ensure this by holding it in a shared_ptr until RunTransactionSteps has
    // returned. `self` is the step being run, which may be a copy of the one built here, so a
    // changed failure text has to go through it.
    step.run = [=](TransactionStep &self) {
        *number = NextDocumentNumber(counter, prefix, 3, table, true, QStringLiteral("编号"));
        if (number->isEmpty())
            self.failureText = NumberFailureText(failureKind);
        // An empty number stops the save here, before a later step could write a row without its
        // key.
        return !number->isEmpty();
    };
    return step;
}

// The asset row taken for this save: it must still be in service (状态 0
// or 1). Taking it also keeps a second workstation out until we commit.
TransactionStep TakeAssetStep(const QString &asset, const QString &set, const QString &failureText)
{
    // The state test sits in the UPDATE itself, so testing and taking the row are one statement.
    // An asset already deleted (2) or disposed of (3) matches no row, nor does one whose 状态 is
    // NULL.
    return StatementStep(
        [asset, set]() -> QString {
            // `set` goes into the statement as it stands. A caller that puts values into it must
            // quote them first, as TransferAsset does with SqlTextOrNull; `asset` is quoted here.
            return QStringLiteral("UPDATE [固定资产] SET ") + set + QStringLiteral(" WHERE 资产编号=") + SqlQuote(asset)
                   + QStringLiteral(" AND 状态 <= 1");
        },
        failureText, &SharedUpdateText, 1);
}

// ---- transfer ------------------------------------------------------------------

void TransferAsset(AssetOperationWindow &w)
{
    // A picked field holds two values: its Tag is the code that goes into 固定资产, its Text the name
    // that goes into the log. The check is on the Tag, since the asset row needs the code.
    const QString department = w.Tag("Edit_转入部门");
    if (department.isEmpty()) {
        Inform(QStringLiteral("请选择转入部门!"));
        return;
    }
    const QString asset = w.TargetNumber();
    // The company is not on the form. It follows from the new department and is written with it,
    // so that the asset's 使用部门编号 and 公司编号 change together.
    const QString company = FindDepartmentCompany(department);
    const QString location = w.ComboCode("CB_转入地点");
    const QString person = w.Tag("Edit_转交人员");

    std::vector<TransactionStep> steps;
    // The log text is built from the form by reference, so the window must stay open until the
    // steps have run; w.close() therefore comes last. The old department, user and place are the
    // form's values as loaded, not read again from the database.
    steps.push_back(StatementStep(
        [&w, asset]() -> QString {
            return QStringLiteral("INSERT INTO [转移日志] ([资产编号],[原使用人],[接收人员],[原存放地点],[现存放地点],"
                                  "[原使用部门],[现使用部门],[使用情况],[操作人员],[操作时间],[备注]) VALUES (")
                   + SqlQuote(asset) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_使用人员")) + QLatin1Char(',')
                   + SqlTextOrNull(w.Text("Edit_转交人员")) + QLatin1Char(',') + SqlTextOrNull(w.Text("CB_存放地点"))
                   + QLatin1Char(',') + SqlTextOrNull(w.Text("CB_转入地点")) + QLatin1Char(',')
                   + SqlTextOrNull(w.Text("Edit_使用部门")) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_转入部门"))
                   + QLatin1Char(',') + SqlTextOrNull(w.Text("CB_使用情况")) + QLatin1Char(',')
                   + SqlTextOrNull(Operator()) + QStringLiteral(",GETDATE(),")
                   + SqlTextOrNull(w.Text("Edit_备注").trimmed()) + QLatin1Char(')');
        },
        QStringLiteral("保存转移日志出错！"), &SharedCommandText));
    // Log row and asset row stand or fall together: if the asset is no longer in service, this
    // step fails and the log row written before it is not kept. The SET text is put together right
    // here, before the steps run, unlike the log's text.
    steps.push_back(TakeAssetStep(asset,
                                  QStringLiteral("使用部门编号 =") + SqlTextOrNull(department)
                                      + QStringLiteral(", 存放地点编号 =") + SqlTextOrNull(location)
                                      + QStringLiteral(", 使用人编号 =") + SqlTextOrNull(person)
                                      + QStringLiteral(", 公司编号 =") + SqlTextOrNull(company),
                                  QStringLiteral("更新资产信息出错！")));
    // No outcome means nothing was committed. The method then returns with the form still open and
    // its entries kept, so the user can try again.
    const std::optional<db::Outcome> committed = RunTransactionSteps(
        std::move(steps), QStringLiteral("固定资产转移出错,请与管理员联系！"), {WriteKind::AssetTransfer, asset});
    if (!committed)
        return;
    // A transfer changes the department and place the asset is filed under, so the list is loaded
    // again. Disposal and deletion just take their one row out.
    ReloadAssetListAtRememberedNode();
    WriteSystemLog(QStringLiteral("转移固定资产:") + w.Text("Edit_资产名称"));
    ShowDone(QStringLiteral("固定资产转移成功！"), *committed);
    w.close();
}

// ---- lending -------------------------------------------------------------------

void PrepareLend(AssetOperationWindow &w) { w.SetText("Edit_借出数量", QStringLiteral("1")); }

// Whether `quantity` is at hand (the asset's quantity less what its open
// loans hold), exactly: PostgreSQL compares in NUMERIC; on SQLite, whose
// REAL values a sum could blur at the last digit, the values are added up
// here as base::Decimal. Nothing when the asset cannot be read.
std::optional<bool> QuantityAtHand(const QString &asset, const base::Decimal &quantity)
{
    // The tail is kept apart because the loan subquery in the PostgreSQL statement refers to the
    // outer 固定资产 row; openLoans must stay inside that SELECT.
    const QString assetRow = QStringLiteral(" FROM 固定资产 WHERE 资产编号=") + SqlQuote(asset);
    const QString openLoans = QStringLiteral(" FROM 资产借还信息 WHERE 资产借还信息.资产编号 = 固定资产.资产编号 "
                                             "AND 是否归还 = 0");
    db::Recordset rs;
    if (MainConnection.dialect() == db::Dialect::PostgreSQL) {
        // Without open loans SUM gives NULL, which COALESCE turns into 0. With a quantity of 10
        // and loans of 4 (1 returned) and 2 (0 returned), 10 - (3 + 2) = 5 is at hand: asking for
        // 5 gives 1, asking for 5.0001 gives 0. An asset whose own quantity is NULL falls to ELSE
        // and counts as not enough.
        QueryText = QStringLiteral("SELECT CASE WHEN 固定资产.资产数量 - COALESCE((SELECT SUM(借用数量 - 已还数量)")
                    + openLoans + QStringLiteral("), 0) >= ") + db::SqlNumber(quantity)
                    + QStringLiteral(" THEN 1 ELSE 0 END") + assetRow;
        if (!rs.Open(QueryText, &MainConnection) || rs.Eof())
            return std::nullopt;
        return rs.Fields(0).ToInt() == 1;
    }
    // The test for open loans belongs in the ON clause. An asset without open loans then still
    // gives one row, with NULL loan columns; in the WHERE clause that row would vanish and the
    // asset would look unreadable.
    QueryText = QStringLiteral("SELECT 固定资产.资产数量, 资产借还信息.借用数量, 资产借还信息.已还数量 FROM 固定资产 "
                               "LEFT JOIN 资产借还信息 ON 资产借还信息.资产编号 = 固定资产.资产编号 AND "
                               "资产借还信息.是否归还 = 0 WHERE 固定资产.资产编号=")
                + SqlQuote(asset);
    if (!rs.Open(QueryText, &MainConnection) || rs.Eof())
        return std::nullopt;
    // The join repeats the asset's quantity on every row, one per open loan, so it is taken once
    // from the first row and the loop subtracts the loans.
    base::Decimal atHand = rs.Fields(0).ToDecimal();
    for (; !rs.Eof(); rs.MoveNext()) {
        // A loan without its quantities holds nothing, as in a SUM.
        if (rs.Fields(1).IsNull() || rs.Fields(2).IsNull())
            continue;
        atHand -= rs.Fields(1).ToDecimal() - rs.Fields(2).ToDecimal();
    }
    // Equality passes: the whole remainder may be lent.
    return atHand >= quantity;
}

// The order of the steps matters: take the asset row, check the quantity, draw the number, insert
// the loan. A quantity refused by the check thus uses up no loan number, and the insert finds its
// number ready.
void LendAsset(AssetOperationWindow &w)
{
    // The quantity as it is stored, to 4 decimals: an empty field, or one
    // that comes to 0, had the loan's own refusal.
    const std::optional<base::Decimal> typed = w.Number("Edit_借出数量");
    if (!typed)
        return;
    const base::Decimal quantity = *typed;
    const QString asset = w.TargetNumber();
    const bool due = w.CheckBox(QStringLiteral("选择框1"))->isChecked();
    const QString failure = QStringLiteral("保存借用信息出错！");
    // Filled by the number step and read when the insert's text is built, which has to happen
    // after the draw. The insert's lambda shares ownership of the string; NumberStep gets the bare
    // pointer.
    auto number = std::make_shared<QString>();

    std::vector<TransactionStep> steps;
    // Setting 状态 to itself changes no value but takes the row. With 1 at hand and two workstations
    // lending 1 each, the second has to wait and then counts the first loan; without this step
    // both could pass the check.
    steps.push_back(TakeAssetStep(asset, QStringLiteral("状态 = 状态"), failure));
    // What is at hand: the asset's quantity less what open loans hold.
    TransactionStep check;
    check.failureText = failure;
    check.run = [asset, quantity](TransactionStep &step) {
        // Three results: nothing when the asset could not be read, which keeps the general failure
        // text; false, which swaps in the shortage text with a warning icon; true, which lets the
        // save go on.
        const std::optional<bool> atHand = QuantityAtHand(asset, quantity);
        if (!atHand)
            return false;
        if (!*atHand) {
            step.failureText = QStringLiteral("现在数量不足,请重新设定!");
            step.icon = ui::Icon::Warning;
            return false;
        }
        return true;
    };
    // push_back stores a copy, so `check` must be complete by now; setting a field of it
    // afterwards would have no effect on the run.
    steps.push_back(check);
    // "ZCJY" and the eight digits of the date make a prefix of twelve characters, so the numbers
    // of one day share their beginning.
    steps.push_back(NumberStep(number.get(), QStringLiteral("借用编号"), QStringLiteral("ZCJY") + TodayDigits(),
                               QStringLiteral("资产借还信息"), QStringLiteral("借用")));
    steps.push_back(StatementStep(
        [&w, asset, number, quantity, due]() -> QString {
            // 已还数量 and 是否归还 are not listed and get their values from the table. QuantityAtHand
            // depends on them: it counts a loan when 是否归还 is 0 and 已还数量 is not NULL. Without a
            // tick in 选择框1 the due date is stored as NULL, whatever its date box shows.
            return QStringLiteral("INSERT INTO 资产借还信息 (编号,资产编号,借出日期,借出部门,借出人,拟还日期,借用部门,"
                                  "借用数量,借用人,借出备注) VALUES(")
                   + SqlQuote(*number) + QLatin1Char(',') + SqlQuote(asset) + QLatin1Char(',')
                   + db::SqlDate(w.DateBox(QStringLiteral("Trm_借出日期"))->date()) + QLatin1Char(',')
                   + SqlTextOrNull(w.Text("Edit_借出部门")) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_借出人员"))
                   + QLatin1Char(',')
                   + (due ? db::SqlDate(w.DateBox(QStringLiteral("Trm_拟还日期"))->date()) : QStringLiteral("NULL"))
                   + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_借用部门")) + QLatin1Char(',')
                   + db::SqlNumber(quantity) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_借用人员"))
                   + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_备注")) + QLatin1Char(')');
        },
        failure, &SharedCommandText, 1));
    const std::optional<db::Outcome> committed = RunTransactionSteps(
        std::move(steps), QStringLiteral("固定资产借用出错,请与管理员联系！"), {WriteKind::AssetLend, asset});
    if (!committed)
        return;
    // There is no reload of the asset list here: the loan is a row of its own, and the UPDATE left
    // the asset's values as they were.
    WriteSystemLog(QStringLiteral("借出固定资产:") + w.Text("Edit_资产名称"));
    ShowDone(QStringLiteral("固定资产借用申请成功,请等待上级的审核！"), *committed);
    w.close();
}

void PrintLoanVoucher(AssetOperationWindow &w)
{
    report::Report &r = w.Voucher();
    r.LoadFromFile(base::ProgramFolder() + QStringLiteral("/Reports/借出凭证.grf"));
    // The fill is handed over to be called later, when the form may already be gone. QPointer
    // turns null once the window is destroyed, and the fill then leaves the report without a
    // record.
    QPointer<AssetOperationWindow> self(&w);
    w.SetVoucherFill([self](report::Report &report) {
        if (!self)
            return;
        AssetOperationWindow &f = *self;
        // One record between Append and Post is one voucher. Its values come from the form at the
        // time of the fill, not from the saved loan, so it carries no loan number.
        report::ReportRecordset &rs = report.DetailGrid().Recordset();
        rs.Append();
        const auto set = [&rs](const char *field, const QString &text) {
            rs.Fields().Item(QString::fromUtf8(field)).SetAsString(text);
        };
        set("资产编号", f.Text("Edit_资产编号"));
        set("资产名称", f.Text("Edit_资产名称"));
        set("借出部门", f.Text("Edit_借出部门"));
        set("借出人", f.Text("Edit_借出人员"));
        set("借用部门", f.Text("Edit_借用部门"));
        set("借用人", f.Text("Edit_借用人员"));
        set("借用数量", f.Text("Edit_借出数量"));
        // The date box holds a date even when no due date is agreed, so the tick decides whether
        // it is printed, just as it decides what LendAsset stores.
        if (f.CheckBox(QStringLiteral("选择框1"))->isChecked())
            set("拟还日期", f.DateText("Trm_拟还日期"));
        set("批准人", QString());
        set("备注", f.Text("Edit_备注"));
        set("借出日期", f.DateText("Trm_借出日期"));
        set("填表人", Operator());
        rs.Post();
    });
}

// ---- return ----------------------------------------------------------------------

// 归还资产 with the form's values; its RETURN, or 1 when the call failed as
// a whole (no answer is no booking).
int CallReturnAssetProcedure(const QString &returnNumber, const QString &loan, const QString &acceptor,
                             const QString &quantity, const QString &lender, const QString &date,
                             const QString &returner, const QString &remark)
{
    // The result is one integer: 1 stands for not booked, 2 for a loan already returned, and
    // ReturnAsset takes other values as success. A failed call and a missing RETURN both come out
    // as 1, so doubt is not reported as a booking.
    db::Command command;
    NewCommand(command);
    command.CommandText(QStringLiteral("归还资产"));
    command.CommandType(db::adCmdStoredProc);
    command.Prepared(true);
    // An output parameter appended ahead of the inputs; its value can be read back by name only
    // after Execute.
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger, db::adParamOutput, 0));
    const auto in = [&command](const char *name, int type, const QString &value) {
        command.Append(db::Command::CreateParameter(QString::fromUtf8(name), type, db::adParamInput, 50, value));
    };
    // The parameter names do not tell what they carry: @操作类型 takes the return number, @公司编号 the
    // loan number, @仓库编号 the accepting person, @商品编号 the operator, @发票号 the quantity, @数量 the
    // lender and @单价 the return date. Go by the arguments when changing this list.
    in("@操作类型", db::adVarChar, returnNumber);
    in("@公司编号", db::adVarChar, loan);
    in("@仓库编号", db::adVarChar, acceptor);
    in("@商品编号", db::adVarChar, Operator());
    // The quantity travels as text into a currency parameter, a type with four decimals, so it
    // passes through no double on this side.
    in("@发票号", db::adCurrency, quantity);
    in("@数量", db::adVarChar, lender);
    in("@单价", db::adVarChar, date);
    in("@归还人", db::adVarChar, returner);
    in("@备注", db::adVarChar, remark);
    if (!command.Execute())
        return 1;
    const QVariant answer = command.ParameterValue(QStringLiteral("RETURN"));
    return answer.isNull() ? 1 : answer.toInt();
}

void ReturnAsset(AssetOperationWindow &w)
{
    // Exactly, as the procedure books it (at 10^10 and above a double
    // cannot tell the last ten-thousandth), to 4 decimals: an empty field,
    // or one that comes to 0, had the return's own refusal.
    const std::optional<base::Decimal> typed = w.Number("Edit_现还数量");
    if (!typed)
        return;
    const base::Decimal quantity = *typed;
    const QString quantityText = quantity.ToText();
    // With 5 lent and 2 returned, 3 passes and 3.0001 is refused. A loan without a known quantity
    // skips this test. The figures are those the form holds, so a return booked elsewhere in the
    // meantime shows up only in the procedure's answer.
    if (const std::optional<base::Decimal> lent = w.LoanQuantity(); lent && quantity > *lent - w.ReturnedQuantity()) {
        Inform(QStringLiteral("归还数量超过未还数量,请重新设定!"), ui::Icon::Warning);
        return;
    }
    const QString failure = QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢");
    auto number = std::make_shared<QString>();
    // A failed run looks the same whatever the cause. The booking step sets this flag so that the
    // code after the run can tell a loan already returned from an error.
    auto returned = std::make_shared<bool>(false);

    std::vector<TransactionStep> steps;
    steps.push_back(NumberStep(number.get(), QStringLiteral("归还编号"), QStringLiteral("ZCGH") + TodayDigits(),
                               QStringLiteral("归还日志"), QStringLiteral("归还")));
    TransactionStep book;
    book.failureText = failure;
    book.run = [&w, number, returned, quantityText](TransactionStep &step) {
        // In this form TargetNumber is the number of the loan, not of the asset as in the other
        // operations. That is why the asset's number for the WriteKind entry below is taken from
        // Edit_资产编号.
        const int answer = CallReturnAssetProcedure(*number, w.TargetNumber(), w.Text("Edit_验收人员"), quantityText,
                                                    w.Text("Edit_借出人员"), w.DateText("Trm_归还日期"),
                                                    w.Text("Edit_归还人员"), w.Text("Edit_备注"));
        if (answer == 2) {
            *returned = true;
            step.failureText = QStringLiteral("该资产已经归还,本操作自动撤销！");
        }
        // Both 1 and 2 must fail the step, so that the number drawn before it is not committed
        // without a return.
        return answer != 1 && answer != 2;
    };
    steps.push_back(book);
    const std::optional<db::Outcome> committed = RunTransactionSteps(
        std::move(steps), failure + QStringLiteral("！"), {WriteKind::AssetReturn, w.Text("Edit_资产编号")});
    if (!committed) {
        // A loan already returned leaves nothing to do in this form, so it closes. After other
        // failures it stays open for another try.
        if (*returned)
            w.close();
        return;
    }
    ShowDone(QStringLiteral("归还资产成功！"), *committed);
    WriteSystemLog(QStringLiteral("归还固定资产:") + w.Text("Edit_资产名称"));
    w.close();
}

// ---- repair ------------------------------------------------------------------------

void SaveAssetRepair(AssetOperationWindow &w)
{
    // The cost: a number of 0 or more within the limit, or empty (NULL).
    const std::optional<base::Decimal> cost = w.Number("Edit_修理费用");
    // The user is asked before anything is written. A No leaves the form as it was.
    if (!Confirm(QStringLiteral("是否确定本次维修信息？")))
        return;
    // The applicant and the department are stored by their Tag, the code, while reason,
    // description and remark are the typed texts. A single INSERT has no second write to be bound
    // to, so it runs without transaction steps.
    SharedCommandText =
        QStringLiteral("INSERT INTO [维修信息]([资产编号],[修理日期],[修理原因],[修理费用],[修理描述],[申请人],[备注],"
                       "[登记时间],[部门编号]) VALUES (")
        + SqlQuote(w.TargetNumber()) + QLatin1Char(',') + db::SqlDate(w.DateBox(QStringLiteral("日期框1"))->date())
        + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_修理原因")) + QLatin1Char(',')
        + db::SqlNumberOrNull(cost) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_修理描述"))
        + QLatin1Char(',') + SqlTextOrNull(w.Tag("Edit_申请人")) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_备注"))
        + QStringLiteral(",Getdate(),") + SqlTextOrNull(w.Tag("Edit_使用部门")) + QLatin1Char(')');
    // This must be a named local: it then lives until the method returns and so covers the Execute
    // below. An unnamed temporary would be gone before the statement ran.
    const db::NamedAction named(MainConnection, {WriteKind::AssetRepair, w.TargetNumber()});
    const db::Outcome saved = MainConnection.Execute(SharedCommandText);
    if (!saved) {
        // After a lost session the box says what became of the repair.
        TakeRestoreNotice(saved);
        Inform(TextAfterFailure(QStringLiteral("保存失败！"), saved), ui::Icon::Warning);
        return;
    }
    WriteSystemLog(QStringLiteral("维修固定资产:") + w.Text("Edit_资产名称"));
    ShowDone(QStringLiteral("维修信息保存成功。"), saved);
    w.close();
}

// ---- disposal and deletion -------------------------------------------------------------

void PrepareDisposal(AssetOperationWindow &w)
{
    QComboBox *method = w.Combo(QStringLiteral("CB_清理方式"));
    method->addItems({QStringLiteral("出售"), QStringLiteral("盘亏"), QStringLiteral("报废"), QStringLiteral("清理残值")});
    // Adding items to an empty combo box selects the first one. Index -1 clears that, so the user
    // has to choose or type a method; otherwise DisposeAsset's check for an empty 清理方式 would pass
    // with 出售 unasked.
    method->setCurrentIndex(-1);
}

void DisposeAsset(AssetOperationWindow &w)
{
    // Both required entries are checked before the question, so the user is not asked to confirm a
    // disposal that would then be refused.
    if (w.Text("Edit_清理人员").isEmpty()) {
        Inform(QStringLiteral("请选择清理人员!"));
        return;
    }
    if (w.Text("CB_清理方式").isEmpty()) {
        Inform(QStringLiteral("请选择/输入清理方式!"));
        return;
    }
    const QString asset = w.TargetNumber();
    const QString name = w.TargetName();
    if (!Confirm(QStringLiteral("将清理固定资产:") + name + QStringLiteral(",是否继续?")))
        return;
    const QString failure = QStringLiteral("资产清理出错了!");
    std::vector<TransactionStep> steps;
    // The row stays in 固定资产 and just changes its state. As 3 is above 1, later steps built by
    // TakeAssetStep no longer match it, so a second disposal, a transfer or a loan of this asset
    // fails.
    steps.push_back(TakeAssetStep(asset, QStringLiteral("[状态] = 3"), failure));
    steps.push_back(StatementStep(
        [&w, asset, name]() -> QString {
            return QStringLiteral("INSERT INTO 清理日志  (资产编号,资产名称,操作人员,操作日期,清理日期,清理方式,清理原因,"
                                  "清理人员) VALUES (")
                   + SqlQuote(asset) + QLatin1Char(',') + SqlTextOrNull(name) + QLatin1Char(',')
                   + SqlTextOrNull(Operator()) + QLatin1Char(',')
                   + db::SqlDate(w.DateBox(QStringLiteral("Trm_清理日期"))->date()) + QStringLiteral(",getdate(),")
                   + SqlTextOrNull(w.Text("CB_清理方式")) + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_备注"))
                   + QLatin1Char(',') + SqlTextOrNull(w.Text("Edit_清理人员")) + QLatin1Char(')');
        },
        QStringLiteral("写清理日志出错了!"), &SharedCommandText));
    // The log line belongs to the disposal's transaction.
    TransactionStep log;
    // The step reports success in every case and therefore has no failure text: the log line does
    // not decide whether the disposal goes through.
    log.run = [&w](TransactionStep &) {
        WriteSystemLog(QStringLiteral("清理固定资产:") + w.Text("Edit_资产名称"));
        return true;
    };
    steps.push_back(log);
    const std::optional<db::Outcome> committed =
        RunTransactionSteps(std::move(steps), failure, {WriteKind::AssetDispose, asset});
    if (!committed)
        return;
    // Done only after the commit, so that a failed disposal leaves the asset visible in the list.
    RemoveAssetListRow(asset);
    // The disposal tells nothing of its own; a restore met meanwhile is
    // told.
    ShowDone(QString(), *committed);
    w.close();
}

void PrintDisposalVoucher(AssetOperationWindow &w)
{
    w.Voucher().LoadFromFile(base::ProgramFolder() + QStringLiteral("/Reports/清理凭证.grf"));
    // A form filled in by hand: one empty record.
    w.SetVoucherFill([](report::Report &report) {
        report.DetailGrid().Recordset().Append();
        report.DetailGrid().Recordset().Post();
    });
}

// For display: DeleteAsset does not read this field back but asks Operator() again when it writes
// the log row.
void PrepareDelete(AssetOperationWindow &w) { w.SetText("Edit_申请人", Operator()); }

// No row is removed from 固定资产. The asset gets state 2, which takes it out of reach of
// TakeAssetStep, and 删除日志 records who did it and why.
void DeleteAsset(AssetOperationWindow &w)
{
    const QString asset = w.TargetNumber();
    const QString name = w.TargetName();
    if (!Confirm(QStringLiteral("将删除固定资产:") + name + QStringLiteral(",是否继续?")))
        return;
    const QString failure = QStringLiteral("资产删除出错了!");
    // Asset, name and reason are copied before the steps are built, so neither the insert nor the
    // log line after w.close() needs the window.
    const QString reason = w.Text("Edit_备注");
    std::vector<TransactionStep> steps;
    steps.push_back(TakeAssetStep(asset, QStringLiteral("[状态] = 2"), failure));
    steps.push_back(StatementStep(
        [asset, name, reason]() -> QString {
            return QStringLiteral("INSERT INTO 删除日志  (资产编号,资产名称, 操作人员, 删除日期, 删除原因) VALUES (")
                   + SqlQuote(asset) + QLatin1Char(',') + SqlTextOrNull(name) + QLatin1Char(',')
                   + SqlTextOrNull(Operator()) + QStringLiteral(",getdate(),") + SqlTextOrNull(reason)
                   + QLatin1Char(')');
        },
        QStringLiteral("写删除日志出错了!"), &SharedCommandText));
    const std::optional<db::Outcome> committed =
        RunTransactionSteps(std::move(steps), failure, {WriteKind::AssetDelete, asset});
    if (!committed)
        return;
    RemoveAssetListRow(asset);
    // The deletion tells nothing of its own; a restore met meanwhile is
    // told.
    ShowDone(QString(), *committed);
    w.close();
    WriteSystemLog(QStringLiteral("删除固定资产:") + name);
}

// ---- the descriptions ------------------------------------------------------------------

using F = FieldType;

// The asset as the transfer, lending and disposal forms show it.
std::vector<OperationField> AssetFields(std::vector<OperationField> more)
{
    // The common fields come first and the form's own follow, in the order given: a transfer has
    // these 10 and 9 more, 19 in all. The names are the keys by which the save methods look the
    // fields up.
    std::vector<OperationField> fields = {
        {"Edit_资产编号", "资产编号", F::Shown},   {"Edit_资产名称", "资产名称", F::Shown},
        {"Edit_规格", "规    格", F::Shown},       {"Edit_单位", "单    位", F::Shown},
        {"Edit_数量", "数    量", F::Shown},       {"Edit_单价", "单    价", F::Shown},
        {"Edit_资产总值", "资产总值", F::Shown},   {"CB_供应商", "供 应 商", F::DisplayCombo},
        {"Edit_生产日期", "生产日期", F::Shown},   {"Edit_过保日期", "过保日期", F::Shown},
    };
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

std::vector<OperationField> BriefFields(std::vector<OperationField> more)
{
    // The short set for repair and deletion. The end of the warranty is named Edit_过期日期 here but
    // Edit_过保日期 in AssetFields, so code that reads it by name has to know which set its form uses.
    // SaveAssetRepair relies on Edit_使用部门 being in this set for the department's code.
    std::vector<OperationField> fields = {
        {"Edit_资产编号", "资产编号", F::Shown}, {"Edit_资产名称", "资产名称", F::Shown},
        {"Edit_规格", "资产规格", F::Shown},     {"Edit_入账日期", "入账日期", F::Shown},
        {"Edit_过期日期", "过保日期", F::Shown}, {"Edit_使用部门", "所属部门", F::Shown},
    };
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// One entry ties together an operation's registry name, fields, buttons, pickers and its save,
// print and prepare functions. A field renamed here must be renamed in those functions too: they
// find it by string, so the compiler does not notice a mismatch. A null print or prepare function
// means the operation has none.
const std::vector<AssetOperationDescription> &Descriptions()
{
    // Built on the first call and kept until the program ends. The vector is const, so its entries
    // keep their addresses, and the window factories rely on that.
    static const std::vector<AssetOperationDescription> all = {
        {AssetOperationKind::Transfer, "AssetTransferWindow", "资产转移", AssetLoad::Form, true,
         AssetFields({{"Edit_使用部门", "移出部门", F::Shown},
                      {"Edit_使用人员", "使用人员", F::Shown},
                      {"CB_存放地点", "存放地点", F::DisplayCombo, "仓库信息"},
                      {"CB_使用情况", "使用情况", F::DisplayCombo, "使用情况"},
                      {"Edit_转入部门", "转入部门", F::Picked},
                      {"Edit_转交人员", "转交人员", F::Picked},
                      {"CB_转入地点", "存放地点", F::ChoiceCombo, "仓库信息"},
                      {"日期框1", "转移日期", F::Date},
                      {"Edit_备注", "备    注", F::Typed}}),
         {"Button_保存", "Button_离开", "Button_打印凭证"},
         {{"Button_选择人员", PickKind::Employee, "Edit_转交人员", "Edit_转入部门"},
          {"Button_选择部门1", PickKind::Department, "Edit_转交人员", "Edit_转入部门"}},
         &TransferAsset, nullptr},
        {AssetOperationKind::Lend, "AssetLendWindow", "借用资产", AssetLoad::Form, true,
         AssetFields({{"Edit_借出部门", "借出部门", F::Shown},
                      {"Edit_借出人员", "借出人员", F::Shown},
                      {"CB_使用情况", "使用情况", F::DisplayCombo, "使用情况"},
                      {"Edit_借用人员", "借用人员", F::Picked},
                      {"Edit_借用部门", "借用部门", F::Picked},
                      {"Edit_借出数量", "借用数量", F::Quantity},
                      {"Trm_借出日期", "借出时间", F::Date},
                      {"Trm_拟还日期", "拟还日期", F::DueDate},
                      {"Edit_备注", "备    注", F::Typed}}),
         {"Button_保存", "Button_离开", "Button_打印凭证"},
         {{"Button_选择人员", PickKind::Employee, "Edit_借用人员", "Edit_借用部门"},
          {"Button_选择部门1", PickKind::Department, "Edit_借用人员", "Edit_借用部门"}},
         &LendAsset, &PrintLoanVoucher, &PrepareLend},
        {AssetOperationKind::Return, "AssetReturnWindow", "归还资产", AssetLoad::Loan, true,
         AssetFields({{"Edit_借出人员", "借出人员", F::Shown},
                      {"Edit_借出部门", "借出部门", F::Shown},
                      {"Edit_借用数量", "借用数量", F::Shown},
                      {"Edit_已还数量", "已还数量", F::Shown},
                      {"Edit_拟还日期", "拟还日期", F::Shown},
                      {"Edit_归还人员", "归还人员", F::Picked},
                      {"Edit_验收人员", "验收人员", F::Picked},
                      {"Edit_现还数量", "归还数量", F::Quantity},
                      {"Trm_归还日期", "归还日期", F::Date},
                      {"Edit_备注", "备    注", F::Typed}}),
         {"Button_保存", "Button_离开", "Button_打印凭证"},
         {{"Button_选择人员", PickKind::Employee, "Edit_归还人员", nullptr},
          {"Button_选择人员1", PickKind::Employee, "Edit_验收人员", nullptr}},
         &ReturnAsset, nullptr},
        {AssetOperationKind::Repair, "AssetRepairWindow", "固定资产维修", AssetLoad::Brief, false,
         BriefFields({{"日期框1", "修理日期", F::Date},
                      {"Edit_修理原因", "修理原因", F::Typed},
                      {"Edit_修理费用", "修理费用", F::Number},
                      {"Edit_修理描述", "修理描述", F::Typed},
                      {"Edit_申请人", "申请人", F::Picked},
                      {"Edit_备注", "备注", F::Typed}}),
         {"Button_保存", "Button_离开", "Button_帮助"},
         {{"Button_选择人员", PickKind::Employee, "Edit_申请人", nullptr}},
         &SaveAssetRepair, nullptr, nullptr, "需要维修的固定资产"},
        {AssetOperationKind::Disposal, "AssetDisposalWindow", "清理资产", AssetLoad::Form, true,
         AssetFields({{"Edit_使用部门", "使用部门", F::Shown},
                      {"Edit_使用人员", "使用人员", F::Shown},
                      {"CB_使用情况", "使用情况", F::DisplayCombo, "使用情况"},
                      {"Edit_清理人员", "清理人员", F::Picked},
                      {"CB_清理方式", "清理方式", F::TypedCombo},
                      {"Trm_清理日期", "清理日期", F::FixedDate},
                      {"Edit_备注", "备    注", F::Typed}}),
         {"Button_清理", "Button_离开", "Button_打印凭证"},
         {{"Button_选择人员", PickKind::Employee, "Edit_清理人员", nullptr}},
         &DisposeAsset, &PrintDisposalVoucher, &PrepareDisposal},
        {AssetOperationKind::Delete, "AssetDeleteWindow", "删除固定资产", AssetLoad::Brief, false,
         BriefFields({{"Edit_申请人", "操作人员", F::Shown}, {"Edit_备注", "删除原因", F::Typed}}),
         {"Button_删除", "Button_离开", "Button_帮助"},
         {},
         &DeleteAsset, nullptr, &PrepareDelete, "将要删除的固定资产信息"},
    };
    return all;
}

} // namespace

const AssetOperationDescription &OperationDescription(AssetOperationKind kind)
{
    for (const AssetOperationDescription &d : Descriptions())
        if (d.kind == kind)
            return d;
    // A kind without an entry gets the first description, the transfer, because the function
    // returns a reference and has no way to say "none". A new kind therefore needs its entry in
    // Descriptions().
    return Descriptions().front();
}

void RegisterAssetOperationWindows()
{
    for (const AssetOperationDescription &d : Descriptions()) {
        // The factory runs long after this loop has ended, so it captures a pointer to the static
        // entry instead of a reference to the loop variable.
        const AssetOperationDescription *description = &d;
        ui::RegisterWindow(QString::fromUtf8(d.registryName),
                           [description](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                               // The window is created when the registry calls this, with the
                               // target taken from the arguments of that call. The parent it is
                               // given ties it into Qt's ownership.
                               return new AssetOperationWindow(*description, args.get<AssetTarget>(), parent);
                           });
    }
    // The window for the loan records has no entry in the table, so it is registered separately;
    // one call of this function covers both.
    RegisterAssetLoanRecordsWindow();
}

} // namespace assets
