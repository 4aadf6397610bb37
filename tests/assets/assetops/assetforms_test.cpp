// The operation forms on one asset: the shared form (target, pickers,
// display combos), transfer, lending with its voucher, the return form and
// repair. Rows are checked in the database.

#include "opsfixture.h"

#include "components/db/command.h"
#include "components/report/report.h"
#include "database/assetreturn.h"
#include "database/numbertail.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "tests/assets/assetmain/assetmaintest.h"
#include "tests/support/lockwaits.h"
#include "tests/support/pgrelay.h"
#include "tests/assets/listwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

using namespace opstest;
using assets::PickerRow;

namespace {

// Drives the operation forms as a user would and compares the stored rows afterwards. Each test
// builds an Ops fixture with its own database, opens a form on an asset or loan number, fills it
// through ReceivePick or its fields and clicks 保存. The message texts, the tables and whether the
// window has gone then tell the outcome. Several tests change rows behind an open form, or replace
// a registered procedure, to reach the refusals. Procedure registrations are shared by the whole
// program, so a replaced one must be registered again before the test ends.
QString Today(const char *format) { return QDate::currentDate().toString(QString::fromLatin1(format)); }

} // namespace

// ---- the shared form ------------------------------------------------------------

TEST(AssetOperationForm, PickerRowsFillAndClearAsTheFormSays)
{
    // Both pickers belong to one form and depend on each other: a person sets the department, and
    // a department may drop the person.
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    auto w = Open(AssetOperationKind::Transfer, QStringLiteral("A1"));
    ASSERT_TRUE(w);
    // A picker row says which fields a chosen row fills. It is found by the kind of form and the
    // name of its button.
    const PickerRow &person = Picker(AssetOperationKind::Transfer, "Button_选择人员");
    const PickerRow &department = Picker(AssetOperationKind::Transfer, "Button_选择部门1");

    // A person brings the department along.
    w->ReceivePick(person, {"1000010", "李四", "30003", "行政一科"});
    EXPECT_EQ(w->Text("Edit_转交人员"), QStringLiteral("李四"));
    // The field shows the name while its tag holds the code; it is the codes that are later
    // written to the asset.
    EXPECT_EQ(w->Tag("Edit_转交人员"), QStringLiteral("1000010"));
    EXPECT_EQ(w->Tag("Edit_转入部门"), QStringLiteral("30003"));
    // The same department keeps the person; another one clears it.
    w->ReceivePick(department, {"30003", "行政一科"});
    EXPECT_EQ(w->Tag("Edit_转交人员"), QStringLiteral("1000010"));
    w->ReceivePick(department, {"30002", "行政部"});
    EXPECT_EQ(w->Text("Edit_转交人员"), QString());
    EXPECT_EQ(w->Tag("Edit_转交人员"), QString());
    EXPECT_EQ(w->Text("Edit_转入部门"), QStringLiteral("行政部"));
    // Picked fields take no typing.
    EXPECT_TRUE(w->Edit(QStringLiteral("Edit_转交人员"))->isReadOnly());
    EXPECT_TRUE(w->Edit(QStringLiteral("Edit_转入部门"))->isReadOnly());
}

// The first half pins that an open window keeps its target, the second that a form opened without
// a target closes itself.
TEST(AssetOperationForm, KeepsTheTargetItWasOpenedOnAndGoesWithoutOne)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    auto repair = Open(AssetOperationKind::Repair, QStringLiteral("A1"));
    ASSERT_TRUE(repair);
    // A later opener's target never reaches the open window.
    EXPECT_EQ(Open(AssetOperationKind::Repair, QStringLiteral("A2")), repair);
    EXPECT_EQ(repair->TargetNumber(), QStringLiteral("A1"));
    // Answering Yes lets the repair be stored, and the stored number then proves which asset the
    // form kept.
    t.boxes.ExpectMessage(QStringLiteral("是否确定本次维修信息？"), ui::Answer::Yes);
    ASSERT_TRUE(Click(repair, "Button_保存"));
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 资产编号 FROM 维修信息")), QStringList{QStringLiteral("A1")});
    EXPECT_TRUE(Gone(repair));

    // Each of the six kinds gets an empty number; its window is created but must be gone without a
    // message.
    for (AssetOperationKind kind : {AssetOperationKind::Transfer, AssetOperationKind::Lend, AssetOperationKind::Return,
                                    AssetOperationKind::Repair, AssetOperationKind::Disposal,
                                    AssetOperationKind::Delete}) {
        auto w = Open(kind, QString());
        ASSERT_TRUE(w);
        EXPECT_TRUE(Gone(w)) << assets::OperationDescription(kind).registryName;
    }
    EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
}

TEST(AssetOperationForm, ShowsTheAssetWithItsCodesAsNamesAndItsAccessories)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    // Fills the optional columns, so that the fields showing them have something to prove.
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 供应商='惠普', 备注='旧机', 资产规格='X1' WHERE 资产编号='A1'")));
    ASSERT_TRUE(t.exec(QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,数量) VALUES ('F1','A1','102',2)")));
    auto w = Open(AssetOperationKind::Transfer, QStringLiteral("A1"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Text("Edit_资产名称"), QStringLiteral("笔记本"));
    EXPECT_EQ(w->Text("Edit_规格"), QStringLiteral("X1"));
    EXPECT_EQ(w->Text("Edit_使用部门"), QStringLiteral("财务部"));
    EXPECT_EQ(w->Text("Edit_使用人员"), QStringLiteral("张三"));
    EXPECT_EQ(w->Text("CB_存放地点"), QStringLiteral("一号库"));
    EXPECT_EQ(w->Text("CB_使用情况"), QStringLiteral("在用"));
    EXPECT_EQ(w->Text("CB_供应商"), QStringLiteral("惠普"));
    EXPECT_EQ(w->Text("Edit_备注"), QStringLiteral("旧机"));
    // A display combo shows the asset's present state, so it takes no input here.
    EXPECT_FALSE(w->Combo(QStringLiteral("CB_使用情况"))->isEnabled());

    // The accessory page loads when first shown, codes hidden.
    w->Pages()->setCurrentIndex(1);
    grid::FlexGrid *g = w->AccessoryGrid();
    // One heading row and the single accessory inserted above.
    ASSERT_EQ(g->Rows(), 2);
    for (int c = 0; c < g->Cols(); ++c)
        EXPECT_EQ(g->ColHidden(c), g->TextMatrix(0, c) == "编号" || g->TextMatrix(0, c) == "物品编号") << c;

    // An asset of a company: the company is its department (Part's forms
    // showed nothing); the brief read of repair and delete does the same.
    auto company = Open(AssetOperationKind::Disposal, QStringLiteral("A7"), QStringLiteral("打印机"));
    EXPECT_EQ(company->Text("Edit_使用部门"), QStringLiteral("分公司"));
    auto brief = Open(AssetOperationKind::Repair, QStringLiteral("A7"));
    EXPECT_EQ(brief->Text("Edit_使用部门"), QStringLiteral("分公司"));
    // The tag holds the company's code, so what is saved later matches the name shown.
    EXPECT_EQ(brief->Tag("Edit_使用部门"), QStringLiteral("20002"));
}

// A combo with a single row could easily select it by itself and so claim a value the asset does
// not have.
TEST(AssetOperationForm, DisplayCombosShowNothingForAnAssetWithoutThatValue)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    // Removing the second place and the second state leaves one row in each source table, the case
    // in which a wrong preselection would show.
    ASSERT_TRUE(t.exec(QStringLiteral("DELETE FROM 仓库信息 WHERE 编号='2'")));
    ASSERT_TRUE(t.exec(QStringLiteral("DELETE FROM 使用情况 WHERE 编号='2'")));
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 存放地点编号=NULL, 使用情况编号=NULL WHERE 资产编号='A1'")));
    auto w = Open(AssetOperationKind::Transfer, QStringLiteral("A1"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Combo(QStringLiteral("CB_存放地点"))->currentIndex(), -1);
    EXPECT_EQ(w->Combo(QStringLiteral("CB_使用情况"))->currentIndex(), -1);
    // The choice of the new place keeps its lone row.
    EXPECT_EQ(w->Text("CB_转入地点"), QStringLiteral("一号库"));
}

// ---- transfer -------------------------------------------------------------------------

TEST(AssetTransfer, WritesNamesToTheLogAndCodesToTheAsset)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // The main window's list shows the assets of the place A1 leaves.
        assettest::ListWindow lw;
        // Narrows the list to the old place first; otherwise A1 would stay listed after the
        // transfer and the reload could not be noticed.
        lw.choose(lw.item(QStringLiteral("存放地点"), QStringLiteral("一号库")));
        ASSERT_TRUE(lw.numbers().contains(QStringLiteral("A1")));
        auto w = Open(AssetOperationKind::Transfer, QStringLiteral("A1"));
        ASSERT_TRUE(w);
        // The quote tests the quoting of values, the doubled comma any joining or splitting at
        // commas.
        w->ReceivePick(Picker(AssetOperationKind::Transfer, "Button_选择人员"), {"1000010", "O'Brien", "30003", "a,,b"});
        // The second row is 二号库, stored with the code 2.
        w->Combo(QStringLiteral("CB_转入地点"))->setCurrentIndex(1);
        // The wide spaces at both ends must go, while the commas and quotes inside must reach the
        // log unchanged.
        w->Edit(QStringLiteral("Edit_备注"))->setText(QStringLiteral("\u3000 O'Brien,,'' \u3000"));
        ASSERT_TRUE(Click(w, "Button_保存"));
        // The last command and the database's error are printed only if the comparison fails.
        EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("固定资产转移成功！")})
            << S(SharedCommandText) << S(MainConnection.ErrorDescription());
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 资产编号,原使用人,接收人员,原存放地点,现存放地点,原使用部门,现使用部门,"
                                        "使用情况,操作人员,备注 FROM 转移日志")),
                  QStringList{QStringLiteral("A1|张三|O'Brien|一号库|二号库|财务部|a,,b|在用|张三|O'Brien,,''")});
        EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 转移日志 WHERE 操作时间 IS NOT NULL")), "1");
        // The company follows the department's chain: 30003 > 30002 > 20001.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 使用部门编号,存放地点编号,使用人编号,公司编号 FROM 固定资产 WHERE 资产编号='A1'")),
                  QStringList{QStringLiteral("30003|2|1000010|20001")});
        // The list reloaded the place it showed: A1 left it.
        EXPECT_FALSE(lw.numbers().contains(QStringLiteral("A1")));
        EXPECT_TRUE(Gone(w));
    }
}

// A7 starts without a place and without a user, and only a department is chosen. What was not
// chosen must arrive as NULL, not as an empty text or a value taken from the form.
TEST(AssetTransfer, ADepartmentAloneClearsTheUserAndNoPlaceWritesNull)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    auto w = Open(AssetOperationKind::Transfer, QStringLiteral("A7"));
    ASSERT_TRUE(w);
    w->ReceivePick(Picker(AssetOperationKind::Transfer, "Button_选择部门1"), {"30004", "分公司办"});
    ASSERT_TRUE(Click(w, "Button_保存"));
    // The company 20002 was not picked; it follows from the department 30004.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 使用部门编号,存放地点编号,使用人编号,公司编号 FROM 固定资产 WHERE 资产编号='A7'")),
              QStringList{QStringLiteral("30004|NULL|NULL|20002")});
    // A company-owned asset: the company was its department.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 原使用部门,接收人员,现存放地点,备注 FROM 转移日志")),
              QStringList{QStringLiteral("分公司|NULL|NULL|NULL")});
}

// Two refusals on one window: the first before anything is sent, the second because the row
// changed after the form had read it.
TEST(AssetTransfer, RefusedWithoutDepartmentOrWhenTheAssetLeftServiceMeanwhile)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    auto w = Open(AssetOperationKind::Transfer, QStringLiteral("A1"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("请选择转入部门!")});

    w->ReceivePick(Picker(AssetOperationKind::Transfer, "Button_选择部门1"), {"30002", "行政部"});
    // Changes the status directly in the database while the form still shows the asset as it was.
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 状态=3 WHERE 资产编号='A1'")));
    t.boxes.Clear();
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("更新资产信息出错！")});
    // No log row may remain, so the log and the asset change together or not at all.
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 转移日志")), "0");
    EXPECT_EQ(t.value(QStringLiteral("SELECT 使用部门编号 FROM 固定资产 WHERE 资产编号='A1'")), "30001");
    // After a refusal the window stays open, with the entries still in it.
    EXPECT_FALSE(Gone(w));
}

// ---- lending --------------------------------------------------------------------------

namespace {

// Lends `quantity` of A1 (资产数量 3) from a fresh form; the boxes shown.
QStringList Lend(Ops &t, const QString &quantity, bool due = false)
{
    // Earlier messages are dropped, so the list returned at the end holds this attempt alone.
    t.boxes.Clear();
    t.boxes.SetAutoAnswerOk(true);
    auto w = Open(AssetOperationKind::Lend, QStringLiteral("A1"));
    if (!w)
        return {QStringLiteral("<no window>")};
    w->ReceivePick(Picker(AssetOperationKind::Lend, "Button_选择人员"), {"1000010", "李四", "30003", "行政一科"});
    w->SetText("Edit_借出数量", quantity);
    w->DateBox(QStringLiteral("Trm_借出日期"))->setDate(QDate(2026, 3, 1));
    w->CheckBox(QStringLiteral("选择框1"))->setChecked(due);
    // The date is set even when the box is not ticked, which lets a test see that it is then not
    // stored.
    w->DateBox(QStringLiteral("Trm_拟还日期"))->setDate(QDate(2026, 4, 30));
    Click(w, "Button_保存");
    const QStringList shown = t.boxes.MessageTexts();
    // A successful save closes the window by itself, a refusal leaves it open. It has to be closed
    // here, since Open would hand the same window to the next call.
    if (w)
        w->close();
    Gone(w);
    return shown;
}

// The three outcomes an attempt can have here: accepted, more than is at hand, and nothing to
// lend.
const QString kLent = QStringLiteral("固定资产借用申请成功,请等待上级的审核！");
const QString kShort = QStringLiteral("现在数量不足,请重新设定!");
const QString kZero = QStringLiteral("借用数量为0,请重新设定!");

} // namespace

// What can be lent is the asset's quantity minus what each open loan still holds, that is, its
// quantity less the part already returned. The steps follow this sum through loans, a partial
// return and full returns.
TEST(AssetLending, QuantityIsCheckedAgainstWhatOpenLoansLeave)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 资产数量=3 WHERE 资产编号='A1'")));
    struct Case {
        const char *quantity;
        QString shown;
    };
    // 3.001 is just over the stock of 3. An empty text, a negative number and a tiny fraction all
    // count as zero, and zero is refused with its own text.
    const Case refused[] = {{"3.001", kShort}, {"", kZero}, {"0", kZero}, {"-1", kZero}, {"0.00000001", kZero}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.quantity);
        EXPECT_EQ(Lend(t, QString::fromLatin1(c.quantity)), QStringList{c.shown});
    }
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息")), "0");

    // 3 - 2 leaves 1, so the next attempt at 2 is refused and one at 1 passes.
    EXPECT_EQ(Lend(t, QStringLiteral("2")), QStringList{kLent});
    EXPECT_EQ(Lend(t, QStringLiteral("2")), QStringList{kShort}); // one left at hand
    EXPECT_EQ(Lend(t, QStringLiteral("1")), QStringList{kLent});  // the whole rest passes
    // A partial return of the first loan brings one back.
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 资产借还信息 SET 已还数量=1 WHERE 借用数量=2")));
    // After one piece came back the open loans hold (2 - 1) + 1 = 2 of 3, so 1 is free: 1.5 is too
    // much, and 1 fits.
    EXPECT_EQ(Lend(t, QStringLiteral("1.5")), QStringList{kShort});
    EXPECT_EQ(Lend(t, QStringLiteral("1")), QStringList{kLent});
    // A returned loan holds nothing.
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 资产借还信息 SET 是否归还=1")));
    // With all loans marked as returned the full 3 are free again, whatever their returned
    // quantities say.
    EXPECT_EQ(Lend(t, QStringLiteral("3")), QStringList{kLent});
    // The accepted attempts were 2, 1, 1 and 3; the refused ones left no row.
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息")), "4");
    // The asset row itself is not changed by lending.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 资产数量,状态 FROM 固定资产 WHERE 资产编号='A1'")), QStringList{"3|1"});
}

// Stores two loans on each backend, the second with a fraction and a due date, and compares nearly
// every column.
TEST(AssetLending, StoresTheLoanWithIsoDatesAndTodaysNumber)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // The doubled quote is SQL's way to write one quote inside a value. The remark must then
        // pass through the form and come back as O'Brien.
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 备注='O''Brien', 资产数量=3 WHERE 资产编号='A1'")));
        ASSERT_EQ(Lend(t, QStringLiteral("1")), QStringList{kLent});
        ASSERT_EQ(Lend(t, QStringLiteral("0.5"), true), QStringList{kLent});
        // A loan number is this prefix with the day plus a three-digit tail. Each backend's round
        // has its own database, so the count starts at 001.
        const QString prefix = QStringLiteral("ZCJY") + Today("yyyyMMdd");
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 编号,资产编号,借出日期,借出部门,借出人,拟还日期,借用部门,借用数量,借用人,"
                                        "借出备注,批准人,是否归还,已还数量 FROM 资产借还信息 ORDER BY 编号")),
                  (QStringList{prefix + "001|A1|2026-03-01|财务部|张三|NULL|行政一科|1|李四|O'Brien|NULL|0|0",
                               prefix + "002|A1|2026-03-01|财务部|张三|2026-04-30|行政一科|0.5|李四|O'Brien|NULL|0|0"}));
        // Each loan also leaves an entry in the system log that names the asset.
        EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件='借出固定资产:笔记本'")), "2");
    }
}

TEST(AssetLending, ANumberThatCannotBeDrawnWritesNothing)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    // Takes the place of the procedure that draws numbers; it sets an error and returns false, as
    // a locked database would.
    db::RegisterProcedure(QStringLiteral("生成尾号"), [](db::ProcedureCall &call) {
        call.connection.SetError(QStringLiteral("database is locked"));
        return false;
    });
    const QStringList shown = Lend(t, QStringLiteral("1"));
    // Put back before the checks, so that later tests draw numbers again whatever the checks find.
    database::RegisterNumberTailProcedure();
    // The database's reason follows the text.
    EXPECT_EQ(shown, QStringList{QStringLiteral("生成借用编号失败，本次保存未完成！\r\ndatabase is locked")});
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息")), "0");
}

// Another workstation holds the asset row while it lends 2 of 3: this one
// waits, then finds only 1 at hand.
TEST(AssetLending, TwoWorkstationsCannotBothLendTheLastUnits)
{
    for (db::Dialect dialect : testsupport::Backends()) {
        // The scene needs two transactions that wait for each other over a single row. SQLite
        // locks the whole database for a write, so only PostgreSQL is used; if it is not among the
        // backends, the loop does nothing.
        if (dialect != db::Dialect::PostgreSQL)
            continue;
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 资产数量=3 WHERE 资产编号='A1'")));
        // Opened once the other thread holds the row, so this thread cannot start lending too
        // early.
        std::latch holding(1);
        std::atomic<bool> committed{false};
        std::atomic<bool> lent{false};
        // A plain bool is enough: the thread writes it, and it is read only after join().
        bool sawWaiter = false;
        const db::ConnectionTarget target = t.database().target();
        std::thread other([&] {
            // The thread needs a connection of its own, since a transaction belongs to one
            // connection and would not block itself.
            db::Connection c;
            bool ok = c.OpenTarget(target) && c.BeginTrans()
                      && c.ExecNative(QStringLiteral("UPDATE 固定资产 SET 状态 = 状态 WHERE 资产编号 = 'A1'"))
                      && c.ExecNative(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借用数量) VALUES ('X1', 'A1', 2)"));
            // Counted down on failure too; otherwise the wait below would never end.
            holding.count_down();
            if (!ok)
                return;
            // Commits once this workstation's lending waits for the row.
            sawWaiter = testsupport::WaitUntilBlocking(c, [&] { return lent.load(); });
            committed = c.CommitTrans();
        });
        holding.wait();
        // Stops at the locked row until the other thread commits, and then sees that thread's loan
        // of 2.
        const QStringList shown = Lend(t, QStringLiteral("2"));
        // Ends the other thread's watch even if the lending came back without waiting, so join()
        // cannot hang.
        lent = true;
        other.join();
        ASSERT_TRUE(committed.load());
        EXPECT_TRUE(sawWaiter) << "the lending never waited for the other workstation";
        // 3 - 2 leaves 1, which is less than the 2 asked for. Had the stock been read before the
        // wait, both loans would have gone through.
        EXPECT_EQ(shown, QStringList{kShort});
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 编号 FROM 资产借还信息")), QStringList{"X1"});
    }
}

TEST(AssetLending, TheVoucherHoldsTheFormsValues)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    // The voucher is printed from a template file, which has to be in place before the report is
    // filled.
    ASSERT_TRUE(t.copyTemplate(QStringLiteral("借出凭证.grf")));
    auto w = Open(AssetOperationKind::Lend, QStringLiteral("A1"));
    ASSERT_TRUE(w);
    w->ReceivePick(Picker(AssetOperationKind::Lend, "Button_选择人员"), {"1000010", "李四", "30003", "行政一科"});
    w->SetText("Edit_借出数量", QStringLiteral("2"));
    w->SetText("Edit_备注", QStringLiteral("急用"));
    w->DateBox(QStringLiteral("Trm_借出日期"))->setDate(QDate(2026, 3, 1));

    // Fills the voucher from the form as it stands, generates it and joins its fields in a fixed
    // order. It runs twice on the same window, so the record count of 1 also shows that a second
    // printing replaces the first row.
    const auto voucher = [&w] {
        assets::OperationDescription(AssetOperationKind::Lend).voucher(*w);
        report::Report &r = w->Voucher();
        EXPECT_TRUE(r.Generate());
        EXPECT_EQ(r.Pages().size(), 1u);
        report::ReportRecordset &rs = r.DetailGrid().Recordset();
        EXPECT_EQ(rs.RecordCount(), 1);
        QStringList values;
        for (const char *f : {"资产编号", "资产名称", "借出部门", "借出人", "借用部门", "借用人", "借用数量", "拟还日期",
                              "批准人", "备注", "借出日期", "填表人"})
            values << rs.Value(0, rs.FieldIndex(QString::fromUtf8(f)));
        return values.join('|');
    };
    // Without a due date the field stays unset.
    EXPECT_EQ(voucher(), QStringLiteral("A1|笔记本|财务部|张三|行政一科|李四|2|||急用|2026-03-01|张三"));
    w->CheckBox(QStringLiteral("选择框1"))->setChecked(true);
    w->DateBox(QStringLiteral("Trm_拟还日期"))->setDate(QDate(2026, 4, 30));
    EXPECT_EQ(voucher(), QStringLiteral("A1|笔记本|财务部|张三|行政一科|李四|2|2026-04-30||急用|2026-03-01|张三"));
    // Nothing is stored by printing.
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息")), "0");
}

// Also pins the starting values: the date box is disabled and holds today, and the quantity is 1.
TEST(AssetLending, TheDueDateFollowsItsBoxEveryChange)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    auto w = Open(AssetOperationKind::Lend, QStringLiteral("A1"));
    ASSERT_TRUE(w);
    QCheckBox *box = w->CheckBox(QStringLiteral("选择框1"));
    QDateEdit *due = w->DateBox(QStringLiteral("Trm_拟还日期"));
    EXPECT_FALSE(due->isEnabled());
    EXPECT_EQ(due->date(), QDate::currentDate());
    EXPECT_EQ(w->Text("Edit_借出数量"), QStringLiteral("1"));
    box->setChecked(true); // the keyboard's space does the same
    // Switched on and off again, since the date box must follow each change and not just the
    // first.
    EXPECT_TRUE(due->isEnabled());
    box->setChecked(false);
    EXPECT_FALSE(due->isEnabled());
}

// ---- the return form ---------------------------------------------------------------------

namespace {

// Adds loan L1 of asset A2, without a due date. The quantities go into the statement as bare text,
// which lets a caller pass NULL as well as a number.
void AddLoan(Ops &t, const char *quantity, const char *returned = "0")
{
    ASSERT_TRUE(t.exec(QStringLiteral("INSERT INTO 资产借还信息 (编号,资产编号,借出日期,借出部门,借出人,借用部门,借用人,借用数量,"
                                      "已还数量,借出备注) VALUES ('L1','A2','2026-03-01','行政一科','李四','财务部','王五',%1,%2,"
                                      "'备用')")
                           .arg(QString::fromLatin1(quantity), QString::fromLatin1(returned))));
}

} // namespace

// Takes one loan from display to booking on each backend: the proposed people, the loan row after
// the return, and the log entry with its own number.
TEST(AssetReturnForm, ShowsTheLoanWithItsDefaultsAndBooksTheReturn)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // The booking runs as a stored procedure, which must be registered before 保存 is clicked.
        database::RegisterAssetReturnProcedure();
        AddLoan(t, "2");
        // A return is opened on the number of the loan, not of the asset; the form finds A2
        // through it.
        auto w = Open(AssetOperationKind::Return, QStringLiteral("L1"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->AssetNumber(), QStringLiteral("A2"));
        EXPECT_EQ(w->Text("Edit_资产名称"), QStringLiteral("打印机"));
        EXPECT_EQ(w->Text("Edit_借出人员"), QStringLiteral("李四"));
        EXPECT_EQ(w->Text("Edit_借用数量"), QStringLiteral("2"));
        EXPECT_EQ(w->Text("Edit_已还数量"), QStringLiteral("0"));
        EXPECT_EQ(w->Text("Edit_拟还日期"), QString());
        EXPECT_EQ(w->Text("Edit_归还人员"), QStringLiteral("王五")); // the borrower
        EXPECT_EQ(w->Text("Edit_验收人员"), QStringLiteral("张三")); // the operator
        EXPECT_EQ(w->Text("Edit_备注"), QStringLiteral("备用"));

        // The full 2 come back, so the loan must also be marked as returned.
        w->SetText("Edit_现还数量", QStringLiteral("2"));
        w->DateBox(QStringLiteral("Trm_归还日期"))->setDate(QDate(2026, 3, 9));
        w->SetText("Edit_备注", QStringLiteral("O'Brien 验收"));
        ASSERT_TRUE(Click(w, "Button_保存"));
        EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("归还资产成功！")});
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 已还数量,是否归还,归还日期,归还人,归还备注 FROM 资产借还信息")),
                  QStringList{QStringLiteral("2|1|2026-03-09|王五|O'Brien 验收")});
        // The log number is built like a loan number but with its own prefix. The acceptor and the
        // operator are both 张三, and the lender comes from the loan.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 编号,资产编号,验收人,操作人员,借出人 FROM 归还日志")),
                  QStringList{QStringLiteral("ZCGH") + Today("yyyyMMdd") + QStringLiteral("001|A2|张三|张三|李四")});
        EXPECT_TRUE(Gone(w));
    }
}

// A loan stored without a quantity (before lending refused one) takes any
// return and is back at once.
TEST(AssetReturnForm, ALoanWithoutQuantityTakesTheReturn)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    database::RegisterAssetReturnProcedure();
    AddLoan(t, "NULL");
    auto w = Open(AssetOperationKind::Return, QStringLiteral("L1"));
    ASSERT_TRUE(w);
    // A missing quantity is shown as an empty field, not as 0.
    EXPECT_EQ(w->Text("Edit_借用数量"), QString());
    w->SetText("Edit_现还数量", QStringLiteral("1"));
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("归还资产成功！")});
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 已还数量,是否归还 FROM 资产借还信息")), QStringList{"1|1"});
}

// Goes through the refusals of the form itself first, then through the answers of the procedure,
// all on one window that only the last answer closes.
TEST(AssetReturnForm, RefusalsAndTheProceduresAnswers)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    database::RegisterAssetReturnProcedure();
    AddLoan(t, "3", "1");
    auto w = Open(AssetOperationKind::Return, QStringLiteral("L1"));
    ASSERT_TRUE(w);
    struct Case {
        const char *quantity;
        const char *shown;
    };
    // Of 3 lent, 1 is back, so 2 are open and 2.01 is just too much. An empty text and a tiny
    // fraction count as zero.
    const Case refused[] = {{"", "归还数量为0,请重新设定!"},
                            {"0.00000001", "归还数量为0,请重新设定!"},
                            {"2.01", "归还数量超过未还数量,请重新设定!"}};
    for (const Case &c : refused) {
        t.boxes.Clear();
        t.boxes.SetAutoAnswerOk(true);
        w->SetText("Edit_现还数量", QString::fromLatin1(c.quantity));
        ASSERT_TRUE(Click(w, "Button_保存"));
        EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QString::fromUtf8(c.shown)}) << c.quantity;
        EXPECT_EQ(t.boxes.Messages().back().request.icon, ui::Icon::Warning);
    }

    // Answer 1 (the loan went meanwhile): the window stays, nothing stored;
    // a failing call is answer 1 too, with the database's reason.
    const QString answer1 = QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢");
    w->SetText("Edit_现还数量", QStringLiteral("1"));
    // Renaming the loan makes it unfindable under L1, as if it had been removed while the form was
    // open.
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 资产借还信息 SET 编号='L2'")));
    t.boxes.Clear();
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.boxes.MessageTexts(), QStringList{answer1});
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 资产借还信息 SET 编号='L1'")));
    // The replacement changes the loan and then reports failure, so its change must be undone.
    db::RegisterProcedure(QStringLiteral("归还资产"), [](db::ProcedureCall &call) {
        call.connection.ExecNative(QStringLiteral("UPDATE 资产借还信息 SET 已还数量 = 9"));
        return false;
    });
    t.boxes.Clear();
    ASSERT_TRUE(Click(w, "Button_保存"));
    // The real procedure is needed again for the last answer below.
    database::RegisterAssetReturnProcedure();
    EXPECT_EQ(t.boxes.MessageTexts(),
              QStringList{answer1 + QStringLiteral("\r\nThe stored procedure '归还资产' failed.")});
    EXPECT_FALSE(Gone(w));
    // The returned quantity is still 1 and not 9, which shows that the failed call was rolled
    // back.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 已还数量,是否归还 FROM 资产借还信息")), QStringList{"1|0"});
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 归还日志")), "0");

    // Answer 2: returned elsewhere meanwhile; rolled back, the window goes.
    ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 资产借还信息 SET 是否归还=1")));
    t.boxes.Clear();
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("该资产已经归还,本操作自动撤销！")});
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 归还日志")), "0");
    // Here the window closes, because there is nothing left to return on this loan; after the
    // other refusals it stayed for another try.
    EXPECT_TRUE(Gone(w));
}

// A commit that fails (the server refuses at the end of the transaction)
// has its own text, the procedure's failure with a closing "！", then the
// server's reason; the window stays and the loan is as it was.
TEST(AssetReturnForm, AFailedCommitSaysSoAndKeepsTheLoan)
{
    for (db::Dialect dialect : testsupport::Backends()) {
        if (dialect != db::Dialect::PostgreSQL)
            continue; // SQLite checks nothing at the commit
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        database::RegisterAssetReturnProcedure();
        AddLoan(t, "3", "1");
        // Lets the insert itself pass and fails the transaction at its end, so the error reaches
        // the form only through the commit.
        ASSERT_TRUE(t.refuseCommitsAfterInsertInto(QStringLiteral("归还日志")));
        auto w = Open(AssetOperationKind::Return, QStringLiteral("L1"));
        ASSERT_TRUE(w);
        w->SetText("Edit_现还数量", QStringLiteral("1"));
        t.boxes.Clear();
        t.boxes.SetAutoAnswerOk(true);
        ASSERT_TRUE(Click(w, "Button_保存"));
        ASSERT_EQ(t.boxes.MessageTexts().size(), 1);
        const QString shown = t.boxes.MessageTexts().front();
        EXPECT_TRUE(shown.startsWith(
            QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢！\r\n")))
            << S(shown);
        EXPECT_TRUE(shown.contains(QStringLiteral("refused at commit"))) << S(shown);
        // A failed commit carries the information icon, unlike the warnings for a wrong quantity.
        EXPECT_EQ(t.boxes.Messages().back().request.icon, ui::Icon::Information);
        EXPECT_FALSE(Gone(w));
        // Both the loan and the log must look as if 保存 had never been clicked.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 已还数量,是否归还 FROM 资产借还信息")), QStringList{"1|0"});
        EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 归还日志")), "0");
    }
}

// ---- repair -------------------------------------------------------------------------------

TEST(AssetRepair, StoresEmptyValuesAsNullAndTheCompanyOfACompanyAsset)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    auto w = Open(AssetOperationKind::Repair, QStringLiteral("A7"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Text("Edit_资产名称"), QStringLiteral("打印机"));
    w->DateBox(QStringLiteral("日期框1"))->setDate(QDate(2026, 5, 6));
    // Answering No must store nothing and leave the window open, so the same form can be saved
    // right after.
    t.boxes.ExpectMessage(QStringLiteral("是否确定本次维修信息？"), ui::Answer::No);
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 维修信息")), "0");
    EXPECT_FALSE(Gone(w));

    // This expectation names no text, so it answers the repeated question whatever its wording.
    t.boxes.ExpectMessage(ui::Answer::Yes);
    ASSERT_TRUE(Click(w, "Button_保存"));
    // Each field left empty is stored as NULL, the cost included. The department column takes the
    // company's code 20002.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 资产编号,修理日期,修理原因,修理费用,修理描述,申请人,备注,部门编号 FROM 维修信息")),
              QStringList{QStringLiteral("A7|2026-05-06|NULL|NULL|NULL|NULL|NULL|20002")});
    EXPECT_EQ(t.boxes.MessageTexts().last(), QStringLiteral("维修信息保存成功。"));
    EXPECT_TRUE(Gone(w));

    auto second = Open(AssetOperationKind::Repair, QStringLiteral("A1"));
    second->ReceivePick(Picker(AssetOperationKind::Repair, "Button_选择人员"), {"1000010", "李四", "30003", "行政一科"});
    second->SetText("Edit_修理费用", QStringLiteral("12.5"));
    second->SetText("Edit_修理原因", QStringLiteral("O'Brien 摔坏"));
    t.boxes.ExpectMessage(ui::Answer::Yes);
    ASSERT_TRUE(Click(second, "Button_保存"));
    // The department stored is 30001, where the asset is used, and not 30003, which came with the
    // applicant. The applicant is stored by code.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 修理原因,修理费用,申请人,部门编号 FROM 维修信息 WHERE 资产编号='A1'")),
              QStringList{QStringLiteral("O'Brien 摔坏|12.5|1000010|30001")});
}

// ---- the disposal voucher ----------------------------------------------------------------

TEST(AssetDisposal, TheVoucherIsAFormToFillInByHand)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    ASSERT_TRUE(t.copyTemplate(QStringLiteral("清理凭证.grf")));
    auto w = Open(AssetOperationKind::Disposal, QStringLiteral("A1"), QStringLiteral("笔记本"));
    ASSERT_TRUE(w);
    // Calls the voucher function of this kind directly, with the open window as its source.
    assets::OperationDescription(AssetOperationKind::Disposal).voucher(*w);
    report::Report &r = w->Voucher();
    EXPECT_EQ(r.Title(), QStringLiteral("固定资产清理凭证"));
    ASSERT_TRUE(r.Generate());
    // A single row on a single page, even though there are no entries to print.
    EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), 1);
    EXPECT_EQ(r.Pages().size(), 1u);
    // Printing the voucher does not dispose of the asset: its status is still 1.
    EXPECT_EQ(t.value(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号='A1'")), "1");
}
