#pragma once
// The save of an entry document.
//
// The save reads the window into a draft (header values and lines), refuses
// an incomplete draft, asks for confirmation, looks up the approval flow and
// writes header and lines in one transaction on MainConnection; when the
// document takes effect at once, its lines are posted to stock as one
// posting in the posting order (database/postingorder.h) and stored with
// the traces of their arrivals. Everything after the draft touches no
// widget. (The final approval posts the stored lines instead:
// PostStoredDocumentLines, stockposting.h.)

#include "components/base/decimal.h"
#include "components/db/outcome.h"
#include "database/stockprocedure.h"
#include "documents/entrykind.h"
#include "documents/flowstart.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class EntryWindow;

namespace db {
class Connection;
enum class Dialect;
}

// One grid row as the save reads it.
struct EntryLine {
    int row = 0;      // grid row
    QString goods;    // 编号
    QString name;     // 名称, trimmed
    QString quantity; // 数量 as typed (positive for every kind; the kind's sign is applied when stored)
    QString price;    // 单价 as typed
    QString batch;    // 发票号 of the line and of its posting ("" = none)
    QString remark;   // 摘要
    int grid = 0;     // the kind's grid (EntryKind::grids) of the row
};

// The form's values at the save. Codes of unselected combos are "-1".
struct EntryDraft {
    QString number;
    QString handler; // 登录信息.员工.编号
    QString warehouse = QStringLiteral("-1");
    QString receivingWarehouse = QStringLiteral("-1");
    QString employeeReceiver; // 申请人
    QString partner;          // 供应商编号 ("-1" from an unselected CB_供应商)
    QString methodCode = QStringLiteral("-1");
    QString methodName; // 方式
    QString remark;
    QDate date;
    base::Decimal cash;
    base::Decimal onAccount; // lines total − cash
    QString invoice;
    QString productionDate;
    QString sourceNumber;
    std::vector<int> gridRows;     // data rows of each grid of the kind
    std::vector<EntryLine> lines;  // every data row, grid by grid, in row order
};

// The flow a save found: "admin" (posted at once) or the starting step.
struct EntryFlow {
    QString flowId = QStringLiteral("0");
    FlowStart start{QStringLiteral("admin"), QString()};
    bool Waits() const { return start.NeedsApproval(); }
};

// The completeness rule of the kind: number, handler, warehouse(s), the
// required party, the method of a method combo, at least one line in each
// grid.
bool EntryDraftComplete(const EntryKind &kind, const EntryDraft &draft);

// What an incomplete draft misses first, in the order the form shows its
// fields: the number (and handler), the warehouse, the receiving
// warehouse, the party, the method, then the lines of grid `grid`.
struct DraftGap {
    enum Field { None, Number, Warehouse, ReceivingWarehouse, Party, Method, Lines };
    Field field = None;
    int grid = 0;
    explicit operator bool() const { return field != None; }
};
DraftGap FirstDraftGap(const EntryKind &kind, const EntryDraft &draft);

// A line quantity that may be stored: a number above 0 (after the 4-decimal
// rounding of the money columns).
bool EntryQuantityValid(const QString &quantity);

// The save's own check of a line, for what bypassed the cells (a picked
// goods item comes without a quantity): a quantity that is empty or a
// number not above 0, and a quantity or price beyond the cell rules
// (documentform.h: the limit, a negative price, an amount beyond the
// limit), give the cell's message, a price beyond the limit before anything
// else; a quantity that is no number at all gives the line failure of its
// grid. Nothing when the line may be stored.
std::optional<QString> EntryLineRefusal(const EntryKind &kind, const EntryLine &line);

// A refused line of a draft: the text, and the cell it is about (grid,
// row and column title) for the form to point at.
struct LineRefusal {
    QString text;
    int grid = 0;
    int row = 0;
    QString title;
};
// The first refused line of the rows a save stores.
std::optional<LineRefusal> FirstLineRefusal(const EntryKind &kind, const EntryDraft &draft);

// One stored line as a grid row plans it. Most grids plan one line per
// row; a transfer's plans a sending line (OUT) and then a receiving line
// (IN) for each row. The grids are planned in order (an assembly's
// materials before its products). The plan order is the order the lines
// are stored in, and it breaks the ties of the posting order
// (database/postingorder.h).
struct PlannedLine {
    const EntryLine *line = nullptr;
    // The line's quantity (positive) and price as stored and posted, read
    // once from the line.
    base::Decimal quantity;
    base::Decimal price;
    QString warehouse;
    int sign = 1;                              // stored quantity = sign × |typed quantity|
    LinePosting direction = LinePosting::None; // the posting when the document takes effect
    QString storedBatch;                       // 发票号 stored ("" stores NULL)
    QString postingBatch;                      // the batch posted to (the stored-line batch rule)
    NamedText insertFailure;                   // the INSERT failed
    NamedText postingFailure;                  // the posting answered 1
    bool shortageNamesBatch = true;            // the shortage text names the batch
    // How an arrival's posting found and left its batch, stored on the line
    // (PostPlannedLines).
    std::optional<database::ArrivalState> trace;
};

// The lines of the draft's rows, in each grid up to its first row without
// a name, in plan order.
std::vector<PlannedLine> PlanEntryLines(const EntryKind &kind, const EntryDraft &draft);

// The header's statement, built with the quoting and number writers and
// passed through the empty-value rule ('' becomes NULL).
QString EntryHeaderStatement(const EntryKind &kind, const EntryDraft &draft, const QString &serverTime,
                             const EntryFlow &flow);
// One INSERT of several planned lines (VALUES (...),(...)), in the given
// order, its values bound (an empty text binds NULL); with `traced`, each
// line's arrival trace too (库房明细 过账前数量, 过账前单价, 过账后单价).
struct BoundStatement {
    QString sql;
    QVariantList values;
};
BoundStatement EntryLinesStatement(const EntryKind &kind, const EntryDraft &draft,
                                   const std::vector<const PlannedLine *> &lines, const QString &company,
                                   const QString &serverTime, db::Dialect dialect, bool traced = false);

// Posts the planned lines in the posting order, as one posting of the
// document on `connection` inside the caller's transaction, and gives each
// arrival its trace; nothing is posted when a line does not post. Returns
// the failure text of the first line that did not post (with the
// provider's text when a statement failed), or nothing.
std::optional<QString> PostPlannedLines(db::Connection &connection, std::vector<PlannedLine> &lines,
                                        const QString &company);

// The document's amounts of a kind with cash: a cash amount or a total
// (记账) that the databases cannot hold exactly gives "现金付款不能超过…！"
// or "金额不能超过…！".
std::optional<QString> DraftAmountRefusal(const EntryKind &kind, const EntryDraft &draft);
// The first refusal (EntryLineRefusal) of the rows a save stores, then
// DraftAmountRefusal.
std::optional<QString> DraftLineRefusal(const EntryKind &kind, const EntryDraft &draft);

// Stores the planned lines in plan order, a few hundred to an INSERT, inside
// the caller's transaction (which the caller rolls back on a failure), with
// their arrivals' traces when `traced` (posted lines). The failure text
// names the goods of the failed statement's first line.
std::optional<QString> StorePlannedLines(db::Connection &connection, const EntryKind &kind, const EntryDraft &draft,
                                         const std::vector<PlannedLine> &plan, const QString &company,
                                         const QString &serverTime, bool traced = false);

// The edit save of an approval with editing, inside the caller's open
// transaction: it never commits or rolls back. A stored document takes the
// draft's warehouse, party, remark and cash (记账 = lines total − cash) and
// its lines are replaced by those the draft plans, kept in the company of
// the lines stored before. Returns the failure text (the kind's incomplete
// text, a line refusal, "保存库单信息出错！", "修改库单信息出错！", a line
// failure) or nothing when the document was rewritten.
std::optional<QString> RewriteEntryDocument(db::Connection &connection, const EntryKind &kind, const EntryDraft &draft,
                                            const QString &serverTime);

struct EntryWriteResult {
    // Flow: the step the document would wait at was deleted since the lookup
    // (FlowChangedText); saved again, the document looks its flow up anew.
    enum class Stage { Done, Header, Flow, Line, Posting, Commit };
    Stage stage = Stage::Done;
    QString text;          // the failure text
    bool conflict = false; // the failure was a deadlock or serialization failure
    std::optional<LineRefusal> refusal; // a line the checks refused
    db::Outcome committed;              // what the COMMIT did (a restore met meanwhile, say)
    bool ok() const { return stage == Stage::Done; }
};

// The transaction of a save: a document that waits locks its starting step
// first (LockFlowStep, flowstart.h); the header; every line (up to the first
// line without a name) with its quantity check; when the document does not
// wait, the posting of its lines in the posting order; the lines stored in
// grid order, with their arrivals' traces, by INSERTs of up to a few
// hundred lines; commit. Any failure rolls everything back
// (so its statements run without savepoints of their own). A transaction conflict
// (deadlock) runs the whole transaction once more before it is reported.
// A COMMIT whose answer was lost with the session is decided by the
// connection (db::Connection::LastOutcome): a save found stored is a
// success.
// Shows nothing; touches no widget or global but 登录信息 (read only).
EntryWriteResult WriteEntryDocument(db::Connection &connection, const EntryKind &kind, const EntryDraft &draft,
                                    const QString &serverTime, const EntryFlow &flow);
// The same on MainConnection.
EntryWriteResult WriteEntryDocument(const EntryKind &kind, const EntryDraft &draft, const QString &serverTime,
                                    const EntryFlow &flow);

// The flow lookup of the kind; nothing when a lookup failed (already shown).
std::optional<EntryFlow> LookUpEntryFlow(const EntryKind &kind, const EntryDraft &draft);

// 保存 of an entry window: the whole save with its boxes; closes the window
// after a successful save. True when the document was saved.
bool SaveEntryDocument(EntryWindow &window);
