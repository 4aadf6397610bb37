// The designer: edits set Dirty, Open and Save clear it, SaveReport can
// take the save over, Post commits the cell being edited.

#include "components/report/designer.h"
#include "components/report/report.h"
#include "components/ui/celleditors.h"
#include "components/ui/dialogrecorder.h"
#include "tests/components/report/reporttesthelpers.h"
#include "tests/support/typing.h"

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

#include <cmath>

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

namespace {

// Types `text` into cell (row, col) of `table` through its own editor, as a
// user does, and presses Enter.
void TypeIntoCell(QTableWidget *table, int row, int col, const QString &text)
{
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    QLineEdit *editor = nullptr;
    for (QLineEdit *line : table->viewport()->findChildren<QLineEdit *>())
        if (line->isVisible())
            editor = line;
    ASSERT_NE(editor, nullptr) << "no editor at " << row << "," << col;
    testsupport::TypeInto(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace

// Every table of the designer, found by walking them, each with a row added
// by its own button: a text cell drops a typed NUL, a number cell keeps only
// a number its property can hold (its own range: lengths up to 100 cm, font
// sizes above 0 up to 72, field types up to 99) and refuses anything else
// with a message naming the column, keeping what it held. The template
// written afterwards holds what the cells show.
TEST(ReportDesigner, EveryCellTakesOnlyWhatItsPropertyCanHold)
{
    QTemporaryDir dir;
    report::ReportDesigner designer;
    designer.resize(1000, 700);
    designer.show();
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    const QString nul = QStringLiteral("甲") + QChar(0) + QStringLiteral("乙");
    int textCells = 0;
    QStringList numberColumns;
    const QList<QTableWidget *> tables = designer.findChildren<QTableWidget *>();
    for (QTableWidget *table : tables) {
        // Its page shows, as the user opens it.
        for (QWidget *page = table; page && page->parentWidget(); page = page->parentWidget())
            if (auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget()))
                stack->setCurrentWidget(page);
        for (QPushButton *add : table->parentWidget()->findChildren<QPushButton *>())
            if (add->text() == QStringLiteral("添加") && add->parentWidget() == table->parentWidget())
                add->click();
        ASSERT_GT(table->rowCount(), 0);
        const int row = table->rowCount() - 1;
        for (int col = 0; col < table->columnCount(); ++col) {
            QTableWidgetItem *item = table->item(row, col);
            ASSERT_NE(item, nullptr);
            const QString title = table->horizontalHeaderItem(col)->text();
            SCOPED_TRACE(title.toStdString());
            if (item->data(Qt::CheckStateRole).isValid())
                continue; // a switch
            QAbstractItemDelegate *delegate = table->itemDelegateForColumn(col);
            if (!delegate)
                delegate = table->itemDelegate();
            if (const auto *number = dynamic_cast<ui::NumberCellDelegate *>(delegate)) {
                const ui::NumberInput input = number->input();
                numberColumns << title;
                const QString limit = input.rule.limit.ToText();
                const QString beyond =
                    (input.rule.limit + base::Decimal::FromUnits(qint64(std::pow(10, 4 - input.rule.places)))).ToText();
                const QString withNul = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
                for (const QString &typed : {QStringLiteral("-5"), QStringLiteral("1e308"), QStringLiteral("abc"),
                                             QString(), beyond, QStringLiteral("1,5"), QStringLiteral("１２"),
                                             QStringLiteral("0.00004"), limit, withNul, QStringLiteral("3")}) {
                    SCOPED_TRACE(typed.toStdString());
                    const QString before = item->text();
                    const qsizetype told = boxes.Messages().size();
                    TypeIntoCell(table, row, col, typed);
                    const QString after = table->item(row, col)->text();
                    const ui::NumberReading reading = ui::ReadTypedText(after, input);
                    if (boxes.Messages().size() > size_t(told)) {
                        EXPECT_EQ(boxes.Messages().size(), size_t(told) + 1);
                        EXPECT_TRUE(boxes.Messages().back().request.text.startsWith(title))
                            << boxes.Messages().back().request.text.toStdString();
                        EXPECT_EQ(after, before);
                    } else {
                        // Kept: exactly a value the property holds.
                        EXPECT_TRUE(reading.accepted && !reading.shown) << after.toStdString();
                    }
                    for (const QString &refused : {QStringLiteral("-5"), QStringLiteral("1e308"), QStringLiteral("abc"), beyond})
                        if (typed == refused)
                            EXPECT_EQ(boxes.Messages().size(), size_t(told) + 1);
                    if (typed == limit)
                        EXPECT_EQ(after, limit);
                }
                EXPECT_EQ(table->item(row, col)->text(), QStringLiteral("3"));
            } else if (dynamic_cast<ui::TextCellDelegate *>(delegate)) {
                ++textCells;
                TypeIntoCell(table, row, col, nul);
                EXPECT_EQ(table->item(row, col)->text(), QStringLiteral("甲乙"));
            }
        }
    }
    // Boxes of the bands and the form: 左, 上, 宽, 高, 字号; the columns'
    // 宽度; the fields' 类型.
    EXPECT_GE(numberColumns.count(QStringLiteral("字号")), 2) << numberColumns.join(' ').toStdString();
    EXPECT_TRUE(numberColumns.contains(QStringLiteral("宽度")));
    EXPECT_TRUE(numberColumns.contains(QStringLiteral("类型")));
    EXPECT_GE(textCells, 6);

    designer.Post();
    const QString path = dir.filePath(QStringLiteral("t.grf"));
    ASSERT_TRUE(designer.SaveAs(path));
    const QByteArray written = FileBytes(path);
    EXPECT_FALSE(written.contains('\0'));
    EXPECT_TRUE(written.contains(QStringLiteral("甲乙").toUtf8()));
    const report::ReportModel &model = designer.Report()->Model();
    ASSERT_FALSE(model.grid.columns.empty());
    EXPECT_EQ(model.grid.columns.back().width, 3.0);
    ASSERT_FALSE(model.recordset.fields.empty());
    EXPECT_EQ(model.recordset.fields.back().type, 3);
}

// Each box row has its "适应文字" check box: ticked where the template fits
// the box's text, and what the user sets is what the saved template says.
TEST(ReportDesigner, TheBoxTablesSayWhetherABoxFitsItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Card.grf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEDARUD_TEMPLATE_DIR "/Card.grf"), path));
    report::ReportDesigner designer;
    designer.resize(1000, 700);
    ASSERT_TRUE(designer.Open(path));

    // The form's boxes: the caption 规格型号 and the field under it.
    QTableWidget *boxes = nullptr;
    int caption = -1, field = -1;
    for (QTableWidget *table : designer.findChildren<QTableWidget *>()) {
        if (table->columnCount() != 11 || table->horizontalHeaderItem(10)->text() != QStringLiteral("适应文字"))
            continue;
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

    const auto fieldBox = [](const report::ReportModel &m) {
        for (const report::BoxModel &b : m.form.boxes)
            if (b.kind == report::BoxKind::Field && b.field == QStringLiteral("规格型号"))
                return b;
        return report::BoxModel();
    };
    boxes->item(field, 10)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(designer.Dirty());
    EXPECT_FALSE(fieldBox(designer.Report()->Model()).fitText);
    ASSERT_TRUE(designer.Save());
    report::Report saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_FALSE(fieldBox(saved.Model()).fitText);
    int fitted = 0;
    for (const report::BoxModel &b : saved.Model().form.boxes)
        fitted += b.fitText;
    EXPECT_EQ(fitted, 24); // every other field and reference box of the card

    // A box added in the designer starts without it.
    const int before = boxes->rowCount();
    for (QPushButton *button : boxes->parentWidget()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("添加"))
            button->click();
    ASSERT_EQ(boxes->rowCount(), before + 1);
    EXPECT_EQ(boxes->item(before, 10)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(designer.Report()->Model().form.boxes.back().fitText);
}
