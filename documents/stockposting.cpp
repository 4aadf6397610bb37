#include "documents/stockposting.h"

#include "components/db/command.h"
#include "components/db/connection.h"
#include "core/dataaccess.h"

#include <QVariant>

#include <cmath>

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
    db::Command command;
    command.ActiveConnection(&connection);
    command.CommandText(QStringLiteral("更新库存"));
    command.CommandType(db::adCmdStoredProc);
    command.Prepared(true);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger,
                                                db::adParamOutput, 0));
    const auto input = [&command](const char *name, int type, const QString &value) {
        command.Append(db::Command::CreateParameter(QString::fromUtf8(name), type, db::adParamInput,
                                                    50, value));
    };
    input("@操作类型", db::adVarChar, direction);
    input("@公司编号", db::adVarChar, company);
    input("@仓库编号", db::adVarChar, warehouse);
    input("@商品编号", db::adVarChar, goods);
    input("@发票号", db::adVarChar, batch);
    input("@数量", db::adCurrency, quantity);
    input("@单价", db::adCurrency, price);

    // A call that fails, or ends without an answer, is a failed posting:
    // reading it as 0 would let the save commit a document whose stock
    // never moved.
    if (!command.Execute())
        return StockPostingFailed;
    const QVariant result = command.ParameterValue(QStringLiteral("RETURN"));
    if (result.isNull() || !result.isValid())
        return StockPostingFailed;
    bool ok = false;
    const double number = result.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return StockPostingFailed;
    return int(std::trunc(number));
}
