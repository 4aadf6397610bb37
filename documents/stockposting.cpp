/*
 * Turns stock postings, approvals, rejections, deletions and reversals into stored procedure calls
 * and reads the integer each one answers. The calls share CallProcedure, which replaces a failed
 * or unreadable answer by a failure value the caller picks, so that an error cannot pass for a
 * success. Posting a stored document reads its lines, sorts them into the posting order, posts
 * them as one StockPosting handed over by pointer, and writes the resulting traces back by line
 * ID. Nothing here begins, commits or rolls back a transaction: whoever posts holds one open and
 * undoes it on a failure.
 */
#include "documents/stockposting.h"

#include "components/approvers/approvers.h"
#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "database/postingorder.h"
#include "database/stockprocedure.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <any>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Calls a procedure whose first parameter is its int answer, the others text
// inputs (name and type as the procedure's callers declare them). A call
// that fails, or ends without an answer, gives `failed`: reading it as 0
// would let a caller commit what never happened.
int CallProcedure(db::Connection &connection, const QString &name,
                  const std::vector<std::pair<const char *, std::pair<int, QString>>> &inputs, int failed,
                  std::any *reply = nullptr)
{
    db::Command command;
    // Set before Execute, because a whole document's posting travels through the reply and not
    // through parameters. The other callers leave it null.
    command.Reply(reply);
    command.ActiveConnection(&connection);
    command.CommandText(name);
    command.CommandType(db::adCmdStoredProc);
    command.Prepared(true);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger, db::adParamOutput, 0));
    // Inputs keep the order of the list. Each is declared with size 50, numbers too, which are
    // handed over as text under their own type.
    for (const auto &[label, input] : inputs)
        command.Append(db::Command::CreateParameter(QString::fromUtf8(label), input.first, db::adParamInput, 50,
                                                    input.second));
    if (!command.Execute())
        return failed;
    const QVariant result = command.ParameterValue(QStringLiteral("RETURN"));
    if (result.isNull() || !result.isValid())
        return failed;
    bool ok = false;
    // Read through text, so an answer of 2, "2" or " 2.0 " gives 2 whatever type the driver
    // returns. Text that is no number, or an infinite value, counts as no answer.
    const double number = result.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return failed;
    return int(std::trunc(number));
}

} // namespace

int UpdateStock(const QString &direction, const QString &company, const QString &warehouse,
                const QString &goods, const QString &batch, const QString &quantity,
                const QString &price)
{
    return UpdateStock(MainConnection, direction, company, warehouse, goods, batch, quantity, price);
}

int UpdateStock(db::Connection &connection, const QString &direction, const QString &company,
                const QString &warehouse, const QString &goods, const QString &batch,
                const QString &quantity, const QString &price)
{
    // The seven inputs describe one line completely, so no reply is passed. PostStockDocument
    // calls the same procedure the other way round, with a reply and no inputs.
    return CallProcedure(connection, QStringLiteral("更新库存"),
                         {{"@操作类型", {db::adVarChar, direction}},
                          {"@公司编号", {db::adVarChar, company}},
                          {"@仓库编号", {db::adVarChar, warehouse}},
                          {"@商品编号", {db::adVarChar, goods}},
                          {"@发票号", {db::adVarChar, batch}},
                          {"@数量", {db::adCurrency, quantity}},
                          {"@单价", {db::adCurrency, price}}},
                         StockPostingFailed);
}

int PostStockDocument(db::Connection &connection, database::StockPosting &posting)
{
    // A posting may be used for more than one call (the stocktake save does so); an index left
    // from the earlier one must not be taken for this call's.
    posting.failedLine = 0;
    // The procedure posts the document handed in the reply (stockprocedure.h).
    std::any reply = &posting;
    const int result = CallProcedure(connection, QStringLiteral("更新库存"), {}, StockPostingFailed, &reply);
    // A call that failed before the posting said which line it was about
    // names the first.
    if (result != StockPosted && posting.failedLine >= posting.lines.size())
        posting.failedLine = 0;
    // After a failure the callers use failedLine as an index into posting.lines. That needs at
    // least one line: with an empty posting even 0 is out of range, so they do not post one.
    return result;
}

bool WriteStoredLineTraces(db::Connection &connection,
                           const std::vector<std::pair<qint64, database::ArrivalState>> &traces)
{
    // The dialect decides both how the numbers are bound and which form of UPDATE runs. With no
    // traces neither loop runs a statement and the result is true.
    const db::Dialect dialect = connection.dialect();
    // One trace as four values, the line ID first. This is the column order of the VALUES rows
    // further down; the SQLite statement has its ID last and picks the values by index.
    const auto values = [dialect](qint64 line, const database::ArrivalState &trace) {
        return QVariantList{qlonglong(line), db::SqlBoundNumber(trace.quantityBefore, dialect),
                            db::SqlBoundNumber(trace.priceBefore, dialect),
                            db::SqlBoundNumber(trace.priceAfter, dialect)};
    };
    if (dialect == db::Dialect::SQLite) {
        for (const auto &[line, trace] : traces) {
            const QVariantList v = values(line, trace);
            if (!connection.ExecNative(QStringLiteral("UPDATE 库房明细 SET 过账前数量 = ?, 过账前单价 = ?, 过账后单价 = ? "
                                                      "WHERE ID = ?"),
                                       {v[1], v[2], v[3], v[0]}))
                return false;
        }
        return true;
    }
    // Four values are bound per line, so a full statement carries 800. With 450 traces the loop
    // runs three statements, of 200, 200 and 50 lines.
    constexpr size_t kLinesPerUpdate = 200;
    for (size_t first = 0; first < traces.size(); first += kLinesPerUpdate) {
        const size_t end = std::min(traces.size(), first + kLinesPerUpdate);
        // The first row's casts type the VALUES list.
        QString rows = QStringLiteral("(CAST(? AS BIGINT), CAST(? AS NUMERIC(19,4)), CAST(? AS NUMERIC(19,4)), "
                                      "CAST(? AS NUMERIC(19,4)))");
        QVariantList bound;
        bound.reserve(qsizetype(end - first) * 4);
        for (size_t i = first; i < end; ++i) {
            // Only rows after the first are appended here; the first is already in the text. The
            // number of rows must stay equal to the number of value groups bound below.
            if (i > first)
                rows += QStringLiteral(", (?, ?, ?, ?)");
            bound += values(traces[i].first, traces[i].second);
        }
        // Only the placeholders are put into the text; the values themselves go in `bound`. The
        // join on ID gives each stored line its own trace.
        if (!connection.ExecNative(QStringLiteral("UPDATE 库房明细 SET 过账前数量 = v.q0, 过账前单价 = v.p0, 过账后单价 = v.p1 "
                                                  "FROM (VALUES %1) AS v (id, q0, p0, p1) WHERE 库房明细.ID = v.id")
                                       .arg(rows),
                                   bound))
            return false;
    }
    return true;
}

// StockLimitReason switches on this header's names while the numbers come from the database layer.
// If one side is renumbered, the build stops here instead of the user being told of the wrong
// limit.
static_assert(int(StockQuantityTooLarge) == database::StockQuantityBeyondLimit
              && int(StockPriceTooLarge) == database::StockPriceBeyondLimit
              && int(StockAmountTooLarge) == database::StockAmountBeyondLimit);

QString StockLimitReason(int result)
{
    QString field;
    // StockPosted, StockPostingFailed and StockInsufficient reach the default: they are no limits,
    // and the empty text tells the caller so.
    switch (result) {
    case StockQuantityTooLarge:
        field = QStringLiteral("库存数量");
        break;
    case StockPriceTooLarge:
        field = QStringLiteral("单价");
        break;
    case StockAmountTooLarge:
        field = QStringLiteral("金额");
        break;
    default:
        return QString();
    }
    return base::NumberRefusalText(field, base::NumberRule::NotNegative, base::NumberRefusal::TooLarge);
}

QString StockPostingFailureText(const QString &text, int result, const db::Connection &connection)
{
    // A limit is named from the answer alone. For every other answer, StockInsufficient included,
    // the reason is asked of the connection.
    const QString limit = StockLimitReason(result);
    return limit.isEmpty() ? FailureText(text, connection) : FailureText(text, limit);
}

int RunApproveProcedure(int documentType, const QString &number, const QString &employee,
                        const QString &department, const QString &position)
{
    return RunApproveProcedure(MainConnection, documentType, number, employee, department, position);
}

int RunApproveProcedure(db::Connection &connection, int documentType, const QString &number,
                        const QString &employee, const QString &department, const QString &position)
{
    // The failure value matters here because 0 is StepApproved: a lost call read as 0 would look
    // like an approved step. The document type goes as text, 1 as "1".
    return CallProcedure(connection, QStringLiteral("单据审批"),
                         {{"@单据类型", {db::adTinyInt, QString::number(documentType)}},
                          {"@单据编号", {db::adVarChar, number}},
                          {"@员工编号", {db::adVarChar, employee}},
                          {"@部门编号", {db::adVarChar, department}},
                          {"@职位名称", {db::adVarChar, position}}},
                         ApprovalError);
}

int RunRejectProcedure(const QString &number, const QString &employee, const QString &department,
                       const QString &position)
{
    return RunRejectProcedure(MainConnection, number, employee, department, position);
}

int RunRejectProcedure(db::Connection &connection, const QString &number, const QString &employee,
                       const QString &department, const QString &position)
{
    // Unlike the approval, the rejection finds the document by its number alone and passes no
    // document type.
    return CallProcedure(connection, QStringLiteral("单据拒批"),
                         {{"@单据编号", {db::adVarChar, number}},
                          {"@员工编号", {db::adVarChar, employee}},
                          {"@部门编号", {db::adVarChar, department}},
                          {"@职位名称", {db::adVarChar, position}}},
                         RejectError);
}

bool WaitsAtAnotherStep(const QString &number, const approvers::Identity &who)
{
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    // A failed query and a document that no longer waits both end here with false, so
    // StepRefusalText keeps the caller's own refusal. Only the first row found is looked at.
    if (!rs.Open(QStringLiteral("SELECT 流程, 部门编号 FROM 待办工作 WHERE 单据编号 = ") + db::SqlQuote(number))
        || rs.Eof())
        return false;
    // The document's department goes along with the step, since a step can name a position within
    // that department and not just a person.
    return !approvers::Match(rs.Fields(0).ToText(), who, rs.Fields(1).ToText());
}

QString StepRefusalText(const QString &number, const approvers::Identity &who, const QString &refusal)
{
    return WaitsAtAnotherStep(number, who) ? QString::fromUtf8(kNotYourStepText) : refusal;
}

int RunDeleteDocumentProcedure(const QString &number)
{
    return RunDeleteDocumentProcedure(MainConnection, number);
}

int RunDeleteDocumentProcedure(db::Connection &connection, const QString &number)
{
    // Success is 1 for this procedure, so 0 serves as the failure value, the reverse of the stock
    // posting, where 0 means posted.
    return CallProcedure(connection, QStringLiteral("删除单据"), {{"@单据编号", {db::adVarChar, number}}}, 0);
}

int RunReverseDocumentProcedure(const QString &number)
{
    return RunReverseDocumentProcedure(MainConnection, number);
}

int RunReverseDocumentProcedure(db::Connection &connection, const QString &number)
{
    // The same convention as the deletion: 1 is done, and a call without an answer is read as 0.
    return CallProcedure(connection, QStringLiteral("单据反冲"), {{"@单据编号", {db::adVarChar, number}}}, 0);
}

std::optional<StoredLineFailure> PostStoredDocumentLines(const QString &number)
{
    return PostStoredDocumentLines(MainConnection, number);
}

std::optional<StoredLineFailure> PostStoredDocumentLines(db::Connection &connection, const QString &number)
{
    // What the posting itself does not carry but is needed afterwards: the ID to write the trace
    // to, and the name to show in a failure.
    struct Line {
        qint64 id;
        QString name;
    };
    // Any failure rolls the caller's transaction back: no statement needs a
    // savepoint of its own.
    const db::StatementSavepointsOff scope(connection);
    // Both vectors are filled row by row in ID order, so one index means the same stored line in
    // each.
    std::vector<Line> lines;
    std::vector<database::StockLine> stock;
    {
        std::vector<QVariantList> rows;
        // The goods are joined only for their name: a line whose goods were
        // deleted is posted all the same.
        if (!connection.ExecNativeRows(
                QStringLiteral("SELECT 库房明细.ID, 库房明细.店面编号, 库房明细.仓库编号, 库房明细.商品编号, 商品信息.名称, "
                               "库房明细.数量, 库房明细.单价, 库房明细.发票号, 库房明细.单据类型 "
                               "FROM 库房明细 LEFT OUTER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                               "WHERE 库房明细.单据编号 = ? ORDER BY 库房明细.ID"),
                {number}, rows)) {
            // `result` keeps its default 0 here, which equals StockPosted. A caller therefore has
            // to look at `unread` before it reads `result`.
            StoredLineFailure failure;
            failure.unread = true;
            return failure;
        }
        lines.reserve(rows.size());
        stock.reserve(rows.size());
        for (const QVariantList &row : rows) {
            const db::FieldValue goods(row.value(3));
            const db::FieldValue name(row.value(4));
            lines.push_back({row.value(0).toLongLong(), name.IsNull() ? goods.ToText() : name.ToText()});
            database::StockLine line;
            // The fields go in as company, warehouse, goods, batch. The sort key below takes
            // goods, warehouse, batch, company; all are texts, so the compiler would not notice a
            // swap.
            line.key = {db::FieldValue(row.value(1)).ToText(), db::FieldValue(row.value(2)).ToText(), goods.ToText(),
                        database::StoredLineBatch(db::FieldValue(row.value(8)).ToInt(), row.value(7))};
            // The direction from the sign of 数量, its absolute value posted.
            // A line without a quantity or price (NULL, or no number) is
            // refused: the posting fails and says so.
            const std::optional<base::Decimal> quantity = database::MoneyValue(row.value(5));
            // A stored -3 posts 3 outward, a stored 3 posts 3 inward. Without a quantity `out`
            // stays false and `quantity` unset.
            line.out = quantity && quantity->IsNegative();
            if (quantity)
                line.quantity = quantity->Abs();
            line.price = database::MoneyValue(row.value(6));
            stock.push_back(line);
        }
    }

    // Plan order is the order of the stored lines (their ID); the postings
    // follow the posting order.
    std::vector<database::PostingKey> keys;
    keys.reserve(stock.size());
    for (const database::StockLine &line : stock)
        keys.push_back({line.key.goods, line.key.warehouse, line.key.batch, line.key.company});
    // order[n] is the stored index of the line posted as number n. With an order of {2, 0, 1}, the
    // first line posted is the third one stored.
    const std::vector<std::size_t> order = database::PostingOrder(keys);
    database::StockPosting posting;
    posting.lines.reserve(stock.size());
    // The lines are moved out, so `stock` must not be read after this loop. `lines` stays in
    // stored order and is reached through `order`.
    for (const std::size_t i : order)
        posting.lines.push_back(std::move(stock[i]));

    // `posted` is a position in posting.lines. Key and direction come from there, while the name
    // has to be looked up through `order`.
    const auto failed = [&](std::size_t posted, int result) {
        const database::StockLine &line = posting.lines.at(posted);
        StoredLineFailure failure;
        failure.goods = lines[order[posted]].name;
        failure.batch = line.key.batch;
        failure.out = line.out;
        failure.shortage = result == StockInsufficient;
        failure.result = result;
        return failure;
    };
    // A document without stored lines counts as posted; the procedure is not called, as a failure
    // would have no line to name.
    if (posting.lines.empty())
        return std::nullopt;
    const int result = PostStockDocument(connection, posting);
    if (result != StockPosted)
        return failed(posting.failedLine, result);
    std::vector<std::pair<qint64, database::ArrivalState>> traces;
    // Only lines the posting gave an arrival have a trace to store; the others keep their columns
    // untouched.
    for (std::size_t i = 0; i < posting.lines.size(); ++i)
        if (posting.lines[i].arrival)
            traces.emplace_back(lines[order[i]].id, *posting.lines[i].arrival);
    // A trace that cannot be written fails the posting (of the first line).
    if (!WriteStoredLineTraces(connection, traces))
        return failed(0, StockPostingFailed);
    return std::nullopt;
}
