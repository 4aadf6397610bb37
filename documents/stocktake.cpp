/*
 * Carries a stocktake from its query to the saved document. The query's rows are shown in a grid,
 * read back by column title as lines, and those with a count become differences from the quantity
 * shown. A count can be parked in the temporary tables and loaded again later. The save does not
 * rely on the differences shown: inside one transaction it holds the counted batches, takes each
 * difference anew as count minus live quantity, posts them all and writes the document. A parked
 * count is deleted in that same transaction, so it can be saved only once.
 */
#include "documents/stocktake.h"

#include "components/base/decimal.h"
#include "components/base/sourcetext.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/numberformat.h"
#include "database/documenttypes.h"
#include "database/postingorder.h"
#include "documents/stockposting.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>


namespace {

using sourcetext::T;

// A number rounded to the 4 places of the money columns.
double Rounded(const QString &text) { return db::ToNumber(db::NumberText(db::ToNumber(text))); }

// The row of the stocktake document: its code, 方式 and the code its lines
// are stored with.
const DocumentType &StocktakeType() { return *FindDocumentType(DocumentCode::Stocktake); }

} // namespace

// ---- The count query

QString StocktakeQuerySql(const StocktakeQuery &query)
{
    // The titles given here are the ones ReadStocktakeLines looks for. A renamed column is not
    // reported there; its field just stays empty.
    QStringList columns{T("商品信息.编号 AS 物品编号"), T("商品信息.名称 AS 物品名称"), T("商品信息.规格"),
                        T("商品信息.单位")};
    // Merged rows sum all batches of a goods: 10 at 2 and 30 at 4 give quantity 40, cost 140 and
    // average price 3.5. The factor 1.0 keeps the division from being done in integers. There is
    // no 发票号 column, and IsMergedStocktakeLayout recognises the layout by that.
    if (query.merged) {
        // A goods whose batches sum to 0 has no average price (NULL), not a
        // division by zero.
        columns << T("SUM(库存信息.数量) AS 数量")
                << T("SUM(库存信息.数量 * 库存信息.单价) * 1.0 / NULLIF(SUM(库存信息.数量), 0) AS 平均单价")
                << T("SUM(库存信息.数量 * 库存信息.单价) AS 成本");
    } else {
        columns << T("库存信息.数量") << T("库存信息.单价 AS 平均单价") << T("库存信息.数量 * 库存信息.单价 AS 成本")
                << T("库存信息.发票号");
    }
    // Constant empty columns, there to be typed into. A full count has no 摘要 column, so its lines
    // are read with an empty remark.
    columns << T("'' AS 盘点数量");
    if (!query.full)
        columns << T("'' AS 摘要");

    // The stock of the company (and warehouse) counted.
    QString stock = T("库存信息.公司编号 = ") + db::SqlQuote(query.company);
    // Without a warehouse the stock of every warehouse of the company is listed;
    // CheckStocktakeCellEdit then refuses edits.
    if (!query.warehouse.isEmpty())
        stock += T(" AND 库存信息.仓库编号 = ") + db::SqlQuote(query.warehouse);

    QStringList quoted;
    for (const QString &category : query.categories)
        quoted << db::SqlQuote(category);
    // No categories means no filter. The condition is left out altogether, as an empty IN list
    // would match nothing or not parse.
    const QString categories =
        quoted.isEmpty() ? QString() : T(" AND 商品信息.上级 IN (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');

    QString sql = T("SELECT ") + columns.join(T(", "));
    // The company and warehouse conditions belong to the ON clause. In the WHERE clause they would
    // reject the rows whose stock columns are NULL, and goods without stock would vanish from the
    // full count.
    if (query.full) {
        // Goods without stock in that place keep their line (empty 数量).
        sql += T(" FROM 商品信息 LEFT JOIN (库存信息 JOIN 仓库信息 ON 仓库信息.编号 = 库存信息.仓库编号) "
                 "ON 商品信息.编号 = 库存信息.商品编号 AND ")
               + stock + T(" WHERE 商品信息.级别 = 1") + categories;
    } else {
        // Outside a full count only batches that hold something are listed, negative quantities
        // among them.
        sql += T(" FROM 库存信息 JOIN 商品信息 ON 商品信息.编号 = 库存信息.商品编号 WHERE ") + stock
               + T(" AND 库存信息.数量 <> 0") + categories;
    }
    if (query.merged)
        sql += T(" GROUP BY 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位");
    return sql;
}

// ---- Lines

int StocktakeColumn(const grid::FlexGrid &grid, const QString &title)
{
    // Row 0 holds the titles, and the first column with the title wins. Columns are looked up by
    // title because their number and order differ between the layouts.
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.TextMatrix(0, c) == title)
            return c;
    }
    return -1;
}

bool IsMergedStocktakeLayout(const grid::FlexGrid &grid)
{
    // The goods column is required too, so that an empty grid or some other list is not taken for
    // a merged stocktake.
    return StocktakeColumn(grid, T("物品编号")) >= 0 && StocktakeColumn(grid, T("发票号")) < 0;
}

std::vector<StocktakeLine> ReadStocktakeLines(const grid::FlexGrid &grid)
{
    const int goods = StocktakeColumn(grid, T("物品编号"));
    const int name = StocktakeColumn(grid, T("物品名称"));
    const int spec = StocktakeColumn(grid, T("规格"));
    const int unit = StocktakeColumn(grid, T("单位"));
    const int quantity = StocktakeColumn(grid, T("数量"));
    const int price = StocktakeColumn(grid, T("平均单价"));
    const int cost = StocktakeColumn(grid, T("成本"));
    const int batch = StocktakeColumn(grid, T("发票号"));
    const int counted = StocktakeColumn(grid, T("盘点数量"));
    const int remark = StocktakeColumn(grid, T("摘要"));
    std::vector<StocktakeLine> lines;
    // A grid without rows would give -1 here, which as a size_t is a huge reservation; hence the
    // lower bound of 0.
    lines.reserve(size_t(std::max(0, grid.Rows() - 1)));
    for (int r = 1; r < grid.Rows(); ++r) {
        // A column the layout does not have (-1) reads as an empty text, so merged, batch and
        // parked lists all go through the same code.
        const auto cell = [&](int c) { return c < 0 ? QString() : grid.TextMatrix(r, c); };
        // The grid row is kept with each line. Rows without a count are included;
        // CountedStocktakeLines sorts them out.
        lines.push_back({r, cell(goods), cell(name), cell(spec), cell(unit), cell(quantity), cell(price), cell(cost),
                         cell(batch), cell(counted), cell(remark)});
    }
    return lines;
}

// ---- Cell rules

StocktakeEditCheck CheckStocktakeCellEdit(const QString &title, const QString &warehouse, bool fullCount,
                                          const QString &recordedQuantity)
{
    // The checks run from the general to the particular (column, warehouse, kind of count,
    // recorded quantity), and the first that fails decides the answer. Columns other than the
    // three named get the default answer without a text.
    const bool price = title == T("平均单价");
    if (title != T("盘点数量") && title != T("摘要") && !price)
        return {};
    // Both "-1" and an empty text stand for no warehouse chosen. An edit of the price is then
    // refused without a message.
    if (warehouse == QLatin1String("-1") || warehouse.isEmpty())
        return {false, true, price ? QString() : T("未指定仓库，不能盘点。如需盘点，请选定仓库查询后才能盘点！！")};
    if (!fullCount && price)
        return {false, true, T("只在全盘的时候才能修改！！")};
    // Only goods that came without any stock row have an empty quantity, and just those may be
    // given a price. A recorded quantity of "0" is not empty, so its price stays locked.
    if (price && !recordedQuantity.isEmpty())
        return {false, true, T("请不要修改已经记录的物品的平均单价，以免数据出现混乱！！")};
    return {true, false, QString()};
}

ui::NumberInput StocktakeNumberInput(const QString &title)
{
    return ui::NumberInput{title, base::NumberRule::NotNegative, true, QString()};
}

bool StocktakeValueValid(const QString &text)
{
    // Reads the text by the same description as the typed cell, so a value checked here meets the
    // same rule as one entered.
    return ui::ReadTypedText(text, StocktakeNumberInput(T("盘点数量"))).accepted;
}

// ---- Differences

std::vector<StocktakeDifference> CountedStocktakeLines(const std::vector<StocktakeLine> &lines)
{
    std::vector<StocktakeDifference> counted;
    for (const StocktakeLine &line : lines) {
        // An empty count means not counted and is skipped, while "0" is a count like any other and
        // writes the batch down to nothing.
        if (line.counted.trimmed().isEmpty())
            continue;
        // Ends the whole list, not just this line. As the test comes after the one for an empty
        // count, a row with neither goods nor count is merely passed over.
        if (line.goods.isEmpty())
            break;
        // Both sides are rounded before subtracting. Recorded "10", counted "7.5" and price "2"
        // give a difference of -2.5 and an amount of -5.
        const double difference = Rounded(line.counted) - Rounded(line.quantity);
        counted.push_back({line.goods, line.name, line.spec, line.unit, line.price,
                           db::NumberText(difference * db::ToNumber(line.price)), line.batch,
                           db::NumberText(difference), line.remark, line.quantity, line.counted});
    }
    return counted;
}

std::vector<StocktakeDifference> ComputeStocktakeDifferences(const std::vector<StocktakeLine> &lines)
{
    std::vector<StocktakeDifference> differences = CountedStocktakeLines(lines);
    // Compared as the text NumberText writes, so a remainder of the floating point subtraction
    // below the fourth place does not count as a difference.
    std::erase_if(differences,
                  [](const StocktakeDifference &d) { return d.difference == QLatin1String("0"); });
    return differences;
}

// ---- Counted lines against the live stock

namespace {

// A number of the database rounded like the counts.
double RoundedValue(const QVariant &value) { return value.isNull() ? 0 : Rounded(value.toString()); }

// count - live, rounded to the 4 places of the money columns.
QString PostedDifference(const StocktakeDifference &line, double live)
{
    // `live` is not rounded here: LiveStocktakeQuantities delivers it rounded already.
    return db::NumberText(Rounded(line.counted) - live);
}

// The separator keeps pairs apart that would read the same when joined: goods "A1" with batch "2",
// and goods "A" with batch "12".
QString BatchKey(const QString &goods, const QString &batch) { return goods + QChar(0x1F) + batch; }

} // namespace

std::optional<std::vector<double>> LiveStocktakeQuantities(db::Connection &c, const QString &company,
                                                           const QString &warehouse,
                                                           const std::vector<StocktakeDifference> &counted)
{
    QSqlQuery q;
    // One query reads the whole place instead of one per counted line. It holds nothing, so the
    // result is good for the confirmation only; the save reads the quantities again.
    if (!c.ExecNative(T("SELECT 商品编号, 发票号, 数量 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ?"),
                      {company, warehouse}, &q))
        return std::nullopt;
    QHash<QString, double> held;
    // A batch stored as NULL becomes an empty text and so matches a counted line without a batch.
    while (q.next())
        held.insert(BatchKey(q.value(0).toString(), q.value(1).toString()), RoundedValue(q.value(2)));
    q.finish();
    std::vector<double> live;
    live.reserve(counted.size());
    // The result runs parallel to `counted`, index by index, which the two functions below depend
    // on. A batch without a stock row counts as 0.
    for (const StocktakeDifference &line : counted)
        live.push_back(held.value(BatchKey(line.goods, line.batch), 0.0));
    return live;
}

std::vector<StocktakeChange> ChangedStocktakeLines(const std::vector<StocktakeDifference> &counted,
                                                   const std::vector<double> &live)
{
    std::vector<StocktakeChange> changed;
    for (size_t i = 0; i < counted.size() && i < live.size(); ++i) {
        // Compares the live stock with the quantity the query showed, not with the count. Both
        // pass through the same number text, so "10.0000" and 10 are equal; recorded 10 and live 8
        // are reported as a change.
        const QString then = db::NumberText(Rounded(counted[i].recorded));
        const QString now = db::NumberText(live[i]);
        if (then != now)
            changed.push_back({counted[i].goods, counted[i].name.trimmed(), counted[i].batch, then, now});
    }
    return changed;
}

bool StocktakeWouldPost(const std::vector<StocktakeDifference> &counted, const std::vector<double> &live)
{
    // A changed line need not post anything: recorded 10, counted 8 and live 8 is a change, yet
    // the count already agrees with the stock. One line that differs is enough for true.
    for (size_t i = 0; i < counted.size() && i < live.size(); ++i) {
        if (PostedDifference(counted[i], live[i]) != QLatin1String("0"))
            return true;
    }
    return false;
}

QString StocktakeConfirmationText(const std::vector<StocktakeChange> &changed)
{
    const QString question = T("请确认本次盘点是否正确,继续请点击是。");
    if (changed.empty())
        return question;
    QString text = T("以下物品的库存在查询之后已有变动，保存时将按盘点数量调整：\r\n");
    // The box names no more than kStocktakeChangesListed goods, so that it stays readable after a
    // long count.
    for (size_t i = 0; i < changed.size() && i < size_t(kStocktakeChangesListed); ++i) {
        const StocktakeChange &c = changed[i];
        text += c.name + (c.batch.isEmpty() ? QString() : QLatin1Char('(') + c.batch + QLatin1Char(')'))
                + T("：查询时") + c.then + T("，现在") + c.now + T("\r\n");
    }
    // The number given is that of all changes, the ones listed above included, not of those left
    // out.
    if (changed.size() > size_t(kStocktakeChangesListed))
        text += T("……共") + QString::number(changed.size()) + T("项\r\n");
    return text + question;
}

QString StocktakeNothingToPostText()
{
    return T("库存已经与盘点数量一致，没有需要保存的盘盈盘亏，本次盘点可能已经保存过！");
}

QString ParkedStocktakeSavedText(const QString &park)
{
    return T("暂存盘点单") + park + T("已经保存过，不能再次保存！");
}

QString ParkedStocktakeGoneText(const QString &park)
{
    return T("暂存盘点单") + park + T("已经保存过或已不存在，不能载入！");
}

// ---- Parked counts

namespace {

// A number cell of a count line as SQL (NULL for an empty cell); nothing for
// a text that is no number, with the refusal naming the column.
std::optional<QString> CellNumberOrNull(const QString &text, const QString &title, QString *refusal)
{
    // An empty cell is a valid NULL and not a refusal, so callers test the optional itself and not
    // the text in it. `refusal` is written only on failure.
    std::optional<QString> sql = db::SqlNumberOrNull(text);
    if (!sql && refusal)
        *refusal = base::NumberRefusalText(title, base::NumberRule::NotNegative, base::NumberRefusal::NotANumber);
    return sql;
}

} // namespace

std::optional<QString> WriteTemporaryStocktake(const QString &number, const QString &company,
                                               const QString &warehouse, const std::vector<StocktakeLine> &lines,
                                               db::Outcome *committed)
{
    // Rolls back only while a transaction is open, so it also serves when BeginTrans itself
    // failed.
    const auto fail = [](const QString &text) {
        if (MainConnection.InTransaction())
            MainConnection.RollbackTrans();
        return std::optional<QString>(text);
    };
    // Any failed statement gives up the whole parked count, so none needs a savepoint to return
    // to.
    const db::StatementSavepointsOff scope(MainConnection);
    if (!MainConnection.BeginTrans())
        return fail(T("保存临时盘点信息出错！"));
    SharedCommandText = T("INSERT INTO [临时盘点单据]([编号],[公司编号],[仓库编号]) VALUES(") + db::SqlQuote(number)
                        + QLatin1Char(',') + db::SqlTextOrNull(company) + QLatin1Char(',')
                        + db::SqlTextOrNull(warehouse) + QLatin1Char(')');
    if (!MainConnection.Execute(SharedCommandText))
        return fail(T("保存临时盘点信息出错！"));

    const QString head = T("INSERT INTO [临时盘点明细]([编号],[物品编号],[物品名称],[规格],[单位],[数量],[平均单价],"
                           "[成本],[发票号],[盘点数量],[摘要]) VALUES");
    const QString quotedNumber = db::SqlQuote(number);
    // Several lines share one INSERT to save round trips. A count without lines writes its header
    // row alone.
    for (size_t first = 0; first < lines.size(); first += kStocktakeParkBatch) {
        const size_t end = std::min(lines.size(), first + size_t(kStocktakeParkBatch));
        QString sql = head;
        for (size_t i = first; i < end; ++i) {
            const StocktakeLine &l = lines[i];
            QString refusal;
            const std::optional<QString> quantity = CellNumberOrNull(l.quantity, T("数量"), &refusal);
            const std::optional<QString> price = CellNumberOrNull(l.price, T("平均单价"), &refusal);
            const std::optional<QString> cost = CellNumberOrNull(l.cost, T("成本"), &refusal);
            const std::optional<QString> counted = CellNumberOrNull(l.counted, T("盘点数量"), &refusal);
            // All four cells have been read by now, and each refusal overwrites the one before.
            // With several bad cells the message names the last of them.
            if (!quantity || !price || !cost || !counted)
                return fail(refusal);
            if (i > first)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + quotedNumber + QLatin1Char(',') + db::SqlTextOrNull(l.goods) + QLatin1Char(',')
                   + db::SqlTextOrNull(l.name) + QLatin1Char(',') + db::SqlTextOrNull(l.spec) + QLatin1Char(',')
                   + db::SqlTextOrNull(l.unit) + QLatin1Char(',') + *quantity + QLatin1Char(',') + *price
                   + QLatin1Char(',') + *cost + QLatin1Char(',') + db::SqlTextOrNull(l.batch) + QLatin1Char(',')
                   + *counted + QLatin1Char(',') + db::SqlTextOrNull(l.remark) + QLatin1Char(')');
        }
        SharedCommandText = sql;
        // The statement fails as a whole and does not tell which line was at fault, so the message
        // names the first line of the batch.
        if (!MainConnection.Execute(sql))
            return fail(T("保存临时盘点商品信息'") + lines[first].name + T("'出错！"));
    }
    const db::Outcome outcome = MainConnection.CommitTrans();
    // Handed out before it is tested, so the caller learns of a failed commit as well as of a good
    // one.
    if (committed)
        *committed = outcome;
    // After a lost session the box says what became of the count.
    if (!outcome)
        return fail(TextAfterFailure(T("保存临时盘点信息出错！"), outcome));
    return std::nullopt;
}

QString TemporaryStocktakeLinesSql(const QString &number)
{
    // Returns the titles of the count query, so a loaded list is read by ReadStocktakeLines like a
    // fresh one. The order by ID brings the lines back as they were written.
    return T("SELECT [物品编号],[物品名称],[规格],[单位],[数量],[平均单价],[成本],[发票号],[盘点数量],[摘要] "
             "FROM [临时盘点明细] where [编号]=")
           + db::SqlQuote(number) + T(" ORDER BY ID");
}

std::optional<bool> TemporaryStocktakeExists(db::Connection &c, const QString &number)
{
    QSqlQuery q;
    // Three answers: nothing when the query failed, false when the count is gone, true when it is
    // there. A caller must not take a failed query for a missing count.
    if (!c.ExecNative(T("SELECT 1 FROM 临时盘点单据 WHERE 编号 = ?"), {number}, &q))
        return std::nullopt;
    const bool found = q.next();
    q.finish();
    return found;
}

// ---- The stocktake document

QString StocktakeHeaderStatement(const StocktakeDocument &d)
{
    // The employee is written twice, as 经手人 and as 审核人. 操作时间 takes the server's time, 用户时间 the
    // given day.
    return db::NullifyEmptySqlValues(
        T("INSERT INTO [库单信息]([编号],[经手人],[审核人],[仓库编号],[申请人],[备注],[操作时间],[用户时间],[现付金额],"
          "[记账],[单据类型],[状态],[方式]) VALUES(")
        + db::SqlQuote(d.number) + QLatin1Char(',') + db::SqlQuote(d.employee) + QLatin1Char(',')
        + db::SqlQuote(d.employee) + QLatin1Char(',') + db::SqlQuote(d.warehouse) + QLatin1Char(',')
        + db::SqlQuote(d.applicant) + QLatin1Char(',') + db::SqlQuote(T("仓库盘点")) + QLatin1Char(',')
        + db::SqlQuote(d.serverTime) + QLatin1Char(',') + db::SqlDate(d.today) + T(",0,0,")
        + QString::number(DocumentCode::Stocktake) + T(",1,") + db::SqlQuote(StocktakeType().method) + QLatin1Char(')'));
}

std::optional<QString> StocktakeLineStatement(const StocktakeDocument &d, const StocktakeDifference &line,
                                              const std::optional<database::ArrivalState> &trace, QString *refusal)
{
    // The difference is stored with its sign, negative for a loss, the same convention
    // PostStoredDocumentLines reads. A refusal names 盘点数量, the column the user typed into.
    const std::optional<QString> difference = CellNumberOrNull(line.difference, T("盘点数量"), refusal);
    const std::optional<QString> price = CellNumberOrNull(line.price, T("平均单价"), refusal);
    if (!difference || !price)
        return std::nullopt;
    // The line is stored under the type's lineCode, while the header carries
    // DocumentCode::Stocktake. Without a trace the last three columns become NULL; with one,
    // priceBefore can still be NULL by itself.
    return db::NullifyEmptySqlValues(
        T("INSERT INTO [库房明细]([店面编号],[仓库编号],[单据编号],[商品编号],[数量],[单价],[摘要],[状态],[单据类型],"
          "[操作日期],[发票号],[过账前数量],[过账前单价],[过账后单价]) VALUES(")
        + db::SqlQuote(d.postingCompany) + QLatin1Char(',') + db::SqlQuote(d.warehouse) + QLatin1Char(',')
        + db::SqlQuote(d.number) + QLatin1Char(',') + db::SqlQuote(line.goods) + QLatin1Char(',')
        + *difference + QLatin1Char(',') + *price + QLatin1Char(',')
        + db::SqlQuote(line.remark) + T(",0,") + QString::number(StocktakeType().lineCode) + QLatin1Char(',')
        + db::SqlQuote(d.serverTime) + QLatin1Char(',')
        + db::SqlQuote(line.batch) + QLatin1Char(',')
        + db::SqlNumberOrNull(trace ? std::optional(trace->quantityBefore) : std::nullopt) + QLatin1Char(',')
        + db::SqlNumberOrNull(trace ? trace->priceBefore : std::nullopt) + QLatin1Char(',')
        + db::SqlNumberOrNull(trace ? std::optional(trace->priceAfter) : std::nullopt) + QLatin1Char(')'));
}

std::optional<QString> WriteStocktakeDocument(db::Connection &c, const StocktakeDocument &document,
                                              const std::vector<StocktakeDifference> &counted, db::Outcome *committed)
{
    // A failure of the database carries its reason (the connection's
    // error is empty after a refusal of the save's own).
    const db::NamedAction named(c, {WriteKind::DocumentSave, document.number});
    const auto fail = [&c](const QString &text) {
        // The text is made before the rollback, which could replace the error the connection still
        // holds.
        const QString shown = FailureText(text, c);
        if (c.InTransaction())
            c.RollbackTrans();
        return std::optional<QString>(shown);
    };

    // The lines saved: up to the first without a name.
    size_t count = 0;
    // Lines after the first nameless one are neither held nor saved. If that is the very first,
    // the save ends below with the text that nothing is to be posted.
    while (count < counted.size() && !counted[count].name.trimmed().isEmpty())
        ++count;

    const db::StatementSavepointsOff scope(c);
    if (!c.BeginTrans())
        return fail(T("保存库单信息出错！"));

    // The parked count goes with its save: a second save of it finds it gone
    // (on PostgreSQL it waits here until the first one has ended).
    if (!document.park.isEmpty()) {
        // The number of rows deleted is the test whether the count was still there. As the
        // deletion belongs to this transaction, any later failure brings the parked count back.
        qint64 affected = 0;
        if (!c.ExecNative(T("DELETE FROM 临时盘点单据 WHERE 编号 = ?"), {document.park}, nullptr, &affected))
            return fail(T("保存库单信息出错！"));
        if (affected == 0)
            return fail(ParkedStocktakeSavedText(document.park));
        if (!c.ExecNative(T("DELETE FROM 临时盘点明细 WHERE 编号 = ?"), {document.park}))
            return fail(T("保存库单信息出错！"));
    }

    // The live quantity of every counted batch, held in the posting order
    // through the stock posting (stockprocedure.h): no posting of another
    // workstation comes between this read and this save's postings. A
    // counted batch without a row gets one (PostgreSQL creates it as it is
    // held), so that two saves counting it cannot both add the count. A
    // batch counted twice holds the first count when the second is taken.
    std::vector<database::PostingKey> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
        keys.push_back({counted[i].goods, document.warehouse, counted[i].batch, document.postingCompany});
    // Indices into the counted lines in posting order. Holding and posting both follow it, so two
    // saves take their shared batches in the same sequence and do not block each other crosswise.
    const std::vector<std::size_t> order = database::PostingOrder(keys);
    // A copy, because the differences are replaced below by those against the live stock while the
    // caller's list stays as shown.
    std::vector<StocktakeDifference> lines(counted.begin(), counted.begin() + qsizetype(count));
    const auto stockKey = [&document](const StocktakeDifference &line) {
        return database::StockKey{document.postingCompany, document.warehouse, line.goods, line.batch};
    };
    database::StockPosting posting;
    // This first call only holds the batches and reads what they contain, which is why each line
    // goes in with quantity and price 0.
    posting.readOnly = true;
    for (const size_t index : order) {
        database::StockLine held;
        held.out = base::Decimal::Read(lines[index].counted).IsZero(); // a count of 0 creates nothing
        held.key = stockKey(lines[index]);
        held.quantity = base::Decimal();
        held.price = base::Decimal();
        held.checked = false;
        posting.lines.push_back(held);
    }
    // With no lines there is nothing to hold, and the call is left out.
    if (!posting.lines.empty() && PostStockDocument(c, posting) != StockPosted)
        return fail(T("保存库单信息出错！"));

    QHash<QString, base::Decimal> after; // what each batch holds once the save has posted
    for (const size_t index : order) {
        StocktakeDifference &line = lines[index];
        const QString key = BatchKey(line.goods, line.batch);
        const base::Decimal count = base::Decimal::Read(line.counted);
        base::Decimal live;
        // An earlier count of the same batch goes before the held quantity. With 10 in stock and
        // counts of 7 and then 9, the differences are -3 and 2, and the batch ends at 9. A batch
        // without a row starts from 0.
        if (const auto known = after.constFind(key); known != after.constEnd())
            live = *known;
        else if (const std::optional<database::BatchState> held = posting.Held(stockKey(line)))
            live = held->quantity;
        // Calculated in decimals, not in the doubles used for the display, so the batch ends
        // exactly at its count.
        line.difference = (count - live).ToText();
        after.insert(key, count);
    }
    // Also true for an empty list. Past this point at least one line has a difference, so the
    // posting below is never empty.
    if (std::all_of(lines.begin(), lines.end(),
                    [](const StocktakeDifference &l) { return l.difference == QLatin1String("0"); }))
        return fail(StocktakeNothingToPostText());

    // Written before the stock is posted; if the posting then fails, the rollback in `fail`
    // removes the header again.
    if (!c.Execute(StocktakeHeaderStatement(document)))
        return fail(T("保存库单信息出错！"));

    // Then every difference is posted, as one posting in the posting order:
    // a counted batch without a row is opened first, at 0 and the line's
    // price, as a receipt of nothing would.
    struct Posted {
        size_t line;
        bool opening;
    };
    // Runs parallel to posting.lines. An opening adds a line of its own, so a position in the
    // posting no longer equals a position in the counted lines.
    std::vector<Posted> posted;
    // The same posting object is used again, because Held is still asked below for what the first
    // call read.
    posting.readOnly = false;
    posting.lines.clear();
    QSet<QString> seen;
    for (const size_t index : order) {
        const StocktakeDifference &line = lines[index];
        const base::Decimal price = base::Decimal::Read(line.price);
        const bool first = !seen.contains(BatchKey(line.goods, line.batch));
        seen.insert(BatchKey(line.goods, line.batch));
        // Only the first count of a batch may open it, and a count of 0 does not. Without a row, a
        // count of 5 at price 2 posts an opening of 0 at 2, then a receipt of 5.
        if (first && !posting.Held(stockKey(line)) && !base::Decimal::Read(line.counted).IsZero()) {
            database::StockLine opening;
            opening.key = stockKey(line);
            opening.quantity = base::Decimal();
            opening.price = price;
            posting.lines.push_back(opening);
            posted.push_back({index, true});
        }
        if (line.difference == QLatin1String("0"))
            continue;
        const base::Decimal q = base::Decimal::Read(line.difference);
        database::StockLine difference;
        // The sign chooses the direction and the quantity goes in positive: -3 is posted as 3
        // going out, 2 as 2 coming in.
        difference.out = q.IsNegative();
        difference.key = stockKey(line);
        difference.quantity = q.Abs();
        difference.price = price;
        posting.lines.push_back(difference);
        posted.push_back({index, false});
    }
    const int result = PostStockDocument(c, posting);
    if (result != StockPosted) {
        const database::StockLine &failed = posting.lines.at(posting.failedLine);
        // Two steps back from the posting's line to the counted one: through `posted`, then into
        // `lines`, where the name is.
        const StocktakeDifference &line = lines[posted.at(posting.failedLine).line];
        const QString name = line.name.trimmed();
        if (!failed.out)
            return fail(StockPostingFailureText(T("更新商品信息库存信息出错:") + name, result, c));
        // A shortage is told by goods and batch alone, since the answer already says why; the
        // other failures get their reason from StockPostingFailureText.
        if (result == StockInsufficient)
            return fail(name + QLatin1Char(':') + line.batch + T("库存不足!"));
        return fail(StockPostingFailureText(T("更新物品库存信息出错:'") + name, result, c));
    }

    // Each line with the trace of its surplus.
    std::vector<std::optional<database::ArrivalState>> traces(lines.size());
    // The trace of an opening is passed over, so each line keeps the one of its own difference.
    // Lines that went out have no arrival to show unless the posting gave one.
    for (size_t i = 0; i < posted.size(); ++i)
        if (!posted[i].opening)
            traces[posted[i].line] = posting.lines[i].arrival;
    // Stored in the order of the count, not in posting order, so the document reads like the list
    // the user filled in. Lines without a difference are left out.
    for (size_t i = 0; i < lines.size(); ++i) {
        const StocktakeDifference &line = lines[i];
        if (line.difference == QLatin1String("0"))
            continue;
        QString refusal;
        const std::optional<QString> statement = StocktakeLineStatement(document, line, traces[i], &refusal);
        if (!statement)
            return fail(refusal);
        if (!c.Execute(*statement))
            return fail(T("保存出库商品信息'") + line.name.trimmed() + T("'出错！"));
    }
    // The box that tells of the save tells of a restore met meanwhile.
    const db::Outcome outcome = c.CommitTrans();
    if (committed)
        *committed = outcome;
    // The text comes from the commit's outcome and not from the connection, so it can say what
    // became of the save.
    if (!outcome)
        return FailureText(T("保存库单信息出错！"), outcome);
    return std::nullopt;
}

// ---- History

QStringList ListStocktakeHistory(bool *ok)
{
    QStringList items;
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    const bool opened =
        rs.Open(T("SELECT TOP 13 编号, 操作时间 FROM 库单信息 WHERE (单据类型 = ") + QString::number(DocumentCode::Stocktake)
                + T(") ORDER BY 操作时间 DESC, 编号 DESC"));
    // Lets the caller tell a failed query from an empty history, as both return an empty list.
    // `ok` may be null.
    if (ok)
        *ok = opened;
    if (!opened)
        return items;
    // Each entry is the first 10 characters of the time followed by the number in brackets.
    // StocktakeHistoryNumber takes this form apart again, so the two must change together.
    for (; !rs.Eof(); rs.MoveNext())
        items << rs.Fields(1).ToText().left(10) + QLatin1Char('(') + rs.Fields(0).ToText() + QLatin1Char(')');
    return items;
}

QString StocktakeHistoryNumber(const QString &item)
{
    const qsizetype open = item.indexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    // Drops the closing bracket as well: for ten characters followed by "(AB1)" the size is 15 and
    // the bracket is at 10, which leaves the 3 characters "AB1".
    return item.mid(open + 1, item.size() - open - 2);
}
