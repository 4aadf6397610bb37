#pragma once

#include "services/openers.h"
// The descriptions of the document entry windows.
//
// Every stock document that a user enters by hand is entered in the one
// EntryWindow (entrywindow.h) and saved by the one save engine
// (entrysave.h). What differs between the kinds - captions, numbering,
// grid layout, header fields, the pick, the texts, the header columns of
// the save, the batch and direction of the postings - is written down once
// per DocumentType in an EntryKind. All descriptions live in entrykind.cpp.

#include <QList>
#include <QString>
#include <QStringList>

// A line grid: its column titles and widths in pixels (0 hides a column).
// The routines of the entry and approval windows find columns by title.
struct LineLayout {
    QStringList titles;
    QList<int> widths;
};

// 行号|编号|名称|规格|单位|数量|单价|金额|摘要
const LineLayout &InboundLineLayout();
// 行号|编号|名称|规格|单位|数量|单价|金额|发票号|摘要|库存数量
const LineLayout &OutboundLineLayout();
// 行号|编号|名称|规格|单位|数量|单价|摘要 (requisitions: no amount)
const LineLayout &RequisitionLineLayout();

// The partner field of the header.
enum class PartyField {
    None,
    SupplierCombo,  // CB_供应商: all of 供应商信息 -> 供应商编号
    SupplierPicker, // Edit_供应商 filled by the partner picker (Button_选择供应商) -> 供应商编号
    Receiver,       // Edit_收货方 (or the kind's own edit) with the menu 内部人员 / 合作伙伴
                    // (Button_选择收货方) -> 申请人 for an employee, else 供应商编号
    Requester,      // Edit_申请人 filled by the employee picker (Button_选择人员) -> 申请人;
                    // the signed-in user until a pick
};

// Where 方式 comes from.
enum class MethodField {
    Combo, // CB_方式: the in/out methods of 操作方式.类型 = methodType; 方式 = the chosen 名称
    Fixed, // fixedMethod
    None,  // not written
};

// The kind a save passes to GetFlowType.
enum class FlowKindSource {
    MethodCode,   // the chosen method's 编号
    DocumentType, // the document's own type code
    AlwaysPosted, // no lookup: always posted at once
    NoFlow,       // no lookup and no posting (requisitions)
};

// What 添加 picks.
enum class PickSource {
    Goods,        // goods and package members, no warehouse
    StockBatches, // stock batches of the chosen warehouse
};

// The 发票号 of a stored line and of its posting.
enum class LineBatch {
    HeaderInvoice,  // Edit_发票号 of the header
    LineColumn,     // the line's column 发票号
    SourceNumber,   // Edit_原单号
    ProductionDate, // Time_生产日期 as "yyyy-MM-dd" (posted to "": the stored-line batch rule)
    None,           // no batch
};

// How the lines move stock when the document takes effect.
enum class LinePosting {
    In,   // "IN" the quantity
    Out,  // "OUT" the quantity; result 2 = the batch is short
    None, // no posting
};

// What 打印 prints.
enum class PrintStyle {
    GridByMethod,     // the grid report titled with the text of CB_方式
    GridByTitleLabel, // ... titled with the caption of 标签7
    GridFixedTitle,   // ... titled printTitle
    Template,         // the report template printTemplate: 参数1 printTitle, 参数2 Edit_单号,
                      // 参数3 the date, 参数4 the party's name, 参数5 the user's company
    None,
};

// The value a header column of the save takes.
enum class HeaderValue {
    Number,             // Edit_单号
    Handler,            // 登录信息.员工.编号
    EmptyApprover,      // '' (NULL): the approval procedures fill 审核人
    Warehouse,          // CB_仓库
    ReceivingWarehouse, // CB_收货仓
    EmployeeReceiver,   // the receiver or requester when an employee
    Partner,            // the supplier or partner receiver
    Remark,             // Edit_备注
    ServerTime,         // GetServerTime at the save
    Date,               // Time_日期
    Cash,               // Edit_现金付款, a number
    OnAccount,          // lines total - cash, a number
    Invoice,            // Edit_发票号
    ProductionDate,     // Time_生产日期
    SourceNumber,       // Edit_原单号
    Type,               // the DocumentType code
    Status,             // 1 posted, 0 waiting
    Flow,               // the approver spec of the starting step
    Method,             // 方式
    FlowId,             // the flow's id
    CurrentStep,        // 流程控制.编号 of the starting step
    Null,               // NULL
};

// The value a column of a stored line takes.
enum class LineValue {
    Company,    // 登录信息.公司.编号
    Warehouse,  // the planned line's warehouse
    Number,     // Edit_单号
    Goods,      // 编号
    Quantity,   // sign × the typed quantity, a number
    Price,      // 单价, a number
    Remark,     // 摘要
    Zero,       // 0 (状态)
    Type,       // the DocumentType code
    ServerTime, // GetServerTime at the save
    Batch,      // the planned line's stored batch ('' stores NULL)
    Null,       // NULL
};

struct LineColumn {
    QString column;
    LineValue value;
};

// 店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期,
// 发票号: the columns of 库房明细.
const QList<LineColumn> &StockLineColumns();

struct HeaderColumn {
    QString column;
    HeaderValue value;
    bool waitingOnly = false; // written only when the document waits for approval
};

// "before" + name + "after".
struct NamedText {
    QString before;
    QString after;
    QString operator()(const QString &name) const { return before + name + after; }
};

struct EntryTexts {
    QString incomplete;     // refused as incomplete
    QString confirm;        // Yes/No before the save
    QString headerFailure;  // the header failed (also: no server time, failed flow lookup, failed commit)
    QString success;        // saved
    QString successWaiting; // saved waiting for approval; empty: success
};

// A line grid of an entry window: where it sits, how its rows are picked
// and edited, and the lines each of its rows plans at the save.
struct EntryGrid {
    LineLayout layout;
    QString frame = QStringLiteral("外形框1"); // the placeholder the grid covers
    QString label;                             // caption above the grid; empty: none
    QString addButton = QStringLiteral("Button_添加");    // objectName; caption 添加
    QString deleteButton = QStringLiteral("Button_删除"); // objectName; caption 删除

    // Picks and edits
    PickSource pick = PickSource::Goods;
    bool mergeByBatch = false;     // a pick merges with a row of the same 编号 and 发票号
    bool mergeAddsQuantity = true; // a merge adds the picked quantity
    bool remarkFromPick = true;    // 摘要 = the goods' 备注
    bool limitToStock = false;     // 数量 at most 库存数量
    QString noWarehouse;           // 添加 of a batch pick without a warehouse

    // Save: each row plans one line in CB_仓库 (sign × the typed quantity,
    // posted `posting`, batch `batch`); with receivingLine a second one
    // follows it in CB_收货仓: + the quantity, posted IN to the same batch
    // at the same price.
    LineBatch batch = LineBatch::None;
    int sign = 1;
    LinePosting posting = LinePosting::None;
    bool receivingLine = false;
    NamedText lineFailure;          // the INSERT failed (also: its quantity is no number above 0)
    NamedText receivingLineFailure; // the receiving line's INSERT failed
    NamedText postingFailure;       // the posting answered 1
    bool shortageNamesBatch = true; // the shortage text: 名称:发票号库存不足! or 名称:库存不足!
};

// Type, number prefix, counter, header and line tables and a fixed 方式
// come from the kind's DocumentType row (database/documenttypes.h), the
// window class from its DocumentKind row (documentkinds.h).
struct EntryKind {
    // Window
    QString windowClass;
    QString caption;
    QString titleLabel; // 标签7
    QString numberCaption = QStringLiteral("单据号："); // label of Edit_单号

    // Number
    int type = 0;
    QString counterName;
    QString prefix;      // followed by yyMMdd and a 3-digit tail
    QString numberTable; // the table whose 编号 the number must not repeat

    // Line grids, in form and save order (the first is DocumentGrid), and
    // the cells a user may edit in them. Every grid needs a row to save.
    QList<EntryGrid> grids;
    QStringList editableTitles;
    bool priceFormat = true;    // 单价 and 金额 as "0#.##"
    bool autoSizePrices = true; // 单价 and 金额 sized after a pick

    // Header fields
    bool hasWarehouse = true;
    QString warehouseLabel;
    QString receivingWarehouseLabel; // CB_收货仓 (all warehouses) when not empty
    PartyField party = PartyField::None;
    QString partyControl; // object name of the party's field
    QString partyLabel;
    bool partyRequired = false;
    MethodField method = MethodField::None;
    int methodType = 1;   // 操作方式.类型 of CB_方式
    QString fixedMethod;  // 方式 of MethodField::Fixed
    FlowKindSource flowKind = FlowKindSource::DocumentType;
    bool hasInvoice = false;        // Edit_发票号
    bool hasCash = false;           // Edit_现金付款 and Edit_记账
    bool hasProductionDate = false; // Time_生产日期
    bool hasSourceNumber = false;   // Edit_原单号

    // Totals of the first grid in 状态条1; without them the status bar stays
    // empty.
    bool totals = true;
    bool totalsAfterDelete = true;

    // Date of the document
    bool restoreDate = true;
    bool rememberDate = true;

    PrintStyle print = PrintStyle::GridByMethod; // None: no 打印 button
    QString printTitle;
    QString printTemplate; // PrintStyle::Template: the file in the program folder's Reports

    EntryTexts texts;
    bool confirmFirst = false; // the question comes before the completeness check

    // Save
    QList<HeaderColumn> header; // in statement order, waiting columns at their place
    QString lineTable; // the kind's DocumentType::lineTable
    QList<LineColumn> lineColumns = StockLineColumns(); // in statement order
};

// Stock-in (1), stock-out (2), assembly (3), transfer (5) and goods
// collection (13).
const EntryKind &StockInKind();
const EntryKind &StockOutKind();
const EntryKind &AssemblyKind();
const EntryKind &TransferKind();
const EntryKind &GoodsCollectionKind();
// Requisition (4), purchase (7), sales return (8), sales (9), purchase
// return (10), production receipt (11), production issue (12), loss report
// (14).
const EntryKind &RequisitionKind();
const EntryKind &PurchaseKind();
const EntryKind &SalesReturnKind();
const EntryKind &SalesKind();
const EntryKind &PurchaseReturnKind();
const EntryKind &ProductionStockInKind();
const EntryKind &ProductionIssueKind();
const EntryKind &LossReportKind();

// The description of a DocumentType; null for a kind without one.
const EntryKind *FindEntryKind(int type);
// Every entry kind, in type order (the kinds of documentkinds.h that have
// one).
QList<const EntryKind *> EntryKinds();
