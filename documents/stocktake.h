#pragma once
// Stocktaking without windows: the count query, the lines of a count grid,
// the cell rules, the differences, the parked counts and the save of a
// stocktake document (type 6).
//
// A count reads 库存信息 of one company only (the signed-in user's): the
// stock it lists is the stock its differences are posted to.

#include "components/db/outcome.h"
#include "components/ui/numberfield.h"
#include "database/stockprocedure.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}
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

// What the number cells 盘点数量 and 平均单价 (`title`) take: empty, or a
// number >= 0 that the databases hold exactly, to 4 decimals.
ui::NumberInput StocktakeNumberInput(const QString &title);
// Whether a typed 盘点数量 is one the cell takes.
bool StocktakeValueValid(const QString &text);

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
    QString recorded;   // 数量 the count was made against ("" for goods without stock)
    QString counted;    // 盘点数量
};

// Every counted line with its difference against 数量 (both rounded to 4
// places; "0" when they agree): a line without a count is skipped, the
// first counted line without goods ends the scan.
std::vector<StocktakeDifference> CountedStocktakeLines(const std::vector<StocktakeLine> &lines);
// The counted lines whose count differs from 数量: what the difference
// window lists.
std::vector<StocktakeDifference> ComputeStocktakeDifferences(const std::vector<StocktakeLine> &lines);

// ---- Counted lines against the live stock
//
// A save brings each counted batch to its counted quantity: it posts the
// count minus the quantity the batch holds at the save, read inside the
// save's transaction under a lock (other workstations may have moved stock
// since the query). The difference window still shows the differences of
// the query; the confirmation names the lines whose batch changed since.

// The quantity each counted line's batch holds now in 库存信息 (`company`,
// `warehouse`, the line's goods and 发票号; 0 for a batch without a row), in
// line order, read without locks. Nothing when the query failed (the
// connection has the text).
std::optional<std::vector<double>> LiveStocktakeQuantities(db::Connection &connection, const QString &company,
                                                           const QString &warehouse,
                                                           const std::vector<StocktakeDifference> &counted);

// A counted line whose batch no longer holds the quantity it was counted
// against.
struct StocktakeChange {
    QString goods;
    QString name;
    QString batch;
    QString then; // the quantity at the query
    QString now;  // the quantity now
};
std::vector<StocktakeChange> ChangedStocktakeLines(const std::vector<StocktakeDifference> &counted,
                                                   const std::vector<double> &live);
// Whether a save against these live quantities would post anything.
bool StocktakeWouldPost(const std::vector<StocktakeDifference> &counted, const std::vector<double> &live);

// The question before a save; the changed lines come first (at most
// kStocktakeChangesListed of them, then their number).
QString StocktakeConfirmationText(const std::vector<StocktakeChange> &changed);
inline constexpr int kStocktakeChangesListed = 20;

// A save that would post nothing: every counted batch holds its count.
QString StocktakeNothingToPostText();
// A parked count that has been saved (or is gone).
QString ParkedStocktakeSavedText(const QString &park);
QString ParkedStocktakeGoneText(const QString &park);

// What 保存 of the count window hands to the difference window
// ("StocktakeDifferenceWindow" is opened with it).
struct StocktakeHandover {
    std::vector<int> widths; // twips of the count columns, without 数量
    QString company;         // Cb_公司's company
    QString warehouse;       // the queried warehouse ("-1": none)
    std::vector<StocktakeLine> lines;
    QString park;            // 编号 of the parked count the lines were loaded from; "" for none
    std::function<void()> saved; // runs after a successful save
};

// ---- Parked counts (临时盘点单据 / 临时盘点明细)

// The failure text, or nothing when the count was parked. One transaction;
// the lines go in multi-row INSERTs. `committed`, when given, receives what
// the COMMIT did (a restore met meanwhile, say), for the box that tells it
// (ShowDone, or with the failure text).
std::optional<QString> WriteTemporaryStocktake(const QString &number, const QString &company,
                                               const QString &warehouse, const std::vector<StocktakeLine> &lines,
                                               db::Outcome *committed = nullptr);
// Rows per INSERT of a park.
inline constexpr int kStocktakeParkBatch = 250;

QString TemporaryStocktakeLinesSql(const QString &number);

// Whether the parked count is still there (a save consumes it). Nothing
// when the query failed (the connection has the text).
std::optional<bool> TemporaryStocktakeExists(db::Connection &connection, const QString &number);

// ---- The stocktake document

struct StocktakeDocument {
    QString number;
    QString employee;   // 经手人 = 审核人
    QString applicant;  // 申请人: the company chosen in the count window
    QString warehouse;
    QString postingCompany; // 登录信息.公司.编号: the stock posted to
    QString serverTime;
    QDate today;
    QString park;           // the parked count saved (consumed by the save); "" for none
};

// The header and line statements (quoted, empty values NULL). A line whose
// difference or price is no number has no statement: its message, naming
// the column, in `refusal`. A line's statement carries the trace of its
// surplus (stockprocedure.h).
QString StocktakeHeaderStatement(const StocktakeDocument &document);
std::optional<QString> StocktakeLineStatement(const StocktakeDocument &document, const StocktakeDifference &line,
                                              const std::optional<database::ArrivalState> &trace = std::nullopt,
                                              QString *refusal = nullptr);

// One transaction on `connection`: the parked count (document.park) is
// consumed first - one that is gone already (saved by another save) stops
// the save; then the live quantity of every counted line up to the first
// without a name is read under a lock, in the posting order
// (database/postingorder.h); the header; the postings of the lines whose
// count differs from their live quantity, as one posting in the posting
// order; each such line as a signed line of type 2 (count - live) with the
// trace of its surplus. A save that would post nothing stops with
// StocktakeNothingToPostText. Any failure or stop rolls everything back and
// returns its text (with the database's reason when the failure was its
// own); nothing on success. A COMMIT whose answer was lost is decided by
// the connection: nothing when the save is stored. `committed`, when given,
// receives what the COMMIT did (a restore met meanwhile, say), for the box
// that tells of the save (ShowDone).
std::optional<QString> WriteStocktakeDocument(db::Connection &connection, const StocktakeDocument &document,
                                              const std::vector<StocktakeDifference> &counted,
                                              db::Outcome *committed = nullptr);

// ---- History

// "yyyy-MM-dd(编号)" of the newest 13 stocktakes, newest first.
QStringList ListStocktakeHistory(bool *ok = nullptr);
// The number inside a history item: after its first "(" up to the
// next-to-last character.
QString StocktakeHistoryNumber(const QString &item);
