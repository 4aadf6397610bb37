#pragma once
// The program folder, for the windows and services above components/base:
// the executable's folder unless the environment variable VEDARUD_HOME names
// another (DECISIONS 7). The implementation lives in components/base.

#include "components/base/programfolder.h"

namespace ui {

using base::ProgramFile;
using base::ProgramFolder;

} // namespace ui
