/*
 * Books an asset return by writing first and asking afterwards: one guarded UPDATE changes the
 * loan, and its affected-row count steers the rest. A changed row leads on to the log INSERT,
 * while no change leads to a SELECT that picks the refusal. The answer is preset to refused, so
 * each early return for bad input leaves that standing. A false result is kept for failed
 * statements, and the caller then has to undo what was already written.
 */
#include "database/assetreturn.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/sqlvalues.h"
#include "database/stockprocedure.h"

#include <QDate>
#include <QSqlQuery>

#include <optional>

namespace database {

namespace {

const char kQuantity[] = "CAST(? AS NUMERIC(19,4))";

// A text parameter; NULL or blank gives NULL in the row.
QVariant NameOrNull(const db::ProcedureCall &call, int position)
{
    const QString text = call.Text(position);
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

bool ReturnAssetProcedure(db::ProcedureCall &call)
{
    call.SetReturn(AssetReturnRefused);
    if (call.parameters.size() < 8)
        return true;

    const QString returnNumber = call.Text(1);
    const QString loan = call.Text(2);
    const std::optional<base::Decimal> quantity = MoneyValue(call.In(5));
    const QString dateText = call.Text(7).trimmed();
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (returnNumber.trimmed().isEmpty() || loan.isEmpty() || !date.isValid())
        return true;
    // Checked before the UPDATE, because a negative quantity would pass the upper bound in its
    // WHERE and lower 已还数量.
    if (!quantity || quantity->units() <= 0 || !quantity->Fits())
        return true;

    db::Connection &c = call.connection;
    const QString q = quantity->ToText();
    // Exact on both backends, as the stock procedure is: PostgreSQL's
    // NUMERIC itself, SQLite (REAL values) through the money functions. What
    // is back after this return never passes what was lent.
    const bool sqlite = c.dialect() == db::Dialect::SQLite;
    const QString back = sqlite ? QStringLiteral("money_add(已还数量, ?)")
                                : QStringLiteral("已还数量 + %1").arg(QLatin1String(kQuantity));
    const QString reaches = sqlite ? QStringLiteral("money_cmp(%1, 借用数量) >= 0").arg(back)
                                   : QStringLiteral("%1 >= 借用数量").arg(back);
    const QString within = sqlite ? QStringLiteral("money_cmp(%1, 借用数量) <= 0").arg(back)
                                  : QStringLiteral("%1 <= 借用数量").arg(back);
    // SET expressions see the row as it was, so the new sum is spelled out again in the CASE and
    // the WHERE rather than read from 已还数量. With 10 lent and 4 back, returning 6 closes the loan,
    // returning 5 leaves it open, and returning 7 gives 11 and matches no row.
    const QString update = QStringLiteral(
        "UPDATE 资产借还信息 SET 已还数量 = %1, "
        "是否归还 = CASE WHEN 借用数量 IS NULL OR %2 THEN 1 ELSE 0 END, "
        "归还日期 = ?, 归还人 = ?, 归还备注 = ? "
        "WHERE 编号 = ? AND 是否归还 = 0 AND (借用数量 IS NULL OR %3)")
        .arg(back, reaches, within);
    qint64 affected = 0;
    // The sum carries one placeholder in each of its three places, so q is bound twice ahead of
    // the date and once after the loan number.
    if (!c.ExecNative(update, {q, q, date.toString(QStringLiteral("yyyy-MM-dd")), NameOrNull(call, 8),
                               NameOrNull(call, 9), loan, q},
                      nullptr, &affected))
        return false;

    if (affected == 0) {
        // Why nothing was booked: an unknown loan or too much is refused, a
        // returned loan (perhaps by the workstation we waited for) is 2.
        QSqlQuery query;
        if (!c.ExecNative(QStringLiteral("SELECT 是否归还 FROM 资产借还信息 WHERE 编号 = ?"), {loan}, &query))
            return false;
        const bool known = query.next();
        const bool returned = known && query.value(0).toInt() != 0;
        query.finish();
        call.SetReturn(returned ? AssetReturnAlreadyReturned : AssetReturnRefused);
        return true;
    }

    // The asset number is copied from the loan row, which is why the loan number is bound twice.
    const QString log = QStringLiteral(
        "INSERT INTO 归还日志 (编号, 借用编号, 资产编号, 归还数量, 归还日期, 验收人, 操作人员, 借出人) "
        "VALUES (?, ?, (SELECT 资产编号 FROM 资产借还信息 WHERE 编号 = ?), %1, ?, ?, ?, ?)")
        .arg(QLatin1String(kQuantity));
    if (!c.ExecNative(log, {returnNumber, loan, loan, q, date.toString(QStringLiteral("yyyy-MM-dd")),
                            NameOrNull(call, 3), NameOrNull(call, 4), NameOrNull(call, 6)}))
        return false;
    call.SetReturn(AssetReturnBooked);
    return true;
}

} // namespace

void RegisterAssetReturnProcedure()
{
    db::RegisterProcedure(QStringLiteral("归还资产"), &ReturnAssetProcedure);
}

} // namespace database
