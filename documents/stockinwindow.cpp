#include "documents/stockinwindow.h"

StockInWindow::StockInWindow(QWidget *parent) : EntryWindow(StockInKind(), parent) {}

bool StockInWindow::SaveStockInDocument() { return SaveEntryDocument(*this); }
