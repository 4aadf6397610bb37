#pragma once
// StockInWindow ("物品入库"): the general stock-in document (入库单, type 1).
// Everything it shows and does is the entry window's; this class only names
// the window and hands it the stock-in description.

#include "documents/entrywindow.h"

class StockInWindow : public EntryWindow {
    Q_OBJECT
public:
    explicit StockInWindow(const EntryArgs &args = EntryArgs(), QWidget *parent = nullptr);

    // 保存
    bool SaveStockInDocument();
};
