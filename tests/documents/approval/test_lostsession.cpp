// The server ends the session of the approver's workstation: approving,
// rejecting and deleting go on without a restart. Ended before the action,
// the action works on a new session; ended inside an approval's or a
// delete's transaction, the action fails with its own text and the server's
// reason, leaves the document as it was, and works when tried again.

#include "documents/documentremoval.h"
#include "services/failuretext.h"
#include "services/workerthreads.h"
#include "shell/homepanel.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/support/pgrelay.h"

#include <QPointer>

#include <optional>

using namespace approvaltest;

namespace {

const QString kServerEnded = QStringLiteral("terminating connection");

void EndMainSession() { ASSERT_TRUE(testsupport::TerminateBackend(testsupport::BackendPid(MainConnection))); }

// Production receipts waiting for 1000002 (the signed-in user) at the only
// step of their flow, one line each.
void StorePending(UiFixture &f, const std::vector<std::pair<QString, QString>> &documentsAndGoods)
{
    AddFlow(f.c(), kFlow, {Q("{1000002$}")});
    for (const auto &[number, goods] : documentsAndGoods)
        StoreDocument(f.c(), number, 11, kFlow, 1, Q("{1000002$}"), {{goods, 5, 2, Q("P1")}});
}

} // namespace

TEST(LostSessionApproval, ApproveAfterTheLossOrCutShortInsideItsTransaction)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    UiFixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    StorePending(f, {{Q("SCD1"), Q("13000010")}, {Q("SCD2"), Q("13000011")}});

    EndMainSession();
    ApprovalWindow *w = Open(11, Q("SCD1"));
    ASSERT_TRUE(w);
    EXPECT_EQ(Edit(w, "Edit_单号")->text(), Q("SCD1"));
    f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 3);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("")), 5);
    UiFixture::Flush();

    w = Open(11, Q("SCD2"));
    ASSERT_TRUE(w);
    {
        testsupport::SessionEndsInProcedure cut(Q("单据审批"));
        f.boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 1);
    }
    const QString failure = f.boxes.LastMessageText();
    EXPECT_TRUE(failure.startsWith(Q("生产单审核出错！请联系管理员\r\n"))) << S(failure);
    EXPECT_TRUE(failure.contains(kServerEnded)) << S(failure);
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ReadDocument(f.c(), Q("SCD2")).status, 0);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000011"), Q("")), -1);

    f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 3);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000011"), Q("")), 5);
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志 ORDER BY ID")),
              QStringList({Q("审核入库单据:SCD1"), Q("审核入库单据:SCD2")}));
}

// Rejection runs outside a transaction: a session that ended before or
// during its call is replaced, and the document is voided once.
TEST(LostSessionApproval, RejectAfterTheLoss)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    UiFixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    StorePending(f, {{Q("SCD1"), Q("13000010")}});
    ApprovalWindow *w = Open(11, Q("SCD1"));
    ASSERT_TRUE(w);
    testsupport::SessionEndsInProcedure cut(Q("单据拒批"));
    f.boxes.ExpectMessage(Q("拒批后单据将被作废，是否继续？"), ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("拒批成功，单据已作废！"), ui::Answer::OK);
    EXPECT_EQ(w->RejectDocument(Q("SCD1")), 3);
    EXPECT_EQ(cut.Ended(), 1);
    EXPECT_EQ(ReadDocument(f.c(), Q("SCD1")).status, 2);
}

// The rejection's write commits on its own. Its answer lost with the
// connection, the document tells whether it was voided: voided is the
// success; not voided (the old session gone) says nothing was stored.
TEST(LostSessionApproval, RejectionWhoseAnswerWasLostIsLookedUp)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using Cut = testsupport::PgRelay::Cut;
    for (const Cut cut : {Cut::Committed, Cut::NotCommitted}) {
        SCOPED_TRACE(int(cut));
        UiFixture f(db::Dialect::PostgreSQL);
        ASSERT_TRUE(f.ok()) << f.error();
        StorePending(f, {{Q("SCD1"), Q("13000010")}});
        const auto relay = testsupport::OpenThroughRelay(MainConnection, f.t.target());
        ASSERT_TRUE(relay);
        ApprovalWindow *w = Open(11, Q("SCD1"));
        ASSERT_TRUE(w);
        // The conditional write of 单据拒批, as the driver sends it.
        relay->CutNextCommit(cut, Q("'1000002', 'SCD1'").toUtf8());
        f.boxes.ExpectMessage(Q("拒批后单据将被作废，是否继续？"), ui::Answer::Yes);
        f.boxes.ExpectMessage(ui::Answer::OK);
        const int answer = w->RejectDocument(Q("SCD1"));
        EXPECT_TRUE(relay->CutDone());
        const QString said = f.boxes.LastMessageText();
        if (cut == Cut::Committed) {
            EXPECT_EQ(answer, 3);
            EXPECT_EQ(said, Q("拒批成功，单据已作废！"));
            EXPECT_EQ(ReadDocument(f.c(), Q("SCD1")).status, 2);
        } else {
            EXPECT_EQ(answer, 1);
            EXPECT_TRUE(said.startsWith(Q("单据拒批出错！请联系管理员\r\n") + LostSessionLine())) << S(said);
            EXPECT_TRUE(said.contains(Q("server closed the connection unexpectedly"))) << S(said);
            EXPECT_EQ(ReadDocument(f.c(), Q("SCD1")).status, 0);
        }
    }
}

TEST(LostSessionApproval, DeleteCutShortSaysWhyAndWorksWhenTriedAgain)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    UiFixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    f.SignIn(Q("1000002"), {Q("95")});
    StoreDocument(f.c(), Q("SCD1"), 11, QString(), 0, QString(), {{Q("13000010"), 5, 2, Q("P1")}}, 0);
    const QString question = Q("将对单号为：SCD1的单据删除，删除后不可恢复。\r\n且恢复库存，你确定要删掉吗？");
    {
        testsupport::SessionEndsInProcedure cut(Q("删除单据"));
        f.boxes.ExpectMessage(question, ui::Answer::Yes);
        f.boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_FALSE(DeleteDocument(Q("SCD1")));
    }
    const QString failure = f.boxes.LastMessageText();
    EXPECT_TRUE(failure.startsWith(Q("删除失败了，麻烦通知管理员作个记录，谢谢。\r\n"))) << S(failure);
    EXPECT_TRUE(failure.contains(kServerEnded)) << S(failure);
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库单信息")), QStringList{Q("1")});

    EndMainSession();
    f.boxes.ExpectMessage(question, ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("所选单据成功删除，相应物料库存也被恢复。"), ui::Answer::OK);
    EXPECT_TRUE(DeleteDocument(Q("SCD1")));
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库单信息")), QStringList{Q("0")});
}


// 系统管理 › 我的工作 → the one waiting production receipt → 审核 (its last
// step), the connection cut around the approval's COMMIT: a committed
// approval has its log line, one not committed has none. The server goes
// down the moment it has answered the COMMIT and takes no new session for
// a while (the line, written after the COMMIT, was lost then, with the
// server's bare reason shown first); the COMMIT's answer is lost in each
// way of testsupport::LostWay (also when the outcome stays unknown, the
// approval stored); the session is cut at the log line itself, inside the
// approval's transaction: nothing is stored, and 审核 again stores the
// approval and its line once.
TEST(LostSessionApproval, ACommittedApprovalHasItsLogLine)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    const QString reason = Q("server closed the connection unexpectedly");
    const QString done = Q("更新库存信息成功！");
    const QString failed = Q("生产单审核出错！请联系管理员");
    const QString logLine = Q("审核入库单据:SCD1");
    enum class Cut { DownAfterAnswer, AnswerLost, AtTheLogLine };
    struct Case {
        Cut cut;
        LostWay way; // AnswerLost
    };
    std::vector<Case> cases{{Cut::DownAfterAnswer, LostWay::Committed}, {Cut::AtTheLogLine, LostWay::NotCommitted}};
    for (const LostWay way : testsupport::kLostWays)
        cases.push_back({Cut::AnswerLost, way});
    RegisterHomePanel();
    RegisterWarehouseMainWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cut == Cut::DownAfterAnswer ? "the server down once it has answered the COMMIT"
                     : c.cut == Cut::AtTheLogLine  ? "cut at the log line"
                                                   : testsupport::LostWayName(c.way));
        UiFixture f(db::Dialect::PostgreSQL);
        ASSERT_TRUE(f.ok()) << f.error();
        StorePending(f, {{Q("SCD1"), Q("13000010")}});
        const auto relay = testsupport::OpenThroughRelay(MainConnection, f.t.target());
        ASSERT_TRUE(relay);
        WarehouseMainWindow main;
        WorkTipsWindow *tips = OpenFirstPendingDocument(main, "系统管理/我的工作");
        ASSERT_TRUE(tips);
        QPointer<ApprovalWindow> w =
            qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q("ProductionStockInApprovalWindow")));
        ASSERT_TRUE(w);
        const auto stored = [&f] { return ReadDocument(f.c(), Q("SCD1")).status == 1; };
        const auto logLines = [&f] { return testsupport::QueryRows(f.c(), Q("SELECT 操作事件 FROM 系统日志")); };

        std::optional<testsupport::LostWayScope> lost;
        switch (c.cut) {
        case Cut::DownAfterAnswer:
            relay->CutNextCommit(testsupport::PgRelay::Cut::EndedAfterAnswer);
            f.boxes.ExpectMessage(done, ui::Answer::OK);
            break;
        case Cut::AtTheLogLine:
            relay->CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, logLine.toUtf8());
            f.boxes.ExpectMessage(ui::Answer::OK); // the line's own box
            f.boxes.ExpectMessage(ui::Answer::OK);
            break;
        case Cut::AnswerLost:
            lost.emplace(*relay, c.way);
            f.boxes.ExpectMessage(ui::Answer::OK);
            break;
        }
        Click(w, "Button_审核");
        UiFixture::Flush();
        EXPECT_TRUE(relay->CutDone());
        const bool isStored = c.cut == Cut::DownAfterAnswer || (c.cut == Cut::AnswerLost && lost->Stored());
        EXPECT_EQ(stored(), isStored);
        EXPECT_EQ(logLines(), isStored ? QStringList{logLine} : QStringList{});
        const QString said = f.boxes.LastMessageText();
        if (c.cut == Cut::AtTheLogLine) {
            EXPECT_EQ(f.boxes.Messages().size(), 2u);
            const ui::MessageRequest &line = f.boxes.Messages().front().request;
            EXPECT_EQ(line.icon, ui::Icon::Warning);
            EXPECT_TRUE(line.text.contains(reason)) << S(line.text);
            EXPECT_TRUE(said.startsWith(failed + Q("\r\n") + LostSessionLine() + Q("\r\n"))) << S(said);
        } else if (c.cut == Cut::AnswerLost && !lost->Succeeds()) {
            const QString line = lost->Unknown()
                ? UnknownOutcomeText(WriteAction{WriteKind::DocumentApprove, Q("SCD1")}, QString())
                : LostSessionLine();
            EXPECT_TRUE(said.startsWith(failed + Q("\r\n") + line + Q("\r\n"))) << S(said);
        } else {
            EXPECT_EQ(said, done);
            EXPECT_FALSE(w) << "the window closes once approved";
        }
        lost.reset();
        relay->AcceptAgain();
        if (!isStored) {
            EXPECT_TRUE(w) << "the window stays";
        }
        if (!isStored && w) {
            f.boxes.ExpectMessage(done, ui::Answer::OK);
            Click(w, "Button_审核");
            UiFixture::Flush();
            EXPECT_TRUE(stored());
            EXPECT_EQ(logLines(), QStringList{logLine});
        }
        tips->close();
        UiFixture::Flush();
        WaitForWorkerThreads();
    }
}

// 系统管理 › 我的工作 → a purchase its approver may edit, the connection cut
// while its window reads the document's header, or its lines: 审核 says
// that the window is incomplete because the connection was lost (not that
// the user left the purchase incomplete, nor approving what he could not
// see) and offers to read it again. No leaves the window so and approves
// nothing; Yes reads the document again, and 审核 then stores the
// approval, its posting and its log line once.
TEST(LostSessionApproval, AWindowWhoseDocumentWasCutOffOffersToLoadAgain)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    const struct {
        const char *name;
        const char *statement; // where the relay cuts
        bool header;
    } cuts[] = {
        {"the header", "库单信息.供应商编号 AS 供应商编号", true},
        {"the lines", "库房明细.数量 * 库房明细.单价 AS 金额", false},
    };
    RegisterHomePanel();
    RegisterWarehouseMainWindow();
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.name);
        UiFixture f(db::Dialect::PostgreSQL);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150001', 'O''Brien 商行', 1, '0')"));
        Exec(f.c(), Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002')"));
        const QString spec = Q("{1000002$}{1*}"); // his step, and he may edit
        AddFlow(f.c(), kFlow, {spec});
        StoreDocument(f.c(), Q("CGD1"), 7, kFlow, 1, spec, {{Q("13000010"), 5, 2, Q("FP1")}}, 0, Q("FP1"));
        Exec(f.c(), Q("UPDATE 库单信息 SET 供应商编号 = '150001' WHERE 编号 = 'CGD1'"));
        const auto relay = testsupport::OpenThroughRelay(MainConnection, f.t.target());
        ASSERT_TRUE(relay);
        WarehouseMainWindow main;
        WorkTipsWindow *tips = OpenWorkTips(main, "系统管理/我的工作");
        ASSERT_TRUE(tips);

        relay->CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, QByteArray(cut.statement));
        f.boxes.ExpectMessage(ui::Answer::OK);
        OpenFirstListed(*tips);
        EXPECT_TRUE(relay->CutDone());
        EXPECT_TRUE(f.boxes.LastMessageText().startsWith(QueryFailureText(QString()))) << S(f.boxes.LastMessageText());
        QPointer<ApprovalWindow> w =
            qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q("PurchaseStockInApprovalWindow")));
        ASSERT_TRUE(w);
        // The supplier and the lines' goods the window shows.
        const auto shown = [&w]() -> QString {
            const QStringList goods = w->documentGrid()->Rows() > 1 ? Column(w, "名称") : QStringList();
            return Edit(w, "Edit_供应商")->text() + u'|' + goods.join(u',');
        };
        const QString incomplete = cut.header ? Q("|红茶") : Q("O'Brien 商行|");
        EXPECT_EQ(shown(), incomplete);

        const QString asked = Q("与数据库的连接中断，单据CGD1的窗口没有载入完整。是否重新载入？");
        f.boxes.ExpectMessage(asked, ui::Answer::No);
        Click(w, "Button_审核");
        EXPECT_EQ(shown(), incomplete);
        f.boxes.ExpectMessage(asked, ui::Answer::Yes);
        Click(w, "Button_审核");
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(ReadDocument(f.c(), Q("CGD1")).status, 0);
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志")), QStringList{Q("0")});
        ASSERT_TRUE(w) << "the window stays, read again";
        EXPECT_EQ(Edit(w, "Edit_单号")->text(), Q("CGD1"));
        EXPECT_EQ(shown(), Q("O'Brien 商行|红茶"));
        EXPECT_TRUE(w->mayEdit());

        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        Click(w, "Button_审核");
        UiFixture::Flush();
        EXPECT_FALSE(w);
        EXPECT_EQ(ReadDocument(f.c(), Q("CGD1")).status, 1);
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("FP1")), 5);
        EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{Q("审核采购单:CGD1")});
        tips->close();
        UiFixture::Flush();
        WaitForWorkerThreads();
    }
}
