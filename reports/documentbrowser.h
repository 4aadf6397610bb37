#pragma once
// The document browsers: DocumentBrowserWindow ("单据查询", every user's
// documents within the user's rights) and MyDocumentsWindow ("我的单据", the
// user's own, pending ones included). One class; DocumentListKind is the
// difference. They list the criteria the query dialog stored, switch group
// and state by the tree, search by number, open, summarise and re-issue
// documents, and (the browser) reverse and delete them.

#include "components/db/recordset.h"
#include "reports/documentqueries.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace grid {
class FlexGrid;
}

// The after-refresh look of the lists with amounts (the browsers, the
// summaries, the partner dealings): "$" and "Currency" leave every column
// format, 金额 shows "0#.##", 数量 has no format, the columns titled in
// `hidden` are hidden, prices get 2 decimals; with a total caption the 金额
// column is summed into `status` as caption + sum ("" when the list has no
// 金额). One pass over the rows.
struct AmountListLook {
    QStringList hidden;
    QString totalCaption; // "": no total
};
void FormatAmountListGrid(grid::FlexGrid &grid, QLabel *status, const AmountListLook &look);

// The browsers' look: 单据类型 and 状态 hidden, the total as "金额总计:",
// column 3 left-aligned, every column sized to its texts.
void FormatDocumentListGrid(grid::FlexGrid &grid, QLabel *status);

// The signed-in user's warehouses (编号, 名称) for a combo.
QString UserWarehousesQuery();

// The goods of the documents, summed per goods, category and document type.
QString DocumentGoodsSummaryQuery(const QStringList &numbers);
// The lines of the documents merged per goods, batch and remark, with the
// quantity-weighted price and the stock `company` holds of that batch.
QString MergedOutboundLinesQuery(const QStringList &numbers, const QString &company);

// The frame of a list window: toolbar (acting by caption), tree, search
// box, grid over its placeholder and status bar, at least 637 pixels wide.
class DocumentListFrame : public QDialog {
public:
    explicit DocumentListFrame(QWidget *parent = nullptr);

    grid::FlexGrid *listGrid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *searchBox() const { return m_search; }
    QString statusText(int part) const;

protected:
    // With `withGrid` false the placeholder 外形框1 stays empty for the
    // caller's own view (listGrid() is then null).
    void buildFrame(const QStringList &captions, bool withGrid = true);
    virtual void runCommand(const QString &caption) = 0;

    QToolBar *m_toolBar = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLineEdit *m_search = nullptr;
    QFrame *m_gridFrame = nullptr;
    grid::FlexGrid *m_grid = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusParts[2] = {nullptr, nullptr};
};

class DocumentListWindow : public DocumentListFrame {
public:
    // Lists the documents of `criteria` (the query dialog's).
    DocumentListWindow(DocumentListKind kind, const DocumentListCriteria &criteria = DocumentListCriteria(),
                       QWidget *parent = nullptr);
    ~DocumentListWindow() override;

    DocumentListKind kind() const { return m_kind; }
    const DocumentListCriteria &criteria() const { return m_criteria; }

    // New criteria (the query dialog used again): their list.
    void SetDocumentCriteria(const DocumentListCriteria &criteria);
    // The list of the criteria, again.
    void ReloadDocumentList();
    // The tree item's list; nothing for the root or a group with states.
    void LoadDocumentListNode(QTreeWidgetItem *item);
    void SearchDocumentsByNumber(const QString &text);
    void RunDocumentListCommand(const QString &caption);
    void OpenCurrentDocument(); // the double click
    // 选中汇总 (selectedOnly) and 全部汇总.
    void SummarizeDocumentGoods(bool selectedOnly);
    // 转出库单: the entry window of an outbound kind on that list (its code),
    // with the merged lines of the selected documents, under the right the
    // system checks for the kind.
    void IssueSelectedLines(int kindCode);

    QMenu *popupMenu() const { return m_popup; }

protected:
    void runCommand(const QString &caption) override { RunDocumentListCommand(caption); }

private:
    bool runList(const QString &sql);
    // Documents changed in another window: the list shown, again, sorted as
    // the user sorted it, on the same document at the same place in view
    // (on the row that took its place when it left the list).
    void followDocumentChanges();
    // 单据反冲 and 删除单据 of the current row: the acted-on row changes in
    // place (red with 状态 3, or gone with the next row current); the list
    // is not queried again.
    void reverseCurrentDocument();
    void deleteCurrentDocument();
    // `act` (ReverseDocument, DeleteDocument) on the current row's document;
    // once it is done, `change` shows it on the document's row.
    using DocumentAction = bool (*)(const QString &, QWidget *, const std::function<void()> &);
    void actOnCurrentDocument(DocumentAction act, const std::function<void(int row)> &change);
    // The row listing `number`: `hint` when it still does, else the first.
    int rowOfNumber(const QString &number, int hint = 0) const;
    QString currentNumber() const;
    QStringList listedNumbers(bool selectedOnly) const;
    void highlightReversedRow(int row, int col, const QString &value, bool &wantColumn);

    DocumentListKind m_kind;
    DocumentListCriteria m_criteria;
    db::Recordset m_list;
    QString m_listed; // the statement of the list shown
    QMenu *m_popup = nullptr;
};

// What "DocumentQueryWindow" is opened with: the browser its query lists,
// 1 all documents (DocumentBrowserWindow), 2 the user's own documents
// (MyDocumentsWindow); any other mode only closes the dialog. Opened again
// while it is loaded, the dialog takes the new mode.
struct DocumentQueryArgs {
    int mode = 0;
};

// The criteria dialog "单据查询" (DocumentQueryWindow) in front of both
// browsers.
class DocumentQueryWindow : public QDialog {
public:
    explicit DocumentQueryWindow(const DocumentQueryArgs &args = DocumentQueryArgs(), QWidget *parent = nullptr);
    int mode() const { return m_mode; }
    void SetQueryMode(int mode) { m_mode = mode; }
    void RunDocumentQuery();

private:
    int m_mode;
};

// Registers DocumentQueryWindow, DocumentBrowserWindow and MyDocumentsWindow.
void RegisterDocumentQueryWindows();
