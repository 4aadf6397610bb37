/*
 * Runs code from a shared library inside this process: load, look up the entry, call it, unload.
 * The call is synchronous, so the caller waits until the module is done.
 */
#include "services/plugins.h"

#include "components/base/programfolder.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/pluginentry.h"

#include <QFile>

#include <dlfcn.h>

QString PluginModulePath(const QString &fileName)
{
    return base::ProgramFolder() + QLatin1Char('/') + fileName;
}

bool RunPluginModule(const QString &path, std::intptr_t a, std::intptr_t b)
{
    // RTLD_NOW: a module with unresolved symbols fails here, with the load
    // message, not in the middle of its call.
    void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        ui::MsgBox(QStringLiteral("加载程序模块失败：") + path, QString(), ui::Icon::Information);
        return false;
    }
    auto entry = reinterpret_cast<VedarudPluginEntry>(dlsym(module, VEDARUD_PLUGIN_ENTRY_NAME));
    if (!entry) {
        ui::MsgBox(QStringLiteral("文件可能被破坏：") + path, QString(), ui::Icon::Information);
        dlclose(module);
        return false;
    }
    // The module gets the addresses of the program's own objects, not copies, so its changes to
    // them remain after the call.
    entry(&MainConnection, b, &登录信息, a);
    // From here on, pointers into the module's code or static data may dangle.
    dlclose(module);
    return true;
}
