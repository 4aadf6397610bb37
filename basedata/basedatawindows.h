#pragma once
// The windows of the base data, made known to the window registry.

namespace basedata {

// Registers every window of this part of the program by its class name
// ("GoodsWindow", "GoodsPickerWindow", the goods, package and category
// dialogs, "EmployeeWindow", "EmployeePickerWindow", "CompanyListWindow",
// the organisation dialogs, "BaseDataWindow" with its list dialogs,
// "PartnerWindow", "PartnerEditWindow") and installs the goods toolbar. The
// program calls it once at start; calling it again changes nothing.
void RegisterBaseDataWindows();

} // namespace basedata
