#pragma once
// DocumentForm: the form every stock document window is built on, the entry
// windows (EntryWindow) and the approval windows (ApprovalWindow) alike.
//
// From top to bottom: the title label 标签7; the header fields, three to a
// row, each with its label ("单据号：" at Edit_单号, "经手人：" at Edit_经手人,
// "日  期：" at Time_日期, then whatever the window adds), the remark
// Edit_备注 across the form; the line grids, each over its placeholder (the
// first usually 外形框1), optionally captioned; the window's buttons; the
// status bar 状态条1 with the totals of the first grid ("数量：" and
// "金额：") or empty.
//
// The grid routines find their columns by title (数量, 单价, 金额, 发票号,
// ...), never by position, so grids of every layout share them.

#include "components/base/decimal.h"
#include "components/ui/numberfield.h"
#include "documents/entrykind.h"
#include "widgets/picker.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
struct DraftGap;
struct EntryDraft;

namespace grid {
class FlexGrid;
}

// The titles of the line grids' columns that the grid routines look for.
namespace linetitles {
inline const QString kQuantity = QStringLiteral("数量");
inline const QString kPrice = QStringLiteral("单价");
inline const QString kAmount = QStringLiteral("金额");
inline const QString kBatch = QStringLiteral("发票号");
inline const QString kLineRemark = QStringLiteral("摘要");
inline const QString kStock = QStringLiteral("库存数量");
inline const QString kCode = QStringLiteral("编号");
inline const QString kName = QStringLiteral("名称");
inline const QString kLineNumber = QStringLiteral("行号");
} // namespace linetitles

// Totals of a line grid, exact.
struct GridTotals {
    base::Decimal quantity;
    base::Decimal amount;
};

// The number cells a user types into, in every document grid: 数量 must be
// a number above 0, 单价 a number not below 0; both kept to 4 decimals and
// within what the databases hold exactly, and the line's amount (数量 ×
// 单价) as well (the check: grid::KeepTypedNumberCell with the line's
// amount). The rules live with the grid's door, components/ui/numberfield.h.
using ui::AmountRefusal;
using ui::NumberCell;
using ui::NumberCellOf;
using ui::NumberCellRefusal;
using ui::NumberCellValue;

// How the lines of one grid of a form are edited. A grid without rules
// (the default) keeps its lines read-only.
struct LineRules {
    bool editable = false;
    QStringList editableTitles;     // the columns a user types into
    bool stockBatches = false;      // lines are picked from stock batches (发票号, 库存数量)
    bool mergeByBatch = false;      // a pick merges with a row of the same 编号 and 发票号
    bool mergeAddsQuantity = true;  // a merge adds the picked quantity
    bool remarkFromPick = true;     // 摘要 = the goods' 备注
    bool limitToStock = false;      // 数量 at most 库存数量
    bool totals = true;             // changes show the form's totals (those of the first grid)
    bool totalsAfterDelete = true;
    bool autoSizePrices = true;     // 单价 and 金额 sized after a pick
    bool askBeforeDelete = true;    // 删除 asks "是否要删除选中的项目" first
};

// Who the party of the header is (PartyField::Receiver, SupplierPicker,
// Requester).
enum class ReceiverKind : int {
    None = 0,
    Employee = 1, // 内部人员: stored as 申请人
    Partner = 2,  // 合作伙伴: stored as 供应商编号
};

class DocumentForm : public QWidget {
    Q_OBJECT
public:
    // The first line grid (DocumentGrid over 外形框1).
    grid::FlexGrid *documentGrid() const { return lineGrid(0); }
    // The line grid `gridIndex` (0 the first); null when the form has none.
    grid::FlexGrid *lineGrid(int gridIndex) const
    {
        return gridIndex < 0 || size_t(gridIndex) >= m_grids.size() ? nullptr : m_grids[size_t(gridIndex)];
    }
    const std::vector<grid::FlexGrid *> &lineGrids() const { return m_grids; }
    // The opener a picker of lines for grid `gridIndex` is given: the grid,
    // whose line being edited stays in view (the form when it has none).
    QWidget *linePickOpener(int gridIndex);
    // The status bar's panels: 0 quantity, 1 amount.
    QString statusText(int panel) const;

    // The column of a line grid with that title; -1 when none.
    int ColumnByTitle(const QString &title, int gridIndex = 0) const;

    // Totals of a grid: 数量 and 金额 over its data rows.
    GridTotals SumDocumentGrid(int gridIndex = 0) const;
    // The status bar's totals (of the first grid) and, when the form has
    // them, 记账 = total amount − 现金付款.
    void RecalcGridTotals();
    // The first grid as a report in preview, under `title`.
    void PrintDocumentGrid(const QString &title);
    // Edit_现金付款 changed: 记账 = total amount − cash; a negative cash, or
    // any cash without an amount, becomes 0.
    void RecalcOnAccountAmount();
    // The form's number fields at the save, every one by its own rule (the
    // cash field: 现金付款, 0 or more within the limit, empty for 0): false
    // after the first refusal was shown, its field focused.
    bool NumberFieldsAccepted();
    // The cash amount as the number door reads the cash field (0 for an
    // empty field, or for a form without one).
    base::Decimal CashAmount() const;
    // The data rows of the kind's grids as the save reads them (after the
    // draft's header values, whose invoice, 原单号 and production date are
    // the batches of some kinds).
    void ReadDraftLines(const EntryKind &kind, EntryDraft &draft) const;

    // ---- editing the lines of a grid (by that grid's LineRules); every
    // routine acts on the grid given, the first by default.
    // A goods picker's answer (nine texts, see basedata/goodspicker.h): a
    // new row, or more of a row of the same goods (and batch).
    void AddPickedGoodsRow(const QStringList &texts, int gridIndex = 0);
    void AddPickedStockRow(const QStringList &texts, int gridIndex = 0);
    // 删除: removes the current data row after a Yes.
    void DeleteDocumentRow(int gridIndex = 0);
    // Grid events.
    void AllowDocumentCellEdit(int row, int col, bool &cancel, int gridIndex = 0);
    // After an edit of 数量 or 单价: the cell rule (NumberCellValue, also on
    // the line's amount). A refused text is answered with the rule's
    // message and the cell gets its text from before the edit back; false
    // then. Other cells: true.
    bool KeepTypedNumber(int row, int col, int gridIndex = 0);
    void RecalcDocumentLine(int row, int col, int gridIndex = 0);
    void ClampLineToStock(int row, int col, int gridIndex = 0);
    void FormatBoundDocumentGrid(int gridIndex = 0);
    // Lines from a query of the grid's layout (the document lists' prefill);
    // false (after the query-failure message) when the query failed.
    bool LoadSourceLines(const QString &sql, int gridIndex = 0);

    // ---- a refused save points at what it refused
    // The first missing field of an incomplete draft is marked and gets the
    // focus (ui::MarkMissingField): the header field (a picked party's field
    // is marked, its pick button focused), or the add button of a grid
    // without lines.
    void FocusDraftGap(const EntryKind &kind, const DraftGap &gap);
    // The cell (row, the column titled `title`) of grid `gridIndex` becomes
    // current and gets the focus.
    void FocusLineCell(int gridIndex, int row, const QString &title);

    // ---- the window's load
    // Before the window acts on what it shows (保存, 审核): true when all it
    // reads from the database when it loads (the header's lists, the
    // document's number, header or lines) was read. Otherwise the user is
    // told that the window is incomplete (and that the connection was lost,
    // when that was why) and asked whether to load it again - Yes:
    // ReloadForm at once; the action is not taken either way, the user sees
    // the window first.
    bool ConfirmLoadComplete();

    // ---- the party of the header: a read-only field filled by a pick, its
    // Tag the picked 编号. The kind comes with the pick: a picker closed
    // without a pick changes nothing, a pick after the form went is dropped.
    QLineEdit *partyEdit() const { return m_party; }
    ReceiverKind receiverKind() const { return m_receiverKind; }
    QString receiverCode() const { return m_receiverCode; }
    // Button_选择收货方: the menu 内部人员 / 合作伙伴 below the field.
    void ChooseReceiver();
    void PickReceiverEmployee();
    void PickReceiverPartner();
    // Button_选择供应商: the partner picker.
    void PickSupplier();
    // Button_选择人员: the employee picker.
    void PickRequester();
    void SetDocumentReceiver(ReceiverKind kind, const QString &code, const QString &name);

protected:
    // `numberCaption` labels Edit_单号.
    DocumentForm(const QString &title, const QString &numberCaption, QWidget *parent);

    QLineEdit *NewEdit(const QString &objectName, bool readOnly = false);
    QComboBox *NewCombo(const QString &objectName);
    // A header field after those added before.
    void AddHeaderField(const QString &caption, QWidget *field);
    // The party field `objectName` (read-only) with its pick button, as a
    // header field; nothing for PartyField::None and SupplierCombo.
    void AddPartyField(PartyField field, const QString &objectName, const QString &caption);
    // Edit_现金付款 and Edit_记账 as header fields.
    void AddCashFields(bool cashReadOnly);
    // A button in the button row (left to right), and the gap that pushes
    // the next ones to the right.
    QPushButton *AddButton(const QString &objectName, const QString &caption, std::function<void()> handler);
    void AddButtonGap();
    // Lays the form out once its fields and buttons are added: header,
    // remark, one grid over each placeholder (objectNames `frames`, the first
    // "外形框1", its grid "DocumentGrid"), buttons, status bar.
    // `frameLabels` (when given) are captions shown above their frames;
    // `totals` false leaves the status bar without panels.
    void LayOutForm(const QStringList &frames = {QStringLiteral("外形框1")}, const QStringList &frameLabels = {},
                    bool totals = true);

    // Turns line editing on for a grid: its edit events follow the rules
    // from now on, each handled on the grid that raised it (set again, the
    // rules change; the events stay handled once).
    void SetLineRules(const LineRules &rules, int gridIndex = 0);

    // A part of the load failed: called right after the failure, while the
    // connection still tells whether it ended the session.
    void NoteLoadFailure();
    // Reads again from the database what the window loads (what failed, at
    // least); a failure is noted again. Nothing by default.
    virtual void ReloadForm();
    // The number of the window's document, as the user knows it (by default
    // the text of Edit_单号).
    virtual QString FormDocumentNumber() const;

    QString cell(int row, const QString &title, int gridIndex = 0) const;
    void setCell(int row, const QString &title, const QString &text, int gridIndex = 0);
    void autoSize(const QString &title, int gridIndex = 0);

    QLabel *m_title = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_handler = nullptr;
    QDateEdit *m_date = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_onAccount = nullptr;
    std::vector<QFrame *> m_gridFrames;
    std::vector<grid::FlexGrid *> m_grids;

private:
    PickerCallback partyPick(ReceiverKind kind);
    QWidget *partyOpener();
    void addPickedRow(const QStringList &texts, int gridIndex);
    void recalcLineAmount(int row, int gridIndex);
    void renumberRows(int gridIndex);
    // Rows 1.. of grid `gridIndex` are a valid data row and column.
    bool isDataCell(int row, int col, int gridIndex) const;

    // ---- each grid's line index and running totals
    // Picking the 1,000th line costs what picking the first does: the
    // columns are found by title once per layout of a grid, the rows by
    // their merge key (编号, and 发票号 when picks merge by batch) through an
    // index, and the totals are kept as sums that each change of the form
    // adjusts. Whatever changed the grid behind the form's back (an edit, a
    // deleted row, a binding, a sort) is seen by the grid's change counters,
    // and the index and sums are then made once more from all rows.
    struct LineState {
        quint64 content = ~quint64(0); // the grid's ContentRevision it is current for
        quint64 layout = ~quint64(0);  // and its LayoutRevision
        QHash<QString, int> rows;      // merge key -> first row with it
        base::Decimal quantity;
        base::Decimal amount;
    };
    // The rules and line state of a grid (made on first use).
    const LineRules &rules(int gridIndex) const;
    LineState &lineState(int gridIndex);
    QString lineKey(int gridIndex, const QString &code, const QString &batch) const;
    void refreshLineState(int gridIndex);
    // The form's own change is in the index and sums: they are current again.
    void keepLineState(int gridIndex);
    GridTotals lineTotals();
    void showTotals(const GridTotals &totals);

    struct ColumnIndex {
        quint64 layout = ~quint64(0); // the grid's LayoutRevision it was made for
        QHash<QString, int> columns;  // title -> first column with it
    };
    mutable std::vector<ColumnIndex> m_columnIndexes; // per line grid
    std::vector<LineState> m_lineStates;              // per line grid
    std::vector<LineRules> m_lineRules;               // per line grid
    std::vector<bool> m_lineEventsWired;              // per line grid

    bool m_loadFailed = false; // NoteLoadFailure since the last (re)load
    bool m_loadCut = false;    // ... and the connection's session ended with it

    QLineEdit *m_party = nullptr;
    QPushButton *m_choosePartyButton = nullptr;
    QMenu *m_receiverMenu = nullptr;
    ReceiverKind m_receiverKind = ReceiverKind::None;
    QString m_receiverCode;

    QString m_textBeforeEdit; // the edited cell's text when the edit began
    std::vector<std::pair<QString, QWidget *>> m_fields;
    QHBoxLayout *m_buttons = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusParts[2] = {nullptr, nullptr};
};
