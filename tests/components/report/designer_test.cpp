// The designer: edits set Dirty, Open and Save clear it, SaveReport can
// take the save over, Post commits the cell being edited.

#include "components/report/designer.h"
#include "components/report/report.h"
#include "components/ui/dialogrecorder.h"
#include "tests/components/report/reporttesthelpers.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Chinese text reaches a line edit through the input method.
void Type(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportDesigner, EditsSaveAndTheSaveReportHandlerCanCancelTheSave)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    const QString path = folder.templatePath(QStringLiteral("cg.grf"));
    const QByteArray original = FileBytes(path);

    report::ReportDesigner designer;
    designer.resize(1000, 700);
    designer.show();
    QSignalSpy opened(&designer, &report::ReportDesigner::OpenReport);
    ASSERT_TRUE(designer.Open(path));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(designer.Dirty());
    EXPECT_EQ(designer.Report()->Model().title, QStringLiteral("收货单"));
    // The preview shows page 1.
    EXPECT_FALSE(designer.PreviewImage().isNull());

    auto *title = designer.findChild<QLineEdit *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    title->selectAll();
    Type(title, QStringLiteral("采购收货单"));
    EXPECT_TRUE(designer.Dirty());
    EXPECT_EQ(designer.Report()->Model().title, QStringLiteral("采购收货单"));

    // The handler takes the save over: nothing is written, still dirty.
    bool takeOver = true;
    int asked = 0;
    QObject::connect(&designer, &report::ReportDesigner::SaveReport, [&] {
        ++asked;
        if (takeOver)
            designer.SetDefaultAction(false);
    });
    EXPECT_FALSE(designer.Save());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FileBytes(path), original);
    EXPECT_TRUE(designer.Dirty());

    takeOver = false;
    EXPECT_TRUE(designer.Save());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(designer.Dirty());
    report::Report reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(path));
    EXPECT_EQ(reloaded.Model().title, QStringLiteral("采购收货单"));
    // Everything else came through the editors unchanged.
    report::Report before;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("orig.grf"));
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(original);
    out.close();
    ASSERT_TRUE(before.LoadFromFile(copy));
    before.Model().title = QStringLiteral("采购收货单");
    EXPECT_TRUE(before.Model() == reloaded.Model());
}

TEST(ReportDesigner, PostCommitsTheCellBeingEdited)
{
    report::ReportDesigner designer;
    designer.resize(1000, 700);
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    designer.Report()->Model().parameters = {{QStringLiteral("参数1"), QStringLiteral("旧值")}};
    // Reload the editors from the model through a save and an open.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.grf"));
    ASSERT_TRUE(designer.Report()->SaveToFile(path));
    ASSERT_TRUE(designer.Open(path));

    QTableWidget *parameters = nullptr;
    for (QTableWidget *table : designer.findChildren<QTableWidget *>()) {
        if (table->horizontalHeaderItem(0) && table->horizontalHeaderItem(1)
            && table->horizontalHeaderItem(1)->text() == QStringLiteral("默认值"))
            parameters = table;
    }
    ASSERT_NE(parameters, nullptr);
    // Show the parameters page and start typing into the value cell.
    QWidget *page = parameters->parentWidget();
    while (page && !page->parentWidget()->inherits("QStackedWidget"))
        page = page->parentWidget();
    ASSERT_NE(page, nullptr);
    qobject_cast<QStackedWidget *>(page->parentWidget())->setCurrentWidget(page);
    parameters->setFocus();
    parameters->setCurrentCell(0, 1);
    parameters->editItem(parameters->item(0, 1));
    auto *line = parameters->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("新值"));
    EXPECT_EQ(designer.Report()->Model().parameters[0].value, QStringLiteral("旧值"));
    designer.Post();
    EXPECT_EQ(designer.Report()->Model().parameters[0].value, QStringLiteral("新值"));
    EXPECT_TRUE(designer.Dirty());
}

TEST(ReportDesigner, AFailedSaveIsReportedAndStaysDirty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    report::ReportDesigner designer;
    auto *title = designer.findChild<QLineEdit *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    Type(title, QStringLiteral("新报表"));
    ASSERT_TRUE(designer.Dirty());
    const QString path = dir.filePath(QStringLiteral("folder/新报表.grf"));
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    boxes.ExpectMessage(QStringLiteral("报表模板保存失败：") + path, ui::Answer::OK);
    // The ".grf" is added when the name has none.
    EXPECT_FALSE(designer.SaveAs(dir.filePath(QStringLiteral("folder/新报表"))));
    EXPECT_TRUE(boxes.Clean());
    EXPECT_TRUE(designer.Dirty());

    const QString good = dir.filePath(QStringLiteral("新报表.GRF"));
    EXPECT_TRUE(designer.SaveAs(good));
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_FALSE(designer.Dirty());
}
