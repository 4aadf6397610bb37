/*
 * Runs three menu commands that keep no state of their own, handing the work to a plug-in, the
 * desktop or the database backend. The two that touch the database ask for a permission first and
 * end quietly without it.
 */
#include "maintenance/smallcommands.h"

#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "maintenance/databasemaintenance.h"
#include "services/dataaccess.h"
#include "services/permissions.h"
#include "services/plugins.h"
#include "services/systemlog.h"
#include "services/xmlsettings.h"

#include <QApplication>

void RunDataInitModule()
{
    if (!RequirePermission(QStringLiteral("87")))
        return;
    RunPluginModule(PluginModulePath(QStringLiteral("DataInit.dll")));
}

QString HomePageAddress()
{
    QString address;
    ReadXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("HomePage"),
                   address);
    // A value of blanks alone becomes empty, so OpenHomePage then does nothing.
    return address.trimmed();
}

void OpenHomePage()
{
    const QString address = HomePageAddress();
    if (address.isEmpty())
        return;
    ui::OpenWithDesktop(address);
}

void ShrinkDatabase()
{
    if (!RequirePermission(QStringLiteral("88")))
        return;
    WriteSystemLog(QStringLiteral("执行了压缩数据库"));
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = maintenance::DatabaseMaintenance::For(MainConnection.target())->Shrink(MainConnection, &error);
    // Qt stacks override cursors, so this undoes the one set above, before the message box waits
    // for the user.
    QApplication::restoreOverrideCursor();
    ui::MsgBox(ok ? QStringLiteral("恭喜！数据库压缩完毕") : error, QString(), ui::Icon::Information);
}
