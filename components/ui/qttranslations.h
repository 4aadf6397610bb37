#pragma once
// Qt's own texts in Chinese: the standard buttons of message and input
// boxes ("是", "否", "确定", "取消"), the file, print and page-setup dialogs
// and the print preview's toolbar.
//
// The program's own texts are Chinese already and are not translated.

namespace ui {

// Loads Qt's Chinese catalogue (qtbase_zh_CN from Qt's translations folder)
// into the application and makes zh_CN the default locale for Qt's
// dialogs. Call once the application object exists, before the first
// window; a second call does nothing. Without the catalogue Qt's English
// texts stay, silently. True when the catalogue is installed.
bool InstallQtChineseTexts();

} // namespace ui
