// Combo boxes and trees filled from the database.

#include "components/ui/dialogrecorder.h"
#include "tests/services/servicetest.h"
#include "widgets/controlfill.h"

#include <QComboBox>
#include <QTreeWidget>

using namespace servicetest;

namespace {

// The tree as text, one line per item in pre-order: indent, text, item
// data, image number.
QString Shape(QTreeWidget &tree)
{
    QString out;
    // A std::function, because the lambda calls itself by name for the children.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        out += QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char(' ')
               + item->data(0, kItemDataRole).toString() + QStringLiteral(" #")
               + item->data(0, kTreeImageRole).toString() + QLatin1Char('\n');
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    // Top-level items are walked too, so a root that landed beside the first one instead of below
    // it would show up in the text.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return out;
}

void MakeTreeTable(const QStringList &rows)
{
    // The table is created here, so a test can call this once per database; more rows are added
    // with Exec.
    Exec(MainConnection, QStringLiteral("CREATE TABLE 树 (ID INTEGER, 编号 TEXT, 上级 TEXT, 名称 TEXT)"));
    int id = 0;
    for (const QString &row : rows) {
        // A row is "number parent name" with single blanks between, so a name cannot contain a
        // blank.
        const QStringList f = row.split(QLatin1Char(' '));
        // The running ID records the order of the list, which the query sorts by.
        Exec(MainConnection, QStringLiteral("INSERT INTO 树 (ID, 编号, 上级, 名称) VALUES (?, ?, ?, ?)"),
             {++id, f[0], f[1], f[2]});
    }
}

// The columns are number, parent number and text, in that order. Sorting by ID hands the rows over
// as the test listed them, which matters wherever a child comes before its parent.
const QString kTreeSql = QStringLiteral("select 编号,上级,名称 from 树 order by ID");

// Gives each test a fresh SQLite main database and a recorder that stands in for message boxes. A
// problem the recorder reports fails the test, and so does a recorder that is not clean at the
// end, so a test that causes a message has to announce it first.
class ControlFill : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<MainDatabase>(db::Dialect::SQLite);
        ASSERT_TRUE(m_database->ok()) << m_database->error();
        m_boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    }
    void TearDown() override
    {
        // Checked before the database is closed, while the test's own state is still complete.
        EXPECT_TRUE(m_boxes.Clean());
        m_database.reset();
    }
    std::unique_ptr<MainDatabase> m_database;
    ui::DialogRecorder m_boxes;
};

} // namespace

TEST_F(ControlFill, ComboSelectsOnlyASingleItem)
{
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '总仓库')"));
    QComboBox one;
    FillComboFromTable(&one, QStringLiteral("仓库信息"));
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(one.currentIndex(), 0);
    EXPECT_EQ(one.itemText(0), QStringLiteral("总仓库"));
    // The item data is the code "80001" turned into a number, not the text itself.
    EXPECT_EQ(one.itemData(0, kItemDataRole), QVariant(80001));

    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('YL01', '二号库')"));
    QComboBox two;
    FillComboFromTable(&two, QStringLiteral("仓库信息"));
    ASSERT_EQ(two.count(), 2);
    // QComboBox selects the first item added to an empty box by itself, so -1 shows that this
    // selection does not survive when there are two items.
    EXPECT_EQ(two.currentIndex(), -1);
    EXPECT_EQ(two.itemData(1, kItemDataRole), QVariant(0)); // no number
}

// The combo is not cleared: earlier items and the selection stay; a query
// given whole is run as it is.
TEST_F(ControlFill, ComboKeepsEarlierItemsAndSelection)
{
    Exec(MainConnection, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '甲'), ('20002', '乙')"));
    QComboBox combo;
    combo.addItem(QStringLiteral("全部"), 0);
    combo.addItem(QStringLiteral("本部"), 1);
    combo.setCurrentIndex(1);
    FillComboFromTable(&combo, QStringLiteral("SELECT 编号, 名称 FROM 公司信息 WHERE 编号 = '20002'"), 1);
    // Two earlier items and the one row of the query. Although the query brings a single row, the
    // selection stays on the second item.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("乙"));
    EXPECT_EQ(combo.itemData(2, kItemDataRole), QVariant(20002));
}

TEST_F(ControlFill, ComboQueryFailureShowsTheMessage)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("保留"));
    // The answer has to be set up before the call, because the message appears while the combo is
    // being filled.
    m_boxes.ExpectMessage(ui::Answer::OK);
    FillComboFromTable(&combo, QStringLiteral("没有这个表"));
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].request.text,
              QStringLiteral("程序出错了，出错信息：\r\n") + MainConnection.ErrorDescription());
    // Makes sure that the comparison above was with a real error text and not with an empty one.
    EXPECT_TRUE(MainConnection.ErrorDescription().contains(QStringLiteral("没有这个表")));
    EXPECT_EQ(m_boxes.Messages()[0].request.icon, ui::Icon::Information);
    EXPECT_EQ(combo.count(), 1);
}

TEST_F(ControlFill, SelectComboItemByDataOrText)
{
    // Two items share both text and data, to show that the first match wins.
    QComboBox combo;
    combo.addItem(QStringLiteral("甲"), 5);
    combo.addItem(QStringLiteral("乙"), 7);
    combo.addItem(QStringLiteral("乙"), 7);
    combo.addItem(QStringLiteral("Ab"), 9);
    combo.setCurrentIndex(0);

    SelectComboItemByData(&combo, 7);
    EXPECT_EQ(combo.currentIndex(), 1);
    // A value that is not found leaves the selection alone instead of clearing it.
    SelectComboItemByData(&combo, 8);
    EXPECT_EQ(combo.currentIndex(), 1);

    // The selection is moved away first, since index 1 is already current and a search that did
    // nothing would pass.
    combo.setCurrentIndex(3);
    SelectComboItemByText(&combo, QStringLiteral("乙"));
    EXPECT_EQ(combo.currentIndex(), 1);
    // The text must match whole and in the same case: "ab" does not find "Ab", and a trailing
    // blank is not ignored.
    for (const char *miss : {"ab", "乙 ", "丙", ""}) {
        SelectComboItemByText(&combo, QString::fromUtf8(miss));
        EXPECT_EQ(combo.currentIndex(), 1) << miss;
    }
}

// Children that come before their parents are still placed; a chain whose
// rows come deepest first is placed whole, with no "未知" node.
TEST_F(ControlFill, TreePlacesChildrenBeforeParents)
{
    // The first three rows name parents that are not in the tree yet: C1 needs C2, C2 needs P, and
    // P needs R, which is the fourth row. Parent 0 stands for the root.
    MakeTreeTable({QStringLiteral("13000003 13000002 C1"), QStringLiteral("13000002 13000001 C2"),
                   QStringLiteral("13000001 13000009 P"), QStringLiteral("13000009 0 R"),
                   QStringLiteral("13000005 0 S")});
    QTreeWidget tree;
    // Of the last three numbers, 1 is the image of the root, 3 that of the items directly below it
    // and 7 that of deeper ones. The result 0 is the pre-order index of the new root.
    EXPECT_EQ(FillTreeFromQuery(QStringLiteral("物品类别"), &tree, kTreeSql, 10000, 1, 3, 7), 0);
    EXPECT_EQ(Shape(tree), QStringLiteral("物品类别 0 #1\n"
                                          "  R 13000009 #3\n"
                                          "    P 13000001 #7\n"
                                          "      C2 13000002 #7\n"
                                          "        C1 13000003 #7\n"
                                          "  S 13000005 #3\n"));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
}

// Rows whose parent never turns up end under "未知" + root text, with the
// caller's value and the images 12 and 16, in row order, each with its own
// children below it. A row whose parent comes later (乙部 under 甲部) is
// still placed.
TEST_F(ControlFill, TreeOrphansGoUnderUnknown)
{
    MakeTreeTable({QStringLiteral("31 99 孤一"), QStringLiteral("32 33 乙部"), QStringLiteral("33 30 甲部"),
                   QStringLiteral("30 0 总公司"), QStringLiteral("34 98 孤三"), QStringLiteral("35 34 孤三下")});
    QTreeWidget tree;
    FillTreeFromQuery(QStringLiteral("公司部门"), &tree, kTreeSql, 30000, 19, 9, 10);
    // 孤三下 follows its parent 34 below the unknown node, but its parent exists, so it gets the
    // ordinary deep image 10 and not 16.
    EXPECT_EQ(Shape(tree), QStringLiteral("公司部门 0 #19\n"
                                          "  总公司 30 #9\n"
                                          "    甲部 33 #10\n"
                                          "      乙部 32 #10\n"
                                          "  未知公司部门 30000 #12\n"
                                          "    孤一 31 #16\n"
                                          "    孤三 34 #16\n"
                                          "      孤三下 35 #10\n"));
}

// A second call puts its root under the tree's first item, after what is
// there; its "未知" node also hangs under that first item. Items are found
// by their pre-order index.
TEST_F(ControlFill, SecondRootGoesUnderTheFirstItem)
{
    MakeTreeTable({QStringLiteral("1 0 一"), QStringLiteral("2 1 二")});
    QTreeWidget tree;
    QList<QIcon> icons;
    for (int i = 0; i < 20; ++i) {
        QPixmap p(4, 4);
        // The red value is ten times the image number, so a pixel tells which icon of the list was
        // used.
        p.fill(QColor(i * 10, 0, 0));
        icons << QIcon(p);
    }
    EXPECT_EQ(FillTreeFromQuery(QStringLiteral("资产类别"), &tree, kTreeSql, 60000, 1, 3, 7, icons), 0);
    // Added between the two calls, so only the second fill meets a row without a parent.
    Exec(MainConnection, QStringLiteral("INSERT INTO 树 (ID, 编号, 上级, 名称) VALUES (3, '5', '77', '孤')"));
    // The new root comes after 资产类别, 一 and 二 in pre-order, hence index 3.
    EXPECT_EQ(FillTreeFromQuery(QStringLiteral("使用部门"), &tree, kTreeSql, 60000, 19, 9, 10), 3);
    // Both fills read rows numbered 1 and 2. The second one hangs its 二 under its own 一, not under
    // the item with the same number from the first fill.
    EXPECT_EQ(Shape(tree), QStringLiteral("资产类别 0 #1\n"
                                          "  一 1 #3\n"
                                          "    二 2 #7\n"
                                          "  使用部门 0 #19\n"
                                          "    一 1 #9\n"
                                          "      二 2 #10\n"
                                          "  未知使用部门 60000 #12\n"
                                          "    孤 5 #16\n"));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(TreeItemCount(&tree), 8);
    ASSERT_NE(TreeItemAt(&tree, 3), nullptr);
    EXPECT_EQ(TreeItemAt(&tree, 3)->text(0), QStringLiteral("使用部门"));
    EXPECT_EQ(TreeItemAt(&tree, 7)->text(0), QStringLiteral("孤"));
    // Eight items have the indexes 0 to 7, so 8 is the first one past the end and gives a null
    // pointer.
    EXPECT_EQ(TreeItemAt(&tree, 8), nullptr);
    // Icons come from the list by image number when one is given.
    EXPECT_FALSE(TreeItemAt(&tree, 0)->icon(0).isNull());
    // The first root has image number 1, so its icon is the one with red 10.
    EXPECT_EQ(TreeItemAt(&tree, 0)->icon(0).pixmap(4, 4).toImage().pixelColor(0, 0),
              QColor(10, 0, 0));
    // The second call was given no icon list; its items keep their image number but show no icon.
    EXPECT_TRUE(TreeItemAt(&tree, 3)->icon(0).isNull());
}

TEST_F(ControlFill, TreeQueryFailureLeavesTheRoot)
{
    QTreeWidget tree;
    m_boxes.ExpectMessage(ui::Answer::OK);
    // The table 树 is not created in this test, so the query fails. The root is added all the same
    // and its index 0 is returned.
    EXPECT_EQ(FillTreeFromQuery(QStringLiteral("仓库权限"), &tree, kTreeSql, 50000, 7, 10), 0);
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].request.text,
              QStringLiteral("程序出错了，出错信息：\r\n") + MainConnection.ErrorDescription());
    EXPECT_EQ(m_boxes.Messages()[0].request.icon, ui::Icon::Information);
    EXPECT_EQ(Shape(tree), QStringLiteral("仓库权限 0 #7\n"));
}
