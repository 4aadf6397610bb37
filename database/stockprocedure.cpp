#include "database/stockprocedure.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "database/documenttypes.h"
#include "database/postingorder.h"

#include <QVariant>

#include <algorithm>
#include <any>
#include <optional>
#include <vector>

namespace database {

std::optional<base::Decimal> MoneyValue(const QVariant &value) { return db::FieldValue::DecimalOf(value); }

namespace {

// Batches to a statement: held and read (short texts, kept prepared in the
// connection's statement cache), and written.
constexpr std::size_t kBatchesHeldPerStatement = 500;
constexpr std::size_t kBatchesPerStatement = 200;
// A batch none of a call's lines touches.
constexpr std::size_t kNoLine = std::size_t(-1);

// The text the book finds a batch by: its key as the database stores it (a
// text made well-formed on its way, db::WellFormedText), so that keys the
// database names find their batch, and two keys of one row are one batch.
QString KeyText(const StockKey &key)
{
    return db::WellFormedText(key.company) + QChar(0x1F) + db::WellFormedText(key.warehouse) + QChar(0x1F)
        + db::WellFormedText(key.goods) + QChar(0x1F) + db::WellFormedText(key.batch);
}

// Sorts batches into the order in which a posting holds them: the posting
// order (database/postingorder.h: goods, warehouse, batch), then the
// company, so that every posting takes its row locks in one order.
void SortHeld(const StockPosting &posting, std::vector<int> &batches)
{
    std::vector<PostingKey> keys;
    keys.reserve(batches.size());
    for (const int b : batches) {
        const StockKey &k = posting.batches[size_t(b)].key;
        keys.push_back({k.goods, k.warehouse, k.batch, k.company});
    }
    std::vector<std::size_t> order(batches.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        if (PostsBefore(keys[a], keys[b]) || PostsBefore(keys[b], keys[a]))
            return PostsBefore(keys[a], keys[b]);
        return QString::compare(keys[a].company, keys[b].company, Qt::CaseSensitive) < 0;
    });
    std::vector<int> sorted;
    sorted.reserve(batches.size());
    for (const std::size_t i : order)
        sorted.push_back(batches[i]);
    batches = std::move(sorted);
}

// "(?,?,...)" rows of `columns` values, `rows` of them; the first row's
// values written through `first` (the casts that type a VALUES list).
QString Placeholders(std::size_t rows, int columns, const QStringList &first = {})
{
    QString row = QStringLiteral("(?");
    for (int i = 1; i < columns; ++i)
        row += QStringLiteral(",?");
    row += QLatin1Char(')');
    QString text;
    text.reserve(qsizetype(rows) * (row.size() + 1) + 64);
    for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0)
            text += QLatin1Char(',');
        text += r == 0 && !first.isEmpty() ? QLatin1Char('(') + first.join(QLatin1Char(',')) + QLatin1Char(')') : row;
    }
    return text;
}

// The procedure's refusal of a line's values, or StockPosted.
int Refusal(const StockLine &line)
{
    if (!line.quantity || line.quantity->IsNegative() || !line.price || line.price->IsNegative())
        return StockFailed;
    if (line.key.warehouse.isEmpty() || line.key.goods.isEmpty())
        return StockFailed;
    // What both backends hold exactly (SQLite would keep any number as an
    // inexact REAL, PostgreSQL refuse it only when the row is written).
    if (!line.quantity->Fits())
        return StockQuantityBeyondLimit;
    if (!line.price->Fits())
        return StockPriceBeyondLimit;
    if (!(*line.quantity * *line.price).Fits())
        return StockAmountBeyondLimit;
    return StockPosted;
}

// The batches not read yet, in the order they are held.
std::vector<int> UnreadBatches(const StockPosting &posting)
{
    std::vector<int> unread;
    for (size_t i = 0; i < posting.batches.size(); ++i)
        if (!posting.batches[i].read)
            unread.push_back(int(i));
    SortHeld(posting, unread);
    return unread;
}

// The first line of a statement over these batches.
std::size_t FirstLineOf(const StockPosting &posting, const std::vector<int> &batches, std::size_t begin,
                        std::size_t end)
{
    std::size_t first = kNoLine;
    for (std::size_t i = begin; i < end; ++i)
        first = std::min(first, posting.batches[size_t(batches[i])].firstLine);
    return first == kNoLine ? 0 : first;
}

// PostgreSQL: holds the batches order[begin, end) (in the order they are
// held), creating the missing ones of arrivals, and marks those it created
// (read: they held nothing before). One statement: the batches' VALUES with
// their index in the order, inserted in that order (the program's index,
// never a text column) as empty rows where there is none - an existing row
// is only locked (ON CONFLICT ... WHERE false locks every conflicting row
// and changes none). A batch that only outbound lines touch is held when it
// exists and never created: only then do the VALUES say which batches are
// arrivals' and the statement look for the rows of the others (a look that
// costs its planning on every save). Its answer names the rows it created,
// as they are stored: the book finds them by their keys (KeyText).
bool HoldBatches(db::Connection &c, StockPosting &posting, const std::vector<int> &order, std::size_t begin,
                 std::size_t end)
{
    bool outboundOnly = false;
    for (std::size_t i = begin; i < end && !outboundOnly; ++i)
        outboundOnly = !posting.batches[size_t(order[i])].arrival;
    QStringList casts{QStringLiteral("CAST(? AS INTEGER)"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"),
                      QStringLiteral("?")};
    if (outboundOnly)
        casts << QStringLiteral("CAST(? AS INTEGER)");
    const QString sql =
        QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) SELECT c, w, g, b, 0, NULL "
                       "FROM (VALUES %1) AS v (i, c, w, g, b%2)%3 ORDER BY i "
                       "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET 数量 = 库存信息.数量 WHERE false "
                       "RETURNING 公司编号, 仓库编号, 商品编号, 发票号")
            .arg(Placeholders(end - begin, int(casts.size()), casts), outboundOnly ? QStringLiteral(", a") : QString(),
                 outboundOnly ? QStringLiteral(" WHERE a = 1 OR (SELECT 1 FROM 库存信息 s WHERE s.公司编号 = v.c "
                                               "AND s.仓库编号 = v.w AND s.商品编号 = v.g AND s.发票号 = v.b) IS NOT NULL")
                              : QString());
    QVariantList values;
    values.reserve(qsizetype(end - begin) * casts.size());
    for (std::size_t i = begin; i < end; ++i) {
        const StockPosting::Batch &batch = posting.batches[size_t(order[i])];
        values << qlonglong(i) << batch.key.company << batch.key.warehouse << batch.key.goods << batch.key.batch;
        if (outboundOnly)
            values << (batch.arrival ? 1 : 0);
    }
    std::vector<QVariantList> created;
    if (!c.ExecNativeRows(sql, values, created))
        return false;
    for (const QVariantList &row : created) {
        const auto found = posting.batchIndex.constFind(
            KeyText({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()}));
        if (found == posting.batchIndex.constEnd())
            continue;
        StockPosting::Batch &batch = posting.batches[size_t(*found)];
        batch.exists = true;
        batch.read = true;
    }
    return true;
}

// Reads the held batches among order[begin, end) that are not read yet (a
// row created as they were held is read): a statement of its own, after
// they are held, so that it sees what another workstation committed
// meanwhile.
bool ReadBatches(db::Connection &c, StockPosting &posting, const std::vector<int> &order, std::size_t begin,
                 std::size_t end, bool pg)
{
    std::vector<int> wanted;
    for (std::size_t i = begin; i < end; ++i)
        if (!posting.batches[size_t(order[i])].read)
            wanted.push_back(order[i]);
    if (wanted.empty())
        return true;
    // PostgreSQL looks each batch up by its key (a LATERAL lookup, whatever
    // the planner thinks of the table); SQLite joins on the key.
    const QString sql = pg
        ? QStringLiteral("SELECT v.i, s.数量, s.单价 FROM (VALUES %1) AS v (i, c, w, g, b) CROSS JOIN LATERAL "
                         "(SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = v.c AND 仓库编号 = v.w AND 商品编号 = v.g "
                         "AND 发票号 = v.b OFFSET 0) AS s")
              .arg(Placeholders(wanted.size(), 5,
                                {QStringLiteral("CAST(? AS INTEGER)"), QStringLiteral("?"), QStringLiteral("?"),
                                 QStringLiteral("?"), QStringLiteral("?")}))
        : QStringLiteral("WITH v (i, c, w, g, b) AS (VALUES %1) SELECT v.i, s.数量, s.单价 FROM v JOIN 库存信息 AS s "
                         "ON s.公司编号 = v.c AND s.仓库编号 = v.w AND s.商品编号 = v.g AND s.发票号 = v.b")
              .arg(Placeholders(wanted.size(), 5));
    QVariantList values;
    values.reserve(qsizetype(wanted.size()) * 5);
    for (const int index : wanted) {
        const StockKey &key = posting.batches[size_t(index)].key;
        values << qlonglong(index) << key.company << key.warehouse << key.goods << key.batch;
    }
    std::vector<QVariantList> rows;
    if (!c.ExecNativeRows(sql, values, rows))
        return false;
    for (const int index : wanted) {
        StockPosting::Batch &batch = posting.batches[size_t(index)];
        batch.read = true;
        batch.exists = false;
        batch.held.reset();
    }
    for (const QVariantList &row : rows) {
        const qlonglong index = row.value(0).toLongLong();
        if (index < 0 || index >= qlonglong(posting.batches.size()))
            continue;
        StockPosting::Batch &batch = posting.batches[size_t(index)];
        batch.exists = true;
        batch.held = BatchState{db::FieldValue(row.value(1)).ToDecimal(), MoneyValue(row.value(2))};
    }
    return true;
}

// Writes the batches' final states, each once: one row per batch, a few
// hundred to a statement. Every row exists already on PostgreSQL (held, or
// created when held); SQLite inserts the new ones.
bool WriteBatches(db::Connection &c, StockPosting &posting, const std::vector<int> &order,
                  const std::vector<BatchState> &final)
{
    const db::Dialect dialect = c.dialect();
    for (std::size_t begin = 0; begin < order.size(); begin += kBatchesPerStatement) {
        const std::size_t end = std::min(order.size(), begin + kBatchesPerStatement);
        QVariantList values;
        values.reserve(qsizetype(end - begin) * 6);
        for (std::size_t i = begin; i < end; ++i) {
            const StockPosting::Batch &batch = posting.batches[size_t(order[i])];
            const BatchState &state = final[size_t(order[i])];
            values << batch.key.company << batch.key.warehouse << batch.key.goods << batch.key.batch
                   << db::SqlBoundNumber(state.quantity, dialect) << db::SqlBoundNumber(state.price, dialect);
        }
        const QString sql = QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES %1 "
                                           "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO UPDATE SET "
                                           "数量 = excluded.数量, 单价 = excluded.单价")
                                .arg(Placeholders(end - begin, 6));
        if (!c.ExecNative(sql, values)) {
            posting.failedLine = FirstLineOf(posting, order, begin, end);
            return false;
        }
    }
    return true;
}

// Removes the empty rows a posting that failed created for its arrivals
// (PostgreSQL), so that a refused posting changes nothing.
bool RemoveCreatedBatches(db::Connection &c, StockPosting &posting)
{
    for (StockPosting::Batch &batch : posting.batches) {
        if (!batch.exists || batch.held || !batch.read)
            continue;
        if (!c.ExecNative(QStringLiteral("DELETE FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? "
                                         "AND 发票号 = ?"),
                          {batch.key.company, batch.key.warehouse, batch.key.goods, batch.key.batch}))
            return false;
        batch.exists = false;
    }
    return true;
}

// One line on the batch's state (nothing: no row). Answers StockPosted or
// why the line does not post; sets the line's arrival.
int ApplyLine(StockLine &line, std::optional<BatchState> &state)
{
    line.arrival.reset();
    if (!line.quantity || !line.price)
        return StockFailed;
    const base::Decimal q = *line.quantity;
    const base::Decimal p = *line.price;
    if (line.out) {
        if (!state || state->quantity < q)
            return StockShort;
        if (line.pricing == StockPrice::GiveBack) {
            const std::optional<ArrivalState> &r = line.restore;
            // The batch still holds what the arrival left: its price before.
            if (r && r->priceBefore && state->quantity == r->quantityBefore + q && state->price
                && *state->price == r->priceAfter)
                state->price = r->priceBefore;
            else if (const std::optional<base::Decimal> price =
                         base::TakeBackPrice(state->quantity, state->price.value_or(base::Decimal()), q, p))
                state->price = price;
        }
        state->quantity -= q;
        return StockPosted;
    }
    const base::Decimal held = state ? state->quantity : base::Decimal();
    if (!(held + q).Fits())
        return StockQuantityBeyondLimit;
    if (!state) {
        state = BatchState{q, p};
        if (line.pricing == StockPrice::Average)
            line.arrival = ArrivalState{base::Decimal(), std::nullopt, p};
        return StockPosted;
    }
    if (line.pricing == StockPrice::Average) {
        const std::optional<base::Decimal> before = state->price;
        state->price = base::ArrivalPrice(held, before.value_or(base::Decimal()), q, p);
        line.arrival = ArrivalState{held, before, *state->price};
    }
    state->quantity = held + q;
    return StockPosted;
}

} // namespace

std::optional<BatchState> StockPosting::Held(const StockKey &key) const
{
    const auto found = batchIndex.constFind(KeyText(key));
    if (found == batchIndex.constEnd())
        return std::nullopt;
    return batches[size_t(*found)].held;
}

int PostStockLines(db::Connection &c, StockPosting &posting)
{
    posting.failedLine = 0;
    const bool pg = c.dialect() == db::Dialect::PostgreSQL;

    // Lines past the first one refused for its values cannot matter.
    std::size_t end = posting.lines.size();
    int refusal = StockPosted;
    for (std::size_t i = 0; i < posting.lines.size(); ++i) {
        if (posting.lines[i].checked && (refusal = Refusal(posting.lines[i])) != StockPosted) {
            end = i;
            break;
        }
    }

    // The book of batches: each once, whether an arrival touches it, and
    // the first of this call's lines that touches it.
    for (StockPosting::Batch &batch : posting.batches)
        batch.firstLine = kNoLine;
    std::vector<int> lineBatch(end, -1);
    for (std::size_t i = 0; i < end; ++i) {
        const StockLine &line = posting.lines[i];
        const QString text = KeyText(line.key);
        auto found = posting.batchIndex.find(text);
        if (found == posting.batchIndex.end()) {
            found = posting.batchIndex.insert(text, int(posting.batches.size()));
            StockPosting::Batch batch;
            batch.key = line.key;
            batch.firstLine = i;
            posting.batches.push_back(batch);
        }
        StockPosting::Batch &batch = posting.batches[size_t(*found)];
        batch.arrival = batch.arrival || !line.out;
        if (batch.firstLine == kNoLine)
            batch.firstLine = i;
        lineBatch[i] = *found;
    }

    // Held and read in the posting order, up to 500 to a statement.
    const std::vector<int> unread = UnreadBatches(posting);
    for (std::size_t begin = 0; begin < unread.size(); begin += kBatchesHeldPerStatement) {
        const std::size_t stop = std::min(unread.size(), begin + kBatchesHeldPerStatement);
        if ((pg && !HoldBatches(c, posting, unread, begin, stop)) || !ReadBatches(c, posting, unread, begin, stop, pg)) {
            posting.failedLine = FirstLineOf(posting, unread, begin, stop);
            return StockStatementFailed;
        }
    }
    if (posting.readOnly)
        return StockPosted;

    // Every line in order on the batches as they go.
    std::vector<std::optional<BatchState>> states(posting.batches.size());
    for (std::size_t b = 0; b < posting.batches.size(); ++b)
        states[b] = posting.batches[b].held;
    for (std::size_t i = 0; i < end; ++i) {
        const int answer = ApplyLine(posting.lines[i], states[size_t(lineBatch[i])]);
        if (answer != StockPosted) {
            refusal = answer;
            end = i;
            break;
        }
    }
    if (refusal != StockPosted) {
        for (std::size_t i = end; i < posting.lines.size(); ++i)
            posting.lines[i].arrival.reset();
        posting.failedLine = end;
        if (pg && !RemoveCreatedBatches(c, posting))
            return StockStatementFailed;
        return refusal;
    }

    // Each batch the lines changed, once.
    std::vector<int> changed;
    std::vector<BatchState> final(posting.batches.size());
    for (std::size_t b = 0; b < posting.batches.size(); ++b) {
        if (!states[b] || states[b] == posting.batches[b].held)
            continue;
        final[b] = *states[b];
        changed.push_back(int(b));
    }
    SortHeld(posting, changed);
    if (!WriteBatches(c, posting, changed, final))
        return StockStatementFailed;
    // What a later call on the same posting finds.
    for (const int b : changed) {
        posting.batches[size_t(b)].held = final[size_t(b)];
        posting.batches[size_t(b)].exists = true;
    }
    return StockPosted;
}

namespace {

// A text parameter; NULL reads as the empty text (never bound as NULL).
QString TextValue(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

// 更新库存: a document's lines (a StockPosting in the reply), or the one
// line of its parameters. A call outside a transaction runs in one of its
// own: the posting's statements stand or fall together.
bool UpdateStockProcedure(db::ProcedureCall &call)
{
    call.SetReturn(StockFailed);
    StockPosting *document = nullptr;
    if (call.reply)
        if (StockPosting **handed = std::any_cast<StockPosting *>(call.reply))
            document = *handed;

    StockPosting line;
    if (!document) {
        if (call.parameters.size() < 8)
            return true;
        const QString direction = TextValue(call.In(1)).trimmed().toUpper();
        if (direction != QLatin1String("IN") && direction != QLatin1String("OUT"))
            return true;
        StockLine posted;
        posted.out = direction == QLatin1String("OUT");
        posted.key = {TextValue(call.In(2)), TextValue(call.In(3)), TextValue(call.In(4)),
                      TextValue(call.In(5))}; // NULL or "" is the batch ''
        posted.quantity = MoneyValue(call.In(6));
        posted.price = MoneyValue(call.In(7));
        line.lines.push_back(posted);
    }
    StockPosting &posting = document ? *document : line;

    db::Connection &c = call.connection;
    const bool own = !c.InTransaction();
    if (own && !c.BeginTrans())
        return false;
    const int result = PostStockLines(c, posting);
    if (own) {
        const bool ended = result == StockPosted ? c.CommitTrans() : c.RollbackTrans();
        if (!ended)
            return false;
    }
    if (result == StockStatementFailed)
        return false;
    call.SetReturn(result);
    return true;
}

} // namespace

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
