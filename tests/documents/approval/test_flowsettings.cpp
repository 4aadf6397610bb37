// The flow editors: from the main window's 流程管理 button to the stored
// 流程控制 and 流程绑定 rows, reloading and saving again, the duplicate
// binding question, the refusals, and the older per-type editor.

#include "basedata/basedatawindow.h"
#include "components/grid/flexgrid.h"
#include "documents/entrysave.h"
#include "documents/flowsettingswindows.h"
#include "documents/flowstart.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/support/pinnedlists.h"

#include <QComboBox>
#include <QTreeWidget>

#include <latch>
#include <thread>

using namespace approvaltest;

namespace {

const QString kSaved = QStringLiteral("保存流程设置成功.");

QWidget *Loaded(const char *className) { return ui::LoadedWindow(QString::fromLatin1(className)); }

QTreeWidgetItem *TreeItem(QWidget *editor, const QString &text)
{
    auto *tree = Control<QTreeWidget>(editor, "树型框1");
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem *> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(items.size(), 1) << S(text);
    return items.isEmpty() ? nullptr : items.front();
}

void Tick(QWidget *editor, const QString &unit)
{
    if (QTreeWidgetItem *item = TreeItem(editor, unit))
        item->setCheckState(0, Qt::Checked);
}

QStringList ComboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

void ChooseKind(QWidget *editor, int kind)
{
    auto *combo = Control<QComboBox>(editor, "CB_单据类型");
    combo->setCurrentIndex(combo->findData(kind));
    ASSERT_GE(combo->currentIndex(), 0) << kind;
}

FlowSettingsWindow *OpenEditor(const QString &flowId)
{
    auto *w = qobject_cast<FlowSettingsWindow *>(
        ui::OpenWindow(QStringLiteral("FlowSettingsWindow"), ui::OpenMode::Modal, nullptr, FlowSettingsArgs{flowId})
            .window.data());
    EXPECT_TRUE(w);
    return w;
}

// A new flow "name" of kind 7 over 仓储部 with the given steps (step → display, spec).
QString SaveNewFlow(UiFixture &f, const QString &name, const std::vector<std::tuple<int, QString, QString>> &steps,
                    const QString &unit = Q("仓储部"), int kind = 7)
{
    FlowSettingsWindow *w = OpenEditor(QString());
    if (!w)
        return {};
    Edit(w, "Edit_流程名称")->setText(name);
    ChooseKind(w, kind);
    Tick(w, unit);
    for (const auto &[step, display, spec] : steps)
        w->steps().SetFlowStepApprover(display, spec, step);
    f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
    EXPECT_TRUE(w->SaveFlow());
    return w->flowId();
}

} // namespace

// 超级按钮38 opens 流程控制中心 modal; 增加 opens the editor; a step picked in
// the approver picker and one set directly are stored with their chain,
// the name as typed, the binding and the log line.
TEST(FlowSettings, MainWindowRoadToTheStoredFlow)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160001', '赠送入库', 1)"));
        RegisterWarehouseMainWindow();
        WarehouseMainWindow main;

        Click(&main, "超级按钮38");
        QWidget *center = Loaded("FlowControlCenterWindow");
        ASSERT_TRUE(center);
        EXPECT_TRUE(center->isModal());
        EXPECT_EQ(center->windowTitle(), Q("流程控制中心"));
        Click(center, "Button_增加");
        auto *editor = qobject_cast<FlowSettingsWindow *>(Loaded("FlowSettingsWindow"));
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), Q("流程设置"));
        EXPECT_EQ(Edit(editor, "Edit_流程名称")->text(), Q("自定义流程名称"));
        // The kinds a flow is bound for, then the in/out methods.
        auto *kinds = Control<QComboBox>(editor, "CB_单据类型");
        QStringList expected;
        for (const pinned::Item &item : pinned::kFlowBinding)
            expected << Q(item.caption);
        EXPECT_EQ(ComboTexts(kinds), expected << Q("赠送入库"));
        EXPECT_EQ(kinds->currentIndex(), -1);

        Edit(editor, "Edit_流程名称")->setText(Q("O'Brien流程"));
        kinds->setCurrentIndex(kinds->findText(Q("赠送入库")));
        ASSERT_GE(kinds->currentIndex(), 0);
        Tick(editor, Q("仓储部"));

        // Step 1 through the picker: 王五 ticked in its employee grid.
        Click(editor, "图形按钮4");
        QWidget *picker = Loaded("ApproverPickerWindow");
        ASSERT_TRUE(picker);
        auto *employees = Control<grid::FlexGrid>(picker, "Grid_员工");
        ASSERT_TRUE(employees);
        bool ticked = false;
        for (int r = 1; r < employees->Rows(); ++r) {
            if (employees->TextMatrix(r, 4) == Q("王五"))
                ticked = employees->ToggleCheck(r, 0);
        }
        ASSERT_TRUE(ticked);
        Click(picker, "Button_保存设置");
        EXPECT_EQ(Edit(editor, "Edit_审批1")->text(), Q("[王五]"));
        EXPECT_EQ(Edit(editor, "Edit_审批1")->property(kFlowStepSpecProperty).toString(), Q("{1000003$}"));
        // 图形按钮8 is step 3.
        editor->steps().SetFlowStepApprover(Q("[赵六]"), Q("{1000004$}"), 3);

        f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        Click(editor, "Button_保存");
        UiFixture::Flush();
        EXPECT_FALSE(Loaded("FlowSettingsWindow"));
        // The next 增加 edits a new flow, not the one just saved.
        Click(center, "Button_增加");
        auto *next = qobject_cast<FlowSettingsWindow *>(Loaded("FlowSettingsWindow"));
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->flowId().isEmpty());
        next->close();
        UiFixture::Flush();

        const QStringList steps = f.Rows(Q("SELECT 编号, 名称, 审批员名称, 审批员编号, 前审批员编号, 新流程类型, 流程类型 "
                                            "FROM 流程控制 ORDER BY ID"));
        ASSERT_EQ(steps.size(), 2);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString flowId = today + QStringLiteral("001");
        const QString first = QStringLiteral("LCKZ") + today + QStringLiteral("001");
        const QString second = QStringLiteral("LCKZ") + today + QStringLiteral("002");
        EXPECT_EQ(steps.at(0), first + Q("|O'Brien流程|[王五]|{1000003$}|NULL|") + flowId + Q("|NULL"));
        EXPECT_EQ(steps.at(1), second + Q("|O'Brien流程|[赵六]|{1000004$}|") + first + u'|' + flowId + Q("|NULL"));
        EXPECT_EQ(f.Rows(Q("SELECT 流程类型, 部门编号, 单据类型 FROM 流程绑定")),
                  QStringList{flowId + Q("|30001|160001")});
        EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{Q("添加新流程:O'Brien流程")});
    }
}

// Saved, reopened from the list with 修改 and saved again: the same steps in
// the same order with a new chain, the same FlowId and bindings.
TEST(FlowSettings, ReloadAndSaveAgainKeepsTheFlow)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    const QString flowId = SaveNewFlow(f, Q("三步流程"),
                                       {{1, Q("[王五]"), Q("{1000003$}")},
                                        {2, Q("[经理]"), Q("{经理$}")},
                                        {4, Q("[赵六]"), Q("{1000004$}")}});
    ASSERT_FALSE(flowId.isEmpty());
    UiFixture::Flush();
    const auto specs = [&f] { return f.Rows(Q("SELECT 审批员编号 FROM 流程控制 ORDER BY ID")); };
    const auto chain = [&f] {
        QStringList links;
        QString previous = Q("NULL");
        for (const QString &row : f.Rows(Q("SELECT 编号, 前审批员编号 FROM 流程控制 ORDER BY ID"))) {
            links << QString::number(row.section(u'|', 1) == previous);
            previous = row.section(u'|', 0, 0);
        }
        return links;
    };
    const QStringList expected{Q("{1000003$}"), Q("{经理$}"), Q("{1000004$}")};
    EXPECT_EQ(specs(), expected);
    EXPECT_EQ(chain(), (QStringList{"1", "1", "1"}));

    auto *center = qobject_cast<FlowControlCenterWindow *>(
        ui::OpenWindow(QStringLiteral("FlowControlCenterWindow"), ui::OpenMode::Modal).window.data());
    ASSERT_TRUE(center);
    ASSERT_EQ(center->flowGrid()->Rows(), 2);
    EXPECT_EQ(center->flowGrid()->TextMatrix(1, 1), flowId);
    EXPECT_EQ(center->flowGrid()->TextMatrix(1, 2), Q("三步流程"));
    center->flowGrid()->Row(1);
    Click(center, "Button_修改");
    auto *editor = qobject_cast<FlowSettingsWindow *>(Loaded("FlowSettingsWindow"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(Edit(editor, "Edit_流程名称")->text(), Q("三步流程"));
    EXPECT_EQ(Control<QComboBox>(editor, "CB_单据类型")->currentData().toInt(), 7);
    EXPECT_EQ(TreeItem(editor, Q("仓储部"))->checkState(0), Qt::Checked);
    EXPECT_EQ(TreeItem(editor, Q("财务部"))->checkState(0), Qt::Unchecked);
    for (int step = 1; step <= 3; ++step)
        EXPECT_EQ(editor->steps().Spec(step), expected.at(step - 1));
    EXPECT_FALSE(editor->steps().Filled(4));

    f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
    ASSERT_TRUE(editor->SaveFlow());
    EXPECT_EQ(specs(), expected);
    EXPECT_EQ(chain(), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(f.Rows(Q("SELECT DISTINCT 新流程类型 FROM 流程控制")), QStringList{flowId});
    EXPECT_EQ(f.Rows(Q("SELECT 流程类型, 部门编号, 单据类型 FROM 流程绑定")), QStringList{flowId + Q("|30001|7")});
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志 ORDER BY ID")),
              (QStringList{Q("添加新流程:三步流程"), Q("修改流程:三步流程")}));
}

// Steps 1 and 2 left empty: the first row written points to "" (not NULL).
TEST(FlowSettings, EmptyFirstStepsChainFromTheEmptyText)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    SaveNewFlow(f, Q("后两步"), {{3, Q("[王五]"), Q("{1000003$}")}, {5, Q("[赵六]"), Q("{1000004$}")}});
    const QStringList rows = f.Rows(Q("SELECT 编号, 前审批员编号 FROM 流程控制 ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).section(u'|', 1), QString());
    EXPECT_EQ(rows.at(1).section(u'|', 1), rows.at(0).section(u'|', 0, 0));
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程控制 WHERE 前审批员编号 IS NULL")), QStringList{"0"});
}

// A binding of another flow for the same department and kind: Yes keeps
// the newest row, No the oldest, Cancel rolls the whole save back.
TEST(FlowSettings, DuplicateBindingQuestion)
{
    struct Case {
        ui::Answer answer;
        QStringList bindings; // of 30001 / kind 7 afterwards
        bool saved;
    };
    const Case cases[] = {
        {ui::Answer::Yes, {Q("NEW")}, true},
        {ui::Answer::No, {Q("20230101001")}, true},
        {ui::Answer::Cancel, {Q("20230101001")}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.answer));
        UiFixture f;
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20230101001', '30001', 7), "
                      "('20230101001', '30002', 9)"));
        FlowSettingsWindow *w = OpenEditor(QString());
        ASSERT_TRUE(w);
        Edit(w, "Edit_流程名称")->setText(Q("新流程"));
        ChooseKind(w, 7);
        Tick(w, Q("仓储部"));
        w->steps().SetFlowStepApprover(Q("[王五]"), Q("{1000003$}"), 1);
        f.boxes.ExpectMessage(ui::Answer(k.answer));
        if (k.saved)
            f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
        EXPECT_EQ(w->SaveFlow(), k.saved);
        EXPECT_TRUE(f.boxes.Messages().front().request.text.startsWith(Q("发现同一部门同种单据绑定多个流程")));
        EXPECT_EQ(f.boxes.Messages().front().request.buttons, ui::Buttons::YesNoCancel);

        QStringList bindings = f.Rows(Q("SELECT 流程类型 FROM 流程绑定 WHERE 部门编号 = '30001' AND 单据类型 = 7"));
        bindings.replaceInStrings(w->flowId().isEmpty() ? Q("-") : w->flowId(), Q("NEW"));
        if (!k.saved)
            EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程控制")), QStringList{"0"});
        EXPECT_EQ(bindings, k.bindings);
        // A binding alone in its group is never touched.
        EXPECT_EQ(f.Rows(Q("SELECT 流程类型 FROM 流程绑定 WHERE 部门编号 = '30002'")), QStringList{Q("20230101001")});
        if (!k.saved) {
            EXPECT_TRUE(w->isVisible());
            w->close();
        }
    }
}

// Without permission 45 nothing is saved; a flow with pending documents is
// not changed.
TEST(FlowSettings, RefusedWithoutPermissionOrWithPendingDocuments)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    const QString flowId = SaveNewFlow(f, Q("甲"), {{1, Q("[王五]"), Q("{1000003$}")}});
    UiFixture::Flush();
    const QStringList before = f.Rows(Q("SELECT 编号, 审批员编号, 新流程类型 FROM 流程控制"));

    f.SignIn(Q("1000002"), {Q("44"), Q("450")});
    FlowSettingsWindow *w = OpenEditor(flowId);
    ASSERT_TRUE(w);
    w->steps().SetFlowStepApprover(Q("[赵六]"), Q("{1000004$}"), 1);
    f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
    EXPECT_FALSE(w->SaveFlow());

    f.SignIn(Q("1000002"), {Q("45")});
    StoreDocument(f.c(), Q("RKD1"), 1, flowId, 1, Q("{1000003$}"), {});
    f.boxes.ExpectMessage(Q("该类发起存在未审核单据,暂时不能修改流程!"), ui::Answer::OK);
    EXPECT_FALSE(w->SaveFlow());
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_EQ(f.Rows(Q("SELECT 编号, 审批员编号, 新流程类型 FROM 流程控制")), before);
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志")), QStringList{"1"});
    w->close();
}

// The older editor keeps a flow per document type: 流程类型, no name, no
// binding; it loads its steps in order and refuses while documents of the
// type are pending.
TEST(FlowSettings, DocumentTypeFlow)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    const auto open = [](int type) {
        return qobject_cast<DocumentTypeFlowSettingsWindow *>(
            ui::OpenWindow(QStringLiteral("DocumentTypeFlowSettingsWindow"), ui::OpenMode::Modal, nullptr,
                           DocumentTypeFlowArgs{type})
                .window.data());
    };
    auto *w = open(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(Edit(w, "Edit_发起")->text(), Q("入库单"));
    w->steps().SetFlowStepApprover(Q("[赵六]"), Q("{1000004$}"), 2);
    w->steps().SetFlowStepApprover(Q("[王五]"), Q("{1000003$}"), 4);
    f.boxes.ExpectMessage(kSaved, ui::Answer::OK);
    EXPECT_TRUE(w->SaveDocumentTypeFlow());
    EXPECT_TRUE(w->isVisible());
    const QStringList rows = f.Rows(Q("SELECT 编号, 审批员编号, 前审批员编号, 流程类型, 新流程类型, 名称 FROM 流程控制 ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2);
    const QString first = rows.at(0).section(u'|', 0, 0);
    EXPECT_EQ(rows.at(0).section(u'|', 1), Q("{1000004$}||1|NULL|NULL"));
    EXPECT_EQ(rows.at(1).section(u'|', 1), Q("{1000003$}|") + first + Q("|1|NULL|NULL"));
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程绑定")), QStringList{"0"});
    w->close();
    UiFixture::Flush();

    w = open(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->steps().Spec(1), Q("{1000004$}"));
    EXPECT_EQ(w->steps().Spec(2), Q("{1000003$}"));
    StoreDocument(f.c(), Q("RKD1"), 1, Q("X"), 1, Q("{1000003$}"), {});
    f.boxes.ExpectMessage(Q("该类发起存在未审核单据,暂时不能修改流程!"), ui::Answer::OK);
    EXPECT_FALSE(w->SaveDocumentTypeFlow());
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程控制")), QStringList{"2"});
    w->close();
    UiFixture::Flush();

    w = open(14);
    ASSERT_TRUE(w);
    EXPECT_EQ(Edit(w, "Edit_发起")->text(), QString());
    w->close();
}

namespace {

// `count` named flows of two steps each, bound to 仓储部, straight into the
// tables.
void StoreFlows(db::Connection &c, int count)
{
    QStringList steps, bindings;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("20240105%1").arg(i, 3, 10, QLatin1Char('0'));
        for (int s = 1; s <= 2; ++s)
            steps << QStringLiteral("('LCKZ%1-%2', '流程%3', '[王五]', '{1000003$}', '%1')").arg(id).arg(s).arg(i);
        bindings << QStringLiteral("('%1', '30001', 7)").arg(id);
    }
    Exec(c, Q("INSERT INTO 流程控制 (编号, 名称, 审批员名称, 审批员编号, 新流程类型) VALUES ") + steps.join(u','));
    Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ") + bindings.join(u','));
}

FlowControlCenterWindow *OpenCenter()
{
    auto *w = qobject_cast<FlowControlCenterWindow *>(
        ui::OpenWindow(QStringLiteral("FlowControlCenterWindow"), ui::OpenMode::Modal).window.data());
    EXPECT_TRUE(w);
    return w;
}

void TickAll(FlowControlCenterWindow *w)
{
    for (int r = 1; r < w->flowGrid()->Rows(); ++r)
        w->flowGrid()->ToggleCheck(r, 0);
}

} // namespace

// 250 ticked flows go in one transaction (three batches of keys), with their
// bindings and one log line each; a failure keeps every row and the list.
TEST(FlowSettings, DeletingTickedFlows)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        StoreFlows(f.c(), 251);
        FlowControlCenterWindow *w = OpenCenter();
        ASSERT_TRUE(w);
        ASSERT_EQ(w->flowGrid()->Rows(), 252);
        TickAll(w);
        w->flowGrid()->ToggleCheck(1, 0); // one stays

        // No answers No.
        f.boxes.ExpectMessage(Q("确定要删除已经选中的流程吗？"), ui::Answer::No);
        EXPECT_FALSE(w->DeleteCheckedFlows());
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程控制")), QStringList{"502"});

        f.boxes.ExpectMessage(Q("确定要删除已经选中的流程吗？"), ui::Answer::Yes);
        Click(w, "Button_删除");
        EXPECT_EQ(w->flowGrid()->Rows(), 2);
        const QString kept = w->flowGrid()->TextMatrix(1, 1);
        EXPECT_EQ(f.Rows(Q("SELECT DISTINCT 新流程类型 FROM 流程控制")), QStringList{kept});
        EXPECT_EQ(f.Rows(Q("SELECT 流程类型 FROM 流程绑定")), QStringList{kept});
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE '删除流程:流程%'")), QStringList{"250"});
        w->close();
        UiFixture::Flush();
    }

    // The bindings cannot be deleted: nothing is.
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    StoreFlows(f.c(), 120);
    FlowControlCenterWindow *w = OpenCenter();
    ASSERT_TRUE(w);
    TickAll(w);
    Exec(f.c(), Q("DROP TABLE 流程绑定"));
    f.boxes.ExpectMessage(Q("确定要删除已经选中的流程吗？"), ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("删除数据出错！"), ui::Answer::OK);
    EXPECT_FALSE(w->DeleteCheckedFlows());
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程控制")), QStringList{"240"});
    EXPECT_EQ(w->flowGrid()->Rows(), 121);
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志")), QStringList{"0"});
}

// Deleting needs permission 45 and refuses flows with pending documents.
TEST(FlowSettings, DeletingIsRefusedWithoutPermissionOrWithPendingDocuments)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    StoreFlows(f.c(), 3);
    StoreDocument(f.c(), Q("RKD1"), 1, Q("20240105001"), 1, Q("{1000003$}"), {});
    FlowControlCenterWindow *w = OpenCenter();
    ASSERT_TRUE(w);
    TickAll(w);

    f.SignIn(Q("1000002"), {Q("4"), Q("5")});
    f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
    EXPECT_FALSE(w->DeleteCheckedFlows());

    f.SignIn(Q("1000002"), {Q("45")});
    f.boxes.ExpectMessage(Q("确定要删除已经选中的流程吗？"), ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("该类发起存在未审核单据,暂时不能修改流程!"), ui::Answer::OK);
    EXPECT_FALSE(w->DeleteCheckedFlows());
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 流程控制")), QStringList{"6"});
    EXPECT_EQ(w->flowGrid()->Rows(), 4);

    // Without the pending one the other two go.
    w->flowGrid()->ToggleCheck(2, 0);
    ASSERT_EQ(w->flowGrid()->TextMatrix(2, 1), Q("20240105001"));
    f.boxes.ExpectMessage(Q("确定要删除已经选中的流程吗？"), ui::Answer::Yes);
    EXPECT_TRUE(w->DeleteCheckedFlows());
    EXPECT_EQ(f.Rows(Q("SELECT DISTINCT 新流程类型 FROM 流程控制")), QStringList{Q("20240105001")});
}

namespace {

// A one-line stock-in on 主仓.
EntryDraft FlowDraft(const QString &number)
{
    EntryDraft d;
    d.number = number;
    d.handler = Q("1000002");
    d.warehouse = kWarehouse;
    d.partner = Q("-1");
    d.methodCode = Q("160001");
    d.methodName = Q("采购入库");
    d.date = QDate(2024, 1, 5);
    d.gridRows = {1};
    EntryLine l;
    l.row = 1;
    l.goods = Q("13000010");
    l.name = Q("红茶");
    l.quantity = Q("2");
    l.price = Q("12.5");
    d.lines.push_back(l);
    return d;
}

// A flow of one step, bound to 仓储部 for stock-ins; the flow as a save
// that looked it up starts it.
EntryFlow AddBoundFlow(db::Connection &c, const QString &flowId)
{
    AddFlow(c, flowId, {Q("{1000003$}")});
    Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, '30001', 1)"), {flowId});
    EntryFlow flow;
    flow.flowId = flowId;
    flow.start = FlowStart{Q("{1000003$}"), flowId + Q("-1")};
    return flow;
}

const char kStrandedDocuments[] =
    "SELECT 编号 FROM 库单信息 WHERE 状态 = 0 AND NOT EXISTS (SELECT 1 FROM 流程控制 WHERE 流程控制.编号 = "
    "库单信息.当前步骤)";

} // namespace

// A save whose starting step went after its flow lookup stores nothing and
// says so; saved again, it looks its flow up anew.
TEST(FlowSettings, ASaveWhoseStepWasDeletedStoresNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const EntryFlow flow = AddBoundFlow(f.c(), Q("20240105001"));
        Exec(f.c(), Q("DELETE FROM 流程控制"));
        const EntryWriteResult r =
            WriteEntryDocument(MainConnection, StockInKind(), FlowDraft(Q("RKD240105001")), Q("2024-01-05 10:00:00"), flow);
        EXPECT_EQ(r.stage, EntryWriteResult::Stage::Flow);
        EXPECT_EQ(r.text, FlowChangedText());
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库单信息")), QStringList{Q("0")});
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库房明细")), QStringList{Q("0")});
    }
}

// 删除 of the flow control centre racing a second workstation's save of a
// document that starts in the flow: whichever goes first, no document is
// left waiting at a step that no longer exists. The save either stores a
// waiting document (and the delete is refused for it) or finds its step
// gone and stores nothing.
TEST(FlowSettings, DeletingAFlowNeverStrandsADocumentSavedMeanwhile)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        f.boxes.SetAutoAnswerOk(true); // the refusal comes or not, by the race
        const db::ConnectionTarget target = f.t.target();
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            Exec(f.c(), Q("DELETE FROM 库单信息"));
            Exec(f.c(), Q("DELETE FROM 库房明细"));
            Exec(f.c(), Q("DELETE FROM 流程控制"));
            Exec(f.c(), Q("DELETE FROM 流程绑定"));
            const EntryFlow flow = AddBoundFlow(f.c(), Q("20240105%1").arg(round, 3, 10, QLatin1Char('0')));
            FlowControlCenterWindow *w = OpenCenter();
            ASSERT_TRUE(w);
            ASSERT_EQ(w->flowGrid()->Rows(), 2);
            TickAll(w);

            std::latch start(2);
            EntryWriteResult result;
            result.stage = EntryWriteResult::Stage::Commit;
            result.text = Q("not run");
            std::thread workstation([&] {
                db::Connection c;
                const bool open = c.OpenTarget(target);
                start.arrive_and_wait();
                if (open)
                    result = WriteEntryDocument(c, StockInKind(), FlowDraft(Q("RKD240105%1").arg(round, 3, 10, QLatin1Char('0'))),
                                                Q("2024-01-05 10:00:00"), flow);
            });
            f.boxes.ExpectMessage(Q("确定要删除已经选中的流程吗？"), ui::Answer::Yes);
            start.arrive_and_wait();
            const bool gone = w->DeleteCheckedFlows();
            workstation.join();

            EXPECT_EQ(f.Rows(Q(kStrandedDocuments)), QStringList());
            EXPECT_TRUE(result.ok() || result.stage == EntryWriteResult::Stage::Flow) << S(result.text);
            EXPECT_NE(result.ok(), gone) << "a document saved in a flow that was deleted";
            w->close();
            UiFixture::Flush();
        }
    }
}

// 选择部门: the company/department picker's node with its departments goes
// to Edit_绑定部门 (codes in the tag, the name as text); the bindings still
// come from the tree alone.
TEST(FlowSettings, ChoosingBoundDepartments)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    FlowSettingsWindow *w = OpenEditor(QString());
    ASSERT_TRUE(w);
    Click(w, "Button_选择部门");
    auto *picker = qobject_cast<basedata::BaseDataWindow *>(
        ui::LoadedWindow(basedata::CompanyDepartmentPickerClass()));
    ASSERT_TRUE(picker);
    const QList<QTreeWidgetItem *> nodes =
        picker->tree()->findItems(Q("总公司"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(nodes.size(), 1);
    Q_EMIT picker->tree()->itemActivated(nodes.front(), 0);
    UiFixture::Flush();
    QLineEdit *bound = Edit(w, "Edit_绑定部门");
    EXPECT_EQ(bound->text(), Q("总公司"));
    EXPECT_EQ(bound->property(kFlowStepSpecProperty).toString(), Q("20001|30001|30002"));

    // Nothing ticked in the tree: the picked departments bind nothing.
    Edit(w, "Edit_流程名称")->setText(Q("甲"));
    ChooseKind(w, 7);
    f.boxes.ExpectMessage(Q("请选择绑定到哪些部门！"), ui::Answer::OK);
    EXPECT_FALSE(w->SaveFlow());
    w->close();
}
