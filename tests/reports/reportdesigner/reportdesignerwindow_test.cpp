// The report designer window: who saves (the designer itself, an overwrite,
// or the window under a new name) by the designer's Dirty, whether it opened a template
// and the user's answer; the close question; and the road from the main
// window's menu to a template saved under a new name.

#include "components/report/designer.h"
#include "components/report/designerpanels.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "reports/reportdesignerwindow.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/controls.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"
#include "tests/support/waituntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::Q;

// Writes a template with the given title; its path.
QString MakeTemplate(const QString &path, const QString &title)
{
    report::Report r;
    r.SetTitle(title);
    return r.SaveToFile(path) ? path : QString();
}

// The title a template file holds; "<none>" when it does not load.
QString TitleOf(const QString &path)
{
    report::Report r;
    return r.LoadFromFile(path) ? r.Title() : QStringLiteral("<none>");
}

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Chinese text reaches a line edit through the input method.
void TypeTitle(report::ReportDesigner *designer, const QString &text)
{
    auto *title = designer->findChild<QLineEdit *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(title, &event);
}

// A button of the designer's own toolbar, by its caption.
using testsupport::PressToolbarButton;

void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct DesignerWindow {
    QPointer<ReportDesignerWindow> w = new ReportDesignerWindow;
    DesignerWindow() { w->show(); }
    ~DesignerWindow() { delete w.data(); }
    report::ReportDesigner *designer() const { return w->Designer(); }
};

} // namespace

TEST(ReportDesignerWindow, HostsTheDesignerOverTheWholeWindow)
{
    DesignerWindow d;
    EXPECT_EQ(d.w->windowTitle(), Q("报表设计器"));
    EXPECT_EQ(d.w->objectName(), QStringLiteral("ReportDesignerWindow"));
    ASSERT_NE(d.designer(), nullptr);
    EXPECT_EQ(d.designer()->parentWidget(), d.w.data());
    d.w->resize(812, 533);
    EXPECT_EQ(d.designer()->geometry(), QRect(0, 0, 812, 533));
}

// Dirty x template opened x answer: the designer's own save, an overwrite of
// the opened file, or a new file written by the window.
TEST(ReportDesignerWindow, SaveGoesToTheDesignerTheOpenedFileOrANewName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString opened = MakeTemplate(dir.filePath(QStringLiteral("opened.grf")), Q("原标题"));
    ASSERT_FALSE(opened.isEmpty());
    const QByteArray original = Bytes(opened);
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/x.grf"));

    enum class Outcome { Designer, Overwrite, NewFile, Nothing, Failed };
    struct Case {
        const char *what;
        bool open;        // a template was opened (else a new report)
        bool edit;        // Dirty
        const char *answer;  // the overwrite question: "" not asked, "Y", "N"
        const char *chosen;  // the file dialog's answer; nullptr: cancelled / not asked
        Outcome outcome;
        const char *written; // file name written, relative to dir
    };
    const Case cases[] = {
        {"opened, unchanged", true, false, "", nullptr, Outcome::Designer, "opened.grf"},
        {"new report, changed", false, true, "", "fresh", Outcome::Designer, "fresh.grf"},
        {"opened, changed, overwrite", true, true, "Y", nullptr, Outcome::Overwrite, "opened.grf"},
        {"opened, changed, new name", true, true, "N", "a", Outcome::NewFile, "a.grf"},
        {"opened, changed, name with extension in capitals", true, true, "N", "b.GRF", Outcome::NewFile, "b.GRF"},
        {"opened, changed, dialog cancelled", true, true, "N", nullptr, Outcome::Nothing, nullptr},
        {"opened, changed, unwritable", true, true, "N", "no-such-folder/x.grf", Outcome::Failed, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(opened);
        ASSERT_FALSE(MakeTemplate(opened, Q("原标题")).isEmpty());
        DesignerWindow d;
        EXPECT_FALSE(d.w->templateOpened()); // nothing of the last window's template
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        ui::FileDialogRecorder files;
        if (c.open) {
            files.Answer(opened);
            PressToolbarButton(d.designer(), Q("打开"));
            ASSERT_TRUE(d.w->templateOpened());
        }
        if (c.edit)
            TypeTitle(d.designer(), Q("新标题"));
        ASSERT_EQ(d.designer()->Dirty(), c.edit);
        const int requestsBefore = int(files.Requests().size());
        if (*c.answer)
            boxes.ExpectMessage(Q("报表已经更新,是否覆盖保存?"), *c.answer == 'Y' ? ui::Answer::Yes : ui::Answer::No);
        if (c.chosen)
            files.Answer(dir.filePath(QString::fromUtf8(c.chosen)));
        else if (*c.answer == 'N')
            files.AnswerCancel();
        if (c.outcome == Outcome::Failed)
            boxes.ExpectMessage(Q("报表模板保存失败：") + unwritable, ui::Answer::OK);
        PressToolbarButton(d.designer(), Q("保存"));
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        EXPECT_EQ(files.PendingAnswers(), 0);
        if (*c.answer) {
            ASSERT_EQ(boxes.Messages().front().request.icon, ui::Icon::Question);
            EXPECT_EQ(boxes.Messages().front().request.buttons, ui::Buttons::YesNo);
        }
        const QString expectedTitle = c.edit ? Q("新标题") : Q("原标题");
        switch (c.outcome) {
        case Outcome::Designer:
        case Outcome::Overwrite:
            EXPECT_EQ(TitleOf(dir.filePath(QString::fromUtf8(c.written))), expectedTitle);
            EXPECT_FALSE(d.designer()->Dirty());
            break;
        case Outcome::NewFile:
            // The dialog is the window's, filtered to templates; the opened
            // file is left as it was.
            ASSERT_EQ(int(files.Requests().size()), requestsBefore + 1);
            EXPECT_EQ(files.Requests().back().kind, ui::FileDialogKind::Save);
            EXPECT_EQ(files.Requests().back().filter, Q("报表模板(*.grf)"));
            EXPECT_EQ(TitleOf(dir.filePath(QString::fromUtf8(c.written))), expectedTitle);
            EXPECT_EQ(Bytes(opened), original);
            EXPECT_FALSE(d.designer()->Dirty());
            break;
        case Outcome::Nothing:
        case Outcome::Failed:
            EXPECT_EQ(Bytes(opened), original);
            EXPECT_FALSE(QFile::exists(unwritable));
            EXPECT_TRUE(d.designer()->Dirty());
            break;
        }
        for (const char *name : {"fresh.grf", "a.grf", "b.GRF"})
            QFile::remove(dir.filePath(QString::fromUtf8(name)));
        // Closing with unsaved edits asks; answer Yes to go.
        if (d.designer()->Dirty())
            boxes.ExpectMessage(Q("报表还没保存,是否退出?"), ui::Answer::Yes);
        EXPECT_TRUE(d.w->close());
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    }
}

// Once a template was opened, a new report drawn after it is offered the
// overwrite question too; Yes leaves the save to the designer.
TEST(ReportDesignerWindow, ANewReportAfterAnOpenedOneIsAskedToo)
{
    QTemporaryDir dir;
    const QString opened = MakeTemplate(dir.filePath(QStringLiteral("t.grf")), Q("原标题"));
    ASSERT_FALSE(opened.isEmpty());
    DesignerWindow d;
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    ui::FileDialogRecorder files;
    files.Answer(opened);
    PressToolbarButton(d.designer(), Q("打开"));
    PressToolbarButton(d.designer(), Q("新建"));
    EXPECT_TRUE(d.w->templateOpened());
    TypeTitle(d.designer(), Q("另一张"));
    boxes.ExpectMessage(Q("报表已经更新,是否覆盖保存?"), ui::Answer::Yes);
    files.Answer(dir.filePath(QStringLiteral("other")));
    PressToolbarButton(d.designer(), Q("保存"));
    EXPECT_TRUE(boxes.Clean());
    // The new report has no file yet: the designer asked for one itself.
    EXPECT_EQ(TitleOf(dir.filePath(QStringLiteral("other.grf"))), Q("另一张"));
    EXPECT_EQ(TitleOf(opened), Q("原标题"));
    EXPECT_FALSE(d.designer()->Dirty());
}

TEST(ReportDesignerWindow, ClosingAsksOnlyWithUnsavedChanges)
{
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    {
        // No changes: closes at once, no box.
        auto *w = new ReportDesignerWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ReportDesignerWindow> guard(w);
        w->show();
        EXPECT_TRUE(w->close());
        Flush();
        EXPECT_TRUE(guard.isNull());
        EXPECT_TRUE(boxes.Messages().empty());
    }
    {
        auto *w = new ReportDesignerWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ReportDesignerWindow> guard(w);
        w->show();
        TypeTitle(w->Designer(), Q("改过"));
        // No keeps the window open.
        boxes.ExpectMessage(Q("报表还没保存,是否退出?"), ui::Answer::No);
        EXPECT_FALSE(w->close());
        Flush();
        ASSERT_FALSE(guard.isNull());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Question);
        EXPECT_EQ(boxes.LastMessage()->request.buttons, ui::Buttons::YesNo);
        // Yes closes.
        boxes.ExpectMessage(Q("报表还没保存,是否退出?"), ui::Answer::Yes);
        EXPECT_TRUE(w->close());
        Flush();
        EXPECT_TRUE(guard.isNull());
    }
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
}

// From 报表中心 › 报表模板设计器 of the warehouse main window: open a
// template, change it, save it under a new name, close.
TEST(ReportDesignerWindow, FromTheMenuToATemplateSavedUnderANewName)
{
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    ASSERT_TRUE(MainConnection.OpenTarget(t.target()));
    ASSERT_TRUE(MainConnection.Execute(
        QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 职位, 允许登录, 权限) VALUES ('1000001', '王小明', '仓库主管', 1, '')")));
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("王小明")};
    RegisterReportDesignerWindow();
    const QString folder = QDir(t.folder()).filePath(QStringLiteral("Reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stock = MakeTemplate(QDir(folder).filePath(QStringLiteral("Stock_I.grf")), Q("库存状况"));
    ASSERT_FALSE(stock.isEmpty());
    const QByteArray original = Bytes(stock);
    {
        WarehouseMainWindow main;
        main.show();
        QAction *item = main.findChild<QAction *>(Q("报表中心/报表模板设计器"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QPointer<QWidget> opened = ui::LoadedWindow(QStringLiteral("ReportDesignerWindow"));
        auto *w = qobject_cast<ReportDesignerWindow *>(opened.data());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), Q("报表设计器"));

        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        ui::FileDialogRecorder files;
        files.Answer(stock);
        PressToolbarButton(w->Designer(), Q("打开"));
        TypeTitle(w->Designer(), Q("库存状况表"));
        boxes.ExpectMessage(Q("报表已经更新,是否覆盖保存?"), ui::Answer::No);
        files.Answer(QDir(folder).filePath(QStringLiteral("库存状况2")));
        PressToolbarButton(w->Designer(), Q("保存"));
        EXPECT_EQ(TitleOf(QDir(folder).filePath(QStringLiteral("库存状况2.grf"))), Q("库存状况表"));
        EXPECT_EQ(Bytes(stock), original);
        // Saved: closing asks nothing.
        w->close();
        Flush();
        EXPECT_TRUE(opened.isNull());
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    }
    ui::UnloadWindow(QStringLiteral("ReportDesignerWindow"));
    MainConnection.Close();
    登录信息 = LoginRecord();
}

// 报表中心 › 报表模板设计器, "Card.grf" opened: every text of the designer's
// tables (boxes with their memo texts, fields, parameters) shows whole in
// its column, and a column widens to a longer text typed into it, such as a
// date as a parameter's default value.
TEST(ReportDesignerWindow, FromTheMenuEveryTableShowsItsTextsWhole)
{
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    ASSERT_TRUE(MainConnection.OpenTarget(t.target()));
    RegisterReportDesignerWindow();
    const QString folder = QDir(t.folder()).filePath(QStringLiteral("Reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString card = QDir(folder).filePath(QStringLiteral("Card.grf"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/Card.grf"), card));
    {
        WarehouseMainWindow main;
        main.show();
        QAction *item = main.findChild<QAction *>(Q("报表中心/报表模板设计器"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        auto *w = qobject_cast<ReportDesignerWindow *>(ui::LoadedWindow(QStringLiteral("ReportDesignerWindow")));
        ASSERT_NE(w, nullptr);
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        ui::FileDialogRecorder files;
        files.Answer(card);
        PressToolbarButton(w->Designer(), Q("打开"));

        // A cell's text is drawn a focus frame's margin and a pixel in from
        // each side of its column.
        const auto expectWhole = [](QTableWidget *table) {
            const QFontMetrics metrics(table->font());
            const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
            int texts = 0;
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem *item = table->item(r, c); item && !item->text().isEmpty()) {
                        ++texts;
                        EXPECT_LE(metrics.horizontalAdvance(item->text()) + margins, table->columnWidth(c))
                            << item->text().toStdString();
                    }
            return texts;
        };
        QTableWidget *parameters = nullptr;
        int texts = 0;
        for (QTableWidget *table : w->Designer()->findChildren<QTableWidget *>()) {
            texts += expectWhole(table);
            if (table->horizontalHeaderItem(1) && table->horizontalHeaderItem(1)->text() == Q("默认值"))
                parameters = table;
        }
        EXPECT_GT(texts, 100) << "the template's boxes are in the tables";
        ASSERT_NE(parameters, nullptr);
        ASSERT_EQ(parameters->item(2, 0)->text(), Q("制表日期"));
        parameters->item(2, 1)->setText(Q("2026-12-13 星期日 上午"));
        expectWhole(parameters);

        boxes.ExpectMessage(Q("报表还没保存,是否退出?"), ui::Answer::Yes);
        w->close();
        Flush();
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    }
    ui::UnloadWindow(QStringLiteral("ReportDesignerWindow"));
    MainConnection.Close();
}

// The preview draws page 1 across its pane, and again at the pane's new
// width; alignments read by name and are stored as their codes.
TEST(ReportDesigner, PreviewFillsItsPaneAndAlignmentsHaveNames)
{
    QTemporaryDir dir;
    report::Report source;
    source.SetTitle(Q("收货单"));
    source.DetailGrid().Recordset().AddField(Q("编号"), report::FieldText);
    source.DetailGrid().Columns().Add(Q("编号"), Q("编号"), Q("编号"), 2.4);
    const QString path = dir.filePath(Q("t.grf"));
    ASSERT_TRUE(source.SaveToFile(path));

    DesignerWindow d;
    d.w->resize(1000, 700);
    ASSERT_TRUE(d.designer()->Open(path));
    auto *pane = d.designer()->findChild<QScrollArea *>(Q("预览"));
    ASSERT_NE(pane, nullptr);
    const auto fills = [&] {
        const int width = d.designer()->PreviewImage().width();
        return width > pane->viewport()->width() * 8 / 10 && width <= pane->viewport()->width();
    };
    EXPECT_GT(pane->width(), d.w->width() / 3);
    EXPECT_TRUE(testsupport::Eventually(fills))
        << d.designer()->PreviewImage().width() << " in " << pane->viewport()->width();
    const int before = d.designer()->PreviewImage().width();
    d.w->resize(1400, 700);
    EXPECT_TRUE(testsupport::Eventually([&] { return fills() && d.designer()->PreviewImage().width() > before; }));

    // The detail's columns: 标题对齐 and 内容对齐 by name.
    QTableWidget *columns = nullptr;
    for (QTableWidget *t : d.designer()->findChildren<QTableWidget *>())
        if (t->horizontalHeaderItem(4) && t->horizontalHeaderItem(4)->text() == Q("标题对齐"))
            columns = t;
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->rowCount(), 1);
    EXPECT_EQ(columns->item(0, 4)->text(), Q("居中"));
    EXPECT_EQ(columns->item(0, 5)->text(), Q("居中"));
    columns->item(0, 4)->setText(Q("右下"));
    columns->item(0, 5)->setText(Q("左"));
    d.designer()->Post();
    const report::ColumnModel &c = d.designer()->Report()->Model().grid.columns.at(0);
    EXPECT_EQ(c.titleCell.align, report::AlignRight | report::AlignBottom);
    EXPECT_EQ(c.contentCell.align, report::AlignLeft);
    const QStringList names = [] {
        QStringList n;
        for (const auto &[value, name] : report::AlignmentChoices())
            n << name;
        return n;
    }();
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 12); // each name stands for one code
}
