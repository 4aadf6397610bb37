// The template file: what is saved comes back equal, secrets stay out, and
// files the program cannot read are refused with a message at the next run.

#include "components/report/report.h"
#include "components/report/templateformat.h"
#include "components/ui/dialogrecorder.h"
#include "tests/components/report/reporttesthelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The content goes into the member that belongs to the kind; Static and Memo both use the text.
// The remaining values are the same for each box. Fractions such as 4.25, 0.61 and 12.5 would show
// a file that rounds to whole numbers.
report::BoxModel Box(report::BoxKind kind, const QString &content, double left, double top)
{
    report::BoxModel b;
    b.kind = kind;
    if (kind == report::BoxKind::Field)
        b.field = content;
    else if (kind == report::BoxKind::Parameter)
        b.parameter = content;
    else
        b.text = content;
    b.left = left;
    b.top = top;
    b.width = 4.25;
    b.height = 0.61;
    b.font = {QStringLiteral("Noto Sans CJK SC"), 12.5, true, true};
    b.align = 36;
    b.foreColor = 255;
    b.backColor = 12632256;
    b.border = 1;
    b.fitText = true;
    return b;
}

// Every member away from its default, so that a member the file forgets shows.
report::ReportModel GridTemplate()
{
    report::ReportModel m;
    m.title = QStringLiteral("库存状况");
    m.page = {29.7, 21.0, 2, 1.1, 1.2, 1.3, 1.4};
    // The second parameter has an empty value and must still come back with its name.
    m.parameters = {{QStringLiteral("参数"), QStringLiteral("2024-01-01 ～ 2024-01-31")},
                    {QStringLiteral("单位名称"), QString()}};
    // Quotes, a doubled quote and a semicolon inside the query have to pass through the file
    // unchanged.
    m.recordset.query = QStringLiteral("SELECT * FROM 库存状况 WHERE 名称 = 'O''Brien; x'");
    m.recordset.fields = {{QStringLiteral("物品编号"), 1}, {QStringLiteral("数量"), 4}};
    m.reportHeader.height = 1.59;
    m.reportHeader.repeatOnPage = true;
    m.reportHeader.boxes = {Box(report::BoxKind::Static, QStringLiteral("标题"), 0, 0),
                            Box(report::BoxKind::Memo, QStringLiteral("仓库:[#仓库名称#]"), 1, 1)};
    // Set on one box of the band only, so a value applied to all boxes or lost from this one makes
    // the models differ.
    m.reportHeader.boxes[0].centred = true;
    m.pageHeader.height = 0.5;
    m.pageHeader.boxes = {Box(report::BoxKind::Parameter, QStringLiteral("参数"), 2, 0)};
    report::ColumnModel c;
    c.name = QStringLiteral("数量列");
    c.title = QStringLiteral("数量");
    c.field = QStringLiteral("数量");
    c.width = 1.905;
    c.visible = false;
    // The two cells differ in each value, so mixing up title and content on saving or loading
    // would be noticed.
    c.titleCell = {34, 12632256, 128, QString(), false, false};
    c.contentCell = {36, 0xFFEEDD, 0, QStringLiteral("0#.##"), true, true};
    m.grid.columns = {c, testsupport::Column(QStringLiteral("物品编号"), 2.5, 1)};
    m.grid.borderStyles = 3;
    m.grid.font = {QString(), 9, false, false};
    m.grid.titleRepeat = 0;
    m.grid.printAdaptMethod = 3;
    m.grid.printAdaptFitText = true;
    m.grid.titleHeight = 0.8;
    m.grid.rowHeight = 0.55;
    m.reportFooter.height = 1.0;
    m.reportFooter.boxes = {Box(report::BoxKind::Field, QStringLiteral("物品编号"), 0, 0)};
    m.pageFooter.height = 0.6;
    m.pageFooter.boxes = {Box(report::BoxKind::Memo, QStringLiteral("[#PageNumber#]"), 8, 0)};
    return m;
}

// Covers the other kind of detail, a form in place of the grid. Both boxes come from Box and
// therefore start with fitText on, which the test of that flag has to undo.
report::ReportModel FormTemplate()
{
    report::ReportModel m;
    m.title = QStringLiteral("资产卡片");
    m.detailKind = report::DetailKind::Form;
    m.form.height = 9.5;
    m.form.newPageAfter = true;
    m.form.boxes = {Box(report::BoxKind::Field, QStringLiteral("资产编号"), 1, 1),
                    Box(report::BoxKind::Static, QStringLiteral("资产编号:"), 0, 1)};
    m.recordset.fields = {{QStringLiteral("资产编号"), 1}};
    return m;
}

} // namespace

TEST(ReportFormat, SaveThenLoadGivesTheSameModelWithoutTheConnectionString)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const report::ReportModel models[] = {GridTemplate(), FormTemplate()};
    int n = 0;
    for (const report::ReportModel &model : models) {
        SCOPED_TRACE(model.title.toStdString());
        // The counter is raised before use, so the two templates go to t1.grf and t2.grf.
        const QString path = dir.filePath(QStringLiteral("t%1.grf").arg(++n));
        report::Report saved;
        saved.SetModel(model);
        // Set after SetModel on the running recordset. The password and the provider name are what
        // the test then looks for in the file.
        saved.DetailGrid().Recordset().SetConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Password=geheim-42;User ID=sa;Initial "
                           "Catalog=vedarud;Data Source=db.example"));
        ASSERT_TRUE(saved.SaveToFile(path)) << saved.SaveFailure().toStdString();

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The raw bytes are searched because a loaded report could simply ignore a connection text
        // that is in the file.
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains("geheim-42"));
        EXPECT_FALSE(text.contains("SQLOLEDB"));

        report::Report loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path)) << loaded.LoadFailure().toStdString();
        // The comparison covers the whole model, so a new member that is compared but not written
        // to the file fails here once the templates above set it.
        EXPECT_TRUE(loaded.Model() == model);
        EXPECT_TRUE(loaded.DetailGrid().Recordset().ConnectionString().isEmpty());

        // And once more: a loaded model saves to the same text.
        EXPECT_EQ(report::TemplateToJson(loaded.Model()), text);
    }
}

// Fitting a box's text is off unless the file says so: a template written
// before it (or by a user who never set it) prints as it did, and saving it
// again adds nothing.
TEST(ReportFormat, FitTextIsOffWhenTheFileDoesNotSayIt)
{
    report::ReportModel m = FormTemplate();
    // Both boxes have to be cleared, since a single one left on would put the key into the text.
    m.form.boxes[0].fitText = false;
    m.form.boxes[1].fitText = false;
    const QByteArray plain = report::TemplateToJson(m);
    EXPECT_FALSE(plain.contains("fitText"));
    report::ReportModel loaded;
    QString reason;
    ASSERT_TRUE(report::TemplateFromJson(plain, loaded, &reason)) << reason.toStdString();
    EXPECT_FALSE(loaded.form.boxes[0].fitText);
    EXPECT_TRUE(loaded == m);

    m.form.boxes[0].fitText = true;
    // Read into the same model as before, so the load must replace the old value: box 0 goes from
    // off to on. Box 1 stays off, which shows that the flag belongs to each box.
    ASSERT_TRUE(report::TemplateFromJson(report::TemplateToJson(m), loaded, &reason));
    EXPECT_TRUE(loaded.form.boxes[0].fitText);
    EXPECT_FALSE(loaded.form.boxes[1].fitText);
}

TEST(ReportFormat, UnreadableTemplatesFailAndTheNextRunSaysWhich)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        QByteArray content; // empty name of content: no file at all
        bool write;
    };
    // The first three files are valid JSON and fail on their head: no tag, a different tag, and
    // the right tag with version 2. The others are cut off, empty or not there at all.
    const Case cases[] = {
        {"no-tag.grf", R"({"version": 1, "title": "x"})", true},
        {"other-tag.grf", R"({"format": "something-else", "version": 1})", true},
        {"newer.grf", R"({"format": "report-template", "version": 2})", true},
        {"broken.grf", R"({"format": "report-template", "version": 1, "title": )", true},
        {"empty.grf", "", true},
        {"missing.grf", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        if (c.write) {
            // The file is closed at the end of this block, so its content is on disk before the
            // report loads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        report::Report report;
        int initialized = 0;
        QObject::connect(&report, &report::Report::Initialize, [&] { ++initialized; });
        // A failed load only returns false and keeps the reason. The user hears of it when the
        // report is next run, which is why the recorder is set up later.
        EXPECT_FALSE(report.LoadFromFile(path));
        EXPECT_FALSE(report.LoadFailure().isEmpty());

        testsupport::PreviewCatcher previews;
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        const QString message = QStringLiteral("报表模板加载失败：") + path;
        boxes.ExpectMessage(message, ui::Answer::OK);
        EXPECT_FALSE(report.PrintPreview(true));
        // Announced a second time because the export has to report the same failure again; showing
        // it once does not clear it.
        boxes.ExpectMessage(message, ui::Answer::OK);
        const QString exportPath = dir.filePath(QStringLiteral("out.xlsx"));
        EXPECT_FALSE(report.ExportDirect(1, exportPath, false, false));
        EXPECT_TRUE(boxes.Clean());
        ASSERT_EQ(boxes.Messages().size(), 2u);
        // A template that cannot be loaded is shown as a warning, while a failing query uses the
        // information icon.
        EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Warning);
        // Nothing else: no preview, no file, the run never started.
        EXPECT_EQ(previews.count, 0);
        EXPECT_FALSE(QFile::exists(exportPath));
        EXPECT_EQ(initialized, 0);
    }
}

TEST(ReportFormat, AGoodLoadAfterABadOneRunsAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.grf"));
    report::Report writer;
    writer.SetModel(GridTemplate());
    // Without a query the report can run with no database connection.
    writer.Model().recordset.query.clear();
    ASSERT_TRUE(writer.SaveToFile(good));

    report::Report report;
    // The file does not exist, so this leaves a load failure in the report. The good load that
    // follows must clear it, or Generate would refuse to run and show the message.
    EXPECT_FALSE(report.LoadFromFile(dir.filePath(QStringLiteral("none.grf"))));
    ASSERT_TRUE(report.LoadFromFile(good));
    ui::DialogRecorder boxes;
    EXPECT_TRUE(report.Generate());
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(ReportFormat, SaveToAFolderThatCannotHoldFilesFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be: fails even for root.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    report::Report report;
    // Saving through the report itself returns false and keeps the reason in SaveFailure for the
    // caller to show.
    EXPECT_FALSE(report.SaveToFile(dir.filePath(QStringLiteral("not-a-folder/x.grf"))));
    EXPECT_FALSE(report.SaveFailure().isEmpty());
}
