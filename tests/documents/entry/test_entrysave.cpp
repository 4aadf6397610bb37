// Saving entry documents: refused cases, posted and waiting stock-ins,
// stock-outs with their receivers and short batches, failed postings, a
// number taken meanwhile, and texts stored exactly as typed.

#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "components/grid/flexgrid.h"
#include <QTableView>
#include <QTest>
#include "components/db/command.h"
#include "database/procedures.h"
#include "documents/entrysave.h"
#include "services/showtime.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QSettings>

#include <any>
#include <functional>

using namespace entrytest;

namespace {

// Carries no WHERE, so a test adds its own or reads the whole table. The expected strings join the
// columns with | in exactly this order, with NULL spelled out, so a column added or moved here
// changes every expectation built on it.
const QString kHeaderColumns =
    QStringLiteral("SELECT 单据类型, 状态, 经手人, 审核人, 仓库编号, 申请人, 供应商编号, 方式, 发票号, 现付金额, 记账, "
                   "流程, 流程类型, 当前步骤, 备注, 用户时间 FROM 库单信息");
// Already ends in ORDER BY, so no WHERE can be appended. It reads the lines of every document and
// suits only a moment when a single one is stored. ID order makes the result follow the order of
// the lines in the window.
const QString kLineColumns =
    QStringLiteral("SELECT 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 发票号 FROM 库房明细 "
                   "ORDER BY ID");

// A stock-in ready to save: 主仓, supplier, method A, two lines.
void FillStockIn(EntryWindow *w, const QString &method = kMethodIn)
{
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_供应商", kSupplier);
    Choose(w, "CB_方式", method);
    // The empty fourth argument is the quantity, which is typed below; the last one, 特级, comes
    // back as the line's 摘要. The second item has none, so its 摘要 is stored as NULL.
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12"), QString(), Q("特级")));
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8")));
    // The lines come to 5 × 12 = 60 and 2.5 × 8 = 20. The 记账 values expected by the tests rest on
    // this total of 80, so changed quantities or prices must be carried over there.
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("5")));
    EXPECT_TRUE(EditCell(w, 2, "数量", Q("2.5")));
}

// A stock-out ready to save: 主仓, a partner receiver, method, batch lines.
void FillStockOut(EntryWindow *w)
{
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_方式", kMethodOut);
    w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
    // Price, batch and quantity held follow the name. The batches match the fixture's stock, B1
    // with 10 and the unnamed batch with 6, so the 3 and 2 typed below can be taken out.
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")));
    w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")));
    // 3 × 12 + 2 × 8 = 52, the 记账 that the stock-out test expects.
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("3")));
    EXPECT_TRUE(EditCell(w, 2, "数量", Q("2")));
}

// Compared with the text of the message box, so wording and punctuation, the plain comma included,
// must stay the same as in the entry window.
const QString kConfirmIn = QStringLiteral("请确认本次入库明细是否正确,继续请点击是。");
const QString kConfirmOut = QStringLiteral("请确认本次出库明细是否正确,继续请点击是。");

} // namespace

// Incomplete documents are refused with the kind's text; nothing is written,
// the window keeps what was entered and the first missing field (in the
// form's order) has the focus.
TEST(EntrySave, IncompleteDocumentsAreRefused)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    struct Case {
        const char *name;
        bool out;
        // Runs on a completely filled window and takes away just what the case is about, so the
        // refusal can have no other cause.
        std::function<void(EntryWindow *)> spoil;
        const char *focused; // objectName of the field that gets the focus
    };
    // Returns a spoiler for one combo box. The name is captured as a pointer, which stays valid
    // because the callers pass string literals; index -1 means nothing is chosen.
    const auto unchoose = [](const char *combo) {
        return [combo](EntryWindow *w) { Combo(w, combo)->setCurrentIndex(-1); };
    };
    // The cases with two gaps fix the order of the checks: without method and warehouse the
    // warehouse gets the focus, and in a stock-out without lines and method the method comes
    // before the add button.
    const std::vector<Case> cases{
        {"in: no warehouse", false, unchoose("CB_仓库"), "CB_仓库"},
        {"in: no supplier", false, unchoose("CB_供应商"), "CB_供应商"},
        {"in: no method", false, unchoose("CB_方式"), "CB_方式"},
        {"in: no lines", false, [](EntryWindow *w) { Grid(w)->Rows(1); }, "Button_添加"},
        {"in: no number", false, [](EntryWindow *w) { Edit(w, "Edit_单号")->clear(); }, "Edit_单号"},
        {"in: no method and no warehouse", false,
         [](EntryWindow *w) {
             Combo(w, "CB_方式")->setCurrentIndex(-1);
             Combo(w, "CB_仓库")->setCurrentIndex(-1);
         },
         "CB_仓库"},
        {"out: no warehouse", true, unchoose("CB_仓库"), "CB_仓库"},
        {"out: no receiver", true, [](EntryWindow *w) { w->SetDocumentReceiver(ReceiverKind::Partner, {}, {}); },
         "Button_选择收货方"},
        {"out: no method", true, unchoose("CB_方式"), "CB_方式"},
        {"out: no lines and no method", true,
         [](EntryWindow *w) {
             Grid(w)->Rows(1);
             Combo(w, "CB_方式")->setCurrentIndex(-1);
         },
         "CB_方式"},
        {"out: no lines", true, [](EntryWindow *w) { Grid(w)->Rows(1); }, "Button_添加"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntryWindow *w = c.out ? f.OpenOut() : f.OpenIn();
        ASSERT_TRUE(w);
        // Turns null if the window is destroyed, which shows whether a refused save closed it. It
        // has to be checked before w is used again.
        QPointer<EntryWindow> alive(w);
        c.out ? FillStockOut(w) : FillStockIn(w);
        // Puts the focus on a field that no case expects, so the focus found at the end must have
        // been moved there by the refusal.
        Edit(w, "Edit_备注")->setFocus();
        c.spoil(w);
        // Taken after the spoiling, so the emptied grid or number belongs to the state that the
        // refused save must leave alone.
        const QStringList names = Column(w, "名称");
        const QStringList quantities = Column(w, "数量");
        const QStringList amounts = Column(w, "金额");
        const QString number = Edit(w, "Edit_单号")->text();
        // Only the refusal is expected and no confirmation: completeness is checked before the
        // user is asked anything. The expectation must be set before the click that brings up the
        // box.
        f.boxes.ExpectMessage(c.out ? Q("请完整填写出库单据信息！") : Q("请完整填写入库单据信息！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        ASSERT_TRUE(alive);
        EXPECT_EQ(Column(w, "名称"), names);
        EXPECT_EQ(Column(w, "数量"), quantities);
        EXPECT_EQ(Column(w, "金额"), amounts);
        EXPECT_EQ(Edit(w, "Edit_单号")->text(), number);
        ASSERT_TRUE(w->focusWidget());
        EXPECT_EQ(w->focusWidget()->objectName(), Q(c.focused));
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Lines(), 0);
        w->close();
        f.Flush();
    }

    // No to the confirmation: nothing.
    for (bool out : {false, true}) {
        // Here the document is complete, so the question does come up. Answering No makes
        // SaveDocument return false with nothing stored.
        EntryWindow *w = out ? f.OpenOut() : f.OpenIn();
        ASSERT_TRUE(w);
        out ? FillStockOut(w) : FillStockIn(w);
        f.boxes.ExpectMessage(out ? kConfirmOut : kConfirmIn, ui::Answer::No);
        EXPECT_FALSE(w->SaveDocument());
        EXPECT_EQ(f.Documents(), 0);
        w->close();
        f.Flush();
    }
    // The fixture starts with four batches. FillStockIn leaves the invoice empty, so a posted
    // stock-in would have added an unnamed batch for 13000010 and made it five.
    EXPECT_EQ(f.Stock().size(), 4);
}

// A line quantity must be a number above 0: an empty one (a picked goods
// item comes without) or a number not above 0 is refused with the cell's
// message, a text that is no number with the line's failure text; nothing
// of the document stays, and the refused cell is current and focused.
TEST(EntrySave, LineQuantityMustBePositive)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QStringList stock = f.Stock();
        struct Case {
            bool out;
            const char *quantity;
            const char *refusal;
        };
        const char *cell = "数量必须是大于0的数字！";
        const Case cases[] = {{false, "", cell},
                              {false, "0", cell},
                              {false, "-2", cell},
                              {false, "abc", "保存入库商品信息'绿茶'出错！"},
                              {true, "", cell},
                              {true, "-2", cell},
                              {true, "x1", "保存出库商品信息'绿茶'出错！"}};
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.out ? "out " : "in ") + c.quantity);
            EntryWindow *w = c.out ? f.OpenOut() : f.OpenIn();
            ASSERT_TRUE(w);
            c.out ? FillStockOut(w) : FillStockIn(w);
            const int quantityColumn = w->ColumnByTitle(Q("数量"));
            // Written straight into the grid instead of through EditCell, because an edited cell
            // is checked at once and the value would never reach the save.
            Grid(w)->TextMatrix(2, quantityColumn, Q(c.quantity));
            // Row 1 is made current and the focus put on the remark, so that finding row 2 current
            // and the grid focused afterwards is the work of the refusal.
            Grid(w)->Row(1);
            Edit(w, "Edit_备注")->setFocus();
            // Unlike a missing field, a bad quantity is found only after the confirmation, so two
            // boxes appear, in this order.
            f.boxes.ExpectMessage(c.out ? kConfirmOut : kConfirmIn, ui::Answer::Yes);
            f.boxes.ExpectMessage(Q(c.refusal), ui::Answer::OK);
            const QStringList quantities = Column(w, "数量");
            EXPECT_FALSE(w->SaveDocument());
            EXPECT_TRUE(w->isVisible()); // the window stays with what was typed
            EXPECT_EQ(Grid(w)->Row(), 2);
            EXPECT_EQ(Grid(w)->Col(), quantityColumn);
            // The focus lands on the table view inside the grid, not on the grid object itself.
            EXPECT_EQ(w->focusWidget(), Grid(w)->view());
            EXPECT_EQ(Column(w, "数量"), quantities);
            EXPECT_EQ(f.Documents(), 0);
            EXPECT_EQ(f.Lines(), 0);
            EXPECT_EQ(f.Stock(), stock);
            w->close();
            f.Flush();
        }
    }
}

// A stock-in without a flow: header, lines and stock, the date remembered,
// the window closed. An empty invoice stores NULL and posts batch "".
TEST(EntrySave, PostedStockIn)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        QPointer<EntryWindow> alive(w);
        // Read while the window exists; a successful save closes it, and the number is needed
        // afterwards to find the row.
        const QString number = Edit(w, "Edit_单号")->text();
        FillStockIn(w);
        Edit(w, "Edit_发票号")->setText(Q("B1"));
        Edit(w, "Edit_现金付款")->setText(Q("30"));
        Edit(w, "Edit_备注")->setText(Q("O'Brien"));
        // Yesterday instead of today, so that the document's date and the current day can be told
        // apart in the stored row and in the settings.
        Control<QDateEdit>(w, "Time_日期")->setDate(QDate::currentDate().addDays(-1));
        f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_FALSE(alive);

        // 记账 is what remains after the cash payment: 60 + 20 - 30 = 50. State 1 with the three
        // flow columns NULL marks a document posted without approval.
        EXPECT_EQ(f.Rows(kHeaderColumns + Q(" WHERE 编号 = '") + number + Q("'")),
                  QStringList{Q("1|1|1000002|NULL|80001|NULL|150001|采购入库|B1|30|50|NULL|NULL|NULL|O'Brien|")
                              + Today(-1)});
        // The invoice is entered once in the header, yet each line carries it, since it also names
        // the batch the line is posted to.
        EXPECT_EQ(f.Rows(kLineColumns), (QStringList{Q("20001|80001|13000010|5|12|特级|0|1|B1"),
                                                     Q("20001|80001|13000011|2.5|8|NULL|0|1|B1")}));
        // 红茶 finds its batch B1 and goes from 10 to 15. 绿茶 has no B1 yet, so a new batch starts at
        // 2.5 and its unnamed batch keeps its 6.
        EXPECT_EQ(f.Stock(), (QStringList{Q("80001|13000010|B1|15"), Q("80001|13000010|B2|4"),
                                          Q("80001|13000011||6"), Q("80001|13000011|B1|2.5"),
                                          Q("80001|13000012|B9|1")}));
        // Two dates are kept: time/Default holds the date chosen for the document, time/Today the
        // current day.
        QSettings ini(ShowTimeFilePath(), QSettings::IniFormat);
        EXPECT_EQ(ini.value(Q("time/Default")).toString(), Today(-1));
        EXPECT_EQ(ini.value(Q("time/Today")).toString(), Today());

        // Empty invoice: NULL in header and lines, batch "" in stock.
        w = f.OpenIn();
        ASSERT_TRUE(w);
        const QString second = Edit(w, "Edit_单号")->text();
        EXPECT_NE(second, number);
        FillStockIn(w);
        f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        // Without a cash payment the amount is stored as 0, not NULL, and 记账 is the full 80.
        EXPECT_EQ(f.Rows(Q("SELECT 发票号, 记账, 现付金额 FROM 库单信息 WHERE 编号 = '") + second + Q("'")),
                  QStringList{Q("NULL|80|0")});
        EXPECT_EQ(f.Rows(Q("SELECT 发票号 FROM 库房明细 WHERE 单据编号 = '") + second + Q("'")),
                  (QStringList{Q("NULL"), Q("NULL")}));
        // The document stores a missing invoice as NULL, but the batch key is an empty string, so
        // the goods join the existing unnamed batch: 6 + 2.5 = 8.5.
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000011' AND 发票号 = ''")),
                  QStringList{Q("8.5")});
    }
}

// A flow bound to the method for the user's department: the document waits
// at the first step and moves no stock; another method is posted.
TEST(EntrySave, WaitingForApproval)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        auto &c = f.t.connection();
        // One flow with two steps, each with its own approver. Two are needed to show that a new
        // document starts at LCKZ1 and not at a later step.
        Exec(c, Q("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 新流程类型) VALUES "
                  "('LCKZ1', '[主管]', '{1000005$}', '20240101001'), ('LCKZ2', '[经理]', '{1000006$}', '20240101001')"));
        // Binds the flow to the methods used by FillStockIn and FillStockOut for the user's
        // department. kMethodIn2 stays unbound, which the last part of the test relies on.
        Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20240101001', '30001', 160001), "
                  "('20240101001', '30001', 160003)"));
        const QStringList stock = f.Stock();

        for (bool out : {false, true}) {
            SCOPED_TRACE(out ? "stock-out" : "stock-in");
            EntryWindow *w = out ? f.OpenOut() : f.OpenIn();
            ASSERT_TRUE(w);
            const QString number = Edit(w, "Edit_单号")->text();
            out ? FillStockOut(w) : FillStockIn(w);
            f.boxes.ExpectMessage(out ? kConfirmOut : kConfirmIn, ui::Answer::Yes);
            // The user sees the same success text whether the document waits or is posted; only
            // the stored state and the stock tell them apart.
            f.boxes.ExpectMessage(out ? Q("出库单据保存成功！") : Q("入库单保存成功！"), ui::Answer::OK);
            EXPECT_TRUE(w->SaveDocument());
            // State 0 means waiting. 流程 takes the approver of the first step, and 审核人 stays NULL
            // as nobody has approved yet.
            EXPECT_EQ(f.Rows(Q("SELECT 状态, 流程, 流程类型, 当前步骤, 审核人 FROM 库单信息 WHERE 编号 = '") + number
                             + Q("'")),
                      QStringList{Q("0|{1000005$}|20240101001|LCKZ1|NULL")});
            // The lines are stored right away even though the stock is untouched.
            EXPECT_EQ(f.Rows(Q("SELECT 单据编号 FROM 库房明细 WHERE 单据编号 = '") + number + Q("'")).size(), 2);
            EXPECT_EQ(f.Stock(), stock);
            f.Flush();
        }

        // Method B has no flow: posted.
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        // The same document with the other method, so the missing flow binding is the only reason
        // it is posted at once.
        FillStockIn(w, kMethodIn2);
        f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 流程, 流程类型, 方式 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                  QStringList{Q("1|NULL|NULL|赠送入库")});
        EXPECT_NE(f.Stock(), stock);
    }
}

// Stock-out: negative lines with their batches, stock taken out; a short
// third line leaves nothing at all.
TEST(EntrySave, StockOutPostsAndShortBatchLeavesNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryWindow *w = f.OpenOut();
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        FillStockOut(w);
        f.boxes.ExpectMessage(kConfirmOut, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("出库单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        // Read without a WHERE because this is the only document so far. Type 2 is a stock-out,
        // and 记账 stays positive at 52 although the line quantities are stored as negative numbers.
        EXPECT_EQ(f.Rows(kHeaderColumns),
                  QStringList{Q("2|1|1000002|NULL|80001|NULL|150001|领用出库|NULL|0|52|NULL|NULL|NULL|NULL|") + Today()});
        EXPECT_EQ(f.Rows(kLineColumns), (QStringList{Q("20001|80001|13000010|-3|12|特级|0|2|B1"),
                                                     Q("20001|80001|13000011|-2|8|NULL|0|2|NULL")}));
        // Each line takes from the batch it was picked from: B1 goes from 10 to 7, the unnamed
        // batch from 6 to 4. B2 holds the same goods as B1 and is not touched.
        EXPECT_EQ(f.Stock(), (QStringList{Q("80001|13000010|B1|7"), Q("80001|13000010|B2|4"),
                                          Q("80001|13000011||4"), Q("80001|13000012|B9|1")}));
        f.Flush();

        // Third line short (the batch holds 1, the line takes 2 - as a
        // prefilled line would arrive, never edited).
        const QStringList stock = f.Stock();
        w = f.OpenOut();
        ASSERT_TRUE(w);
        Choose(w, "CB_仓库", kMain);
        Choose(w, "CB_方式", kMethodOut);
        w->SetDocumentReceiver(ReceiverKind::Employee, Q("1000002"), Q("张三"));
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("7")));
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("13"), Q("B2"), Q("4")));
        w->AddPickedStockRow(Batch(Q("13000012"), Q("饼干"), Q("3.5"), Q("B9"), Q("1")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("1")));
        EXPECT_TRUE(EditCell(w, 2, "数量", Q("1")));
        // Set directly in the grid, so that 2 out of a batch of 1 gets as far as the save.
        Grid(w)->TextMatrix(3, w->ColumnByTitle(Q("数量")), Q("2"));
        f.boxes.ExpectMessage(kConfirmOut, ui::Answer::Yes);
        // The message names goods and batch, since the same goods may lie in several batches.
        f.boxes.ExpectMessage(Q("饼干:B9库存不足!"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        EXPECT_EQ(f.Documents(), 1);
        EXPECT_EQ(f.Lines(), 2);
        EXPECT_EQ(f.Stock(), stock);
    }
}

// The receiver: an employee goes to 申请人, a partner to 供应商编号; the
// kind comes with the pick, so a menu item whose picker closes unused
// changes nothing.
TEST(EntrySave, ReceiverKindFollowsThePick)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();

    // The real employee picker, while a browse "员工管理" is open too: the
    // pick goes to the window that asked for it.
    basedata::RegisterEmployeeWindows();
    // Stays open through all the cases. It is opened under its own window class, separate from the
    // picker's, so both can exist at once.
    QPointer<QWidget> browse = ui::OpenWindow(basedata::EmployeeWindowClass()).window;
    ASSERT_TRUE(browse);
    QPointer<basedata::EmployeeWindow> picker;
    // Triggers the menu item and then looks the picker up by its class, so the open browse window
    // cannot be mistaken for it. The result goes into the shared picker variable, which the cases
    // read.
    const auto openPicker = [&picker](EntryWindow *w) {
        Control<QAction>(w, "内部人员")->trigger();
        picker = qobject_cast<basedata::EmployeeWindow *>(ui::LoadedWindow(basedata::EmployeePickerWindowClass()));
    };

    struct Case {
        const char *name;
        std::function<void(EntryWindow *)> choose;
        const char *stored; // 申请人|供应商编号
    };
    const std::vector<Case> cases{
        {"employee picked",
         [&](EntryWindow *w) {
             openPicker(w);
             ASSERT_TRUE(picker);
             // The picker belongs to the entry window that opened it, which ties the pick to that
             // window.
             EXPECT_EQ(picker->parentWidget(), w);
             grid::FlexGrid *list = picker->list();
             // The grid counts its heading as row 0, so its row 1 is row 0 of the view's model,
             // the one double-clicked below.
             ASSERT_EQ(list->TextMatrix(1, basedata::EmpColName), Q("张三"));
             QTableView *view = list->view();
             // The click goes to the viewport because item views take their mouse events there and
             // visualRect answers in its coordinates.
             QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                                view->visualRect(view->model()->index(0, basedata::EmpColName)).center());
             // Either outcome counts as closed: the picker may be destroyed already or just
             // hidden.
             EXPECT_TRUE(picker.isNull() || !picker->isVisible());
             EXPECT_EQ(Edit(w, "Edit_收货方")->text(), Q("张三"));
         },
         "1000002|NULL"},
        {"partner picked", [](EntryWindow *w) { w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行")); },
         "NULL|150001"},
        {"partner, then the employee picker closed unused",
         [&](EntryWindow *w) {
             w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
             openPicker(w);
             ASSERT_TRUE(picker);
             picker->close();
             // Opening the employee picker must not switch the kind by itself; otherwise the
             // partner's number would be stored as an employee in 申请人.
             EXPECT_EQ(w->receiverKind(), ReceiverKind::Partner);
         },
         "NULL|150001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntryWindow *w = f.OpenOut();
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        FillStockOut(w);
        // FillStockOut has already set a partner. Clearing it means that the receiver stored can
        // only come from the case's own choice.
        w->SetDocumentReceiver(ReceiverKind::None, QString(), QString());
        c.choose(w);
        f.boxes.ExpectMessage(kConfirmOut, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("出库单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 申请人, 供应商编号 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                  QStringList{Q(c.stored)});
        f.Flush();
    }
    // Neither picking nor closing the picker may take the browse window with it.
    EXPECT_TRUE(browse);
    ui::UnloadWindow(basedata::EmployeeWindowClass());
}

// A posting that answers 1 for a line rolls the whole document back, and
// the failure names that line.
TEST(EntrySave, FailedPostingRollsBack)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    const QStringList stock = f.Stock();
    // Replaces the stock procedure by name with one that refuses 绿茶, so the save fails at the
    // posting step although the document itself is fine.
    db::RegisterProcedure(Q("更新库存"), [](db::ProcedureCall &call) {
        // The reply holds a StockPosting pointer, and any_cast on a pointer returns a pointer to
        // what is held, hence the two stars. It is null when something else is held, and the call
        // then counts as not handled.
        database::StockPosting **posting = call.reply ? std::any_cast<database::StockPosting *>(call.reply) : nullptr;
        if (!posting)
            return false;
        call.SetReturn(0);
        for (std::size_t i = 0; i < (*posting)->lines.size(); ++i) {
            if ((*posting)->lines[i].key.goods == QLatin1String("13000011")) {
                (*posting)->failedLine = i;
                call.SetReturn(1);
            }
        }
        return true;
    });
    EntryWindow *w = f.OpenIn();
    ASSERT_TRUE(w);
    FillStockIn(w);
    f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("更新商品信息库存信息出错:绿茶"), ui::Answer::OK);
    EXPECT_FALSE(w->SaveDocument());
    // Registers the program's own procedures again so the replacement does not reach later tests.
    // The checks since the save are EXPECTs, which do not return, so this line is reached even
    // when one of them fails.
    RegisterDatabaseProcedures();
    EXPECT_EQ(f.Documents(), 0);
    EXPECT_EQ(f.Lines(), 0);
    EXPECT_EQ(f.Stock(), stock);
    // The rollback concerns the database only; the window still shows both lines, so the user can
    // try again.
    EXPECT_EQ(Column(w, "名称"), (QStringList{Q("红茶"), Q("绿茶")}));
}

// A number taken by another workstation meanwhile: the header fails, a new
// number is drawn, and the next 保存 succeeds.
TEST(EntrySave, NumberTakenMeanwhile)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        // The number was drawn when the window opened but is not reserved. Storing another
        // document under it now makes the window's own header INSERT collide.
        Exec(f.t.connection(), Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                                 "VALUES (?, '1000009', '80001', '2024-01-01 10:00:00', '2024-01-01', 1, 1)"),
             {number});
        FillStockIn(w);
        f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
        // No text is given because the second part comes from the database and differs between the
        // backends; the fixed beginning is checked separately below.
        f.boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        // The Part's words, then the provider's text of the refused INSERT.
        const QString failure = f.boxes.LastMessageText();
        EXPECT_TRUE(failure.startsWith(Q("保存库单信息出错！\r\n"))) << S(failure);
        EXPECT_GT(failure.size(), Q("保存库单信息出错！\r\n").size()) << S(failure);
        const QString renewed = Edit(w, "Edit_单号")->text();
        EXPECT_NE(renewed, number);
        // The first nine characters stay the same and only the rest of the number is drawn anew.
        EXPECT_TRUE(renewed.startsWith(number.left(9)));
        EXPECT_EQ(f.Lines(), 0);

        // Saved again from the same window without filling anything in, so the lines must have
        // survived the failed attempt.
        f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        // The user's own number shows that this is the window's document, not the row inserted
        // above for 1000009.
        EXPECT_EQ(f.Rows(Q("SELECT 经手人 FROM 库单信息 WHERE 编号 = '") + renewed + Q("'")), QStringList{Q("1000002")});
    }
}

// Remarks and line remarks come back exactly as typed; a row without a name
// ends the document.
TEST(EntrySave, TextsStoredAsTyped)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    // Quotes, doubled commas and SQL fragments: each would come back changed if the text were
    // pasted into a statement, split at commas or had its quotes doubled for good.
    for (const QString &remark : {Q("O'Brien"), Q("a,,b"), Q("'; DROP TABLE x; --"), Q("''")}) {
        SCOPED_TRACE(S(remark));
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        FillStockIn(w);
        Edit(w, "Edit_备注")->setText(remark);
        Edit(w, "Edit_发票号")->setText(remark);
        // The added 's makes the line's text differ from the header's, so one stored in place of
        // the other would be noticed.
        EXPECT_TRUE(EditCell(w, 1, "摘要", remark + Q("'s")));
        f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 备注, 发票号 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                  QStringList{remark + Q("|") + remark});
        // value(0) picks the first line, the one edited, and gives an empty string instead of
        // failing when no row was stored.
        EXPECT_EQ(f.Rows(Q("SELECT 摘要 FROM 库房明细 WHERE 单据编号 = '") + number + Q("' ORDER BY ID")).value(0),
                  remark + Q("'s"));
        f.Flush();
    }

    EntryWindow *w = f.OpenIn();
    ASSERT_TRUE(w);
    const QString number = Edit(w, "Edit_单号")->text();
    FillStockIn(w);
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("1"), Q("1")));
    // Two blanks count as no name. The third row is complete with quantity 1 but comes after the
    // blank one, so it is left out as well and only 13000010 is stored.
    Grid(w)->TextMatrix(2, w->ColumnByTitle(Q("名称")), Q("  "));
    f.boxes.ExpectMessage(kConfirmIn, ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
    EXPECT_TRUE(w->SaveDocument());
    EXPECT_EQ(f.Rows(Q("SELECT 商品编号 FROM 库房明细 WHERE 单据编号 = '") + number + Q("'")), QStringList{Q("13000010")});
}
