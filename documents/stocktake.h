#pragma once
// Stocktaking without windows: the count query, the lines of a count grid,
// the cell rules, the differences, the parked counts and the save of a
// stocktake document (type 6).
//
// A count reads 库存信息 of one company only (the signed-in user's): the
// stock it lists is the stock its differences are posted to.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace grid {
class FlexGrid;
}

// ---- The count query

struct StocktakeQuery {
    bool merged = false;    // one line per goods instead of one per batch
    bool full = false;      // every goods of 商品信息, also those without stock
    QStringList categories; // 编号 of the categories taken; empty: every category
    QString warehouse;      // the warehouse the list is restricted to; empty: every warehouse
    QString company;        // 库存信息.公司编号 read
};

// The one statement of a count. Column titles: 物品编号, 物品名称, 规格, 单位,
// 数量, 平均单价, 成本, then 发票号 (per batch only), 盘点数量, then 摘要
// (not in full counts).
QString StocktakeQuerySql(const StocktakeQuery &query);

// ---- The lines of a count grid, read by column title

struct StocktakeLine {
    int row = 0;
    QString goods;    // 物品编号
    QString name;     // 物品名称
    QString spec;     // 规格
    QString unit;     // 单位
    QString quantity; // 数量 ("" for goods without stock)
    QString price;    // 平均单价
    QString cost;     // 成本
    QString batch;    // 发票号
    QString counted;  // 盘点数量
    QString remark;   // 摘要
};

// Every data row of the grid; a column the layout does not have reads "".
std::vector<StocktakeLine> ReadStocktakeLines(const grid::FlexGrid &grid);
// A merged count: the grid has a 物品编号 column but no 发票号 column.
bool IsMergedStocktakeLayout(const grid::FlexGrid &grid);
// The column with this title, -1 when none.
int StocktakeColumn(const grid::FlexGrid &grid, const QString &title);

// ---- Cell rules of the count grid

struct StocktakeEditCheck {
    bool allowed = false;
    bool moveCursor = false; // the cursor goes to column 1 of the row
    QString message;         // shown with the information icon when not empty
};

// Whether a cell under `title` may be edited: warehouse "-1" when the list
// is not restricted to one warehouse; fullCount the 全盘 box of the query;
// recordedQuantity the row's 数量.
StocktakeEditCheck CheckStocktakeCellEdit(const QString &title, const QString &warehouse, bool fullCount,
                                          const QString &recordedQuantity);

// A typed 盘点数量 or 平均单价: empty, or a number >= 0 that the databases
// hold exactly (base::Decimal::Fits).
bool StocktakeValueValid(const QString &text);
// The message for a refused text: "盘点数量和平均单价只能输入不小于0的数字！",
// or the limit's message for a number beyond it.
QString StocktakeValueRefusalText(const QString &text = QString());

// ---- Differences

struct StocktakeDifference {
    QString goods;
    QString name;
    QString spec;
    QString unit;
    QString price;      // 平均单价
    QString amount;     // 盈亏金额
    QString batch;      // 发票号
    QString difference; // 盈亏数量 (negative: a deficit)
    QString remark;
};

// The counted lines whose count differs from 数量 (both rounded to 4
// places); a line without a count is skipped, the first counted line
// without goods ends the scan.
std::vector<StocktakeDifference> ComputeStocktakeDifferences(const std::vector<StocktakeLine> &lines);

// What 保存 of the count window hands to the difference window.
struct StocktakeHandover {
    std::vector<int> widths; // twips of the count columns, without 数量
    QString company;         // Cb_公司's company
    QString warehouse;       // the queried warehouse ("-1": none)
    std::vector<StocktakeLine> lines;
};

// ---- Parked counts (临时盘点单据 / 临时盘点明细)

// The failure text, or nothing when the count was parked. One transaction;
// the lines go in multi-row INSERTs.
std::optional<QString> WriteTemporaryStocktake(const QString &number, const QString &company,
                                               const QString &warehouse, const std::vector<StocktakeLine> &lines);
// Rows per INSERT of a park.
inline constexpr int kStocktakeParkBatch = 250;

QString TemporaryStocktakeLinesSql(const QString &number);

// ---- The stocktake document

// The number of the stocktake being saved; kept through failed or declined
// saves, emptied by a successful one.
extern QString StocktakeNumber;

struct StocktakeDocument {
    QString number;
    QString employee;   // 经手人 = 审核人
    QString applicant;  // 申请人: the company chosen in the count window
    QString warehouse;
    QString postingCompany; // 登录信息.公司.编号: the stock posted to
    QString serverTime;
    QDate today;
};

// The header and line statements (quoted, empty values NULL).
QString StocktakeHeaderStatement(const StocktakeDocument &document);
QString StocktakeLineStatement(const StocktakeDocument &document, const StocktakeDifference &line);

// One transaction: the header, every difference up to the first without a
// name as a signed line of type 2, then their postings in the posting order
// (database/postingorder.h). Any failure rolls everything back and returns
// its text; nothing on success.
std::optional<QString> WriteStocktakeDocument(const StocktakeDocument &document,
                                              const std::vector<StocktakeDifference> &lines);

// ---- History

// "yyyy-MM-dd(编号)" of the newest 13 stocktakes, newest first.
QStringList ListStocktakeHistory(bool *ok = nullptr);
// The number inside a history item: after its first "(" up to the
// next-to-last character.
QString StocktakeHistoryNumber(const QString &item);
