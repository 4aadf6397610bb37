// Screenshots of the asset shell and its settings windows for a reviewer:
// PNGs in $VEDARUD_SCREENSHOT_DIR (default: the temporary folder's
// "vedarud-screenshots").

#include "assetmaintest.h"

#include "assets/assetmainwindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "widgets/colorsettingswindow.h"
#include "widgets/visiblecolumnswindow.h"

#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace assettest;

namespace {

// Fills a signed-in SQLite database with a few rows, shows the asset main window and two settings
// windows over it, and stores a PNG of each state in one folder. The rows go in before the window
// is built, so they are there when its tree fills. The test hands each widget to Save, which gets
// the folder from ShotFolder, and ShotFolder creates it on every call. The pictures are not
// compared with anything; the test fails on an empty grab, a failed write or an unexpected message
// box.
QString ShotFolder()
{
    QString folder = qEnvironmentVariable("VEDARUD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("vedarud-screenshots"));
    QDir().mkpath(folder);
    return folder;
}

// The fatal check leaves only this function, so after an empty grab the test still goes on to the
// next picture.
void Save(QWidget &widget, const QString &name)
{
    // Layout and paint events queued by show() or resize() run first; without them the grab could
    // show the previous size.
    QCoreApplication::processEvents();
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(QDir(ShotFolder()).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

} // namespace

TEST(AssetScreenshots, MainWindowAndSettingsWindows)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    const char *rows[] = {
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1001','办公设备',0,'0')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1002','电脑',0,'1001')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1003','打印机',0,'1001')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1004','车辆',0,'0')",
        "INSERT INTO 资产来源(编号,名称) VALUES('01','购置')",
        "INSERT INTO 资产来源(编号,名称) VALUES('02','调入')",
        "INSERT INTO 公司信息(编号,名称) VALUES('20001','总公司')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES('30001','财务部','20001')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES('30002','技术部','20001')",
        "INSERT INTO 使用情况(编号,名称) VALUES('01','在用')",
        "INSERT INTO 使用情况(编号,名称) VALUES('02','闲置')",
        "INSERT INTO 仓库信息(编号,名称) VALUES('80001','一号库')",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30001','1000009')",
    };
    for (const char *sql : rows)
        ASSERT_TRUE(s.exec(QString::fromUtf8(sql)));

    // Stands before the window so that a message box raised while it is built or shown is recorded
    // too.
    ui::DialogRecorder boxes;
    AssetMainWindow w;
    w.resize(1024, 700);
    w.show();
    w.FilterTree()->expandAll();
    Save(w, QStringLiteral("asset-main-1024x700"));
    w.resize(1600, 1000);
    Save(w, QStringLiteral("asset-main-1600x1000"));
    w.SetAssetInfoHeight(49);
    Save(w, QStringLiteral("asset-main-1600x1000-folded"));
    w.SetAssetInfoHeight(192);

    ColorSettingsWindow colours;
    colours.show();
    Save(colours, QStringLiteral("asset-colour-settings"));
    VisibleColumnsWindow columns;
    columns.show();
    Save(columns, QStringLiteral("asset-visible-columns"));
    w.hide();
    EXPECT_TRUE(boxes.Messages().empty());
}
