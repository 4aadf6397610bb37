// The approver specs: matching, the walk through a flow's steps,
// composing, and the SQL condition of the pending-work readers agreeing with
// Match on a 待办工作 fixture on both backends.

#include "components/approvers/approvers.h"
#include "components/db/recordset.h"
#include "tests/documents/stock/stocktesthelpers.h"
#include "tests/support/testdb.h"

#include <QSet>

#include <vector>

using namespace stocktest;
using namespace approvers;

namespace {

// A spec is a string of braced tokens such as {1$}{经理#}{9*}, and these tests fix how it is read
// and written. MakeIdentity builds a user, Match decides whether a spec names that user for a
// document of a given department, and StartingStep and NextStep walk a list of specs for the
// initiator. SpecComposer produces the spec together with its display text. The last test holds
// the SQL from MatchCondition to the answers of Match, so a change to the matching rule has to be
// made in both.
struct MatchCase {
    const char *spec;
    const char *employee;
    const char *department;
    const char *position;
    const char *documentDepartment;
    bool expect;
};

} // namespace

TEST(ApproverSpec, MatchTable)
{
    // The document's department counts for "#" tokens alone: for a 经理 in 30001 and a document of
    // 30002, {经理$} matches and {经理#} does not. Two blank departments count as equal, but one blank
    // and one filled do not.
    const std::vector<MatchCase> cases{
        // person tokens end at the closing brace: no prefix matches
        {"{12$}", "1", "30001", "经理", "30001", false},
        {"{1$}", "1", "30001", "经理", "30001", true},
        {"{1$}", "12", "30001", "经理", "30001", false},
        // department and position tokens
        {"{7$}{30001$}", "1", "30001", "经理", "30002", true},
        {"{经理$}", "1", "30001", "经理", "30002", true},
        {"{经理$}", "1", "30001", "副经理", "30001", false},
        // position within the document's department
        {"{经理#}", "1", "30001", "经理", "30001", true},
        {"{经理#}", "1", "30001", "经理", "30002", false},
        {"{经理#}", "1", "", "经理", "", true},
        {"{经理#}", "1", "", "经理", "30001", false},
        {"{经理#}", "1", "30001", "经理", "", false},
        // "$" and "#" tokens are different tokens
        {"{经理#}", "1", "30001", "", "30001", false},
        {"{经理$}", "1", "30001", "", "30001", false},
        // a user without department and position: the sentinels name nothing
        {"{$}{#}{30001$}{经理$}", "1", "", "", "", false},
        {"{$未分配}{$无职位}", "1", "", "", "", false},
        // markers never name a user
        {"{1*}{9*}", "1", "1", "1", "1", false},
        {"{1*}{9*}", "9", "9", "9*", "9", false},
        // containment is case-sensitive
        {"{QA$}", "1", "30001", "qa", "30001", false},
        {"", "1", "30001", "经理", "30001", false},
    };
    for (const MatchCase &k : cases) {
        SCOPED_TRACE(std::string(k.spec) + " / " + k.employee + "," + k.department + "," + k.position + " / "
                     + k.documentDepartment);
        const Identity who = MakeIdentity(Q(k.employee), Q(k.department), Q(k.position));
        EXPECT_EQ(Match(Q(k.spec), who, Q(k.documentDepartment)), k.expect);
    }
}

TEST(ApproverSpec, IdentityCarriesTheSentinelsButKeepsTheOwnDepartment)
{
    // Blank input and the sentinels themselves must give the same identity, so values that were
    // already replaced can be passed in again.
    for (const Identity &who : {MakeIdentity("1", "", ""), MakeIdentity("1", NoDepartment(), NoPosition())}) {
        EXPECT_EQ(who.department, QStringLiteral("{$未分配}"));
        EXPECT_EQ(who.position, QStringLiteral("{$无职位}"));
        // The own department stays blank instead of taking the sentinel, so that it can equal the
        // blank department of a document in the "#" comparison.
        EXPECT_EQ(who.ownDepartment, QString());
    }
    const Identity who = MakeIdentity("1", "30001", "经理");
    EXPECT_EQ(who.department, QStringLiteral("30001"));
    EXPECT_EQ(who.ownDepartment, QStringLiteral("30001"));
    EXPECT_EQ(who.position, QStringLiteral("经理"));
}

TEST(ApproverSpec, MarkersAreFoundAnywhereInTheSpec)
{
    EXPECT_TRUE(HasMarker("{30001$}{1*}{1000002$}", MayEditPurchase()));
    EXPECT_FALSE(HasMarker("{30001$}{1*}{1000002$}", MayEditSales()));
    EXPECT_TRUE(HasMarker("{9*}", MayEditSales()));
    // {19$} contains a 9 but not the whole token {9*}, so a bare search for the digit would be
    // wrong.
    EXPECT_FALSE(HasMarker("{19$}", MayEditSales()));
    EXPECT_FALSE(HasMarker("", MayEditPurchase()));
}

TEST(ApproverSpec, InitiatorSkipsOnlyHisOwnSteps)
{
    const Identity me = MakeIdentity("1", "30001", "经理");
    const QString mine = QStringLiteral("{1$}"), other = QStringLiteral("{2$}");
    struct Case {
        QStringList steps;
        // Steps are zero-based; -1 means that there is no step to go to.
        int start;
        std::vector<std::pair<int, int>> next; // (approved step, next step)
    };
    // In {other, mine, other} the flow starts at 0 and, once that is approved, skips step 1 and
    // goes to 2. In each row whose last step is the initiator's own, the start is -1, even when
    // someone else's step comes first, as in {other, mine}.
    const std::vector<Case> cases{
        {{}, -1, {}},
        {{other}, 0, {{0, -1}}},
        {{mine}, -1, {}},
        {{other, mine}, -1, {}},
        {{mine, other, other}, 1, {{1, 2}, {2, -1}}},
        {{mine, mine, other}, 2, {{2, -1}}},
        {{other, mine, other}, 0, {{0, 2}}},
        {{other, mine, mine, other}, 0, {{0, 3}}},
        {{other, other, mine, mine}, -1, {}},
        {{other, mine, mine}, -1, {}},
        // his position-in-department token counts for his own department
        {{QStringLiteral("{经理#}"), other}, 1, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(S(k.steps.join(' ')));
        EXPECT_EQ(StartingStep(k.steps, me), k.start);
        // Rows that start at -1 list no pairs, so NextStep is not called for them. For {mine,
        // other, other} the pairs follow the whole walk: from 1 to 2, then from 2 to the end.
        for (const auto &[approved, next] : k.next)
            EXPECT_EQ(NextStep(k.steps, approved, me), next) << "after step " << approved;
    }
}

TEST(ApproverSpec, ComposerWritesUnitsPositionsEmployeesAndMarkersInOrder)
{
    SpecComposer composer;
    // An unused composer gives empty texts, the same result the picker hands over when nothing is
    // picked.
    EXPECT_EQ(composer.Spec(), QString());
    EXPECT_EQ(composer.Display(), QString());

    // The calls are deliberately out of order. Groups come out in a fixed sequence whatever the
    // call order, while entries within a group keep the order in which they were added: 20001
    // before 30001, 经理 before 会计. The sales marker is set first and still comes last.
    composer.SetMayEditSales(true);
    composer.AddEmployee("1000002", "张三");
    // The flag selects the token within the department: true writes {经理#}, false would write
    // {经理$}.
    composer.AddPosition("经理", true);
    composer.AddUnit("20001", "总公司");
    composer.SetMayEditPurchase(true);
    composer.AddPosition("会计", false);
    composer.AddUnit("30001", "采购部");
    composer.AddEmployee("1000003", "李四");
    EXPECT_EQ(composer.Spec(), QStringLiteral("{20001$}{30001$}{经理#}{会计$}{1000002$}{1000003$}{1*}{9*}"));
    EXPECT_EQ(composer.Display(),
              QStringLiteral("[总公司][采购部][部门经理][会计][张三][李四][允许修改采购单][允许修改销售单]"));
}

// The WHERE condition and Match select the same pending documents, for a
// set of users, on both backends. Names with quotes and LIKE wildcards, and
// names differing only in case, are among them.
TEST(ApproverSpec, SqlConditionSelectsExactlyWhatMatchAccepts)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        Exec(c, "INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')");
        Exec(c, "INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '采购部', '20001'), "
                "('30002', '销售部', '20001')");
        // Initiators in 30001, 30002 and without a department.
        Exec(c, "INSERT INTO 员工信息 (编号, 名称, 上级) VALUES ('900', '甲', '30001'), ('901', '乙', '30002'), "
                "('902', '丙', NULL)");
        // Several specs are near misses. Read as a LIKE pattern, O'Neil_% would also fit O'NeilAB,
        // with _ taking the A and % the B, so {O'NeilAB$} catches missing escaping. {qa$} and
        // {QA#} catch a comparison that ignores case, and nullptr stores a NULL 流程.
        const std::vector<std::pair<const char *, const char *>> documents{
            {"900", "{1$}"},          {"900", "{12$}"},          {"900", "{30001$}"},
            {"901", "{30002$}{7$}"},  {"900", "{经理$}"},         {"900", "{经理#}"},
            {"901", "{经理#}"},        {"902", "{经理#}"},         {"900", "{O'Neil_%$}"},
            {"901", "{O'NeilAB$}"},   {"900", "{O'Neil_%#}"},    {"901", "{O'Neil_%#}"},
            {"900", "{qa$}"},         {"900", "{QA#}"},          {"900", "{1*}{9*}"},
            {"900", "{$}{#}"},        {"900", nullptr},
        };
        int n = 0;
        for (const auto &[initiator, spec] : documents) {
            // The counter is padded to three digits, so the first document is RKD240105001. These
            // unique numbers are what the two result sets are compared by. The spec is bound as a
            // value, so its quotes need no escaping here.
            Exec(c, "INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态, 流程) "
                    "VALUES (?, ?, '80001', '2024-01-05 10:00:00', '2024-01-05', 1, 0, ?)",
                 {QStringLiteral("RKD240105%1").arg(++n, 3, 10, QLatin1Char('0')), Q(initiator),
                  spec ? QVariant(Q(spec)) : QVariant()});
        }

        db::Recordset all;
        ASSERT_TRUE(all.Open("SELECT 单据编号, 流程, 部门编号 FROM 待办工作", &c)) << S(c.ErrorDescription());
        // Both result sets are drawn from this view. A document it dropped, such as the one with a
        // NULL spec or the one whose initiator has no department, would be absent from both and go
        // unnoticed.
        ASSERT_EQ(all.RecordCount(), int(documents.size()));

        // The users are chosen to meet the documents: 12 against {1$}, 3 without a department
        // against the {经理#} of initiator 902, and 4 and 5 with the same position in different
        // departments, so that each should get a different {O'Neil_%#} document.
        const std::vector<Identity> users{
            MakeIdentity("1", "30001", "经理"),
            MakeIdentity("12", "30002", "QA"),
            MakeIdentity("2", "", ""),
            MakeIdentity("3", "", "经理"),
            MakeIdentity("4", "30002", "O'Neil_%"),
            MakeIdentity("5", "30001", "O'Neil_%"),
            MakeIdentity("6", "30003", "qa"),
        };
        int selectedAnywhere = 0;
        for (const Identity &who : users) {
            SCOPED_TRACE(S(who.employee + "," + who.ownDepartment + "," + who.position));
            QSet<QString> expected;
            // The recordset is shared by all users and stands at its end after each pass, so it
            // has to be rewound.
            for (all.MoveFirst(); !all.Eof(); all.MoveNext()) {
                if (Match(all.Fields("流程").ToText(), who, all.Fields("部门编号").ToText()))
                    expected << all.Fields("单据编号").ToText();
            }
            db::Recordset rs;
            // The condition is joined in as text, so quoting is its own job: a bare O'Neil_% would
            // end the SQL literal early and the statement would fail to open.
            const QString sql = "SELECT 单据编号 FROM 待办工作 WHERE " + MatchCondition(who);
            ASSERT_TRUE(rs.Open(sql, &c)) << S(sql) << "\n" << S(c.ErrorDescription());
            QSet<QString> selected;
            for (; !rs.Eof(); rs.MoveNext())
                selected << rs.Fields(0).ToText();
            // Comparing sets ignores row order and shows missing documents as well as surplus
            // ones.
            EXPECT_EQ(selected, expected);
            selectedAnywhere += int(selected.size());
        }
        // Agreement alone would also hold if both sides picked nothing or everything. With 7 users
        // and 17 documents the total must lie strictly between 0 and 119.
        EXPECT_GT(selectedAnywhere, 0);
        EXPECT_LT(selectedAnywhere, int(users.size() * documents.size()));
    }
}
