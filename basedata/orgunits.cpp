// Companies and departments: the toolbar actions of the employee window,
// the four name dialogs behind them and the registration of the
// organisation windows.

#include "basedata/companylistwindow.h"
#include "basedata/employeepicker.h"
#include "basedata/employeewindow.h"
#include "basedata/namedialog.h"
#include "basedata/orgtree.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/batchdelete.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/numbering.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"

#include <QTreeWidget>

namespace basedata {

namespace {

const QString kCompanyHint = QStringLiteral("提示：该公司与工员管理相关联");

// Matches the branch item itself and the rows directly below it; the test looks one level up and
// no further. No item at all gives false, so callers must deal with an empty selection themselves.
bool IsUnknownBranch(const QTreeWidgetItem *item)
{
    return item
        && (item->data(0, kItemDataRole).toInt() == kUnknownOrgUnitData
            || (item->parent() && item->parent()->data(0, kItemDataRole).toInt() == kUnknownOrgUnitData));
}

// Position decides, not the picture or the number: a company sits directly under the root. The
// unknown branch sits there too and is therefore excluded by its data.
bool IsCompanyItem(QTreeWidget *tree, const QTreeWidgetItem *item)
{
    return item && item->parent() && item->parent() == OrgTreeRoot(tree)
        && item->data(0, kItemDataRole).toInt() != kUnknownOrgUnitData;
}

// Turns an item back into the code its row has in the database. "0" stands for the root as well as
// for no item, so callers that need a real row must check the item first.
QString DataText(const QTreeWidgetItem *item)
{
    return item ? QString::number(item->data(0, kItemDataRole).toInt()) : QStringLiteral("0");
}

// Draws a number and inserts (编号, 名称[, 上级]); "" when either failed.
QString InsertOrgUnit(const QString &name, const QString &parent)
{
    // The parent code alone decides the table: empty means a company, anything else a department
    // below that code.
    const bool company = parent.isEmpty();
    const QString number = NextDocumentNumber(company ? QStringLiteral("公司信息") : QStringLiteral("部门信息"),
                                              company ? QStringLiteral("2") : QStringLiteral("3"), 0,
                                              company ? QStringLiteral("公司信息") : QStringLiteral("部门信息"), true,
                                              QStringLiteral("编号"));
    if (number.isEmpty())
        return QString();
    if (company)
        SharedCommandText = QStringLiteral("INSERT INTO 公司信息([编号],[名称]) VALUES (") + db::SqlQuote(number)
                            + QLatin1Char(',') + db::SqlQuote(name) + QLatin1Char(')');
    else
        SharedCommandText = QStringLiteral("INSERT INTO 部门信息([编号],[名称],[上级]) VALUES (") + db::SqlQuote(number)
                            + QLatin1Char(',') + db::SqlQuote(name) + QLatin1Char(',') + db::SqlQuote(parent)
                            + QLatin1Char(')');
    // The new number is handed back because the caller needs it for the item or row it adds to its
    // view.
    return MainConnection.Execute(SharedCommandText) ? number : QString();
}

// A rename: an empty name is refused; a failed UPDATE shows `failure`.
bool RenameRow(NameDialog &dialog, const QString &table, const QString &number, const QString &failure)
{
    // The blank check comes before the UPDATE, so a refused name writes nothing and the dialog
    // stays open. The table name goes into the statement as it is and must be a constant of the
    // code, while name and number are quoted.
    if (RefuseBlankName(dialog.name(), &dialog))
        return false;
    const QString name = dialog.trimmedName();
    if (!MainConnection.Execute(QStringLiteral("UPDATE [") + table + QStringLiteral("] SET [名称] = ")
                                + db::SqlQuote(name) + QStringLiteral(" WHERE [编号] = ") + db::SqlQuote(number))) {
        ui::MsgBox(failure, QString(), ui::Icon::Information, ui::Buttons::OK, &dialog);
        return false;
    }
    return true;
}

// Null when the dialog was opened by another kind of window or without an opener; the actions
// below test for that.
EmployeeWindow *EmployeeOpener(NameDialog &dialog) { return qobject_cast<EmployeeWindow *>(dialog.opener()); }

// The four dialogs share one pattern: setup prefills from the opener's selection, and confirm
// writes to the database first, then updates the opener's view, writes the log and sends the
// change notice. A failed write returns false before any of the later steps, so the view does not
// show what was not stored. The lambdas capture nothing and look up the opener and its selection
// each time they run, which is why the kinds can be registered once for all windows.
std::vector<NameDialogKind> OrgNameDialogs()
{
    NameDialogKind addUnit;
    addUnit.texts = {QStringLiteral("AddCompanyDepartmentWindow"), QStringLiteral("添加公司部门"),
                     QStringLiteral("公司名:"), QStringLiteral("添加公司"), QStringLiteral("确认添加"), {}, {}, {}};
    addUnit.setup = [](NameDialog &dialog) {
        EmployeeWindow *window = EmployeeOpener(dialog);
        QTreeWidgetItem *item = window ? window->selectedItem() : nullptr;
        // Must agree with the choice in confirm: the root or no selection adds a company, any
        // other item a department.
        if (item && item != OrgTreeRoot(window->tree())) {
            dialog.setHint(QStringLiteral("添加部门"));
            dialog.setLabel(QStringLiteral("部门名:"));
        }
    };
    addUnit.confirm = [](NameDialog &dialog) {
        const QString name = dialog.trimmedName();
        EmployeeWindow *window = EmployeeOpener(dialog);
        // True closes the dialog, so confirming an empty name ends it without writing anything and
        // without a message.
        if (name.isEmpty() || !window)
            return true;
        QTreeWidgetItem *root = OrgTreeRoot(window->tree());
        // Without a selection the new entry goes under the root. In an empty tree both are null;
        // they still compare equal, so a company is inserted and the null check further down skips
        // the tree item.
        QTreeWidgetItem *parent = window->selectedItem() ? window->selectedItem() : root;
        // An empty code makes InsertOrgUnit add a company. With a department holding 35 selected
        // the code is "35", and the new department is stored with 35 as its 上级.
        const QString parentCode = parent == root ? QString() : DataText(parent);
        const QString number = InsertOrgUnit(name, parentCode);
        if (number.isEmpty()) {
            ui::MsgBox(QStringLiteral("添加失败！请重试"), QString(), ui::Icon::None, ui::Buttons::OK, &dialog);
            return false;
        }
        if (parent) {
            // The item carries the new number as its data, so it can be renamed, deleted or given
            // children without loading the tree again.
            parent->addChild(NewTreeItem(name, parent == root ? OrgImageCompany : OrgImageDepartment,
                                         ItemDataOfCode(number), OrgTreeIcons()));
            parent->setExpanded(true);
        }
        WriteSystemLog((parentCode.isEmpty() ? QStringLiteral("添加新公司:") : QStringLiteral("添加新部门:")) + name);
        NotifyBaseDataChanged(parentCode.isEmpty() ? QStringLiteral("公司信息") : QStringLiteral("部门信息"), &dialog);
        return true;
    };

    NameDialogKind renameUnit;
    renameUnit.texts = {QStringLiteral("RenameDepartmentWindow"), QStringLiteral("修改公司部门"),
                        QStringLiteral("部门名:"), QStringLiteral("修改后将继承原有部门和员工"),
                        QStringLiteral("确认修改"), {}, {}, {}};
    renameUnit.setup = [](NameDialog &dialog) {
        if (EmployeeWindow *window = EmployeeOpener(dialog); window && window->selectedItem())
            dialog.setName(window->selectedItem()->text(0));
    };
    renameUnit.confirm = [](NameDialog &dialog) {
        EmployeeWindow *window = EmployeeOpener(dialog);
        QTreeWidgetItem *item = window ? window->selectedItem() : nullptr;
        if (!item)
            return true;
        // The item data is the key of the UPDATE. The item's text changes after the write has
        // succeeded.
        if (!RenameRow(dialog, QStringLiteral("部门信息"), DataText(item), QStringLiteral("公司部门修改失败！")))
            return false;
        // Read before setText replaces it, since the log line shows both names.
        const QString old = item->text(0);
        item->setText(0, dialog.trimmedName());
        WriteSystemLog(QStringLiteral("修改部门信息") + old + QStringLiteral("->") + dialog.trimmedName());
        NotifyBaseDataChanged(QStringLiteral("部门信息"), &dialog);
        return true;
    };

    // Opened from the toolbar on a company item, or from the company list.
    NameDialogKind renameCompany;
    renameCompany.texts = {QStringLiteral("RenameCompanyWindow"), QStringLiteral("修改公司名称"),
                           QStringLiteral("公司名:"), kCompanyHint, QStringLiteral("确认修改"), {}, {}, {}};
    renameCompany.setup = [](NameDialog &dialog) {
        // The two openers keep the name in different places: the company list in column 1, the
        // employee tree in column 0. Confirm has to follow the same split.
        if (auto *list = qobject_cast<CompanyListWindow *>(dialog.opener()); list && list->selectedRow())
            dialog.setName(list->selectedRow()->text(1));
        else if (EmployeeWindow *window = EmployeeOpener(dialog); window && window->selectedItem())
            dialog.setName(window->selectedItem()->text(0));
    };
    renameCompany.confirm = [](NameDialog &dialog) {
        QTreeWidgetItem *row = nullptr;
        QString number;
        int column = 0;
        // Collects the row, its 编号 and the name's column for whichever opener is present, so that
        // the write and the update of the view below are common to both. The list holds the number
        // as text in column 2, the tree as item data.
        if (auto *list = qobject_cast<CompanyListWindow *>(dialog.opener())) {
            row = list->selectedRow();
            number = row ? row->text(2) : QString();
            column = 1;
        } else if (EmployeeWindow *window = EmployeeOpener(dialog)) {
            row = window->selectedItem();
            number = DataText(row);
        }
        // Stops before the number is used: with nothing selected it is empty or "0" and names no
        // company.
        if (!row)
            return true;
        if (!RenameRow(dialog, QStringLiteral("公司信息"), number, QStringLiteral("公司名称修改失败！")))
            return false;
        row->setText(column, dialog.trimmedName());
        WriteSystemLog(QStringLiteral("修改公司名称:") + dialog.trimmedName());
        NotifyBaseDataChanged(QStringLiteral("公司信息"), &dialog);
        return true;
    };

    NameDialogKind addCompany;
    addCompany.texts = {QStringLiteral("AddCompanyWindow"), QStringLiteral("添加公司"), QStringLiteral("公司名:"),
                        kCompanyHint, QStringLiteral("确认添加"), {}, {}, {}};
    addCompany.confirm = [](NameDialog &dialog) {
        const QString name = dialog.trimmedName();
        auto *list = qobject_cast<CompanyListWindow *>(dialog.opener());
        if (name.isEmpty())
            return true;
        // The empty parent makes this a company whatever is selected in the opener.
        const QString number = InsertOrgUnit(name, QString());
        if (number.isEmpty()) {
            ui::MsgBox(QStringLiteral("公司增加失败！请重试"), QString(), ui::Icon::None, ui::Buttons::OK, &dialog);
            return false;
        }
        // The insert does not depend on the opener. When the dialog was opened from somewhere
        // other than the company list, just the new row in the view is left out.
        if (list)
            list->AppendCompany(number, name);
        WriteSystemLog(QStringLiteral("添加新公司:") + name);
        NotifyBaseDataChanged(QStringLiteral("公司信息"), &dialog);
        return true;
    };
    return {addUnit, renameUnit, renameCompany, addCompany};
}

} // namespace

void EmployeeWindow::AddOrgUnit()
{
    if (!RequirePermission(QStringLiteral("44")))
        return;
    // No selection passes this test, and the dialog then adds a company under the root.
    if (IsUnknownBranch(selectedItem())) {
        ui::MsgBox(QStringLiteral("本分类不能添加子类！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    // The window passes itself as the opener, and the dialog reads the selected item from it. The
    // selection therefore decides between company and department.
    ui::OpenWindow(QStringLiteral("AddCompanyDepartmentWindow"), ui::OpenMode::Modal, this);
}

void EmployeeWindow::RenameOrgUnit()
{
    if (!RequirePermission(QStringLiteral("44")))
        return;
    QTreeWidgetItem *item = selectedItem();
    // Tested before the empty selection because the unknown branch has a message of its own; a
    // null item falls through to the next check.
    if (IsUnknownBranch(item)) {
        ui::MsgBox(QStringLiteral("本分类不能修改子类！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    if (!item || item == OrgTreeRoot(m_tree)) {
        ui::MsgBox(QStringLiteral("请先选择想修改的公司或部门"), QStringLiteral("提示"), ui::Icon::Information,
                   ui::Buttons::OK, this);
        return;
    }
    // Companies and departments live in different tables, and each dialog updates its own.
    // Choosing by position keeps a company's number out of the UPDATE on 部门信息.
    ui::OpenWindow(IsCompanyItem(m_tree, item) ? QStringLiteral("RenameCompanyWindow")
                                               : QStringLiteral("RenameDepartmentWindow"),
                   ui::OpenMode::Modal, this);
}

// Deletes a department in stages: refuse what may not be deleted here, ask the database what still
// hangs on the row, let the user confirm, then delete under the same conditions. The tree item
// goes last, after the database has reported success.
void EmployeeWindow::DeleteOrgUnit()
{
    if (!RequirePermission(QStringLiteral("44")))
        return;
    QTreeWidgetItem *item = selectedItem();
    const int data = item ? item->data(0, kItemDataRole).toInt() : 0;
    const auto inform = [this](const QString &text) {
        ui::MsgBox(text, QString(), ui::Icon::Information, ui::Buttons::OK, this);
    };
    // 0 covers both the root and an empty selection, so item is not null from here on.
    if (data == 0 || data == kUnknownOrgUnitData) {
        inform(QStringLiteral("该分类不能删除！请重新选择。"));
        return;
    }
    if (IsCompanyItem(m_tree, item)) {
        inform(QStringLiteral("请在设置公司中删除公司。"));
        return;
    }
    const QString key = db::SqlQuote(DataText(item));
    // This condition and the two below refer to the row of 部门信息 in the surrounding statement, not
    // to a fixed number. That lets the same text serve the SELECT that finds the reason and the
    // DELETE that follows.
    const QString noPeople = QStringLiteral("NOT EXISTS (SELECT 1 FROM 员工信息 WHERE 员工信息.上级 = 部门信息.编号)");
    const QString noChildren = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM 部门信息 AS 下级 WHERE 下级.上级 = 部门信息.编号) "
        "AND NOT EXISTS (SELECT 1 FROM 固定资产 WHERE 固定资产.使用部门编号 = 部门信息.编号)");
    // A flow bound to the department would start its documents for nobody.
    const QString noFlow =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM 流程绑定 WHERE 流程绑定.部门编号 = 部门信息.编号)");
    db::Recordset rs;
    NewRecordset(rs);
    // One row with three flags, 1 meaning that something stands in the way. A department with two
    // employees, no subdepartment or asset and no flow gives 1, 0, 0 and is refused because of its
    // people. Separate flags are needed to tell the user which reason applies.
    if (!rs.Open(QStringLiteral("SELECT CASE WHEN ") + noPeople + QStringLiteral(" THEN 0 ELSE 1 END, CASE WHEN ")
                 + noChildren + QStringLiteral(" THEN 0 ELSE 1 END, CASE WHEN ") + noFlow
                 + QStringLiteral(" THEN 0 ELSE 1 END FROM 部门信息 WHERE 编号 = ") + key)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // An empty result leaves all three flags false, so a department that someone else has already
    // removed goes on to the question.
    const bool hasPeople = !rs.Eof() && rs.Fields(0).ToNumber() != 0;
    const bool hasChildren = !rs.Eof() && rs.Fields(1).ToNumber() != 0;
    const bool hasFlow = !rs.Eof() && rs.Fields(2).ToNumber() != 0;
    // Closed here so that no recordset stays open while a message box waits for the user.
    rs.Close();
    if (hasPeople) {
        inform(QStringLiteral("该分类下仍有员人不允许删除！请重新选择。"));
        return;
    }
    if (hasChildren) {
        inform(QStringLiteral("该分类下仍有下级部门或资产不允许删除！请重新选择。"));
        return;
    }
    if (hasFlow) {
        inform(QStringLiteral("该部门已绑定审批流程不允许删除！请先修改流程设置。"));
        return;
    }
    if (ui::MsgBox(QStringLiteral("即将删除") + item->text(0) + QStringLiteral("分类，请确认。"), QString(),
                   ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    // The conditions go along with the delete because time passes while the question is open: an
    // employee, subdepartment, asset or flow may have been added since the check above.
    const db::Outcome deleted =
        DeleteKeysInBatches(QStringLiteral("部门信息"), QStringLiteral("编号"), {DataText(item)}, QString(),
                            noPeople + QStringLiteral(" AND ") + noChildren + QStringLiteral(" AND ") + noFlow);
    if (!deleted) {
        inform(QStringLiteral("分类删除失败，请重试。"));
        return;
    }
    // Deleting a QTreeWidgetItem takes it out of its tree together with its children. The pointer
    // is invalid afterwards, so its text and data must be read before this.
    delete item;
    NotifyBaseDataChanged(QStringLiteral("部门信息"), this);
    ShowDone(QStringLiteral("分类删除成功。"), deleted, this);
}

void EmployeeWindow::OpenCompanyList()
{
    if (!RequirePermission(QStringLiteral("43")))
        return;
    ui::OpenWindow(QStringLiteral("CompanyListWindow"), ui::OpenMode::Modal, this);
}

void RegisterEmployeeWindows()
{
    RegisterPickerWindows(EmployeeWindowClass(), EmployeePickerWindowClass(),
                          [](const PickArgs *request, QWidget *parent) { return new EmployeeWindow(request, parent); });
    // The list's registration stands for the name dialogs too: they are registered together, so a
    // repeated call skips both.
    if (!ui::IsWindowAvailable(QStringLiteral("CompanyListWindow"))) {
        ui::RegisterWindow(QStringLiteral("CompanyListWindow"),
                           [](QWidget *parent) { return new CompanyListWindow(parent); });
        RegisterNameDialogs(OrgNameDialogs());
    }
}

} // namespace basedata
