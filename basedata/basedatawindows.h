#pragma once
// The windows of the base data, made known to the window registry.

namespace basedata {

// Registers every window of this part of the program by its class name
// ("GoodsWindow", "GoodsPickerWindow", "BaseDataWindow", the list dialogs,
// "PartnerWindow", "PartnerEditWindow", ...). The program calls it once at start;
// calling it again changes nothing.
void RegisterBaseDataWindows();

} // namespace basedata
