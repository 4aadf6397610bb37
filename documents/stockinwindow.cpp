/*
 * Builds the entry window for the stock-in kind and saves through SaveDocument.
 */
#include "documents/stockinwindow.h"

StockInWindow::StockInWindow(const EntryArgs &args, QWidget *parent) : EntryWindow(StockInKind(), args, parent) {}

bool StockInWindow::SaveStockInDocument() { return SaveDocument(); }
