#include "database/stockprocedure.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"

#include <QVariant>

#include <optional>

namespace database {

std::optional<base::Decimal> MoneyValue(const QVariant &value) { return db::FieldValue::DecimalOf(value); }

namespace {

// A text parameter; NULL reads as the empty text (never bound as NULL).
QString TextValue(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

// Money values travel to the database as their exact text and are cast
// there into the column's type.
const char kMoney[] = "CAST(? AS NUMERIC(19,4))";

bool UpdateStockProcedure(db::ProcedureCall &call)
{
    call.SetReturn(StockFailed);
    if (call.parameters.size() < 8)
        return true;

    const QString direction = TextValue(call.In(1)).trimmed().toUpper();
    const QString company = TextValue(call.In(2));
    const QString warehouse = TextValue(call.In(3));
    const QString goods = TextValue(call.In(4));
    const QString batch = TextValue(call.In(5)); // NULL or "" is the batch ''
    const std::optional<base::Decimal> quantity = MoneyValue(call.In(6));
    const std::optional<base::Decimal> price = MoneyValue(call.In(7));

    if (direction != QLatin1String("IN") && direction != QLatin1String("OUT"))
        return true;
    // What both backends hold exactly (SQLite would keep any number as an
    // inexact REAL, PostgreSQL refuse it only when the row is written).
    if (!quantity || quantity->IsNegative() || !quantity->Fits())
        return true;
    if (!price || price->IsNegative() || !price->Fits() || !(*quantity * *price).Fits())
        return true;
    if (warehouse.isEmpty() || goods.isEmpty())
        return true;

    const int result = PostStock(call.connection, direction == QLatin1String("OUT"), company, warehouse, goods,
                                 batch, *quantity, *price);
    if (result == StockStatementFailed)
        return false;
    call.SetReturn(result);
    return true;
}

} // namespace

int PostStock(db::Connection &c, bool out, const QString &company, const QString &warehouse,
              const QString &goods, const QString &batch, base::Decimal quantity, base::Decimal price,
              StockPrice pricing)
{
    // The arithmetic of each backend in exact units: PostgreSQL's NUMERIC
    // is exact itself; SQLite keeps REAL values, so its sums and averages go
    // through the access layer's money functions (base::Decimal).
    const bool sqlite = c.dialect() == db::Dialect::SQLite;
    const QString q = quantity.ToText();
    const QString p = price.ToText();
    qint64 affected = 0;

    if (out) {
        const QString sql = sqlite
            ? QStringLiteral("UPDATE 库存信息 SET 数量 = money_sub(数量, ?) "
                             "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ? "
                             "AND money_cmp(数量, ?) >= 0")
            : QStringLiteral("UPDATE 库存信息 SET 数量 = 数量 - %1 "
                             "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ? "
                             "AND 数量 >= %1")
                  .arg(QLatin1String(kMoney));
        if (!c.ExecNative(sql, {q, company, warehouse, goods, batch, q}, nullptr, &affected))
            return StockStatementFailed;
        return affected > 0 ? StockPosted : StockShort;
    }

    // The batch's price: the weighted average with what comes in, or left
    // as it is (a row that does not exist yet takes `price` either way).
    const QString value = sqlite ? QStringLiteral("money(?)") : QLatin1String(kMoney);
    const QString sum = sqlite ? QStringLiteral("money_add(库存信息.数量, excluded.数量)")
                               : QStringLiteral("库存信息.数量 + excluded.数量");
    QString newPrice;
    if (pricing == StockPrice::Average)
        newPrice = sqlite ? QStringLiteral(", 单价 = money_average(库存信息.数量, 库存信息.单价, excluded.数量, excluded.单价)")
                          : QStringLiteral(", 单价 = CASE WHEN 库存信息.数量 <= 0 THEN excluded.单价 "
                                           "ELSE ROUND((库存信息.数量 * COALESCE(库存信息.单价, 0) "
                                           "+ excluded.数量 * excluded.单价) / (库存信息.数量 + excluded.数量), 4) END");
    const QString sql = QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                       "VALUES (?, ?, ?, ?, %1, %1) "
                                       "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET 数量 = %2%3 "
                                       "WHERE ABS(%2) <= %4")
                            .arg(value, sum, newPrice, base::Decimal::LimitText());
    if (!c.ExecNative(sql, {company, warehouse, goods, batch, q, p}, nullptr, &affected))
        return StockStatementFailed;
    return affected > 0 ? StockPosted : StockFailed;
}

QString StoredLineBatch(int documentType, const QVariant &lineInvoice)
{
    if (documentType == 11 || lineInvoice.isNull())
        return QStringLiteral("");
    const QString text = lineInvoice.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

void RegisterStockProcedures()
{
    db::RegisterProcedure(QStringLiteral("更新库存"), &UpdateStockProcedure);
}

} // namespace database
