#pragma once
// ApprovalWindow: the window in which one stored, waiting document is
// approved (审核), rejected (拒批) or printed (打印), read-only, on the
// document form (documentform.h). One class serves every document type; the
// ApprovalKind of a type says what its window shows and does.
//
// Approval: in one transaction the procedure 单据审批 moves the document on
// (0: "审核完毕") or, at the last step (3), the stored lines are posted
// (PostStoredDocumentLines) and "更新库存信息成功！" shown; the window then
// closes. 2 ("该单据已被审核，无需再审！"), 1 and any failure roll everything
// back, with the window left open. Rejection runs 单据拒批 outside a
// transaction and leaves the window open.
//
// Windows are opened by OpenApprovalWindow (type, number): the inbox, the
// document lists. A window is opened with the number of its document
// (ApprovalArgs); an open window keeps its document.

#include "documents/documentform.h"

#include "components/db/recordset.h"
#include "documents/entrykind.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace approvers {
struct Identity;
}

// A header field beyond number, handler, date and remark.
struct ApprovalField {
    enum class Control { Edit, Combo };
    QString caption;    // "供应商："
    QString objectName; // "CB_供应商"
    QString column;     // of the header query
    Control control = Control::Edit;
    QString tagColumn{}; // of the header query, kept in the field's Tag; empty: none
};

struct ApprovalKind {
    int type = 0;
    QString windowClass;
    QString caption;       // window title
    QString titleLabel;    // 标签7
    QString numberCaption; // label of Edit_单号
    QString warehouseCaption;
    QString warehouseColumn; // the header query's warehouse name column (tag: 仓库编号)
    std::vector<ApprovalField> fields;
    QString headerQuery; // up to "WHERE (库单信息.编号 = "; the number follows, then ")"
    QStringList lineQueries; // one per grid, each up to "WHERE (库房明细.单据编号 = "
    QStringList frames;      // the grids' placeholders; empty: 外形框1, 外形框2, ...
    QStringList frameLabels; // captions above the grids; empty: none
    bool outbound = false;   // hides the goods 编号 column; its posting text
    QString approveButton;   // objectName of the approve button; empty: none
    QString errorText;       // answer 1 and every failure of the call
    QString logPrefix;       // empty: no log line
    bool priceFormat = false;
    bool totals = true;
    QString printTemplate; // empty: the grid
    bool viewOnly = false; // no 审核 and 拒批; Button_保存 (确定) closes
    bool cash = true;      // Edit_现金付款 and Edit_记账
    bool print = true;     // Button_打印 prints
    // The texts of a stored line that failed to post (result 1), followed by
    // the goods' name: OUT lines and IN lines.
    QString outFailure = QStringLiteral("更新物品库存信息出错:'");
    QString inFailure = QStringLiteral("更新商品信息库存信息出错:");
    // Buttons the form carries without an action (shown disabled), before
    // the approval buttons.
    QStringList inertButtons;
    QString printTitle; // 参数1 of the template; empty: titleLabel

    // Approval with editing: when the step the document waits at carries
    // `editMarker`, the approver may change the lines (数量, 单价, 摘要, 添加,
    // 删除), CB_仓库, the party of `editKind`, the remark and the cash; 审核
    // stores them (RewriteEntryDocument) in the approval's transaction.
    const EntryKind *editKind = nullptr;
    QString editMarker;
    bool askBeforeDelete = true;
    bool rememberDateOnEdit = false; // the edit save remembers Time_日期
};

// The kinds of this window, by document type; null for a type without one.
const ApprovalKind *FindApprovalKind(int type);

// The approval window class of a document type: its ApprovalKind's; "" for
// a type without one (requisitions, stocktakes).
QString ApprovalWindowClass(int type);

// What an approval window is opened with: the 编号 of the stored document
// it shows.
struct ApprovalArgs {
    QString number;
};

// Opens the approval window of a stored document: when the window of its
// type is not open, it is given the number; otherwise the user reads
// "正在查看其它单据,请处理完后再操作!" and the open window keeps its
// document. Either way the window is shown modeless and brought forward.
// Returns the window (null when the type has none or it is not registered).
QWidget *OpenApprovalWindow(int type, const QString &number);

class ApprovalWindow : public DocumentForm {
    Q_OBJECT
public:
    ApprovalWindow(const ApprovalKind &kind, const ApprovalArgs &args = ApprovalArgs(), QWidget *parent = nullptr);
    ~ApprovalWindow() override;

    const ApprovalKind &kind() const { return m_kind; }
    const QString &number() const { return m_documentNumber; }

    // Creation: header and lines of the document; again when the user asks
    // for it after a load that failed in part.
    void LoadApprovalDocument();
    // The grids' AfterDataRefresh.
    void FormatApprovalGrid(int gridIndex);
    // 审核: the answer of 单据审批; -1 when it was not asked (the window
    // incomplete, the transaction not started, the document deleted
    // meanwhile: "单据<编号>已被删除，无法审核！"). The log line is written in
    // the approval's transaction.
    int ApproveDocument();
    // 拒批: the answer of 单据拒批, 0 when the user said No. Refused for a
    // document deleted meanwhile: "单据<编号>已被删除，无法拒批！".
    int RejectDocument(const QString &number);
    // 打印
    void PrintApprovalDocument();

    // ---- approval with editing
    // Read once at load: the document's 状态 and whether its step lets the
    // approver edit it.
    int loadedStatus() const { return m_status; }
    bool mayEdit() const { return m_mayEdit; }
    // 添加: the goods picker (stock batches of CB_仓库 for outbound lines).
    void AddApprovalLines();
    // 删除
    void DeleteApprovalRow();
    // The edit save inside the open transaction; the failure text, or
    // nothing when the document was rewritten.
    std::optional<QString> SaveDocumentEdits();

protected:
    void ReloadForm() override;
    // The number the window was opened with (also when its header could not
    // be read).
    QString FormDocumentNumber() const override { return m_documentNumber; }

private:
    // Whether the window's document is stored; nothing when that cannot be
    // read. `lock`: inside the approval's transaction, the row stays locked
    // until the transaction ends.
    std::optional<bool> documentStored(bool lock) const;
    void fail(const QString &text);
    // fail for the procedure's refusals (1 and 2): `text`, or - when the
    // document waits at a step that does not name `who` - that it is not
    // his step.
    void fail(const QString &text, const approvers::Identity &who);
    void inform(const QString &text);
    void loadEditableHeader(db::Recordset &header);

    const ApprovalKind &m_kind;
    QString m_documentNumber;
    QComboBox *m_warehouse = nullptr;
    QPushButton *m_approve = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    int m_status = 0;
    bool m_mayEdit = false;
    bool m_cashFollowsLines = false; // the cash field's edits recompute 记账
    std::vector<std::pair<const ApprovalField *, QWidget *>> m_fields;
    std::vector<db::Recordset> m_lines;
};

// Registers the approval windows of this module and plugs OpenApprovalWindow
// into the pending-work inbox (idempotent).
void RegisterApprovalWindows();
