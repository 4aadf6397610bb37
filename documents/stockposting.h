#pragma once
// UpdateStock: posts one document line to stock through the procedure
// 更新库存 (see database/stockprocedure.h). Callers call it inside their own
// transaction, once per line.
//
// Result: 0 posted; 1 the posting failed (also when the call itself failed
// or gave no answer); 2 the batch does not hold the quantity ("OUT").

#include <QString>

namespace db {
class Connection;
}

enum UpdateStockResult : int {
    StockPosted = 0,
    StockPostingFailed = 1,
    StockInsufficient = 2,
};

// direction "IN" or "OUT"; company 登录信息.公司.编号 of the posting user (or,
// for approvals and reversals, the 店面编号 of the line); batch "" for none;
// quantity the positive quantity and price the unit price, both as text.
int UpdateStock(const QString &direction, const QString &company, const QString &warehouse,
                const QString &goods, const QString &batch, const QString &quantity,
                const QString &price);

// The same on a given connection (worker threads and tools own theirs).
int UpdateStock(db::Connection &connection, const QString &direction, const QString &company,
                const QString &warehouse, const QString &goods, const QString &batch,
                const QString &quantity, const QString &price);
