#pragma once
// The entry windows of the warehouse documents, made known to the window
// registry.

// Registers "StockInWindow", "StockOutWindow", "StocktakeWindow" and
// "StocktakeDifferenceWindow", sets the stocktake viewer, and hands the stock
// posting to the asset window's stock-procedure test window. The program
// calls it once at start; calling it again changes nothing.
void RegisterDocumentWindows();
