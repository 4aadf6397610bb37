#pragma once
// EntryWindow: the one window in which stock documents are entered.
//
// A header of fields (number, handler, warehouse, partner, method, date,
// remark, invoice, cash and on account - whichever the kind has), the line
// grid DocumentGrid over 外形框1, the buttons 添加, 删除, 保存 and 打印 and
// the running totals in 状态条1. The EntryKind (entrykind.h) says what the
// window of a DocumentType holds; StockInWindow, StockOutWindow and the
// other entry windows only pass their description.
//
// The grid routines find their columns by title (数量, 单价, 金额, 发票号,
// 摘要, 库存数量), never by position, so grids of other layouts (the
// approval windows' grids without 行号) can use them as well.

#include "core/picker.h"
#include "documents/entrykind.h"
#include "documents/entrysave.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace grid {
class FlexGrid;
}

// A picker window opened for a receiver finds its routine (core/picker.h) in
// its dynamic property kPickerCallbackProperty.
Q_DECLARE_METATYPE(PickerCallback)
inline constexpr const char *kPickerCallbackProperty = "PickerCallback";

// Who the receiver of Edit_收货方 is.
enum class ReceiverKind : int {
    None = 0,
    Employee = 1, // 内部人员: stored as 申请人
    Partner = 2,  // 合作伙伴: stored as 供应商编号
};

// Totals of the line grid.
struct GridTotals {
    double quantity = 0;
    double amount = 0;
};

// A number as the grid cells and the totals show it: at most 15 significant
// digits, no exponent, no trailing zeros ("0.3" for 0.1 × 3).
QString EntryNumberText(double value);

class EntryWindow : public QWidget {
    Q_OBJECT
public:
    explicit EntryWindow(const EntryKind &kind, QWidget *parent = nullptr);
    ~EntryWindow() override;

    const EntryKind &kind() const { return m_kind; }
    grid::FlexGrid *documentGrid() const { return m_grid; }
    // The status bar's panels: 0 quantity, 1 amount.
    QString statusText(int panel) const;
    ReceiverKind receiverKind() const { return m_receiverKind; }
    QString receiverCode() const { return m_receiverCode; }

    // ---- handlers
    // Creation: remembered date, grid, number, handler, prefilled lines.
    void InitEntryWindow();
    // First show: the warehouses the user may see, the partners, the methods.
    void LoadDocumentChoices();
    // 添加: the goods picker, bound to the chosen warehouse for batch picks.
    void AddDocumentLines();
    void PickGoodsForDocument();
    void PickStockForDocument();
    // The picker's callback (nine texts, see basedata/goodspicker.h).
    void AddPickedGoodsRow(const QStringList &texts);
    void AddPickedStockRow(const QStringList &texts);
    // 删除: removes the current data row after a Yes.
    void DeleteDocumentRow();
    // 保存
    bool SaveDocument();
    // 打印: the grid report in preview.
    void PrintDocumentGrid();
    // Edit_现金付款 changed.
    void RecalcOnAccountAmount();
    // Grid events.
    void AllowDocumentCellEdit(int row, int col, bool &cancel);
    void RecalcDocumentLine(int row, int col);
    void ClampLineToStock(int row, int col);
    void FormatBoundDocumentGrid();
    // Totals.
    GridTotals SumDocumentGrid() const;
    void RecalcGridTotals();
    // Lines from a query of the grid's layout (the document lists' prefill).
    void LoadSourceLines(const QString &sql);

    // ---- receiver
    void ChooseReceiver();
    void PickReceiverEmployee();
    void PickReceiverPartner();
    // A picker's answer: the kind comes with the pick.
    void SetDocumentReceiver(ReceiverKind kind, const QString &code, const QString &name);

    // ---- save support
    EntryDraft ReadDraft() const;
    // Draws a new number into Edit_单号 ("" and the failure box when none).
    void RenewDocumentNumber();

    // The column of the document grid with that title; -1 when none.
    int ColumnByTitle(const QString &title) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void setUpGrid();
    QString cell(int row, const QString &title) const;
    void setCell(int row, const QString &title, const QString &text);
    void autoSize(const QString &title);
    void addPickedRow(const QStringList &texts);
    void recalcLineAmount(int row);
    void renumberRows();
    PickerCallback receiverPick(ReceiverKind kind);
    void openReceiverPicker(const QString &className, ReceiverKind kind);
    QString comboCode(const QComboBox *combo) const;

    const EntryKind &m_kind;
    bool m_choicesLoaded = false;
    ReceiverKind m_receiverKind = ReceiverKind::None;
    QString m_receiverCode;

    QLabel *m_title = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_handler = nullptr;
    QComboBox *m_warehouse = nullptr;
    QComboBox *m_receivingWarehouse = nullptr;
    QComboBox *m_supplier = nullptr;
    QLineEdit *m_receiver = nullptr;
    QPushButton *m_chooseReceiver = nullptr;
    QMenu *m_receiverMenu = nullptr;
    QComboBox *m_method = nullptr;
    QDateEdit *m_date = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_invoice = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_onAccount = nullptr;
    QFrame *m_gridFrame = nullptr;
    grid::FlexGrid *m_grid = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusParts[2] = {nullptr, nullptr};
};
