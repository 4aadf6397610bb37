#include "maintenance/smallcommands.h"

#include "components/ui/desktop.h"
#include "core/permissions.h"
#include "core/plugins.h"
#include "core/xmlsettings.h"

void RunDataInitModule()
{
    if (!RequirePermission(QStringLiteral("87")))
        return;
    RunPluginModule(PluginModulePath(QStringLiteral("DataInit.dll")));
}

QString HomePageAddress()
{
    QString address;
    ReadXmlSetting(core::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("HomePage"),
                   address);
    return address.trimmed();
}

void OpenHomePage()
{
    const QString address = HomePageAddress();
    if (address.isEmpty())
        return;
    ui::OpenWithDesktop(address);
}
