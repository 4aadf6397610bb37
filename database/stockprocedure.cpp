#include "database/stockprocedure.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/sqlvalues.h"

#include <QVariant>

#include <cmath>
#include <optional>

namespace database {

std::optional<double> MoneyValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble();
        break;
    default: {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return std::round(number * 10000.0) / 10000.0;
}

namespace {

// A text parameter; NULL reads as the empty text (never bound as NULL).
QString TextValue(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

// Money values travel to the database as their canonical text and are cast
// there, so that both backends compute in NUMERIC(19,4) terms.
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
    const std::optional<double> quantity = MoneyValue(call.In(6));
    const std::optional<double> price = MoneyValue(call.In(7));

    if (direction != QLatin1String("IN") && direction != QLatin1String("OUT"))
        return true;
    // Within the money columns, on both backends alike (SQLite would store
    // any number and PostgreSQL refuse it only when the row is written).
    if (!quantity || *quantity < 0 || !db::WithinMoneyLimit(*quantity))
        return true;
    if (!price || *price < 0 || !db::WithinMoneyLimit(*price) || !db::WithinMoneyLimit(*quantity * *price))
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
              const QString &goods, const QString &batch, double quantity, double price, StockPrice pricing)
{
    const QString q = db::NumberText(quantity);
    const QString p = db::NumberText(price);
    qint64 affected = 0;

    if (out) {
        const QString sql = QStringLiteral(
            "UPDATE 库存信息 SET 数量 = ROUND(数量 - %1, 4) "
            "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ? "
            "AND ROUND(数量, 4) >= %1").arg(QLatin1String(kMoney));
        if (!c.ExecNative(sql, {q, company, warehouse, goods, batch, q}, nullptr, &affected))
            return StockStatementFailed;
        return affected > 0 ? StockPosted : StockShort;
    }

    // The batch's price: the weighted average with what comes in, or left
    // as it is (a row that does not exist yet takes `price` either way).
    const QString newPrice = pricing == StockPrice::Keep
        ? QStringLiteral("")
        : QStringLiteral(", 单价 = CASE WHEN 库存信息.数量 <= 0 THEN excluded.单价 "
                         "ELSE ROUND((库存信息.数量 * COALESCE(库存信息.单价, 0) + excluded.数量 * excluded.单价) "
                         "* 1.0 / (库存信息.数量 + excluded.数量), 4) END");
    const QString sql = QStringLiteral(
        "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
        "VALUES (?, ?, ?, ?, %1, %1) "
        "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET "
        "数量 = ROUND(库存信息.数量 + excluded.数量, 4)%3 "
        "WHERE ABS(库存信息.数量 + excluded.数量) <= %2")
        .arg(QLatin1String(kMoney), db::NumberText(db::kMoneyLimit), newPrice);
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
