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
#include <QPushButton>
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
    // sendEvent delivers the event before it returns, so callers can check the model on the next
    // line. The committed text replaces a selection; without one it goes in at the cursor.
    QApplication::sendEvent(widget, &event);
}

// Gives an empty array for a file that cannot be opened, the same as for an empty file.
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
    // Read before any edit. The bytes are used twice: to show that the cancelled save wrote
    // nothing, and to rebuild the unedited template at the end.
    const QByteArray original = FileBytes(path);

    report::ReportDesigner designer;
    designer.resize(1000, 700);
    designer.show();
    // Attached before Open, as a spy counts only signals sent after it was made.
    QSignalSpy opened(&designer, &report::ReportDesigner::OpenReport);
    ASSERT_TRUE(designer.Open(path));
    EXPECT_EQ(opened.count(), 1);
    // Filling the editors from the loaded file must not count as an edit.
    EXPECT_FALSE(designer.Dirty());
    EXPECT_EQ(designer.Report()->Model().title, QStringLiteral("收货单"));
    // The preview shows page 1.
    EXPECT_FALSE(designer.PreviewImage().isNull());

    auto *title = designer.findChild<QLineEdit *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // With everything selected the typed text replaces the title. Otherwise it would be inserted
    // into 收货单, and the title would not be exactly 采购收货单.
    title->selectAll();
    Type(title, QStringLiteral("采购收货单"));
    EXPECT_TRUE(designer.Dirty());
    EXPECT_EQ(designer.Report()->Model().title, QStringLiteral("采购收货单"));

    // The handler takes the save over: nothing is written, still dirty.
    bool takeOver = true;
    int asked = 0;
    // The handler runs inside Save, and SetDefaultAction(false) tells that Save not to write.
    // Since takeOver is captured by reference, the same handler lets the second save through. It
    // never sets the action back to true, so the refusal has to last for one save only.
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
    // A separate report reads the file, so the title is checked on disk and not in the designer's
    // memory.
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
    // Closed before loading, so that the buffered bytes are in the file when LoadFromFile reads
    // it.
    out.close();
    ASSERT_TRUE(before.LoadFromFile(copy));
    // The title is the only intended difference. Once it is set to the new text, comparing whole
    // models shows any value that the editors lost or changed.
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
    // The table is recognised by its second header, 默认值. Header items can be null, so they are
    // tested before their text is read. If several tables matched, the last would be taken.
    for (QTableWidget *table : designer.findChildren<QTableWidget *>()) {
        if (table->horizontalHeaderItem(0) && table->horizontalHeaderItem(1)
            && table->horizontalHeaderItem(1)->text() == QStringLiteral("默认值"))
            parameters = table;
    }
    ASSERT_NE(parameters, nullptr);
    // Show the parameters page and start typing into the value cell.
    QWidget *page = parameters->parentWidget();
    // Climbs from the table to the ancestor that is a direct child of the stacked widget, because
    // setCurrentWidget accepts only a page of the stack itself.
    while (page && !page->parentWidget()->inherits("QStackedWidget"))
        page = page->parentWidget();
    ASSERT_NE(page, nullptr);
    qobject_cast<QStackedWidget *>(page->parentWidget())->setCurrentWidget(page);
    parameters->setFocus();
    parameters->setCurrentCell(0, 1);
    parameters->editItem(parameters->item(0, 1));
    // The cell's editor is a child of the table's viewport and exists only while the cell is being
    // edited, so it is looked up after editItem.
    auto *line = parameters->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("新值"));
    // Changing the text of the open editor does not reach the model yet. This shows that it is
    // Post that commits the value below.
    EXPECT_EQ(designer.Report()->Model().parameters[0].value, QStringLiteral("旧值"));
    designer.Post();
    EXPECT_EQ(designer.Report()->Model().parameters[0].value, QStringLiteral("新值"));
    EXPECT_TRUE(designer.Dirty());
}

TEST(ReportDesigner, AFailedSaveIsReportedAndStaysDirty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ordinary file named "folder" takes the place of the directory, so a file below it cannot
    // be created.
    QFile blocker(dir.filePath(QStringLiteral("folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    report::ReportDesigner designer;
    auto *title = designer.findChild<QLineEdit *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // The designer is not shown in this test. The event goes straight to the line edit, so neither
    // focus nor a visible window is needed.
    Type(title, QStringLiteral("新报表"));
    ASSERT_TRUE(designer.Dirty());
    // The path the message should name, with ".grf" at the end although SaveAs gets the name
    // without it.
    const QString path = dir.filePath(QStringLiteral("folder/新报表.grf"));
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    boxes.ExpectMessage(QStringLiteral("报表模板保存失败：") + path, ui::Answer::OK);
    // The ".grf" is added when the name has none.
    EXPECT_FALSE(designer.SaveAs(dir.filePath(QStringLiteral("folder/新报表"))));
    EXPECT_TRUE(boxes.Clean());
    EXPECT_TRUE(designer.Dirty());

    // The extension is recognised in capitals too: the file must exist as "新报表.GRF", with nothing
    // added. The edit survived the failed save, so it can still be saved elsewhere.
    const QString good = dir.filePath(QStringLiteral("新报表.GRF"));
    EXPECT_TRUE(designer.SaveAs(good));
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_FALSE(designer.Dirty());
}

// Each box row has its "适应文字" check box: ticked where the template fits
// the box's text, and what the user sets is what the saved template says.
TEST(ReportDesigner, TheBoxTablesSayWhetherABoxFitsItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Card.grf"));
    // The test saves over its template, so it works on a copy in the temporary folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEDARUD_TEMPLATE_DIR "/Card.grf"), path));
    report::ReportDesigner designer;
    designer.resize(1000, 700);
    ASSERT_TRUE(designer.Open(path));

    // The form's boxes: the caption 规格型号 and the field under it.
    QTableWidget *boxes = nullptr;
    int caption = -1, field = -1;
    for (QTableWidget *table : designer.findChildren<QTableWidget *>()) {
        // Eleven columns with 适应文字 as the last header mark a table of boxes. The column count is
        // tested first, so header 10 is read only where it exists.
        if (table->columnCount() != 11 || table->horizontalHeaderItem(10)->text() != QStringLiteral("适应文字"))
            continue;
        // The caption and the field both have 规格型号 in column 1, so column 0, the kind, decides
        // which of the two row numbers is set.
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 1)->text() != QStringLiteral("规格型号"))
                continue;
            boxes = table;
            (table->item(r, 0)->text() == QStringLiteral("field") ? field : caption) = r;
        }
    }
    ASSERT_NE(boxes, nullptr);
    ASSERT_GE(caption, 0);
    ASSERT_GE(field, 0);
    EXPECT_EQ(boxes->item(field, 10)->checkState(), Qt::Checked);
    EXPECT_EQ(boxes->item(caption, 10)->checkState(), Qt::Unchecked);

    // Returns a copy of the box, so it has to be called again after each change. Without a match
    // it gives a default box.
    const auto fieldBox = [](const report::ReportModel &m) {
        for (const report::BoxModel &b : m.form.boxes)
            if (b.kind == report::BoxKind::Field && b.field == QStringLiteral("规格型号"))
                return b;
        return report::BoxModel();
    };
    // Ticking a cell changes the model at once. Unlike the text cell in the Post test, no commit
    // is needed before the model is read.
    boxes->item(field, 10)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(designer.Dirty());
    EXPECT_FALSE(fieldBox(designer.Report()->Model()).fitText);
    ASSERT_TRUE(designer.Save());
    report::Report saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_FALSE(fieldBox(saved.Model()).fitText);
    // A bool adds 0 or 1, so this counts the boxes that still fit their text. The template starts
    // with 25, and unticking one leaves 24.
    int fitted = 0;
    for (const report::BoxModel &b : saved.Model().form.boxes)
        fitted += b.fitText;
    EXPECT_EQ(fitted, 24); // every other field and reference box of the card

    // A box added in the designer starts without it.
    const int before = boxes->rowCount();
    // Only buttons beside this table are searched. Each one labelled 添加 is clicked, so the check
    // for exactly one new row also requires that there is just one such button.
    for (QPushButton *button : boxes->parentWidget()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("添加"))
            button->click();
    ASSERT_EQ(boxes->rowCount(), before + 1);
    EXPECT_EQ(boxes->item(before, 10)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(designer.Report()->Model().form.boxes.back().fitText);
}
