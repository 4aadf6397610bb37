// The statements of the document lists on both backends: group × state ×
// browser or mine × warehouse × permission 37, the date range, and the
// number searches.

#include "reports/documentqueries.h"
#include "tests/reports/docquery/docquerytest.h"

using namespace docquerytest;

namespace {

// The numbers a statement lists (column 1), sorted.
QStringList Numbers(UiFixture &f, const QString &sql)
{
    QStringList numbers;
    for (const QString &row : f.Rows(sql))
        numbers << row.section(u'|', 1, 1);
    numbers.sort();
    return numbers;
}

struct ListCase {
    int group;
    DocumentState state;
    DocumentListKind kind;
    const char *warehouse;
    bool seeOthers;
    QStringList expected;
};

} // namespace

TEST(DocumentQueries, ListsByGroupStateRightsAndDates)
{
    using K = DocumentListKind;
    using St = DocumentState;
    const std::vector<ListCase> cases{
        // All warehouses: only the ones the user may see; the end day counts.
        {1, St::Processed, K::Browser, "-1", true, {Q("CGD002"), Q("RKD006"), Q("RKD123"), Q("中文001")}},
        // Without 37 only his own documents, also for all warehouses.
        {1, St::Processed, K::Browser, "-1", false, {Q("RKD006"), Q("RKD123"), Q("中文001")}},
        // A chosen warehouse has no rights test.
        {1, St::Rejected, K::Browser, "80002", true, {Q("THD004")}},
        {1, St::Rejected, K::Browser, "-1", true, {}},
        {1, St::Pending, K::Mine, "-1", false, {Q("RKD003")}},
        {1, St::Processed, K::Mine, "-1", true, {Q("RKD006"), Q("RKD123"), Q("中文001")}},
        {1, St::Rejected, K::Mine, "80002", false, {Q("THD004")}},
        {2, St::Processed, K::Browser, "80002", true, {Q("CKD001")}},
        {2, St::Processed, K::Mine, "80002", true, {}},
        // Type 13 is listed under 申领单据.
        {13, St::Processed, K::Browser, "-1", true, {Q("SLD001")}},
        {3, St::Processed, K::Browser, "-1", true, {}},
        {5, St::Processed, K::Browser, "-1", true, {}},
        {6, St::Processed, K::Browser, "-1", true, {}},
        {14, St::Processed, K::Browser, "-1", true, {}},
    };
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddDocuments(f.c());
        DocumentListCriteria criteria;
        criteria.start = QDate(2024, 1, 1);
        criteria.end = QDate(2024, 1, 31);
        for (size_t i = 0; i < cases.size(); ++i) {
            const ListCase &k = cases[i];
            SCOPED_TRACE("case " + std::to_string(i));
            criteria.warehouse = Q(k.warehouse);
            const QString sql = DocumentListBase(k.group, k.state)
                + DocumentListWhere(criteria, k.kind, Q("1000002"), k.seeOthers);
            EXPECT_EQ(Numbers(f, sql), k.expected) << S(sql);
        }

        // 金额 is what was booked plus what was paid, a missing part 0.
        Exec(f.c(), Q("UPDATE 库单信息 SET 记账 = NULL WHERE 编号 = 'RKD123'"));
        criteria.warehouse = Q("80001");
        const QStringList rows =
            f.Rows(DocumentListBase(1, St::Processed) + DocumentListWhere(criteria, K::Mine, Q("1000002"), true)
                   + Q(" ORDER BY 库单信息.编号"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].split(u'|')[2 + 7].toDouble(), 10); // RKD006
        EXPECT_EQ(rows[1].split(u'|')[2 + 7].toDouble(), 3);  // RKD123

        // No date range, and a start after the end lists nothing.
        criteria.start = QDate();
        EXPECT_EQ(Numbers(f, DocumentListBase(1, St::Processed) + DocumentListWhere(criteria, K::Mine, Q("1000002"), true)),
                  (QStringList{Q("RKD006"), Q("RKD123"), Q("SCD005"), Q("中文001")}));
        criteria.start = QDate(2024, 2, 1);
        criteria.end = QDate(2024, 1, 1);
        EXPECT_EQ(Numbers(f, DocumentListBase(1, St::Processed) + DocumentListWhere(criteria, K::Mine, Q("1000002"), true)),
                  QStringList());
    }
    // Lists that do not exist.
    EXPECT_TRUE(DocumentListBase(6, DocumentState::Rejected).isEmpty());
    EXPECT_TRUE(DocumentListBase(14, DocumentState::Pending).isEmpty());
    EXPECT_TRUE(DocumentListBase(4, DocumentState::Processed).isEmpty());
}

TEST(DocumentQueries, NumberSearch)
{
    using K = DocumentListKind;
    struct SearchCase {
        const char *text;
        K kind;
        bool seeOthers;
        QStringList expected; // empty with `none`: no statement at all
        bool none = false;
    };
    const std::vector<SearchCase> cases{
        {"12", K::Browser, true, {}, true},
        {"中", K::Browser, true, {}, true},
        {"123", K::Browser, true, {Q("RKD123")}},
        {"中文", K::Browser, true, {Q("中文001")}},
        // Without case; neither the pending nor the unseen warehouse.
        {"rkd", K::Browser, true, {Q("RKD006"), Q("RKD123")}},
        // 37 applies to the search as well.
        {"d00", K::Browser, true, {Q("CGD002"), Q("RKD006"), Q("SCD005"), Q("SLD001")}},
        {"d00", K::Browser, false, {Q("RKD006"), Q("SCD005"), Q("SLD001")}},
        // His own in every state and warehouse.
        {"d00", K::Mine, false, {Q("RKD003"), Q("RKD006"), Q("SCD005"), Q("SLD001"), Q("THD004")}},
        // Plain text: a quote or "%" is a character like any other.
        {"O'1", K::Browser, true, {}},
        {"%%%", K::Mine, true, {}},
    };
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddDocuments(f.c());
        // A warehouse the user may not see would otherwise be searched.
        Exec(f.c(), Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) VALUES "
                      "('RKD900', '1000002', '80002', '2024-01-01', '2024-01-01', 1, 1)"));
        for (const SearchCase &k : cases) {
            SCOPED_TRACE(k.text);
            const QString sql = DocumentSearchQuery(k.kind, Q(k.text), Q("1000002"), k.seeOthers);
            if (k.none) {
                EXPECT_TRUE(sql.isEmpty());
                continue;
            }
            EXPECT_EQ(Numbers(f, sql), k.expected) << S(sql);
        }
    }
}
