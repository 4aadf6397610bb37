// The road of a user: from the main windows' menus to "员工管理" and "设置公司",
// a new person saved there, and that person signing in.

#include "assets/assetmainwindow.h"
#include "basedata/basedatawindows.h"
#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/password.h"
#include "shell/loginwindow.h"
#include "shell/warehousemainwindow.h"
#include "tests/basedata/org/orgtesthelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orgtest;

namespace {

// A screenshot for a reviewer, in $VEDARUD_SCREENSHOT_DIR (default: the
// temporary folder's "vedarud-screenshots").
void Shoot(QWidget *widget, const QString &name)
{
    // An unset and an empty variable both come back as an empty string, so either one selects the
    // temporary folder.
    QString folder = qEnvironmentVariable("VEDARUD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("vedarud-screenshots"));
    QDir().mkpath(folder);
    // Pending layout and paint events run before the grab, so the picture shows the state the test
    // has just produced.
    QCoreApplication::processEvents();
    const QPixmap shot = widget->grab();
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

} // namespace

TEST(EmployeeMenu, FromTheMenuToASignedInAccount)
{
    OrgDatabase d(db::Dialect::SQLite);
    ASSERT_TRUE(d.ok()) << d.error();
    d.AddCompany(Q("20001"), Q("总公司"));
    d.AddDepartment(Q("30001"), Q("20001"), Q("仓储部"));
    // 收货组 lies below another department, so the company that the saved row carries has to be found
    // by climbing 30002 -> 30001 -> 20001.
    d.AddDepartment(Q("30002"), Q("30001"), Q("收货组"));
    basedata::RegisterBaseDataWindows();
    // The style is set for the whole process, not for this test's windows, so the last lines put
    // Blocking back.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    {
        // The inner scope destroys the main window before the modal style is restored and the
        // recorder is checked.
        WarehouseMainWindow main;
        QAction *menu = main.findChild<QAction *>(Q("基础数据/部门员工"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        auto *w = qobject_cast<basedata::EmployeeWindow *>(ui::LoadedWindow(basedata::EmployeeWindowClass()));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), Q("员工管理"));
        EXPECT_FALSE(w->isPicker());

        w->tree()->setCurrentItem(TreeItem(w->tree(), Q("收货组")));
        w->findChild<QAction *>(Q("Button_添加员工"))->trigger();
        w->findChild<QLineEdit *>(Q("Edit_姓名"))->setText(Q("钱七"));
        w->findChild<QLineEdit *>(Q("Edit_工号"))->setText(Q("Q7"));
        auto *mayLogIn = w->findChild<QCheckBox *>(Q("Chk_允许登录"));
        mayLogIn->setChecked(true);
        // The expectation has to be queued before the click, because the question comes up while
        // the save is still running.
        boxes.ExpectMessage(Q("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？"), ui::Answer::No);
        w->findChild<QAbstractButton *>(Q("Button_保存"))->click();

        // One count over all the conditions: the tree item gave 上级, its company gave 店面编号, and the
        // bound value is the digest, not the password itself.
        EXPECT_EQ(Count(d.connection(), Q("SELECT 1 FROM 员工信息 WHERE 名称 = '钱七' AND 工号 = 'Q7' AND 上级 = '30002' "
                                          "AND 店面编号 = '20001' AND 允许登录 = 1 AND 密码 = ?"),
                        {PasswordDigest(basedata::DefaultEmployeePassword())}),
                  1);
        EXPECT_EQ(Count(d.connection(), Q("SELECT 1 FROM 系统日志 WHERE 操作事件 = '添加了新账号:钱七'")), 1);
        // The caption's password signs the new account in.
        const QString caption = mayLogIn->text();
        // Skips the four characters of "默认密码" and takes the next three, so a default password of
        // another length breaks this line. Without that text in the caption, indexOf gives -1, the
        // cut starts at 3 and the sign-in below fails.
        const QString shown = caption.mid(caption.indexOf(Q("默认密码")) + 4, 3);
        QString password = shown;
        QString number;
        EXPECT_TRUE(VerifyLogin(Q("钱七"), password, &number, true));
        EXPECT_EQ(number, w->currentNumber());
        Shoot(w, Q("employeewindow"));

        // 超级按钮17 opens "设置公司".
        auto *button = main.findChild<QAbstractButton *>(Q("超级按钮17"));
        ASSERT_NE(button, nullptr);
        button->click();
        QWidget *companies = ui::LoadedWindow(Q("CompanyListWindow"));
        ASSERT_NE(companies, nullptr);
        EXPECT_EQ(companies->windowTitle(), Q("设置公司"));
        Shoot(companies, Q("companylistwindow"));
        ui::UnloadWindow(Q("CompanyListWindow"));
        ui::UnloadWindow(basedata::EmployeeWindowClass());
        // No event loop runs here, so deletions queued by deleteLater are carried out by hand
        // while the main window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        AssetMainWindow assets;
        QAction *menu = assets.findChild<QAction *>(Q("基础数据/部门员工"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        // The employee window of the first part is already unloaded, so one found here was opened
        // by this main window's action.
        EXPECT_NE(qobject_cast<basedata::EmployeeWindow *>(ui::LoadedWindow(basedata::EmployeeWindowClass())), nullptr);
        ui::UnloadWindow(basedata::EmployeeWindowClass());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
    // Checked last, so boxes shown while the windows were being torn down count too.
    EXPECT_TRUE(boxes.Clean());
}
