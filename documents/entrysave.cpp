/*
 * Turns the draft of an entry window into database rows, with the EntryKind choosing columns,
 * values and messages. SaveEntryDocument leads the way: completeness, confirmation, server time,
 * flow look-up, then WriteEntryDocument, which puts header, postings and lines into one
 * transaction. A document that waits for approval is stored without postings. The plan built by
 * PlanEntryLines points into the draft's lines, so the draft must outlive it. PostPlannedLines has
 * to run before StorePlannedLines, because it fills the traces stored with the lines.
 * RewriteEntryDocument is the second way in: it replaces the content of a stored document and
 * posts nothing.
 */
#include "documents/entrysave.h"

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberformat.h"
#include "database/postingorder.h"
#include "database/stockprocedure.h"
#include "documents/entrywindow.h"
#include "documents/stockposting.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/showtime.h"
#include "services/texthelpers.h"

#include <QStringList>

#include <algorithm>


namespace {

// Lines stored by one INSERT statement.
constexpr size_t kLinesPerInsert = 200;

QString Number(const base::Decimal &value) { return db::SqlNumber(value); }

// Gives one header value as finished SQL text, because the header statement is built as plain text
// without bound values. An empty text comes out as an empty literal here; EntryHeaderStatement
// deals with those for the whole statement at once.
QString HeaderValueText(const EntryKind &kind, const EntryDraft &draft, const QString &serverTime,
                        const EntryFlow &flow, HeaderValue value)
{
    switch (value) {
    case HeaderValue::Number:
        return db::SqlQuote(draft.number);
    case HeaderValue::Handler:
        return db::SqlQuote(draft.handler);
    case HeaderValue::EmptyApprover:
        return db::SqlQuote(QString());
    case HeaderValue::Warehouse:
        return db::SqlQuote(draft.warehouse);
    case HeaderValue::ReceivingWarehouse:
        return db::SqlQuote(draft.receivingWarehouse);
    case HeaderValue::EmployeeReceiver:
        return db::SqlQuote(draft.employeeReceiver);
    case HeaderValue::Partner:
        return db::SqlQuote(draft.partner);
    case HeaderValue::Remark:
        return db::SqlQuote(draft.remark);
    case HeaderValue::ServerTime:
        return db::SqlQuote(serverTime);
    case HeaderValue::Date:
        return db::SqlDate(draft.date);
    case HeaderValue::Cash:
        return Number(draft.cash);
    case HeaderValue::OnAccount:
        return Number(draft.onAccount);
    case HeaderValue::Invoice:
        return db::SqlQuote(draft.invoice);
    case HeaderValue::ProductionDate:
        return db::SqlQuote(draft.productionDate);
    case HeaderValue::SourceNumber:
        return db::SqlQuote(draft.sourceNumber);
    case HeaderValue::Type:
        return QString::number(kind.type);
    // The conditional operator binds weaker than ||, so a waiting flow or a NoFlow kind alone is
    // enough for 0.
    case HeaderValue::Status:
        // A kind without a flow (requisitions) is stored unprocessed.
        return flow.Waits() || kind.flowKind == FlowKindSource::NoFlow ? QStringLiteral("0") : QStringLiteral("1");
    case HeaderValue::Flow:
        return db::SqlQuote(flow.start.approver);
    // What is stored is the method's name, while the completeness check and the flow look-up work
    // on its code.
    case HeaderValue::Method:
        return db::SqlQuote(kind.method == MethodField::Fixed ? kind.fixedMethod : draft.methodName);
    case HeaderValue::FlowId:
        return db::SqlQuote(flow.flowId);
    case HeaderValue::CurrentStep:
        return db::SqlQuote(flow.start.stepNumber);
    case HeaderValue::Null:
        return QStringLiteral("NULL");
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return QStringLiteral("NULL");
}

// The name is not escaped, so it must not contain a closing bracket. The callers pass table and
// column names from the EntryKind, or a literal.
QString Bracketed(const QString &name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

} // namespace

// Tests the fields in a fixed order and stops at the first one missing. The order matters to the
// user, since SaveEntryDocument moves the focus to the gap returned here. A default DraftGap means
// nothing is missing.
DraftGap FirstDraftGap(const EntryKind &kind, const EntryDraft &draft)
{
    const QString none = QStringLiteral("-1");
    // A code of -1 counts as no choice, just like an empty one.
    const auto unset = [&none](const QString &code) { return code == none || code.isEmpty(); };
    if (draft.number.trimmed().isEmpty() || draft.handler.isEmpty())
        return {DraftGap::Number};
    if (kind.hasWarehouse && unset(draft.warehouse))
        return {DraftGap::Warehouse};
    if (!kind.receivingWarehouseLabel.isEmpty() && unset(draft.receivingWarehouse))
        return {DraftGap::ReceivingWarehouse};
    // A party that is not required may stay blank; it is then stored empty and does not stop the
    // save.
    if (kind.partyRequired) {
        switch (kind.party) {
        case PartyField::SupplierCombo:
        case PartyField::SupplierPicker:
            if (unset(draft.partner))
                return {DraftGap::Party};
            break;
        case PartyField::Receiver:
        case PartyField::Requester:
            // Either field is enough: an employee fills employeeReceiver, a partner fills partner.
            if (draft.employeeReceiver.isEmpty() && draft.partner.isEmpty())
                return {DraftGap::Party};
            break;
        case PartyField::None:
            break;
        }
    }
    if (kind.method == MethodField::Combo && unset(draft.methodCode))
        return {DraftGap::Method};
    // A grid without an entry in gridRows counts as empty, and the size test must stay first
    // because it guards the index. With two grids and gridRows {3, 0} the gap names grid 1.
    for (qsizetype g = 0; g < kind.grids.size(); ++g)
        if (size_t(g) >= draft.gridRows.size() || draft.gridRows[size_t(g)] < 1)
            return {DraftGap::Lines, int(g)};
    return {};
}

bool EntryDraftComplete(const EntryKind &kind, const EntryDraft &draft) { return !FirstDraftGap(kind, draft); }

// The text must first split as a decimal number, then its value must be above 0, so "abc", "0" and
// "-2" all fail. The upper limit is not tested here; RefusedLine covers it.
bool EntryQuantityValid(const QString &quantity)
{
    return base::SplitDecimalText(quantity) && base::Decimal::Read(quantity).units() > 0;
}

namespace {

// EntryLineRefusal with the column it is about.
std::optional<LineRefusal> RefusedLine(const EntryKind &kind, const EntryLine &line)
{
    // Each refusal carries grid, row and column title so that SaveEntryDocument can put the focus
    // into the very cell.
    const auto refused = [&line](const QString &text, const QString &title) {
        return LineRefusal{text, line.grid, line.row, title};
    };
    // An empty price is stored as 0.
    const base::TypedNumber price = line.price.trimmed().isEmpty()
        ? base::TypedNumber{base::Decimal(), base::NumberRefusal::None}
        : NumberCellValue(NumberCell::Price, line.price);
    // A price beyond the limit is named first, whatever the quantity: it is
    // what stops the line (a quantity typed next to it is refused for the
    // amount).
    if (price.refusal == base::NumberRefusal::TooLarge)
        return refused(NumberCellRefusal(NumberCell::Price, price.refusal), linetitles::kPrice);
    const base::TypedNumber quantity = NumberCellValue(NumberCell::Quantity, line.quantity);
    if (!quantity.value) {
        // No number at all cannot be stored (the line failure, as its
        // INSERT would fail); an empty cell, a number not above 0 or one
        // beyond the limit is what the cell refuses when it is typed.
        const QString typed = line.quantity.trimmed();
        // "abc" gets the kind's line failure text with the goods' name, while an empty cell or "0"
        // gets the text of the cell rule. QList::value answers an index out of range with a
        // default EntryGrid, whereas PlanEntryLines uses at() and needs a valid grid index.
        if (!typed.isEmpty() && !base::SplitDecimalText(typed))
            return refused(kind.grids.value(line.grid).lineFailure(line.name), linetitles::kQuantity);
        return refused(NumberCellRefusal(NumberCell::Quantity, quantity.refusal), linetitles::kQuantity);
    }
    // Price refusals other than TooLarge come after the quantity, so with both cells wrong the
    // quantity is named.
    if (!price.value)
        return refused(NumberCellRefusal(NumberCell::Price, price.refusal), linetitles::kPrice);
    // Quantity and price can each keep their limit while their product does not, so the amount
    // needs a test of its own. The refusal points at the quantity cell.
    if (!(*quantity.value * *price.value).Fits())
        return refused(AmountRefusal(), linetitles::kQuantity);
    return std::nullopt;
}

} // namespace

// For callers that only show the message; the cell position found by RefusedLine is dropped.
std::optional<QString> EntryLineRefusal(const EntryKind &kind, const EntryLine &line)
{
    if (std::optional<LineRefusal> refusal = RefusedLine(kind, line))
        return refusal->text;
    return std::nullopt;
}

// Columns and values grow in step from kind.header, so the nth value always belongs to the nth
// column. Empty literals are made NULL in one pass over the finished text.
QString EntryHeaderStatement(const EntryKind &kind, const EntryDraft &draft, const QString &serverTime,
                             const EntryFlow &flow)
{
    QStringList columns;
    QStringList values;
    for (const HeaderColumn &c : kind.header) {
        // A skipped column is left out of the statement altogether, so the database applies that
        // column's default instead of an explicit NULL.
        if (c.waitingOnly && !flow.Waits())
            continue;
        columns << Bracketed(c.column);
        values << HeaderValueText(kind, draft, serverTime, flow, c.value);
    }
    const QString table = kind.numberTable.isEmpty() ? QStringLiteral("库单信息") : kind.numberTable;
    return db::NullifyEmptySqlValues(QStringLiteral("INSERT INTO ") + Bracketed(table) + QLatin1Char('(')
                                     + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES(")
                                     + values.join(QLatin1Char(',')) + QLatin1Char(')'));
}

namespace {

// The rows of the draft that are saved: in each grid, those above its
// first row without a name. Calls `row` for each, grid by grid.
template <typename Row>
void ForEachSavedRow(const EntryDraft &draft, Row row)
{
    // Only one stopped grid is remembered, so the draft's lines must be grouped by grid; with
    // mixed grids, rows below a blank one could come back. -1 matches no grid index. Example: grid
    // 0 with rows A, blank, B and grid 1 with row C saves A and C.
    int stoppedGrid = -1;
    for (const EntryLine &line : draft.lines) {
        if (line.grid == stoppedGrid)
            continue;
        if (line.name.trimmed().isEmpty()) {
            stoppedGrid = line.grid; // this row and every row below it are not saved
            continue;
        }
        row(line);
    }
}

} // namespace

// Plans one line per saved row, or two in a row for a grid with a receiving line. It reports no
// bad numbers, so the refusal checks have to run before it.
std::vector<PlannedLine> PlanEntryLines(const EntryKind &kind, const EntryDraft &draft)
{
    std::vector<PlannedLine> plan;
    // A row plans at most two lines, so twice the row count is the upper bound and the vector
    // never has to grow.
    plan.reserve(draft.lines.size() * 2);
    ForEachSavedRow(draft, [&](const EntryLine &line) {
        const EntryGrid &rows = kind.grids.at(line.grid);
        PlannedLine planned;
        planned.line = &line;
        // Only the size is kept; direction lives in sign and posting. A typed 5 with sign -1 and
        // posting Out is stored as -5 and posted as OUT 5.
        planned.quantity = base::Decimal::Read(line.quantity).Abs();
        planned.price = base::Decimal::Read(line.price);
        planned.warehouse = draft.warehouse;
        planned.sign = rows.sign;
        planned.direction = rows.posting;
        // Two batches are kept because the stored line and the posting may differ: the first is
        // the draft's own text, the second is what StoredLineBatch makes of it for this document
        // type. An empty batch is handed over there as a null value.
        planned.storedBatch = line.batch;
        planned.postingBatch =
            database::StoredLineBatch(kind.type, line.batch.isEmpty() ? QVariant() : QVariant(line.batch));
        planned.insertFailure = rows.lineFailure;
        planned.postingFailure = rows.postingFailure;
        planned.shortageNamesBatch = rows.shortageNamesBatch;
        plan.push_back(planned);
        // The first line is already copied into the plan, so the same object is changed for the
        // second and keeps goods, quantity, price and both batches. With sign -1 and posting Out,
        // a row of 5 plans -5 in the issuing warehouse and then +5 in the receiving one.
        if (rows.receivingLine) {
            // The same batch and price arrive in the receiving warehouse.
            planned.warehouse = draft.receivingWarehouse;
            planned.sign = 1;
            planned.direction = LinePosting::In;
            planned.insertFailure = rows.receivingLineFailure;
            plan.push_back(planned);
        }
    });
    return plan;
}

namespace {

// A text value bound to a statement: an empty text stores NULL.
QVariant TextOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

// Builds one INSERT with a row of placeholders per line, plus the flat list of values to bind. The
// switch that writes "?" and the switch that appends values must agree: a LineValue written as a
// literal in the first must append nothing in the second. With 11 columns of which two are Zero
// and Type, each line binds 9 values, or 12 when traced.
BoundStatement EntryLinesStatement(const EntryKind &kind, const EntryDraft &draft,
                                   const std::vector<const PlannedLine *> &lines, const QString &company,
                                   const QString &serverTime, db::Dialect dialect, bool traced)
{
    // The values of the document and the kind's constants are written into
    // the text once; every line's values are bound.
    QStringList columns;
    QString row;
    for (const LineColumn &c : kind.lineColumns) {
        columns << Bracketed(c.column);
        switch (c.value) {
        case LineValue::Zero:
            row += QStringLiteral("0,");
            break;
        case LineValue::Type:
            row += QString::number(kind.type) + QLatin1Char(',');
            break;
        case LineValue::Null:
            row += QStringLiteral("NULL,");
            break;
        default:
            row += QStringLiteral("?,");
            break;
        }
    }
    // The three trace columns come last here, and their values are appended last for each line
    // below.
    if (traced) {
        columns << QStringLiteral("[过账前数量]") << QStringLiteral("[过账前单价]") << QStringLiteral("[过账后单价]");
        row += QStringLiteral("?,?,?,");
    }
    // Each piece above ends with a comma; the last one has to go before the closing bracket.
    row.chop(1);
    BoundStatement statement;
    statement.sql = QStringLiteral("INSERT INTO ") + Bracketed(kind.lineTable) + QLatin1Char('(')
        + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES");
    // The 3 extra characters per line are the two brackets and the comma between rows.
    statement.sql.reserve(statement.sql.size() + qsizetype(lines.size()) * (row.size() + 3));
    statement.values.reserve(qsizetype(lines.size()) * (kind.lineColumns.size() + 3));
    const QVariant boundCompany = TextOrNull(company);
    const QVariant boundNumber = TextOrNull(draft.number);
    const QVariant boundTime = TextOrNull(serverTime);
    for (size_t i = 0; i < lines.size(); ++i) {
        const PlannedLine &planned = *lines[i];
        const EntryLine &line = *planned.line;
        statement.sql += (i > 0 ? QStringLiteral(",(") : QStringLiteral("(")) + row + QLatin1Char(')');
        for (const LineColumn &c : kind.lineColumns) {
            switch (c.value) {
            case LineValue::Company:
                statement.values << boundCompany;
                break;
            case LineValue::Warehouse:
                statement.values << TextOrNull(planned.warehouse);
                break;
            case LineValue::Number:
                statement.values << boundNumber;
                break;
            case LineValue::Goods:
                statement.values << TextOrNull(line.goods);
                break;
            case LineValue::Quantity:
                // The sign is applied here, to the stored quantity only. Postings take the
                // unsigned quantity and a direction.
                statement.values << db::SqlBoundNumber(planned.sign < 0 ? -planned.quantity : planned.quantity, dialect);
                break;
            case LineValue::Price:
                statement.values << db::SqlBoundNumber(planned.price, dialect);
                break;
            case LineValue::Remark:
                statement.values << TextOrNull(line.remark);
                break;
            case LineValue::ServerTime:
                statement.values << boundTime;
                break;
            case LineValue::Batch:
                statement.values << TextOrNull(planned.storedBatch);
                break;
            // These already stand as literals in the statement text; appending a value would shift
            // all later values against their placeholders.
            case LineValue::Zero:
            case LineValue::Type:
            case LineValue::Null:
                break;
            }
        }
        // A line without a trace still binds three NULLs, because every row of the statement has
        // the same placeholders.
        if (traced) {
            const std::optional<database::ArrivalState> &trace = planned.trace;
            statement.values << (trace ? db::SqlBoundNumber(trace->quantityBefore, dialect) : QVariant())
                             << (trace ? db::SqlBoundNumber(trace->priceBefore, dialect) : QVariant())
                             << (trace ? db::SqlBoundNumber(trace->priceAfter, dialect) : QVariant());
        }
    }
    return statement;
}

// Posts the lines that move stock and returns nothing on success, otherwise the message for the
// user. It does not roll back; that is left to the caller. On success the arrival states are
// written into the given lines.
std::optional<QString> PostPlannedLines(db::Connection &connection, std::vector<PlannedLine> &lines,
                                        const QString &company)
{
    // Built for every line in plan order, including those that do not post, so that an index from
    // PostingOrder is valid in both keys and lines.
    std::vector<database::PostingKey> keys;
    keys.reserve(lines.size());
    for (const PlannedLine &line : lines)
        keys.push_back({line.line->goods, line.warehouse, line.postingBatch, company});
    // The lines that post, in the posting order.
    database::StockPosting posting;
    std::vector<std::size_t> posted;
    for (const std::size_t i : database::PostingOrder(keys)) {
        const PlannedLine &planned = lines[i];
        if (planned.direction == LinePosting::None)
            continue;
        database::StockLine line;
        line.out = planned.direction == LinePosting::Out;
        line.key = {company, planned.warehouse, planned.line->goods, planned.postingBatch};
        line.quantity = planned.quantity;
        line.price = planned.price;
        posting.lines.push_back(std::move(line));
        posted.push_back(i);
    }
    // A plan in which no line moves stock counts as success.
    if (posting.lines.empty())
        return std::nullopt;
    const int result = PostStockDocument(connection, posting);
    if (result != StockPosted) {
        const PlannedLine &planned = lines[posted[posting.failedLine]];
        const EntryLine &line = *planned.line;
        // The shortage text is kept for outgoing lines; any other failed result goes through the
        // general posting failure text.
        if (result == StockInsufficient && planned.direction == LinePosting::Out)
            return line.name + QLatin1Char(':') + (planned.shortageNamesBatch ? planned.postingBatch : QString())
                + QStringLiteral("库存不足!");
        return StockPostingFailureText(planned.postingFailure(line.name), result, connection);
    }
    // Runs only when the whole posting succeeded, so after a failure the plan holds no new traces.
    for (std::size_t i = 0; i < posted.size(); ++i)
        lines[posted[i]].trace = posting.lines[i].arrival;
    return std::nullopt;
}

std::optional<LineRefusal> FirstLineRefusal(const EntryKind &kind, const EntryDraft &draft)
{
    std::optional<LineRefusal> refusal;
    // The visitor cannot stop the walk, so once a refusal is found the remaining rows are passed
    // over and the first one in draft order wins.
    ForEachSavedRow(draft, [&](const EntryLine &line) {
        if (!refusal)
            refusal = RefusedLine(kind, line);
    });
    return refusal;
}

// Concerns only kinds with a cash field. The amount on account comes from the total of all lines,
// so it can exceed the limit even when each line's amount fits.
std::optional<QString> DraftAmountRefusal(const EntryKind &kind, const EntryDraft &draft)
{
    if (!kind.hasCash)
        return std::nullopt;
    if (!draft.cash.Fits())
        return base::NumberRefusalText(QStringLiteral("现金付款"), base::NumberRule::NotNegative,
                                       base::NumberRefusal::TooLarge);
    if (!draft.onAccount.Fits())
        return AmountRefusal();
    return std::nullopt;
}

// Lines come before the cash amounts, the same order WriteEntryDocumentOnce uses; that function
// calls the two checks itself because it also needs the refused cell.
std::optional<QString> DraftLineRefusal(const EntryKind &kind, const EntryDraft &draft)
{
    if (std::optional<LineRefusal> refusal = FirstLineRefusal(kind, draft))
        return refusal->text;
    return DraftAmountRefusal(kind, draft);
}

std::optional<QString> StorePlannedLines(db::Connection &connection, const EntryKind &kind, const EntryDraft &draft,
                                         const std::vector<PlannedLine> &plan, const QString &company,
                                         const QString &serverTime, bool traced)
{
    // A few hundred lines to a statement; a failed statement names the
    // goods of its first line.
    for (size_t first = 0; first < plan.size(); first += kLinesPerInsert) {
        // A plan of 450 lines goes out as 200, 200 and 50. An empty plan runs no statement and
        // counts as success.
        const size_t end = std::min(plan.size(), first + kLinesPerInsert);
        std::vector<const PlannedLine *> lines;
        for (size_t i = first; i < end; ++i)
            lines.push_back(&plan[i]);
        const BoundStatement insert =
            EntryLinesStatement(kind, draft, lines, company, serverTime, connection.dialect(), traced);
        // Only the text is translated at this point; the numbers were already bound for the
        // connection's dialect by EntryLinesStatement.
        if (!connection.ExecNative(connection.Translate(insert.sql), insert.values))
            return FailureText(plan[first].insertFailure(plan[first].line->name), connection);
    }
    return std::nullopt;
}

// Updates the header, deletes the stored lines and inserts the draft's lines anew. It neither
// begins nor ends a transaction, so undoing the earlier statements after a later failure is up to
// the caller. The fixed table names require a kind that keeps its header in 库单信息 and its lines in
// 库房明细.
std::optional<QString> RewriteEntryDocument(db::Connection &connection, const EntryKind &kind, const EntryDraft &draft,
                                            const QString &serverTime)
{
    if (!EntryDraftComplete(kind, draft))
        return kind.texts.incomplete;
    if (std::optional<QString> refusal = DraftLineRefusal(kind, draft))
        return refusal;
    const QString number = db::SqlQuote(draft.number);

    // The lines stay in the company of the document's stored lines, whoever
    // edits them.
    QString company = 登录信息.公司.编号;
    {
        db::Recordset stored;
        stored.ActiveConnection(&connection);
        // This has to be read before the DELETE below, after which no stored line could tell the
        // company. The line with the lowest ID decides.
        if (!stored.Open(QStringLiteral("SELECT 店面编号 FROM 库房明细 WHERE 单据编号 = ") + number
                         + QStringLiteral(" ORDER BY ID")))
            return FailureText(kind.texts.headerFailure, connection);
        // Without stored lines, or with an empty company in the first, the signed-in user's
        // company stays in use.
        if (!stored.Eof() && !stored.Fields(0).ToText().isEmpty())
            company = stored.Fields(0).ToText();
        stored.Close();
    }

    QString update = QStringLiteral("UPDATE 库单信息 SET 仓库编号 = ") + db::SqlQuote(draft.warehouse);
    // A Receiver kind writes both 申请人 and 供应商编号, so changing from an employee to a partner clears
    // the old column to NULL. A Requester kind writes only the first, a supplier kind only the
    // second.
    if (kind.party == PartyField::Receiver || kind.party == PartyField::Requester)
        update += QStringLiteral(", 申请人 = ") + db::SqlTextOrNull(draft.employeeReceiver);
    if (kind.party != PartyField::None && kind.party != PartyField::Requester)
        update += QStringLiteral(", 供应商编号 = ") + db::SqlTextOrNull(draft.partner);
    update += QStringLiteral(", 备注 = ") + db::SqlTextOrNull(draft.remark);
    if (kind.hasCash)
        update += QStringLiteral(", 现付金额 = ") + Number(draft.cash) + QStringLiteral(", 记账 = ")
            + Number(draft.onAccount);
    update += QStringLiteral(" WHERE (编号 = ") + number + QLatin1Char(')');
    if (!connection.Execute(update))
        return FailureText(kind.texts.headerFailure, connection);
    if (!connection.Execute(QStringLiteral("DELETE FROM [库房明细] WHERE 单据编号 = ") + number))
        return FailureText(QStringLiteral("修改库单信息出错！"), connection);
    // PostPlannedLines is not called for this plan, so its lines carry no traces.
    std::vector<PlannedLine> plan = PlanEntryLines(kind, draft);
    return StorePlannedLines(connection, kind, draft, plan, company, serverTime);
}

namespace {

// One attempt of the save's transaction; rolls back on failure.
EntryWriteResult WriteEntryDocumentOnce(db::Connection &connection, const EntryKind &kind,
                                        const EntryDraft &draft, const QString &serverTime,
                                        const EntryFlow &flow)
{
    using Stage = EntryWriteResult::Stage;
    // The failure text is an argument and is therefore made before the rollback, while the
    // connection still reports the failed statement. The transaction test covers a failed begin or
    // commit that leaves none open. The conflict flag is what makes WriteEntryDocument try again.
    const auto fail = [&connection](Stage stage, const QString &text) {
        if (connection.InTransaction())
            connection.RollbackTrans();
        return EntryWriteResult{stage, text, connection.ErrorIsConflict(), std::nullopt, db::Outcome()};
    };
    // Any failure rolls the whole save back: no statement needs a savepoint
    // of its own.
    const db::StatementSavepointsOff noSavepoints(connection);
    // This object and the one above last until the function returns, so they cover the commit too.
    const db::NamedAction named(connection, {WriteKind::DocumentSave, draft.number});

    if (!connection.BeginTrans())
        return fail(Stage::Header, FailureText(kind.texts.headerFailure, connection));
    // The step the document will wait at stays until the save has ended; a
    // step deleted since the lookup stops the save.
    if (flow.Waits()) {
        // An empty answer means the query itself failed, false means the step is gone; the user
        // gets a different message for each.
        const std::optional<bool> step = LockFlowStep(connection, flow.start.stepNumber);
        if (!step)
            return fail(Stage::Header, FailureText(kind.texts.headerFailure, connection));
        if (!*step)
            return fail(Stage::Flow, FlowChangedText());
    }
    // A failure here ends as Stage::Header, the stage for which SaveEntryDocument checks whether
    // the number has been taken.
    if (!connection.Execute(EntryHeaderStatement(kind, draft, serverTime, flow)))
        return fail(Stage::Header, FailureText(kind.texts.headerFailure, connection));

    // The lines are stored in plan order (the stored lines keep it); they
    // post in the posting order.
    const QString company = 登录信息.公司.编号;
    // Must come before PlanEntryLines, which would read an unusable number without complaint. The
    // text is copied into the result before the refusal is moved.
    if (std::optional<LineRefusal> refusal = FirstLineRefusal(kind, draft)) {
        EntryWriteResult result = fail(Stage::Line, refusal->text);
        result.refusal = std::move(refusal);
        return result;
    }
    if (std::optional<QString> refusal = DraftAmountRefusal(kind, draft))
        return fail(Stage::Line, *refusal);
    // A document that takes effect at once posts its lines first: each
    // arrival's trace is stored with its line.
    std::vector<PlannedLine> plan = PlanEntryLines(kind, draft);
    // One posting line is enough to give all lines the trace columns; those without a trace store
    // NULL there. A waiting document, or one whose lines never post, is stored without these
    // columns.
    const bool posts = !flow.Waits() && std::any_of(plan.begin(), plan.end(), [](const PlannedLine &line) {
        return line.direction != LinePosting::None;
    });
    if (posts) {
        if (std::optional<QString> failure = PostPlannedLines(connection, plan, company))
            return fail(Stage::Posting, *failure);
    }
    if (std::optional<QString> failure = StorePlannedLines(connection, kind, draft, plan, company, serverTime, posts))
        return fail(Stage::Line, *failure);

    EntryWriteResult result;
    result.committed = connection.CommitTrans();
    if (!result.committed) {
        // fail() builds a fresh result with an empty outcome, so the commit's outcome is set aside
        // and put back; SaveEntryDocument still needs it for the restore notice.
        const db::Outcome committed = result.committed;
        result = fail(Stage::Commit, FailureText(kind.texts.headerFailure, committed));
        result.committed = committed;
    }
    return result;
}

} // namespace

EntryWriteResult WriteEntryDocument(db::Connection &connection, const EntryKind &kind, const EntryDraft &draft,
                                    const QString &serverTime, const EntryFlow &flow)
{
    // A failed attempt has rolled back, so the second starts afresh with the same number and
    // server time. There is no third: a second conflict is returned as an ordinary failure.
    EntryWriteResult result = WriteEntryDocumentOnce(connection, kind, draft, serverTime, flow);
    // A deadlock victim (or a serialization failure) is run once more: the
    // other workstation has finished or gone on by then.
    if (result.conflict)
        result = WriteEntryDocumentOnce(connection, kind, draft, serverTime, flow);
    return result;
}

EntryWriteResult WriteEntryDocument(const EntryKind &kind, const EntryDraft &draft, const QString &serverTime,
                                    const EntryFlow &flow)
{
    return WriteEntryDocument(MainConnection, kind, draft, serverTime, flow);
}

// An empty optional means a look-up failed and the save must stop. A default EntryFlow means the
// kind needs no look-up, which is a valid answer.
std::optional<EntryFlow> LookUpEntryFlow(const EntryKind &kind, const EntryDraft &draft)
{
    EntryFlow flow;
    int bindingKind = 0;
    switch (kind.flowKind) {
    case FlowKindSource::AlwaysPosted:
    case FlowKindSource::NoFlow:
        return flow;
    case FlowKindSource::MethodCode:
        // toInt gives 0 for a text that is not a number, and the look-up then runs with 0.
        bindingKind = draft.methodCode.toInt();
        break;
    case FlowKindSource::DocumentType:
        bindingKind = kind.type;
        break;
    }
    const std::optional<QString> flowId = GetFlowType(bindingKind);
    if (!flowId)
        return std::nullopt;
    const std::optional<FlowStart> start = GetFlowStart(*flowId);
    if (!start)
        return std::nullopt;
    // Filled only after both look-ups succeeded, so a flow id never travels without its starting
    // step.
    flow.flowId = *flowId;
    flow.start = *start;
    return flow;
}

// Returns true only after a successful save, when the window has been closed. Every refusal
// returns false and leaves the window open, so the user can correct the entry and save again.
bool SaveEntryDocument(EntryWindow &window)
{
    // A cash amount (any number field) the door refuses is refused before
    // anything else.
    if (!window.NumberFieldsAccepted())
        return false;
    const EntryKind &kind = window.kind();
    // Read once: the checks, the flow look-up and the write all use this snapshot, whatever
    // happens in the window meanwhile.
    const EntryDraft draft = window.ReadDraft();
    const auto inform = [&window](const QString &text) {
        ui::MsgBox(text, QString(), ui::Icon::Information, ui::Buttons::OK, &window);
    };

    const auto confirmed = [&] {
        return ui::MsgBox(kind.texts.confirm, QString(), ui::Icon::Question, ui::Buttons::YesNo, &window)
            == ui::Answer::Yes;
    };
    // This test and the one after the completeness check exclude each other, so the question is
    // asked at most once.
    if (kind.confirmFirst && !confirmed())
        return false;
    if (const DraftGap gap = FirstDraftGap(kind, draft)) {
        inform(kind.texts.incomplete);
        window.FocusDraftGap(kind, gap);
        return false;
    }
    if (!kind.confirmFirst && !confirmed())
        return false;

    // A save without the server's time or with an unanswered flow lookup
    // would store a wrong document: it fails like a failed header.
    const QString serverTime = GetServerTime();
    if (serverTime.isEmpty()) {
        inform(FailureText(kind.texts.headerFailure, MainConnection));
        return false;
    }
    const std::optional<EntryFlow> flow = LookUpEntryFlow(kind, draft);
    if (!flow) {
        inform(FailureText(kind.texts.headerFailure, MainConnection));
        return false;
    }

    const EntryWriteResult result = WriteEntryDocument(kind, draft, serverTime, *flow);
    if (!result.ok()) {
        // The box tells of a restore met by the COMMIT's look-up.
        TakeRestoreNotice(result.committed);
        inform(result.text);
        // Set only when a cell of a line was refused; a failed statement or posting has no cell to
        // go to.
        if (result.refusal)
            window.FocusLineCell(result.refusal->grid, result.refusal->row, result.refusal->title);
        // A number another workstation took meanwhile would fail every
        // retry: draw a new one so that the next 保存 can succeed.
        if (result.stage == EntryWriteResult::Stage::Header
            && ValueExists(MainConnection, kind.numberTable, QStringLiteral("编号"), draft.number))
            window.RenewDocumentNumber();
        return false;
    }

    // Reached only after a successful save, so a refused document does not change the remembered
    // date.
    if (kind.rememberDate)
        RememberDocumentDate(draft.date);
    NotifyDocumentsChanged(&window);
    // A kind without a text of its own for waiting documents shows the normal success text.
    ShowDone(flow->Waits() && !kind.texts.successWaiting.isEmpty() ? kind.texts.successWaiting : kind.texts.success,
             result.committed, &window);
    // Closing comes last because the notification and the message box above still take the window.
    window.close();
    return true;
}
