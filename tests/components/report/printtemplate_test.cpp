// Printing a document on "XT.grf" / "cg.grf" from its line grid.

#include "components/report/render.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "documents/printtemplate.h"
#include "tests/components/report/reporttesthelpers.h"
#include "tests/components/report/xlsxreader.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::PageTexts;
using testsupport::TableGrid;

namespace {

// A document grid as the entry windows have it: a fixed row-number column,
// the goods columns, a batch column the templates do not print.
TableGrid DocumentGrid()
{
    // Grid row 0 holds the titles, so the three lines are rows 1 to 3, and the last argument makes
    // column 0 (行号) the fixed one. Tests below address this layout by number, with column 1 as 编号
    // and row 2 as 平垫圈, so reordering anything here means changing them too.
    return TableGrid({QStringLiteral("行号"), QStringLiteral("编号"), QStringLiteral("名称"),
                      QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("数量"),
                      QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("发票号"),
                      QStringLiteral("摘要")},
                     {{QStringLiteral("1"), QStringLiteral("1300000101"), QStringLiteral("六角螺栓"),
                       QStringLiteral("M8×40"), QStringLiteral("个"), QStringLiteral("100"),
                       QStringLiteral("0.35"), QStringLiteral("35"), QStringLiteral("FP001"),
                       QStringLiteral("镀锌")},
                      {QStringLiteral("2"), QStringLiteral("1300000102"), QStringLiteral("平垫圈"),
                       QStringLiteral("Φ8"), QStringLiteral("个"), QStringLiteral("200"),
                       QStringLiteral("0.05"), QStringLiteral("10"), QString(), QString()},
                      {QStringLiteral("3"), QStringLiteral("1300000203"),
                       QStringLiteral("不锈钢内六角圆柱头螺钉（带弹垫）"), QStringLiteral("M6×25"),
                       QStringLiteral("盒"), QStringLiteral("3"), QStringLiteral("48.5"),
                       QStringLiteral("145.5"), QString(), QStringLiteral("急用，先到先用")}},
                     1);
}

QStringList Field(const QString &name)
{
    // Reads the shared report, which stays filled after a print or a Generate, so the values are
    // those of the latest run. They come back in record order, with an empty string where a record
    // got no value.
    report::ReportRecordset &rs =
        report::SharedGridReport().report->DetailGrid().Recordset();
    QStringList values;
    const int f = rs.FieldIndex(name);
    for (int i = 0; i < rs.RecordCount(); ++i)
        values.append(rs.Value(i, f));
    return values;
}

} // namespace

// Loads from the build's template directory into a fresh report, without a program folder or a
// print, so a failure here points at the templates or their loading. EXPECT lets the loop try both
// files.
TEST(PrintDocumentTemplate, TheTemplatesFromTheBuildLieBesideTheProgram)
{
    for (const char *name : {"cg.grf", "XT.grf"}) {
        report::Report r;
        EXPECT_TRUE(r.LoadFromFile(QStringLiteral(VEDARUD_TEMPLATE_DIR "/") + QLatin1String(name)))
            << name << ": " << r.LoadFailure().toStdString();
    }
}

TEST(PrintDocumentTemplate, HeaderTextsAndLinesOnBothTemplates)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char *file;
        std::optional<QString> title;
        std::optional<QString> partner;
        QString expectTitle;
        QString expectPartner;
    };
    const Case cases[] = {
        {"XT.grf", QStringLiteral("销售退货单"), QStringLiteral("华东五金商行"),
         QStringLiteral("销售退货单"), QStringLiteral("退货方:华东五金商行")},
        {"cg.grf", QStringLiteral("收　货　单"), QStringLiteral("O'Brien 机电"),
         QStringLiteral("收　货　单"), QStringLiteral("供应商:O'Brien 机电")},
        // Texts not given keep the template's values.
        {"cg.grf", std::nullopt, std::nullopt, QStringLiteral("收　货　单"),
         QStringLiteral("供应商:")},
        {"XT.grf", std::nullopt, QStringLiteral("个人"), QStringLiteral("销售退货单"),
         QStringLiteral("退货方:个人")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const TableGrid grid = DocumentGrid();
        DocumentTemplateTexts texts;
        texts.title = c.title;
        texts.parameter2 = QStringLiteral("XT2406150001");
        texts.parameter3 = QStringLiteral("2024-06-15");
        texts.parameter4 = c.partner;
        texts.parameter5 = QStringLiteral("东方机械有限公司");
        testsupport::PreviewCatcher previews;
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        // The path is joined with backslashes here, unlike templatePath, which uses forward
        // slashes; the print has to find the file in this form too.
        ASSERT_TRUE(PrintDocumentTemplate(
            grid, folder.path() + QStringLiteral("\\Reports\\") + QLatin1String(c.file), texts, true));
        ASSERT_EQ(previews.count, 1);
        EXPECT_TRUE(previews.lastModal);
        ASSERT_EQ(previews.pages.size(), 1u);
        const report::LaidOutPage &page = previews.pages.front();
        // Texts are compared in the order of the page's items. 单号: and 日期: are labels in front of
        // parameter2 and parameter3, while parameter5 prints bare.
        EXPECT_EQ(PageTexts(page, QStringLiteral("reportHeader")),
                  QStringList({c.expectTitle, QStringLiteral("单号:XT2406150001"),
                               QStringLiteral("日期:2024-06-15"), c.expectPartner,
                               QStringLiteral("东方机械有限公司")}));
        // Eight of the ten grid columns are left: 行号 is fixed and 发票号 has no place on either
        // template.
        EXPECT_EQ(PageTexts(page, QStringLiteral("title")),
                  QStringList({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"),
                               QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价"),
                               QStringLiteral("金额"), QStringLiteral("摘要")}));
        // Three lines, each with its own texts; the batch number is no field of the template.
        EXPECT_EQ(Field(QStringLiteral("名称")),
                  QStringList({QStringLiteral("六角螺栓"), QStringLiteral("平垫圈"),
                               QStringLiteral("不锈钢内六角圆柱头螺钉（带弹垫）")}));
        EXPECT_EQ(Field(QStringLiteral("金额")),
                  QStringList({QStringLiteral("35"), QStringLiteral("10"), QStringLiteral("145.5")}));
        const QStringList lines = PageTexts(page, QStringLiteral("detail"));
        // 3 lines times 8 printed columns. The empty 摘要 of the second line still makes a text
        // item, so it counts.
        EXPECT_EQ(lines.size(), 24);
        EXPECT_TRUE(lines.contains(QStringLiteral("急用，先到先用")));
        EXPECT_FALSE(lines.contains(QStringLiteral("FP001")));
        // grid is a local of this loop pass, so a pointer kept in the shared report would dangle
        // after it.
        EXPECT_EQ(report::SharedGridReport().grid, nullptr); // released after the print

        // With the variable set, the page is also saved as a picture, the value starting the file
        // name: out gives out-XT.grf.png. Cases on the same template share that name, so the later
        // one overwrites the earlier.
        if (qEnvironmentVariableIsSet("VEDARUD_REPORT_PNG"))
            report::RenderPageImage(page, 110).save(qEnvironmentVariable("VEDARUD_REPORT_PNG")
                                                    + QLatin1Char('-') + QLatin1String(c.file)
                                                    + QStringLiteral(".png"));
    }
}

// Hiding works on what is sent, not on the template: the field stays, the three records stay, and
// just the values of the hidden column are missing.
TEST(PrintDocumentTemplate, AHiddenColumnIsNotSentEvenWhenTheTemplateHasItsField)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    TableGrid grid = DocumentGrid();
    grid.hiddenCols = {1}; // 编号, as the outbound approval windows hide it
    testsupport::PreviewCatcher previews;
    ASSERT_TRUE(PrintDocumentTemplate(grid, folder.templatePath(QStringLiteral("XT.grf")), {}, true));
    EXPECT_EQ(Field(QStringLiteral("编号")), QStringList({QString(), QString(), QString()}));
    // 单位 lies to the right of the hidden column; its values landing in their own field shows that
    // leaving a column out does not shift the others.
    EXPECT_EQ(Field(QStringLiteral("单位")),
              QStringList({QStringLiteral("个"), QStringLiteral("个"), QStringLiteral("盒")}));
    EXPECT_FALSE(PageTexts(previews.pages.front(), QStringLiteral("detail"))
                     .contains(QStringLiteral("1300000101")));
}

// The shared report is one object used by exports and prints alike, so a setting left by one run
// could leak into the next. The order of steps is the point: first a selected-rows run, then a
// print with the same grid and its selection still set.
TEST(PrintDocumentTemplate, EveryLinePrintsAfterASelectedRowsOnlyRunAndHiddenRowsNever)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    TableGrid grid = DocumentGrid();
    grid.selected = {2};
    // A grid export of the selected rows elsewhere in the program.
    report::Report &shared = report::ResetSharedGridReport(grid, true);
    shared.DetailGrid().Recordset().AddField(QStringLiteral("名称"));
    ASSERT_TRUE(shared.Generate());
    // Proves that the selection was in force before the print; without this the next count would
    // show nothing.
    EXPECT_EQ(Field(QStringLiteral("名称")), QStringList{QStringLiteral("平垫圈")});

    testsupport::PreviewCatcher previews;
    ASSERT_TRUE(PrintDocumentTemplate(grid, folder.templatePath(QStringLiteral("cg.grf")), {}, true));
    EXPECT_EQ(Field(QStringLiteral("名称")).size(), 3);

    grid.hiddenRows = {2}; // a line marked deleted
    ASSERT_TRUE(PrintDocumentTemplate(grid, folder.templatePath(QStringLiteral("cg.grf")), {}, true));
    EXPECT_EQ(Field(QStringLiteral("名称")),
              QStringList({QStringLiteral("六角螺栓"), QStringLiteral("不锈钢内六角圆柱头螺钉（带弹垫）")}));
}

TEST(PrintDocumentTemplate, RepeatedTitlesGetNumberedFieldsSoNoValueIsLost)
{
    const TableGrid grid({QStringLiteral("数量"), QStringLiteral("名称"), QStringLiteral("数量"),
                          QStringLiteral("数量")},
                         {{QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("2"),
                           QStringLiteral("3")}});
    // The first 数量 keeps its title and later ones get # and their count: columns 0, 2 and 3 become
    // 数量, 数量#2 and 数量#3. This grid has no fixed column, so column 0 is named as well.
    EXPECT_EQ(report::ReportedFieldNames(grid),
              QStringList({QStringLiteral("数量"), QStringLiteral("名称"), QStringLiteral("数量#2"),
                           QStringLiteral("数量#3")}));
    // A title that already reads like a numbered repeat still gets a field of its own.
    const TableGrid tricky({QStringLiteral("数量"), QStringLiteral("数量#2"), QStringLiteral("数量"),
                            QStringLiteral("数量#2")},
                           {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4")}});
    // Column 2 is the second 数量 and would be named 数量#2, which column 1 already bears as its
    // title. Four different names must still come out; which ones the last two columns get is left
    // open.
    const QStringList trickyNames = report::ReportedFieldNames(tricky);
    EXPECT_EQ(QSet<QString>(trickyNames.begin(), trickyNames.end()).size(), 4)
        << trickyNames.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(trickyNames.mid(0, 2), QStringList({QStringLiteral("数量"), QStringLiteral("数量#2")}));
    report::Report r;
    for (const QString &name : report::ReportedFieldNames(grid))
        r.DetailGrid().Recordset().AddField(name);
    report::FeedGridRecords(r, grid, false);
    report::ReportRecordset &rs = r.DetailGrid().Recordset();
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Records()[0], QStringList({QStringLiteral("1"), QStringLiteral("甲"),
                                            QStringLiteral("2"), QStringLiteral("3")}));
}

TEST(PrintDocumentTemplate, AMissingTemplateIsNamedAndNothingIsShown)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    const QString path = folder.templatePath(QStringLiteral("XT.grf"));
    ASSERT_TRUE(QFile::remove(path));
    const TableGrid grid = DocumentGrid();
    testsupport::PreviewCatcher previews;
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    // The message must be announced before the print runs. It ends with the path exactly as the
    // caller passed it, so the user can see which file is meant.
    boxes.ExpectMessage(QStringLiteral("报表模板加载失败：") + path, ui::Answer::OK);
    DocumentTemplateTexts texts;
    texts.title = QStringLiteral("销售退货单");
    EXPECT_FALSE(PrintDocumentTemplate(grid, path, texts, true));
    EXPECT_TRUE(boxes.Clean());
    EXPECT_EQ(previews.count, 0);
}

// With the last argument false the print writes an .xlsx named after the title into the program
// folder. That folder is the temporary one named by VEDARUD_HOME, so the output goes away with it.
TEST(PrintDocumentTemplate, WithoutPreviewItExportsBesideTheProgram)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    const TableGrid grid = DocumentGrid();
    DocumentTemplateTexts texts;
    texts.title = QStringLiteral("销售退货单");
    texts.parameter2 = QStringLiteral("XTD001");
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    ui::DesktopRecorder opened;
    ASSERT_TRUE(PrintDocumentTemplate(grid, folder.templatePath(QStringLiteral("XT.grf")), texts, false));
    const auto sheet = testsupport::ReadXlsxSheet(folder.path() + QStringLiteral("/销售退货单.xlsx"));
    // The template's heading first (its title, then 单号 and the other
    // header boxes), then the titles and the three lines.
    ASSERT_GE(sheet.size(), 5u);
    EXPECT_EQ(sheet[0].front(), QVariant(QStringLiteral("销售退货单")));
    // The last four rows are the titles and the three lines, so this indexes the titles: with 10
    // rows it is 6 and the lines are 7 to 9. The size check above keeps it at 1 or more.
    const size_t titles = sheet.size() - 4;
    EXPECT_TRUE(std::any_of(sheet.begin(), sheet.begin() + qsizetype(titles), [](const std::vector<QVariant> &row) {
        return std::find(row.begin(), row.end(), QVariant(QStringLiteral("单号:XTD001"))) != row.end();
    }));
    EXPECT_EQ(sheet[titles].front(), QVariant(QStringLiteral("编号")));
    // 名称 is at index 1 because 行号 is not exported and 编号 comes first.
    EXPECT_EQ(sheet[titles + 3][1], QVariant(QStringLiteral("不锈钢内六角圆柱头螺钉（带弹垫）")));

    // A title with a path separator still exports beside the program.
    texts.title = QStringLiteral("退货/12月");
    // 退货/12月 becomes 退货_12月.xlsx; left in, the slash would name a subfolder 退货.
    ASSERT_TRUE(PrintDocumentTemplate(grid, folder.templatePath(QStringLiteral("XT.grf")), texts, false));
    // The reader returns no rows for a file it cannot open, so this also proves that the file
    // exists.
    EXPECT_EQ(testsupport::ReadXlsxSheet(folder.path() + QStringLiteral("/退货_12月.xlsx")).size(), sheet.size());
    EXPECT_EQ(opened.Opened().size(), 2);
}
