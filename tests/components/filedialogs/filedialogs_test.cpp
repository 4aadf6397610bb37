// Every file dialog of the program, opened as a user opens it and read
// through the hook of ui::ChooseFileName: its filter lists the files of the
// kind the action is about (and no others), and it starts in the folder the
// action is about.

#include "tests/assets/assetfixture.h"
#include "tests/assets/edittest.h"
#include "assets/asseteditwindow.h"
#include "components/base/programfolder.h"
#include "components/report/designer.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "reports/reportdesignerwindow.h"
#include "tests/support/controls.h"
#include "tests/support/filefilter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

using namespace assettest;

namespace {

// The folder a dialog about `wanted` starts in: it, or the nearest folder
// above it that is there.
QString Existing(QString wanted)
{
    // Climbs one folder per pass, so a missing /home/u/Pictures gives /home/u. The second test
    // ends the loop at a root, whose path() is itself; without it a root that is not there would
    // loop forever.
    while (!QFileInfo(wanted).isDir() && QFileInfo(wanted).path() != wanted)
        wanted = QFileInfo(wanted).path();
    return QDir::cleanPath(wanted);
}

void PressDesigner(report::ReportDesigner *designer, const QString &caption)
{
    testsupport::PressToolbarButton(designer, caption);
}

// An edit that makes the designer's report changed (the title, typed).
void ChangeTitle(report::ReportDesigner *designer)
{
    // A failed ASSERT in a void helper leaves only this helper; the calling test goes on with the
    // title untouched.
    auto *title = designer->findChild<QLineEdit *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    // The committed text replaces the selection; without selectAll it would be inserted into the
    // title already there.
    title->selectAll();
    QInputMethodEvent event;
    // A commit string reaches the line edit as user input does, so textEdited is emitted; setText
    // would change the text without that signal.
    event.setCommitString(Q("新标题"));
    QApplication::sendEvent(title, &event);
}

} // namespace

TEST(FileDialogs, EveryDialogListsItsFilesAndStartsInItsFolder)
{
    AssetWorld world(db::Dialect::SQLite, false);
    ASSERT_TRUE(world.ok()) << world.error().toStdString();
    assets::RegisterAssetWindows();
    // The style is set by a free function and so outlasts this test, which is why the last line
    // sets Blocking again.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    const QString reports = base::ProgramFolder() + QStringLiteral("/Reports");
    ASSERT_TRUE(QDir().mkpath(reports));
    // The folder and the template in it are deleted when this object goes. It is declared before
    // both designers, so it outlives them.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString opened = elsewhere.filePath(QStringLiteral("卡片.grf"));
    {
        report::Report r;
        ASSERT_TRUE(r.SaveToFile(opened));
    }

    EditWindow edit;
    edit->Pages()->setCurrentIndex(2); // 文档管理
    report::ReportDesigner designer;
    ReportDesignerWindow designerWindow;

    // Upper-case suffixes here and in the templates check that a filter ignores case. Among the
    // hidden names, "jpg" has no dot and "mx.grf.bak" has the suffix in the middle, so a loose
    // pattern is caught.
    const QStringList pictures = {Q("正面.jpg"), Q("B.PNG"), Q("c.gif"), Q("d.bmp")};
    const QStringList templates = {Q("mx.grf"), Q("卡片.GRF")};
    const QStringList anyFile = {Q("合同.pdf"), Q("无后缀"), Q("a.jpg")};
    struct Case {
        const char *dialog;
        std::function<void()> open;
        QStringList listed;
        QStringList hidden;
        QString folder;
    };
    // The folders are worked out while the table is built, but the open steps run later, in the
    // loop. They capture by reference, so they act on the same windows in table order.
    const std::vector<Case> cases{
        {"资产图片 选择图片",
         [&] {
             testsupport::Click(edit.w.data(), "超级按钮12");
             QWidget *window = ui::LoadedWindow(Q("AssetPictureWindow"));
             // This ASSERT leaves only the lambda. The loop then finds no request and stops the
             // test at "no file dialog".
             ASSERT_NE(window, nullptr);
             testsupport::Click(window, "Button_选择图片");
             window->close();
         },
         pictures,
         {Q("说明.txt"), Q("vedarud.db"), Q("jpg")},
         Existing(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))},
        {"资产文档 增加", [&] { testsupport::Click(edit.w.data(), "超级按钮16"); }, anyFile, {},
         Existing(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))},
        {"资产文档 修改",
         [&] {
             // The row is put into the list by hand and made current before the click, so this
             // case does not depend on the one that adds a document.
             edit->DocumentList()->addItem(Q("旧.pdf"));
             edit->DocumentList()->item(0)->setData(Qt::UserRole, 1400000001);
             edit->DocumentList()->setCurrentRow(0);
             testsupport::Click(edit.w.data(), "超级按钮13");
         },
         anyFile, {},
         Existing(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))},
        {"报表设计 打开", [&] { PressDesigner(&designer, Q("打开")); }, templates, {Q("a.xlsx"), Q("mx.grf.bak")},
         reports},
        {"报表设计 另存为", [&] { PressDesigner(&designer, Q("另存为")); }, templates, {Q("a.xlsx")}, reports},
        {"报表设计器 保存为新文件",
         [&] {
             {
                 // The inner scope ends before the save below, so this recorder answers only the
                 // opening, and the save dialog goes to the loop's recorder.
                 ui::FileDialogRecorder opening;
                 opening.Answer(opened);
                 PressDesigner(designerWindow.Designer(), Q("打开"));
             }
             ChangeTitle(designerWindow.Designer());
             // The changed title makes saving ask this question. The answer No leads on to the
             // file dialog under test, and it must be queued before the call that asks.
             boxes.ExpectMessage(Q("报表已经更新,是否覆盖保存?"), ui::Answer::No);
             designerWindow.SaveReportTemplate();
         },
         templates, {Q("a.xlsx")}, QDir::cleanPath(elsewhere.path())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        // A new recorder for each case keeps requests of earlier cases out of the check below,
        // which would otherwise pass on an old dialog.
        ui::FileDialogRecorder files;
        c.open();
        // This must be an ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(files.Requests().empty()) << "no file dialog";
        const ui::FileDialogRequest &request = files.Requests().back();
        for (const QString &name : c.listed)
            EXPECT_TRUE(testsupport::DialogListsFile(request.filter, name))
                << name.toStdString() << " with " << request.filter.toStdString();
        for (const QString &name : c.hidden)
            EXPECT_FALSE(testsupport::DialogListsFile(request.filter, name))
                << name.toStdString() << " with " << request.filter.toStdString();
        EXPECT_EQ(request.folder, c.folder);
    }
    EXPECT_TRUE(boxes.Problems().isEmpty()) << boxes.Problems().join(u'\n').toStdString();
    // The report designer starts where its template lies once one is open.
    ui::FileDialogRecorder files;
    // One answer serves both presses. The first opens the template from elsewhere, and only the
    // second request can show that template's folder, hence the size check before back().
    files.Answer(opened);
    PressDesigner(&designer, Q("打开"));
    PressDesigner(&designer, Q("打开"));
    ASSERT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(files.Requests().back().folder, QDir::cleanPath(elsewhere.path()));
    designerWindow.Designer()->SetSaved();
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}
