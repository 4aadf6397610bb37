#include "documents/stockoutwindow.h"

StockOutWindow::StockOutWindow(QWidget *parent) : EntryWindow(StockOutKind(), parent) {}

bool StockOutWindow::SaveStockOutDocument() { return SaveEntryDocument(*this); }
