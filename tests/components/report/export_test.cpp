// Spreadsheet export: a real .xlsx with the titles and the records as shown.

#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "tests/components/report/reporttesthelpers.h"
#include "tests/components/report/xlsxreader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The records come from a FetchRecord handler, so no database is needed. The exported file is read
// back from disk and compared cell by cell, with values that test number, text, format and empty
// cells.
TEST(ReportExport, XlsNameBecomesXlsxWithTitlesAndRecordsAsShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    report::Report r;
    report::ReportModel &m = r.Model();
    // Only 数量 has type 4, and only its values are expected as numbers in the sheet. The other
    // fields arrive as text, even where they look like numbers.
    m.recordset.fields = {{QStringLiteral("名称"), 1}, {QStringLiteral("数量"), 4},
                          {QStringLiteral("单价"), 1}, {QStringLiteral("备注"), 1}};
    report::ColumnModel price = testsupport::Column(QStringLiteral("单价"), 2);
    // The format applies to a text field here: "3.5" is exported as "3.50" and "10" as "10.00",
    // while 待定, which is no number, passes through unchanged.
    price.contentCell.format = QStringLiteral("0.00");
    report::ColumnModel hidden = testsupport::Column(QStringLiteral("备注"), 2);
    // The column keeps its field and its data, so a leak into the sheet would be visible.
    hidden.visible = false;
    m.grid.columns = {testsupport::Column(QStringLiteral("名称"), 3),
                      testsupport::Column(QStringLiteral("数量"), 2), price, hidden};
    // Now the title differs from the field name, so the first row shows which of the two is
    // exported.
    m.grid.columns[1].title = QStringLiteral("数量(个)");
    QObject::connect(&r, &report::Report::FetchRecord, [&r] {
        const QList<QStringList> rows = {{QStringLiteral("螺丝 M8"), QStringLiteral("12"),
                                          QStringLiteral("3.5"), QStringLiteral("不导出")},
                                         {QStringLiteral("O'Brien 扳手"), QStringLiteral("-2.25"),
                                          QStringLiteral("10"), QString()},
                                         {QStringLiteral("垫圈"), QString(), QStringLiteral("待定"),
                                          QString()}};
        report::ReportRecordset &rs = r.DetailGrid().Recordset();
        for (const QStringList &row : rows) {
            // Each record is opened by Append and completed by Post. Item counts the fields from
            // 1, hence i + 1 for the cell at index i.
            rs.Append();
            for (int i = 0; i < row.size(); ++i)
                rs.Fields().Item(i + 1).SetAsString(row.at(i));
            rs.Post();
        }
    });

    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    // Must exist before the export, which is expected to open the finished file through the
    // desktop.
    ui::DesktopRecorder opened;
    const QString asked = dir.filePath(QStringLiteral("固定资产表.xls"));
    ASSERT_TRUE(r.ExportDirect(1, asked, true, true));
    // The file may exist only under the .xlsx name: no .xls is left beside it, and the desktop is
    // given the new name as well.
    EXPECT_FALSE(QFile::exists(asked));
    ASSERT_TRUE(QFile::exists(asked + QLatin1Char('x')));
    EXPECT_EQ(opened.Opened(), QStringList{asked + QLatin1Char('x')});

    QString error;
    const auto sheet = testsupport::ReadXlsxSheet(asked + QLatin1Char('x'), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // One row of titles and three records.
    ASSERT_EQ(sheet.size(), 4u);
    // Works on a copy and brings it to three cells. Rows that end early are filled with empty
    // values, so they can be compared with full ones.
    auto row = [&](size_t i) {
        std::vector<QVariant> cells = sheet[i];
        cells.resize(3);
        return cells;
    };
    EXPECT_EQ(row(0), (std::vector<QVariant>{QStringLiteral("名称"), QStringLiteral("数量(个)"),
                                             QStringLiteral("单价")}));
    EXPECT_EQ(row(1), (std::vector<QVariant>{QStringLiteral("螺丝 M8"), 12.0, QStringLiteral("3.50")}));
    EXPECT_EQ(row(2), (std::vector<QVariant>{QStringLiteral("O'Brien 扳手"), -2.25, QStringLiteral("10.00")}));
    // An empty number is an empty cell; a text that is no number stays text.
    EXPECT_EQ(row(3), (std::vector<QVariant>{QStringLiteral("垫圈"), QVariant(), QStringLiteral("待定")}));
    // Uses the rows as they were read, since the helper above cuts them to three cells and would
    // hide a fourth.
    for (const auto &cells : sheet)
        EXPECT_LE(cells.size(), 3u) << "the hidden column was exported";
}

TEST(ReportExport, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("占位")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    report::Report r;
    r.Model().grid.columns = {testsupport::Column(QStringLiteral("名称"), 3)};
    // There is a column and a record to export, so the failure comes from writing and not from an
    // empty report.
    testsupport::FillOnFetch(r, {QStringLiteral("名称")}, {{QStringLiteral("甲")}});
    for (int type : {1, 5}) {
        SCOPED_TRACE(type);
        // A file where the folder should be: no user can write there.
        const QString path = dir.filePath(type == 1 ? QStringLiteral("占位/单据查询.xls")
                                                    : QStringLiteral("占位/单据查询.pdf"));
        // The message has to name the file that was really tried: the spreadsheet path with the
        // added "x", but the PDF path as it was given.
        const QString shown = type == 1 ? path + QLatin1Char('x') : path;
        // A new recorder for each type, so a box from the first pass cannot satisfy the second.
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        boxes.ExpectMessage(QStringLiteral("导出文件失败：") + shown, ui::Answer::OK);
        EXPECT_FALSE(r.ExportDirect(type, path, true, true));
        EXPECT_TRUE(boxes.Clean());
    }
}
