/*
 * Builds the entry window for the stock-out kind and saves through SaveDocument.
 */
#include "documents/stockoutwindow.h"

StockOutWindow::StockOutWindow(const EntryArgs &args, QWidget *parent) : EntryWindow(StockOutKind(), args, parent) {}

bool StockOutWindow::SaveStockOutDocument() { return SaveDocument(); }
