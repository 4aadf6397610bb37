/*
 * Inserts the data in order of reference: people, warehouses and rights, then goods, then
 * documents with their lines. Each insert goes through Exec, so a failure is printed where it
 * occurs and reaches the caller as false. FillDocuments calls FillPeopleAndWarehouses itself, so a
 * caller needs just one of the two; calling both would insert the same people and warehouses
 * twice.
 */
#pragma once
// The document fixture of the benchmarks over many stock documents: one
// employee 1000001 张三 who sees the warehouses 80001 主仓 and 80002 副仓,
// 100 goods, and documents of 10 lines each, alternately stock-ins (type 1)
// and stock-outs (type 2) over the days of 2024, every 50th one reversed.

#include "bench/benchsupport.h"
#include "components/db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace bench {

// Also used by callers to work out the number of lines from the number of documents.
inline constexpr int kLinesPerDocument = 10;
inline constexpr int kDocumentGoods = 100;

// ExecNative with the statement and the error on stderr when it fails.
inline bool Exec(db::Connection &c, const QString &sql)
{
    if (c.ExecNative(sql))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(300)), qPrintable(c.ErrorDescription()));
    return false;
}

// The chain stops at the first failing insert, so the rights are added only when the employee and
// warehouses they name exist.
inline bool FillPeopleAndWarehouses(db::Connection &c)
{
    return Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 店面编号, 权限, 离职, 允许登录) VALUES "
                                  "('1000001', '张三', '20001', '37$94$95', 0, 1)"))
           && Exec(c, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓'), ('80002', '副仓')"))
           && Exec(c, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000001'), "
                                     "('80002', '1000001')"));
}

// Expects a database without these rows, because document numbers always start at D0000000.
inline bool FillDocuments(db::Connection &c, int documents)
{
    if (!FillPeopleAndWarehouses(c))
        return false;
    QStringList rows;
    for (int g = 0; g < kDocumentGoods; ++g)
        rows << QStringLiteral("('13%1', '物品%2', '盒', 1, 0)").arg(g, 6, 10, QLatin1Char('0')).arg(g);
    if (!Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 单位, 级别, 隐藏) VALUES ") + rows.join(',')))
        return false;
    // A false result does not stop the fill; it only means that there is nothing to commit at the
    // end.
    const bool transaction = c.BeginTrans();
    // Batches of 500 documents keep each statement to at most 500 headers or 5,000 lines.
    for (int first = 0; first < documents; first += 500) {
        QStringList headers, lines;
        for (int d = first; d < std::min(documents, first + 500); ++d) {
            // Even documents are stock-ins to 80001 with quantity 3, odd ones stock-outs from
            // 80002 with -3. Multiples of 50 are even, so state 3 falls on stock-ins only.
            const int type = d % 2 ? 2 : 1;
            const QString number = QStringLiteral("D%1").arg(d, 7, 10, QLatin1Char('0'));
            const QString date = QDate(2024, 1, 1).addDays(d % 366).toString(QStringLiteral("yyyy-MM-dd"));
            headers << QStringLiteral("('%1', '1000001', '8000%2', '%3 10:00:00', '%3', 3, 7, %4, %5, '方式')")
                           .arg(number)
                           .arg(1 + d % 2)
                           .arg(date)
                           .arg(type)
                           .arg(d % 50 == 0 ? 3 : 1);
            // Goods wrap at 100: document 197 takes goods 97 to 99 and then 0 to 6.
            for (int l = 0; l < kLinesPerDocument; ++l)
                lines << QStringLiteral("('%1', '20001', '8000%2', '13%3', %4, 2.5, %5, '摘要', 0)")
                             .arg(number)
                             .arg(1 + d % 2)
                             .arg((d + l) % kDocumentGoods, 6, 10, QLatin1Char('0'))
                             .arg(type == 1 ? 3 : -3)
                             .arg(type);
        }
        if (!Exec(c, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 现付金额, 记账, "
                                    "单据类型, 状态, 方式) VALUES ")
                         + headers.join(','))
            || !Exec(c, QStringLiteral("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 单据类型, "
                                       "摘要, 状态) VALUES ")
                            + lines.join(',')))
            return false;
    }
    // The tables are analyzed after the commit and only if it succeeded, so that the planner's
    // statistics cover the rows just inserted.
    return (!transaction || c.CommitTrans()) && AnalyzeTables(c);
}

} // namespace bench
