#pragma once
// StockOutWindow ("物品出库"): the general stock-out document (出库单, type
// 2). Lines come from the stock batches of the chosen 出货仓, the receiver
// is an employee or a partner (menu 内部人员 / 合作伙伴 of
// Button_选择收货方), and the document lists may hand it the lines it starts
// with (EntryArgs). All of it is the entry window's; this
// class only names the window and hands it the stock-out description.

#include "documents/entrywindow.h"

class StockOutWindow : public EntryWindow {
    Q_OBJECT
public:
    explicit StockOutWindow(const EntryArgs &args = EntryArgs(), QWidget *parent = nullptr);

    // 保存
    bool SaveStockOutDocument();
};
