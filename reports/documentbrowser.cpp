/*
 * Lists warehouse documents in a grid beside a tree of groups and states and a number search, and
 * lets the user view, reverse, delete, summarize or reissue them. Criteria, a tree node or a
 * search text becomes SQL that runList opens; the grid's refresh signal then formats the columns
 * and writes the total. The query dialog collects criteria and passes them through the window
 * registry, which opens a list window or reloads the open one. The last statement that opened is
 * kept and run again when documents change. Column 1 of the grid identifies the document
 * throughout, so the list queries must keep it there.
 */
#include "reports/documentbrowser.h"

#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "documents/documentkinds.h"
#include "documents/documentremoval.h"
#include "documents/entrywindow.h"
#include "reports/documentview.h"
#include "reports/summaries.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace {

using sourcetext::T;

const char kBrowserClass[] = "DocumentBrowserWindow";
const char kMineClass[] = "MyDocumentsWindow";

// The same name serves as object name, registry key and the name to open, so all three must take
// it from here to stay in step.
QString WindowClass(DocumentListKind kind)
{
    return QString::fromLatin1(kind == DocumentListKind::Browser ? kBrowserClass : kMineClass);
}

// The groups of the tree, in their order; states under all but the last two.
struct TreeGroup {
    const char *text;
    int group;
};
const TreeGroup kTreeGroups[] = {
    {"申领单据", int(BrowserGroup::GoodsCollection)}, {"入库单据", int(BrowserGroup::In)},
    {"出库单据", int(BrowserGroup::Out)},             {"装拆单据", int(BrowserGroup::Assembly)},
    {"调拨单据", int(BrowserGroup::Transfer)},        {"盘点单据", int(BrowserGroup::Stocktake)},
    {"报损单据", int(BrowserGroup::LossReport)}};

// Returns 0 for a text that names no group, such as the root or a state node. The callers test for
// 0, so no group code in the table may be 0.
int GroupOfText(const QString &text)
{
    for (const TreeGroup &g : kTreeGroups)
        if (text == T(g.text))
            return g.group;
    return 0;
}

const char kAlignLeftCenter = 1;

// caption + the sum of the 金额 column; "" when the list has none.
QString AmountTotalText(const grid::FlexGrid &grid, const QString &caption)
{
    // Only the first column titled exactly 金额 is summed. Row 0 holds the titles, so the data
    // starts at row 1 and a list without documents sums to 0.
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.TextMatrix(0, c) != T("金额"))
            continue;
        double sum = 0;
        for (int r = 1; r < grid.Rows(); ++r)
            sum += grid.ValueMatrix(r, c);
        // Rounding to four decimals drops the noise of adding doubles: 12.345678 * 10000 is
        // 123456.78, rounds to 123457 and shows as 12.3457.
        return caption + db::NumberText(std::round(sum * 10000.0) / 10000.0);
    }
    return QString();
}

// Shared by the refresh and by the deletion of a row, so that the total reads the same whichever
// of them wrote it last.
const char kDocumentTotalCaption[] = "金额总计:";

} // namespace

// Works by column title, not by position, so it suits any list whose titles match. A null status
// or an empty totalCaption leaves the total unwritten, and hidden columns stay in the grid, where
// they can still be found and read.
void FormatAmountListGrid(grid::FlexGrid &grid, QLabel *status, const AmountListLook &look)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        const QString title = grid.TextMatrix(0, c);
        if (look.hidden.contains(title))
            grid.ColHidden(c, true);
        // The currency marks are taken out of the existing format and the rest of it is kept; only
        // 金额 and 数量 have their format replaced as a whole.
        QString format = grid.ColFormat(c);
        format.remove(u'$');
        format.remove(T("Currency"));
        if (title == T("金额"))
            format = T("0#.##");
        else if (title == T("数量"))
            format.clear();
        grid.ColFormat(c, format);
    }
    if (status && !look.totalCaption.isEmpty())
        status->setText(AmountTotalText(grid, look.totalCaption));
    FormatPriceColumns(grid, 2, true);
}

// Runs after each data refresh of the document list. 状态 is hidden but has to stay in the query,
// because the marking of reversed documents reads it.
void FormatDocumentListGrid(grid::FlexGrid &grid, QLabel *status)
{
    FormatAmountListGrid(grid, status, {{T("单据类型"), T("状态")}, T(kDocumentTotalCaption)});
    if (grid.Cols() > 3)
        grid.ColAlignment(3, kAlignLeftCenter);
    // Sizing comes last, since the widths depend on the formats set above. The test on Cols()
    // keeps an empty grid from passing -1 as the last column.
    if (grid.Cols() > 0)
        grid.AutoSize(0, grid.Cols() - 1);
}

// Limits the choice to the warehouses for which the logged-in employee has a row in 仓库查看权限, so the
// result depends on the login at the time of the call.
QString UserWarehousesQuery()
{
    return T("SELECT 仓库信息.编号, 仓库信息.名称 FROM 仓库查看权限 INNER JOIN 仓库信息 ON "
             "仓库查看权限.仓库编号 = 仓库信息.编号 WHERE (仓库查看权限.员工编号 =")
           + db::SqlQuote(登录信息.员工.编号) + T(")");
}

// Quantities are summed as absolute values, so outbound lines stored as negatives do not cancel
// inbound ones: lines of -3 and 2 at price 10 give 数量 5 and 金额 50. The document kind is part of
// the grouping, so the same goods item in two kinds of document gives two rows.
QString DocumentGoodsSummaryQuery(const QStringList &numbers)
{
    // A goods item without a category is listed without goods name and
    // category, as the nested join of the first lists did.
    return T("SELECT 库房明细.商品编号, 商品信息.名称 AS 商品名称, SUM(ABS(库房明细.数量)) AS 数量, "
             "SUM(ABS(库房明细.数量) * 库房明细.单价) AS 金额, 商品类别.名称 AS 商品类别, 单据类型.名称 AS 单据类型 "
             "FROM 库单信息 INNER JOIN 库房明细 ON 库单信息.编号 = 库房明细.单据编号 AND 库单信息.仓库编号 = 库房明细.仓库编号 "
             "INNER JOIN 单据类型 ON 单据类型.编号 = 库单信息.单据类型 "
             "LEFT OUTER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
             "AND EXISTS (SELECT 1 FROM 商品信息 AS 上级商品 WHERE 上级商品.编号 = 商品信息.上级) "
             "LEFT OUTER JOIN 商品信息 AS 商品类别 ON 商品类别.编号 = 商品信息.上级 "
             "where 库单信息.编号 in (")
        + db::SqlQuoteList(numbers) + T(") GROUP BY 库房明细.商品编号, 商品信息.名称, 商品类别.名称, 单据类型.名称");
}

// Merges the lines of several documents into one line per goods item, with the price weighted by
// quantity: -2 at 10 and -3 at 20 give 金额 80, 数量 5 and 单价 16. Lines that differ in 发票号 or 摘要 stay
// apart. The WHERE drops lines of quantity 0, which keeps the divisor above zero, and the factor
// 1.0 rules out an integer division. The company is tested in the join, not in the WHERE, so a
// line without stock is kept with a null 库存数量.
QString MergedOutboundLinesQuery(const QStringList &numbers, const QString &company)
{
    return T("SELECT 1 AS 行号, 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, "
             "SUM(ABS(库房明细.数量)) AS 数量, "
             "SUM(ABS(库房明细.数量) * 库房明细.单价) * 1.0 / SUM(ABS(库房明细.数量)) AS 单价, "
             "SUM(ABS(库房明细.数量) * 库房明细.单价) AS 金额, 库房明细.发票号, 库房明细.摘要, 库存信息.数量 AS 库存数量 "
             "FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
             "LEFT OUTER JOIN 库存信息 ON 库房明细.商品编号 = 库存信息.商品编号 "
             "AND ISNULL(库房明细.发票号, '') = 库存信息.发票号 AND 库房明细.仓库编号 = 库存信息.仓库编号 "
             "AND 库存信息.公司编号 = ")
        + db::SqlQuote(company)
        + T(" INNER JOIN 库单信息 ON 库房明细.仓库编号 = 库单信息.仓库编号 AND 库房明细.单据编号 = 库单信息.编号 "
            "WHERE (ABS(库房明细.数量) <> 0) AND (库单信息.编号 IN (")
        + db::SqlQuoteList(numbers)
        + T(")) GROUP BY 库房明细.商品编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 库房明细.发票号, "
            "库房明细.摘要, 库存信息.数量");
}

// ---------------------------------------------------------------------------

DocumentListFrame::DocumentListFrame(QWidget *parent) : QDialog(parent)
{
    // These flags replace the dialog defaults, which gives the window its own minimize and
    // maximize buttons like a main window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
}

// Gives an empty text for a part other than 0 or 1, and for one whose label has not been built.
QString DocumentListFrame::statusText(int part) const
{
    return part >= 0 && part < 2 && m_statusParts[part] ? m_statusParts[part]->text() : QString();
}

// Builds the parts the list windows share and must run before a derived window touches its tree,
// search field or grid. With withGrid false the grid is not created, and the caller has the empty
// m_gridFrame to fill.
void DocumentListFrame::buildFrame(const QStringList &captions, bool withGrid)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(T("工具条1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setMovable(false);
    for (const QString &caption : captions) {
        QAction *action = m_toolBar->addAction(caption);
        action->setObjectName(T("Button_") + caption);
        // The caption itself is the command key, so changing a button's text also means changing
        // the comparison that handles it. It is captured by value because the list of captions may
        // be gone when the button is clicked.
        connect(action, &QAction::triggered, this, [this, caption] { runCommand(caption); });
    }
    outer->addWidget(m_toolBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(2, 2, 2, 2);
    body->setSpacing(4);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(T("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(150);
    body->addWidget(m_tree);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 13, 0); // 15 pixels from the right edge
    searchRow->addStretch(1);
    m_searchLabel = new QLabel(T("搜索单号"), this);
    m_searchLabel->setObjectName(T("标签21"));
    searchRow->addWidget(m_searchLabel);
    m_search = new QLineEdit(this);
    m_search->setObjectName(T("Edit_搜索"));
    m_search->setFixedWidth(150);
    searchRow->addWidget(m_search);
    right->addLayout(searchRow);
    m_gridFrame = new QFrame(this);
    m_gridFrame->setObjectName(T("外形框1"));
    right->addWidget(m_gridFrame, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(T("状态条1"));
    m_statusBar->setSizeGripEnabled(false);
    // Part 0 keeps the width of its text and part 1 takes the rest of the bar, which is where the
    // document list writes its total.
    for (int part = 0; part < 2; ++part) {
        m_statusParts[part] = new QLabel(this);
        m_statusParts[part]->setObjectName(T("状态条1_") + QString::number(part));
        m_statusBar->addWidget(m_statusParts[part], part == 0 ? 0 : 1);
    }
    outer->addWidget(m_statusBar);

    setMinimumWidth(637);
    resize(900, 560);

    if (!withGrid)
        return;
    m_grid = new grid::FlexGrid(m_gridFrame);
    m_grid->setObjectName(T("Grid_单据"));
    SetUpGrid(m_gridFrame, *m_grid, m_gridFrame, 0);
}

// ---------------------------------------------------------------------------

DocumentListWindow::DocumentListWindow(DocumentListKind kind, const DocumentListCriteria &criteria, QWidget *parent)
    : DocumentListFrame(parent), m_kind(kind), m_criteria(criteria)
{
    const bool browser = kind == DocumentListKind::Browser;
    setObjectName(WindowClass(kind));
    setWindowTitle(browser ? T("单据查询") : T("我的单据"));
    m_list.ActiveConnection(&MainConnection);

    QStringList captions{T("仓库盘点"), T("物品调拨"), T("查看明细"), T("查找单据"), T("打印列表")};
    if (browser)
        captions << T("单据反冲") << T("删除单据");
    else
        captions << T("设置列数");
    captions << T("退出");
    buildFrame(captions);

    // The tree: the groups with their states, 盘点单据 and 报损单据 alone.
    auto *root = new QTreeWidgetItem(m_tree, {T("所有分类")});
    for (const TreeGroup &g : kTreeGroups) {
        auto *item = new QTreeWidgetItem(root, {T(g.text)});
        if (!DocumentGroupHasStates(g.group))
            continue;
        new QTreeWidgetItem(item, {T("已处理")});
        new QTreeWidgetItem(item, {T("被拒绝")});
        // Only the user's own list offers the pending state; the browser's tree stops at processed
        // and rejected documents.
        if (!browser)
            new QTreeWidgetItem(item, {T("未处理")});
    }
    m_tree->expandAll();
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { LoadDocumentListNode(item); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { SearchDocumentsByNumber(text); });

    m_grid->SelectionMode(grid::SelectionListBox);
    m_grid->AutoSizeMode(0);
    // The columns are sized once, after the list's formats (FormatDocumentListGrid).
    m_grid->AutoResize(false);
    m_grid->ExtendLastCol(true);
    m_grid->Editable(false);
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this,
            [this] { FormatDocumentListGrid(*m_grid, m_statusParts[1]); }, Qt::DirectConnection);
    // The slot answers through the references value and wantColumn, so it has to run inside the
    // emit; a queued call would come too late for the grid to read them.
    connect(m_grid, &grid::FlexGrid::FilterData, this,
            [this](int row, int col, QString &value, bool &wantColumn) {
                highlightReversedRow(row, col, value, wantColumn);
            },
            Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::DblClick, this, [this] { OpenCurrentDocument(); });
    connect(m_grid, &grid::FlexGrid::BeforeMouseDown, this, [this](int button, int, int, int, bool &) {
        if (button == 2 && m_popup)
            m_popup->popup(QCursor::pos());
    });

    m_popup = new QMenu(this);
    m_popup->setObjectName(T("Menu_单据"));
    auto add = [this](QMenu *menu, const QString &text, auto action) {
        QAction *a = menu->addAction(text);
        a->setObjectName(T("Menu_") + text);
        connect(a, &QAction::triggered, this, action);
    };
    add(m_popup, T("选中汇总"), [this] { SummarizeDocumentGoods(true); });
    add(m_popup, T("全部汇总"), [this] { SummarizeDocumentGoods(false); });
    QMenu *issue = m_popup->addMenu(T("转出库单"));
    issue->setObjectName(T("Menu_转出库单"));
    // The code is copied into the lambda, since the loop variable is gone by the time the menu
    // entry is chosen.
    for (const KindListItem &kind : KindsOnList(KindList::IssueMenu))
        add(issue, kind.caption, [this, code = kind.code] { IssueSelectedLines(code); });
    if (browser) {
        m_popup->addSeparator();
        add(m_popup, T("单据反冲"), [this] { reverseCurrentDocument(); });
        add(m_popup, T("删除单据"), [this] { deleteCurrentDocument(); });
    }

    // The first load comes after the connections above, so the refresh handler formats this list
    // too. Changes are followed only from here on, when there is a statement to run again.
    ReloadDocumentList();
    OnDocumentsChanged(this, [this] { followDocumentChanges(); });
}

DocumentListWindow::~DocumentListWindow() { m_list.Close(); }

// The one way into the grid for every list: criteria, tree node, search and refresh. An empty
// statement does nothing and returns false, so callers need not test for it.
bool DocumentListWindow::runList(const QString &sql)
{
    if (sql.isEmpty())
        return false;
    QueryText = sql;
    if (!m_list.Open(sql))
        return false; // the grid keeps what it showed
    // Set only after a successful open, whereas QueryText also holds a statement that failed. A
    // later refresh therefore repeats what the grid really shows.
    m_listed = sql;
    m_grid->DataSource(m_list);
    return true;
}

// Returns the row of a document, or 0, the title row, when it is not listed. The hint is tried
// first, which saves the search and picks the right row if the same number is listed more than
// once.
int DocumentListWindow::rowOfNumber(const QString &number, int hint) const
{
    if (number.isEmpty())
        return 0;
    if (hint >= 1 && hint < m_grid->Rows() && m_grid->TextMatrix(hint, 1) == number)
        return hint;
    for (int row = 1; row < m_grid->Rows(); ++row)
        if (m_grid->TextMatrix(row, 1) == number)
            return row;
    return 0;
}

// Repeats the current list and puts the sort, the current document and its place on the screen
// back. All of these are read before runList, because the new data replaces them.
void DocumentListWindow::followDocumentChanges()
{
    // A new query gives the rows in its own order (which a change may alter)
    // and no sort: the user's sort is made again, or every document would
    // move under the pointer.
    const int row = m_grid->Row();
    const QString current = currentNumber();
    const int fromTop = row >= 1 ? row - m_grid->TopRow() : 0;
    const int sortCol = m_grid->SortColumn();
    const QString sortKey = sortCol >= 0 ? m_grid->ColKey(sortCol) : QString();
    const int sortSetting = m_grid->SortSetting();
    if (!runList(m_listed))
        return;
    // The sort column is remembered by key and looked up again, so it is found even at another
    // position; if the key is gone, the query's own order stands.
    const int col = sortKey.isEmpty() ? -1 : m_grid->ColIndex(sortKey);
    if (col >= 0)
        m_grid->SortByColumn(col, sortSetting);
    if (row < 1 || m_grid->Rows() < 2)
        return;
    // A document that has left the list gives its place to whatever now stands in the same row, or
    // to the last row if the list has become shorter.
    int now = rowOfNumber(current);
    if (now < 1)
        now = qMin(row, m_grid->Rows() - 1);
    m_grid->Row(now);
    // Keeps the current row at the same height: row 12 with top row 8 is 4 below the top, so if
    // the document is now in row 15 the top row becomes 11. The lower bound of 1 keeps the title
    // row out.
    m_grid->TopRow(qMax(1, now - fromTop));
}

// Runs an action on the current document and then patches its row. The row is looked up again by
// number, because the list may have been reloaded or sorted in the meantime; if the document is no
// longer listed, change is not called. As change is captured by reference, act has to call back
// before it returns.
void DocumentListWindow::actOnCurrentDocument(DocumentAction act, const std::function<void(int row)> &change)
{
    const int row = m_grid->Row();
    const QString number = currentNumber();
    act(number, this, [this, row, number, &change] {
        const int at = rowOfNumber(number, row);
        if (at >= 1)
            change(at);
    });
}

// Writes the same status and colour that highlightReversedRow looks for and sets, so the row looks
// as it would after a reload.
void DocumentListWindow::reverseCurrentDocument()
{
    actOnCurrentDocument(&ReverseDocument, [this](int row) {
        const int status = m_grid->ColIndex(T("状态"));
        if (status >= 0)
            m_grid->TextMatrix(row, status, T("3"));
        m_grid->Cell(grid::CellProperty::ForeColor, row, 0, row, m_grid->Cols() - 1, 255);
    });
}

void DocumentListWindow::deleteCurrentDocument()
{
    actOnCurrentDocument(&DeleteDocument, [this](int row) {
        m_grid->RemoveItem(row);
        if (m_grid->Rows() > 1) {
            // The row that moved up becomes current, or the new last row: deleting row 5 of 5
            // leaves Rows() at 4 + 1, so min(5, 4) selects row 4.
            const int next = qMin(row, m_grid->Rows() - 1);
            m_grid->Row(next);
            m_grid->ShowCell(next, 1);
        }
        // Removing a row fires no code here that renews the total, so it is summed again from the
        // rows left.
        m_statusParts[1]->setText(AmountTotalText(*m_grid, T(kDocumentTotalCaption)));
    });
}

// Called when the query dialog finds this list already open. The list is loaded without a group or
// state from the tree; the tree's current node and the search text are not changed.
void DocumentListWindow::SetDocumentCriteria(const DocumentListCriteria &criteria)
{
    m_criteria = criteria;
    ReloadDocumentList();
}

void DocumentListWindow::ReloadDocumentList() { runList(DocumentListQuery(m_criteria, m_kind)); }

// Only two sorts of node load a list: a group without states, and a state under its group. For 已处理
// under 入库单据 the node's own text gives 0, its parent gives the inbound group, and the text gives
// Processed. The root returns at once, and a group with states ends at group 0, because its parent
// is the root.
void DocumentListWindow::LoadDocumentListNode(QTreeWidgetItem *item)
{
    if (!item || !item->parent())
        return;
    const QString text = item->text(0);
    const int ownGroup = GroupOfText(text);
    if (ownGroup != 0 && !DocumentGroupHasStates(ownGroup)) {
        runList(DocumentListQuery(m_criteria, m_kind, ownGroup, DocumentState::Processed));
        return;
    }
    const int group = GroupOfText(item->parent()->text(0));
    if (group == 0)
        return;
    DocumentState state;
    if (text == T("已处理"))
        state = DocumentState::Processed;
    else if (text == T("被拒绝"))
        state = DocumentState::Rejected;
    else if (text == T("未处理"))
        state = DocumentState::Pending;
    else
        return;
    runList(DocumentListQuery(m_criteria, m_kind, group, state));
}

// Runs at every change of the search text. The criteria are not passed on, so the period and
// warehouse chosen in the dialog do not limit the search.
void DocumentListWindow::SearchDocumentsByNumber(const QString &text)
{
    runList(DocumentSearchQuery(m_kind, text));
}

// Empty when the title row or no valid row is current; rowOfNumber answers such a number with 0,
// so nothing is then changed in the grid.
QString DocumentListWindow::currentNumber() const
{
    const int row = m_grid->Row();
    return row >= 1 && row < m_grid->Rows() ? m_grid->TextMatrix(row, 1) : QString();
}

// Follows the grid's order and keeps duplicates. A selected title row is skipped, since its text
// would otherwise go into the SQL as a document number.
QStringList DocumentListWindow::listedNumbers(bool selectedOnly) const
{
    QStringList numbers;
    if (selectedOnly) {
        for (int i = 0; i < m_grid->SelectedRows(); ++i) {
            const int row = m_grid->SelectedRow(i);
            if (row >= 1)
                numbers << m_grid->TextMatrix(row, 1);
        }
    } else {
        for (int row = 1; row < m_grid->Rows(); ++row)
            numbers << m_grid->TextMatrix(row, 1);
    }
    return numbers;
}

// Colours the whole row from its 状态 cell while the grid fills. Only that column is asked for
// through wantColumn; the others return at once, which keeps the cost per cell low.
void DocumentListWindow::highlightReversedRow(int row, int col, const QString &value, bool &wantColumn)
{
    if (m_grid->ColKey(col) != T("状态"))
        return;
    wantColumn = true;
    if (value == QLatin1String("3"))
        m_grid->Cell(grid::CellProperty::ForeColor, row, 0, row, m_grid->Cols() - 1, 255);
}

void DocumentListWindow::OpenCurrentDocument()
{
    // Below the title row only.
    if (m_grid->MouseRow() < 1 || m_grid->Row() < 1)
        return;
    OpenDocumentView(m_grid->TextMatrix(m_grid->Row(), 0), m_grid->TextMatrix(m_grid->Row(), 1));
}

// Reversal and deletion also test for the browser, so these captions do nothing in the user's own
// list even if they arrive here.
void DocumentListWindow::RunDocumentListCommand(const QString &caption)
{
    const bool browser = m_kind == DocumentListKind::Browser;
    if (caption == T("打印列表")) {
        if (browser)
            ExportGridReport(*m_grid, T("单据查询"));
    } else if (caption == T("物品调拨")) {
        OpenFeatureWindow(T("33"), T("TransferWindow"));
    } else if (caption == T("仓库盘点")) {
        OpenFeatureWindow(T("36"), T("StocktakeWindow"));
    } else if (caption == T("退出")) {
        close();
    } else if (caption == T("查找单据")) {
        // The dialog queries the browser it was opened from.
        OpenFeatureWindow(QString(), T("DocumentQueryWindow"), ui::OpenMode::Modal, this,
                          DocumentQueryArgs{browser ? 1 : 2});
    } else if (caption == T("查看明细")) {
        const int row = m_grid->Row();
        if (row >= 1 && row < m_grid->Rows())
            OpenDocumentView(m_grid->TextMatrix(row, 0), m_grid->TextMatrix(row, 1));
    } else if (caption == T("单据反冲") && browser) {
        reverseCurrentDocument();
    } else if (caption == T("删除单据") && browser) {
        deleteCurrentDocument();
    }
}

// Without any number nothing opens, which also keeps an empty IN list out of the query.
void DocumentListWindow::SummarizeDocumentGoods(bool selectedOnly)
{
    const QStringList numbers = listedNumbers(selectedOnly);
    if (numbers.isEmpty())
        return;
    QueryText = DocumentGoodsSummaryQuery(numbers);
    OpenFeatureWindow(QString(), T("GoodsSummaryWindow"), ui::OpenMode::Modeless, nullptr,
                      GoodsSummaryArgs{QueryText});
}

// Acts only for a kind that has a place on the issue menu. With no row selected the entry window
// still opens, but with an empty statement instead of merged lines. The permission is worked out
// from the kind and the current SystemMode.
void DocumentListWindow::IssueSelectedLines(int kindCode)
{
    const DocumentKind *kind = FindDocumentKind(kindCode);
    if (!kind || kind->issueMenu.position <= 0)
        return;
    const QStringList numbers = listedNumbers(true);
    const QString sql = numbers.isEmpty() ? QString() : MergedOutboundLinesQuery(numbers, 登录信息.公司.编号);
    OpenFeatureWindow(KindEntryPermission(*kind, SystemMode), QString::fromUtf8(kind->entryWindow),
                      ui::OpenMode::Modeless, nullptr, EntryArgs{sql});
}

// ---------------------------------------------------------------------------

DocumentQueryWindow::DocumentQueryWindow(const DocumentQueryArgs &args, QWidget *parent)
    : QDialog(parent), m_mode(args.mode)
{
    setObjectName(T("DocumentQueryWindow"));
    setWindowTitle(T("单据查询"));
    auto *layout = new QGridLayout(this);
    auto *start = new QDateEdit(this);
    start->setObjectName(T("Time_开始时间"));
    start->setCalendarPopup(true);
    start->setDisplayFormat(T("yyyy-MM-dd"));
    // The literal 01 in the format replaces the day, so on 2024-05-17 the text is 2024-05-01 and
    // the period starts with the current month.
    start->setDate(QDate::fromString(QDate::currentDate().toString(T("yyyy-MM-01")), T("yyyy-MM-dd")));
    auto *end = new QDateEdit(QDate::currentDate(), this);
    end->setObjectName(T("Time_结束时间"));
    end->setCalendarPopup(true);
    end->setDisplayFormat(T("yyyy-MM-dd"));
    auto *warehouse = new QComboBox(this);
    warehouse->setObjectName(T("CB_仓库"));
    FillComboFromTable(warehouse, UserWarehousesQuery(), 1);
    warehouse->insertItem(0, T("所有仓库"), -1);
    // Inserting above an item that is already current keeps that item selected and only moves its
    // index, so 所有仓库 has to be chosen explicitly. Its data of -1 reaches the criteria as the text
    // "-1".
    warehouse->setCurrentIndex(0);
    auto *group = new QComboBox(this);
    group->setObjectName(T("CB_单据类型"));
    const std::pair<const char *, BrowserGroup> groups[] = {
        {"入库单据", BrowserGroup::In},       {"出库单据", BrowserGroup::Out},
        {"装拆单据", BrowserGroup::Assembly}, {"调拨单据", BrowserGroup::Transfer},
        {"盘点单据", BrowserGroup::Stocktake}, {"报损单报", BrowserGroup::LossReport}};
    for (const auto &[text, code] : groups)
        group->addItem(T(text), int(code));
    group->setCurrentIndex(0);
    auto *query = new QPushButton(T("查询"), this);
    query->setObjectName(T("Button_查询"));
    auto *closeButton = new QPushButton(T("关闭"), this);
    closeButton->setObjectName(T("Button_关闭"));

    layout->addWidget(new QLabel(T("开始时间"), this), 0, 0);
    layout->addWidget(start, 0, 1);
    layout->addWidget(new QLabel(T("结束时间"), this), 1, 0);
    layout->addWidget(end, 1, 1);
    layout->addWidget(new QLabel(T("仓库"), this), 2, 0);
    layout->addWidget(warehouse, 2, 1);
    layout->addWidget(new QLabel(T("单据类型"), this), 3, 0);
    layout->addWidget(group, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(query);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons, 4, 0, 1, 2);

    connect(query, &QPushButton::clicked, this, [this] { RunDocumentQuery(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

// Turns the fields into criteria for the list named by the mode, 1 for the browser and 2 for the
// user's own documents. Any other mode opens and logs nothing, but the dialog still closes.
void DocumentQueryWindow::RunDocumentQuery()
{
    const int mode = m_mode;
    if (mode == 1 || mode == 2) {
        const auto kind = mode == 1 ? DocumentListKind::Browser : DocumentListKind::Mine;
        // The fields are found by the object names given in the constructor and used without a
        // null test, so a name must be changed in both places.
        auto *start = findChild<QDateEdit *>(T("Time_开始时间"));
        auto *end = findChild<QDateEdit *>(T("Time_结束时间"));
        auto *warehouse = findChild<QComboBox *>(T("CB_仓库"));
        auto *group = findChild<QComboBox *>(T("CB_单据类型"));
        DocumentListCriteria criteria;
        criteria.start = start->date();
        criteria.end = end->date();
        criteria.warehouse = QString::number(warehouse->currentData().toInt());
        criteria.group = group->currentData().toInt();
        const QString cls = WindowClass(kind);
        const QString from = start->date().toString(T("yyyy-MM-dd"));
        const QString to = end->date().toString(T("yyyy-MM-dd"));
        if (mode == 1)
            WriteSystemLog(T("查看") + warehouse->currentText() + group->currentText() + T("单据:") + from + T(" 至 ")
                           + to);
        else
            WriteSystemLog(T("查看私人单据:") + from + T(" 至 ") + to);
        // An open list takes the criteria; otherwise it opens with them.
        ui::OpenWindow(cls, ui::OpenMode::Modeless, nullptr, criteria);
    }
    close();
}

// Has to run before any of these windows is opened by name. The reopen handlers pass new arguments
// to a window that is already open: the dialog takes only the mode and keeps its fields, while a
// list takes the criteria and reloads.
void RegisterDocumentQueryWindows()
{
    ui::WindowOptions queryOptions;
    queryOptions.reopen = [](QWidget *window, const ui::WindowArgs &args) {
        if (auto *query = dynamic_cast<DocumentQueryWindow *>(window))
            query->SetQueryMode(args.get<DocumentQueryArgs>().mode);
    };
    ui::RegisterWindow(
        T("DocumentQueryWindow"),
        [](QWidget *parent, const ui::WindowArgs &args) {
            return new DocumentQueryWindow(args.get<DocumentQueryArgs>(), parent);
        },
        queryOptions);
    ui::WindowOptions listOptions;
    listOptions.reopen = [](QWidget *window, const ui::WindowArgs &args) {
        if (auto *list = dynamic_cast<DocumentListWindow *>(window))
            list->SetDocumentCriteria(args.get<DocumentListCriteria>());
    };
    // Both lists share one class and one set of options; kind is copied into each factory because
    // the factory outlives the loop.
    for (const DocumentListKind kind : {DocumentListKind::Browser, DocumentListKind::Mine})
        ui::RegisterWindow(
            WindowClass(kind),
            [kind](QWidget *parent, const ui::WindowArgs &args) {
                return new DocumentListWindow(kind, args.get<DocumentListCriteria>(), parent);
            },
            listOptions);
}
