// The asset operations as a user reaches them in "固定资产管理系统": from a
// toolbar button or menu item of the main window (by objectName) to the rows
// stored; the loan list with its lists, its 归还 and its export; disposal
// and deletion with the list row they remove.

#include "opsfixture.h"

#include "../listwindow.h"
#include "assets/asseteditwindow.h"
#include "assets/assetloanrecords.h"
#include "components/ui/windowregistry.h"
#include "database/assetreturn.h"
#include "services/dataaccess.h"
#include "components/db/sqlvalues.h"
#include "services/failuretext.h"
#include "tests/support/pgrelay.h"
#include "tests/support/testdb.h"
#include "tests/support/typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace opstest;
using assettest::ListWindow;

namespace {

// The destructor sets Blocking outright rather than an earlier value, so the guard must not be
// nested: the inner one would end NonBlocking for the outer scope. It has to stand before the
// trigger that opens the window, since the style must already be in force then.
struct ModalStyleGuard {
    ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::NonBlocking); }
    ~ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::Blocking); }
};

// Codes joined by '$'. A test that needs one more appends it with its own separator, as
// SavedAssetStaysTheCurrentRow does with "$24".
const char kAllCodes[] = "12$13$15$18$20$22$23";

// The main window on the whole list (the root item), the asset's row current.
struct Road {
    ListWindow lw;
    explicit Road(const QString &asset = QString())
    {
        // The root item is chosen before the asset, because select() works on the rows listed and
        // the asset must be among them. With no asset given the constructor stops here and the
        // test picks its own row.
        lw.choose(lw.item(QStringLiteral("固定资产")));
        if (!asset.isEmpty())
            lw.select(asset);
    }
    // Paths that start with 工具条1/ are object names of toolbar actions and are searched below the
    // window; other paths go to the menu lookup. A failed ASSERT leaves just this helper, not the
    // test, so callers go on to check the window they expected from opened().
    void trigger(const char *path)
    {
        const QString p = QString::fromUtf8(path);
        QAction *a = p.startsWith(QStringLiteral("工具条1/")) ? lw.window->findChild<QAction *>(p) : lw.window->MenuItem(p);
        ASSERT_NE(a, nullptr) << path;
        a->trigger();
    }
    // Returns null when the window is not loaded or is of another type, so callers assert the
    // result first. The QPointer turns null by itself once the window is deleted, which lets a
    // test write `if (lend)` after a save that may have closed the form.
    template <typename W = AssetOperationWindow>
    QPointer<W> opened(const char *name)
    {
        return qobject_cast<W *>(ui::LoadedWindow(QString::fromUtf8(name)));
    }
    // 归还 of the loan list on loan row `row`: the return window.
    QPointer<AssetOperationWindow> returnFrom(assets::AssetLoanRecordsWindow *list, int row, Ops &t)
    {
        // The current row decides which loan the button acts on, so it is set before the click.
        list->LoanGrid()->Row(row);
        // Emptied before the window opens, so a later MessageTexts() holds just what this return
        // said.
        t.boxes.Clear();
        // EXPECT and not ASSERT: the fatal macros of gtest need a function that returns void. If
        // the click fails, the caller's check of the returned pointer stops the test.
        EXPECT_TRUE(Click(list, "Cbutton_归还"));
        return opened("AssetReturnWindow");
    }
};

} // namespace

// A transfer is followed from the button to three places: the log, which keeps department names,
// the asset, which keeps the department's number, and the list, which shows the name again.
TEST(AssetOperationRoads, TransferFromTheToolbar)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    t.setPermissions(QString::fromLatin1(kAllCodes));
    Road road(QStringLiteral("A1"));
    road.trigger("工具条1/调拨");
    auto w = road.opened("AssetTransferWindow");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("资产转移"));
    // The reply of the department picker is handed to the form directly, number first and name
    // second, so no picker window takes part.
    w->ReceivePick(Picker(AssetOperationKind::Transfer, "Button_选择部门1"), {"30002", "行政部"});
    ASSERT_TRUE(Click(w, "Button_保存"));
    EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("固定资产转移成功！")});
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 原使用部门,现使用部门 FROM 转移日志")), QStringList{"财务部|行政部"});
    // No person is picked for the new department, so the asset is expected to end without a user:
    // 使用人编号 is NULL beside the new number 30002.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 使用部门编号,使用人编号 FROM 固定资产 WHERE 资产编号='A1'")),
              QStringList{"30002|NULL"});
    // The list was loaded again at the item it showed: the new department.
    const int row = road.lw.rowOf(QStringLiteral("A1"));
    // Row 0 holds the titles and rowOf() gives -1 for an asset not listed, so a result above 0
    // means a real data row. The next line needs that before it reads a cell.
    ASSERT_GT(row, 0);
    EXPECT_EQ(road.lw.grid().TextMatrix(row, 4), QStringLiteral("行政部"));
    EXPECT_TRUE(Gone(w));
}

// A loan is made, a second one is refused for want of stock, and the first is then returned
// through the loan list, on each backend. The single loan row found later proves that the refused
// attempt stored nothing.
TEST(AssetOperationRoads, LendTwiceThenReturnThroughTheLoanList)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // Registered before the first return is saved; the other tests that save a return do the
        // same.
        database::RegisterAssetReturnProcedure();
        t.setPermissions(QString::fromLatin1(kAllCodes));
        // Three pieces make the two attempts differ: 2 of 3 can be lent and leave 1, so a second
        // loan of 2 must fail.
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 资产数量=3 WHERE 资产编号='A1'")));
        Road road(QStringLiteral("A1"));

        // Both rounds do the same and just the expected answer changes, so their order matters:
        // the second is short because the first one took its 2 pieces.
        for (const QString &expected : {QStringLiteral("固定资产借用申请成功,请等待上级的审核！"),
                                       QStringLiteral("现在数量不足,请重新设定!")}) {
            t.boxes.Clear();
            // The closing message is not announced with ExpectMessage here; it is answered with OK
            // automatically and its text is compared afterwards.
            t.boxes.SetAutoAnswerOk(true);
            road.trigger("资产管理/资产借出");
            auto lend = road.opened("AssetLendWindow");
            ASSERT_TRUE(lend);
            lend->SetText("Edit_借出数量", QStringLiteral("2"));
            ASSERT_TRUE(Click(lend, "Button_保存"));
            EXPECT_EQ(t.boxes.MessageTexts(), QStringList{expected});
            // After a successful loan the form may be gone already and the pointer null. After the
            // refusal it is still open and has to be closed before the menu item is used again.
            if (lend)
                lend->close();
            Gone(lend);
        }

        road.trigger("资产管理/资产归还");
        auto list = road.opened<assets::AssetLoanRecordsWindow>("AssetLoanRecordsWindow");
        ASSERT_TRUE(list);
        grid::FlexGrid *g = list->LoanGrid();
        // The title row and one loan: the refused attempt left no row.
        ASSERT_EQ(g->Rows(), 2);
        EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("0"));
        EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("笔记本"));
        g->Row(1);
        t.boxes.Clear();
        ASSERT_TRUE(Click(list, "Cbutton_归还"));
        auto back = road.opened("AssetReturnWindow");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->windowTitle(), QStringLiteral("归还资产"));
        back->SetText("Edit_现还数量", QStringLiteral("2"));
        ASSERT_TRUE(Click(back, "Button_保存"));
        EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("归还资产成功！")});
        // All 2 pieces lent came back, so 已还数量 reaches the quantity lent and the loan is flagged
        // as returned.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 已还数量,是否归还 FROM 资产借还信息")), QStringList{"2|1"});
        EXPECT_TRUE(Gone(back));
        // The list is not refreshed: the loan still shows open until loaded.
        EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("0"));
        // Top item 1 of the tree lists the returned loans and item 0 the open ones. The loan now
        // stands in the returned list, with the flag as stored.
        list->ListAssetLoans(list->Tree()->topLevelItem(1));
        EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("1"));
    }
}

// 资产管理 › 资产归还 → the loan list → 归还, twice: a loan of
// 99999999999.9999 returned as 99999999999.9998 and 0.0001 is closed (the
// form's own check and the procedure count exactly).
TEST(AssetOperationRoads, ALoanAtTheLimitReturnedInTwoPartsIsClosed)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        database::RegisterAssetReturnProcedure();
        t.setPermissions(QString::fromLatin1(kAllCodes));
        // Quantity and loan are written by SQL, so the test starts with a loan of the whole stock
        // and exercises the return alone.
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 资产数量=99999999999.9999 WHERE 资产编号='A1'")));
        ASSERT_TRUE(t.exec(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借出人, 借用人, 借用数量) "
                                          "VALUES ('ZCJY1', 'A1', '2026-03-01', '王五', '李四', 99999999999.9999)")));
        Road road(QStringLiteral("A1"));
        road.trigger("资产管理/资产归还");
        auto list = road.opened<assets::AssetLoanRecordsWindow>("AssetLoanRecordsWindow");
        ASSERT_TRUE(list);
        grid::FlexGrid *g = list->LoanGrid();
        ASSERT_EQ(g->Rows(), 2);
        // 99999999999.9998 + 0.0001 = 99999999999.9999, exactly the quantity lent. Around this
        // size neighbouring doubles lie about 0.000015 apart, so a sum in binary floating point
        // could miss the equality that closes the loan.
        for (const char *quantity : {"99999999999.9998", "0.0001"}) {
            SCOPED_TRACE(quantity);
            // Row 1 serves both rounds: the list is not reloaded in between, so the loan stays
            // there and still shows open after the first part.
            auto back = road.returnFrom(list, 1, t);
            ASSERT_TRUE(back);
            back->SetText("Edit_现还数量", QString::fromLatin1(quantity));
            ASSERT_TRUE(Click(back, "Button_保存"));
            EXPECT_EQ(t.boxes.MessageTexts(), QStringList{QStringLiteral("归还资产成功！")});
            EXPECT_TRUE(Gone(back));
        }
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 已还数量,是否归还 FROM 资产借还信息")),
                  QStringList{"99999999999.9999|1"});
        // One log row for each part, sorted by quantity so the order does not depend on when they
        // were written. The extra parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 归还数量 FROM 归还日志 ORDER BY 归还数量")),
                  (QStringList{"0.0001", "99999999999.9998"}));
        list->close();
    }
}

// The disposal form is taken through its refusals, a No and a Yes, while the list beneath it is
// switched to another place. Status line, asset, disposal log and system log must agree at the
// end.
TEST(AssetOperationRoads, DisposalRemovesTheRowAndTheCountFollows)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    t.setPermissions(QString::fromLatin1(kAllCodes));
    Road road(QStringLiteral("A3"));
    // The first figure follows the rows listed: 5 here, 2 after the disposal in the shorter list
    // below.
    EXPECT_EQ(road.lw.status(), QStringLiteral("当前显示资产数量:5/5.5"));
    road.trigger("工具条1/清理");
    auto w = road.opened("AssetDisposalWindow");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("清理资产"));

    t.boxes.Clear();
    // Clicked with nothing filled in, the form complains about the person and stops. Once a person
    // is picked, the next click gets as far as the missing method, hence two messages in this
    // order.
    ASSERT_TRUE(Click(w, "Button_清理"));
    // The apostrophe in the name has to survive the way into the log, where it is compared
    // unchanged.
    w->ReceivePick(Picker(AssetOperationKind::Disposal, "Button_选择人员"), {"1000010", "O'Brien", "30003", "行政一科"});
    ASSERT_TRUE(Click(w, "Button_清理"));
    EXPECT_EQ(t.boxes.MessageTexts(), (QStringList{QStringLiteral("请选择清理人员!"), QStringLiteral("请选择/输入清理方式!")}));

    // A method of one's own; No writes nothing.
    w->Combo(QStringLiteral("CB_清理方式"))->setEditText(QStringLiteral("转让"));
    // The two commas in a row must arrive in 清理原因 as typed, with nothing split or dropped.
    w->SetText("Edit_备注", QStringLiteral("a,,b"));
    t.boxes.ExpectMessage(QStringLiteral("将清理固定资产:轿车,是否继续?"), ui::Answer::No);
    ASSERT_TRUE(Click(w, "Button_清理"));
    // The form was complete, so it is the No alone that keeps the log empty.
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 清理日志")), "0");

    // The list changes under the open form: the row is found by its number.
    road.lw.choose(road.lw.item(QStringLiteral("存放地点"), QStringLiteral("二号库")));
    // A3 stands in row 1 of this shorter list, and its removal must leave A4 and A7 in their
    // order.
    EXPECT_EQ(road.lw.numbers(), (QStringList{"A3", "A4", "A7"}));
    road.lw.grid().Row(1);
    // Without a text just the answer is laid down; the wording of the question was compared in the
    // round answered with No.
    t.boxes.ExpectMessage(ui::Answer::Yes);
    ASSERT_TRUE(Click(w, "Button_清理"));
    EXPECT_EQ(road.lw.numbers(), (QStringList{"A4", "A7"}));
    EXPECT_EQ(road.lw.status(), QStringLiteral("当前显示资产数量:2/2"));
    EXPECT_EQ(t.value(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号='A3'")), "3");
    // 操作人员 is the user at work, 张三, while 清理人员 is the person picked in the form. The method typed
    // by hand is stored as text, like one from the list would be.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 资产编号,资产名称,操作人员,操作日期,清理方式,清理原因,清理人员 FROM 清理日志")),
              QStringList{QStringLiteral("A3|轿车|张三|") + QDate::currentDate().toString(Qt::ISODate)
                          + QStringLiteral("|转让|a,,b|O'Brien")});
    // Checked for being set and not for its value, apart from the row comparison above.
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 清理日志 WHERE 清理日期 IS NOT NULL")), "1");
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件='清理固定资产:轿车'")), "1");
    EXPECT_TRUE(Gone(w));
    EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
}

// Deletion marks the asset with status 2 and logs it; the record itself stays in 固定资产 and can
// still be read after the row has left the list.
TEST(AssetOperationRoads, DeletionFromTheToolbarIsModalAndRemovesTheRow)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    t.setPermissions(QString::fromLatin1(kAllCodes));
    // Created before the trigger, so that the delete window opens in the non-blocking style and
    // the test can go on to drive it. The window must still report itself as modal, which is
    // checked below.
    ModalStyleGuard modal;
    Road road(QStringLiteral("A1"));
    road.trigger("工具条1/删除");
    auto w = road.opened("AssetDeleteWindow");
    ASSERT_TRUE(w);
    EXPECT_NE(w->windowModality(), Qt::NonModal);
    EXPECT_EQ(w->Text("Edit_资产名称"), QStringLiteral("笔记本"));
    EXPECT_EQ(w->Text("Edit_申请人"), QStringLiteral("张三"));

    t.boxes.ExpectMessage(QStringLiteral("将删除固定资产:笔记本,是否继续?"), ui::Answer::No);
    ASSERT_TRUE(Click(w, "Button_删除"));
    // After a No both the stored status and the row in the list are as before.
    EXPECT_EQ(t.value(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号='A1'")), "1");
    EXPECT_EQ(road.lw.rowOf(QStringLiteral("A1")) > 0, true);

    t.boxes.ExpectMessage(ui::Answer::Yes);
    ASSERT_TRUE(Click(w, "Button_删除"));
    EXPECT_EQ(t.value(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号='A1'")), "2");
    // No reason was entered, so 删除原因 is NULL and not an empty text.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT 资产编号,资产名称,操作人员,删除原因 FROM 删除日志 WHERE 删除日期 IS NOT NULL")),
              QStringList{"A1|笔记本|张三|NULL"});
    EXPECT_EQ(road.lw.rowOf(QStringLiteral("A1")), -1);
    // One row fewer and the total down by A1's quantity of 1: from 5/5.5 to 4/4.5.
    EXPECT_EQ(road.lw.status(), QStringLiteral("当前显示资产数量:4/4.5"));
    EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件='删除固定资产:笔记本'")), "1");
    EXPECT_TRUE(Gone(w));
}

// Another workstation deleted the asset while the form was open: the
// disposal changes no row, writes no log and keeps row and window.
TEST(AssetOperationRoads, TheSecondOfTwoWorkstationsIsRefused)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        t.setPermissions(QString::fromLatin1(kAllCodes));
        Road road(QStringLiteral("A1"));
        road.trigger("工具条1/清理");
        auto dispose = road.opened("AssetDisposalWindow");
        ASSERT_TRUE(dispose);
        // The form is filled in completely, so that the changed status is the one thing left that
        // can stop the disposal.
        dispose->ReceivePick(Picker(AssetOperationKind::Disposal, "Button_选择人员"), {"1000010", "李四", "30003", "行政一科"});
        dispose->Combo(QStringLiteral("CB_清理方式"))->setCurrentIndex(2);
        // Opened directly for the same asset, beside the disposal form. Both forms are thus loaded
        // while the asset still has its old status.
        auto remove = Open(AssetOperationKind::Delete, QStringLiteral("A1"), QStringLiteral("笔记本"));
        ASSERT_TRUE(remove);

        // A second connection plays the other workstation: it changes the status after both forms
        // are open, and the program is not told.
        std::unique_ptr<db::Connection> other = t.database().openSecond();
        ASSERT_TRUE(other->ExecNative(QStringLiteral("UPDATE 固定资产 SET 状态 = 2 WHERE 资产编号 = 'A1'")));
        // Four boxes in the order of the two clicks: question and failure of the disposal, then
        // question and failure of the deletion.
        t.boxes.ExpectMessage(ui::Answer::Yes);
        t.boxes.ExpectMessage(QStringLiteral("资产清理出错了!"), ui::Answer::OK);
        t.boxes.ExpectMessage(ui::Answer::Yes);
        t.boxes.ExpectMessage(QStringLiteral("资产删除出错了!"), ui::Answer::OK);
        ASSERT_TRUE(Click(dispose, "Button_清理"));
        ASSERT_TRUE(Click(remove, "Button_删除"));
        EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
        // Neither log has a row, so the attempt did not leave an entry behind for a change that
        // never took place.
        EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 清理日志")), "0");
        EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 删除日志")), "0");
        // The row stays because a refused operation does not remove it, even though the asset is
        // already deleted in the database.
        EXPECT_GT(road.lw.rowOf(QStringLiteral("A1")), 0);
        EXPECT_FALSE(Gone(dispose));
        EXPECT_FALSE(Gone(remove));
        other->Close();
    }
}

// A commit that fails (a check the server makes at the end of the
// transaction) says so with the server's reason, and keeps the asset in
// service, its row and the window.
TEST(AssetOperationRoads, AFailedCommitKeepsTheRowAndTheWindow)
{
    // The refusal at commit is set up for PostgreSQL alone. Where that backend is not among those
    // configured, the body does not run and the test passes without checking anything.
    for (db::Dialect dialect : testsupport::Backends()) {
        if (dialect != db::Dialect::PostgreSQL)
            continue;
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        t.setPermissions(QString::fromLatin1(kAllCodes));
        // The insert into 清理日志 itself succeeds and the error comes with the COMMIT, so the form
        // has seen its statements work before the transaction fails.
        ASSERT_TRUE(t.refuseCommitsAfterInsertInto(QStringLiteral("清理日志")));
        Road road(QStringLiteral("A1"));
        road.trigger("工具条1/清理");
        auto w = road.opened("AssetDisposalWindow");
        ASSERT_TRUE(w);
        w->ReceivePick(Picker(AssetOperationKind::Disposal, "Button_选择人员"), {"1000010", "李四", "30003", "行政一科"});
        w->Combo(QStringLiteral("CB_清理方式"))->setCurrentIndex(0);
        t.boxes.ExpectMessage(ui::Answer::Yes);
        // The text is left open here because the server's reason is part of it; its beginning and
        // the reason are compared below.
        t.boxes.ExpectMessage(ui::Answer::OK);
        ASSERT_TRUE(Click(w, "Button_清理"));
        EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
        const QString said = t.boxes.LastMessageText();
        // The form's own sentence ends at the line break and the server's reason follows after it.
        EXPECT_TRUE(said.startsWith(QStringLiteral("资产清理出错了!\r\n"))) << S(said);
        EXPECT_TRUE(said.contains(QStringLiteral("refused at commit"))) << S(said);
        // The change of status went back together with the log entry, so the asset is still in
        // service.
        EXPECT_EQ(t.value(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号='A1'")), "1");
        EXPECT_GT(road.lw.rowOf(QStringLiteral("A1")), 0);
        EXPECT_FALSE(Gone(w));
    }
}

// ---- the loan list ------------------------------------------------------------------------

namespace {

// 25 open loans L01..L25 of A1 lent on 2026-03-01 .. 2026-03-25, and three
// returned ones R1..R3 (the last without its asset row).
void AddLoans(Ops &t)
{
    QStringList values;
    // arg() fills both places of %1 with the number padded to two digits: i = 7 gives
    // ('L07','A1','2026-03-07',0,'李四'). The day therefore equals the loan's number, which the date
    // search relies on.
    for (int i = 1; i <= 25; ++i)
        values << QStringLiteral("('L%1','A1','2026-03-%1',0,'李四')").arg(i, 2, 10, QLatin1Char('0'));
    // The dates are chosen around the search from 10 to 12 March: R1 lies before it, R2 after it
    // and R3 on its first day.
    values << QStringLiteral("('R1','A2','2026-02-28',1,'王五')") << QStringLiteral("('R2','A2','2026-03-26',1,'王五')")
           << QStringLiteral("('R3','A99','2026-03-10',1,'王五')");
    ASSERT_TRUE(t.exec(QStringLiteral("INSERT INTO 资产借还信息 (编号,资产编号,借出日期,是否归还,借用人) VALUES ")
                       + values.join(',')));
}

// Texts as the cells store them, data rows only: row 0 is the title row and is left out, so size()
// is the number of loans listed.
QStringList Column(grid::FlexGrid *g, int col)
{
    QStringList texts;
    for (int r = 1; r < g->Rows(); ++r)
        texts << g->TextMatrix(r, col);
    return texts;
}

// A column as the user reads it on the screen.
QString ShownColumn(grid::FlexGrid *g, int col)
{
    // The model has no title row, so grid row r is model row r - 1. The texts are joined without a
    // separator, so three returned loans read 是是是.
    QString shown;
    for (int r = 1; r < g->Rows(); ++r)
        shown += g->model()->index(r - 1, col).data(Qt::DisplayRole).toString();
    return shown;
}

} // namespace

TEST(AssetLoanRecords, ListsOpenReturnedAllAndByDateWithBothEnds)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        AddLoans(t);
        auto *w = qobject_cast<assets::AssetLoanRecordsWindow *>(
            ui::OpenWindow(QStringLiteral("AssetLoanRecordsWindow")).window.data());
        ASSERT_TRUE(w);
        grid::FlexGrid *g = w->LoanGrid();
        EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("是否归还"));
        EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("借据编号"));
        // On opening the window shows 20 loans, although 25 open ones are stored. Choosing the
        // tree item below brings all 25.
        EXPECT_EQ(Column(g, 1).size(), 20);
        EXPECT_EQ(Column(g, 1).first(), QStringLiteral("L01"));
        // Opening the window leaves one entry in the system log.
        EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件='查看借还记录'")), "1");

        w->ListAssetLoans(w->Tree()->topLevelItem(0));
        EXPECT_EQ(Column(g, 1).size(), 25);
        // Joined into one text, 25 cells compare with a single string of 25 zeros, which checks
        // number and content together.
        EXPECT_EQ(Column(g, 0).join(QString()), QString(25, QLatin1Char('0')));
        // The user reads 是否归还 as 否 and 是; the cell keeps the stored flag.
        EXPECT_EQ(ShownColumn(g, 0), QString(25, QChar(u'否')));
        w->ListAssetLoans(w->Tree()->topLevelItem(1));
        // By loan number, not by date: the dates of R1, R2 and R3 are 28 February, 26 March and 10
        // March.
        EXPECT_EQ(Column(g, 1), (QStringList{"R1", "R2", "R3"}));
        EXPECT_EQ(Column(g, 0), (QStringList{"1", "1", "1"}));
        EXPECT_EQ(ShownColumn(g, 0), QStringLiteral("是是是"));
        EXPECT_EQ(Column(g, 2), (QStringList{"打印机", "打印机", ""})); // no asset row: listed all the same
        // Both end days count, so L10 and L12 are found. The search looks at the date alone: the
        // returned R3 of 10 March is listed beside the open loans.
        w->StartDate()->setDate(QDate(2026, 3, 10));
        w->EndDate()->setDate(QDate(2026, 3, 12));
        ASSERT_TRUE(Click(w, "Cbutton_按时间查询"));
        EXPECT_EQ(Column(g, 1), (QStringList{"L10", "L11", "L12", "R3"}));
        ASSERT_TRUE(Click(w, "Cbutton_查询全部"));
        // All loans together: 25 open and 3 returned.
        EXPECT_EQ(Column(g, 1).size(), 28);
        w->close();
    }
}

// The return button is tried on a returned loan, on the title row, on an open loan and once more
// while that loan's form is still open. The export comes last.
TEST(AssetLoanRecords, ReturnsOnlyOpenLoansOneAtATimeAndExports)
{
    Ops t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    AddLoans(t);
    auto *w = qobject_cast<assets::AssetLoanRecordsWindow *>(
        ui::OpenWindow(QStringLiteral("AssetLoanRecordsWindow")).window.data());
    ASSERT_TRUE(w);
    grid::FlexGrid *g = w->LoanGrid();

    w->ListAssetLoans(w->Tree()->topLevelItem(1));
    g->Row(1);
    t.boxes.ExpectMessage(QStringLiteral("该资产已经归还!"), ui::Answer::OK);
    ASSERT_TRUE(Click(w, "Cbutton_归还"));
    // Row 0 is the title row and no loan. The click gives the same message as a returned loan and
    // opens no form.
    g->Row(0);
    t.boxes.ExpectMessage(QStringLiteral("该资产已经归还!"), ui::Answer::OK);
    ASSERT_TRUE(Click(w, "Cbutton_归还"));
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("AssetReturnWindow")));

    w->ListAssetLoans(w->Tree()->topLevelItem(0));
    // The open loans start at L01 in row 1, so row 2 is L02.
    g->Row(2);
    ASSERT_TRUE(Click(w, "Cbutton_归还"));
    auto back = qobject_cast<AssetOperationWindow *>(ui::LoadedWindow(QStringLiteral("AssetReturnWindow")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TargetNumber(), QStringLiteral("L02"));
    // Another loan is chosen while the form for L02 is open. The click must give the message and
    // must not turn the open form over to L03.
    g->Row(3);
    t.boxes.ExpectMessage(QStringLiteral("正在归还处理,请处理完后再操作!"), ui::Answer::OK);
    ASSERT_TRUE(Click(w, "Cbutton_归还"));
    EXPECT_EQ(back->TargetNumber(), QStringLiteral("L02"));

    ASSERT_TRUE(Click(w, "Cbutton_导出"));
    // The workbook is expected in the folder of the test database, under its fixed name.
    EXPECT_TRUE(QFile::exists(t.database().folder() + QStringLiteral("/固定资产借出情况.xlsx")));
    EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
}

namespace {

// The texts of a grid that the user sees cut ("ZCJY20…"): a shown text
// wider than its column less the cell's padding, as "title: text".
QStringList CutTexts(grid::FlexGrid *g)
{
    const QFontMetrics fm(g->view()->font());
    QStringList cut;
    for (int c = 0; c < g->Cols(); ++c) {
        // The user does not see a hidden column, so its width says nothing about cut texts.
        if (g->ColHidden(c))
            continue;
        for (int r = 1; r < g->Rows(); ++r) {
            // The text shown is measured, not the one stored: 否 needs more room than the flag 0
            // behind it.
            const QString shown = g->model()->index(r - 1, c).data(Qt::DisplayRole).toString();
            // 8 pixels are allowed for the padding: a text 100 pixels wide needs a column of at
            // least 108, and at 107 it is reported.
            if (g->view()->columnWidth(c) < fm.horizontalAdvance(shown) + 8)
                cut << g->TextMatrix(0, c) + QStringLiteral(": ") + shown;
        }
    }
    return cut;
}

} // namespace

// 资产管理 › 资产归还: loan numbers as the lending form makes them, long
// asset, person and department names - every text of every list shows
// whole, and the six columns fit the window as it opens.
TEST(AssetLoanRecords, EveryTextShowsWhole)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        t.setPermissions(QString::fromLatin1(kAllCodes));
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 商品信息 SET 名称='激光打印机（彩色）' WHERE 编号='102'")));
        // Two open loans and one returned, the returned one with the longest department name. The
        // open list and the returned list therefore need different column widths.
        ASSERT_TRUE(t.exec(QStringLiteral(
            "INSERT INTO 资产借还信息 (编号,资产编号,借出日期,是否归还,借用人,借用部门,拟还日期) VALUES "
            "('ZCJY202603010001','A2','2026-03-01',0,'欧阳明','行政一科','2026-04-01'),"
            "('ZCJY202603020002','A1','2026-03-02',0,'李四','财务部','2026-04-02'),"
            "('ZCJY202603030003','A2','2026-03-03',1,'诸葛小明','分公司办公室','2026-04-03')")));
        Road road;
        road.trigger("资产管理/资产归还");
        auto list = road.opened<assets::AssetLoanRecordsWindow>("AssetLoanRecordsWindow");
        ASSERT_TRUE(list);
        // The window has to be shown before anything is measured: the viewport gets its real width
        // with the layout.
        list->show();
        grid::FlexGrid *g = list->LoanGrid();
        // The third loan is already returned and so is not in the list the window opens with.
        ASSERT_EQ(Column(g, 1), (QStringList{"ZCJY202603010001", "ZCJY202603020002"}));
        EXPECT_EQ(CutTexts(g), QStringList());
        int widths = 0;
        for (int c = 0; c < g->Cols(); ++c)
            widths += g->view()->columnWidth(c);
        // Columns wide enough for their texts are not sufficient; together they must also fit the
        // viewport, or the user would have to scroll sideways.
        EXPECT_LE(widths, g->view()->viewport()->width());

        // Another list: the columns follow its texts.
        list->ListAssetLoans(list->Tree()->topLevelItem(1));
        // The returned list holds one loan, whose department is longer than those just shown.
        // Widths kept from the former list could cut it.
        ASSERT_EQ(Column(g, 4), QStringList{QStringLiteral("分公司办公室")});
        EXPECT_EQ(CutTexts(g), QStringList());
        ASSERT_TRUE(Click(list, "Cbutton_查询全部"));
        // The title row and all three loans, so the widths must serve the short and the long texts
        // at once.
        ASSERT_EQ(g->Rows(), 4);
        EXPECT_EQ(CutTexts(g), QStringList());
        list->close();
    }
}

// 资产管理 › 修改资产 on an asset below the first row: after 保存 the list is
// loaded again and the saved asset is still the current row.
TEST(AssetOperationRoads, SavedAssetStaysTheCurrentRow)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // The edit window has to be registered before the menu item can open it.
        assets::RegisterAssetWindows();
        ModalStyleGuard nonBlocking;
        t.setPermissions(QString::fromLatin1(kAllCodes) + QStringLiteral("$24"));
        Road road;
        grid::FlexGrid &g = road.lw.grid();
        // At least two data rows are needed, otherwise the last asset would also be the first one.
        ASSERT_GT(g.Rows(), 2);
        // The last row is taken because a reload that falls back to row 1 would go unnoticed with
        // the first asset. The number stands in column 1 of this list.
        const QString asset = g.TextMatrix(g.Rows() - 1, 1);
        ASSERT_TRUE(road.lw.select(asset));
        road.trigger("资产管理/修改资产");
        QPointer<assets::AssetEditWindow> edit =
            qobject_cast<assets::AssetEditWindow *>(ui::LoadedWindow(QString::fromUtf8(assets::kAssetEditWindow)));
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->Edit(QStringLiteral("Edit_资产编号"))->text(), asset);
        edit->Edit(QStringLiteral("Edit_备注"))->setText(QStringLiteral("改过"));
        t.boxes.ExpectMessage(QStringLiteral("本次操作将会被记录留档,是否继续保存?"), ui::Answer::Yes);
        t.boxes.ExpectMessage(QStringLiteral("固定资产保存成功。"), ui::Answer::OK);
        // The save is called as a method and not through a button; the two boxes announced above
        // belong to this one call.
        edit->ConfirmSaveAsset();
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号='") + asset + QStringLiteral("'")),
                  QStringList{QStringLiteral("改过")});
        // Still below the first data row after the reload, so the comparison that follows cannot
        // be met by a list that simply went back to its top.
        ASSERT_GT(road.lw.rowOf(asset), 1);
        EXPECT_EQ(g.Row(), road.lw.rowOf(asset));
        EXPECT_EQ(road.lw.list.GetSelectedAsset().number, asset);
        if (edit)
            edit->close();
        // The window is unloaded and its deferred deletion carried out here, since no event loop
        // runs in between to do it. Otherwise the old form could still be there when the next
        // backend starts.
        ui::UnloadWindow(QString::fromUtf8(assets::kAssetEditWindow));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another workstation moves an asset into the storage place shown: a click
// on the tree item already selected loads it again, at the asset shown.
TEST(AssetOperationRoads, AClickOnTheSelectedTreeItemReloadsIt)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        Road road;
        // Shown because the mouse clicks below need items with a real position on the screen.
        road.lw.window->show();
        QTreeWidget *tree = road.lw.tree();
        QTreeWidgetItem *place = road.lw.item(QStringLiteral("存放地点"), QStringLiteral("一号库"));
        ASSERT_NE(place, nullptr);
        road.lw.choose(place);
        // The starting point: A2 is in the place shown and A3 is not, so A3 can appear later only
        // through a reload.
        ASSERT_TRUE(road.lw.numbers().contains(QStringLiteral("A2")));
        ASSERT_FALSE(road.lw.numbers().contains(QStringLiteral("A3")));
        ASSERT_TRUE(road.lw.select(QStringLiteral("A2")));
        // The number of the place is copied from A1 instead of being written out. The change goes
        // straight to the database, so the list on the screen still lacks A3.
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 存放地点编号 = (SELECT 存放地点编号 FROM 固定资产 WHERE "
                                          "资产编号 = 'A1') WHERE 资产编号 = 'A3'")));
        // The item must be inside the visible part before its rectangle is taken, as the click is
        // given in viewport coordinates.
        tree->scrollToItem(place);
        const QPoint at = tree->visualItemRect(place).center();
        // The item is already current, so Qt sends no change of the current item; the reload has
        // to come from the click itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(road.lw.numbers().contains(QStringLiteral("A3")));
        // The reload keeps the asset that was current and does not jump to the first row.
        EXPECT_EQ(road.lw.list.GetSelectedAsset().number, QStringLiteral("A2"));

        // A click on another item loads that one from its first row.
        QTreeWidgetItem *other = road.lw.item(QStringLiteral("存放地点"), QStringLiteral("二号库"));
        ASSERT_NE(other, nullptr);
        tree->scrollToItem(other);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
        EXPECT_EQ(tree->currentItem(), other);
        // A3 was moved out of this place above, so the freshly loaded list no longer has it.
        EXPECT_FALSE(road.lw.numbers().contains(QStringLiteral("A3")));
    }
}

// ---- a COMMIT whose answer was lost -------------------------------------------------------

// Every operation, reached from the main window, whose COMMIT answer (or, for
// the repair, the answer of its one INSERT) is lost in each way of
// testsupport::LostWay: success and the row stored; failure with the
// lost-session line and the reason, nothing stored; or the outcome not known,
// the asset and the action named.
TEST(AssetOperationRoads, AnOperationWhoseCommitAnswerWasLostSaysWhatIsStored)
{
    // The test needs a real server connection that can be cut, so without PostgreSQL it is
    // reported as skipped and not as passed.
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    Ops t(db::Dialect::PostgreSQL);
    ASSERT_TRUE(t.ok()) << S(t.error());
    database::RegisterAssetReturnProcedure();
    t.setPermissions(QString::fromLatin1(kAllCodes));
    ModalStyleGuard modal;

    // One asset number for each pair of operation and way: operation 3 with the way numbered 1
    // gives W31. The insert and the loop both use this function, so they cannot drift apart.
    const auto assetOf = [](int action, LostWay way) { return QStringLiteral("W%1%2").arg(action).arg(int(way)); };
    struct Action {
        const char *path;   // the toolbar button
        const char *window; // the window it opens
        const char *button;
        bool asks; // a question before it writes
        WriteKind kind;
        const char *failed; // the box's first line after a lost session
        // Null where the success text is not compared, as for disposal and deletion.
        const char *done;
        QByteArray statement; // empty: the COMMIT
        // Enters what the form asks for before its button works; it is empty where the form can be
        // saved as it opens.
        std::function<void(AssetOperationWindow &)> fill;
        std::function<QString(const QString &asset)> stored; // "1" when the operation is stored
    };
    // Read on a connection of its own: the program's may be out of reach.
    const auto count = [&t](const QString &sql) {
        // Builds the `stored` check of an operation: %1 becomes the quoted asset number and the
        // first value of the answer is returned. The SQL is captured by value because it must
        // outlive this call.
        return [&t, sql](const QString &asset) {
            return testsupport::QueryRows(t.database().connection(), sql.arg(db::SqlQuote(asset))).value(0);
        };
    };
    // Each check of what is stored matches the trace its operation leaves: the new department for
    // a transfer, a row of the asset for loan and repair, status 3 for disposal and 2 for
    // deletion.
    const std::vector<Action> actions = {
        {"工具条1/调拨", "AssetTransferWindow", "Button_保存", false, WriteKind::AssetTransfer, "固定资产转移出错,请与管理员联系！",
         "固定资产转移成功！", {},
         [](AssetOperationWindow &w) {
             w.ReceivePick(Picker(AssetOperationKind::Transfer, "Button_选择部门1"), {"30002", "行政部"});
         },
         count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 = %1 AND 使用部门编号 = '30002'"))},
        {"工具条1/借出", "AssetLendWindow", "Button_保存", false, WriteKind::AssetLend, "固定资产借用出错,请与管理员联系！",
         "固定资产借用申请成功,请等待上级的审核！", {}, [](AssetOperationWindow &) {},
         count(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息 WHERE 资产编号 = %1"))},
        {"工具条1/维修", "AssetRepairWindow", "Button_保存", true, WriteKind::AssetRepair, "保存失败！", "维修信息保存成功。", "维修信息",
         [](AssetOperationWindow &) {}, count(QStringLiteral("SELECT COUNT(*) FROM 维修信息 WHERE 资产编号 = %1"))},
        {"工具条1/清理", "AssetDisposalWindow", "Button_清理", true, WriteKind::AssetDispose, "资产清理出错了!", nullptr, {},
         [](AssetOperationWindow &w) {
             w.ReceivePick(Picker(AssetOperationKind::Disposal, "Button_选择人员"), {"1000010", "李四", "30003", "行政一科"});
             w.Combo(QStringLiteral("CB_清理方式"))->setCurrentIndex(0);
         },
         count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 = %1 AND 状态 = 3"))},
        {"工具条1/删除", "AssetDeleteWindow", "Button_删除", true, WriteKind::AssetDelete, "资产删除出错了!", nullptr, {},
         [](AssetOperationWindow &) {},
         count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 = %1 AND 状态 = 2"))},
    };
    // An asset of its own for every operation and way, as A1 is.
    QStringList values;
    // With an asset of its own for each combination, a count of 1 or 0 belongs to that single
    // attempt and earlier rounds cannot disturb it.
    for (size_t a = 0; a < actions.size(); ++a)
        for (const LostWay way : testsupport::kLostWays)
            values << QStringLiteral("(%1,'30001','20001',1,'101','1','1','1','1000009',1)").arg(db::SqlQuote(assetOf(int(a), way)));
    ASSERT_TRUE(t.exec(QStringLiteral("INSERT INTO 固定资产(资产编号,使用部门编号,公司编号,状态,物品编号,资产来源,使用情况编号,"
                                      "存放地点编号,使用人编号,资产数量) VALUES ")
                       + values.join(u',')));
    // The relay sits between the program and the server and cuts the connection on demand. Only
    // MainConnection is led through it; the connection of the test database stays direct and can
    // read the result after a cut.
    testsupport::PgRelay relay(t.database().target());
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(t.database().target())));
    // Created after the insert and after MainConnection was opened again, so the list contains the
    // new assets and is read through the relay.
    Road road;
    const QString reason = QStringLiteral("server closed the connection unexpectedly");
    for (size_t a = 0; a < actions.size(); ++a) {
        const Action &action = actions[a];
        for (const LostWay way : testsupport::kLostWays) {
            SCOPED_TRACE(std::string(action.path) + ", " + testsupport::LostWayName(way));
            const QString asset = assetOf(int(a), way);
            road.lw.select(asset);
            road.trigger(action.path);
            auto w = road.opened(action.window);
            ASSERT_TRUE(w);
            // Makes sure the form works on the asset just selected; otherwise the later count
            // would be about the wrong one.
            ASSERT_EQ(w->TargetNumber(), asset);
            action.fill(*w);
            t.boxes.Clear();
            t.boxes.SetAutoAnswerOk(true);
            // The question needs a Yes of its own; the result message that follows is answered
            // with OK automatically.
            if (action.asks)
                t.boxes.ExpectMessage(ui::Answer::Yes);
            {
                // The object lives just for this block: the cut covers the click and its checks,
                // and is over before the form is closed and the next way begins.
                const testsupport::LostWayScope lost(relay, way, action.statement);
                ASSERT_TRUE(Click(w, action.button));
                EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
                EXPECT_TRUE(relay.CutDone());
                const QString said = t.boxes.LastMessageText();
                // Compared in every way of losing the answer, including the one where the program
                // itself cannot tell what happened.
                EXPECT_EQ(action.stored(asset), lost.Stored() ? QStringLiteral("1") : QStringLiteral("0"));
                if (lost.Succeeds()) {
                    if (action.done)
                        EXPECT_EQ(said, QString::fromUtf8(action.done));
                    EXPECT_TRUE(Gone(w));
                } else {
                    // An unknown outcome names operation and asset so that the user can look them
                    // up; a known failure has the lost-session line in the same place. Either
                    // stands second, after the form's own sentence and before the server's reason.
                    const QString line = lost.Unknown() ? UnknownOutcomeText(WriteAction{action.kind, asset}, QString())
                                                        : LostSessionLine();
                    EXPECT_TRUE(said.startsWith(QString::fromUtf8(action.failed) + QStringLiteral("\r\n") + line
                                                + QStringLiteral("\r\n")))
                        << S(said);
                    EXPECT_TRUE(said.contains(reason)) << S(said);
                    EXPECT_FALSE(Gone(w)) << "the form stays";
                }
            }
            // Null when the operation succeeded and the form closed itself; in the other cases it
            // is still open and would be in the way of the next round.
            if (w)
                w->close();
            Gone(w);
        }
    }
    // The return, from its loan (the loan list opens it).
    for (const LostWay way : testsupport::kLostWays) {
        SCOPED_TRACE(std::string("归还, ") + testsupport::LostWayName(way));
        const QString loan = QStringLiteral("L%1").arg(int(way));
        // A fresh loan of 1 piece with nothing returned, written over the direct connection so
        // that the relay has no part in it. Returning 1 closes it, so the flag tells whether the
        // operation was stored.
        ASSERT_TRUE(t.database().connection().ExecNative(
            QStringLiteral("INSERT INTO 资产借还信息 (编号,资产编号,借出日期,借出部门,借出人,借用部门,借用人,借用数量,"
                           "已还数量) VALUES (?,'A2','2026-03-01','行政一科','李四','财务部','王五',1,0)"),
            {loan}));
        auto w = Open(AssetOperationKind::Return, loan);
        ASSERT_TRUE(w);
        w->SetText("Edit_现还数量", QStringLiteral("1"));
        t.boxes.Clear();
        t.boxes.SetAutoAnswerOk(true);
        // No statement is named, so it is the answer to the COMMIT that gets lost.
        const testsupport::LostWayScope lost(relay, way);
        ASSERT_TRUE(Click(w, "Button_保存"));
        EXPECT_TRUE(relay.CutDone());
        const QString said = t.boxes.LastMessageText();
        EXPECT_EQ(testsupport::QueryRows(t.database().connection(),
                                         QStringLiteral("SELECT 是否归还 FROM 资产借还信息 WHERE 编号 = ") + db::SqlQuote(loan)),
                  QStringList{lost.Stored() ? QStringLiteral("1") : QStringLiteral("0")});
        if (lost.Succeeds()) {
            EXPECT_EQ(said, QStringLiteral("归还资产成功！"));
        } else {
            // The form was opened with the number of the loan, but the message names the asset
            // lent, A2.
            const QString line = lost.Unknown() ? UnknownOutcomeText(WriteAction{WriteKind::AssetReturn, QStringLiteral("A2")}, QString())
                                                : LostSessionLine();
            EXPECT_TRUE(said.startsWith(QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢！\r\n")
                                        + line + QStringLiteral("\r\n")))
                << S(said);
            EXPECT_TRUE(said.contains(reason)) << S(said);
            w->close();
        }
        Gone(w);
    }
    // The loops above compare with what the function itself returns and would not notice a wrong
    // wording. This line holds one of its texts literally.
    EXPECT_EQ(UnknownOutcomeText(WriteAction{WriteKind::AssetLend, QStringLiteral("A1")}, QString()),
              QStringLiteral("与数据库的连接中断，无法确认固定资产A1是否已借出，请核对后再操作。"));
}

namespace {

// Types `text` into the field `name` of `w` as a user does (its validator
// sees every key), replacing what it held.
// Typed as a user types it: key by key, full-width characters as an input
// method commits them.
void TypeInto(QWidget *w, const char *name, const char *text)
{
    // A field that is not found ends just this helper, so the test itself goes on and fails at its
    // next check.
    auto *field = w->findChild<QLineEdit *>(QString::fromUtf8(name));
    ASSERT_NE(field, nullptr) << name;
    // The namespace must be written out, as this helper has the same name as the one it calls.
    testsupport::TypeInto(field, QString::fromUtf8(text));
}

} // namespace

// 资产管理 › 资产借出 on an asset of 99999999999.9999: a quantity that comes
// to 0 at 4 decimals is refused, the last 0.0001 can be lent after the rest
// and no more; 资产管理 › 资产归还 takes the last 0.0001 back. The same on
// both backends.
TEST(AssetOperationRoads, TheLastTenThousandthIsLentAndReturnedExactly)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        database::RegisterAssetReturnProcedure();
        t.setPermissions(QString::fromLatin1(kAllCodes));
        ASSERT_TRUE(t.exec(QStringLiteral("UPDATE 固定资产 SET 资产数量=99999999999.9999 WHERE 资产编号='A1'")));
        Road road(QStringLiteral("A1"));
        const QString lent = QStringLiteral("固定资产借用申请成功,请等待上级的审核！");
        const QString zero = QStringLiteral("借用数量为0,请重新设定!");
        const QString shortOf = QStringLiteral("现在数量不足,请重新设定!");
        // The rows build on each other and must keep their order. 0.00004 rounds to 0.0000 and is
        // refused as zero; 99999999999.9998 leaves 0.0001; 0.0002 is more than that; 0.00005
        // rounds up to 0.0001 and takes the rest; the last 0.0001 finds nothing left.
        const struct {
            const char *typed;
            QString answer;
        } loans[] = {
            {"0.00004", zero}, {"99999999999.9998", lent}, {"0.0002", shortOf}, {"0.00005", lent}, {"0.0001", shortOf},
        };
        for (const auto &c : loans) {
            SCOPED_TRACE(c.typed);
            t.boxes.Clear();
            t.boxes.SetAutoAnswerOk(true);
            road.trigger("资产管理/资产借出");
            auto lend = road.opened("AssetLendWindow");
            ASSERT_TRUE(lend);
            TypeInto(lend, "Edit_借出数量", c.typed);
            ASSERT_TRUE(Click(lend, "Button_保存"));
            EXPECT_EQ(t.boxes.MessageTexts(), QStringList{c.answer});
            if (lend)
                lend->close();
            Gone(lend);
        }
        // Two loans for five attempts, the smaller stored with its rounded quantity: 0.00005 was
        // typed and 0.0001 is kept.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 借用数量 FROM 资产借还信息 ORDER BY 借用数量")),
                  (QStringList{"0.0001", "99999999999.9998"}));

        // The last ten-thousandth comes back through the loan list.
        road.trigger("资产管理/资产归还");
        auto list = road.opened<assets::AssetLoanRecordsWindow>("AssetLoanRecordsWindow");
        ASSERT_TRUE(list);
        grid::FlexGrid *g = list->LoanGrid();
        // The program makes the loan numbers, so the small loan is found by its quantity, the only
        // one below 1, and then looked up in column 1 of the list.
        const QString last = t.value(QStringLiteral("SELECT 编号 FROM 资产借还信息 WHERE 借用数量 < 1"));
        int row = -1;
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, 1) == last)
                row = r;
        ASSERT_GT(row, 0);
        auto back = road.returnFrom(list, row, t);
        ASSERT_TRUE(back);
        // 0.00004 rounds to zero and is refused, and the form stays open, so the second amount
        // goes into the same field. Both messages are then compared in one list.
        TypeInto(back, "Edit_现还数量", "0.00004");
        ASSERT_TRUE(Click(back, "Button_保存"));
        TypeInto(back, "Edit_现还数量", "0.0001");
        ASSERT_TRUE(Click(back, "Button_保存"));
        EXPECT_EQ(t.boxes.MessageTexts(),
                  (QStringList{QStringLiteral("归还数量为0,请重新设定!"), QStringLiteral("归还资产成功！")}));
        EXPECT_TRUE(Gone(back));
        // The small loan is closed with its whole quantity, and the large one is untouched by it.
        EXPECT_EQ(t.rows(QStringLiteral("SELECT 借用数量,已还数量,是否归还 FROM 资产借还信息 ORDER BY 借用数量")),
                  (QStringList{"0.0001|0.0001|1", "99999999999.9998|0|0"}));
        list->close();
    }
}

// 资产管理 › 资产维修: the cost is a number of 0 or more within the limit,
// typed through the field (full-width as an input method types it, or
// with an exponent); a refused one is named before the question and
// nothing is stored; an empty cost is stored as NULL. Both backends.
TEST(AssetOperationRoads, TheRepairCostIsANumberOfZeroOrMoreOrNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        Ops t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        t.setPermissions(QString::fromLatin1(kAllCodes));
        Road road(QStringLiteral("A1"));
        const QString notANumber = QStringLiteral("修理费用必须是不小于0的数字！");
        // The limits lie at 0 and 99999999999.9999: the latter is stored as it is, while
        // 100000000000 has twelve digits before the point and is refused. 12.34567 is rounded to
        // 12.3457, 1e3 becomes 1000, and full-width digits are stored as plain ones, with the
        // blanks around １．５ dropped.
        const struct {
            const char *typed;
            QString refusal; // empty: stored
            const char *stored;
        } cases[] = {
            {"-5", notANumber, nullptr},
            {".", notANumber, nullptr},
            {"-", notANumber, nullptr},
            {"1,5", notANumber, nullptr},
            {"1.2.3", notANumber, nullptr},
            {"１２元", notANumber, nullptr},
            {"100000000000", QStringLiteral("修理费用不能超过99999999999.9999（整数最多11位，小数最多4位）！"), nullptr},
            {"", QString(), "NULL"},
            {"0", QString(), "0"},
            {"12.34567", QString(), "12.3457"},
            {"99999999999.9999", QString(), "99999999999.9999"},
            {"１２", QString(), "12"},
            {"　１．５　", QString(), "1.5"},
            {"1e3", QString(), "1000"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            // Starts each case with an empty table, so that a count of 0 or a single row speaks
            // for this case alone.
            ASSERT_TRUE(t.exec(QStringLiteral("DELETE FROM 维修信息")));
            road.trigger("资产管理/资产维修");
            auto w = road.opened("AssetRepairWindow");
            ASSERT_TRUE(w);
            TypeInto(w, "Edit_修理费用", c.typed);
            t.boxes.Clear();
            if (!c.refusal.isEmpty()) {
                // The refusal is the one box announced: a bad cost has to be reported before the
                // question whether to save is asked.
                t.boxes.ExpectMessage(c.refusal, ui::Answer::OK);
                ASSERT_TRUE(Click(w, "Button_保存"));
                EXPECT_EQ(t.value(QStringLiteral("SELECT COUNT(*) FROM 维修信息")), "0");
                // The field keeps what was typed, so the user can correct it instead of entering
                // it again.
                EXPECT_EQ(w->Text("Edit_修理费用"), QString::fromUtf8(c.typed));
                w->close();
            } else {
                // An accepted cost brings the question first and the success message after the
                // Yes, in the order they are announced here.
                t.boxes.ExpectMessage(QStringLiteral("是否确定本次维修信息？"), ui::Answer::Yes);
                t.boxes.ExpectMessage(QStringLiteral("维修信息保存成功。"), ui::Answer::OK);
                ASSERT_TRUE(Click(w, "Button_保存"));
                // One row with the cost as the database returns it. The text NULL stands for a
                // cost left empty, which is thereby kept apart from a cost of 0.
                EXPECT_EQ(t.rows(QStringLiteral("SELECT 修理费用 FROM 维修信息")), QStringList{QString::fromLatin1(c.stored)});
            }
            EXPECT_TRUE(t.boxes.Clean()) << S(t.boxes.Problems().join('\n'));
            Gone(w);
        }
    }
}
