#include "database/stockprocedure.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "database/documenttypes.h"

#include <QVariant>

#include <any>
#include <optional>
#include <vector>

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
// A sum of products of money values (8 decimals, up to 23 digits before the
// point) widened before it is divided, so that the quotient carries enough
// decimals to be rounded once to 4 exactly: a quotient cut at 8 decimals
// first (NUMERIC's own division scale here) could round 0.00004999999996
// up.
const char kExact[] = "NUMERIC(60,24)";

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
    if (!quantity || quantity->IsNegative() || !price || price->IsNegative())
        return true;
    if (warehouse.isEmpty() || goods.isEmpty())
        return true;
    // What both backends hold exactly (SQLite would keep any number as an
    // inexact REAL, PostgreSQL refuse it only when the row is written).
    if (!quantity->Fits()) {
        call.SetReturn(StockQuantityBeyondLimit);
        return true;
    }
    if (!price->Fits()) {
        call.SetReturn(StockPriceBeyondLimit);
        return true;
    }
    if (!(*quantity * *price).Fits()) {
        call.SetReturn(StockAmountBeyondLimit);
        return true;
    }

    // A caller of this program may ask how an arrival found and left the
    // batch (stockprocedure.h).
    auto *seen = call.reply ? std::any_cast<std::optional<ArrivalState>>(call.reply) : nullptr;
    const int result = PostStock(call.connection, direction == QLatin1String("OUT"), company, warehouse, goods,
                                 batch, *quantity, *price, StockPrice::Average, std::nullopt, seen);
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
    return PostStock(c, out, company, warehouse, goods, batch, quantity, price, pricing, std::nullopt, nullptr);
}

int PostStock(db::Connection &c, bool out, const QString &company, const QString &warehouse,
              const QString &goods, const QString &batch, base::Decimal quantity, base::Decimal price,
              StockPrice pricing, const std::optional<ArrivalState> &restore, std::optional<ArrivalState> *seen)
{
    // The arithmetic of each backend in exact units: PostgreSQL's NUMERIC
    // is exact itself; SQLite keeps REAL values, so its sums and averages go
    // through the access layer's money functions (base::Decimal).
    const bool sqlite = c.dialect() == db::Dialect::SQLite;
    const QString q = quantity.ToText();
    const QString p = price.ToText();
    const QString limit = base::Decimal::LimitText();
    qint64 affected = 0;

    if (out) {
        const bool giveBack = pricing == StockPrice::GiveBack;
        // The line's trace gives P0 back when the batch still holds what the
        // posting left: Q0 + q at P1.
        const bool exact = giveBack && restore && restore->priceBefore;
        const QString held = exact ? (restore->quantityBefore + quantity).ToText() : QString();
        QString sql;
        QVariantList values;
        if (sqlite) {
            QString price;
            if (exact) {
                price = QStringLiteral("单价 = CASE WHEN money_cmp(数量, ?) = 0 AND 单价 IS NOT NULL "
                                       "AND money_cmp(单价, ?) = 0 THEN money(?) "
                                       "ELSE money_take_back(数量, 单价, ?, ?) END, ");
                values << held << restore->priceAfter.ToText() << restore->priceBefore->ToText();
            } else if (giveBack) {
                price = QStringLiteral("单价 = money_take_back(数量, 单价, ?, ?), ");
            }
            sql = QStringLiteral("UPDATE 库存信息 SET %1数量 = money_sub(数量, ?) "
                                 "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ? "
                                 "AND money_cmp(数量, ?) >= 0")
                      .arg(price);
            if (giveBack)
                values << q << p;
            values << q;
        } else {
            // The price without what leaves, as the posting's average is
            // computed: exactly, then rounded once. The batch keeps its price
            // when nothing is left, when the result is below 0 (what is left
            // came in cheaper than the average) and when the result or
            // what is left at it would pass the limit.
            const QString without = QStringLiteral("ROUND(CAST(数量 * COALESCE(单价, 0) - v.q * v.p AS %1) "
                                                   "/ (数量 - v.q), 4)")
                                        .arg(QLatin1String(kExact));
            QString price;
            if (giveBack) {
                price = QStringLiteral("CASE WHEN 数量 - v.q <= 0 THEN 单价 "
                                       "WHEN %1 < 0 OR %1 > %2 OR ROUND((数量 - v.q) * %1, 4) > %2 "
                                       "THEN 单价 ELSE %1 END")
                            .arg(without, limit);
                if (exact)
                    price = QStringLiteral("CASE WHEN 数量 = v.held AND 单价 = v.after THEN v.before ELSE %1 END")
                                .arg(price);
                price = QStringLiteral("单价 = %1, ").arg(price);
            }
            const QString money = QLatin1String(kMoney);
            QString given = QStringLiteral("%1 AS q, %1 AS p").arg(money);
            values << q << p;
            if (exact) {
                given += QStringLiteral(", %1 AS held, %1 AS after, %1 AS before").arg(money);
                values << held << restore->priceAfter.ToText() << restore->priceBefore->ToText();
            }
            sql = QStringLiteral("UPDATE 库存信息 SET %1数量 = 数量 - v.q "
                                 "FROM (SELECT %2) AS v "
                                 "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ? "
                                 "AND 数量 >= v.q")
                      .arg(price, given);
        }
        values << company << warehouse << goods << batch;
        if (sqlite)
            values << q;
        if (!c.ExecNative(sql, values, nullptr, &affected))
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
                                           "ELSE ROUND(CAST(库存信息.数量 * COALESCE(库存信息.单价, 0) "
                                           "+ excluded.数量 * excluded.单价 AS %1) / (库存信息.数量 + excluded.数量), 4) END")
                                .arg(QLatin1String(kExact));
    // The upsert, its rows coming from `source`.
    const auto upsert = [&](const QString &source) {
        return QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) %1 "
                              "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET 数量 = %2%3 "
                              "WHERE ABS(%2) <= %4")
            .arg(source, sum, newPrice, limit);
    };
    const QVariantList key{company, warehouse, goods, batch};
    const QVariantList values = key + QVariantList{q, p};
    if (!seen || pricing != StockPrice::Average) {
        if (!c.ExecNative(upsert(QStringLiteral("VALUES (?, ?, ?, ?, %1, %1)").arg(value)), values, nullptr, &affected))
            return StockStatementFailed;
        // No row written: the batch exists and would pass the limit.
        return affected > 0 ? StockPosted : StockQuantityBeyondLimit;
    }

    // An arrival that keeps its trace: the batch as it is, locked until the
    // transaction ends, then the write, whose answer must agree with it.
    seen->reset();
    const QString before = QStringLiteral("SELECT 数量, 单价 FROM 库存信息 "
                                          "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
    std::vector<QVariantList> rows;
    ArrivalState state;
    // PostgreSQL: FOR UPDATE waits for a posting of another workstation
    // and reads the row that posting left, which stays locked until the
    // transaction ends; SQLite: the write transaction holds the file. So the
    // upsert writes exactly the row read - or a row another workstation
    // created meanwhile, which the check below finds. (One statement that
    // reads under the lock in a CTE and upserts measured slower through the
    // access layer than the two.)
    if (!c.ExecNativeRows(before + c.RowLockClause(), key, rows))
        return StockStatementFailed;
    if (!rows.empty()) {
        state.quantityBefore = db::FieldValue(rows.front().value(0)).ToDecimal();
        state.priceBefore = MoneyValue(rows.front().value(1));
    }
    if (!c.ExecNativeRows(upsert(QStringLiteral("VALUES (?, ?, ?, ?, %1, %1)").arg(value))
                              + QStringLiteral(" RETURNING 数量, 单价"),
                          values, rows))
        return StockStatementFailed;
    if (rows.empty())
        return StockQuantityBeyondLimit;
    const base::Decimal after = db::FieldValue(rows.front().value(0)).ToDecimal();
    const std::optional<base::Decimal> priceAfter = MoneyValue(rows.front().value(1));
    // A batch another workstation created between the read and the write
    // holds more than this arrival brought to nothing.
    if (priceAfter && after - quantity == state.quantityBefore) {
        state.priceAfter = *priceAfter;
        *seen = state;
    }
    return StockPosted;
}

QString StoredLineBatch(int documentType, const QVariant &lineInvoice)
{
    const DocumentType *type = FindDocumentType(documentType);
    if ((type && type->batch == StoredBatch::Empty) || lineInvoice.isNull())
        return QStringLiteral("");
    const QString text = lineInvoice.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

void RegisterStockProcedures()
{
    db::RegisterProcedure(QStringLiteral("更新库存"), &UpdateStockProcedure);
}

} // namespace database
