/*
 * Feeds the open database, one of its companion files or a link to it to the program's own windows
 * and calls, and collects whatever went wrong as readable text. Roads() pairs a function that
 * builds the path with one that drives the feature, and an empty list of problems is a pass.
 * Recorders answer the message boxes and file dialogs in the user's place, so they are scripted
 * before the driven call. The roads share MainConnection, the configured backup folder and files
 * left on disk, so they run one at a time, after SignInAdministrator.
 */
#include "tests/shell/dblocks/dbroads.h"

#include "assets/assetattachments.h"
#include "assets/asseteditwindow.h"
#include "components/base/databasefiles.h"
#include "components/base/programfolder.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/report/designer.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "maintenance/databasemaintenance.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/updaterun.h"
#include "reports/reporthosting.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/xmlsettings.h"
#include "tests/shell/dblocks/dblockshelpers.h"
#include "widgets/gridsetup.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTreeWidget>

#include <unistd.h>

namespace dblocks {

namespace {

// The program's own function builds the expected text, and the roads compare it whole. A road that
// reports a resolved or respelled path instead of the one given therefore counts as a failure.
QString Refusal(const QString &pick) { return base::DatabaseFileInUseText(pick); }

// The problems of the boxes: one that was not scripted, a wrong text, or a
// scripted one that never showed.
void CheckBoxes(const ui::DialogRecorder &boxes, QStringList &problems)
{
    if (!boxes.Clean())
        problems << QStringLiteral("boxes shown: ") + boxes.MessageTexts().join(QLatin1Char('|'))
                        + QStringLiteral("; ") + boxes.Problems().join(QLatin1Char('|'));
}

void Expect(QStringList &problems, bool ok, const char *what)
{
    if (!ok)
        problems << QString::fromUtf8(what);
}

// A recorder for a road that must show the refusal of `pick` (after the
// boxes of `before`, answered Yes) and nothing else.
struct RefusalBoxes {
    // The boxes are scripted in the order they must appear: the questions of `before` first, the
    // refusal last. Build this ahead of the driven call, or its boxes arrive unscripted.
    explicit RefusalBoxes(const QString &pick, const QStringList &before = {})
    {
        for (const QString &text : before)
            boxes.ExpectMessage(text, ui::Answer::Yes);
        boxes.ExpectMessage(Refusal(pick), ui::Answer::OK);
    }
    ui::DialogRecorder boxes;
};

QString Folder(const QString &database) { return QFileInfo(database).absolutePath(); }

// A second name of the database file (a hard link) at `path`.
QString HardLink(const QString &database, const QString &path)
{
    // Creating a link does not create missing folders, so the parent is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // link() fails when the name already exists, so one left by an earlier run goes first.
    // Removing a hard link drops only that name; the database stays under its own.
    QFile::remove(path);
    ::link(QFile::encodeName(database).constData(), QFile::encodeName(path).constData());
    return path;
}

// A symbolic link to the database at `path`.
QString SymbolicLink(const QString &database, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::link does not overwrite either. Removing a symbolic link deletes the link itself and
    // leaves the database it points to.
    QFile::remove(path);
    QFile::link(database, path);
    return path;
}

// 5 March 2024 gives "20240305", the form used both for the backup's file name and for its 备份记录
// value.
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

// The setting goes into the program's configuration file and outlasts the road, so each road that
// depends on it sets its own folder first.
void SetBackupFolder(const QString &folder)
{
    WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("Bakpath"), folder);
}

// A failed query or a missing row gives -1, so a check for 0 rows cannot pass merely because the
// statement did not run.
int Count(const QString &sql)
{
    db::Recordset rs;
    if (!rs.Open(sql, &MainConnection) || rs.Eof())
        return -1;
    return rs.Fields(0).ToInt();
}

// The empty path makes the designer ask for a file, and the recorder answers with `pick`. Besides
// the false result, the report's file path must stay empty, or a later save could go to the
// database's file.
QStringList DesignerOpen(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick);
    ui::FileDialogRecorder files;
    files.Answer(pick);
    report::ReportDesigner designer;
    Expect(problems, !designer.Open(QString()), "the designer opened the file");
    Expect(problems, designer.Report()->FilePath().isEmpty(), "the designer took the file as its template");
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// The picked journal does not exist beforehand, so its mere existence afterwards proves a write.
// It also means that the refusal has to go by the name, as there is no file yet to compare with
// the database.
QStringList DesignerSave(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick);
    ui::FileDialogRecorder files;
    files.Answer(pick);
    report::ReportDesigner designer;
    Expect(problems, !designer.SaveAs(QString()), "the designer saved");
    Expect(problems, !QFileInfo::exists(pick), "the file was written");
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// No box is scripted, because this road reports through LoadFailure(). Only the file name of
// `pick` is passed on, so the link must lie where ReportTemplatePath looks, and the refusal names
// that path rather than `pick`.
QStringList TemplateByName(const QString &pick)
{
    QStringList problems;
    ui::DialogRecorder boxes;
    report::Report r;
    const QString path = ReportTemplatePath(QFileInfo(pick).fileName());
    Expect(problems, !LoadReportTemplate(r, path), "the template loaded");
    if (r.LoadFailure() != Refusal(path))
        problems << QStringLiteral("the load failed with: ") + r.LoadFailure();
    CheckBoxes(boxes, problems);
    return problems;
}

// Both the visible list and the pending changes are checked, since a document missing from the
// list could still be stored at the next save.
QStringList DocumentAdded(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick);
    ui::FileDialogRecorder files;
    files.Answer(pick);
    // QPointer turns null if the window deletes itself while driven, and the delete below then
    // does nothing.
    QPointer<assets::AssetEditWindow> w = new assets::AssetEditWindow;
    w->show();
    w->Pages()->setCurrentIndex(2); // 文档管理
    w->AddAssetDocument();
    Expect(problems, w->DocumentList()->count() == 0, "the document was listed");
    Expect(problems, w->PendingChanges().Documents().empty(), "the document waits to be saved");
    delete w.data();
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// AddDocument is called directly, skipping the file dialog and its check, as if `pick` had been an
// ordinary file when chosen. The save must therefore check again, and it answers through `error`
// instead of a box.
QStringList DocumentSaved(const QString &pick)
{
    QStringList problems;
    ui::DialogRecorder boxes;
    assets::AssetAttachmentChanges changes;
    changes.AddDocument(QStringLiteral("1400000098"), QStringLiteral("旧文档.pdf"), pick);
    QString error;
    Expect(problems, !changes.SaveDocuments(QStringLiteral("ZC0001"), &error), "the document was stored");
    if (error != Refusal(pick))
        problems << QStringLiteral("the save failed with: ") + error;
    Expect(problems, Count(QStringLiteral("SELECT COUNT(*) FROM 文档信息 WHERE 编号 = '1400000098'")) == 0,
           "a document row was written");
    CheckBoxes(boxes, problems);
    return problems;
}

// The stored row takes its name from `pick`, so that opening the document leads to the very place
// in TempFile where the link lies.
QStringList DocumentOpened(const QString &pick)
{
    QStringList problems;
    QVariant affected;
    MainConnection.ExecuteWithValues(
        QStringLiteral("INSERT INTO 文档信息 (编号, 名称, 资产编号, 文档) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("1400000099"), QFileInfo(pick).fileName(), QStringLiteral("ZC0001"),
         QByteArray("%PDF-1.4 a contract")},
        &affected);
    RefusalBoxes refusal(pick);
    ui::DesktopRecorder opened;
    Expect(problems, assets::OpenAssetDocument(QStringLiteral("1400000099")).isEmpty(), "the document was written");
    Expect(problems, opened.Opened().isEmpty(), "the document was opened");
    // Writing through the link would put the document's bytes into the database, and replacing the
    // link would mean the path was used after all. The link must still be there.
    Expect(problems, QFileInfo(pick).isSymLink(), "the link was replaced");
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// The confirming question comes first and is answered Yes; the refusal follows. The receiver only
// sets a flag, which shows whether the picture was handed over.
QStringList PictureTyped(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick, {QStringLiteral("请确认操作,是否继续执行?")});
    bool received = false;
    assets::AssetPictureArgs args;
    args.receiver = [&received](const QByteArray &, const QString &, int) { received = true; };
    QPointer<assets::AssetPictureWindow> w = new assets::AssetPictureWindow(args);
    w->findChild<QLineEdit *>(QStringLiteral("Edit_图片路径"))->setText(pick);
    w->show();
    w->ConfirmAssetPicture();
    Expect(problems, !received, "the picture was taken");
    // `w` is tested first because a window that closed may already be deleted.
    Expect(problems, w && w->isVisible(), "the picture window closed");
    delete w.data();
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// Here the refusal must come while choosing, before the path reaches the field, unlike
// PictureTyped, where it comes at the confirmation.
QStringList PictureChosen(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick);
    ui::FileDialogRecorder files;
    files.Answer(pick);
    QPointer<assets::AssetPictureWindow> w = new assets::AssetPictureWindow;
    w->show();
    w->ChooseAssetPictureFile();
    Expect(problems, w->findChild<QLineEdit *>(QStringLiteral("Edit_图片路径"))->text().isEmpty(),
           "the path was taken into the field");
    delete w.data();
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// The export makes its file name from the title, so passing the link's base name, 库存状况 for
// 库存状况.xlsx, aims it at the link. The grid gets one line so that there is something to export.
QStringList ListExported(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick);
    ui::DesktopRecorder opened;
    grid::FlexGrid g;
    g.FormatString(QStringLiteral("编号|名称|数量"));
    g.AddItem(QStringLiteral("13000010\t红茶\t5"));
    ExportGridReport(g, QFileInfo(pick).completeBaseName(), QString(), false, false);
    Expect(problems, opened.Opened().isEmpty(), "an export was opened");
    Expect(problems, QFileInfo(pick).isSymLink(), "the link was replaced");
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

QStringList PrintedToFile(const QString &pick)
{
    QStringList problems;
    RefusalBoxes refusal(pick);
    report::Report r;
    if (!LoadReportTemplate(r, ReportTemplatePath(QStringLiteral("Stock_I.grf"))))
        return {QStringLiteral("no template: ") + r.LoadFailure()};
    SetReportConnectionAndQuery(r, BuildConnectionString(), QStringLiteral("SELECT * FROM 库存状况"));
    if (!r.PrintPreview(false))
        return {QStringLiteral("no preview")};
    QPointer<QWidget> preview = r.PreviewWindow();
    QAction *print = nullptr;
    // The action is found by its text as Qt translates it, so the search works whichever
    // translation is loaded.
    for (QAction *a : preview->findChildren<QAction *>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
            print = a;
    if (!print) {
        preview->close();
        return {QStringLiteral("no 打印 in the preview")};
    }
    // The handler has to be in place before the trigger below, since the dialog appears during
    // that call and is filled in and closed from here.
    WhenShown<QPrintDialog> printDialog([&](QPrintDialog *dialog) {
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (printers && file) {
            printers->setCurrentIndex(
                printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
            file->setText(pick);
            dialog->accept(); // 打印
            // A refused file leaves the dialog open, so a hidden dialog means that the path was
            // accepted.
            if (!dialog->isVisible()) {
                problems << QStringLiteral("the print dialog took the file");
                return; // and the preview prints into it
            }
        } else {
            problems << QStringLiteral("no PDF printer or file box in the print dialog");
        }
        // After a refusal the dialog is still open, and rejecting it ends the printing without
        // output.
        dialog->reject();
    });
    print->trigger();
    Expect(problems, printDialog.Seen(), "no print dialog");
    preview->close();
    // Whatever the closing preview queued for deletion is destroyed here, while the report `r`
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// The backup folder is set to the link's folder and the link carries today's name, so the backup's
// own target is the link. Neither the link nor the table of backups may change.
QStringList BackedUp(const QString &pick)
{
    QStringList problems;
    SetBackupFolder(Folder(pick));
    RefusalBoxes refusal(pick);
    BackupDatabase();
    Expect(problems, QFileInfo(pick).isSymLink(), "the link was replaced");
    Expect(problems, Count(QStringLiteral("SELECT COUNT(*) FROM 备份信息 WHERE 备份记录 = '") + Today()
                               + QLatin1Char('\'')) == 0,
           "a backup was recorded");
    CheckBoxes(refusal.boxes, problems);
    return problems;
}

// The day comes from the file name: 20200101.trn gives 20200101. Its row is inserted only when
// missing, so repeated runs do not list the day twice.
QStringList Restored(const QString &pick)
{
    QStringList problems;
    const QString day = QFileInfo(pick).completeBaseName();
    SetBackupFolder(Folder(pick));
    if (Count(QStringLiteral("SELECT COUNT(*) FROM 备份信息 WHERE 备份记录 = '") + day + QLatin1Char('\'')) == 0)
        MainConnection.Execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES ('") + day
                               + QStringLiteral("')"));
    // A blocking modal window would hold OpenWindow until it closed. The style is shared by the
    // whole program, so it is put back straight after the opening.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    QPointer<BackupListWindow> window =
        qobject_cast<BackupListWindow *>(ui::OpenWindow(QStringLiteral("BackupListWindow")).window.data());
    ui::SetModalStyle(ui::ModalStyle::Blocking);
    if (!window)
        return {QStringLiteral("the backup list did not open")};
    QTreeWidget *list = window->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == day)
            list->setCurrentItem(list->topLevelItem(i));
    // Without a selected row there is nothing to restore. The window is unloaded before returning,
    // so that it does not stay open for the next road.
    if (!list->currentItem()) {
        ui::UnloadWindow(QStringLiteral("BackupListWindow"));
        return {QStringLiteral("the backup of ") + day + QStringLiteral(" is not listed")};
    }
    RefusalBoxes refusal(pick);
    window->RestoreDatabase();
    Expect(problems, MainConnection.IsOpen(), "the program's connection was closed");
    ui::UnloadWindow(QStringLiteral("BackupListWindow"));
    CheckBoxes(refusal.boxes, problems);

    // The restore itself refuses it as well, while the program's connection
    // is closed (as it is during a restore) and holds the file no more.
    const db::ConnectionTarget live = MainConnection.target();
    // The target was read before this close, because the restore needs to know which database it
    // is for.
    MainConnection.Close();
    QString error;
    const bool restored = maintenance::RestoreBackupFile(*maintenance::DatabaseMaintenance::For(live), pick, {},
                                                         &error);
    // The connection is opened again before the result is judged, because the roads that follow
    // need it.
    if (!MainConnection.Open(BuildConnectionString()))
        return problems << QStringLiteral("the database did not open again: ") + MainConnection.ErrorDescription();
    Expect(problems, !restored, "the restore read the database as its backup");
    if (error != Refusal(pick))
        problems << QStringLiteral("the restore failed with: ") + error;
    return problems;
}

// The update is tried in two steps, the digest and then the download run. Neither shows a box: the
// first answers with an empty digest, the second through the result's `refusal`.
QStringList Updated(const QString &pick)
{
    QStringList problems;
    ui::DialogRecorder boxes;
    Expect(problems, DigestOfFile(pick).isEmpty(), "the update check read the file");
    const UpdateFileEntry entry{QFileInfo(pick).fileName(), QStringLiteral("\\"), QString(32, QLatin1Char('0')),
                                QStringLiteral("0"), QStringLiteral("3.2")};
    // With the database's folder as the install folder, the entry's target becomes the database
    // itself. The refusal names the path that UpdateTargetPath builds, so the comparison uses that
    // rather than `pick`.
    const QString install = Folder(pick);
    // Nothing listens there: a row that got as far as its download fails too,
    // but without the refusal.
    const UpdateRunResult run = RunUpdateDownloads(QStringLiteral("http://127.0.0.1:9/"), install, {entry});
    Expect(problems, !run.complete && run.pending.empty(), "the update run went through");
    if (run.refusal != Refusal(UpdateTargetPath(entry, install)))
        problems << QStringLiteral("the update run said: ") + run.refusal;
    Expect(problems, !QFileInfo::exists(pick + QString::fromLatin1(kStagedSuffix)), "a staged file was written");
    CheckBoxes(boxes, problems);
    return problems;
}

} // namespace

// Building the list touches no file. Links are made when `pick` is called, so call it before
// `drive` and pass its result on. The lambdas name QString as their return type so that a
// concatenation is turned into a finished string before its parts go out of scope.
std::vector<Road> Roads()
{
    return {
        {QStringLiteral("报表设计 打开, the write-ahead log"), [](const QString &db) -> QString { return db + QStringLiteral("-wal"); },
         DesignerOpen},
        {QStringLiteral("报表设计 另存为, the journal that is not there"),
         [](const QString &db) -> QString { return db + QStringLiteral("-journal"); }, DesignerSave},
        {QStringLiteral("报表模板 by name, a hard link in Reports/"),
         [](const QString &db) -> QString { return HardLink(db, Folder(db) + QStringLiteral("/Reports/链接.grf")); },
         TemplateByName},
        {QStringLiteral("资产 文档 添加, a hard link"),
         [](const QString &db) -> QString { return HardLink(db, Folder(db) + QStringLiteral("/文档/说明书.pdf")); },
         DocumentAdded},
        {QStringLiteral("资产 保存, a document chosen earlier that is now a link"),
         [](const QString &db) -> QString { return SymbolicLink(db, Folder(db) + QStringLiteral("/文档/旧文档.pdf")); },
         DocumentSaved},
        {QStringLiteral("资产 文档 打开, a link where it is written"),
         [](const QString &db) -> QString { return SymbolicLink(db, base::ProgramFile(QStringLiteral("TempFile/合同.pdf"))); },
         DocumentOpened},
        {QStringLiteral("资产图片 路径 typed, another spelling"),
         [](const QString &db) -> QString {
             // For /data/vedarud.db this gives /data/Reports/../vedarud.db, the same file under a
             // text that differs, so comparing the strings alone would miss it.
             return Folder(db) + QStringLiteral("/Reports/../") + QFileInfo(db).fileName();
         },
         PictureTyped},
        {QStringLiteral("资产图片 选择, the shared memory"), [](const QString &db) -> QString { return db + QStringLiteral("-shm"); },
         PictureChosen},
        {QStringLiteral("列表 导出, a link with the export's name"),
         [](const QString &db) -> QString { return SymbolicLink(db, base::ProgramFile(QStringLiteral("库存状况.xlsx"))); },
         ListExported},
        {QStringLiteral("打印 to a file, the database"), [](const QString &db) -> QString { return db; }, PrintedToFile},
        {QStringLiteral("数据备份, a link with the day's name"),
         [](const QString &db) -> QString {
             return SymbolicLink(db, Folder(db) + QStringLiteral("/备份/") + Today() + QStringLiteral(".trn"));
         },
         BackedUp},
        {QStringLiteral("数据恢复, a hard link with a listed day's name"),
         [](const QString &db) -> QString { return HardLink(db, Folder(db) + QStringLiteral("/还原/20200101.trn")); }, Restored},
        {QStringLiteral("在线升级, the database listed as a file"), [](const QString &db) -> QString { return db; }, Updated},
    };
}

// Registering comes first because Restored opens BackupListWindow by its registered name. The
// employee is counted before being inserted, so a second call on the same database adds no
// duplicate.
bool SignInAdministrator(QString *error)
{
    RegisterMaintenanceWindows();
    db::Recordset rs;
    if (!rs.Open(QStringLiteral("SELECT COUNT(*) FROM 员工信息 WHERE 编号 = '1000001'"), &MainConnection)) {
        *error = MainConnection.ErrorDescription();
        return false;
    }
    if (rs.Fields(0).ToInt() == 0
        && !MainConnection.Execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 职位, 允许登录, 权限) VALUES "
                                                  "('1000001', '王小明', '系统管理员', 1, '50$51')"))) {
        *error = MainConnection.ErrorDescription();
        return false;
    }
    // The global login record is reset before it is filled, so nothing of an earlier login remains
    // in the fields not set here.
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("王小明")};
    登录信息.职位 = QStringLiteral("系统管理员");
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("信息部")};
    const QString reports = base::ProgramFile(QStringLiteral("Reports"));
    QDir().mkpath(reports);
    const QString stock = reports + QStringLiteral("/Stock_I.grf");
    // QFile::copy returns false when the target exists, so a template already in place must skip
    // the copy or a second call would fail. PrintedToFile loads this template.
    if (!QFileInfo::exists(stock) && !QFile::copy(QStringLiteral(VEDARUD_TEMPLATE_DIR "/Stock_I.grf"), stock)) {
        *error = QStringLiteral("the template Stock_I.grf could not be copied");
        return false;
    }
    return true;
}

} // namespace dblocks
