#pragma once
// 视图 › 设置不滚动列 of AssetMainWindow, and the checked write of one
// setting that the settings of the asset list share.

#include <QString>

class QWidget;

inline constexpr const char *kFrozenColumnsPrompt = "指定前面列数不随滚动条滚动,设置为0则解除固定列状态";
inline constexpr const char *kFrozenColumnsTitle = "设置不滚动列";

// Asks for the number of leading asset-list columns that do not scroll
// (default: FrozenColumnsText). Only a whole number from 0 is taken; another
// text asks again. On confirmation: Config/FixedCols of "config.dat",
// FrozenColumnsText and the FrozenCols of AssetListGrid (when the asset main
// window is loaded; the grid clamps a number above its columns). Cancel
// changes nothing.
void SetFrozenColumns(QWidget *parent = nullptr);

// WriteXmlSetting, then a read-back: true when the element now holds
// `value`, false when the file could not be written (read-only folder).
bool WriteXmlSettingChecked(const QString &file, const QString &section, const QString &key,
                            const QString &value);

// The warning of a settings file that could not be written.
QString SettingsNotSavedText(const QString &file); // "设置未能保存到文件：" + file

// Shows SettingsNotSavedText for "config.dat" (warning icon).
void ShowSettingsNotSaved(QWidget *parent = nullptr);
