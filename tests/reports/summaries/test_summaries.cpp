// 单据总汇 and 物品汇总: the summary statement per criterion on both
// backends, the window's totals, print subtitle and export, the pickers'
// late answers, the double click into the movement query, the goods summary
// of the browsers, and the road from the main window's menu.

#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "basedata/partnerwindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/desktop.h"
#include "reports/documentbrowser.h"
#include "reports/reportwindows.h"
#include "reports/summaries.h"
#include "services/openers.h"
#include "shell/warehousemainwindow.h"
#include "tests/components/report/xlsxreader.h"
#include "tests/reports/summaries/summariestest.h"
#include "widgets/treepickerwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>

using namespace summarytest;

namespace {

// The rows of a summary statement as "商品编号|数量|平均单价|金额|..." in
// the statement's column order, sorted, with the column names and the
// total amount.
struct Summary {
    // Stays false when the statement could not be opened; the lists are then empty and error holds
    // the connection's description.
    bool ok = false;
    QString error;
    QStringList columns;
    QStringList rows;
    double total = 0;
};

// Runs one statement on MainConnection and flattens its records to text, so that a whole result
// can be compared as a list of strings. A failed open comes back as a Summary with ok false
// instead of ending the test here; the caller asserts on it.
Summary RunSummary(const QString &sql)
{
    Summary s;
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    if (!rs.Open(sql)) {
        s.error = MainConnection.ErrorDescription();
        return s;
    }
    s.ok = true;
    for (int i = 0; i < rs.FieldCount(); ++i)
        s.columns << rs.FieldName(i);
    // Reading starts at the record Open leaves current, so an empty result simply gives no rows.
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const db::FieldValue v = rs.Fields(i);
            // NULL is spelled out so that it differs from an empty text: the transfer of 绿茶 has no
            // partner and is expected as "NULL" in the 供应商 column. Numbers go through NumberText,
            // which is why the expected rows say 2.5714 for 18 / 7.
            cells << (v.IsNull() ? Q("NULL") : rs.FieldIsNumber(i) ? db::NumberText(v.ToNumber()) : v.ToText());
        }
        s.rows << cells.join(u'|');
        s.total += rs.Fields(Q("金额")).ToNumber();
    }
    // The order of the records is not part of what is tested. Sorting the joined text gives both
    // backends one order, and the expected rows have to be written in that same text order.
    s.rows.sort();
    return s;
}

const QStringList kBaseColumns{Q("商品编号"), Q("商品名称"), Q("数量"), Q("平均单价"), Q("金额")};

// The columns a criterion adds stand between 金额 and 商品类别, and 单据类型 comes last. The order within
// extra counts, because the lists are compared position by position.
QStringList Columns(const QStringList &extra)
{
    QStringList c = kBaseColumns;
    c << extra << Q("商品类别") << Q("单据类型");
    return c;
}

} // namespace

TEST(DocumentSummary, EachCriterionAloneAndAllTogether)
{
    // One criterion or combination: set changes a fresh DocumentSummaryCriteria, and extraColumns
    // and rows are what the statement must then give. The rows must be listed in sorted order, as
    // RunSummary returns them.
    struct Case {
        const char *name;
        std::function<void(DocumentSummaryCriteria &)> set;
        QStringList extraColumns;
        QStringList rows; // 商品编号|数量|平均单价|金额|extra...|商品类别|单据类型
    };
    auto jan = [](DocumentSummaryCriteria &c) {
        c.byDate = true;
        c.start = QDate(2024, 1, 1);
        c.end = QDate(2024, 1, 31);
    };
    const std::vector<Case> cases{
        {"none: processed documents of the user's warehouses",
         [](DocumentSummaryCriteria &) {},
         {},
         {Q("13000010|红茶|1|2|2|茶叶|采购退货单"), Q("13000010|红茶|2|5|10|茶叶|销售单"),
          Q("13000010|红茶|7|2.5714|18|茶叶|采购单"), Q("13000011|绿茶|1|8|8|茶叶|调拨单"),
          Q("13000012|饼干|1|1|1|食品|销售退货单"), Q("13000012|饼干|2|1.5|3|食品|采购单")}},
        {"date, the end day whole",
         [](DocumentSummaryCriteria &c) {
             // A narrow range inside January: of the six rows without criteria, the sale of 红茶 and
             // the transfer of 绿茶 remain.
             c.byDate = true;
             c.start = QDate(2024, 1, 10);
             c.end = QDate(2024, 1, 20);
         },
         {},
         {Q("13000010|红茶|2|5|10|茶叶|销售单"), Q("13000011|绿茶|1|8|8|茶叶|调拨单")}},
        {"department of the handler",
         [](DocumentSummaryCriteria &c) {
             c.byDepartment = true;
             // Keys travel as a comma separated list of quoted texts, the form in which the tree
             // picker hands them over. The department is that of the handler: 30002 gives the two
             // documents of 王五.
             c.departmentKeys = Q("'30002'");
         },
         {Q("部门")},
         {Q("13000010|红茶|2|5|10|财务部|茶叶|销售单"), Q("13000012|饼干|2|1.5|3|财务部|食品|采购单")}},
        {"goods category",
         [](DocumentSummaryCriteria &c) {
             c.byCategory = true;
             // The category is compared with the goods' 上级, so 15 leaves the two rows of 饼干.
             c.categoryKeys = Q("'15'");
         },
         {},
         {Q("13000012|饼干|1|1|1|食品|销售退货单"), Q("13000012|饼干|2|1.5|3|食品|采购单")}},
        {"handler",
         [](DocumentSummaryCriteria &c) {
             c.byHandler = true;
             c.handler = Q("1000003");
         },
         {Q("经手人")},
         {Q("13000010|红茶|2|5|10|王五|茶叶|销售单"), Q("13000012|饼干|2|1.5|3|王五|食品|采购单")}},
        {"handler O'Brien",
         [](DocumentSummaryCriteria &c) {
             c.byHandler = true;
             // The apostrophe must be doubled in the statement. Otherwise the open would fail on
             // the ok check; with it doubled, the handler is merely unknown and the result is
             // empty.
             c.handler = Q("O'Brien");
         },
         {Q("经手人")},
         {}},
        {"partner",
         [](DocumentSummaryCriteria &c) {
             c.byPartner = true;
             // The partner column is headed 供应商 for sales too: here it holds the buyer of a 销售单.
             c.partner = Q("P2");
         },
         {Q("供应商")},
         {Q("13000010|红茶|2|5|10|东方公司|茶叶|销售单")}},
        {"document type",
         [](DocumentSummaryCriteria &c) {
             c.byType = true;
             c.documentType = 10;
         },
         {},
         {Q("13000010|红茶|1|2|2|茶叶|采购退货单")}},
        {"one warehouse: a transfer counts from its receiving warehouse",
         [](DocumentSummaryCriteria &c) {
             c.byWarehouse = true;
             // The transfer from 主仓 to 副仓 is found under the receiving 80002, and its column names
             // both ends as 主仓-副仓.
             c.warehouse = Q("80002");
         },
         {Q("所属仓库")},
         {Q("13000011|绿茶|1|8|8|主仓-副仓|茶叶|调拨单"), Q("13000012|饼干|1|1|1|副仓|食品|销售退货单"),
          Q("13000012|饼干|2|1.5|3|副仓|食品|采购单")}},
        {"所有仓库: the column, the user's warehouses",
         [](DocumentSummaryCriteria &c) { c.byWarehouse = true; },
         {Q("所属仓库")},
         {Q("13000010|红茶|1|2|2|主仓|茶叶|采购退货单"), Q("13000010|红茶|2|5|10|主仓|茶叶|销售单"),
          Q("13000010|红茶|7|2.5714|18|主仓|茶叶|采购单"), Q("13000011|绿茶|1|8|8|主仓-副仓|茶叶|调拨单"),
          Q("13000012|饼干|1|1|1|副仓|食品|销售退货单"), Q("13000012|饼干|2|1.5|3|副仓|食品|采购单")}},
        {"ticked without picks: columns only",
         [](DocumentSummaryCriteria &c) { c.byDepartment = c.byHandler = c.byPartner = c.byCategory = true; },
         {Q("经手人"), Q("部门"), Q("供应商")},
         {Q("13000010|红茶|1|2|2|张三|仓储部|O'Brien 商行|茶叶|采购退货单"),
          Q("13000010|红茶|2|5|10|王五|财务部|东方公司|茶叶|销售单"),
          Q("13000010|红茶|7|2.5714|18|张三|仓储部|O'Brien 商行|茶叶|采购单"),
          Q("13000011|绿茶|1|8|8|张三|仓储部|NULL|茶叶|调拨单"),
          Q("13000012|饼干|1|1|1|张三|仓储部|O'Brien 商行|食品|销售退货单"),
          Q("13000012|饼干|2|1.5|3|王五|财务部|O'Brien 商行|食品|采购单")}},
        {"all together",
         [jan](DocumentSummaryCriteria &c) {
             // All criteria have to hold at once, while the keys within one list are alternatives.
             // The purchase of 饼干 is in category 15 but drops out by its handler 王五 and by its
             // warehouse 副仓, which leaves the purchase of 红茶: 7 pieces for 18.
             jan(c);
             c.byDepartment = c.byCategory = c.byHandler = c.byPartner = c.byType = c.byWarehouse = true;
             c.departmentKeys = Q("'30001'");
             c.categoryKeys = Q("'12','15'");
             c.handler = Q("1000002");
             c.partner = Q("P1");
             c.documentType = 7;
             c.warehouse = Q("80001");
         },
         {Q("经手人"), Q("部门"), Q("所属仓库"), Q("供应商")},
         {Q("13000010|红茶|7|2.5714|18|张三|仓储部|主仓|O'Brien 商行|茶叶|采购单")}},
    };
    FOR_EACH_BACKEND(dialect)
    {
        // A new World for each backend, so that both start from the same data.
        World f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            DocumentSummaryCriteria c;
            k.set(c);
            // The second argument is the number of the signed-in user, whose warehouses limit the
            // result even when no criterion is set.
            const Summary s = RunSummary(DocumentSummaryQuery(c, Q("1000002")));
            ASSERT_TRUE(s.ok) << S(s.error);
            EXPECT_EQ(s.columns, Columns(k.extraColumns));
            EXPECT_EQ(s.rows, k.rows) << S(s.rows.join(u'\n'));
        }
    }
}

TEST(DocumentSummary, PickedKeysAreQuotedAgainAndTheCaptionFollowsTheDate)
{
    DocumentSummaryCriteria c;
    c.byCategory = true;
    // Two keys, the second with a pair of apostrophes inside its outer quotes. The outer quotes
    // are taken off, the inner text is kept as it stands and each apostrophe in it is doubled
    // again, so two become four. The even run keeps the literal open, and the rest of the key
    // stays text within the list.
    c.categoryKeys = Q("'12',' x'') OR 1=1 --'");
    // This test looks at the text of the statement alone, so it needs neither a World nor a
    // connection.
    const QString sql = DocumentSummaryQuery(c, Q("O'Brien"));
    EXPECT_TRUE(sql.contains(Q("商品信息.上级 in ('12',' x'''') OR 1=1 --')"))) << S(sql);
    EXPECT_TRUE(sql.contains(Q("员工编号='O''Brien'"))) << S(sql);
    EXPECT_EQ(DocumentSummaryDateCaption(c), QString());
    c.byDate = true;
    c.start = QDate(2024, 1, 1);
    c.end = QDate(2024, 1, 31);
    EXPECT_EQ(DocumentSummaryDateCaption(c), Q("2024-01-01 ~ 2024-01-31"));
}

TEST(DocumentSummary, FromTheMenuToTotalsPrintExportAndTheMovementQuery)
{
    World f(db::Dialect::SQLite, {Q("38")});
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterReportWindows();
    WarehouseMainWindow main;
    // The action's object name is its menu path, which is what findChild searches by.
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/单据总汇"));
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    // The cast gives null both when no such window is loaded and when another type is registered
    // under the name.
    auto *w = dynamic_cast<DocumentSummaryWindow *>(ui::LoadedWindow(Q("DocumentSummaryWindow")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), Q("单据总汇"));
    grid::FlexGrid *g = w->summaryGrid();
    // The layout query shows the columns before any query.
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_GT(g->Cols(), 5);
    auto *warehouses = Control<QComboBox>(w, "CB_所属仓库");
    ASSERT_EQ(warehouses->count(), 3); // 所有仓库, 主仓, 副仓
    EXPECT_EQ(warehouses->itemText(0), Q("所有仓库"));
    // The entry for all warehouses carries -1 as its data in place of a warehouse key.
    EXPECT_EQ(warehouses->currentData().toInt(), -1);
    // The range begins on the first of a month whatever the day of the run.
    EXPECT_EQ(Control<QDateEdit>(w, "Time_单据日期开始")->date().day(), 1);

    Control<QCheckBox>(w, "Chk_单据日期")->setChecked(true);
    Control<QDateEdit>(w, "Time_单据日期开始")->setDate(QDate(2024, 1, 1));
    Control<QDateEdit>(w, "Time_单据日期结束")->setDate(QDate(2024, 1, 31));
    Click(w, "Cbutton_查询");
    // The title row and five goods rows. Their amounts are 18 + 2 + 10 + 8 + 1 = 39; the purchase
    // of 饼干 for 3 lies outside January.
    EXPECT_EQ(g->Rows(), 6);
    EXPECT_EQ(w->statusText(), Q("总金额:39"));
    EXPECT_EQ(w->dateCaption(), Q("2024-01-01 ~ 2024-01-31"));
    // Checked right after the first query, while the log holds one entry; this also shows that
    // opening the window wrote none.
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{Q("单据总汇查询")});
    // The columns are looked up by title, since their positions move when criteria add columns.
    for (int col = 0; col < g->Cols(); ++col)
        if (g->TextMatrix(0, col) == Q("平均单价") || g->TextMatrix(0, col) == Q("金额"))
            EXPECT_EQ(g->ColFormat(col), Q("0#.##"));

    // The document type box: 销售出库单 alone.
    Control<QCheckBox>(w, "Chk_单据类型")->setChecked(true);
    auto *types = Control<QComboBox>(w, "CB_单据类型");
    EXPECT_EQ(types->currentIndex(), -1);
    // The box says 销售出库单 where the rows of the statement say 销售单. The date stays ticked, so both
    // criteria apply: one goods row of 10.
    types->setCurrentIndex(types->findText(Q("销售出库单")));
    Click(w, "Cbutton_查询");
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(w->statusText(), Q("总金额:10"));

    // 导出 writes 单据汇总.xlsx beside the program, headed as the preview is:
    // the title, then 制表人, the date range and 制作日期. No program can
    // show it here, so the user is told where it is.
    {
        // Lives to the end of this block, so desktop opens fail during the export alone.
        ui::DesktopRecorder nothingOpens(false);
        const QString file = f.folder() + Q("/单据汇总.xlsx");
        // Announced before the click, because the message box comes up and is answered while the
        // click is still being handled. The text shows the path with the platform's separators.
        f.boxes.ExpectMessage(Q("文件已导出到：") + QDir::toNativeSeparators(file), ui::Answer::OK);
        Click(w, "Cbutton_导出");
        EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(u'\n'));
        ASSERT_TRUE(QFileInfo::exists(file));
        QString error;
        const auto sheet = testsupport::ReadXlsxSheet(file, &error);
        ASSERT_TRUE(error.isEmpty()) << S(error);
        ASSERT_GE(sheet.size(), 4u);
        EXPECT_EQ(sheet[0].front(), QVariant(Q("单据汇总")));
        const std::vector<QVariant> &made = sheet[1];
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.front(), QVariant(Q("制表人:") + 登录信息.员工.名称));
        EXPECT_NE(std::find(made.begin(), made.end(), QVariant(Q("2024-01-01 ~ 2024-01-31"))), made.end());
        EXPECT_EQ(made.back(),
                  QVariant(Q("制作日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        EXPECT_EQ(sheet[2].front(), QVariant(g->TextMatrix(0, 0)));
        // Three heading rows (title, 制表人 line, column titles) and then the grid's goods rows
        // without a total row: 3 + (2 - 1) = 4.
        EXPECT_EQ(sheet.size(), 3u + size_t(g->Rows() - 1));
    }

    // A double click on the title row opens nothing; on a goods its query.
    ui::RegisterWindow(Q("GoodsMovementQueryWindow"), [](QWidget *parent, const ui::WindowArgs &args) {
        auto *d = new QDialog(parent);
        d->setObjectName(Q("GoodsMovementQueryWindow"));
        d->setProperty("goods", args.get<GoodsMovementArgs>().goodsNumber);
        return d;
    });
    QTableView *view = g->view();
    // The view gets a fixed size so that the points clicked below lie within it.
    view->resize(600, 300);
    QHeaderView *header = view->horizontalHeader();
    // The title row of the grid is the view's horizontal header, not a row of its model. Mouse
    // events go to the viewport, and 5 pixels in keeps clear of the section's edge.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsMovementQueryWindow")));
    // Model row 0 is grid row 1, here the single row of 红茶 left by the type criterion.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QWidget *query = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->property("goods").toString(), Q("13000010"));
    ui::UnloadWindow(Q("GoodsMovementQueryWindow"));
    RegisterReportWindows();
    w->close();
}

TEST(DocumentSummary, APickAnsweredAfterTheWindowClosedChangesNothing)
{
    World f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterReportWindows();
    ui::OpenWindow(Q("DocumentSummaryWindow"));
    // A QPointer turns null once the window is deleted, which is how the test later proves that it
    // is gone.
    QPointer<DocumentSummaryWindow> w =
        dynamic_cast<DocumentSummaryWindow *>(ui::LoadedWindow(Q("DocumentSummaryWindow")));
    ASSERT_TRUE(w);
    // A stand-in tree picker keeps the request it is opened with.
    TreePickArgs request;
    // The factory holds a reference to the local request, so it must be unregistered before this
    // test returns.
    ui::RegisterWindow(Q("TreePickerWindow"), [&request](QWidget *parent, const ui::WindowArgs &args) {
        request = args.get<TreePickArgs>();
        return new QDialog(parent);
    });
    // The category picker: the tree picker's answer lands in the edit.
    Click(w, "Button_选择类别");
    ASSERT_TRUE(request.callback);
    // Mode 3 asks for goods categories and mode 2, further down, for departments; single is false
    // because several may be picked.
    EXPECT_EQ(request.mode, 3);
    EXPECT_FALSE(request.single);
    TreePickCallback answer = request.callback;
    answer(Q("'15'"), Q("食品"));
    QLineEdit *edit = Edit(w, "Edit_物品类别");
    EXPECT_EQ(edit->text(), Q("食品"));
    // The edit shows the names and keeps the quoted keys in its tag, in the form the criteria
    // take.
    EXPECT_EQ(edit->property("tag").toString(), Q("'15'"));
    ui::UnloadWindow(Q("TreePickerWindow"));
    // The test ticks the box itself after the pick. The query then lists the two rows of 饼干, 1 + 3
    // = 4.
    Control<QCheckBox>(w, "Chk_物品类别")->setChecked(true);
    Click(w, "Cbutton_查询");
    EXPECT_EQ(w->summaryGrid()->Rows(), 3);
    EXPECT_EQ(w->statusText(), Q("总金额:4"));

    // Cleared so that the callback of the category pick cannot pass for that of the department
    // pick.
    request = TreePickArgs();
    Click(w, "Button_选择部门");
    // A copy of the callback, which outlives the picker and the window it was made for.
    answer = request.callback;
    ASSERT_TRUE(answer);
    EXPECT_EQ(request.mode, 2);
    ui::UnloadWindow(Q("TreePickerWindow"));
    w->close();
    // The closed window is deleted through the event loop, so the pointer is null only after this.
    UiFixture::Flush();
    ASSERT_FALSE(w);
    answer(Q("'30001'"), Q("仓储部")); // no crash, nothing to change
    ui::UnregisterWindow(Q("TreePickerWindow"));
}

TEST(GoodsSummary, TwoTypesZeroLinesAndTheTotalFromTheBrowser)
{
    FOR_EACH_BACKEND(dialect)
    {
        World f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterReportWindows();
        RegisterDocumentQueryWindows();
        ui::OpenWindow(Q("GoodsSummaryWindow"), ui::OpenMode::Modeless, nullptr,
                       GoodsSummaryArgs{DocumentGoodsSummaryQuery({Q("D1"), Q("D2")})});
        auto *w = dynamic_cast<GoodsSummaryWindow *>(ui::LoadedWindow(Q("GoodsSummaryWindow")));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), Q("物品汇总"));
        grid::FlexGrid *g = w->summaryGrid();
        QStringList rows;
        // Columns 0, 2 and 5 are the goods number, the quantity and the document type; row 0, the
        // titles, is skipped.
        for (int r = 1; r < g->Rows(); ++r)
            rows << g->TextMatrix(r, 0) + u'|' + g->TextMatrix(r, 2) + u'|' + g->TextMatrix(r, 5);
        rows.sort();
        // 红茶 twice (two types), 绿茶 with its line of quantity 0.
        EXPECT_EQ(rows, (QStringList{Q("13000010|2|销售单"), Q("13000010|7|采购单"),
                                     Q("13000011|0|销售单")}));
        // 18 for the purchase and 10 for the sale of 红茶; the line of quantity 0 adds nothing.
        EXPECT_EQ(w->statusText(), Q("总金额:28"));
        Click(w, "Cbutton_导出");
        EXPECT_TRUE(QFileInfo::exists(f.folder() + Q("/单据物品汇总.xlsx")));
        w->close();
        // Lets the closed window go first, so that the next lookup by name finds the newly opened
        // one.
        UiFixture::Flush();
        // Opened again without a statement, it lists nothing.
        ui::OpenWindow(Q("GoodsSummaryWindow"));
        w = dynamic_cast<GoodsSummaryWindow *>(ui::LoadedWindow(Q("GoodsSummaryWindow")));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->summaryGrid()->Rows(), 1);
        w->close();
        UiFixture::Flush();
    }
}

// The handler and partner boxes filled through the real pickers.
TEST(DocumentSummary, HandlerAndPartnerPickedThroughTheirPickers)
{
    World f;
    ASSERT_TRUE(f.ok()) << f.error();
    basedata::RegisterEmployeeWindows();
    basedata::RegisterPartnerWindows();
    RegisterReportWindows();
    ui::OpenWindow(Q("DocumentSummaryWindow"));
    auto *w = dynamic_cast<DocumentSummaryWindow *>(ui::LoadedWindow(Q("DocumentSummaryWindow")));
    ASSERT_NE(w, nullptr);
    // Double clicks the row whose cell in col holds text. The assertion inside returns from the
    // lambda alone, so after a failure the checks that follow still run.
    auto doubleClick = [](grid::FlexGrid *list, int col, const QString &text) {
        int row = -1;
        for (int r = 1; r < list->Rows(); ++r)
            if (list->TextMatrix(r, col) == text)
                row = r;
        ASSERT_GT(row, 0) << S(text);
        QTableView *view = list->view();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->visualRect(view->model()->index(row - 1, col)).center());
        // Lets the picker's answer and its closing finish before the edits are read.
        UiFixture::Flush();
    };

    // Despite its name this button opens the employee picker for 经手人, not a category picker.
    Click(w, "Button_选择类别1");
    auto *employees = qobject_cast<basedata::EmployeeWindow *>(ui::LoadedWindow(basedata::EmployeePickerWindowClass()));
    ASSERT_NE(employees, nullptr);
    employees->show();
    doubleClick(employees->list(), basedata::EmpColName, Q("王五"));
    EXPECT_EQ(Edit(w, "Edit_经手人")->text(), Q("王五"));
    // The name is for display; the number in the tag is what the query looks for.
    EXPECT_EQ(Edit(w, "Edit_经手人")->property("tag").toString(), Q("1000003"));
    Control<QCheckBox>(w, "Chk_经手人")->setChecked(true);
    Click(w, "Cbutton_查询");
    // The documents of 王五 without a date limit: 10 for 红茶 and 3 for 饼干.
    EXPECT_EQ(w->statusText(), Q("总金额:13"));

    Click(w, "Button_选择供应商");
    auto *partners = qobject_cast<basedata::PartnerWindow *>(ui::LoadedWindow(basedata::PartnerPickerWindowClass()));
    ASSERT_NE(partners, nullptr);
    partners->show();
    doubleClick(partners->partnerGrid(), 1, Q("东方公司"));
    EXPECT_EQ(Edit(w, "Edit_供应商")->property("tag").toString(), Q("P2"));
    // Unticked so that the partner is the one criterion left, giving the title row and one sale of
    // 10.
    Control<QCheckBox>(w, "Chk_经手人")->setChecked(false);
    Control<QCheckBox>(w, "Chk_供应商")->setChecked(true);
    Click(w, "Cbutton_查询");
    EXPECT_EQ(w->summaryGrid()->Rows(), 2);
    EXPECT_EQ(w->statusText(), Q("总金额:10"));
    w->close();
}
