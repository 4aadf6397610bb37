#pragma once
// The entry windows of the warehouse documents, made known to the window
// registry.

// Registers "StockInWindow" and "StockOutWindow". The program calls it once
// at start; calling it again changes nothing.
void RegisterDocumentWindows();
