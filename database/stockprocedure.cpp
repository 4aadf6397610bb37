#include "database/stockprocedure.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"

#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace database {

std::optional<base::Decimal> MoneyValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return base::Decimal::FromInteger(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return base::Decimal::FromDouble(value.toDouble());
    default:
        return base::Decimal::FromText(value.toString());
    }
}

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

// How often a posting reads its batch again when another workstation
// changed it between the read and the conditional write.
constexpr int kPostingAttempts = 50;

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
    static const QString kKey =
        QStringLiteral(" WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
    const QVariantList key{company, warehouse, goods, batch};

    for (int attempt = 0; attempt < kPostingAttempts; ++attempt) {
        QVariant held; // as stored: the value the write below is conditional on
        QVariant heldPrice;
        bool found = false;
        {
            QSqlQuery q;
            if (!c.ExecNative(QStringLiteral("SELECT 数量, 单价 FROM 库存信息") + kKey, key, &q))
                return StockStatementFailed;
            if (q.next()) {
                found = true;
                held = q.value(0);
                heldPrice = q.value(1);
            }
            q.finish();
        }

        qint64 affected = 0;
        if (!found) {
            if (out)
                return StockShort;
            const QString insert = QStringLiteral(
                "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                "VALUES (?, ?, ?, ?, %1, %1) "
                "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO NOTHING").arg(QLatin1String(kMoney));
            if (!c.ExecNative(insert, key + QVariantList{quantity.ToText(), price.ToText()}, nullptr, &affected))
                return StockStatementFailed;
            if (affected > 0)
                return StockPosted;
            continue; // another workstation made the row meanwhile
        }

        const base::Decimal before = db::FieldValue(held).ToDecimal();
        const base::Decimal oldPrice = db::FieldValue(heldPrice).ToDecimal();
        base::Decimal after;
        base::Decimal newPrice = oldPrice;
        if (out) {
            if (before < quantity)
                return StockShort;
            after = before - quantity;
        } else {
            after = before + quantity;
            if (!after.Fits())
                return StockFailed;
            // A batch that holds nothing takes the new price.
            newPrice = before.units() <= 0 ? price
                                           : base::Decimal::WeightedAverage(oldPrice, before, price, quantity)
                                                 .value_or(price);
        }
        // The price is written only by a receipt that averages it.
        const bool pricesTheBatch = !out && pricing == StockPrice::Average;
        // Written only while the batch still holds what was read.
        const QString money = QLatin1String(kMoney);
        QString update = QStringLiteral("UPDATE 库存信息 SET 数量 = ") + money;
        QVariantList values{after.ToText()};
        if (pricesTheBatch) {
            update += QStringLiteral(", 单价 = ") + money;
            values << newPrice.ToText();
        }
        update += kKey + QStringLiteral(" AND 数量 = ") + money;
        values << key << held;
        if (pricesTheBatch) {
            update += QStringLiteral(" AND 单价 IS NOT DISTINCT FROM ") + money;
            values << heldPrice;
        }
        if (!c.ExecNative(update, values, nullptr, &affected))
            return StockStatementFailed;
        if (affected > 0)
            return StockPosted;
        // The batch changed between the read and the write: read it again.
    }
    return StockFailed;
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
