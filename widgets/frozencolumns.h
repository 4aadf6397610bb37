#pragma once
// 视图 › 设置不滚动列 of AssetMainWindow, and the warning the settings of
// the asset list share when "config.dat" cannot be written.

#include "services/xmlsettings.h"

#include <QString>

class QWidget;

namespace grid {
class FlexGrid;
}

inline constexpr const char *kFrozenColumnsPrompt = "指定前面列数不随滚动条滚动,设置为0则解除固定列状态";
inline constexpr const char *kFrozenColumnsTitle = "设置不滚动列";

// Asks for the number of leading columns of `list` (the asset list) that do
// not scroll (default: FrozenColumnsText). Only a whole number from 0 is
// taken; another text asks again. On confirmation: Config/FixedCols of
// "config.dat", FrozenColumnsText and the FrozenCols of `list` when there is
// one (the grid clamps a number above its columns). Cancel changes nothing.
void SetFrozenColumns(grid::FlexGrid *list, QWidget *parent = nullptr);

// Shows SettingsNotSavedText for "config.dat" (warning icon).
void ShowSettingsNotSaved(QWidget *parent = nullptr);
