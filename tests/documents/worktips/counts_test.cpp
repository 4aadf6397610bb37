// The home panel counts, the birthday and alarm texts and the pending-work
// filter, on both backends.

#include "documents/pendingwork.h"
#include "services/loginrecord.h"
#include "shell/homepanel.h"
#include "tests/documents/worktips/worktipstest.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace worktipstest;

namespace {

// Runs a query on MainConnection and returns one column as text. The values are sorted, so no test
// depends on the order the database returns rows in, and expected lists have to be written in
// QString order (今天 before 本月). Repeated values stay in the list.
QStringList Column(const QString &sql, int column = 0)
{
    db::Recordset rs;
    NewRecordset(rs);
    QStringList values;
    EXPECT_TRUE(rs.Open(sql)) << S(sql) << "\n" << S(MainConnection.ErrorDescription());
    // The state is tested before Eof, so a query that failed to open reports its failure above and
    // then gives an empty list instead of reading from a recordset that is not open.
    for (; rs.State() == 1 && !rs.Eof(); rs.MoveNext())
        values << rs.Fields(column).ToText();
    values.sort();
    return values;
}

} // namespace

// The texts are padded on the left to five characters: 8 becomes four blanks and the digit. Zero
// still shows its digit, while a negative count or a null string gives five blanks, so "nothing
// waiting" and "could not count" look different.
TEST(WorkTipCounts, RightAlignedTexts)
{
    EXPECT_EQ(RightAlignCount(0), QStringLiteral("    0"));
    EXPECT_EQ(RightAlignCount(8), QStringLiteral("    8"));
    EXPECT_EQ(RightAlignCount(12345), QStringLiteral("12345"));
    // Never cut: six digits stay six digits.
    EXPECT_EQ(RightAlignCount(123456), QStringLiteral("123456"));
    // A failed count.
    EXPECT_EQ(RightAlignCount(-1), QStringLiteral("     "));
    EXPECT_EQ(RightAlignCount(QString()), QStringLiteral("     "));
}

TEST(WorkTipCounts, BirthdaysCompareMonthAndDayNotYear)
{
    // The database is created inside the loop, so each backend starts with its own rows and the
    // exact counts below hold for both.
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        db::Connection &c = MainConnection;
        // The birthdays are built from the server's date, read over the connection that is counted
        // on. A date from the local clock could be a day off near midnight or in another time
        // zone.
        const QDate today = ServerDate(c);
        ASSERT_TRUE(today.isValid());
        // Eight years back keeps a 29 February valid.
        const QDate sameDay(today.year() - 8, today.month(), today.day());
        // The day is 1, or 2 when today is the 1st, so it can never be today's day. On 15 March
        // 2025 this gives 1 March 2005: the same month, another day. Both days exist in every
        // month, whatever the year.
        const QDate sameMonth(today.year() - 20, today.month(), today.day() == 1 ? 2 : 1);
        // December steps back to November, all other months step forward. addMonths shortens a day
        // that does not exist, so 31 January becomes the last day of February and is still in
        // another month.
        const QDate otherMonth = sameDay.addMonths(today.month() == 12 ? -1 : 1);
        AddEmployee(c, QStringLiteral("1000011"), QStringLiteral("今天"), sameDay);
        AddEmployee(c, QStringLiteral("1000012"), QStringLiteral("本月"), sameMonth);
        AddEmployee(c, QStringLiteral("1000013"), QStringLiteral("别月"), otherMonth);
        // No birthday is given here, and the row must stay out of both counts and both lists.
        AddEmployee(c, QStringLiteral("1000014"), QStringLiteral("没填"));

        const WorkTipCounts counts = CountWorkTips(c, SignedInIdentity());
        EXPECT_EQ(counts.birthdaysToday, 1);
        // Today's birthday is also one of this month's, so 今天 is counted in both figures and 本月
        // only in this one: 1 + 1 = 2.
        EXPECT_EQ(counts.birthdaysThisMonth, 2);
        EXPECT_EQ(Column(BirthdaysTodayListSql()), QStringList({QStringLiteral("今天")}));
        EXPECT_EQ(Column(BirthdaysThisMonthListSql()), QStringList({QStringLiteral("今天"), QStringLiteral("本月")}));
        // The list's second column is the birthday as yyyy-MM-dd.
        EXPECT_EQ(Column(BirthdaysTodayListSql(), 1), QStringList({sameDay.toString(Qt::ISODate)}));
        // Only employees were added in this test, so birthdays are enough to ask for attention
        // without any waiting document.
        EXPECT_TRUE(counts.NeedsAttention());
    }
}

// An alarm compares the stock of one article, summed over all its rows, with the article's two
// limits. The goods below each separate that rule from a near miss, such as comparing row by row
// or counting joined rows.
TEST(WorkTipCounts, StockAlarmsCountGoodsNotStockRows)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        db::Connection &c = MainConnection;
        // The 0 after the name marks a category row and the 1 further down marks goods. The goods
        // name their category by its code, and the list takes 分类名称 from there.
        AddGoods(c, QStringLiteral("13000001"), QStringLiteral("文具"), 0, QStringLiteral("0"));
        // Summed over two companies and two warehouses: 13 > 10, four rows.
        AddGoods(c, QStringLiteral("13000101"), QStringLiteral("铅笔"), 1, QStringLiteral("13000001"), 10, 2);
        AddStock(c, QStringLiteral("20001"), QStringLiteral("80001"), QStringLiteral("13000101"), 5);
        AddStock(c, QStringLiteral("20001"), QStringLiteral("80002"), QStringLiteral("13000101"), 3);
        AddStock(c, QStringLiteral("20002"), QStringLiteral("80001"), QStringLiteral("13000101"), 2);
        AddStock(c, QStringLiteral("20002"), QStringLiteral("80002"), QStringLiteral("13000101"), 3);
        // Each row within the limits, the sum above them.
        AddGoods(c, QStringLiteral("13000102"), QStringLiteral("钢笔"), 1, QStringLiteral("13000001"), 10, 2);
        // 6 + 6 = 12 is above 10, although neither row is. A comparison row by row would miss this
        // article.
        AddStock(c, QStringLiteral("20001"), QStringLiteral("80001"), QStringLiteral("13000102"), 6);
        AddStock(c, QStringLiteral("20002"), QStringLiteral("80001"), QStringLiteral("13000102"), 6);
        // A row above the upper limit, the sum within.
        AddGoods(c, QStringLiteral("13000103"), QStringLiteral("尺子"), 1, QStringLiteral("13000001"), 10, 2);
        // 12 - 7 = 5 lies between 2 and 10, so there is no alarm even though one row alone is over
        // the limit.
        AddStock(c, QStringLiteral("20001"), QStringLiteral("80001"), QStringLiteral("13000103"), 12);
        AddStock(c, QStringLiteral("20002"), QStringLiteral("80001"), QStringLiteral("13000103"), -7);
        // One limit only: never an alarm.
        AddGoods(c, QStringLiteral("13000104"), QStringLiteral("胶水"), 1, QStringLiteral("13000001"), 5, 0);
        // A lower limit of 0 counts as not set. With only the upper limit of 5 left, even a stock
        // of 100 raises nothing.
        AddStock(c, QStringLiteral("20001"), QStringLiteral("80001"), QStringLiteral("13000104"), 100);
        // Its category row is missing: still an alarm (below 下限).
        AddGoods(c, QStringLiteral("13000105"), QStringLiteral("墨水"), 1, QStringLiteral("13999999"), 10, 2);
        // 1 is below the lower limit of 2. The list has to keep goods whose category cannot be
        // found, or this alarm would vanish from it and the list would disagree with the count.
        AddStock(c, QStringLiteral("20001"), QStringLiteral("80001"), QStringLiteral("13000105"), 1);

        const WorkTipCounts counts = CountWorkTips(c, SignedInIdentity());
        // The three are 13000101 (13 in stock), 13000102 (12) and 13000105 (1).
        EXPECT_EQ(counts.stockAlarms, 3);
        EXPECT_EQ(counts.Texts().at(3), QStringLiteral("    3"));

        db::Recordset rs;
        NewRecordset(rs);
        ASSERT_TRUE(rs.Open(StockAlarmListSql())) << S(MainConnection.ErrorDescription());
        QStringList columns;
        for (int i = 0; i < rs.FieldCount(); ++i)
            columns << rs.FieldName(i);
        // Names and order are both fixed here, and the reads by position further down depend on
        // them: 2 is the category name, 3 the summed stock.
        EXPECT_EQ(columns, QStringList({QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("分类名称"),
                                        QStringLiteral("现存数量"), QStringLiteral("上限"), QStringLiteral("下限")}));
        // The map is keyed by article code and hands its keys back sorted, so the comparison does
        // not depend on the order of the query.
        QMap<QString, QStringList> rows;
        for (; !rs.Eof(); rs.MoveNext())
            rows[rs.Fields(0).ToText()] = {rs.Fields(2).ToText(), rs.Fields(3).ToText()};
        EXPECT_EQ(rows.keys(), QStringList({QStringLiteral("13000101"), QStringLiteral("13000102"),
                                            QStringLiteral("13000105")}));
        EXPECT_EQ(rows.value(QStringLiteral("13000101")), QStringList({QStringLiteral("文具"), QStringLiteral("13")}));
        // The missing category leaves its name empty, which compares equal to a null QString.
        EXPECT_EQ(rows.value(QStringLiteral("13000105")), QStringList({QString(), QStringLiteral("1")}));
    }
}

TEST(WorkTipCounts, FailedQueriesGiveBlanksAndLeavePendingAlone)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        // This asset gives the first text its 1, which shows that a later failing query does not
        // wipe out a count that worked.
        AddAsset(MainConnection, QStringLiteral("GDZC2026000001"));
        // With the table renamed, the stock query fails while the connection stays open and the
        // other queries still run. The expected result is -1 for that one count, shown as blanks,
        // next to a real 0 for the birthdays.
        ASSERT_TRUE(MainConnection.ExecNative(QStringLiteral("ALTER TABLE 库存信息 RENAME TO 库存信息旧")))
            << S(MainConnection.ErrorDescription());
        WorkTipCounts counts = CountWorkTips(MainConnection, SignedInIdentity());
        EXPECT_EQ(counts.stockAlarms, -1);
        EXPECT_EQ(counts.Texts(), QStringList({QStringLiteral("    1"), QStringLiteral("    0"),
                                               QStringLiteral("    0"), QStringLiteral("     ")}));

        // Nothing can be counted on a closed connection.
        db::Connection closed;
        counts = CountWorkTips(closed, SignedInIdentity());
        EXPECT_EQ(counts.pending, -1);
        EXPECT_EQ(counts.Texts(), QStringList(4, QStringLiteral("     ")));
        // Counts of -1 must not be taken for something waiting.
        EXPECT_FALSE(counts.NeedsAttention());
        // The failed pending count of -1 must not reach WorkTipsPending, which stays 0, whereas
        // the four blank texts are taken over into WorkTipTexts.
        WorkTipsPending = 0;
        ApplyStartupCounts(counts);
        EXPECT_EQ(WorkTipsPending, 0);
        EXPECT_EQ(WorkTipTexts, QStringList(4, QStringLiteral("     ")));
    }
}

// Which documents of 待办工作 wait for which user.
TEST(PendingWorkFilter, ListAndCountAgreeForEveryKindOfToken)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        db::Connection &c = MainConnection;
        AddCompany(c, QStringLiteral("20001"), QStringLiteral("总公司"));
        AddDepartment(c, QStringLiteral("30001"), QStringLiteral("财务部"), QStringLiteral("20001"));
        AddDepartment(c, QStringLiteral("30002"), QStringLiteral("仓储部"), QStringLiteral("20001"));
        // Initiators: their department is the document's 部门编号.
        AddEmployee(c, QStringLiteral("1000101"), QStringLiteral("甲"), {}, QStringLiteral("30001"));
        AddEmployee(c, QStringLiteral("1000102"), QStringLiteral("乙"), {}, QStringLiteral("30002"));
        AddEmployee(c, QStringLiteral("1000100"), QStringLiteral("丙"));
        const QString in1 = QStringLiteral("1000101"), in2 = QStringLiteral("1000102"), in0 = QStringLiteral("1000100");
        // A token ending in $ names a person, a department or a position: D01 to D03 have one of
        // each. The name has to match whole, between the brace and the marker.
        AddDocument(c, QStringLiteral("D01"), in1, QStringLiteral("{1000002$}"));
        AddDocument(c, QStringLiteral("D02"), in2, QStringLiteral("{30001$}"));
        AddDocument(c, QStringLiteral("D03"), in2, QStringLiteral("{经理$}"));
        // D04 to D06 carry the same token and differ only in their initiator. With # the position
        // counts only inside the document's own department, which is 30001, 30002 and empty in
        // turn.
        AddDocument(c, QStringLiteral("D04"), in1, QStringLiteral("{经理#}"));
        AddDocument(c, QStringLiteral("D05"), in2, QStringLiteral("{经理#}"));
        AddDocument(c, QStringLiteral("D06"), in0, QStringLiteral("{经理#}"));
        AddDocument(c, QStringLiteral("D07"), in1, QStringLiteral("{1*}"));
        // The second of two tokens has to be found as well, and its quote has to survive being put
        // into the SQL text.
        AddDocument(c, QStringLiteral("D08"), in1, QStringLiteral("{30009$}{主管'助理$}"));
        // D09 and D10 form a pair: a LIKE pattern that left the underscore unescaped would give
        // the user A_B both documents.
        AddDocument(c, QStringLiteral("D09"), in1, QStringLiteral("{AxB$}"));
        AddDocument(c, QStringLiteral("D10"), in1, QStringLiteral("{A_B$}"));
        AddDocument(c, QStringLiteral("D11"), in1, QStringLiteral("{%$}"));
        // Both names are empty here. A user without department and position would match this
        // document if tokens were built from empty values.
        AddDocument(c, QStringLiteral("D12"), in0, QStringLiteral("{#}{$}"));
        // The same token as D03, but already processed, so no 经理 may see it.
        AddDocument(c, QStringLiteral("D13"), in1, QStringLiteral("{经理$}"), 1, 1); // processed

        struct Case {
            const char *what;
            QString employee, department, position;
            // Written in ascending order, because Column sorts what it returns.
            QStringList listed;
        };
        const QList<Case> cases = {
            {"person, department, position, position in department", QStringLiteral("1000002"),
             QStringLiteral("30001"), QStringLiteral("经理"),
             {QStringLiteral("D01"), QStringLiteral("D02"), QStringLiteral("D03"), QStringLiteral("D04")}},
            {"position in another department", QStringLiteral("1000009"), QStringLiteral("30002"),
             QStringLiteral("经理"), {QStringLiteral("D03"), QStringLiteral("D05")}},
            {"no department: '#}' only where 部门编号 is ''", QStringLiteral("1000009"), QString(),
             QStringLiteral("经理"), {QStringLiteral("D03"), QStringLiteral("D06")}},
            {"no position", QStringLiteral("1000002"), QStringLiteral("30001"), QString(),
             {QStringLiteral("D01"), QStringLiteral("D02")}},
            {"neither department nor position", QStringLiteral("1000009"), QString(), QString(), {}},
            {"quote in a position", QStringLiteral("1000009"), QStringLiteral("30008"), QStringLiteral("主管'助理"),
             {QStringLiteral("D08")}},
            {"underscore is no wildcard", QStringLiteral("1000009"), QStringLiteral("30008"), QStringLiteral("A_B"),
             {QStringLiteral("D10")}},
            {"percent is no wildcard", QStringLiteral("1000009"), QStringLiteral("30008"), QStringLiteral("%"),
             {QStringLiteral("D11")}},
            {"a marker names nobody", QStringLiteral("1*"), QStringLiteral("30008"), QStringLiteral("x"), {}},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            // SignedInIdentity takes the user from the global login record, so all three fields
            // are set for each case before it is called. A field left over from the previous case
            // would change the result.
            登录信息.员工.编号 = k.employee;
            登录信息.部门.编号 = k.department;
            登录信息.职位 = k.position;
            const approvers::Identity who = SignedInIdentity();
            EXPECT_EQ(Column(PendingWorkListSql(who)), k.listed);
            // The panel's number and the opened list come from separate calls, and they must agree
            // for every user. No assets are added in this test, so the documents alone make up the
            // count.
            EXPECT_EQ(CountWorkTips(c, who).pending, k.listed.size());
        }
    }
}
