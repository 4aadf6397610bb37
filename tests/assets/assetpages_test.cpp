// The card of the current asset and the pages of 资产信息夹: what each page
// shows for the asset, when the pages open (192) or fold (49), the accessory
// and custom pages' edits and saves, and the list's double clicks on the
// picture and document lists. Both backends for the page SQL.

#include "assetfixture.h"
#include "listwindow.h"

#include "assets/assetgrids.h"
#include "assets/assetrecord.h"
#include "components/base/programfolder.h"
#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

using assettest::AssetWorld;
using assettest::ListWindow;

namespace {

using assettest::Q;

int ColumnTitled(grid::FlexGrid &g, const QString &title)
{
    for (int c = 0; c < g.Cols(); ++c)
        if (g.TextMatrix(0, c) == title)
            return c;
    return -1;
}

// A1 with every column the card shows, and the records of its pages.
bool FillA1(AssetWorld &w)
{
    const char *rows[] = {
        ("UPDATE 固定资产 SET 资产规格='T14-A', 生产厂家='联想', 出厂日期='2024-01-02', 资产单价=5000, "
         "资产总价=5000, 入帐日期='2024-02-01', 预计使用年限=5, 净残值=100, 登记日期='2024-02-03', "
         "登记人员编号='1000010', 备注='O''Brien' WHERE 资产编号='A1'"),
        "INSERT INTO 维修信息(资产编号,修理日期,修理原因,申请人) VALUES ('A1','2024-03-01','屏幕坏','1000010')",
        "INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES ('FSZC1','A1','102',1,20)",
        ("INSERT INTO 资产借还信息(编号,资产编号,借出日期,借用数量,借出备注,归还备注) "
         "VALUES ('L1','A1','2024-03-02',1,'出差用','')"),
        "INSERT INTO 文档信息(编号,名称,资产编号,文档) VALUES ('D1','说明书.txt','A1',NULL)",
        "INSERT INTO 全局定义(编号,名称) VALUES ('ZDY0000001','颜色')",
        "INSERT INTO 全局定义(编号,名称) VALUES ('ZDY0000002','保管柜')",
        "INSERT INTO 自定数据(资产编号,自定编号,自定名称,自定数据) VALUES ('A1','ZDY0000001','颜色','黑')",
        "INSERT INTO 仓库信息(编号,名称) VALUES ('3','三号库')",
    };
    for (const char *sql : rows)
        if (!w.exec(Q(sql)))
            return false;
    return true;
}

} // namespace

// One asset's card: each caption holds the list cell it is copied from.
TEST(AssetCard, ShowsTheRowUnderItsCaptions)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok() && FillA1(w)) << w.error().toStdString();
    ui::DialogRecorder dialogs;
    ListWindow lw;
    ASSERT_TRUE(lw.select(Q("A1")));
    grid::FlexGrid *card = lw.list.CardGrid();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Rows(), 22);
    EXPECT_EQ(card->TextMatrix(0, 0), Q("项目名称"));
    EXPECT_EQ(card->TextMatrix(0, 1), Q("项目内容"));
    const int r = lw.rowOf(Q("A1"));
    struct Row {
        int cardRow;
        const char *caption;
        int listColumn;
        const char *text; // nullptr: only compared with the list
    };
    const Row rows[] = {
        {1, "登记日期", 19, nullptr},  {2, "登记人员", 20, "李四"},       {3, "资产编号", 1, "A1"},
        {4, "资产类别", 6, "电脑"},    {5, "资产名称", 2, "笔记本"},     {6, "规格型号", 3, "T14-A"},
        {7, "生产厂家", 7, "联想"},    {8, "生产日期", 8, "2024-01-02"}, {9, "计量单位", 9, "台"},
        {10, "数量", 10, "1"},         {11, "单价", 11, nullptr},        {12, "总价", 12, nullptr},
        {13, "使用部门", 4, "财务部"}, {14, "存放地点", 14, "一号库"},   {15, "使用人", 5, "张三"},
        {16, "使用情况", 13, "在用"},  {17, "资产来源", 15, "购置"},     {18, "入账日期", 16, "2024-02-01"},
        {19, "预计使用年限", 17, nullptr}, {20, "预计净残值", 18, nullptr}, {21, "备注", 21, "O'Brien"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(card->TextMatrix(row.cardRow, 0), Q(row.caption));
        EXPECT_EQ(card->TextMatrix(row.cardRow, 1), lw.grid().TextMatrix(r, row.listColumn));
        if (row.text)
            EXPECT_EQ(card->TextMatrix(row.cardRow, 1), Q(row.text));
    }
    EXPECT_TRUE(card->TextMatrix(11, 1).startsWith(Q("5000")));
    EXPECT_EQ(card->Row(), 0);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('|').toStdString();
}

// Each page for the asset with and without records: rows shown and the
// height of the pages; 验收管理 keeps what the last grid page gave; an empty
// list folds the pages and keeps the card.
TEST(AssetPages, RowsAndHeightPerPage)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok() && FillA1(w)) << w.error().toStdString();
        ui::DialogRecorder dialogs;
        ListWindow lw;
        struct Case {
            const char *asset;
            const char *page;
            int box;  // the page's grid, 0 for a list page
            int rows; // data rows shown
            int height;
        };
        const Case cases[] = {
            {"A1", "维修管理", 4, 1, 192}, {"A2", "维修管理", 4, 0, 49},  {"A1", "配件管理", 5, 1, 192},
            {"A2", "配件管理", 5, 0, 49},  {"A2", "验收管理", 0, -1, 49}, {"A1", "借出还入", 6, 1, 192},
            {"A1", "验收管理", 0, -1, 192}, {"A1", "转移管理", 8, 0, 49}, {"A1", "文档管理", 0, 1, 192},
            {"A1", "图片信息", 0, 0, 49},  {"A1", "自定义信息", 12, 2, 192}, {"A2", "自定义信息", 12, 2, 192},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.asset) + " " + c.page);
            ASSERT_TRUE(lw.select(Q(c.asset)));
            lw.page(Q(c.page));
            if (c.box) {
                ASSERT_NE(lw.box(c.box), nullptr);
                EXPECT_EQ(lw.box(c.box)->Rows() - 1, c.rows);
            } else if (c.rows >= 0) {
                QListWidget *list = Q(c.page) == Q("文档管理") ? lw.window->DocumentList() : lw.window->PictureList();
                EXPECT_EQ(list->count(), c.rows);
            }
            EXPECT_EQ(lw.infoHeight(), c.height);
        }

        // The pages of A1 in detail.
        ASSERT_TRUE(lw.select(Q("A1")));
        lw.page(Q("维修管理"));
        grid::FlexGrid *repairs = lw.box(4);
        EXPECT_EQ(repairs->TextMatrix(1, ColumnTitled(*repairs, Q("修理原因"))), Q("屏幕坏"));
        EXPECT_EQ(repairs->TextMatrix(1, ColumnTitled(*repairs, Q("申请人"))), Q("李四"));
        lw.page(Q("借出还入"));
        grid::FlexGrid *loans = lw.box(6);
        EXPECT_EQ(loans->TextMatrix(1, ColumnTitled(*loans, Q("备注"))), Q("出差用")); // 归还备注 empty
        lw.page(Q("自定义信息"));
        grid::FlexGrid *custom = lw.box(12);
        QStringList items;
        for (int r = 1; r < custom->Rows(); ++r)
            items << custom->TextMatrix(r, 1) + Q("=") + custom->TextMatrix(r, 2);
        items.sort();
        EXPECT_EQ(items, (QStringList{Q("保管柜="), Q("颜色=黑")}));
        lw.page(Q("文档管理"));
        EXPECT_EQ(lw.window->DocumentList()->item(0)->text(), Q("说明书.txt"));

        // An empty list folds the pages, whatever page is chosen, and keeps the card.
        lw.page(Q("配件管理"));
        EXPECT_EQ(lw.infoHeight(), 192);
        lw.choose(lw.item(Q("存放地点"), Q("三号库")));
        ASSERT_EQ(lw.grid().Rows(), 1);
        EXPECT_EQ(lw.infoHeight(), 49);
        lw.page(Q("维修管理"));
        EXPECT_EQ(lw.infoHeight(), 49);
        EXPECT_EQ(lw.list.CardGrid()->TextMatrix(3, 1), Q("A1"));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('|').toStdString();
    }
}

// A double click on a stored document or picture opens it (written to
// TempFile); the list row's double click opens the edit window (see the
// action tests).
TEST(AssetPages, DoubleClickOpensTheStoredFile)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok() && FillA1(w)) << w.error().toStdString();
    ASSERT_TRUE(w.exec(Q("UPDATE 文档信息 SET 文档=X'414243' WHERE 编号='D1'")));
    ListWindow lw;
    ASSERT_TRUE(lw.select(Q("A1")));
    lw.page(Q("文档管理"));
    QListWidget *docs = lw.window->DocumentList();
    ASSERT_EQ(docs->count(), 1);
    const QString path = base::ProgramFile(Q("TempFile/说明书.txt"));
    QFile::remove(path);
    lw.list.OpenDocumentFromList(); // nothing selected: nothing
    EXPECT_FALSE(QFile::exists(path));
    docs->setCurrentRow(0);
    Q_EMIT docs->itemDoubleClicked(docs->item(0));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("ABC"));
}

// The accessory page: only 单价, 数量, the dates and 备注 may be edited;
// the marks follow the edits; 保存 needs 24 and writes the marks in one
// transaction, a failure keeps them.
TEST(AssetPages, AccessoryEditsMarksAndSave)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok() && FillA1(w)) << w.error().toStdString();
        ui::DialogRecorder dialogs;
        ListWindow lw;
        ASSERT_TRUE(lw.select(Q("A1")));
        lw.page(Q("配件管理"));
        assets::AccessoryGrid *acc = lw.list.Accessories();
        grid::FlexGrid *g = acc->Grid();
        ASSERT_EQ(g->Rows(), 2);
        const auto col = [&](const char *title) { return ColumnTitled(*g, Q(title)); };

        for (const char *refused : {"名称", "规格", "单位"}) {
            SCOPED_TRACE(refused);
            EXPECT_FALSE(g->EditCell(1, col(refused), Q("x")));
        }
        EXPECT_EQ(assets::RowState(*g, 1), assets::RowUnchanged);
        EXPECT_TRUE(g->EditCell(1, col("单价"), Q("25")));
        EXPECT_EQ(assets::RowState(*g, 1), assets::RowModified);

        // An added row stays added through an edit and a picked date.
        lw.list.AddListAccessory({Q("103"), Q("轿车"), Q("A6"), Q("辆"), Q("1"), Q(""), Q(""), Q("2"), Q("备用")});
        ASSERT_EQ(g->Rows(), 3);
        EXPECT_EQ(assets::RowState(*g, 2), assets::RowAdded);
        EXPECT_TRUE(g->EditCell(2, col("备注"), Q("车库")));
        g->Row(2);
        g->Col(col("入帐日期"));
        ASSERT_TRUE(acc->ShowDatePicker());
        QDateEdit *box = lw.window->DateBox();
        EXPECT_TRUE(box->isVisibleTo(lw.window.get()));
        EXPECT_EQ(box->date(), QDate::currentDate()); // the cell holds no date
        box->setDate(QDate(2024, 5, 6));
        EXPECT_FALSE(box->isVisibleTo(lw.window.get()));
        EXPECT_EQ(g->TextMatrix(2, col("入帐日期")), Q("2024-05-06"));
        EXPECT_EQ(assets::RowState(*g, 2), assets::RowAdded);
        // The box starts at the cell's date; the same date changes nothing.
        ASSERT_TRUE(acc->ShowDatePicker());
        EXPECT_EQ(box->date(), QDate(2024, 5, 6));
        acc->TakePickedDate(QDate(2024, 5, 6));
        EXPECT_EQ(assets::RowState(*g, 2), assets::RowAdded);

        // Without 24 the save is refused and nothing is written.
        w.setPermissions(Q("11$12"));
        dialogs.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
        EXPECT_FALSE(lw.list.SaveAccessoryPage());
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 附属设备")), 1);

        // A failing row rolls the whole page back and keeps the marks.
        w.setPermissions(Q("24"));
        g->TextMatrix(2, col("过保日期"), Q("not a date"));
        dialogs.ExpectMessage(ui::Answer::OK);
        EXPECT_FALSE(lw.list.SaveAccessoryPage());
        EXPECT_TRUE(dialogs.LastMessageText().startsWith(Q("资产配件保存失败！错误信息:\r\n")));
        EXPECT_EQ(w.value(Q("SELECT 单价 FROM 附属设备 WHERE 编号='FSZC1'")).toDouble(), 20);
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 附属设备")), 1);
        EXPECT_EQ(assets::RowState(*g, 1), assets::RowModified);
        EXPECT_FALSE(MainConnection.InTransaction());

        // Saved: both rows, the marks back to 0.
        g->TextMatrix(2, col("过保日期"), QString());
        dialogs.ExpectMessage(Q("保存成功!"), ui::Answer::OK);
        EXPECT_TRUE(lw.list.SaveAccessoryPage());
        EXPECT_EQ(w.value(Q("SELECT 单价 FROM 附属设备 WHERE 编号='FSZC1'")).toDouble(), 25);
        EXPECT_EQ(w.value(Q("SELECT 备注 FROM 附属设备 WHERE 主资产编号='A1' AND 物品编号='103'")), Q("车库"));
        EXPECT_EQ(assets::RowState(*g, 2), assets::RowUnchanged);

        // Deleting hides the row with mark 2; saved, the row is gone.
        g->Row(1);
        dialogs.ExpectMessage(Q("将删除选中的配件,是否继续?"), ui::Answer::Yes);
        lw.window->PageButton(5)->click();
        EXPECT_TRUE(g->RowHidden(1));
        EXPECT_EQ(assets::RowState(*g, 1), assets::RowDeleted);
        dialogs.ExpectMessage(Q("保存成功!"), ui::Answer::OK);
        lw.window->PageButton(7)->click();
        EXPECT_EQ(w.column(Q("SELECT 物品编号 FROM 附属设备")), QStringList{Q("103")});
        EXPECT_TRUE(dialogs.Clean()) << dialogs.Problems().join('|').toStdString();
    }
}

// The custom page: a value typed for a global item the asset has none for is
// inserted, an item added through the dialog is stored, a failure writes
// nothing, and without 24 nothing happens.
TEST(AssetPages, CustomPageSave)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok() && FillA1(w)) << w.error().toStdString();
        ui::DialogRecorder dialogs;
        ListWindow lw;
        ASSERT_TRUE(lw.select(Q("A1")));
        lw.page(Q("自定义信息"));
        grid::FlexGrid *g = lw.box(12);
        int colour = -1, cabinet = -1;
        for (int r = 1; r < g->Rows(); ++r)
            (g->TextMatrix(r, 1) == Q("颜色") ? colour : cabinet) = r;
        ASSERT_GT(colour, 0);
        ASSERT_GT(cabinet, 0);
        EXPECT_FALSE(g->EditCell(cabinet, 1, Q("改名")));
        EXPECT_TRUE(g->EditCell(cabinet, 2, Q("3号柜")));
        EXPECT_TRUE(g->EditCell(colour, 2, QString()));
        lw.list.AppendPageCustomItem({Q("ZDY0000009"), Q("序列号"), Q("SN-1")});
        EXPECT_EQ(assets::RowState(*g, g->Rows() - 1), assets::RowAdded);

        w.setPermissions(Q("12"));
        dialogs.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
        EXPECT_FALSE(lw.list.SaveCustomInfoPage());
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据")), 1);

        // The last insert collides with a row written meanwhile: nothing stays.
        w.setPermissions(Q("24"));
        ASSERT_TRUE(w.exec(Q("INSERT INTO 自定数据(资产编号,自定编号,自定名称) VALUES ('A1','ZDY0000009','x')")));
        dialogs.ExpectMessage(ui::Answer::OK);
        EXPECT_FALSE(lw.list.SaveCustomInfoPage());
        EXPECT_TRUE(dialogs.LastMessageText().startsWith(Q("自定义信息保存失败！错误信息:\r\n")));
        EXPECT_EQ(w.value(Q("SELECT 自定数据 FROM 自定数据 WHERE 自定编号='ZDY0000001'")), Q("黑"));
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据 WHERE 自定编号='ZDY0000002'")), 0);
        EXPECT_EQ(assets::RowState(*g, cabinet), assets::RowModified);

        ASSERT_TRUE(w.exec(Q("DELETE FROM 自定数据 WHERE 自定编号='ZDY0000009'")));
        dialogs.ExpectMessage(Q("保存成功!"), ui::Answer::OK);
        lw.window->PageButton(29)->click();
        EXPECT_EQ(w.value(Q("SELECT 自定数据 FROM 自定数据 WHERE 自定编号='ZDY0000002'")), Q("3号柜"));
        EXPECT_EQ(w.value(Q("SELECT 自定名称 FROM 自定数据 WHERE 自定编号='ZDY0000002'")), Q("保管柜"));
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据 WHERE 自定编号='ZDY0000001' AND 自定数据 IS NULL")), 1);
        EXPECT_EQ(w.value(Q("SELECT 自定数据 FROM 自定数据 WHERE 自定编号='ZDY0000009'")), Q("SN-1"));
        EXPECT_EQ(assets::RowState(*g, cabinet), assets::RowUnchanged);
        EXPECT_TRUE(dialogs.Clean()) << dialogs.Problems().join('|').toStdString();
    }
}

// The date box comes with a double click on a date cell (not on the title
// row), starts at the cell's date and goes when the focus leaves it or the
// list row changes.
TEST(AssetPages, DateBoxOverTheCell)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok() && FillA1(w)) << w.error().toStdString();
    ASSERT_TRUE(w.exec(Q("UPDATE 附属设备 SET 过保日期='2027-06-30'")));
    ListWindow lw;
    lw.window->resize(1000, 700);
    lw.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lw.window.get()));
    ASSERT_TRUE(lw.select(Q("A1")));
    lw.page(Q("配件管理"));
    grid::FlexGrid *g = lw.box(5);
    QDateEdit *box = lw.window->DateBox();
    QTableView *view = g->view();
    const int col = ColumnTitled(*g, Q("过保日期"));
    QTest::mouseDClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {},
                       QPoint(view->columnViewportPosition(col) + 5, 5));
    EXPECT_FALSE(box->isVisible());
    const QRect cell = view->visualRect(view->model()->index(0, col));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->date(), QDate(2027, 6, 30));
    EXPECT_TRUE(box->geometry().intersects(QRect(view->viewport()->mapTo(lw.window->centralWidget(), cell.topLeft()),
                                                 cell.size())));
    lw.grid().setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(box->isVisible());

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(box->isVisible());
    ASSERT_TRUE(lw.select(Q("A2")));
    EXPECT_FALSE(box->isVisible());
    lw.window->hide();
}
