// The category dialogs "添加商品分类" and "修改商品分类", opened from the
// goods window's toolbar.

#include "basedata/goodspicker.h"
#include "tests/basedata/goodsmaintenance/maintenancetest.h"
#include "widgets/treepickerwindow.h"

#include <QLineEdit>

using namespace mtest;
using basedata::AddGoodsCategoryWindow;
using basedata::EditGoodsCategoryWindow;

namespace {

// The tree selection has to come before the toolbar click, because it gives the dialog its first
// parent: with 茶叶 selected the parent field shows 茶叶, with 所有分类 it shows [系统大类] and the parent
// code is 0.
AddGoodsCategoryWindow *OpenAdd(Fixture &, GoodsWindow *w, const QString &selected)
{
    ClickTree(w, selected);
    Toolbar(w, "添加分类");
    return Loaded<AddGoodsCategoryWindow>("AddGoodsCategoryWindow");
}

// Here the selected item is the category to be changed, so its text must match a tree item as it
// is named now; after a rename the new name has to be passed.
EditGoodsCategoryWindow *OpenEdit(GoodsWindow *w, const QString &selected)
{
    ClickTree(w, selected);
    Toolbar(w, "修改分类");
    return Loaded<EditGoodsCategoryWindow>("EditGoodsCategoryWindow");
}

// An employee without a list reads as an empty string, so a comparison with QString() holds for
// NULL as well as for empty text.
QString Rights(Fixture &f, const char *employee)
{
    return Value(f.c(), Q("SELECT 商品权限 FROM 员工信息 WHERE 编号 = ?"), {Q(employee)}).toString();
}

// The highest ID among rows with 级别 = 0 is taken as the category just added. That holds right
// after a successful save; after a refused one the query would give an older category.
QString NewestCategory(Fixture &f)
{
    return Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID DESC LIMIT 1")).toString();
}

// Chooses a parent in the tree picker as a user does: its button, then an
// item of the picker's tree.
void ChooseParent(QWidget *dialog, const QString &itemText)
{
    // The click must open the picker before it can be looked up by its window name. A failed
    // ASSERT_NE leaves this helper alone, so the calling test runs on with the parent it had
    // before.
    Click(dialog, "Button_选择分类");
    auto *picker = Loaded<TreePickerWindow>("TreePickerWindow");
    ASSERT_NE(picker, nullptr);
    QTreeWidget *tree = picker->tree();
    for (int i = 0; i < TreeItemCount(tree); ++i)
        if (TreeItemAt(tree, i)->text(0) == itemText) {
            // The first item with this text wins, and the return right after it keeps the failure
            // below for the case that nothing matched.
            picker->PickTreeItem(TreeItemAt(tree, i));
            return;
        }
    ADD_FAILURE() << "no picker item " << S(itemText);
}

} // namespace

// A new top-level category, "是": every employee's list gains it (NULL
// becomes ",<编号>"), the dialog stays; stored with the log line, shown in
// the tree.
TEST(CategoryAdd, TopLevelForEverybody)
{
    FOR_EACH_BACKEND(dialect)
    {
        // The fixture is built inside the loop, so each dialect starts with its own data and the
        // log counts below are not carried over.
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        AddGoodsCategoryWindow *dialog = OpenAdd(f, w, Q("所有分类"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowTitle(), Q("添加商品分类"));
        EXPECT_EQ(dialog->parentEdit()->text(), Q("[系统大类]"));
        EXPECT_EQ(dialog->parentCode(), Q("0"));

        dialog->nameEdit()->setText(Q("O'Brien 类"));
        // The answer is queued before the click, since the question comes up while the click is
        // still being handled.
        f.boxes.ExpectMessage(Q("新增分类所有人都可见吗？"), ui::Answer::Yes);
        Click(dialog, "按钮1");
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Question);
        const QString code = NewestCategory(f);
        EXPECT_TRUE(code.startsWith(Q("13"))) << S(code);
        EXPECT_EQ(code.size(), 8);
        EXPECT_EQ(f.GoodsValue(code, "名称").toString(), Q("O'Brien 类"));
        EXPECT_EQ(f.GoodsValue(code, "上级").toString(), Q("0"));
        EXPECT_TRUE(f.GoodsValue(code, "规格").isNull());
        EXPECT_TRUE(f.GoodsValue(code, "隐藏").isNull());
        // The new number joins each list with a single comma before it: 13000002 becomes
        // 13000002,<编号>, while the list that starts out empty gets a leading comma.
        EXPECT_EQ(Rights(f, "1000002"), Q(",13000001,13000002,13000005,10000,") + code);
        EXPECT_EQ(Rights(f, "1000003"), Q(",") + code);
        EXPECT_EQ(Rights(f, "1000004"), Q("13000002,") + code);
        EXPECT_EQ(f.LogRows(Q("添加新的商品分类:O'Brien 类")), 1);
        EXPECT_TRUE(dialog->isVisible());
        QTreeWidgetItem *item = TreeItem(w, Q("O'Brien 类"));
        ASSERT_NE(item, nullptr);
        // Top-level categories hang below the tree's single visible root item, so the expected
        // parent is topLevelItem(0) and not null.
        EXPECT_EQ(item->parent(), w->categoryTree()->topLevelItem(0));
        // The item carries the category number as an integer in its data; it is turned back into
        // text to compare with the code from the database.
        EXPECT_EQ(QString::number(item->data(0, kItemDataRole).toInt()), code);
        EXPECT_TRUE(f.GrantCalls().isEmpty());
    }
}

// "否": the user's list alone gains it, the dialog closes, then the grant
// module runs once with the new category.
TEST(CategoryAdd, TopLevelForTheUserThenTheGrantModule)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        f.InstallGrantModule();
        GoodsWindow *w = f.OpenGoodsWindow();
        // The dialog is destroyed once it has closed, so a QPointer is used: it turns null by
        // itself, where a plain pointer would dangle.
        QPointer<AddGoodsCategoryWindow> dialog = OpenAdd(f, w, Q("所有分类"));
        ASSERT_FALSE(dialog.isNull());
        dialog->nameEdit()->setText(Q("文具"));
        dialog->prefixEdit()->setText(Q("WJ"));
        f.boxes.ExpectMessage(Q("新增分类所有人都可见吗？"), ui::Answer::No);
        Click(dialog, "按钮1");
        const QString code = NewestCategory(f);
        EXPECT_EQ(f.GoodsValue(code, "规格").toString(), Q("WJ"));
        EXPECT_EQ(Rights(f, "1000002"), Q(",13000001,13000002,13000005,10000,") + code);
        // Employee 1000002 is the user here and gains the category; the other two lists keep what
        // they held, nothing and 13000002.
        EXPECT_EQ(Rights(f, "1000003"), QString());
        EXPECT_EQ(Rights(f, "1000004"), Q("13000002"));
        // The recorded call is the number, a tab and the name. Comparing with a one-entry list
        // also proves that there was no second call.
        EXPECT_EQ(f.GrantCalls(), QStringList{code + Q("\t文具")});
        // Pending events are run first, so that the closed dialog is really gone when the pointer
        // is checked.
        Flush();
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST(CategoryAdd, MissingGrantModuleIsNamedAndTheCategoryStays)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    AddGoodsCategoryWindow *dialog = OpenAdd(f, w, Q("所有分类"));
    dialog->nameEdit()->setText(Q("文具"));
    // The answers are queued in the order the boxes appear: the question about visibility, then
    // the failure to load the module. The failure does not undo the category already stored.
    f.boxes.ExpectMessage(ui::Answer::No);
    f.boxes.ExpectMessage(Q("加载程序模块失败：") + f.ModulePath(), ui::Answer::OK);
    Click(dialog, "按钮1");
    EXPECT_EQ(f.GoodsValue(NewestCategory(f), "名称").toString(), Q("文具"));
}

// The parent chosen in the dialog decides, not the tree's selection: a
// sub-category needs no question; the picker's root makes a top-level one.
TEST(CategoryAdd, ThePickedParentWins)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        AddGoodsCategoryWindow *dialog = OpenAdd(f, w, Q("所有分类"));
        ChooseParent(dialog, Q("茶叶"));
        EXPECT_EQ(dialog->parentEdit()->text(), Q("茶叶"));
        dialog->nameEdit()->setText(Q("花茶"));
        Click(dialog, "按钮1"); // no question
        const QString code = NewestCategory(f);
        // 13000003 is the number of 茶叶, although 所有分类 is still what the goods window's tree has
        // selected.
        EXPECT_EQ(f.GoodsValue(code, "上级").toString(), Q("13000003"));
        QTreeWidgetItem *item = TreeItem(w, Q("花茶"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->parent(), TreeItem(w, Q("茶叶")));
        EXPECT_EQ(Rights(f, "1000003"), QString()); // nobody's grants change
        EXPECT_TRUE(dialog->isVisible());           // ready for the next one

        // The tree shows a sub-category, the picked parent is the top.
        ui::UnloadWindow(Q("AddGoodsCategoryWindow"));
        dialog = OpenAdd(f, w, Q("茶叶"));
        EXPECT_EQ(dialog->parentEdit()->text(), Q("茶叶"));
        ChooseParent(dialog, Q("物品类别"));
        EXPECT_EQ(dialog->parentCode(), Q("0"));
        dialog->nameEdit()->setText(Q("日用"));
        f.boxes.ExpectMessage(Q("新增分类所有人都可见吗？"), ui::Answer::Yes);
        Click(dialog, "按钮1");
        const QString top = NewestCategory(f);
        EXPECT_EQ(f.GoodsValue(top, "上级").toString(), Q("0"));
        EXPECT_EQ(Rights(f, "1000003"), Q(",") + top);
        EXPECT_EQ(TreeItem(w, Q("日用"))->parent(), w->categoryTree()->topLevelItem(0));
    }
}

// A category added or renamed in one goods window shows at once in another
// one (a picker opened from a document), which keeps its current item, its
// opened branches and the list it shows.
TEST(CategoryAdd, AnotherGoodsWindowFollows)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    QWidget opener;
    auto *picker = qobject_cast<GoodsWindow *>(basedata::OpenGoodsPicker(&opener, [](const QStringList &) {}).data());
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker, w);
    ClickTree(picker, Q("茶叶"));
    // The listed names are copied before anything is added, for comparison afterwards. Rows are
    // read from 1 on, as row 0 is the heading.
    const QStringList listed = [picker] {
        QStringList names;
        for (int r = 1; r < picker->goodsGrid()->Rows(); ++r)
            names << picker->goodsGrid()->TextMatrix(r, 1);
        return names;
    }();
    // With an empty list the later comparison would pass without showing that the goods stayed
    // listed.
    ASSERT_FALSE(listed.isEmpty());

    AddGoodsCategoryWindow *dialog = OpenAdd(f, w, Q("饮料"));
    ASSERT_NE(dialog, nullptr);
    dialog->nameEdit()->setText(Q("花茶"));
    Click(dialog, "按钮1");
    QTreeWidgetItem *added = TreeItem(picker, Q("花茶"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), TreeItem(picker, Q("饮料")));
    ASSERT_NE(picker->categoryTree()->currentItem(), nullptr);
    EXPECT_EQ(picker->categoryTree()->currentItem()->text(0), Q("茶叶"));
    // 茶叶 lies below 饮料, so this branch was open before the add and must still be open after it.
    EXPECT_TRUE(TreeItem(picker, Q("饮料"))->isExpanded());
    QStringList still;
    for (int r = 1; r < picker->goodsGrid()->Rows(); ++r)
        still << picker->goodsGrid()->TextMatrix(r, 1);
    EXPECT_EQ(still, listed);
    ui::UnloadWindow(Q("AddGoodsCategoryWindow"));

    EditGoodsCategoryWindow *edit = OpenEdit(w, Q("花茶"));
    ASSERT_NE(edit, nullptr);
    edit->nameEdit()->setText(Q("茉莉花茶"));
    Click(edit, "按钮1");
    // The search goes through the whole tree because the category is not at the top. It must match
    // exactly: 茉莉花茶 contains 花茶, so a partial match would still find the old name after the
    // rename.
    const auto shows = [picker](const QString &text) {
        return !picker->categoryTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    };
    EXPECT_FALSE(shows(Q("花茶")));
    EXPECT_TRUE(shows(Q("茉莉花茶")));
    // The picker is closed while its opener, a local of this test, still exists.
    picker->close();
}

// A grant that fails leaves no category and no log line; an empty name is
// asked for.
TEST(CategoryAdd, AFailedGrantLeavesNothingAndANameIsRequired)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        // The update of employee 1000004 is made to fail, which breaks the grant to everybody in
        // the middle of the save.
        f.Refuse(Q("BEFORE UPDATE ON 员工信息"), Q("OLD.编号 = '1000004'"));
        GoodsWindow *w = f.OpenGoodsWindow();
        AddGoodsCategoryWindow *dialog = OpenAdd(f, w, Q("所有分类"));
        // One box is queued, because the name is checked before the question about visibility is
        // asked.
        f.boxes.ExpectMessage(Q("请填写分类名称！"), ui::Answer::OK);
        Click(dialog, "按钮1");
        for (const QString &blank : testsupport::InvisibleNames()) {
            dialog->nameEdit()->setText(blank);
            f.boxes.ExpectMessage(Q("请填写分类名称！"), ui::Answer::OK);
            Click(dialog, "按钮1");
        }

        dialog->nameEdit()->setText(Q("文具"));
        // The first answer belongs to the question, the second to the failure message whose text
        // is checked below.
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(ui::Answer::OK);
        Click(dialog, "按钮1");
        EXPECT_TRUE(f.boxes.LastMessageText().startsWith(Q("分类增加失败！请重试"))) << S(f.boxes.LastMessageText());
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::None);
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '文具'")), 0);
        // Employee 1000003 would have gained the category too, so an empty list shows that the
        // grants were undone together with the category.
        EXPECT_EQ(Rights(f, "1000003"), QString());
        EXPECT_EQ(f.LogRows(Q("添加新的商品分类:文具")), 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->nameEdit()->text(), Q("文具"));
        // The failed save must also end its transaction, or later work on this connection would
        // run inside it.
        EXPECT_FALSE(f.c().InTransaction());
    }
}

// A category's name is stored as every other name, on add and on change:
// without what shows nothing at its ends, on one line.
TEST(CategoryAdd, NamesAreTrimmedAlikeOnAddAndChange)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        for (const testsupport::TypedName &name : testsupport::TypedNames()) {
            SCOPED_TRACE(S(name.stored));
            // 饮料 as parent makes a sub-category, which asks no question, so no answer is queued in
            // this loop.
            AddGoodsCategoryWindow *add = OpenAdd(f, w, Q("饮料"));
            ASSERT_NE(add, nullptr);
            add->nameEdit()->setText(name.typed);
            Click(add, "按钮1");
            const QString code = NewestCategory(f);
            EXPECT_EQ(f.GoodsValue(code, "名称").toString(), name.stored);
            EXPECT_NE(TreeItem(w, name.stored), nullptr);
            Click(add, "按钮2");
            Flush();

            EditGoodsCategoryWindow *edit = OpenEdit(w, name.stored);
            ASSERT_NE(edit, nullptr);
            // The row already holds the stored name from the add. Overwriting it behind the open
            // dialog makes the check below depend on what the change itself writes.
            Exec(f.c(), Q("UPDATE 商品信息 SET 名称 = 'x' WHERE 编号 = '") + code + Q("'"));
            edit->nameEdit()->setText(name.typed);
            Click(edit, "按钮1");
            EXPECT_EQ(f.GoodsValue(code, "名称").toString(), name.stored);
            // The fixture serves the whole loop, so a count of 1 relies on the stored names
            // differing from each other.
            EXPECT_EQ(f.LogRows(Q("修改商品分类:") + name.stored), 1);
            Flush();
        }
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// Modifying a top-level category shows "大类"; saving writes the values and
// renames the tree item; an own sub-category or the category itself as
// parent is refused.
TEST(CategoryEdit, LoadSaveAndTheOwnBranchRefusal)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        QPointer<EditGoodsCategoryWindow> dialog = OpenEdit(w, Q("饮料"));
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowTitle(), Q("修改商品分类"));
        EXPECT_EQ(dialog->nameEdit()->text(), Q("饮料"));
        EXPECT_EQ(dialog->parentEdit()->text(), Q("大类"));
        EXPECT_EQ(dialog->parentCode(), Q("0"));
        EXPECT_EQ(dialog->prefixEdit()->text(), Q("YL"));

        // 茶叶 is a child of 饮料 and 饮料 is the category itself. After each refusal the dialog stays
        // open with the stored parent still 0, so the next choice can follow.
        for (const char *parent : {"茶叶", "饮料"}) {
            SCOPED_TRACE(parent);
            ChooseParent(dialog, Q(parent));
            f.boxes.ExpectMessage(Q("不能选择本分类或其下级分类作为父类！"), ui::Answer::OK);
            Click(dialog, "按钮1");
            EXPECT_EQ(f.GoodsValue(Q("13000001"), "上级").toString(), Q("0"));
        }
        // A permitted parent replaces the refused one first, leaving the blank name as the reason
        // for refusal. The choice stays in the dialog and is what the final save writes as
        // 13000002.
        ChooseParent(dialog, Q("食品"));
        for (const QString &blank : {QString(), Q("   "), Q(" 　")}) {
            dialog->nameEdit()->setText(blank);
            f.boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
            Click(dialog, "按钮1");
            EXPECT_EQ(f.GoodsValue(Q("13000001"), "名称").toString(), Q("饮料"));
        }

        // The null character is added as a QChar because it would end a string literal. It is
        // dropped on saving while the space after it stays, giving O'Brien 饮品; the apostrophe must
        // survive the SQL.
        dialog->nameEdit()->setText(Q("O'Brien") + QChar(0) + Q(" 饮品"));
        dialog->prefixEdit()->setText(Q(" YP "));
        Click(dialog, "按钮1");
        EXPECT_EQ(f.GoodsValue(Q("13000001"), "名称").toString(), Q("O'Brien 饮品"));
        EXPECT_EQ(f.GoodsValue(Q("13000001"), "上级").toString(), Q("13000002"));
        EXPECT_EQ(f.GoodsValue(Q("13000001"), "规格").toString(), Q("YP"));
        EXPECT_EQ(f.LogRows(Q("修改商品分类:O'Brien 饮品")), 1);
        EXPECT_NE(TreeItem(w, Q("O'Brien 饮品")), nullptr);
        Flush();
        EXPECT_TRUE(dialog.isNull());

        // A sub-category shows its parent's name and number.
        dialog = OpenEdit(w, Q("茶叶"));
        ASSERT_FALSE(dialog.isNull());
        // The parent's name is the one just saved, while its number, 13000001, is unchanged by the
        // rename and the move under 食品.
        EXPECT_EQ(dialog->parentEdit()->text(), Q("O'Brien 饮品"));
        EXPECT_EQ(dialog->parentCode(), Q("13000001"));
    }
}
