#pragma once
// The entry windows of the warehouse documents, made known to the window
// registry.

// Registers the entry window of every kind of documentkinds.h (by its class
// name), "StocktakeDifferenceWindow", the flow settings and the approval
// windows, and sets the stocktake viewer. The program calls it once at
// start; calling it again changes nothing.
void RegisterDocumentWindows();
