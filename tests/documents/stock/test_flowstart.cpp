// GetFlowType and GetFirstApprover on a fixture of 流程绑定 and 流程控制,
// for a signed-in user of 登录信息, on both backends.

#include "components/ui/dialogrecorder.h"
#include "database/documenttypes.h"
#include "documents/flowstart.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/documents/stock/stocktesthelpers.h"
#include "tests/support/testdb.h"

#include <vector>

using namespace stocktest;

namespace {

// Signs a user in for the lookups and opens MainConnection on the fixture;
// undoes both when it ends.
class SignedIn {
public:
    // The previous login is copied in the initializer list, before the body overwrites the global
    // record. A failed open is only recorded here, since a constructor cannot use ASSERT; each
    // test must check ok() before it calls a lookup.
    SignedIn(testsupport::TestDatabase &t, const QString &employee, const QString &department,
             const QString &position)
        : m_saved(登录信息)
    {
        // Starting from a blank record keeps fields of an earlier login out of the case.
        登录信息 = LoginRecord();
        登录信息.员工 = {employee, QStringLiteral("测试员")};
        登录信息.部门 = {department, QString()};
        登录信息.职位 = position;
        登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
        // MainConnection is a second connection to the fixture's database, beside t.connection(),
        // which writes the rows.
        m_open = MainConnection.OpenTarget(t.target());
        EXPECT_TRUE(m_open) << S(MainConnection.ErrorDescription());
    }
    // Declare a SignedIn after its TestDatabase: locals are destroyed in reverse order, so
    // MainConnection is closed before the fixture goes. It also runs when an ASSERT leaves the
    // test early.
    ~SignedIn()
    {
        MainConnection.Close();
        登录信息 = m_saved;
    }
    bool ok() const { return m_open; }

private:
    LoginRecord m_saved;
    bool m_open = false;
};

// Writes a flow's steps, first step first; the step numbers are
// "<flow>-1", "<flow>-2", ...
void AddFlow(db::Connection &c, const QString &flowId, const QStringList &steps)
{
    // Step numbers count from 1 while the list counts from 0: steps.at(0) of flow "F-A" is stored
    // as "F-A-1". An empty list writes no row, which is how a flow without steps is made.
    for (int i = 0; i < steps.size(); ++i)
        Exec(c, QStringLiteral("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?)"),
             {QString(flowId + QStringLiteral("-") + QString::number(i + 1)), QStringLiteral("[审批]"), steps.at(i), flowId});
}

// The kind column takes either a document kind or the code of an in-method, whichever
// FlowBindingKind yields for the lookup.
void Bind(db::Connection &c, const QString &department, int kind, const QString &flowId)
{
    Exec(c, QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, ?)"),
         {flowId, department, kind});
}

// One flow, one user and the step expected to come first. The approver strings are stored and
// compared whole, braces included.
struct StartCase {
    const char *name;
    QStringList steps;
    const char *employee;
    const char *department;
    const char *position;
    int start; // index of the starting step; -1 = "admin"
};

// The user of most cases: employee 1000002 of department 30001, position 经理.
const std::vector<StartCase> &StartCases()
{
    // Expected rule: a user named in the last step needs no approval, wherever else they are
    // named. Otherwise the flow starts after the unbroken run of steps from the first that name
    // them: steps 1 and 2 of 3 give index 2, but step 2 alone gives 0, as step 1 is still someone
    // else's. In "{30002$}{经理#}" the position part matches, for the user's department is 30001.
    static const std::vector<StartCase> cases{
        {"a flow without steps", {}, "1000002", "30001", "经理", -1},
        {"named in the last step as a person", {"{1000009$}", "{1000002$}"}, "1000002", "30001", "经理", -1},
        {"named in the last step by department", {"{1000009$}", "{30001$}"}, "1000002", "30001", "经理", -1},
        {"named in the last step by position", {"{1000009$}", "{经理$}"}, "1000002", "30001", "经理", -1},
        {"named in the last step by position in department", {"{1000009$}", "{30002$}{经理#}"},
         "1000002", "30001", "经理", -1},
        {"named in no step", {"{1000009$}", "{30002$}", "{主管$}"}, "1000002", "30001", "经理", 0},
        {"a longer code is another person", {"{10000021$}", "{1000009$}"}, "1000002", "30001", "经理", 0},
        {"named in step 1 of 3", {"{1000002$}", "{1000008$}", "{1000009$}"}, "1000002", "30001", "经理", 1},
        {"named in steps 1 and 2 of 3", {"{30001$}", "{经理$}", "{1000009$}"}, "1000002", "30001", "经理", 2},
        {"named in step 2 of 3 only", {"{1000007$}", "{1000002$}", "{1000009$}"}, "1000002", "30001", "经理", 0},
        {"no department and no position", {"{30001$}{经理$}{经理#}", "{30002$}{主管$}"}, "1000002", "", "", 0},
    };
    return cases;
}

} // namespace

TEST(FlowStart, StartingStepFollowsTheInitiatorsPlaceInTheFlow)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const StartCase &k : StartCases()) {
            SCOPED_TRACE(k.name);
            // Each case stores its steps under the same flow number, so each needs a fresh
            // database.
            testsupport::TestDatabase t(dialect);
            ASSERT_TRUE(t.ok()) << S(t.error());
            const QString flow = QStringLiteral("20240105001");
            AddFlow(t.connection(), flow, k.steps);
            // A neighbouring flow whose only step names the user. Steps read across flows could
            // end in this one and turn "named in no step" into "admin" instead of step 0.
            AddFlow(t.connection(), QStringLiteral("20240105002"), {QStringLiteral("{1000002$}")});
            SignedIn user(t, Q(k.employee), Q(k.department), Q(k.position));
            ASSERT_TRUE(user.ok());

            ui::DialogRecorder boxes;
            const std::optional<FlowStart> start = GetFlowStart(flow);
            ASSERT_TRUE(start.has_value());
            EXPECT_EQ(boxes.Messages().size(), 0u);
            if (k.start < 0) {
                EXPECT_EQ(start->approver, QStringLiteral("admin"));
                EXPECT_EQ(start->stepNumber, QString());
                EXPECT_FALSE(start->NeedsApproval());
            } else {
                EXPECT_EQ(start->approver, k.steps.at(k.start));
                // Index back to stored number: start 2 expects "20240105001-3".
                EXPECT_EQ(start->stepNumber, QString(flow + QStringLiteral("-") + QString::number(k.start + 1)));
                EXPECT_TRUE(start->NeedsApproval());
            }
            // The short form must agree with the approver of the full lookup, "admin" included.
            EXPECT_EQ(GetFirstApprover(flow), std::optional<QString>(start->approver));
        }
    }
}

TEST(FlowStart, FlowTypeIsTheNewestBindingOfTheUsersDepartmentAndKind)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        // The method codes share the kind column with the document kinds, so they are chosen apart
        // from the 7, 9 and 10 used below.
        const int methodA = 5001, methodB = 5002; // two in-methods (操作方式.编号)
        Bind(c, "30001", methodA, "F-A");
        Bind(c, "30001", methodB, "F-B");
        Bind(c, "30001", 7, "F-PURCHASE");
        Bind(c, "30002", 9, "F-OTHER-DEPARTMENT");
        Bind(c, "30001", 9, "F-OLD");
        // Bind passes no time, so being inserted last is what makes this the newer of two bindings
        // that otherwise differ only in their flow.
        Bind(c, "30001", 9, "F-NEW");
        // Only this flow gets steps; the approver lookup below needs one that does not name the
        // user.
        AddFlow(c, "F-A", {"{1000009$}"});

        SignedIn user(t, "1000002", "30001", "经理");
        ASSERT_TRUE(user.ok());
        ui::DialogRecorder boxes;

        // Stock-in under two methods and a purchase follow three flows.
        EXPECT_EQ(GetFlowType(FlowBindingKind(1, methodA)), std::optional<QString>("F-A"));
        EXPECT_EQ(GetFlowType(FlowBindingKind(1, methodB)), std::optional<QString>("F-B"));
        // A purchase ignores the method passed along: the kind stays 7, where stock-in turned into
        // 5001 or 5002.
        EXPECT_EQ(GetFlowType(FlowBindingKind(7, methodA)), std::optional<QString>("F-PURCHASE"));
        // Several bindings: the newest; another department's binding: none.
        EXPECT_EQ(GetFlowType(9), std::optional<QString>("F-NEW"));
        EXPECT_EQ(GetFlowType(10), std::optional<QString>("0"));
        // No binding: the flow "0", which starts nothing.
        EXPECT_EQ(GetFirstApprover("0"), std::optional<QString>("admin"));
        EXPECT_EQ(GetFirstApprover(*GetFlowType(10)), std::optional<QString>("admin"));
        // The whole path of a save: kind 1 with method 5001 looks up 5001, finds F-A, and its
        // single step names another person, so approval starts there.
        EXPECT_EQ(GetFirstApprover(*GetFlowType(FlowBindingKind(1, methodA))), std::optional<QString>("{1000009$}"));
        EXPECT_EQ(boxes.Messages().size(), 0u);

        // A user without a department finds no binding.
        登录信息.部门 = {};
        // The same call gave "F-NEW" above; the department is read from the login record at each
        // call, so changing the record is enough.
        EXPECT_EQ(GetFlowType(9), std::optional<QString>("0"));
    }
}

// An empty optional means the lookup failed, which callers must keep apart from "0" and "admin",
// the answers of a lookup that worked and found nothing to approve.
TEST(FlowStart, AFailedLookupIsReportedAndGivesNoAnswer)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        Bind(t.connection(), "30001", 7, "F-PURCHASE");
        AddFlow(t.connection(), "F-PURCHASE", {"{1000009$}"});
        // The rows existed before the drop, so the missing answers below come from the failing
        // statements and not from an empty fixture.
        Exec(t.connection(), QStringLiteral("DROP TABLE 流程绑定"));
        Exec(t.connection(), QStringLiteral("DROP TABLE 流程控制"));
        SignedIn user(t, "1000002", "30001", "经理");
        ASSERT_TRUE(user.ok());

        const QString prefix = QStringLiteral("程序出错了，出错信息：\r\n");
        ui::DialogRecorder boxes;
        // One expected box for each of the two failing lookups, queued before the calls that show
        // them.
        boxes.ExpectMessage(ui::Answer::OK);
        boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_EQ(GetFlowType(7), std::nullopt);
        // The flow is given directly, because the failed lookup before it has no value to pass on.
        EXPECT_EQ(GetFirstApprover("F-PURCHASE"), std::nullopt);
        ASSERT_EQ(boxes.Messages().size(), 2u);
        for (const ui::RecordedMessage &m : boxes.Messages()) {
            EXPECT_TRUE(m.request.text.startsWith(prefix)) << S(m.request.text);
            // Longer than the prefix: the message must carry some error text after the fixed
            // opening.
            EXPECT_GT(m.request.text.size(), prefix.size());
            EXPECT_EQ(m.request.icon, ui::Icon::Information);
        }
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join('\n'));
    }
}
