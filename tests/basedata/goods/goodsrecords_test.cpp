// Goods records: the category tree and what a user may see of it, number
// prefixes and numbers, the duplicate test.

#include "basedata/goodsrecords.h"
#include "components/ui/dialogrecorder.h"
#include "tests/basedata/goods/goodstesthelpers.h"

#include <QRegularExpression>

using namespace goodstest;

namespace {

// One category row: 编号, 上级 (null: NULL), 名称.
struct CategoryRow {
    const char *code;
    const char *parent;
    const char *name;
};

void AddCategories(GoodsDatabase &d, std::initializer_list<CategoryRow> rows)
{
    for (const CategoryRow &row : rows)
        d.AddCategory(Q(row.code), row.parent ? QVariant(Q(row.parent)) : Null(), Q(row.name));
}

} // namespace

// Rows go under their parents whatever the order of the rows; siblings show
// in ID order; what finds no placed parent goes under 未知分类 with its own
// children below it. Rows are inserted in the order listed (ID order).
TEST(GoodsCategoryTree, PlacesCategoriesByTheirParents)
{
    struct Case {
        const char *what;
        std::initializer_list<CategoryRow> rows;
        const char *shape;
    };
    const Case cases[] = {
        {"children before their parents",
         {{"13000001", "13000002", "乙"}, {"13000002", "13000003", "丙"}, {"13000003", "0", "甲"}},
         "所有分类 0 #1\n"
         "  甲 13000003 #0\n"
         "    丙 13000002 #4\n"
         "      乙 13000001 #4\n"},
        // 乙's parent 丙 is placed: only 丁, whose parent is missing, is unknown.
        {"missing parent first",
         {{"13000001", "13009999", "丁"},
          {"13000002", "13000003", "乙"},
          {"13000003", "13000004", "丙"},
          {"13000004", "0", "甲"}},
         "所有分类 0 #1\n"
         "  甲 13000004 #0\n"
         "    丙 13000003 #4\n"
         "      乙 13000002 #4\n"
         "  未知分类 10000 #4\n"
         "    丁 13000001 #0\n"},
        {"NULL parent, with a child of its own",
         {{"13000001", nullptr, "戊"}, {"13000002", "13000001", "己"}, {"13000003", "0", "庚"}},
         "所有分类 0 #1\n"
         "  庚 13000003 #0\n"
         "  未知分类 10000 #4\n"
         "    戊 13000001 #0\n"
         "      己 13000002 #4\n"},
        {"two rows naming each other",
         {{"13000001", "13000002", "子"}, {"13000002", "13000001", "丑"}, {"13000003", "0", "寅"}},
         "所有分类 0 #1\n"
         "  寅 13000003 #0\n"
         "  未知分类 10000 #4\n"
         "    子 13000001 #0\n"
         "      丑 13000002 #4\n"},
        // C1 waits for P, C2 comes after P: still C1 before C2.
        {"siblings in ID order",
         {{"13000001", "13000002", "C1"},
          {"13000002", "13000004", "P"},
          {"13000003", "13000002", "C2"},
          {"13000004", "0", "X"},
          {"13000005", "0", "Y"}},
         "所有分类 0 #1\n"
         "  X 13000004 #0\n"
         "    P 13000002 #4\n"
         "      C1 13000001 #4\n"
         "      C2 13000003 #4\n"
         "  Y 13000005 #0\n"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            GoodsDatabase d(dialect);
            ASSERT_TRUE(d.ok()) << d.error();
            AddCategories(d, c.rows);
            // Goods and packages are no categories.
            d.AddGoods({.code = Q("13000100"), .name = Q("红茶"), .parent = Q("0")});
            QTreeWidget tree;
            tree.addTopLevelItem(new QTreeWidgetItem(QStringList{Q("旧的")}));
            basedata::LoadGoodsCategoryTree(&tree);
            EXPECT_EQ(TreeShape(&tree), Q(c.shape));
            EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
        }
    }
}

TEST(GoodsCategoryTree, FailedQueryLeavesTheRoot)
{
    GoodsDatabase d(db::Dialect::SQLite);
    ASSERT_TRUE(d.ok()) << d.error();
    Exec(d.connection(), Q("DROP TABLE 商品信息"));
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(ui::Answer::OK);
    QTreeWidget tree;
    basedata::LoadGoodsCategoryTree(&tree);
    EXPECT_EQ(TreeShape(&tree), Q("所有分类 0 #1\n"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.Messages()[0].request.text.startsWith(Q("程序出错了，出错信息：\r\n")));
    EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Information);
}

// Only the top of the tree is compared with the grants; what lies below a
// granted category comes along, including the categories under 未知分类.
TEST(GoodsCategoryTree, CategoryRightsPruneTheTop)
{
    struct Case {
        QVariant rights;
        const char *shape;
    };
    const Case cases[] = {
        {Q(",13000001"), "所有分类 0\n  甲 13000001\n    丙 13000003\n"},
        {Q("13000001,,abc,13000003"), "所有分类 0\n  甲 13000001\n    丙 13000003\n"},
        {Q(""), "所有分类 0\n"},
        {Null(), "所有分类 0\n"},
        {Q("13000002,10000"), "所有分类 0\n  乙 13000002\n  未知分类 10000\n    丁 13000004\n"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        GoodsDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        d.AddUser(Q("27"), Null(), 0);
        AddCategories(d, {{"13000001", "0", "甲"},
                          {"13000002", "0", "乙"},
                          {"13000003", "13000001", "丙"},
                          {"13000004", "13009999", "丁"}});
        for (const Case &c : cases) {
            SCOPED_TRACE(S(c.rights.toString()));
            d.SetUserRights(c.rights, 0);
            QTreeWidget tree;
            basedata::LoadGoodsCategoryTree(&tree);
            basedata::ApplyCategoryRights(&tree);
            EXPECT_EQ(TreeShape(&tree, false), Q(c.shape));
        }
    }
}

TEST(GoodsCategoryTree, VisibilityFilter)
{
    FOR_EACH_BACKEND(dialect)
    {
        GoodsDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        d.AddUser(Q("27"), Q("13000001,10000"), 0);
        AddCategories(d, {{"13000001", "0", "甲"},
                          {"13000002", "0", "乙"},
                          {"13000003", "13000001", "丙"},
                          {"13000004", "13009999", "丁"}});
        QTreeWidget tree;
        basedata::LoadGoodsCategoryTree(&tree);
        basedata::ApplyCategoryRights(&tree);
        EXPECT_EQ(basedata::BuildGoodsVisibilityFilter(&tree),
                  Q("'13000001','13000003','10000','13000004'"));

        // Seeing all goods lifts the filter, whatever the tree shows.
        d.SetUserRights(Q(""), 1);
        QTreeWidget empty;
        basedata::LoadGoodsCategoryTree(&empty);
        basedata::ApplyCategoryRights(&empty);
        EXPECT_EQ(basedata::BuildGoodsVisibilityFilter(&empty), QString());

        // Nothing left: a value no category has.
        d.SetUserRights(Q(""), Null());
        EXPECT_EQ(basedata::BuildGoodsVisibilityFilter(&empty), Q("'禁止查看'"));
    }
}

TEST(GoodsNumbers, PrefixOfTheCategory)
{
    FOR_EACH_BACKEND(dialect)
    {
        GoodsDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        d.AddCategory(Q("13000001"), Q("0"), Q("饮料"), Q(" YL "));
        d.AddCategory(Q("13000002"), Q("0"), Q("食品"));
        d.AddGoods({.code = Q("13000003"), .name = Q("红茶"), .规格 = Q("XX")});
        EXPECT_EQ(basedata::GetCategoryPrefix(Q("13000001")), Q("YL"));
        EXPECT_EQ(basedata::GetCategoryPrefix(Q("13000002")), QString());
        EXPECT_EQ(basedata::GetCategoryPrefix(Q("13000003")), QString()); // goods give no prefix
        EXPECT_EQ(basedata::GetCategoryPrefix(Q("10000")), QString());
        EXPECT_EQ(basedata::GetCategoryPrefix(Q("' OR '1'='1")), QString());

        const QRegularExpression withPrefix(Q("^YL13\\d{6}$"));
        const QRegularExpression plain(Q("^13\\d{6}$"));
        EXPECT_TRUE(withPrefix.match(basedata::NextGoodsNumber(Q("13000001"))).hasMatch());
        EXPECT_TRUE(plain.match(basedata::NextGoodsNumber(Q("13000002"))).hasMatch());
        EXPECT_TRUE(plain.match(basedata::NextGoodsNumber(Q("10000"))).hasMatch());
        EXPECT_TRUE(plain.match(basedata::NextPackageNumber()).hasMatch());
    }
}

// The counter of "13" starts at 1; numbers 商品信息 already holds are
// skipped.
TEST(GoodsNumbers, NumbersInUseAreSkipped)
{
    FOR_EACH_BACKEND(dialect)
    {
        GoodsDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        d.AddCategory(Q("13000001"), Q("0"), Q("饮料"));
        d.AddCategory(Q("13000002"), Q("0"), Q("食品"));
        EXPECT_EQ(basedata::NextCategoryNumber(), Q("13000003"));
        EXPECT_EQ(basedata::NextCategoryNumber(), Q("13000004"));
    }
}

TEST(GoodsDuplicates, NameAndSizeOfShownGoodsAndPackages)
{
    struct Case {
        const char *name;
        const char *规格;
        basedata::DuplicateTest expect;
    };
    using basedata::DuplicateTest;
    const Case cases[] = {
        {"红茶", "", DuplicateTest::Duplicate},      // stored NULL equals empty
        {"红茶", "A", DuplicateTest::Free},          // another 规格
        {"绿茶", "B", DuplicateTest::Free},          // hidden rows do not count
        {"花茶", "", DuplicateTest::Free},           // a category of that name does not count
        {"礼盒", "", DuplicateTest::Duplicate},      // a package blocks goods and packages
        {"普洱", "", DuplicateTest::Duplicate},      // stored "" equals empty as well
        {"O'Brien", "a,,b", DuplicateTest::Duplicate},
        {"O'Brien", "a,b", DuplicateTest::Free},
    };
    FOR_EACH_BACKEND(dialect)
    {
        GoodsDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        d.AddGoods({.code = Q("13000001"), .name = Q("红茶"), .规格 = Null()});
        d.AddGoods({.code = Q("13000002"), .name = Q("绿茶"), .规格 = Q("B"), .hidden = 1});
        d.AddCategory(Q("13000003"), Q("0"), Q("花茶"));
        d.AddGoods({.code = Q("13000004"), .name = Q("礼盒"), .level = 2});
        d.AddGoods({.code = Q("13000005"), .name = Q("普洱"), .规格 = Q("")});
        d.AddGoods({.code = Q("13000006"), .name = Q("O'Brien"), .规格 = Q("a,,b")});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + c.规格);
            EXPECT_EQ(basedata::TestGoodsDuplicate(Q(c.name), Q(c.规格)), c.expect);
        }

        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
        EXPECT_TRUE(basedata::MayAddGoods(Q("红茶"), Q("A")));
        boxes.ExpectMessage(basedata::DuplicateGoodsText(), ui::Answer::OK);
        EXPECT_FALSE(basedata::MayAddGoods(Q("礼盒"), QString()));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Information);
        EXPECT_TRUE(boxes.Clean());
    }
}

// A count that cannot be taken refuses the add: better no goods than a
// duplicate written while the database misbehaves.
TEST(GoodsDuplicates, FailedCountRefusesTheAdd)
{
    GoodsDatabase d(db::Dialect::SQLite);
    ASSERT_TRUE(d.ok()) << d.error();
    Exec(d.connection(), Q("DROP TABLE 商品信息"));
    EXPECT_EQ(basedata::TestGoodsDuplicate(Q("红茶"), QString()), basedata::DuplicateTest::Failed);
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(ui::Answer::OK);
    EXPECT_FALSE(basedata::MayAddGoods(Q("红茶"), QString()));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.Messages()[0].request.text.startsWith(Q("程序出错了，出错信息：\r\n")));
}
