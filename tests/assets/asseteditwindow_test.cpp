// The asset edit window: its modes and button faces, the receivers of the
// pickers, the date fields, the total, the marks of both grids, and the road
// from the fixed-asset main window's menu through the goods and
// company/department pickers to the stored asset.

#include "assetfixture.h"
#include "edittest.h"

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "assets/assetrecord.h"
#include "basedata/basedatawindow.h"
#include "basedata/basedatawindows.h"
#include "basedata/goodspicker.h"
#include "basedata/goodswindow.h"
#include "basedata/namedialog.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "tests/support/typing.h"
#include "widgets/imagereencode.h"
#include "widgets/skinbutton.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using assettest::AssetWorld;
using assettest::EditWindow;

namespace {

// Sends only the pending deferred deletions, to every object at once. A window that went away
// through deleteLater is really destroyed here, without running an event loop.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A left click on a button of the window, by its objectName.
void Click(QWidget *window, const char *name)
{
    auto *button = window->findChild<QAbstractButton *>(QString::fromUtf8(name));
    // A failed ASSERT leaves only this helper. The calling test goes on to its next line, so a
    // missing button shows up there as well, for example as a window that never opened.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Row 0 holds the column titles, so the search starts at row 1. It compares whole cell texts in
// every column, hidden ones included, and gives the first row that matches. With no match the
// result is -1, which is why the callers ask for a row above 0 before they click.
int RowWith(grid::FlexGrid *g, const QString &text)
{
    for (int r = 1; r < g->Rows(); ++r)
        for (int c = 0; c < g->Cols(); ++c)
            if (g->TextMatrix(r, c) == text)
                return r;
    return -1;
}

void DoubleClickRow(grid::FlexGrid *g, int row)
{
    // The grid counts its title row and the view's model does not: grid row 1 is model row 0. The
    // row is scrolled into sight first, because visualRect depends on the scroll position and a
    // click outside the viewport would hit nothing.
    QTableView *view = g->view();
    const QModelIndex index = view->model()->index(row - 1, 0);
    view->scrollTo(index);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Searches all levels of the tree by the whole text of column 0. When several items carry the text
// the first one found is taken; without a match the result is null.
QTreeWidgetItem *TreeItemWithText(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void DoubleClickTreeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // An item under a collapsed parent has an empty rectangle, so every ancestor is opened before
    // the place of the click is computed. Scrolling comes after that, as opening a branch moves
    // the items below it.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(item);
    // A double click as the system delivers it: press, release, then the
    // double-click event of the second press, and its release.
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
}

// 资产管理 › 增加资产 from the shown main window, with the right it asks
// for: the edit window it opens, with the least a new asset needs (one
// piece); null when none opened.
assets::AssetEditWindow *AddAssetFromTheMenu(AssetWorld &w, AssetMainWindow &main)
{
    w.setPermissions(QStringLiteral("11"));
    assets::RegisterAssetWindows();
    main.show();
    QAction *add = main.MenuItem(QStringLiteral("资产管理/增加资产"));
    // A function that returns a value cannot use ASSERT, so the failure is recorded here and the
    // null result makes the caller stop with its own ASSERT.
    EXPECT_NE(add, nullptr);
    if (!add)
        return nullptr;
    add->trigger();
    // The cast gives null both when no such window is loaded and when the loaded one has another
    // type, so the form is filled only when the right window is there.
    auto *e = qobject_cast<assets::AssetEditWindow *>(ui::LoadedWindow(QStringLiteral("AssetEditWindow")));
    if (e)
        assettest::FillMinimal(e, QStringLiteral("1"));
    return e;
}

} // namespace

// Opens the form in its three ways. An empty number starts a new asset dated today. "A1" edits
// that asset and locks its number, user, department and place. "A1" with copy 1 takes over the
// values of A1, its booking date included, but gets a number of its own, stays unlocked and
// reports no asset number, as a new one does.
TEST(AssetEditWindow, Modes)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    // The values differ from what a new form shows, so a field that was not loaded stands out: a
    // date that is not today, method 3, which must appear as 双倍余额递减法, and a 规格 of its own.
    ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 固定资产 SET 入帐日期='2021-05-06', 折旧方式=3, 资产规格='S1' WHERE 资产编号='A1'")));
    // A7 stores the numbers of its source and place, not their names. Further down the boxes must
    // show 调入 and 二号库 for the two values of '2'.
    ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 固定资产 SET 资产来源='2', 存放地点编号='2' WHERE 资产编号='A7'")));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        const char *number;
        int copy;
        const char *caption;
        bool numberIsSource; // the number box shows the source's number
        bool locked;
        const char *booked;
        const char *editedAfter;
    };
    // Only the middle row is locked. The third has the same number as the second and differs by
    // the copy flag alone, so the two together show what copying changes.
    const Case cases[] = {
        {"", 0, "增加固定资产", false, false, nullptr, ""},
        {"A1", 0, "查看/修改资产信息", true, true, "2021-05-06", "A1"},
        {"A1", 1, "增加固定资产", false, false, "2021-05-06", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.number) + (c.copy ? " copy" : ""));
        EditWindow e(QString::fromUtf8(c.number), c.copy);
        EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.caption));
        if (c.numberIsSource)
            EXPECT_EQ(e.text("Edit_资产编号"), QStringLiteral("A1"));
        else
            EXPECT_TRUE(e.text("Edit_资产编号").startsWith(assets::AssetNumberPrefix()));
        EXPECT_EQ(e.edit("Edit_资产编号")->isReadOnly(), c.locked);
        EXPECT_EQ(e.edit("Edit_使用人员")->isReadOnly(), c.locked);
        // isHidden tells whether the button itself was hidden. isVisible would also be false when
        // a parent or the page is not on screen, and could not tell the locked form from the open
        // one.
        EXPECT_EQ(e->findChild<QPushButton *>(QStringLiteral("Button_选择部门"))->isHidden(), c.locked);
        EXPECT_EQ(e->findChild<QPushButton *>(QStringLiteral("Button_选择人员"))->isHidden(), c.locked);
        EXPECT_EQ(e.combo("CB_存放地点")->isEnabled(), !c.locked);
        EXPECT_EQ(e.text("Edit_入账日期"), c.booked ? QString::fromUtf8(c.booked) : today);
        EXPECT_EQ(e->assetNumber(), QString::fromUtf8(c.editedAfter));
        // An empty number has no source to compare with, so these checks run for the edited and
        // the copied A1 only. The copy has to carry the same goods, user, 规格, method and source as
        // the original.
        if (*c.number) {
            EXPECT_EQ(e.text("Edit_资产名称"), QStringLiteral("笔记本"));
            // The box shows the goods' name and its tag keeps the goods' number, so both have to
            // be loaded.
            EXPECT_EQ(assets::AssetEditWindow::Tag(e.edit("Edit_资产名称")), QStringLiteral("101"));
            EXPECT_EQ(e.text("Edit_使用人员"), QStringLiteral("张三"));
            EXPECT_EQ(e.text("Edit_规格"), QStringLiteral("S1"));
            EXPECT_EQ(e.combo("CB_折旧方法")->currentText(), QStringLiteral("双倍余额递减法"));
            EXPECT_EQ(e.combo("CB_来源")->currentText(), QStringLiteral("购置"));
        }
    }
    {
        // The three buttons of 画板1 wear the painter's faces, drawn at their
        // own size, normal and hover.
        EditWindow e;
        for (const char *name : {"Button_保存", "Button_保存并添加", "Button_离开"}) {
            SCOPED_TRACE(name);
            auto *b = e->findChild<SkinButton *>(QString::fromUtf8(name));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->parentWidget()->objectName(), QStringLiteral("画板1"));
            // "Button_" has 7 characters, so mid(7) leaves the caption: "Button_保存" gives "保存".
            EXPECT_EQ(b->text(), QString::fromUtf8(name).mid(7));
            const QPixmap normal = b->Picture(SkinButton::NormalPicture);
            const QPixmap hover = b->Picture(SkinButton::HoverPicture);
            ASSERT_FALSE(normal.isNull());
            ASSERT_FALSE(hover.isNull());
            EXPECT_EQ(normal.size(), b->size());
            // Pixmaps have no comparison of their own, so the two faces are compared as images,
            // pixel by pixel.
            EXPECT_NE(normal.toImage(), hover.toImage());
        }
    }
    // A department number that names a company shows the company.
    EditWindow company(QStringLiteral("A7"));
    EXPECT_EQ(company.text("Edit_使用部门"), QStringLiteral("分公司"));
    EXPECT_EQ(company.combo("CB_来源")->currentText(), QStringLiteral("调入"));
    EXPECT_EQ(company.combo("CB_存放地点")->currentText(), QStringLiteral("二号库"));
    // A number that no longer exists leaves the form empty.
    EditWindow gone(QStringLiteral("A99"));
    EXPECT_EQ(gone.text("Edit_资产编号"), QString());
    EXPECT_EQ(gone.text("Edit_资产名称"), QString());
}

// Calls the receivers directly with the lists a picker hands over; the place in the list decides
// the meaning. For goods these are number, name, 规格, unit, price and supplier, for a user the
// number and name followed by those of the department. The date field is driven the same way,
// through its own methods and its picker.
TEST(AssetEditWindow, ReceiversTotalAndDates)
{
    AssetWorld w(db::Dialect::SQLite, false);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    EditWindow e;
    // Goods: name, tag, unit, price, supplier; 规格 only for an existing asset.
    e->ReceiveAssetGoods({"101", "笔记本", "T14", "台", "1.5", "联想", "", "", ""});
    EXPECT_EQ(assets::AssetEditWindow::Tag(e.edit("Edit_资产名称")), QStringLiteral("101"));
    EXPECT_EQ(e.text("Edit_单位"), QStringLiteral("台"));
    EXPECT_EQ(e.combo("CB_供应商")->currentText(), QStringLiteral("联想"));
    EXPECT_EQ(e.text("Edit_规格"), QString());
    // The total follows quantity x price.
    e.set("Edit_数量", QStringLiteral("2"));
    // The price 1.5 came with the goods, so 2 pieces make 3. The text has no trailing decimals.
    EXPECT_EQ(e.text("Edit_资产总值"), QStringLiteral("3"));
    e.set("Edit_单价", QStringLiteral("0.1"));
    e.set("Edit_数量", QStringLiteral("3"));
    // In binary floating point 3 x 0.1 gives 0.30000000000000004. The box has to show 0.3, so the
    // plain product of two doubles would fail here.
    EXPECT_EQ(e.text("Edit_资产总值"), QStringLiteral("0.3"));
    // Number boxes drop no key: what is no number is refused with its
    // message when the box is left, and stays as typed.
    {
        ui::DialogRecorder boxes;
        boxes.ExpectMessage(QStringLiteral("数量必须是大于0的数字！"), ui::Answer::OK);
        e.edit("Edit_数量")->setFocus();
        // With the old "3" selected the first key replaces it. Otherwise the typed keys would be
        // added to it and the text would not be exactly "1x2".
        e.edit("Edit_数量")->selectAll();
        // Sends the keys one by one, as typing does, so a box that filtered its input would lose
        // the x and show "12".
        QTest::keyClicks(e.edit("Edit_数量"), QStringLiteral("1x2"));
        EXPECT_EQ(e.text("Edit_数量"), QStringLiteral("1x2"));
        testsupport::LeaveField(e.edit("Edit_数量"));
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        EXPECT_EQ(e.text("Edit_数量"), QStringLiteral("1x2"));
    }

    // A user sets the department; another department clears the user.
    e->ReceiveAssetUser({"1000010", "李四", "30003", "行政一科"});
    EXPECT_EQ(assets::AssetEditWindow::Tag(e.edit("Edit_使用部门")), QStringLiteral("30003"));
    EXPECT_EQ(e.text("Edit_使用部门"), QStringLiteral("行政一科"));
    // The same department number again is no change, so 李四 stays. 30001 is another department and
    // clears the user's text and tag together; a tag left behind would make an empty looking box
    // still carry a user's number.
    e->ReceiveAssetDepartment({"30003", "行政一科"});
    EXPECT_EQ(e.text("Edit_使用人员"), QStringLiteral("李四"));
    e->ReceiveAssetDepartment({"30001", "财务部"});
    EXPECT_EQ(e.text("Edit_使用人员"), QString());
    EXPECT_EQ(assets::AssetEditWindow::Tag(e.edit("Edit_使用人员")), QString());

    // Date fields: the picker shows over the box; a picked date is written,
    // leaving without a change keeps the text; Enter writes, today included.
    assets::AssetDateField *made = e->DateField(QStringLiteral("生产日期"));
    ASSERT_NE(made, nullptr);
    // With an empty box the picker has no date to start from and falls back to today. After a date
    // was written it opens on that date, as the 2023-07-08 check below shows.
    e.set("Edit_生产日期", QString());
    made->ShowPicker();
    EXPECT_TRUE(made->Picker()->isVisible());
    EXPECT_FALSE(made->EditBox()->isVisible());
    EXPECT_EQ(made->Picker()->date(), QDate::currentDate());
    made->HidePicker(); // focus lost without a change
    EXPECT_EQ(e.text("Edit_生产日期"), QString());
    made->ShowPicker();
    // The picker already stands on today, and a date edit signals only a real change. Nothing is
    // written and the picker stays open, which is why today needs the Enter key.
    made->Picker()->setDate(QDate::currentDate()); // no change: nothing happens
    EXPECT_TRUE(made->Picker()->isVisible());
    made->Picker()->setDate(QDate(2023, 7, 8)); // the user picks
    EXPECT_EQ(e.text("Edit_生产日期"), QStringLiteral("2023-07-08"));
    EXPECT_FALSE(made->Picker()->isVisible());
    made->ShowPicker();
    EXPECT_EQ(made->Picker()->date(), QDate(2023, 7, 8));
    {
        // Moves the picker to today with its signals held back, so the change itself writes
        // nothing. The box still holds 2023-07-08, and only the Enter key that follows can turn it
        // into today's date.
        const QSignalBlocker quiet(made->Picker());
        made->Picker()->setDate(QDate::currentDate());
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once and returns when it has been handled, so the event may
    // live on the stack and the text can be checked on the next line.
    QApplication::sendEvent(made->Picker(), &enter);
    EXPECT_EQ(e.text("Edit_生产日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_TRUE(made->EditBox()->isVisible());
}

// Follows the row marks from loading to saving. A loaded row is unchanged, an edit makes it
// modified, a picked row is added, and a deleted row stays in the grid, hidden, until the save.
// The last part saves the asset and reads both tables back, so each mark is judged by what it does
// to the stored rows.
TEST(AssetEditWindow, GridMarks)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES ('FSZC1','A1','102',1,2)")));
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY1','颜色')")));
    // ZDY1 is a global item with a value for A1, ZDY2 a global item without one, and ZDY9 exists
    // only in the asset's own data. The grid has to join the three origins.
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY2','尺寸')")));
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 自定数据(资产编号,自定编号,自定名称,自定数据) VALUES ('A1','ZDY1','颜色','红')")));
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 自定数据(资产编号,自定编号,自定名称,自定数据) VALUES ('A1','ZDY9','产地','北京')")));
    EditWindow e(QStringLiteral("A1"));
    e->Pages()->setCurrentIndex(1);
    grid::FlexGrid &a = *e->Accessories().Grid();
    // Two rows are the titles and FSZC1, the one accessory stored above.
    ASSERT_EQ(a.Rows(), 2);
    EXPECT_TRUE(a.ColHidden(0));
    EXPECT_TRUE(a.ColHidden(1));
    EXPECT_EQ(a.TextMatrix(1, 2), QStringLiteral("打印机"));
    EXPECT_EQ(assets::RowState(a, 1), assets::RowUnchanged);
    // 名称 and 规格 refuse typing; 数量 marks the loaded row.
    EXPECT_FALSE(a.EditCell(1, 2, QStringLiteral("改名")));
    EXPECT_FALSE(a.EditCell(1, 3, QStringLiteral("改")));
    EXPECT_EQ(assets::RowState(a, 1), assets::RowUnchanged);
    // The date box over a date cell: a picked date marks the loaded row.
    a.Row(1);
    // Column 7 holds the accessory's 入帐日期; the save at the end stores the picked date there.
    // Column 3 is no date column, so the picker refuses to open over it.
    a.Col(7);
    ASSERT_TRUE(e->Accessories().ShowDatePicker());
    e->Accessories().TakePickedDate(QDate(2024, 1, 2));
    EXPECT_EQ(a.TextMatrix(1, 7), QStringLiteral("2024-01-02"));
    EXPECT_EQ(assets::RowState(a, 1), assets::RowModified);
    a.Col(3);
    EXPECT_FALSE(e->Accessories().ShowDatePicker());
    // Picked lines (a package's members one by one) are added rows with their own numbers.
    ASSERT_TRUE(e->Accessories().AddPicked({"101", "笔记本", "T14", "台", "5000", "", "", "2", "成员一"}));
    ASSERT_TRUE(e->Accessories().AddPicked({"103", "轿车", "A6", "辆", "9", "", "", "4", "成员二"}));
    ASSERT_EQ(a.Rows(), 4);
    // Neither row is stored yet, so a new number has to take the rows waiting in the grid into
    // account as well as the table. Otherwise both would get the same one.
    EXPECT_NE(a.TextMatrix(2, 0), a.TextMatrix(3, 0));
    EXPECT_TRUE(a.TextMatrix(2, 0).startsWith(QLatin1String("FSZC")));
    // The eighth value of a picked line is its quantity and lands in column 6, here "4".
    EXPECT_EQ(a.TextMatrix(3, 6), QStringLiteral("4"));
    EXPECT_TRUE(a.EditCell(2, 6, QStringLiteral("3")));
    // An edited new row stays added. Marked as modified it would be treated like a stored row,
    // though the table has none for it yet.
    EXPECT_EQ(assets::RowState(a, 2), assets::RowAdded);
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QStringLiteral("将删除选中的配件,是否继续?"), ui::Answer::Yes);
    a.Row(3);
    e->Accessories().DeleteCurrent();
    // The row is hidden and not taken out, although it was never stored, so the grid keeps its
    // four rows and the other row numbers stay valid.
    EXPECT_TRUE(a.RowHidden(3));
    EXPECT_EQ(assets::RowState(a, 3), assets::RowDeleted);

    // Custom items: every global item, the asset's own item, marks by origin.
    e->Pages()->setCurrentIndex(4);
    grid::FlexGrid &c = *e->CustomItems().Grid();
    // The titles plus ZDY1, ZDY2 and ZDY9. ZDY1 is in both tables and must appear once.
    ASSERT_EQ(c.Rows(), 4);
    // Rows are looked up by item number, so the checks do not depend on the order in which the
    // grid lists the items.
    std::map<QString, int> row;
    for (int r = 1; r < c.Rows(); ++r)
        row[c.TextMatrix(r, 0)] = r;
    EXPECT_EQ(c.TextMatrix(row["ZDY1"], 2), QStringLiteral("红"));
    EXPECT_EQ(c.TextMatrix(row["ZDY1"], 3), QStringLiteral("2"));
    // Column 3 tells the origin: "2" for ZDY1, which has a stored value for this asset, and "1"
    // for ZDY2, which has only its global definition.
    EXPECT_EQ(c.TextMatrix(row["ZDY2"], 3), QStringLiteral("1"));
    EXPECT_EQ(c.TextMatrix(row["ZDY9"], 1), QStringLiteral("产地"));
    EXPECT_FALSE(c.EditCell(row["ZDY2"], 1, QStringLiteral("改")));
    EXPECT_TRUE(c.EditCell(row["ZDY2"], 2, QStringLiteral("大")));
    // ZDY2 is marked as modified although the asset has no stored row for it. The save has to
    // create that row, and the last query finds 大 in it.
    EXPECT_EQ(assets::RowState(c, row["ZDY2"]), assets::RowModified);
    e->CustomItems().AddItem({"ZDY5", "编码", "X"});
    const int added = c.Rows() - 1;
    EXPECT_TRUE(c.EditCell(added, 2, QStringLiteral("Y")));
    EXPECT_EQ(assets::RowState(c, added), assets::RowAdded);
    boxes.ExpectMessage(QStringLiteral("将删除选中项,是否继续?"), ui::Answer::Yes);
    c.Row(added);
    e->CustomItems().DeleteCurrent();
    // A new custom item leaves the grid at once, unlike a new accessory. It was the last row, so
    // the row numbers kept in the map still fit for the deletion of ZDY9 below.
    EXPECT_EQ(c.Rows(), 4); // removed at once
    boxes.ExpectMessage(QStringLiteral("将删除选中项,是否继续?"), ui::Answer::Yes);
    c.Row(row["ZDY9"]);
    e->CustomItems().DeleteCurrent();
    EXPECT_TRUE(c.RowHidden(row["ZDY9"]));
    EXPECT_EQ(assets::RowState(c, row["ZDY9"]), assets::RowDeleted);

    // Saved: each row by its mark.
    w.setPermissions(QStringLiteral("24"));
    boxes.SetAutoAnswerOk(true);
    ASSERT_TRUE(e->SaveAsset()) << boxes.MessageTexts().join('|').toStdString();
    // 103 was added and deleted before the save and must not reach the table. 102 is the loaded
    // row and 101 the added one.
    EXPECT_EQ(w.column(QStringLiteral("SELECT 物品编号 FROM 附属设备 WHERE 主资产编号='A1' ORDER BY 物品编号")),
              (QStringList{"101", "102"}));
    EXPECT_EQ(w.value(QStringLiteral("SELECT 入帐日期 FROM 附属设备 WHERE 编号='FSZC1'")), QStringLiteral("2024-01-02"));
    EXPECT_EQ(w.value(QStringLiteral("SELECT 数量 FROM 附属设备 WHERE 物品编号='101'")), QStringLiteral("3"));
    // ZDY9 was deleted as a stored row and ZDY5 was removed before it was ever stored, so only the
    // two global items remain.
    EXPECT_EQ(w.column(QStringLiteral("SELECT 自定编号 FROM 自定数据 WHERE 资产编号='A1' ORDER BY 自定编号")),
              (QStringList{"ZDY1", "ZDY2"}));
    EXPECT_EQ(w.value(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 自定编号='ZDY2'")), QStringLiteral("大"));
}

// Goes the user's way with real clicks: menu, goods picker, department picker, typed quantity,
// save. Then it checks the stored row, the log and the main window's status line. Each picker has
// to hand its choice to the edit window and go away before the next step.
TEST(AssetEditWindow, FromTheMenuToTheStoredAsset)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        // An asset of another department, so the list counts two.
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 固定资产(资产编号,使用部门编号,公司编号,状态,物品编号,资产数量) "
                                          "VALUES ('A0','30001','20001',1,'101',1)")));
        w.setPermissions(QStringLiteral("11"));
        // The goods categories the user may pick from.
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 员工信息 SET 商品权限=',10,12' WHERE 编号='1000009'")));
        assets::RegisterAssetWindows();
        auto main = std::make_unique<AssetMainWindow>();
        main->show();
        // The first figure counts assets, the second their pieces. A0 alone with one piece gives
        // 1/1; after the save the new asset adds one asset and two pieces, which gives 2/3.
        EXPECT_EQ(main->StatusPart(1)->text(), QStringLiteral("当前显示资产数量:1/1"));
        QAction *add = main->MenuItem(QStringLiteral("资产管理/增加资产"));
        ASSERT_NE(add, nullptr);
        add->trigger();
        auto *e = qobject_cast<assets::AssetEditWindow *>(ui::LoadedWindow(QStringLiteral("AssetEditWindow")));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("增加固定资产"));
        // The number is read before the save, as every query below finds the new asset by it.
        const QString number = e->Edit(QStringLiteral("Edit_资产编号"))->text();
        // The goods through the goods picker: a double click on 打印机.
        Click(e, "Button_选择物品");
        auto *goods = qobject_cast<basedata::GoodsWindow *>(ui::LoadedWindow(basedata::GoodsPickerWindowClass()));
        ASSERT_NE(goods, nullptr);
        EXPECT_TRUE(goods->warehouse().isEmpty());
        // The double click aims at a row's place on the screen, so the picker has to be shown and
        // laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(goods));
        const int printer = RowWith(goods->goodsGrid(), QStringLiteral("打印机"));
        ASSERT_GT(printer, 0);
        DoubleClickRow(goods->goodsGrid(), printer);
        Flush();
        EXPECT_EQ(e->Edit(QStringLiteral("Edit_资产名称"))->text(), QStringLiteral("打印机"));
        EXPECT_EQ(e->Edit(QStringLiteral("Edit_单价"))->text(), QStringLiteral("1.5"));
        // The department through the company/department picker: a double
        // click on 行政一科 in its tree.
        Click(e, "Button_选择部门");
        // Choosing an item may close and delete the picker. The guarded pointer turns null in that
        // case, so it can still be asked after the deletions have run; a plain pointer would
        // dangle.
        QPointer<basedata::BaseDataWindow> departments =
            qobject_cast<basedata::BaseDataWindow *>(ui::LoadedWindow(basedata::CompanyDepartmentPickerClass()));
        ASSERT_FALSE(departments.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(departments));
        QTreeWidgetItem *office = TreeItemWithText(departments->tree(), QStringLiteral("行政一科"));
        ASSERT_NE(office, nullptr);
        DoubleClickTreeItem(departments->tree(), office);
        Flush();
        EXPECT_TRUE(departments.isNull() || !departments->isVisible());
        EXPECT_EQ(e->Edit(QStringLiteral("Edit_使用部门"))->text(), QStringLiteral("行政一科"));
        // The quantity typed.
        QLineEdit *quantity = e->Edit(QStringLiteral("Edit_数量"));
        quantity->setFocus();
        QTest::keyClicks(quantity, QStringLiteral("2"));
        // 2 pieces at the 1.5 that came with 打印机 make 3, and the same 3 must be stored as 资产总价.
        EXPECT_EQ(e->Edit(QStringLiteral("Edit_资产总值"))->text(), QStringLiteral("3"));
        ui::DialogRecorder boxes;
        boxes.ExpectMessage(QStringLiteral("即将保存固定资产,是否继续?"), ui::Answer::Yes);
        boxes.ExpectMessage(QStringLiteral("固定资产保存成功。"), ui::Answer::OK);
        Click(e, "Button_保存");
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        EXPECT_EQ(w.value(QStringLiteral("SELECT 资产总价 FROM 固定资产 WHERE 资产编号='") + number + "'"), QStringLiteral("3"));
        EXPECT_EQ(w.value(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号='") + number + "'"), QStringLiteral("1"));
        EXPECT_EQ(w.value(QStringLiteral("SELECT 物品编号 FROM 固定资产 WHERE 资产编号='") + number + "'"), QStringLiteral("102"));
        EXPECT_EQ(w.value(QStringLiteral("SELECT 使用部门编号 FROM 固定资产 WHERE 资产编号='") + number + "'"),
                  QStringLiteral("30003"));
        // Only the department was chosen in the form. The company number is filled in without a
        // choice of its own.
        EXPECT_EQ(w.value(QStringLiteral("SELECT 公司编号 FROM 固定资产 WHERE 资产编号='") + number + "'"),
                  QStringLiteral("20001"));
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE '添加新的固定资产%'")), 1);
        // The list reloaded the item shown: the root.
        EXPECT_EQ(main->StatusPart(1)->text(), QStringLiteral("当前显示资产数量:2/3"));
        // The main window goes while the recorder is still in place, and before the next backend
        // builds its own world and window.
        main.reset();
    }
}

// 资产管理 › 增加资产 › 附属资产 › 增加, the goods picked in the goods
// picker, its 单价 and 数量 typed into the grid: what cannot be stored is
// refused in the cell, a price with more decimals shows what is stored, and
// 保存 stores the accessory as the cells show it.
TEST(AssetEditWindow, FromTheMenuToAnAccessoryAsTyped)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        // The picker offers only goods of the user's categories, so 笔记本 has to fall within them or
        // RowWith finds no row to click.
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 员工信息 SET 商品权限=',10,11,12' WHERE 编号='1000009'")));
        auto main = std::make_unique<AssetMainWindow>();
        assets::AssetEditWindow *e = AddAssetFromTheMenu(w, *main);
        ASSERT_NE(e, nullptr);
        const QString number = e->Edit(QStringLiteral("Edit_资产编号"))->text();

        e->Pages()->setCurrentIndex(1);
        Click(e, "超级按钮6");
        auto *goods = qobject_cast<basedata::GoodsWindow *>(ui::LoadedWindow(basedata::GoodsPickerWindowClass()));
        ASSERT_NE(goods, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(goods));
        const int notebook = RowWith(goods->goodsGrid(), QStringLiteral("笔记本"));
        ASSERT_GT(notebook, 0);
        DoubleClickRow(goods->goodsGrid(), notebook);
        Flush();
        grid::FlexGrid *g = e->Accessories().Grid();
        ASSERT_EQ(g->Rows(), 2);
        EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("笔记本"));

        ui::DialogRecorder boxes;
        boxes.ExpectMessage(QStringLiteral("单价必须是不小于0的数字！"), ui::Answer::OK);
        // EditCell answers true although the text is refused: the cell accepts typing and the
        // refusal comes as a message. A column that takes no typing at all answers false.
        EXPECT_TRUE(g->EditCell(1, 5, QStringLiteral("abc")));
        boxes.ExpectMessage(QStringLiteral("数量必须是大于0的数字！"), ui::Answer::OK);
        // "-5" is a number but not above 0. The limits differ: a price may be 0, a quantity may
        // not.
        EXPECT_TRUE(g->EditCell(1, 6, QStringLiteral("-5")));
        EXPECT_TRUE(g->EditCell(1, 5, QStringLiteral("12.34567")));
        // Four decimals are kept: 12.34567 is rounded to 12.3457, and the cell shows this at once.
        // The query after the save must give the same text, so the user sees the stored price
        // before saving.
        EXPECT_EQ(g->TextMatrix(1, 5), QStringLiteral("12.3457"));
        EXPECT_TRUE(g->EditCell(1, 6, QStringLiteral("3")));
        boxes.ExpectMessage(QStringLiteral("即将保存固定资产,是否继续?"), ui::Answer::Yes);
        boxes.ExpectMessage(QStringLiteral("固定资产保存成功。"), ui::Answer::OK);
        Click(e, "Button_保存");
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        // Reads the whole column and not one value, so a second accessory stored by mistake would
        // fail the check too.
        EXPECT_EQ(w.column(QStringLiteral("SELECT 物品编号 FROM 附属设备 WHERE 主资产编号='") + number + "'"),
                  QStringList{QStringLiteral("101")});
        EXPECT_EQ(w.value(QStringLiteral("SELECT 单价 FROM 附属设备 WHERE 主资产编号='") + number + "'"),
                  QStringLiteral("12.3457"));
        EXPECT_EQ(w.value(QStringLiteral("SELECT 数量 FROM 附属设备 WHERE 主资产编号='") + number + "'"),
                  QStringLiteral("3"));
        main.reset();
    }
}

// 资产管理 › 增加资产 › 图片信息 › 增加: a picture's path and caption pasted
// with NUL characters lose them in the fields; a document with NUL bytes is
// added on 文档管理; 保存 stores the caption without NULs and the picture
// and the document byte for byte.
TEST(AssetEditWindow, FromTheMenuToAPictureWithoutNulAndExactBytes)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        // The picture window is modal. In the blocking style the click that opens it would not
        // return until it was closed, and the test could never fill it in. The setting is global,
        // so it is put back at the end of the round.
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString picturePath = dir.filePath(QStringLiteral("正面.png"));
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 60));
        ASSERT_TRUE(image.save(picturePath));
        QFile pictureFile(picturePath);
        ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
        QByteArray jpeg;
        // The picture is stored as JPEG and not as the PNG file's own bytes. Running the file
        // through the same conversion gives the exact bytes to expect in the table.
        ASSERT_TRUE(ReencodeImage(pictureFile.readAll(), ImageJpeg, jpeg));
        const QString documentPath = dir.filePath(QStringLiteral("说明书.bin"));
        // The length is given because the text starts with a NUL and would otherwise end there.
        // The 11 bytes are the ten characters written and the closing NUL. The quote, the
        // backslash and the byte 0xFF would be damaged if the document travelled as plain SQL
        // text.
        const QByteArray document("\0\x01\xff'\0\\\0end", 11);
        {
            // The file object ends with this block, which closes the file and writes out its
            // buffer before the edit window reads it.
            QFile f(documentPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(document), document.size());
        }

        auto main = std::make_unique<AssetMainWindow>();
        assets::AssetEditWindow *e = AddAssetFromTheMenu(w, *main);
        ASSERT_NE(e, nullptr);
        const QString number = e->Edit(QStringLiteral("Edit_资产编号"))->text();

        e->Pages()->setCurrentIndex(3);
        ASSERT_EQ(e->Pages()->tabText(3), QStringLiteral("图片信息"));
        Click(e, "超级按钮12");
        QWidget *picture = ui::LoadedWindow(QString::fromUtf8(assets::kAssetPictureWindow));
        ASSERT_NE(picture, nullptr);
        const QChar nul(0);
        // Puts the text on the clipboard and pastes it into the emptied field, the way a user
        // would, then returns what the field kept. A missing field gives an empty text, which
        // fails the comparison at the call.
        const auto paste = [picture](const char *field, const QString &text) {
            auto *edit = picture->findChild<QLineEdit *>(QString::fromUtf8(field));
            EXPECT_NE(edit, nullptr) << field;
            if (!edit)
                return QString();
            QApplication::clipboard()->setText(text);
            edit->clear();
            edit->paste();
            return edit->text();
        };
        // One NUL stands after the fourth character and one at the end, so both an inner and a
        // trailing one must go. What remains has to be the exact path, or the picture could not be
        // found.
        EXPECT_EQ(paste("Edit_图片路径", picturePath.left(4) + nul + picturePath.mid(4) + nul), picturePath);
        EXPECT_EQ(paste("Edit_图片说明", QStringLiteral("正面") + nul + QStringLiteral("照片")), QStringLiteral("正面照片"));
        ui::DialogRecorder boxes;
        boxes.ExpectMessage(QStringLiteral("请确认操作,是否继续执行?"), ui::Answer::Yes);
        Click(picture, "按钮1");
        Flush();
        ASSERT_EQ(e->PictureList()->count(), 1);

        e->Pages()->setCurrentIndex(2);
        ui::FileDialogRecorder files;
        // The answer is set before the click, because the file dialog is asked for during it.
        files.Answer(documentPath);
        Click(e, "超级按钮16");
        ASSERT_EQ(e->DocumentList()->count(), 1);

        boxes.ExpectMessage(QStringLiteral("即将保存固定资产,是否继续?"), ui::Answer::Yes);
        boxes.ExpectMessage(QStringLiteral("固定资产保存成功。"), ui::Answer::OK);
        Click(e, "Button_保存");
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        EXPECT_EQ(w.column(QStringLiteral("SELECT 图片说明 FROM 图片信息 WHERE 资产编号='") + number + "'"),
                  QStringList{QStringLiteral("正面照片")});
        db::Recordset stored;
        ASSERT_TRUE(stored.Open(QStringLiteral("SELECT 图片数据 FROM 图片信息 WHERE 资产编号='") + number + "'",
                                &MainConnection));
        ASSERT_EQ(stored.RecordCount(), 1);
        // Compared as raw bytes: a conversion to text on the way in or out would change the JPEG
        // data.
        EXPECT_EQ(stored.Fields(0).Value().toByteArray(), jpeg);
        ASSERT_TRUE(stored.Open(QStringLiteral("SELECT 名称, 文档 FROM 文档信息 WHERE 资产编号='") + number + "'",
                                &MainConnection));
        ASSERT_EQ(stored.RecordCount(), 1);
        // The document is stored under its file name alone, without the folder it was picked from.
        EXPECT_EQ(stored.Fields(0).ToText(), QStringLiteral("说明书.bin"));
        EXPECT_EQ(stored.Fields(1).Value().toByteArray(), document);
        stored.Close();
        main.reset();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
    }
}

// 基础数据 › 基础资料 while the asset edit window is open: a source added
// there is listed at once in the edit window's 资产来源 (with the user's
// choice kept) and in the main window's tree (its current item kept), and
// the asset is stored with it.
TEST(AssetEditWindow, ASourceAddedInTheBaseDataShowsAtOnce)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        w.setPermissions(QStringLiteral("11$3"));
        assets::RegisterAssetWindows();
        basedata::RegisterBaseDataWindows();
        // The add dialog opens modally: shown, not waited for.
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        auto main = std::make_unique<AssetMainWindow>();
        main->show();
        QTreeWidget *tree = main->FilterTree();
        // An item other than the new source is made current, so that a tree rebuilt without
        // restoring its selection is noticed below.
        tree->setCurrentItem(TreeItemWithText(tree, QStringLiteral("调入")));
        const auto items = [](QComboBox *combo) {
            QStringList texts;
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            return texts;
        };

        main->MenuItem(QStringLiteral("资产管理/增加资产"))->trigger();
        auto *e = qobject_cast<assets::AssetEditWindow *>(ui::LoadedWindow(QStringLiteral("AssetEditWindow")));
        ASSERT_NE(e, nullptr);
        QComboBox *sources = e->Combo(QStringLiteral("CB_来源"));
        EXPECT_EQ(items(sources), (QStringList{QStringLiteral("购置"), QStringLiteral("调入")}));
        // The second entry is chosen on purpose: a list that is refilled and falls back to its
        // first entry would show 购置 instead of 调入.
        sources->setCurrentIndex(1);

        QAction *baseData = main->MenuItem(QStringLiteral("基础数据/基础资料"));
        ASSERT_NE(baseData, nullptr);
        baseData->trigger();
        auto *lists = qobject_cast<basedata::BaseDataWindow *>(ui::LoadedWindow(basedata::BaseDataWindowClass()));
        ASSERT_NE(lists, nullptr);
        lists->ShowItem(int(basedata::BaseItem::AssetSources));
        Click(lists, "Button_增加");
        // Clears away windows waiting for their deletion before the add dialog is looked up.
        Flush();
        auto *add = qobject_cast<basedata::NameDialog *>(ui::LoadedWindow(QStringLiteral("AddAssetSourceWindow")));
        ASSERT_NE(add, nullptr);
        add->nameBox()->setText(QStringLiteral("捐赠"));
        ui::DialogRecorder boxes;
        Click(add, "按钮1");
        // The number is given when the source is stored, so it is read back here and later
        // compared with what the asset holds.
        const QString donated = w.value(QStringLiteral("SELECT 编号 FROM 资产来源 WHERE 名称='捐赠'"));
        ASSERT_FALSE(donated.isEmpty());

        // The combo box was filled before 捐赠 existed and nobody reopened the form. The new name
        // comes last and the two old ones keep their order.
        EXPECT_EQ(items(sources), (QStringList{QStringLiteral("购置"), QStringLiteral("调入"), QStringLiteral("捐赠")}));
        EXPECT_EQ(sources->currentText(), QStringLiteral("调入"));
        QTreeWidgetItem *inTree = TreeItemWithText(tree, QStringLiteral("捐赠"));
        ASSERT_NE(inTree, nullptr);
        // The new item must hang under the 资产来源 branch; finding its text somewhere in the tree
        // would not be enough.
        EXPECT_EQ(inTree->parent()->text(0), QStringLiteral("资产来源"));
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("调入"));

        const QString number = e->Edit(QStringLiteral("Edit_资产编号"))->text();
        // With the department, the quantity and the number already proposed, this is enough for
        // the save to go through.
        e->ReceiveAssetGoods({"102", "打印机", "M1", "台", "1.5", "惠普", "", "", ""});
        e->ReceiveAssetDepartment({"30003", "行政一科"});
        e->Edit(QStringLiteral("Edit_数量"))->setText(QStringLiteral("1"));
        sources->setCurrentIndex(sources->findText(QStringLiteral("捐赠")));
        boxes.ExpectMessage(QStringLiteral("即将保存固定资产,是否继续?"), ui::Answer::Yes);
        boxes.ExpectMessage(QStringLiteral("固定资产保存成功。"), ui::Answer::OK);
        Click(e, "Button_保存");
        // The asset keeps the number of the source, not its name, so the combo box has to know the
        // new entry's number as well as its text.
        EXPECT_EQ(w.value(QStringLiteral("SELECT 资产来源 FROM 固定资产 WHERE 资产编号='") + number + "'"), donated);
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        main.reset();
        // Windows still waiting for deletion are destroyed now, while this round's database exists
        // and before the next backend starts.
        Flush();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
    }
}
