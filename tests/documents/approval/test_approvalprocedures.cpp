// 单据审批 and 单据拒批 through RunApproveProcedure / RunRejectProcedure on
// both backends: who may act at which step, what the procedures write, two
// approvers at once, and the final approval's posting of the stored lines.

#include "database/procedures.h"
#include "documents/stockposting.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/support/lockwaits.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <thread>

using namespace approvaltest;

namespace {

const QString kDoc = QStringLiteral("RKD240105001");

// An approver as the windows send him: the sentinels in place of a missing
// department or position.
struct Approver {
    const char *employee;
    const char *department;
    const char *position;
};

int Approve(db::Connection &c, const Approver &who, int type = 1, const QString &number = kDoc)
{
    return RunApproveProcedure(c, type, number, Q(who.employee), Q(who.department), Q(who.position));
}

int Reject(db::Connection &c, const Approver &who, const QString &number = kDoc)
{
    return RunRejectProcedure(c, number, Q(who.employee), Q(who.department), Q(who.position));
}

const Approver kZhang{"1000002", "30001", "保管员"};
const Approver kWang{"1000003", "30002", "经理"};
const Approver kZhao{"1000004", "30001", "经理"};
const Approver kQian{"1000005", "{$未分配}", "{$无职位}"};

struct NamingCase {
    const char *name;
    const char *spec; // every step of the three-step flow
    Approver who;
    std::vector<int> approvals; // successive 单据审批 answers from step 1
    int reject;                 // 单据拒批 at step 1
};

const std::vector<NamingCase> &NamingCases()
{
    static const std::vector<NamingCase> cases{
        {"named as a person", "{1000009$}{1000002$}", kZhang, {0, 0, 3}, 3},
        {"named by his unit", "{30002$}", kWang, {0, 0, 3}, 3},
        {"named by his position", "{主管$}{经理$}", kWang, {0, 0, 3}, 3},
        {"named by his position in the document's department", "{经理#}", kZhao, {0, 0, 3}, 3},
        {"his position in another department than the document's", "{经理#}", kWang, {1}, 1},
        {"no department and no position: the sentinels name nobody", "{30001$}{经理$}{经理#}{$}{#}", kQian, {1}, 1},
        {"not named at all", "{1000009$}{30002$}{经理$}", kZhang, {1}, 1},
        {"a longer code is another person", "{10000021$}", kZhang, {1}, 1},
    };
    return cases;
}

class ProcedureDatabase {
public:
    explicit ProcedureDatabase(db::Dialect dialect) : t(dialect)
    {
        database::RegisterDatabaseProcedures();
        if (t.ok())
            AddOrganisation(t.connection());
    }
    testsupport::TestDatabase t;
    db::Connection &c() { return t.connection(); }
};

} // namespace

TEST(ApprovalProcedures, OnlyTheApproversOfTheStepMoveTheDocument)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const NamingCase &k : NamingCases()) {
            SCOPED_TRACE(k.name);
            ProcedureDatabase d(dialect);
            ASSERT_TRUE(d.t.ok()) << S(d.t.error());
            const QString spec = Q(k.spec);
            AddFlow(d.c(), kFlow, {spec, spec, spec});
            StoreDocument(d.c(), kDoc, 1, kFlow, 1, spec, {{Q("13000010"), 5, 2, Q("B1")}});
            StoreDocument(d.c(), Q("RKD240105002"), 1, kFlow, 1, spec, {{Q("13000010"), 5, 2, Q("B1")}});

            for (size_t i = 0; i < k.approvals.size(); ++i) {
                SCOPED_TRACE("approval " + std::to_string(i + 1));
                EXPECT_EQ(Approve(d.c(), k.who), k.approvals[i]);
                const DocumentRow row = ReadDocument(d.c(), kDoc);
                if (k.approvals[i] == 0) {
                    EXPECT_EQ(row.status, 0);
                    EXPECT_EQ(row.step.toString(), kFlow + u'-' + QString::number(int(i) + 2));
                    EXPECT_EQ(row.spec.toString(), spec);
                    EXPECT_EQ(row.approver.toString(), Q(k.who.employee));
                } else if (k.approvals[i] == 3) {
                    EXPECT_EQ(row.status, 1);
                    EXPECT_TRUE(row.spec.isNull());
                    EXPECT_TRUE(row.step.isNull());
                    EXPECT_EQ(row.approver.toString(), Q(k.who.employee));
                } else {
                    EXPECT_EQ(row.status, 0);
                    EXPECT_EQ(row.step.toString(), kFlow + QStringLiteral("-1"));
                    EXPECT_TRUE(row.approver.isNull());
                }
            }
            // The procedure moves the document only: no stock.
            EXPECT_EQ(StockRowCount(d.c()), 0);

            const QString other = Q("RKD240105002");
            EXPECT_EQ(Reject(d.c(), k.who, other), k.reject);
            EXPECT_EQ(ReadDocument(d.c(), other).status, k.reject == 3 ? 2 : 0);
        }
    }
}

TEST(ApprovalProcedures, DecidedDocumentsAndEarlierApproversGetTwo)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        AddFlow(d.c(), kFlow, {Q("{1000002$}"), Q("{1000003$}"), Q("{1000004$}")});
        StoreDocument(d.c(), kDoc, 1, kFlow, 1, Q("{1000002$}"), {});
        StoreDocument(d.c(), Q("RKD1"), 1, kFlow, 0, QString(), {}, 1);
        StoreDocument(d.c(), Q("RKD2"), 1, kFlow, 0, QString(), {}, 2);

        for (const char *number : {"RKD1", "RKD2"}) {
            SCOPED_TRACE(number);
            EXPECT_EQ(Approve(d.c(), kZhang, 1, Q(number)), 2);
            EXPECT_EQ(Reject(d.c(), kZhang, Q(number)), 2);
        }
        EXPECT_EQ(ReadDocument(d.c(), Q("RKD1")).status, 1);
        EXPECT_EQ(ReadDocument(d.c(), Q("RKD2")).status, 2);

        // 张三 approved step 1; the document waits for 王五 now.
        ASSERT_EQ(Approve(d.c(), kZhang), 0);
        EXPECT_EQ(Approve(d.c(), kZhang), 2);
        EXPECT_EQ(Reject(d.c(), kZhang), 2);
        // Someone never named in the flow still gets 1.
        EXPECT_EQ(Approve(d.c(), kQian), 1);
        const DocumentRow row = ReadDocument(d.c(), kDoc);
        EXPECT_EQ(row.status, 0);
        EXPECT_EQ(row.step.toString(), kFlow + QStringLiteral("-2"));
        EXPECT_EQ(row.spec.toString(), Q("{1000003$}"));
    }
}

TEST(ApprovalProcedures, StepsThatNameTheInitiatorAreSkipped)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        // Step 2 names the initiator 李四 by his position in his department,
        // step 3 by his unit as well as 王五: both are his own.
        AddFlow(d.c(), kFlow, {Q("{1000002$}"), Q("{文员#}"), Q("{1000003$}"), Q("{30001$}")});
        StoreDocument(d.c(), kDoc, 1, kFlow, 1, Q("{1000002$}"), {});
        ASSERT_EQ(Approve(d.c(), kZhang), 0);
        DocumentRow row = ReadDocument(d.c(), kDoc);
        EXPECT_EQ(row.step.toString(), kFlow + QStringLiteral("-3"));
        EXPECT_EQ(row.spec.toString(), Q("{1000003$}"));
        // The last step names the initiator too: 王五's approval is the final one.
        EXPECT_EQ(Approve(d.c(), kWang), 3);
        EXPECT_EQ(ReadDocument(d.c(), kDoc).status, 1);
    }
}

TEST(ApprovalProcedures, UnknownDocumentsOtherTypesAndLostSteps)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        AddFlow(d.c(), kFlow, {Q("{1000002$}"), Q("{1000003$}")});
        StoreDocument(d.c(), kDoc, 1, kFlow, 1, Q("{1000002$}"), {});

        EXPECT_EQ(Approve(d.c(), kZhang, 1, Q("RKD999")), 1);
        EXPECT_EQ(Reject(d.c(), kZhang, Q("RKD999")), 1);
        EXPECT_EQ(Approve(d.c(), kZhang, 2), 1);
        EXPECT_EQ(ReadDocument(d.c(), kDoc).status, 0);

        // The waiting step was deleted from the flow: no approval, but the
        // approvers it named can still void the stranded document.
        Exec(d.c(), Q("DELETE FROM 流程控制 WHERE 编号 = ?"), {QString(kFlow + QStringLiteral("-1"))});
        EXPECT_EQ(Approve(d.c(), kZhang), 1);
        EXPECT_EQ(Reject(d.c(), kWang), 1);
        EXPECT_EQ(Reject(d.c(), kZhang), 3);
        const DocumentRow row = ReadDocument(d.c(), kDoc);
        EXPECT_EQ(row.status, 2);
        EXPECT_EQ(row.approver.toString(), Q("1000002"));
    }
}

TEST(ApprovalProcedures, AFailedCallIsAnError)
{
    ProcedureDatabase d(db::Dialect::SQLite);
    ASSERT_TRUE(d.t.ok()) << S(d.t.error());
    Exec(d.c(), Q("DROP VIEW 待办工作"));
    Exec(d.c(), Q("DROP TABLE 库单信息"));
    EXPECT_EQ(Approve(d.c(), kZhang), 1);
    EXPECT_EQ(Reject(d.c(), kZhang), 1);
    db::Connection closed;
    EXPECT_EQ(Approve(closed, kZhang), 1);
    EXPECT_EQ(Reject(closed, kZhang), 1);
}

// One approval as a workstation does it: the procedure and, after a 3, the
// stored lines, in one transaction. Returns the procedure's answer.
int ApproveAndPost(db::Connection &c, const Approver &who)
{
    if (!c.BeginTrans())
        return -1;
    const int r = Approve(c, who);
    if (r == 3 && PostStoredDocumentLines(c, kDoc)) {
        c.RollbackTrans();
        return -2;
    }
    if (r != 0 && r != 3) {
        c.RollbackTrans();
        return r;
    }
    return c.CommitTrans() ? r : -3;
}

// Two approvers of the last step press 审核 at once, each on his own
// connection: one posts, the other is told the document was approved, and
// the stock moves once. The first holds its transaction open after the
// procedure while the second starts, so that the second meets the first's
// lock (PostgreSQL: the row lock; SQLite: the write lock) whatever the timing.
TEST(ApprovalProcedures, TwoApproversAtOncePostOnce)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        AddFlow(d.c(), kFlow, {Q("{1000002$}"), Q("{经理$}")});
        StoreDocument(d.c(), kDoc, 1, kFlow, 2, Q("{经理$}"),
                      {{Q("13000010"), 5, 2, Q("B1")}, {Q("13000011"), 3, 4, Q("")}});

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "held first" : "free start");
            if (round == 1) {
                Exec(d.c(), Q("UPDATE 库单信息 SET 状态 = 0, 流程 = '{经理$}', 当前步骤 = ? WHERE 编号 = ?"),
                     {QString(kFlow + QStringLiteral("-2")), kDoc});
                Exec(d.c(), Q("DELETE FROM 库存信息"));
            }
            const db::ConnectionTarget target = d.t.target();
            std::atomic<int> answers[2] = {-9, -9};
            std::atomic<bool> secondDone{false};
            bool secondWaited = false;
            std::shared_ptr<const testsupport::SqliteLockWaits::State> waits[2];
            std::latch started(2);
            std::latch firstDecided(round == 0 ? 1 : 0);
            auto workstation = [&](int index, Approver who) {
                db::Connection c;
                const bool open = c.OpenTarget(target);
                testsupport::SqliteLockWaits myWaits(c);
                waits[index] = myWaits.state();
                started.arrive_and_wait();
                if (!open) {
                    if (index == 1)
                        secondDone = true;
                    return;
                }
                if (round == 0 && index == 0) {
                    // Decide, then commit once the other waits for this lock.
                    if (!c.BeginTrans())
                        return;
                    const int r = Approve(c, who);
                    firstDecided.count_down();
                    secondWaited = testsupport::WaitUntilWaiting(c, waits[1], [&] { return secondDone.load(); });
                    if (r == 3 && PostStoredDocumentLines(c, kDoc)) {
                        c.RollbackTrans();
                        answers[index] = -2;
                        return;
                    }
                    answers[index] = c.CommitTrans() ? r : -3;
                    return;
                }
                if (round == 0)
                    firstDecided.wait();
                answers[index] = ApproveAndPost(c, who);
                if (index == 1)
                    secondDone = true;
            };
            std::thread one(workstation, 0, kWang), two(workstation, 1, kZhao);
            one.join();
            two.join();
            if (round == 0)
                EXPECT_TRUE(secondWaited) << "the second approver never waited for the first";

            std::vector<int> got{answers[0], answers[1]};
            if (round == 0)
                EXPECT_EQ(got, (std::vector<int>{3, 2}));
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<int>{2, 3}));
            EXPECT_EQ(ReadDocument(d.c(), kDoc).status, 1);
            EXPECT_EQ(Stock(d.c(), Q("20001"), Q("13000010"), Q("B1")), 5);
            EXPECT_EQ(Stock(d.c(), Q("20001"), Q("13000011"), Q("")), 3);
            EXPECT_EQ(StockRowCount(d.c()), 2);
        }
    }
}

// 审核 against 拒批 at once: exactly one of them wins.
TEST(ApprovalProcedures, ApproveAgainstRejectOneWins)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        AddFlow(d.c(), kFlow, {Q("{经理$}")});
        StoreDocument(d.c(), kDoc, 1, kFlow, 1, Q("{经理$}"), {{Q("13000010"), 5, 2, Q("B1")}});
        const db::ConnectionTarget target = d.t.target();
        std::atomic<int> approved = -9, rejected = -9;
        std::latch started(2);
        std::thread approver([&] {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            started.arrive_and_wait();
            if (open)
                approved = ApproveAndPost(c, kWang);
        });
        std::thread rejecter([&] {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            started.arrive_and_wait();
            if (open)
                rejected = Reject(c, kZhao); // outside any transaction
        });
        approver.join();
        rejecter.join();

        const int status = ReadDocument(d.c(), kDoc).status;
        if (approved == 3) {
            EXPECT_EQ(rejected, 2);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(Stock(d.c(), Q("20001"), Q("13000010"), Q("B1")), 5);
        } else {
            EXPECT_EQ(approved, 2);
            EXPECT_EQ(rejected, 3);
            EXPECT_EQ(status, 2);
            EXPECT_EQ(StockRowCount(d.c()), 0);
        }
    }
}

// The final approval's posting reads the stored lines: each in its own
// company (店面编号), warehouse and batch, inbound or outbound by the sign
// of the quantity, also when the goods were deleted since.
TEST(StoredLinePosting, PostsTheStoredLinesAsTheyAre)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        db::Connection &c = d.c();
        Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20002', '80002', '13000011', 'B7', 10, 8)"));
        Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 级别, 隐藏) VALUES ('13000099', '旧货', 1, 0)"));
        StoreDocument(c, Q("D1"), 1, kFlow, 0, QString(),
                      {{Q("13000010"), 5, 2, Q("B1"), Q("20002")},
                       {Q("13000011"), -4, 8, Q("B7"), Q("20002"), Q("80002")},
                       {Q("13000099"), 2, 1, QString()}});
        Exec(c, Q("DELETE FROM 商品信息 WHERE 编号 = '13000099'"));

        ASSERT_TRUE(c.BeginTrans());
        EXPECT_FALSE(PostStoredDocumentLines(c, Q("D1")).has_value());
        ASSERT_TRUE(c.CommitTrans());
        EXPECT_EQ(Stock(c, Q("20002"), Q("13000010"), Q("B1")), 5);
        EXPECT_EQ(Stock(c, Q("20002"), Q("13000011"), Q("B7"), Q("80002")), 6);
        EXPECT_EQ(Stock(c, Q("20001"), Q("13000099"), Q("")), 2);
        EXPECT_EQ(StockRowCount(c), 3);

        // Sales returns post to the line's batch (their 原单号), production
        // receipts always to "".
        StoreDocument(c, Q("D8"), 8, kFlow, 0, QString(), {{Q("13000012"), 2, 3, Q("XSD001")}});
        StoreDocument(c, Q("D11"), 11, kFlow, 0, QString(), {{Q("13000012"), 7, 3, Q("P9")}});
        EXPECT_FALSE(PostStoredDocumentLines(c, Q("D8")).has_value());
        EXPECT_FALSE(PostStoredDocumentLines(c, Q("D11")).has_value());
        EXPECT_EQ(Stock(c, Q("20001"), Q("13000012"), Q("XSD001")), 2);
        EXPECT_EQ(Stock(c, Q("20001"), Q("13000012"), Q("")), 7);
        EXPECT_EQ(Stock(c, Q("20001"), Q("13000012"), Q("P9")), -1);
    }
}

TEST(StoredLinePosting, AShortLineStopsWithItsGoodsAndBatch)
{
    FOR_EACH_BACKEND(dialect)
    {
        ProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        db::Connection &c = d.c();
        Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20001', '80001', '13000010', 'B1', 10, 2), ('20001', '80001', '13000011', 'B2', 1, 2)"));
        StoreDocument(c, Q("D2"), 2, kFlow, 0, QString(),
                      {{Q("13000010"), -4, 2, Q("B1")}, {Q("13000011"), -3, 2, Q("B2")}});
        ASSERT_TRUE(c.BeginTrans());
        const std::optional<StoredLineFailure> failure = PostStoredDocumentLines(c, Q("D2"));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->goods, Q("绿茶"));
        EXPECT_EQ(failure->batch, Q("B2"));
        EXPECT_TRUE(failure->out);
        EXPECT_TRUE(failure->shortage);
        ASSERT_TRUE(c.RollbackTrans());
        EXPECT_EQ(Stock(c, Q("20001"), Q("13000010"), Q("B1")), 10);

        // A line the procedure refuses (no quantity) is a failure, not a skip.
        StoreDocument(c, Q("D3"), 1, kFlow, 0, QString(), {{Q("13000012"), 1, 2, Q("")}});
        Exec(c, Q("UPDATE 库房明细 SET 数量 = NULL WHERE 单据编号 = 'D3'"));
        const std::optional<StoredLineFailure> refused = PostStoredDocumentLines(c, Q("D3"));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->goods, Q("饼干"));
        EXPECT_FALSE(refused->shortage);
    }
}
