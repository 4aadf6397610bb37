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
    command.Reply(reply);
    command.ActiveConnection(&connection);
    command.CommandText(name);
    command.CommandType(db::adCmdStoredProc);
    command.Prepared(true);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger, db::adParamOutput, 0));
    for (const auto &[label, input] : inputs)
        command.Append(db::Command::CreateParameter(QString::fromUtf8(label), input.first, db::adParamInput, 50,
                                                    input.second));
    if (!command.Execute())
        return failed;
    const QVariant result = command.ParameterValue(QStringLiteral("RETURN"));
    if (result.isNull() || !result.isValid())
        return failed;
    bool ok = false;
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
    return UpdateStock(connection, direction, company, warehouse, goods, batch, quantity, price, nullptr);
}

int UpdateStock(db::Connection &connection, const QString &direction, const QString &company,
                const QString &warehouse, const QString &goods, const QString &batch,
                const QString &quantity, const QString &price, std::optional<database::ArrivalState> *arrival)
{
    // The procedure fills the reply when it knows its type (stockprocedure.h).
    std::any reply;
    if (arrival)
        reply = std::optional<database::ArrivalState>();
    const int result = CallProcedure(connection, QStringLiteral("更新库存"),
                                     {{"@操作类型", {db::adVarChar, direction}},
                                      {"@公司编号", {db::adVarChar, company}},
                                      {"@仓库编号", {db::adVarChar, warehouse}},
                                      {"@商品编号", {db::adVarChar, goods}},
                                      {"@发票号", {db::adVarChar, batch}},
                                      {"@数量", {db::adCurrency, quantity}},
                                      {"@单价", {db::adCurrency, price}}},
                                     StockPostingFailed, arrival ? &reply : nullptr);
    if (arrival) {
        const auto *told = std::any_cast<std::optional<database::ArrivalState>>(&reply);
        *arrival = told && result == StockPosted ? *told : std::nullopt;
    }
    return result;
}

int ArrivalTraces::Post(db::Connection &connection, qint64 line, const QString &direction, const QString &company,
                        const QString &warehouse, const QString &goods, const QString &batch,
                        const QString &quantity, const QString &price)
{
    std::optional<database::ArrivalState> arrival;
    const int result = UpdateStock(connection, direction, company, warehouse, goods, batch, quantity, price, &arrival);
    if (arrival)
        m_traces.emplace_back(line, *arrival);
    return result;
}

bool ArrivalTraces::Write(db::Connection &connection)
{
    // SQLite: one prepared UPDATE per line (kept in the statement cache, no
    // round trip to pay); a statement of a few hundred lines' values measured
    // slower there. PostgreSQL: up to a few hundred lines to a statement, the
    // values written by the number writer, to save the round trips.
    if (connection.dialect() == db::Dialect::SQLite) {
        for (const auto &[line, trace] : m_traces) {
            const bool ok = trace.priceBefore
                ? connection.ExecNative(QStringLiteral("UPDATE 库房明细 SET 过账前数量 = money(?), 过账前单价 = money(?), "
                                                       "过账后单价 = money(?) WHERE ID = ?"),
                                        {trace.quantityBefore.ToText(), trace.priceBefore->ToText(),
                                         trace.priceAfter.ToText(), line})
                : connection.ExecNative(QStringLiteral("UPDATE 库房明细 SET 过账前数量 = money(?), 过账前单价 = NULL, "
                                                       "过账后单价 = money(?) WHERE ID = ?"),
                                        {trace.quantityBefore.ToText(), trace.priceAfter.ToText(), line});
            if (!ok)
                return false;
        }
        m_traces.clear();
        return true;
    }
    constexpr size_t kLinesPerUpdate = 200;
    const auto money = [](const QString &number) { return QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(number); };
    for (size_t first = 0; first < m_traces.size(); first += kLinesPerUpdate) {
        const size_t end = std::min(m_traces.size(), first + kLinesPerUpdate);
        QStringList rows;
        for (size_t i = first; i < end; ++i) {
            const auto &[line, trace] = m_traces[i];
            rows << QStringLiteral("(%1, %2, %3, %4)")
                        .arg(QString::number(line), money(db::SqlNumber(trace.quantityBefore)),
                             money(trace.priceBefore ? db::SqlNumber(*trace.priceBefore) : QStringLiteral("NULL")),
                             money(db::SqlNumber(trace.priceAfter)));
        }
        if (!connection.ExecNative(QStringLiteral("WITH v (id, q0, p0, p1) AS (VALUES %1) "
                                                  "UPDATE 库房明细 SET 过账前数量 = v.q0, 过账前单价 = v.p0, 过账后单价 = v.p1 "
                                                  "FROM v WHERE 库房明细.ID = v.id")
                                       .arg(rows.join(QLatin1Char(',')))))
            return false;
    }
    m_traces.clear();
    return true;
}

static_assert(int(StockQuantityTooLarge) == database::StockQuantityBeyondLimit
              && int(StockPriceTooLarge) == database::StockPriceBeyondLimit
              && int(StockAmountTooLarge) == database::StockAmountBeyondLimit);

QString StockLimitReason(int result)
{
    QString field;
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
    if (!rs.Open(QStringLiteral("SELECT 流程, 部门编号 FROM 待办工作 WHERE 单据编号 = ") + db::SqlQuote(number))
        || rs.Eof())
        return false;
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
    return CallProcedure(connection, QStringLiteral("删除单据"), {{"@单据编号", {db::adVarChar, number}}}, 0);
}

int RunReverseDocumentProcedure(const QString &number)
{
    return RunReverseDocumentProcedure(MainConnection, number);
}

int RunReverseDocumentProcedure(db::Connection &connection, const QString &number)
{
    return CallProcedure(connection, QStringLiteral("单据反冲"), {{"@单据编号", {db::adVarChar, number}}}, 0);
}

std::optional<StoredLineFailure> PostStoredDocumentLines(const QString &number)
{
    return PostStoredDocumentLines(MainConnection, number);
}

std::optional<StoredLineFailure> PostStoredDocumentLines(db::Connection &connection, const QString &number)
{
    struct Line {
        qint64 id;
        QString company, warehouse, goods, name, batch, quantity, price;
        bool out;
    };
    // Any failure rolls the caller's transaction back: no statement needs a
    // savepoint of its own.
    const db::StatementSavepointsOff scope(connection);
    std::vector<Line> lines;
    {
        db::Recordset rs;
        rs.ActiveConnection(&connection);
        // The goods are joined only for their name: a line whose goods were
        // deleted is posted all the same.
        if (!rs.Open(QStringLiteral("SELECT 库房明细.ID, 库房明细.店面编号, 库房明细.仓库编号, 库房明细.商品编号, "
                                    "商品信息.名称, 库房明细.数量, 库房明细.单价, 库房明细.发票号, 库房明细.单据类型 "
                                    "FROM 库房明细 LEFT OUTER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                                    "WHERE 库房明细.单据编号 = ")
                     + db::SqlQuote(number))) {
            StoredLineFailure failure;
            failure.unread = true;
            return failure;
        }
        for (; !rs.Eof(); rs.MoveNext()) {
            Line line;
            line.id = rs.Fields(0).Value().toLongLong();
            line.company = rs.Fields(1).ToText();
            line.warehouse = rs.Fields(2).ToText();
            line.goods = rs.Fields(3).ToText();
            line.name = rs.Fields(4).IsNull() ? line.goods : rs.Fields(4).ToText();
            const base::Decimal quantity = rs.Fields(5).ToDecimal();
            line.out = quantity.IsNegative();
            // A line without a quantity or price goes to the procedure as an
            // empty text, which it refuses: the posting fails and says so.
            line.quantity = rs.Fields(5).IsNull() ? QString() : quantity.Abs().ToText();
            line.price = rs.Fields(6).IsNull() ? QString() : rs.Fields(6).ToDecimal().ToText();
            line.batch = database::StoredLineBatch(rs.Fields(8).ToInt(), rs.Fields(7).Value());
            lines.push_back(line);
        }
        rs.Close();
    }

    // Plan order is the order of the stored lines (their ID); the postings
    // follow the posting order.
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.id < b.id; });
    std::vector<database::PostingKey> keys;
    keys.reserve(lines.size());
    for (const Line &line : lines)
        keys.push_back({line.goods, line.warehouse, line.batch, {}});

    ArrivalTraces traces;
    const auto failed = [](const Line &line, int result) {
        StoredLineFailure failure;
        failure.goods = line.name;
        failure.batch = line.batch;
        failure.out = line.out;
        failure.shortage = result == StockInsufficient;
        failure.result = result;
        return failure;
    };
    for (const std::size_t i : database::PostingOrder(keys)) {
        const Line &line = lines[i];
        const int result = traces.Post(connection, line.id, line.out ? QStringLiteral("OUT") : QStringLiteral("IN"),
                                       line.company, line.warehouse, line.goods, line.batch, line.quantity, line.price);
        if (result == StockPosted || (result == StockInsufficient && !line.out))
            continue;
        return failed(line, result);
    }
    // A trace that cannot be written fails the posting (of the first line).
    if (!lines.empty() && !traces.Write(connection))
        return failed(lines.front(), StockPostingFailed);
    return std::nullopt;
}
