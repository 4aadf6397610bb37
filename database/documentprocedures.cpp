#include "database/documentprocedures.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "database/postingorder.h"
#include "database/stockprocedure.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

namespace database {

namespace {

enum DocumentResult { NothingToDo = 0, Done = 1, LineNotTakenBack = 2 };

QString TextOf(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

// A stored money value exactly; NULL reads as 0.
base::Decimal Number(const QVariant &value) { return db::FieldValue(value).ToDecimal(); }

// Posts every stored line of the document the other way. Answers Done,
// LineNotTakenBack, or false when a statement failed.
bool TakeBackLines(db::Connection &c, const QString &number, DocumentResult &result)
{
    struct Line {
        qint64 id;
        QString company, warehouse, goods, batch;
        base::Decimal quantity, price;
        std::optional<ArrivalState> arrival; // how its posting found and left the batch
    };
    std::vector<Line> lines;
    {
        QSqlQuery q;
        if (!c.ExecNative(QStringLiteral("SELECT ID, 店面编号, 仓库编号, 商品编号, 数量, 单价, 发票号, 单据类型, "
                                         "过账前数量, 过账前单价, 过账后单价 "
                                         "FROM 库房明细 WHERE 单据编号 = ? ORDER BY ID"),
                          {number}, &q))
            return false;
        while (q.next()) {
            Line line;
            line.id = q.value(0).toLongLong();
            line.company = TextOf(q.value(1));
            line.warehouse = TextOf(q.value(2));
            line.goods = TextOf(q.value(3));
            line.quantity = Number(q.value(4));
            line.price = Number(q.value(5));
            line.batch = StoredLineBatch(q.value(7).toInt(), q.value(6));
            if (line.company.isNull())
                line.company = QStringLiteral("");
            // A line posted before the trace was kept (or whose batch another
            // workstation created meanwhile) has none.
            const std::optional<base::Decimal> before = MoneyValue(q.value(8));
            const std::optional<base::Decimal> after = MoneyValue(q.value(10));
            if (before && after)
                line.arrival = ArrivalState{*before, MoneyValue(q.value(9)), *after};
            lines.push_back(line);
        }
        q.finish();
    }

    std::vector<PostingKey> keys;
    keys.reserve(lines.size());
    for (const Line &line : lines)
        keys.push_back({line.goods, line.warehouse, line.batch, line.company});

    // One posting of every line, in the take-back order. What came in
    // leaves and takes the value it brought out of the batch's price -
    // exactly the price before it, when the batch is as its posting left
    // it; what left comes back at the batch's own cost (the line's price
    // may be a selling price).
    StockPosting posting;
    posting.lines.reserve(lines.size());
    for (const std::size_t i : TakeBackOrder(keys)) {
        const Line &line = lines[i];
        if (line.quantity.IsZero())
            continue;
        const bool cameIn = !line.quantity.IsNegative();
        StockLine back;
        back.out = cameIn;
        back.key = {line.company, line.warehouse, line.goods, line.batch};
        back.quantity = line.quantity.Abs();
        back.price = std::max(line.price, base::Decimal());
        back.pricing = cameIn ? StockPrice::GiveBack : StockPrice::Keep;
        if (cameIn)
            back.restore = line.arrival;
        back.checked = false; // stored values, posted as they are
        posting.lines.push_back(std::move(back));
    }
    const int posted = PostStockLines(c, posting);
    if (posted == StockStatementFailed)
        return false;
    result = posted == StockPosted ? Done : LineNotTakenBack;
    return true;
}

// 单据反冲: the mark first; a document that is not processed answers 0.
bool Reverse(db::Connection &c, const QString &number, DocumentResult &answer)
{
    qint64 affected = 0;
    if (!c.ExecNative(QStringLiteral("UPDATE 库单信息 SET 状态 = 3 WHERE 编号 = ? AND 状态 = 1"), {number}, nullptr,
                      &affected))
        return false;
    if (affected == 0)
        return true;
    return TakeBackLines(c, number, answer);
}

// 删除单据: the header goes first and tells its state.
bool Delete(db::Connection &c, const QString &number, DocumentResult &answer)
{
    int status = -1;
    {
        QSqlQuery q;
        if (!c.ExecNative(QStringLiteral("DELETE FROM 库单信息 WHERE 编号 = ? RETURNING 状态"), {number}, &q))
            return false;
        bool found = false;
        while (q.next()) { // one row: 编号 is the key
            found = true;
            status = q.value(0).toInt();
        }
        q.finish();
        if (!found)
            return true;
    }
    if (status == 1) {
        if (!TakeBackLines(c, number, answer))
            return false;
        if (answer != Done)
            return true;
    }
    if (!c.ExecNative(QStringLiteral("DELETE FROM 库房明细 WHERE 单据编号 = ?"), {number}))
        return false;
    answer = Done;
    return true;
}

// The frame of both: the document number in, the answer out (0 until the
// body says otherwise); false when a statement failed.
template <bool (*Body)(db::Connection &, const QString &, DocumentResult &)>
bool OnDocument(db::ProcedureCall &call)
{
    call.SetReturn(NothingToDo);
    if (call.parameters.size() < 2)
        return true;
    db::Connection &c = call.connection;
    // Any answer but 1 is rolled back by the caller, whole: no statement
    // needs a savepoint of its own.
    const db::StatementSavepointsOff scope(c);
    DocumentResult answer = NothingToDo;
    if (!Body(c, TextOf(call.In(1)), answer))
        return false;
    call.SetReturn(answer);
    return true;
}

} // namespace

void RegisterDocumentProcedures()
{
    db::RegisterProcedure(QStringLiteral("单据反冲"), &OnDocument<&Reverse>);
    db::RegisterProcedure(QStringLiteral("删除单据"), &OnDocument<&Delete>);
}

} // namespace database
