#pragma once
// The add and modify dialogs of the base lists, as name dialogs made from
// the kind table (class names "AddUnitWindow", "EditUnitWindow", ...).

namespace basedata {

// Registers the sixteen dialogs (and the two of the warehouses) with the
// window registry; they open modally from the base-data window that they
// work for.
void RegisterBaseListDialogs();

} // namespace basedata
