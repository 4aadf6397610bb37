/*
 * Edits the approval flows stored in 流程控制, where a flow is a run of up to five step rows, each
 * written with the number of the step before it. Both editors keep their steps in a FlowStepEdits
 * and save the same way: open a transaction, refuse while documents are pending, delete the old
 * steps, then let WriteFlowSteps insert the new ones and commit. Named flows are also bound to
 * departments and a document kind through 流程绑定, while the older kind of flow belongs directly to
 * one document type. The control center lists the named flows, opens the editor for them and
 * deletes the ticked ones. The helpers that write roll back and report by themselves, so their
 * callers just return on failure.
 */
#include "documents/flowsettingswindows.h"

#include "basedata/basedatawindow.h"
#include "components/base/sourcetext.h"
#include "components/db/connection.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "database/documenttypes.h"
#include "documents/approverpickerwindow.h"
#include "documents/documentkinds.h"
#include "documents/flowstart.h"
#include "services/batchdelete.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/numbering.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"
#include "widgets/treepickerwindow.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>


namespace {

using sourcetext::T;

// Each name serves as the window's object name and as its key in the window registry, so opening
// and registering must use the same constant.
const char kFlowSettingsClass[] = "FlowSettingsWindow";
const char kDocumentTypeFlowClass[] = "DocumentTypeFlowSettingsWindow";
const char kFlowControlCenterClass[] = "FlowControlCenterWindow";

// Companies come out with parent '0' and departments with their own parent, in the three columns
// code, name and parent from which the tree is built. The ORDER BY applies to the joined result.
const char kFlowUnitQuery[] = "select 编号,名称,'0' AS 上级 FROM 公司信息 UNION ALL SELECT 编号, 名称, 上级 FROM "
                          "部门信息 ORDER BY 上级";
// Shown while no name is typed. SaveFlow treats this exact text as no name at all, so it cannot be
// used as one.
const char kNamePlaceholder[] = "自定义流程名称";
// One permission guards saving in both editors and deleting in the control center.
const char kFlowPermission[] = "45";

// The picker buttons and their steps, the same in both editors.
const std::pair<int, int> kStepButtons[] = {{4, 1}, {5, 2}, {6, 5}, {7, 4}, {8, 3}};

using ui::Inform;

// The Part's text of a failed statement followed by the provider's.
void FailStatement(QWidget *parent, const QString &text)
{
    // The error text is fetched before the rollback, which is itself a call on the connection and
    // could replace it.
    const QString error = MainConnection.ErrorDescription();
    MainConnection.RollbackTrans();
    Inform(parent, text + error);
}

QPushButton *NewButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The number of pending documents that a count query finds; -1 when the
// query failed (shown).
int PendingCount(const QString &sql)
{
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return -1;
    }
    const int count = rs.Eof() ? 0 : rs.Fields(0).ToInt();
    rs.Close();
    return count;
}

const QString &PendingFlowText()
{
    static const QString text = T("该类发起存在未审核单据,暂时不能修改流程!");
    return text;
}

// Writes the filled steps of an editor: each gets a new step number; the
// first written step has 前审批员编号 NULL when it is step 1, "" otherwise,
// and every further one the number of the step written before it. `insert`
// builds the INSERT from (step number, display, spec, previous number or
// NULL). False after a failure (rolled back and shown).
bool WriteFlowSteps(QWidget *window, const FlowStepEdits &steps, const std::function<bool()> &beforeFirst,
                    const std::function<QString(const QString &, const QString &, const QString &, const QString &)> &insert,
                    const QString &failureText)
{
    // Needs a transaction opened by the caller. With steps 2 and 4 filled, step 2 is written with
    // an empty previous number and step 4 with the number of step 2. The gaps are not stored: read
    // back through Fill, the same flow stands in steps 1 and 2.
    QString previous;
    bool first = true;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    for (int step = 1; step <= 5; ++step) {
        if (!steps.Filled(step))
            continue;
        // Runs at most once, and not at all when no step is filled. Nothing is rolled back here
        // when it returns false, so the callback must have done that and told the user.
        if (first && beforeFirst && !beforeFirst())
            return false;
        first = false;
        const QString number = NextDocumentNumber(QStringLiteral("流程控制"), QStringLiteral("LCKZ") + today, 3,
                                                  QStringLiteral("流程控制"), true, QStringLiteral("编号"));
        // The rollback also undoes the steps already written and whatever the caller deleted
        // before, so the stored flow stays as it was.
        if (number.isEmpty()) {
            MainConnection.RollbackTrans();
            ShowNumberFailure(QStringLiteral("流程控制"));
            return false;
        }
        // The builder receives finished SQL literals, NULL or quoted text, and must not quote them
        // again.
        const QString previousValue = step == 1 ? QStringLiteral("NULL") : db::SqlQuote(previous);
        if (!MainConnection.Execute(insert(db::SqlQuote(number), db::SqlQuote(steps.Display(step)),
                                           db::SqlQuote(steps.Spec(step)), previousValue))) {
            FailStatement(window, failureText);
            return false;
        }
        previous = number;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The steps

FlowStepEdits::FlowStepEdits(QWidget *window, QGridLayout *layout, int row)
{
    // The edits are all made before the buttons, since the button table is not in step order and
    // each button needs its edit. They are read-only: text comes from the picker, with the
    // approver's code kept beside it in a property.
    for (int step = 1; step <= 5; ++step) {
        auto *edit = new QLineEdit(window);
        edit->setObjectName(QStringLiteral("Edit_审批") + QString::number(step));
        edit->setReadOnly(true);
        edit->setProperty(kFlowStepSpecProperty, QString());
        m_edits[size_t(step - 1)] = edit;
    }
    // Steps top to bottom, each with its picker button.
    for (const auto &[button, step] : kStepButtons) {
        auto *b = NewButton(window, QStringLiteral("图形按钮") + QString::number(button), T("选择..."));
        // Step 1 lands in the given row and step 5 four rows below. A start at 3 therefore takes
        // rows 3 to 7, and the explanation must be placed no higher than row 8.
        const int r = row + step - 1;
        layout->addWidget(new QLabel(T("第%1步审批：").arg(step), window), r, 0);
        layout->addWidget(m_edits[size_t(step - 1)], r, 1, 1, 2);
        layout->addWidget(b, r, 3);
        // The handlers hold a pointer to this object, so it has to stay where it is for as long as
        // the buttons can be pressed. Both editors keep it as a member of the window.
        QObject::connect(b, &QPushButton::clicked, window, [this, step = step] {
            PickFlowStepApprover(
                [this](const QString &display, const QString &spec, int s) { SetFlowStepApprover(display, spec, s); },
                step, m_edits[size_t(step - 1)]);
        });
    }
}

void FlowStepEdits::SetFlowStepApprover(const QString &display, const QString &spec, int step)
{
    // Steps run from 1 to 5, anything else is ignored. Name and code are set together here, so the
    // shown approver and the saved one cannot drift apart.
    if (step < 1 || step > 5)
        return;
    m_edits[size_t(step - 1)]->setText(display);
    m_edits[size_t(step - 1)]->setProperty(kFlowStepSpecProperty, spec);
}

QString FlowStepEdits::Display(int step) const
{
    return step >= 1 && step <= 5 ? m_edits[size_t(step - 1)]->text() : QString();
}

QString FlowStepEdits::Spec(int step) const
{
    return step >= 1 && step <= 5 ? m_edits[size_t(step - 1)]->property(kFlowStepSpecProperty).toString()
                                  : QString();
}

// The displayed name decides, not the code: a name of blanks counts as an empty step and is
// skipped when saving.
bool FlowStepEdits::Filled(int step) const { return !Display(step).trimmed().isEmpty(); }

void FlowStepEdits::Fill(db::Recordset &steps)
{
    // Starts at the recordset's current row and puts the rows into steps 1, 2, 3 and so on, in
    // query order. It stops at the end of the data or after five rows, and steps without a row
    // keep what they show.
    for (int step = 1; step <= 5 && !steps.Eof(); ++step, steps.MoveNext())
        SetFlowStepApprover(steps.Fields(QStringLiteral("审批员名称")).ToText(),
                            steps.Fields(QStringLiteral("审批员编号")).ToText(), step);
}

void AddFlowExplanation(QWidget *window, QGridLayout *layout, int row, int columns)
{
    const std::pair<const char *, const char *> labels[] = {
        {"标签7", "    流程说明：如需多个审核过程，请按箭头分级指示设置，如发起人同时为审批人"},
        {"标签9", "员，则直接跳过其对应的审批流程，直接直入下一审批环节。"},
        {"标签10", "如未设置[完成]流程，则系统自动将最后一个审批视为完成环节。"},
        {"标签11", "如中途遇审批不通过时视为流程中止，该次发起将不会继续执行。"},
    };
    auto *box = new QWidget(window);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 8, 0, 0);
    lines->setSpacing(2);
    for (const auto &[name, text] : labels) {
        auto *label = new QLabel(T(text), box);
        label->setObjectName(T(name));
        lines->addWidget(label);
    }
    lines->addStretch(1);
    layout->addWidget(box, row, 0, 1, columns);
    // This row takes the spare height, so the step rows above stay close together when the window
    // grows.
    layout->setRowStretch(row, 1);
}

// ---------------------------------------------------------------------------
// FlowSettingsWindow

FlowSettingsWindow::FlowSettingsWindow(const FlowSettingsArgs &args, QWidget *parent)
    : QDialog(parent), m_flowId(args.flowId), m_layout(new QGridLayout(this)), m_steps(this, m_layout, 3)
{
    // The initializer list has already placed the five steps in rows 3 to 7 of the layout. Members
    // are built in declaration order, so m_layout has to be declared before m_steps.
    setObjectName(QString::fromLatin1(kFlowSettingsClass));
    setWindowTitle(T("流程设置"));
    resize(720, 560);

    m_name = new QLineEdit(T(kNamePlaceholder), this);
    m_name->setObjectName(QStringLiteral("Edit_流程名称"));
    m_name->installEventFilter(this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("CB_单据类型"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_boundDepartments = new QLineEdit(this);
    m_boundDepartments->setObjectName(QStringLiteral("Edit_绑定部门"));
    m_boundDepartments->setReadOnly(true);
    auto *choose = NewButton(this, QStringLiteral("Button_选择部门"), T("选择部门"));
    auto *save = NewButton(this, QStringLiteral("Button_保存"), T("保存"));
    auto *cancel = NewButton(this, QStringLiteral("Button_取消"), T("取消"));
    auto *help = NewButton(this, QStringLiteral("Button_帮助"), T("帮助"));
    help->setEnabled(false);

    m_layout->addWidget(new QLabel(T("流程名称："), this), 0, 0);
    m_layout->addWidget(m_name, 0, 1, 1, 3);
    m_layout->addWidget(new QLabel(T("发起单据："), this), 1, 0);
    m_layout->addWidget(m_kind, 1, 1, 1, 3);
    m_layout->addWidget(new QLabel(T("绑定部门："), this), 2, 0);
    m_layout->addWidget(m_boundDepartments, 2, 1, 1, 2);
    m_layout->addWidget(choose, 2, 3);
    m_layout->addWidget(m_tree, 0, 4, 9, 1);
    AddFlowExplanation(this, m_layout, 8, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    m_layout->addLayout(buttons, 9, 0, 1, 5);
    m_layout->setColumnStretch(1, 1);
    m_layout->setColumnStretch(4, 1);

    // A tick or its removal is carried to everything below the department. LoadFlow blocks this
    // signal while it sets the stored ticks.
    connect(m_tree, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem *item, int column) {
        if (column == 0)
            SetCheckStateBelow(item, item->checkState(0));
    });
    connect(choose, &QPushButton::clicked, this, &FlowSettingsWindow::ChooseBoundDepartments);
    connect(save, &QPushButton::clicked, this, &FlowSettingsWindow::SaveFlow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

void FlowSettingsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading happens once. A later show keeps what the user has entered.
    if (!m_loaded) {
        m_loaded = true;
        LoadFlow();
    }
}

bool FlowSettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name) {
        // The placeholder gives way when the field gets the focus and comes back if it is left
        // empty. The event is always passed on, so normal focus handling still takes place.
        if (event->type() == QEvent::FocusIn && m_name->text() == T(kNamePlaceholder))
            m_name->clear();
        else if (event->type() == QEvent::FocusOut && m_name->text().isEmpty())
            m_name->setText(T(kNamePlaceholder));
    }
    return QDialog::eventFilter(watched, event);
}

void FlowSettingsWindow::LoadFlow()
{
    {
        // Setting the check states below would otherwise fire itemChanged for each item and run
        // the spreading handler.
        const QSignalBlocker quiet(m_tree);
        FillTreeFromQuery(T("公司部门"), m_tree, T(kFlowUnitQuery), 0, 19, 9, 10);
        const int count = TreeItemCount(m_tree);
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *item = TreeItemAt(m_tree, i);
            // Without automatic tristate a parent's tick does not follow from its children, so a
            // department is bound only when its own box is ticked.
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
            item->setCheckState(0, Qt::Unchecked);
        }
        // Opens the first few items in this order; the null test covers trees with fewer than
        // four.
        for (int index : {1, 2, 3, 0}) {
            if (QTreeWidgetItem *item = TreeItemAt(m_tree, index))
                item->setExpanded(true);
        }
    }

    // The kinds a named flow is bound for, before the in/out methods of 操作方式.
    for (const KindListItem &kind : KindsOnList(KindList::FlowBinding))
        m_kind->addItem(kind.caption, kind.code);
    FillComboFromTable(m_kind, T("SELECT 编号, 名称 FROM  操作方式"), 1);
    // Nothing is preselected, so SaveFlow can tell that no document kind was chosen.
    m_kind->setCurrentIndex(-1);

    // An empty id means a new flow: the form keeps its placeholder name, empty steps and unticked
    // departments.
    if (m_flowId.isEmpty())
        return;
    db::Recordset rs;
    NewRecordset(rs);
    // The steps in the order they were written: the order is the flow.
    QueryText = T("SELECT [名称],[审批员名称],[审批员编号] FROM [流程控制] where [新流程类型]=") + db::SqlQuote(m_flowId)
        + T(" ORDER BY ID");
    if (!rs.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // SaveFlow writes the same name into each step row, so the first one is enough. It is read
    // before Fill moves the recordset on.
    if (!rs.Eof())
        m_name->setText(rs.Fields(QStringLiteral("名称")).ToText());
    m_steps.Fill(rs);
    rs.Close();

    QueryText = T("SELECT [流程类型],[部门编号],[隐性绑定],[单据类型] FROM [流程绑定] where [流程类型]=")
        + db::SqlQuote(m_flowId) + T(" ORDER BY ID");
    if (!rs.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // The bindings of a flow are saved with one common document kind, so the first row is enough
    // here as well.
    if (!rs.Eof())
        SelectComboItemByData(m_kind, rs.Fields(QStringLiteral("单据类型")).ToInt());
    // The stored ticks must appear exactly as saved. With the signal active, ticking a parent
    // would tick departments below it that are not bound.
    const QSignalBlocker quiet(m_tree);
    const int count = TreeItemCount(m_tree);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString department = rs.Fields(QStringLiteral("部门编号")).ToText();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *item = TreeItemAt(m_tree, i);
            // The item's integer is turned into text before comparing, the same form in which
            // checkedDepartments hands the codes to the save.
            if (QString::number(item->data(0, kItemDataRole).toInt()) == department) {
                item->setCheckState(0, Qt::Checked);
                break;
            }
        }
    }
    rs.Close();
}

QStringList FlowSettingsWindow::checkedDepartments() const
{
    QStringList codes;
    const int count = TreeItemCount(m_tree);
    // Item 0 is left out, so ticking it alone still counts as no department chosen.
    for (int i = 1; i < count; ++i) {
        const QTreeWidgetItem *item = TreeItemAt(m_tree, i);
        if (item->checkState(0) == Qt::Checked)
            codes << QString::number(item->data(0, kItemDataRole).toInt());
    }
    return codes;
}

void FlowSettingsWindow::ChooseBoundDepartments()
{
    // The node with its descendants: their codes joined by "|" in the tag,
    // the node's name as the text. A pick after this window went is dropped.
    QPointer<FlowSettingsWindow> self(this);
    basedata::OpenCompanyDepartmentPicker(this, 1, [self](const QStringList &texts) {
        if (!self || texts.isEmpty())
            return;
        self->m_boundDepartments->setProperty(kFlowStepSpecProperty, texts.value(0));
        self->m_boundDepartments->setText(texts.value(1));
    });
}

bool FlowSettingsWindow::SaveFlow()
{
    if (!RequirePermission(T(kFlowPermission)))
        return false;

    // The kind's caption serves as the name unless something else was typed. Leading blanks are
    // cut and trailing ones kept, so "  abc " becomes "abc "; blanks alone or the placeholder fall
    // back to the caption.
    QString name = m_kind->currentText().trimmed();
    const QString typed = m_name->text();
    QString leading = typed;
    while (!leading.isEmpty() && leading.front().isSpace())
        leading.remove(0, 1);
    if (!leading.isEmpty() && typed != T(kNamePlaceholder))
        name = leading;
    if (m_kind->currentIndex() < 0 || name.isEmpty()) {
        Inform(this, T("请选择发起的单据类型！"));
        return false;
    }
    const int kind = m_kind->currentData(kItemDataRole).toInt();
    const QStringList departments = checkedDepartments();
    // The input checks come before BeginTrans, so they can return without a rollback.
    if (departments.isEmpty()) {
        Inform(this, T("请选择绑定到哪些部门！"));
        return false;
    }

    if (!MainConnection.BeginTrans()) {
        Inform(this, T("保存事务失败.\r\n") + MainConnection.ErrorDescription(), ui::Icon::Warning);
        return false;
    }
    // The pending check inside the transaction, under the lock on the
    // flow's steps: no document can start in the flow between the check
    // and the new steps.
    if (!m_flowId.isEmpty()) {
        const int pending = LockFlowsAndCountPending(MainConnection, {m_flowId});
        // Any count but 0 ends the save. A negative one means the check itself failed, and its
        // error is shown before the rollback; a positive one gets the pending message after it.
        if (pending != 0) {
            if (pending < 0)
                ShowQueryFailure(MainConnection);
            MainConnection.RollbackTrans();
            if (pending > 0)
                Inform(this, PendingFlowText());
            return false;
        }
    }
    WriteSystemLog((m_flowId.isEmpty() ? T("添加新流程:") : T("修改流程:")) + name);

    // An edited flow is not updated in place: its steps and bindings go and are written anew,
    // which is also why changed names or fewer departments need no comparison with the old rows.
    if (!m_flowId.isEmpty()) {
        if (!MainConnection.Execute(T("DELETE FROM [流程控制] WHERE [新流程类型]=") + db::SqlQuote(m_flowId))) {
            FailStatement(this, T("更新流程信息失败！\r\n"));
            return false;
        }
        if (!MainConnection.Execute(T("DELETE FROM [流程绑定] WHERE 流程类型=") + db::SqlQuote(m_flowId))) {
            FailStatement(this, T("更新绑定信息失败！\r\n"));
            return false;
        }
    }

    // Passed to WriteFlowSteps to run before the first step. An existing flow keeps its id; for a
    // new one the id is drawn here and stored in m_flowId, where the inserts below pick it up.
    const auto newFlowId = [this] {
        if (!m_flowId.isEmpty())
            return true;
        const QString id = NextDocumentNumber(QStringLiteral("新流程类型"),
                                              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), 3,
                                              QStringLiteral("流程控制"), true, QStringLiteral("新流程类型"));
        if (id.isEmpty()) {
            MainConnection.RollbackTrans();
            ShowNumberFailure(QStringLiteral("新流程类型"));
            return false;
        }
        m_flowId = id;
        return true;
    };
    // m_flowId is read when the builder is called, not when it is made, so the id drawn just
    // before is already in it. The step values arrive as SQL literals; just the name and the id
    // are quoted here.
    const auto insertStep = [this, &name](const QString &number, const QString &display, const QString &spec,
                                    const QString &previous) -> QString {
        return T("INSERT INTO [流程控制]([名称],[编号],[审批员名称],[审批员编号],[前审批员编号],[新流程类型]) VALUES(")
            + db::SqlQuote(name) + u',' + number + u',' + display + u',' + spec + u',' + previous + u','
            + db::SqlQuote(m_flowId) + u')';
    };
    if (!WriteFlowSteps(this, m_steps, newFlowId, insertStep, T("保存流程设置失败！\r\n")))
        return false;

    // One row per ticked department, all with the same flow and document kind.
    for (const QString &department : departments) {
        if (!MainConnection.Execute(T("INSERT INTO [流程绑定]([流程类型],[部门编号],[单据类型]) VALUES (")
                                    + db::SqlQuote(m_flowId) + u',' + db::SqlQuote(department) + u','
                                    + QString::number(kind) + u')')) {
            FailStatement(this, T("保存绑定设置失败！\r\n"));
            return false;
        }
    }

    db::Recordset duplicates;
    NewRecordset(duplicates);
    // Looks at the whole table, not just at this flow, so an older conflict between other flows
    // raises the question too and is settled by the same answer.
    if (!duplicates.Open(T("SELECT 部门编号, 单据类型 FROM 流程绑定 GROUP BY 部门编号, 单据类型 HAVING (COUNT(部门编号) > 1)"))) {
        FailStatement(this, T("处理冲突配置失败！\r\n"));
        return false;
    }
    const bool hasDuplicates = !duplicates.Eof();
    // The result is kept in a flag and the recordset closed before the question is asked and the
    // delete uses the connection.
    duplicates.Close();
    if (hasDuplicates) {
        const ui::Answer answer = ui::MsgBox(
            T("发现同一部门同种单据绑定多个流程，为防止冲突，请选择！\r\n选择[是]：使用新绑定的流程。\r\n"
              "选择[否]：使用旧绑定的流程。\r\n选择[取消]：取消本次流程的保存。"),
            QString(), ui::Icon::Question, ui::Buttons::YesNoCancel, this);
        // The transaction is still open at this point, so cancelling or closing the box undoes the
        // entire save, the deletes included.
        if (answer != ui::Answer::Yes && answer != ui::Answer::No) {
            MainConnection.RollbackTrans();
            return false;
        }
        // In every (部门编号, 单据类型) group the newest (Yes) or the oldest
        // (No) row stays; a row alone in its group is its own newest and
        // oldest.
        const QString keep = answer == ui::Answer::Yes ? T("MAX") : T("MIN");
        if (!MainConnection.Execute(T("DELETE FROM 流程绑定 WHERE ID NOT IN (SELECT ") + keep
                                    + T("(ID) FROM 流程绑定 GROUP BY 部门编号, 单据类型)"))) {
            FailStatement(this, T("处理冲突配置失败！\r\n"));
            return false;
        }
    }

    const db::Outcome committed = MainConnection.CommitTrans();
    // The window closes only after a successful commit; on failure it stays open with the entries
    // in it.
    if (!committed) {
        Inform(this, T("保存事务失败.\r\n") + MainConnection.ErrorDescription(), ui::Icon::Warning);
        return false;
    }
    ShowDone(T("保存流程设置成功."), committed, this);
    close();
    return true;
}

// ---------------------------------------------------------------------------
// DocumentTypeFlowSettingsWindow

DocumentTypeFlowSettingsWindow::DocumentTypeFlowSettingsWindow(const DocumentTypeFlowArgs &args, QWidget *parent)
    : QDialog(parent), m_documentType(args.documentType), m_layout(new QGridLayout(this)), m_steps(this, m_layout, 1)
{
    // The steps already occupy rows 1 to 5 of the layout, between the document type in row 0 and
    // the explanation in row 6.
    setObjectName(QString::fromLatin1(kDocumentTypeFlowClass));
    setWindowTitle(T("流程设置"));
    resize(600, 420);

    auto *start = new QLineEdit(this);
    start->setObjectName(QStringLiteral("Edit_发起"));
    start->setReadOnly(true);
    // The kinds the older flows were kept for; any other type shows nothing.
    const int type = m_documentType;
    const DocumentKind *kind = FindDocumentKind(type);
    // Both lookups must know the type and the kind must be marked typeFlowNamed before a name
    // appears. The text comes from the DocumentType entry; the steps can be edited either way.
    if (const DocumentType *stored = FindDocumentType(type); kind && kind->typeFlowNamed && stored)
        start->setText(stored->name);
    auto *save = NewButton(this, QStringLiteral("Button_保存"), T("保存"));
    auto *cancel = NewButton(this, QStringLiteral("Button_取消"), T("取消"));

    m_layout->addWidget(new QLabel(T("发起："), this), 0, 0);
    m_layout->addWidget(start, 0, 1, 1, 3);
    AddFlowExplanation(this, m_layout, 6, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    m_layout->addLayout(buttons, 7, 0, 1, 4);
    m_layout->setColumnStretch(1, 1);

    connect(save, &QPushButton::clicked, this, &DocumentTypeFlowSettingsWindow::SaveDocumentTypeFlow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

void DocumentTypeFlowSettingsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        LoadDocumentTypeFlow();
    }
}

void DocumentTypeFlowSettingsWindow::LoadDocumentTypeFlow()
{
    db::Recordset rs;
    NewRecordset(rs);
    // These flows are found by 流程类型, named ones by 新流程类型, although both live in the same table.
    // The rows are read by ID, the order in which they were written.
    QueryText = T("SELECT [审批员名称],[审批员编号] FROM [流程控制] where [流程类型]=")
        + QString::number(m_documentType) + T(" ORDER BY ID");
    if (!rs.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    m_steps.Fill(rs);
    rs.Close();
}

bool DocumentTypeFlowSettingsWindow::SaveDocumentTypeFlow()
{
    if (!RequirePermission(T(kFlowPermission)))
        return false;
    const QString type = QString::number(m_documentType);
    if (!MainConnection.BeginTrans()) {
        Inform(this, T("保存事务失败."), ui::Icon::Warning);
        return false;
    }
    // A document counts as pending when it has this type and 状态 0. PendingCount has already shown
    // a failed query and returned -1, so just a positive count gets a message here.
    const int pending = PendingCount(T("SELECT COUNT(*) FROM 库单信息 WHERE (单据类型 = ") + type + T(") AND (状态 = 0)"));
    if (pending != 0) {
        MainConnection.RollbackTrans();
        if (pending > 0)
            Inform(this, PendingFlowText());
        return false;
    }
    if (!MainConnection.Execute(T("DELETE FROM [流程控制] WHERE [流程类型]=") + type)) {
        MainConnection.RollbackTrans();
        Inform(this, T("更新流程信息失败！"));
        return false;
    }
    // Unlike the steps of a named flow these carry no name, and the type goes in unquoted because
    // it is the text of an integer.
    const auto insertStep = [&type](const QString &number, const QString &display, const QString &spec,
                                    const QString &previous) -> QString {
        return T("INSERT INTO [流程控制]([编号],[审批员名称],[审批员编号],[前审批员编号],[流程类型]) VALUES(") + number
            + u',' + display + u',' + spec + u',' + previous + u',' + type + u')';
    };
    // The empty braces make an empty function, so nothing runs before the first step. If no step
    // is filled, nothing is inserted and the commit leaves the type without any.
    if (!WriteFlowSteps(this, m_steps, {}, insertStep, T("保存流程设置失败！")))
        return false;
    const db::Outcome committed = MainConnection.CommitTrans();
    if (!committed) {
        Inform(this, T("保存事务失败."), ui::Icon::Warning);
        return false;
    }
    // This editor stays open after saving, while the one for named flows closes.
    ShowDone(T("保存流程设置成功."), committed, this);
    return true;
}

// ---------------------------------------------------------------------------
// FlowControlCenterWindow

FlowControlCenterWindow::FlowControlCenterWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(kFlowControlCenterClass));
    setWindowTitle(T("流程控制中心"));
    resize(640, 460);

    auto *placeholder = new QFrame(this);
    placeholder->setObjectName(QStringLiteral("外形框_表格"));
    auto *add = NewButton(this, QStringLiteral("Button_增加"), T("增加"));
    auto *edit = NewButton(this, QStringLiteral("Button_修改"), T("修改"));
    auto *remove = NewButton(this, QStringLiteral("Button_删除"), T("删除"));
    auto *quit = NewButton(this, QStringLiteral("Button_退出"), T("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(placeholder, 1);
    layout->addLayout(buttons);

    m_grid = new grid::FlexGrid(placeholder);
    m_grid->setObjectName(QStringLiteral("Grid_流程"));
    SetUpCheckGrid(*m_grid, placeholder);
    // Only the tick column can be edited. The connection must be direct: cancel is a reference
    // that the grid reads as soon as the signal returns.
    connect(m_grid, &grid::FlexGrid::BeforeEdit, this, [](int, int col, bool &cancel) { cancel = col != 0; },
            Qt::DirectConnection);

    connect(add, &QPushButton::clicked, this, &FlowControlCenterWindow::AddFlow);
    connect(edit, &QPushButton::clicked, this, &FlowControlCenterWindow::EditFlow);
    connect(remove, &QPushButton::clicked, this, &FlowControlCenterWindow::DeleteCheckedFlows);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
    LoadFlowList();
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

FlowControlCenterWindow::~FlowControlCenterWindow()
{
    // The grid is a child widget and is destroyed after the members, m_flows among them. It is
    // detached first so that it does not hold on to a closed recordset.
    m_grid->DataSource(nullptr);
    m_flows.Close();
}

void FlowControlCenterWindow::LoadFlowList()
{
    m_flows.ActiveConnection(&MainConnection);
    // Grouping folds the steps of a flow into one row. The column order is relied on elsewhere: 0
    // is the tick, 1 the flow's id and 2 its name.
    if (!m_flows.Open(T("SELECT CAST(0 AS bit) , 新流程类型 as 编号,名称 FROM 流程控制 GROUP BY 新流程类型,名称")))
        ShowQueryFailure(MainConnection);
    m_grid->DataSource(m_flows);
}

void FlowControlCenterWindow::AddFlow()
{
    // Default arguments carry no flow id, which opens the editor for a new flow.
    ui::OpenWindow(QString::fromLatin1(kFlowSettingsClass), ui::OpenMode::Modal, this, FlowSettingsArgs());
}

void FlowControlCenterWindow::EditFlow()
{
    const int row = m_grid->Row();
    // Row 0 holds the titles, so a current row below 1 or past the end means that no flow is
    // selected.
    if (row < 1 || row >= m_grid->Rows())
        return;
    ui::OpenWindow(QString::fromLatin1(kFlowSettingsClass), ui::OpenMode::Modal, this,
                   FlowSettingsArgs{m_grid->TextMatrix(row, 1)});
}

bool FlowControlCenterWindow::DeleteCheckedFlows()
{
    if (!RequirePermission(T(kFlowPermission)))
        return false;
    if (ui::MsgBox(T("确定要删除已经选中的流程吗？"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return false;

    // The ticked rows, bottom row first.
    QList<int> rows;
    QStringList keys, logLines;
    for (int row = m_grid->Rows() - 1; row >= 1; --row) {
        // A ticked cell reads as -1, so the sum is 0 and the row is taken; an unticked one reads
        // as 0, gives 1 and is skipped. The small tolerance is there because the value is a
        // double.
        if (std::abs(m_grid->ValueMatrix(row, 0) + 1.0) > 0.0000001)
            continue;
        rows << row;
        keys << m_grid->TextMatrix(row, 1);
        logLines << T("删除流程:") + m_grid->TextMatrix(row, 2);
    }
    if (keys.isEmpty())
        return false;

    // A deleted flow would strand its pending documents: they could never
    // be approved. The check runs in the delete's transaction, under the
    // lock on the flows' steps, so no save of a document can slip in.
    bool hasPending = false;
    // Handed to DeleteKeysInBatches as its check. hasPending lets the code after the call tell a
    // refusal because of pending documents from a database error, since both come back as false.
    const auto noPending = [&hasPending](const QStringList &batch, QString *error) {
        const int pending = LockFlowsAndCountPending(MainConnection, batch);
        hasPending = pending > 0;
        if (pending == 0)
            return true;
        *error = pending > 0 ? PendingFlowText() : MainConnection.ErrorDescription();
        return false;
    };
    QString error;
    // The same ids are removed from both tables, matched on the column named beside each, so no
    // binding is left pointing to a flow without steps.
    if (!DeleteKeysInBatches({{T("[流程控制]"), T("新流程类型")}, {T("流程绑定"), T("流程类型")}}, keys, logLines,
                             QString(), &error, noPending)) {
        if (hasPending) {
            Inform(this, PendingFlowText());
            return false;
        }
        Inform(this, T("删除数据出错！"));
        // After a database error the grid is bound to the recordset again; after a refusal it is
        // left as it is, ticks included.
        m_grid->DataSource(m_flows);
        return false;
    }
    // The rows were collected from the bottom up, so a removal does not shift those still to come:
    // after row 5 goes, row 3 is still row 3.
    for (int row : rows)
        m_grid->RemoveItem(row);
    return true;
}

void RegisterFlowSettingsWindows()
{
    const auto add = [](const char *name, auto factory) {
        // Names already registered are skipped, so calling this more than once does no harm and an
        // earlier factory stays in place.
        if (!ui::IsWindowAvailable(QString::fromLatin1(name)))
            ui::RegisterWindow(QString::fromLatin1(name), std::move(factory));
    };
    add(kFlowControlCenterClass, [](QWidget *parent) { return new FlowControlCenterWindow(parent); });
    add(kFlowSettingsClass, [](QWidget *parent, const ui::WindowArgs &args) {
        return new FlowSettingsWindow(args.get<FlowSettingsArgs>(), parent);
    });
    add(kDocumentTypeFlowClass, [](QWidget *parent, const ui::WindowArgs &args) {
        return new DocumentTypeFlowSettingsWindow(args.get<DocumentTypeFlowArgs>(), parent);
    });
}
