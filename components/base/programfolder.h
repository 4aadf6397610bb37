#pragma once
// The program folder: where the files beside the program live ("Client.dat",
// "config.dat", "Reports/", the embedded database ...). It is the folder of
// the executable, unless the environment variable VEDARUD_HOME names another.

#include <QString>

namespace base {

inline constexpr const char *kProgramFolderVariable = "VEDARUD_HOME";

QString ProgramFolder();
// A path inside the program folder; "\" in the name becomes "/".
QString ProgramFile(const QString &name);

} // namespace base
