#pragma once
// Plug-in modules: shared libraries beside the program, each with the one
// entry "通用接口" (services/pluginentry.h). A module is loaded for exactly one
// call and unloaded when the entry returns, so replacing its file takes
// effect at the next call.

#include <QString>

#include <cstdint>

// The path of a module file beside the program: the program folder + "/" +
// the file name ("RkZh.dll").
QString PluginModulePath(const QString &fileName);

// Loads the module at `path`, calls its entry with (&MainConnection, b,
// &登录信息, a) and unloads it. A module that cannot be loaded shows
// "加载程序模块失败：" + path; one without the entry shows "文件可能被破坏：" +
// path and is unloaded (information icon both). The program goes on either
// way; the result says whether the entry ran.
bool RunPluginModule(const QString &path, std::intptr_t a = 0, std::intptr_t b = 0);
