// "Access.list" and the permission settings window.

#include "basedata/permissionsettingswindow.h"
#include "components/ui/dialogrecorder.h"
#include "services/changenotifier.h"
#include "services/gbk.h"
#include "tests/documents/worktips/worktipstest.h"
#include "widgets/controlfill.h"

#include <QCheckBox>
#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace worktipstest;

namespace {

// (parent index, value, text) of every item after the root.
using Shape = QList<std::tuple<int, int, QString>>;

// Leaves out the root at index 0 but keeps parent indexes as they are in the full vector. The
// first entry of a shape is therefore item 1, and {1, 2, "b"} hangs under that first entry.
Shape ShapeOf(const std::vector<AccessListItem> &items)
{
    Shape shape;
    for (size_t i = 1; i < items.size(); ++i)
        shape.append({items[i].parent, items[i].value, items[i].text});
    return shape;
}

// Encodes the text as GBK first, because ParseAccessList works on the bytes of the file.
Shape Parse(const QString &text) { return ShapeOf(ParseAccessList(services::ToGbk(text))); }

// Searches all levels for the exact text in the first column and returns the first hit, or
// nullptr. A text used with it should occur once in the tree, or the test may act on another node.
QTreeWidgetItem *FindItem(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Replaces the file in the given folder, so call it before the window that is to read it is
// opened. ASSERT_TRUE leaves the function with a plain return, which is why this helper returns
// void.
void WriteAccessList(const QString &folder, const QString &text)
{
    QFile file(folder + QStringLiteral("/Access.list"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(services::ToGbk(text));
}

// A database with 张三, two companies' worth of departments, warehouses and
// goods categories; MainConnection open on it and the shipped file beside
// the program.
class PermissionFixture {
public:
    // Stops early when the database could not be set up. installed then stays false and ok()
    // reports it, so a test checks ok() before it opens a window.
    explicit PermissionFixture(db::Dialect d) : m(d)
    {
        if (!m.ok())
            return;
        db::Connection &c = MainConnection;
        // The company name becomes the text of the root node in the rights tree.
        登录信息.公司.名称 = QStringLiteral("总公司");
        登录信息.员工.名称 = QStringLiteral("admin");
        AddCompany(c, QStringLiteral("20001"), QStringLiteral("总公司"));
        AddDepartment(c, QStringLiteral("30001"), QStringLiteral("财务部"), QStringLiteral("20001"));
        AddDepartment(c, QStringLiteral("30002"), QStringLiteral("仓储部"), QStringLiteral("20001"));
        // No such parent: listed under the 未知 node.
        AddDepartment(c, QStringLiteral("30009"), QStringLiteral("失联部"), QStringLiteral("29999"));
        AddWarehouse(c, QStringLiteral("80001"), QStringLiteral("一号库"));
        AddWarehouse(c, QStringLiteral("80002"), QStringLiteral("二号库"));
        AddGoods(c, QStringLiteral("13000001"), QStringLiteral("文具"), 0, QStringLiteral("0"));
        AddGoods(c, QStringLiteral("13000002"), QStringLiteral("耗材"), 0, QStringLiteral("0"));
        // 张三 belongs to 30001 and holds the rights 1 and 2, stored as codes joined by $.
        AddEmployee(c, QStringLiteral("1000002"), QStringLiteral("张三"), {}, QStringLiteral("30001"),
                    QStringLiteral("1$2"));
        // The one visible department is not the employee's own, so a tick on 仓储部 can only come
        // from this table. The row also gives a save something to replace.
        Exec(c, QStringLiteral("INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES ('30002', '1000002')"));
        Exec(c, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80002', '1000002')"));
        installed = InstallShippedAccessList(m.database().folder());
    }
    bool ok() const { return m.ok() && installed; }

    // Loading the scopes is a separate call after construction. It is made here so that every test
    // gets a window whose trees are ready to be read, ticked or saved.
    std::unique_ptr<PermissionSettingsWindow> Open(const QString &code = QStringLiteral("1000002"),
                                                   const QString &name = QStringLiteral("张三"))
    {
        auto window = std::make_unique<PermissionSettingsWindow>(PermissionSettingsArgs{{code, name}});
        window->LoadPermissionScopes();
        return window;
    }

    QString Rights() { return Value(MainConnection, QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号='1000002'")).toString(); }
    // Reads the first column straight from the database, past the window, and sorts it. Duplicates
    // are kept, so a row saved twice shows up in the comparison.
    QStringList Rows(const QString &sql)
    {
        QSqlQuery q;
        QStringList rows;
        EXPECT_TRUE(MainConnection.ExecNative(sql, {}, &q)) << S(MainConnection.ErrorDescription());
        while (q.next())
            rows << q.value(0).toString();
        rows.sort();
        return rows;
    }
    QStringList AssetRows()
    {
        return Rows(QStringLiteral("SELECT 部门编号 FROM 资产查看权限 WHERE 员工编号='1000002'"));
    }
    QStringList WarehouseRows()
    {
        return Rows(QStringLiteral("SELECT 仓库编号 FROM 仓库查看权限 WHERE 员工编号='1000002'"));
    }
    // Packs two fields of the employee into one string, with null read as empty text and 0. An
    // employee never saved gives "|0", and one with category 13000002 and the search box ticked
    // gives "13000002|1".
    QStringList Categories()
    {
        return Rows(QStringLiteral("SELECT COALESCE(商品权限, '') || '|' || CAST(COALESCE(可搜隐藏商品, 0) AS TEXT) "
                                   "FROM 员工信息 WHERE 编号='1000002'"));
    }

    MainDatabase m;
    bool installed = false;
};

// Keeps only items with a positive value, since headings carry 0 and are no rights.
QStringList Codes(const std::vector<AccessListItem> &items)
{
    QStringList codes;
    for (const AccessListItem &item : items)
        if (item.value > 0)
            codes << QString::number(item.value);
    return codes;
}

} // namespace

TEST(AccessList, Grammar)
{
    struct Case {
        const char *what;
        QString text;
        Shape shape;
    };
    // Parents are indexes with the root at 0 and the first line at 1. In the "/" case a is 2 and
    // b, below it, is 3. The line "/3.c" goes to the parent of a, which is heading 1, and the
    // plain line "4.d" follows c there. In the case with blank lines only the heading and 8
    // survive: "7" has no dot, a lone "\" makes no item, and the third part "y" is dropped.
    const QList<Case> cases = {
        {"a \\ line nests under the item before it; plain lines after it are its siblings",
         QStringLiteral(">H\r\n1.a\r\n\\2.b\r\n3.c\r\n"),
         {{0, 0, QStringLiteral(">H")}, {1, 1, QStringLiteral("a")}, {2, 2, QStringLiteral("b")},
          {2, 3, QStringLiteral("c")}}},
        {"\\ after \\ nests one level deeper again",
         QStringLiteral(">H\n1.a\n\\2.b\n\\3.c\n4.d"),
         {{0, 0, QStringLiteral(">H")}, {1, 1, QStringLiteral("a")}, {2, 2, QStringLiteral("b")},
          {3, 3, QStringLiteral("c")}, {3, 4, QStringLiteral("d")}}},
        {"/ climbs to the grandparent of the item before it",
         QStringLiteral(">H\n1.a\n\\2.b\n/3.c\n4.d"),
         {{0, 0, QStringLiteral(">H")}, {1, 1, QStringLiteral("a")}, {2, 2, QStringLiteral("b")},
          {1, 3, QStringLiteral("c")}, {1, 4, QStringLiteral("d")}}},
        {"/ after a heading has no grandparent: the root",
         QStringLiteral(">H\n/5.e\n6.f"),
         {{0, 0, QStringLiteral(">H")}, {0, 5, QStringLiteral("e")}, {0, 6, QStringLiteral("f")}}},
        {"no '.', blank lines and three parts",
         QStringLiteral(">H\n7\n\n   \n8.x.y\n\\\n"),
         {{0, 0, QStringLiteral(">H")}, {1, 8, QStringLiteral("x")}}},
        {"plain lines before any heading go under the root",
         QStringLiteral("9.甲\n>乙组\n10.丙"),
         {{0, 9, QStringLiteral("甲")}, {0, 0, QStringLiteral(">乙组")}, {2, 10, QStringLiteral("丙")}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(Parse(k.text), k.shape);
    }
    // GBK bytes, not UTF-8.
    const QByteArray gbk("\xBB\xF9\xB4\xA1\r\n1.\xB2\xD9\xD7\xF7\r\n", 14); // "基础", "1.操作"
    // These bytes are written out by hand, so decoding is checked without ToGbk, which all the
    // cases above go through.
    EXPECT_EQ(ShapeOf(ParseAccessList(QByteArray(">") + gbk)),
              Shape({{0, 0, QStringLiteral(">基础")}, {1, 1, QStringLiteral("操作")}}));
    // A missing file: the root alone.
    EXPECT_EQ(ReadAccessList(QStringLiteral("/nonexistent/Access.list")).size(), 1u);
}

TEST(AccessList, ShippedFileCarriesEachCodeOnceUnderSixHeadings)
{
    const std::vector<AccessListItem> items = ReadAccessList(QStringLiteral(VEDARUD_ACCESS_LIST));
    QStringList headings;
    QMap<QString, QStringList> byHeading;
    for (size_t i = 1; i < items.size(); ++i) {
        const AccessListItem &item = items[i];
        // A direct child of the root has to be a heading, so a right placed before the first
        // heading of the file would fail here.
        if (item.parent == 0) {
            EXPECT_EQ(item.value, 0) << S(item.text);
            headings << item.text;
            continue;
        }
        // No right under a right.
        EXPECT_EQ(items[size_t(item.parent)].value, 0) << S(item.text);
        EXPECT_FALSE(item.text.isEmpty());
        byHeading[items[size_t(item.parent)].text] << QString::number(item.value);
    }
    EXPECT_EQ(headings, QStringList({QStringLiteral(">基础资料"), QStringLiteral(">固定资产"),
                                     QStringLiteral(">物品与库存"), QStringLiteral(">仓库单据"),
                                     QStringLiteral(">人员与组织"), QStringLiteral(">系统维护")}));
    const QStringList codes = Codes(items);
    EXPECT_EQ(codes.size(), 62);
    // The set drops repeats, so having the same size as the list means that no code occurs twice.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 62);
    // The codes are compared in file order, and the save test expects these twenty in the same
    // order in the stored rights.
    EXPECT_EQ(byHeading.value(QStringLiteral(">仓库单据")),
              QStringLiteral("29 30 31 32 33 37 38 45 48 49 52 53 54 55 56 57 58 59 94 95").split(u' '));
    EXPECT_EQ(byHeading.value(QStringLiteral(">固定资产")),
              QStringLiteral("11 12 13 14 15 17 18 20 22 23 24 25").split(u' '));
}

TEST(PermissionSettings, ShowsTheFileAndTheEmployeesRights)
{
    FOR_EACH_BACKEND(d)
    {
        PermissionFixture f(d);
        ASSERT_TRUE(f.ok()) << f.m.error();
        auto w = f.Open();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("权限设置(张三)"));
        QTreeWidget *rights = w->rightsTree();
        ASSERT_EQ(rights->topLevelItemCount(), 1);
        QTreeWidgetItem *root = rights->topLevelItem(0);
        EXPECT_EQ(root->text(0), QStringLiteral("总公司"));
        EXPECT_EQ(root->childCount(), 6);
        QTreeWidgetItem *basics = root->child(0);
        // The heading is ticked although its third right is not held: one held right below is
        // enough. The root does not follow this and stays unticked.
        EXPECT_EQ(basics->checkState(0), Qt::Checked);
        EXPECT_EQ(basics->child(0)->checkState(0), Qt::Checked); // 1
        EXPECT_EQ(basics->child(1)->checkState(0), Qt::Checked); // 2
        EXPECT_EQ(basics->child(2)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(root->child(1)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(root->checkState(0), Qt::Unchecked);

        EXPECT_EQ(FindItem(w->assetScopeTree(), QStringLiteral("仓储部"))->checkState(0), Qt::Checked);
        EXPECT_EQ(FindItem(w->assetScopeTree(), QStringLiteral("财务部"))->checkState(0), Qt::Unchecked);
        // This node takes in departments whose company does not exist, here 失联部.
        EXPECT_NE(FindItem(w->assetScopeTree(), QStringLiteral("未知公司部门")), nullptr);
        EXPECT_EQ(FindItem(w->warehouseTree(), QStringLiteral("二号库"))->checkState(0), Qt::Checked);
        EXPECT_EQ(w->categoryTree()->topLevelItem(0)->childCount(), 2);
        MaybeGrab(w.get(), QStringLiteral("permissions"));

        // An unchanged save writes the same rights back.
        ui::DialogRecorder boxes;
        // The message is announced before the save, because the recorder has to answer the box
        // while SavePermissions is still running.
        boxes.ExpectMessage(QStringLiteral("用户权限设置成功."), ui::Answer::OK);
        EXPECT_TRUE(w->SavePermissions());
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(u'\n'));
        // The ticked heading adds nothing to the stored text, since its value 0 is no right.
        EXPECT_EQ(f.Rights(), QStringLiteral("1$2"));
        EXPECT_EQ(f.AssetRows(), QStringList({QStringLiteral("30002")}));
        EXPECT_EQ(f.WarehouseRows(), QStringList({QStringLiteral("80002")}));
    }
}

TEST(PermissionSettings, NestedRightsSaveOnlyWhatIsHeld)
{
    PermissionFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.m.error();
    WriteAccessList(f.m.database().folder(), QStringLiteral(">组\r\n1.上层\r\n\\2.下层\r\n"));
    // Only the lower right is held, so that a tick set on its parent for display would show up as
    // an extra code after saving.
    Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 权限='2' WHERE 编号='1000002'"));
    auto w = f.Open();
    QTreeWidgetItem *upper = FindItem(w->rightsTree(), QStringLiteral("上层"));
    QTreeWidgetItem *lower = FindItem(w->rightsTree(), QStringLiteral("下层"));
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(lower->parent(), upper);
    EXPECT_EQ(lower->checkState(0), Qt::Checked);
    // Unlike a heading, a parent that is a right itself is not ticked because of its child.
    // Ticking it would grant right 1 on the next save, and the stored text would no longer be "2".
    EXPECT_EQ(upper->checkState(0), Qt::Unchecked);
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    EXPECT_TRUE(w->SavePermissions());
    EXPECT_EQ(f.Rights(), QStringLiteral("2"));
}

TEST(PermissionSettings, SaveReplacesEverythingAndLogs)
{
    FOR_EACH_BACKEND(d)
    {
        PermissionFixture f(d);
        ASSERT_TRUE(f.ok()) << f.m.error();
        auto w = f.Open();
        // A user's tick on a heading ticks every right below it.
        QTreeWidgetItem *documents = FindItem(w->rightsTree(), QStringLiteral(">仓库单据"));
        ASSERT_NE(documents, nullptr);
        documents->setCheckState(0, Qt::Checked);
        // The heading has twenty rights, so index 19 is the last one and the tick has reached the
        // end of the list.
        EXPECT_EQ(documents->child(19)->checkState(0), Qt::Checked);
        // Clearing the heading takes away 1 and 2, the only rights held so far, so the stored text
        // below holds nothing but the document codes.
        FindItem(w->rightsTree(), QStringLiteral(">基础资料"))->setCheckState(0, Qt::Unchecked);

        // The tick spreads to the departments below, and the company's own code 20001 is saved
        // along with them.
        FindItem(w->assetScopeTree(), QStringLiteral("总公司"))->setCheckState(0, Qt::Checked);
        // The tick is wanted for 失联部 below this node: its code 30009 must be stored although its
        // company is missing.
        FindItem(w->assetScopeTree(), QStringLiteral("未知公司部门"))->setCheckState(0, Qt::Checked);
        EXPECT_EQ(FindItem(w->assetScopeTree(), QStringLiteral("财务部"))->checkState(0), Qt::Checked);
        FindItem(w->warehouseTree(), QStringLiteral("一号库"))->setCheckState(0, Qt::Checked);
        FindItem(w->categoryTree(), QStringLiteral("耗材"))->setCheckState(0, Qt::Checked);
        w->allowSearchBox()->setChecked(true);

        // Open windows hear of the new view rights (the asset list reloads,
        // the entry windows' warehouse lists fill again).
        QObject listener;
        QStringList told;
        OnBaseDataChanged(&listener, [&](const QString &table) { told << table; });
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        ASSERT_TRUE(w->SavePermissions()) << S(boxes.MessageTexts().join(u'\n'));
        // The second save finds the rows of the first. It has to replace them, as adding to them
        // would list each code twice.
        ASSERT_TRUE(w->SavePermissions());
        EXPECT_EQ(boxes.MessageTexts(), QStringList(2, QStringLiteral("用户权限设置成功.")));
        EXPECT_EQ(f.Rights(),
                  QStringLiteral("29$30$31$32$33$37$38$45$48$49$52$53$54$55$56$57$58$59$94$95"));
        // Two saves, no duplicates; the 未知 node's own value is never written.
        EXPECT_EQ(f.AssetRows(), QStringList({QStringLiteral("20001"), QStringLiteral("30001"),
                                              QStringLiteral("30002"), QStringLiteral("30009")}));
        EXPECT_EQ(f.WarehouseRows(), QStringList({QStringLiteral("80001"), QStringLiteral("80002")}));
        EXPECT_EQ(f.Categories(), QStringList({QStringLiteral("13000002|1")}));
        // Each successful save writes one log line with the employee's name, even when nothing has
        // changed since the last one.
        EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT * FROM 系统日志 WHERE 操作事件='设置了用户权限:张三'")), 2);
        const QStringList once = {QStringLiteral("资产查看权限"), QStringLiteral("仓库查看权限")};
        // Each save reports the two view-right tables once, the asset table first.
        EXPECT_EQ(told, once + once);
    }
}

TEST(PermissionSettings, EachFailingStepRollsEverythingBack)
{
    struct Step {
        const char *table;
        const char *event;
        QString message;
    };
    // Each entry blocks one statement of the save and names the message the user then sees. 员工信息
    // occurs twice because rights and categories are updated separately, and "UPDATE OF" with the
    // column tells the two apart.
    const QList<Step> steps = {
        {"员工信息", "UPDATE OF 权限", QStringLiteral("权限设置失败！")},
        {"资产查看权限", "DELETE", QStringLiteral("保存资产权限查看权限失败！")},
        {"资产查看权限", "INSERT", QStringLiteral("保存资产权限查看权限失败！")},
        {"仓库查看权限", "DELETE", QStringLiteral("保存资产权限查看权限失败！")},
        {"仓库查看权限", "INSERT", QStringLiteral("权限设置失败！")},
        {"员工信息", "UPDATE OF 商品权限", QStringLiteral("商品分类查看权限设置失败！")},
    };
    FOR_EACH_BACKEND(d)
    {
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.table) + " " + step.event);
            // Every step needs a new database, since the trigger of the previous one would go on
            // blocking its statement.
            PermissionFixture f(d);
            ASSERT_TRUE(f.ok()) << f.m.error();
            auto w = f.Open();
            // Something is ticked in each tree, so every part of the save has a change to write
            // and a part that was not rolled back would be seen afterwards.
            FindItem(w->rightsTree(), QStringLiteral(">系统维护"))->setCheckState(0, Qt::Checked);
            FindItem(w->assetScopeTree(), QStringLiteral("财务部"))->setCheckState(0, Qt::Checked);
            FindItem(w->warehouseTree(), QStringLiteral("一号库"))->setCheckState(0, Qt::Checked);
            FindItem(w->categoryTree(), QStringLiteral("文具"))->setCheckState(0, Qt::Checked);
            // The trigger comes after the fixture and the window are set up. Added earlier, one
            // that blocks INSERT would already stop the fixture's own view rows.
            ASSERT_TRUE(AddFailingTrigger(MainConnection, QStringLiteral("blocker"), QString::fromUtf8(step.table),
                                          QString::fromUtf8(step.event)))
                << S(MainConnection.ErrorDescription());

            QObject listener;
            bool told = false;
            OnBaseDataChanged(&listener, [&](const QString &) { told = true; });
            ui::DialogRecorder boxes;
            boxes.ExpectMessage(step.message, ui::Answer::OK);
            EXPECT_FALSE(w->SavePermissions());
            EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(u'\n'));
            EXPECT_FALSE(told); // nothing changed: no window reloads
            // A transaction left open would hold the changes and draw the next statements on this
            // connection into it.
            EXPECT_FALSE(MainConnection.InTransaction());
            // All values are those the fixture stored, whichever statement failed. When the last
            // one is blocked, the rights and both sets of view rows have to be restored as well.
            EXPECT_EQ(f.Rights(), QStringLiteral("1$2"));
            EXPECT_EQ(f.AssetRows(), QStringList({QStringLiteral("30002")}));
            EXPECT_EQ(f.WarehouseRows(), QStringList({QStringLiteral("80002")}));
            EXPECT_EQ(f.Categories(), QStringList({QStringLiteral("|0")}));
            EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT * FROM 系统日志")), 0);
        }
    }
}

TEST(PermissionSettings, RefusedSaves)
{
    FOR_EACH_BACKEND(d)
    {
        PermissionFixture f(d);
        ASSERT_TRUE(f.ok()) << f.m.error();
        {
            // The employee was deleted meanwhile.
            auto w = f.Open(QStringLiteral("1000099"), QStringLiteral("李四"));
            ui::DialogRecorder boxes;
            boxes.ExpectMessage(QStringLiteral("权限设置失败！"), ui::Answer::OK);
            // An UPDATE that matches no row is not an error in SQL, so the save must notice for
            // itself that employee 1000099 does not exist.
            EXPECT_FALSE(w->SavePermissions());
            EXPECT_TRUE(boxes.Clean());
            EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT * FROM 系统日志")), 0);
        }
        {
            // Without an employee code the save is refused with a message of its own.
            auto w = f.Open(QString(), QString());
            ui::DialogRecorder boxes;
            boxes.ExpectMessage(QStringLiteral("出错了！"), ui::Answer::OK);
            EXPECT_FALSE(w->SavePermissions());
            EXPECT_TRUE(boxes.Clean());
        }
        {
            // Without "Access.list" the rights stay; the rest is saved.
            QFile::remove(f.m.database().folder() + QStringLiteral("/Access.list"));
            auto w = f.Open();
            // Only the root is left in the rights tree. This block comes last because the file
            // stays removed for the rest of the test.
            EXPECT_EQ(TreeItemCount(w->rightsTree()), 1);
            FindItem(w->warehouseTree(), QStringLiteral("一号库"))->setCheckState(0, Qt::Checked);
            ui::DialogRecorder boxes;
            boxes.SetAutoAnswerOk(true);
            EXPECT_TRUE(w->SavePermissions());
            // With no rights on show, nothing can be ticked. Saving that as an empty text would
            // take every right from the employee, so the stored "1$2" must remain.
            EXPECT_EQ(f.Rights(), QStringLiteral("1$2"));
            EXPECT_EQ(f.WarehouseRows(), QStringList({QStringLiteral("80001"), QStringLiteral("80002")}));
        }
    }
}
