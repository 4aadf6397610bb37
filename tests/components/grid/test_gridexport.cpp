// Grid print and export through the report engine: which columns and rows
// reach the report, the header, widths, and the spreadsheet file.

#include "components/grid/flexgrid.h"
#include "components/report/gridreport.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "services/loginrecord.h"
#include "tests/components/report/xlsxreader.h"
#include "tests/support/testdb.h"
#include "widgets/gridsetup.h"

#include "components/db/recordset.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a preview shows, caught instead of a window.
struct CaughtPreview {
    int count = 0;
    bool modal = false;
    report::ReportModel model;
    QStringList fields;
    std::vector<QStringList> records;
    std::vector<report::LaidOutPage> pages;
};

class PreviewTrap {
public:
    PreviewTrap()
    {
        m_previous = report::SetPreviewHook([this](report::Report &r, bool modal) {
            ++caught.count;
            caught.modal = modal;
            caught.model = r.Model();
            const report::ReportRecordset &rs = r.DetailGrid().Recordset();
            caught.fields.clear();
            for (int i = 0; i < rs.FieldCount(); ++i)
                caught.fields << rs.FieldName(i);
            caught.records = rs.Records();
            caught.pages = r.Pages();
        });
    }
    ~PreviewTrap() { report::SetPreviewHook(std::move(m_previous)); }
    CaughtPreview caught;

private:
    report::PreviewHook m_previous;
};

// A program folder of its own while it lives.
class ProgramFolder {
public:
    ProgramFolder() : m_old(qgetenv("VEDARUD_HOME")), m_had(qEnvironmentVariableIsSet("VEDARUD_HOME"))
    {
        qputenv("VEDARUD_HOME", m_dir.path().toLocal8Bit());
    }
    ~ProgramFolder()
    {
        if (m_had)
            qputenv("VEDARUD_HOME", m_old);
        else
            qunsetenv("VEDARUD_HOME");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_had;
};

// 行号 (fixed) | 编号 | 隐藏 (hidden) | 数量 | 单价 | 数量 (a repeated title)
void FillGoodsGrid(grid::FlexGrid &g)
{
    g.FormatString(QStringLiteral("行号|编号|隐藏|数量|单价|数量"));
    g.FixedCols(1);
    g.ColHidden(2, true);
    g.ColWidth(4, 1500);
    g.ColFormat(4, QStringLiteral("0#.##"));
    g.AddItem(QStringLiteral("1\tA01\tx\t3\t12.345\t7"));
    g.AddItem(QStringLiteral("2\tA02\tx\t4\t2\t8"));
    g.AddItem(QStringLiteral("3\tA03\tx\t5\t0.5\t9"));
    g.AddItem(QStringLiteral("4\tA04\tx\t6\t1\t10"));
}

QStringList ColumnTitles(const report::ReportModel &m)
{
    QStringList titles;
    for (const auto &c : m.grid.columns)
        titles << c.title + QLatin1Char('=') + c.field;
    return titles;
}

QStringList Texts(const report::LaidOutPage &page)
{
    QStringList texts;
    for (const auto &item : page.items) {
        if (item.kind == report::PageItem::Kind::Text)
            texts << item.text;
    }
    return texts;
}

} // namespace

TEST(ExportGridReport, VisibleColumnsRowsAndRepeatedTitles)
{
    PreviewTrap trap;
    grid::FlexGrid g;
    FillGoodsGrid(g);
    g.RowHidden(2, true); // a line marked deleted
    ExportGridReport(g, QStringLiteral("入库单"), QString(), false, true);
    const CaughtPreview &p = trap.caught;
    ASSERT_EQ(p.count, 1);
    EXPECT_TRUE(p.modal);
    EXPECT_EQ(p.fields, QStringList({"编号", "数量", "单价", "数量#2"}));
    EXPECT_EQ(ColumnTitles(p.model), QStringList({"编号=编号", "数量=数量", "单价=单价", "数量=数量#2"}));
    ASSERT_EQ(p.records.size(), 3u);
    EXPECT_EQ(p.records[0], QStringList({"A01", "3", "12.35", "7"})); // shown as formatted
    EXPECT_EQ(p.records[1], QStringList({"A03", "5", "0.5", "9"}));
    EXPECT_EQ(p.records[2], QStringList({"A04", "6", "1", "10"}));
    EXPECT_EQ(g.TextMatrix(1, 4), QStringLiteral("12.345"));

    ASSERT_EQ(p.model.grid.columns.size(), 4u);
    const report::ColumnModel &price = p.model.grid.columns[2];
    EXPECT_NEAR(price.width, 2.6458, 0.0001); // ColWidth 1500 twips = 100 px
    EXPECT_EQ(price.titleCell.align, 34);
    EXPECT_EQ(price.titleCell.backColor, 12632256);
    EXPECT_EQ(price.contentCell.align, 34);
    EXPECT_TRUE(price.contentCell.canGrow);
    EXPECT_TRUE(price.contentCell.canShrink);
    EXPECT_EQ(p.model.grid.borderStyles, 7);
    EXPECT_EQ(p.model.grid.font.size, 10.0);
    EXPECT_EQ(p.model.grid.titleRepeat, 2);
    EXPECT_EQ(p.model.grid.printAdaptMethod, 3);
    EXPECT_TRUE(p.model.grid.printAdaptFitText);
    EXPECT_EQ(p.model.page.orientation, 1);
    EXPECT_EQ(p.model.title, QStringLiteral("入库单"));
}

// A grid whose last column stretches over a wide window prints that column
// at its own width, not across the page: the others keep readable widths.
TEST(ExportGridReport, TheStretchedLastColumnPrintsAtItsOwnWidth)
{
    PreviewTrap trap;
    grid::FlexGrid g;
    FillGoodsGrid(g);
    g.ColWidth(5, 900); // 60 px
    g.ExtendLastCol(true);
    g.resize(1600, 300);
    g.show();
    ASSERT_GT(g.ColWidth(5), 900 * 5); // stretched on the screen
    EXPECT_EQ(g.NaturalColWidth(5), 900);
    EXPECT_EQ(g.NaturalColWidth(4), g.ColWidth(4));
    ExportGridReport(g, QStringLiteral("入库单"), QString(), false, true);
    ASSERT_EQ(trap.caught.model.grid.columns.size(), 4u);
    EXPECT_NEAR(trap.caught.model.grid.columns[3].width, 1.5875, 0.0001); // 60 px
    EXPECT_NEAR(trap.caught.model.grid.columns[2].width, 2.6458, 0.0001); // 100 px, as before
}

TEST(ExportGridReport, SelectedRowsOnlyAndOnlyFixedColumns)
{
    PreviewTrap trap;
    grid::FlexGrid g;
    FillGoodsGrid(g);
    g.SelectionMode(grid::SelectionListBox);
    auto *sm = g.view()->selectionModel();
    sm->select(g.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sm->select(g.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ExportGridReport(g, QStringLiteral("选中"), QString(), true, true);
    ASSERT_EQ(trap.caught.records.size(), 2u);
    EXPECT_EQ(trap.caught.records[0].first(), QStringLiteral("A02"));
    EXPECT_EQ(trap.caught.records[1].first(), QStringLiteral("A04"));

    grid::FlexGrid fixedOnly;
    fixedOnly.FormatString(QStringLiteral("行号|编号"));
    fixedOnly.FixedCols(2);
    fixedOnly.AddItem(QStringLiteral("1\tA01"));
    ExportGridReport(fixedOnly, QStringLiteral("只有固定列"), QString(), false, true);
    EXPECT_EQ(trap.caught.count, 2);
    EXPECT_TRUE(trap.caught.fields.isEmpty());
    EXPECT_TRUE(trap.caught.model.grid.columns.empty());
    EXPECT_EQ(trap.caught.model.reportHeader.boxes.size(), 4u);
    ASSERT_FALSE(trap.caught.pages.empty());
    EXPECT_TRUE(Texts(trap.caught.pages[0]).contains(QStringLiteral("只有固定列")));
}

TEST(ExportGridReport, HeaderBoxes)
{
    PreviewTrap trap;
    const LoginRecord saved = 登录信息;
    登录信息.员工.名称 = QStringLiteral("张三");
    grid::FlexGrid g;
    FillGoodsGrid(g);
    ExportGridReport(g, QStringLiteral("固定资产表"), QStringLiteral("办公室"), false, true);
    登录信息 = saved;

    const report::BandModel &h = trap.caught.model.reportHeader;
    EXPECT_DOUBLE_EQ(h.height, 1.59);
    EXPECT_TRUE(h.repeatOnPage);
    const QString today = QStringLiteral("制作日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const struct {
        const char *text;
        bool centred;
        double left, top, width, height, size;
        bool bold;
        int align;
    } expected[] = {
        {"固定资产表", true, 0, 0, 5.0, 1.2, 18, true, 34},
        {"制表人:张三", false, 0, 1.01, 5.0, 0.61, 10, false, 1},
        {"办公室", true, 0, 1.01, 5.0, 0.61, 10, false, 34},
        {nullptr, false, 12.41, 1.01, 3.6, 0.61, 10, false, 1},
    };
    ASSERT_EQ(h.boxes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const report::BoxModel &b = h.boxes[i];
        const auto &e = expected[i];
        EXPECT_EQ(b.kind, report::BoxKind::Static);
        EXPECT_EQ(b.text, e.text ? QString::fromUtf8(e.text) : today);
        EXPECT_EQ(b.centred, e.centred);
        if (!e.centred)
            EXPECT_DOUBLE_EQ(b.left, e.left);
        EXPECT_DOUBLE_EQ(b.top, e.top);
        EXPECT_DOUBLE_EQ(b.width, e.width);
        EXPECT_DOUBLE_EQ(b.height, e.height);
        EXPECT_DOUBLE_EQ(b.font.size, e.size);
        EXPECT_EQ(b.font.bold, e.bold);
        EXPECT_EQ(b.align, e.align);
    }
    // Page 1 shows the header and the rows.
    ASSERT_FALSE(trap.caught.pages.empty());
    const QStringList page = Texts(trap.caught.pages[0]);
    for (const QString &text : {QStringLiteral("固定资产表"), QStringLiteral("制表人:张三"), today,
                                QStringLiteral("A04"), QStringLiteral("12.35")})
        EXPECT_TRUE(page.contains(text)) << text.toStdString();
}

// The sheet heads its rows as the preview and the PDF head their pages: the
// title, then 制表人, the header text (a date range) and 制作日期 on one line,
// left, middle and right; then the column titles and the rows. The file is
// handed to the desktop.
TEST(ExportGridReport, SpreadsheetBesideTheProgram)
{
    ProgramFolder folder;
    const LoginRecord saved = 登录信息;
    登录信息.员工.名称 = QStringLiteral("张三");
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    ui::DesktopRecorder opened;
    grid::FlexGrid g;
    FillGoodsGrid(g);
    g.RowHidden(3, true);
    ExportGridReport(g, QStringLiteral("固定资产表"), QStringLiteral("2024-01-01至2024-01-31"));
    登录信息 = saved;
    const QString file = folder.path() + QStringLiteral("/固定资产表.xlsx");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(opened.Opened(), QStringList{file});
    QString error;
    const auto sheet = testsupport::ReadXlsxSheet(file, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList rows;
    for (const auto &row : sheet) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << v.toString();
        rows << cells.join(QLatin1Char(','));
    }
    ASSERT_EQ(sheet.size(), 6u) << rows.join(u'|').toStdString(); // two heading lines, titles and three rows
    const QString made = QStringLiteral("制作日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(rows, QStringList({QStringLiteral("固定资产表"),
                                 QStringLiteral("制表人:张三,2024-01-01至2024-01-31,,") + made, "编号,数量,单价,数量",
                                 "A01,3,12.35,7", "A02,4,2,8", "A04,6,1,10"}));
    // A heading without a header text keeps 制表人 left and 制作日期 right.
    ExportGridReport(g, QStringLiteral("无副标题"));
    const auto plain = testsupport::ReadXlsxSheet(folder.path() + QStringLiteral("/无副标题.xlsx"));
    ASSERT_GE(plain.size(), 3u);
    ASSERT_EQ(plain[1].size(), 4u);
    EXPECT_FALSE(plain[1][1].isValid());
    EXPECT_EQ(plain[1][3], QVariant(made));
    EXPECT_EQ(plain[2].front(), QVariant(QStringLiteral("编号")));

    // Names that are no plain file names.
    ExportGridReport(g, QStringLiteral("a/b"));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/a_b.xlsx")));
    ExportGridReport(g, QString());
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/_.xlsx")));
    EXPECT_EQ(GridExportFileName(QStringLiteral("x\\y")), folder.path() + QStringLiteral("/x_y.xlsx"));
    EXPECT_TRUE(boxes.Messages().empty());
}

// Without a program to show it, the export tells where the file was written.
TEST(ExportGridReport, AFileNoProgramShowsIsNamed)
{
    ProgramFolder folder;
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    ui::DesktopRecorder opened(false); // nothing could be started
    grid::FlexGrid g;
    FillGoodsGrid(g);
    const QString file = folder.path() + QStringLiteral("/固定资产表.xlsx");
    boxes.ExpectMessage(QStringLiteral("文件已导出到：") + QDir::toNativeSeparators(file), ui::Answer::OK);
    ExportGridReport(g, QStringLiteral("固定资产表"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(u'\n').toStdString();
    EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);
    EXPECT_TRUE(QFile::exists(file));
    // A preview writes nothing and says nothing.
    PreviewTrap trap;
    ExportGridReport(g, QStringLiteral("预览"), QString(), false, true);
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST(ExportGridReport, FailedWriteShowsTheEnginesMessage)
{
    ProgramFolder folder;
    QDir(folder.path()).mkdir(QStringLiteral("占用.xlsx")); // a folder where the file should go
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    grid::FlexGrid g;
    FillGoodsGrid(g);
    ExportGridReport(g, QStringLiteral("占用"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.LastMessageText().contains(folder.path() + QStringLiteral("/占用.xlsx")))
        << boxes.LastMessageText().toStdString();
}

// Numbers reach the spreadsheet as numbers that can be summed: columns bound
// to number fields, and unbound columns with a number format. Codes stay
// text with their leading zeros, an empty amount stays empty, Chinese stays.
TEST(ExportGridReport, NumberColumnsAreNumberCells)
{
    ProgramFolder folder;
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    ui::DesktopRecorder opened;
    // (A test database has a program folder of its own.)
    const auto sheetOf = [](grid::FlexGrid &g, const QString &title) {
        ExportGridReport(g, title);
        QString error;
        const auto sheet = testsupport::ReadXlsxSheet(GridExportFileName(title), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return sheet;
    };
    // 编号 | 名称 | 数量 | 单价 | 金额 (empty): the row after the two
    // heading lines and the titles.
    const auto check = [](const std::vector<std::vector<QVariant>> &sheet, const QVariant &quantity) {
        ASSERT_GE(sheet.size(), 4u);
        const std::vector<QVariant> &row = sheet[3];
        ASSERT_GE(row.size(), 4u);
        EXPECT_EQ(row[0].typeId(), QMetaType::QString);
        EXPECT_EQ(row[0].toString(), QStringLiteral("0012"));
        EXPECT_EQ(row[1], QVariant(QStringLiteral("签字笔")));
        EXPECT_EQ(row[2], quantity);
        EXPECT_EQ(row[3].typeId(), QMetaType::Double);
        EXPECT_EQ(row[3].toDouble(), 2.5);
        EXPECT_FALSE(row.size() > 4 && row[4].isValid()) << "an empty amount stays empty";
    };

    // Unbound (an entry grid): the "0#.##" columns are numbers; a column
    // without a number format stays text.
    {
        grid::FlexGrid g;
        g.FormatString(QStringLiteral("行号|编号|名称|数量|单价|金额"));
        g.FixedCols(1);
        g.ColFormat(4, QStringLiteral("0#.##"));
        g.ColFormat(5, QStringLiteral("0#.##"));
        g.AddItem(QStringLiteral("1\t0012\t签字笔\t3\t2.5\t"));
        check(sheetOf(g, QStringLiteral("unbound")), QVariant(QStringLiteral("3")));
    }
    // Bound: the field types decide, on both backends.
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        db::Connection &c = t.connection();
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 明细 (编号 TEXT, 名称 TEXT, 数量 NUMERIC(19,4), "
                                             "单价 NUMERIC(19,4), 金额 NUMERIC(19,4))")));
        ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO 明细 VALUES ('0012', '签字笔', 3, 2.5, NULL)")));
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 名称, 数量, 单价, 金额 FROM 明细"), &c));
        EXPECT_FALSE(rs.FieldIsNumber(0));
        EXPECT_TRUE(rs.FieldIsNumber(2));
        grid::FlexGrid g;
        g.DataSource(rs);
        check(sheetOf(g, QStringLiteral("bound")), QVariant(3.0));
    }
    EXPECT_TRUE(boxes.Messages().empty());
}
