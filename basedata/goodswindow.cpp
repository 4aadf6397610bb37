/*
 * Shows the category tree beside a goods grid and serves two uses: browsing with maintenance, or
 * picking goods for a caller who passed PickArgs. List queries are put together from a base SELECT
 * and clauses, one of them read from the pruned tree, so the tree must be loaded and pruned before
 * a list is. Lists opened here go through bindList, while typed searches usually run on a worker
 * and come back through showSearchResult; m_searchTicket and m_listsSearch keep the two from
 * overwriting each other. A double click ends in pickRow, which opens an editor, hands texts to
 * the caller, switches to the stock batches or breaks up a package.
 */
#include "basedata/goodswindow.h"

#include "basedata/goodsicons.h"
#include "basedata/goodsrecords.h"
#include "basedata/listwindowparts.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/permissions.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace basedata {

namespace {

// One handler for all goods windows. As a static inside the function it exists from its first use,
// so it can be installed before any window is built.
GoodsToolbarHandler &ToolbarHandler()
{
    static GoodsToolbarHandler handler;
    return handler;
}

// Goods list columns: 编号, 名称, 规格, 单位, 单价, 产地, 备注, 级别; the batch
// list adds 发票号 and 数量.
enum GoodsColumn : int {
    // These are positions in the SELECT lists below and in the batch query of pickRow. The first
    // eight columns have to stay in the same order in all of them.
    ColCode = 0,
    ColName = 1,
    ColRemark = 6,
    ColLevel = 7,
    ColBatch = 8,
    ColQuantity = 9,
};

// Visible goods and packages.
const QString kGoodsQuery = QStringLiteral(
    "SELECT 编号, 名称, 规格, 单位, 单价, 产地, 备注,级别 FROM  商品信息 where ISNULL(隐藏, 0)<>1 and 级别<>0");
// Kept apart from the query because the category, search and rights conditions are inserted
// between WHERE and ORDER BY.
const QString kGoodsOrder = QStringLiteral(" ORDER BY 编号");

// Visible goods with stock rows (narrowed by warehouse and company).
const QString kStockGoodsQuery = QStringLiteral(
    "SELECT 商品信息.编号,商品信息.名称,商品信息.规格,商品信息.单位,商品信息.单价,商品信息.产地,商品信息.备注,"
    "商品信息.级别 FROM 商品信息 INNER JOIN 库存信息 ON 商品信息.编号 = 库存信息.商品编号 where "
    "ISNULL(商品信息.隐藏, 0)<>1 and 商品信息.级别<>0");
// A goods item has one row in 库存信息 for each batch, and the join repeats it for each; grouping
// folds them, so three batches still give one line. Every selected column must be listed here, or
// the server rejects the query.
const QString kStockGoodsGroup = QStringLiteral(
    " GROUP BY 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 商品信息.单价, 商品信息.产地, "
    "商品信息.备注,商品信息.级别 ORDER BY 商品信息.编号");

const QString kShadeOfPackages = QStringLiteral("#FEF5FE"); // RGB(254,245,254)

} // namespace

// The handler is looked up at each click, so windows already open use a new one at once.
void SetGoodsToolbarHandler(GoodsToolbarHandler handler) { ToolbarHandler() = std::move(handler); }

// m_warehouse reads m_pick, so m_pick must be declared before it in the class. request is read
// only while m_pick is active, which relies on a default PickRequest being inactive. An empty
// warehouse means goods are listed without regard to stock.
GoodsWindow::GoodsWindow(const PickArgs *request, QWidget *parent)
    : QDialog(parent),
      m_pick(request ? PickRequest(*request, parent) : PickRequest()),
      m_warehouse(m_pick.active() ? request->warehouse : QString())
{
    setObjectName(GoodsWindowClass());
    setWindowTitle(QStringLiteral("商品信息管理"));
    MakeSizableWindow(this);
    m_goodsList.ActiveConnection(&MainConnection);
    m_batchList.ActiveConnection(&MainConnection);
    buildWindow();

    // The order matters: the list takes its visible categories from the tree, so an unfilled or
    // unpruned tree would give the wrong restriction.
    LoadGoodsCategoryTree(m_tree);
    ApplyCategoryRights(m_tree);
    LoadGoodsList();
    m_keepOpen->setVisible(isPicker());
    if (isPicker())
        HideMaintenanceButtons(m_toolBar, {QStringLiteral("添加分类"), QStringLiteral("修改分类"),
                                           QStringLiteral("删除分类"), QStringLiteral("分类授权"),
                                           QStringLiteral("添加物品"), QStringLiteral("添加包裹"),
                                           QStringLiteral("修改物品"), QStringLiteral("删除物品")});
    // Categories changed in another goods window (or picker) show here.
    OnBaseDataChanged(this, [this](const QString &table) {
        // Loading brings back all categories, so the rights have to be applied again after it. The
        // goods list itself is not queried anew.
        if (table == QStringLiteral("商品信息"))
            RefillTreeKeepingView(m_tree, [this] {
                LoadGoodsCategoryTree(m_tree);
                ApplyCategoryRights(m_tree);
            });
    });
}

// The worker goes first because its callback captures this window; the recordsets are closed only
// when no result can arrive any more.
GoodsWindow::~GoodsWindow()
{
    // A search on its way finishes on the worker's thread; its rows are
    // thrown away there.
    m_searchWorker.reset();
    m_goodsList.Close();
    m_batchList.Close();
}

void GoodsWindow::buildWindow()
{
    QVBoxLayout *outer = NewWindowColumn(this);
    // ListCategoryGoods fetches 分类授权 by its position 4, counted with the empty first entry. A
    // caption inserted before it shifts that number.
    const QStringList captions = {QString(),
                                  QStringLiteral("添加分类"),
                                  QStringLiteral("修改分类"),
                                  QStringLiteral("删除分类"),
                                  QStringLiteral("分类授权"),
                                  QString(),
                                  QStringLiteral("添加物品"),
                                  QStringLiteral("添加包裹"),
                                  QStringLiteral("修改物品"),
                                  QStringLiteral("删除物品"),
                                  QString(),
                                  QStringLiteral("隐藏商品"),
                                  QStringLiteral("流动明细"),
                                  QString(),
                                  QStringLiteral("退出")};
    m_toolBar = NewCaptionToolBar(
        this, captions, [this](const QString &caption) { RunGoodsToolbarCommand(caption); },
        [](const QString &caption) { return GoodsToolbarIcon(caption); }, &m_buttons);
    outer->addWidget(m_toolBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 2);
    body->setSpacing(6);

    m_tree = NewCategoryTree(this, 210);
    m_tree->setIconSize(QSize(16, 16));
    // itemClicked comes from the mouse only, so refilling the tree or setting its current item in
    // code does not replace the list.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ListCategoryGoods(item); });
    body->addWidget(m_tree);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    const SearchRow search = NewSearchRow(this, QStringLiteral("标签21"), 180);
    search.row->setContentsMargins(0, 0, 11, 0); // 15 pixels from the window's edge
    m_searchLabel = search.label;
    m_search = search.box;
    // Each keystroke would run the list query over every goods item: the
    // search waits until the typing pauses, and then runs on the search
    // worker, whose connection opens while the user types.
    m_searchPause = new QTimer(this);
    m_searchPause->setSingleShot(true);
    m_searchPause->setInterval(kSearchPauseMs);
    connect(m_searchPause, &QTimer::timeout, this, [this] { StartPendingSearch(); });
    // Each start() sets the pause back to its full length, so a word typed without a break leads
    // to one search after its last letter. The worker is created at the first change; later calls
    // find it there and return.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_searchPause->start();
        prepareSearchWorker();
    });
    right->addLayout(search.row);

    m_gridFrame = new QFrame(this);
    m_gridFrame->setObjectName(QStringLiteral("外形框1"));
    right->addWidget(m_gridFrame, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("状态条1"));
    m_statusBar->setSizeGripEnabled(false);
    // The part number doubles as the stretch factor: part 0 keeps to its minimum of 160 pixels,
    // part 1 takes the remaining width for the pick messages.
    for (int part = 0; part < 2; ++part) {
        m_statusParts[part] = new QLabel(this);
        m_statusParts[part]->setObjectName(QStringLiteral("状态条1_") + QString::number(part));
        m_statusParts[part]->setMinimumWidth(part == 0 ? 160 : 0);
        m_statusBar->addWidget(m_statusParts[part], part);
    }
    m_keepOpen = new QCheckBox(QStringLiteral("选择后不关闭窗口"), this);
    m_keepOpen->setObjectName(QStringLiteral("Chk_不关闭"));
    m_statusBar->addPermanentWidget(m_keepOpen);
    outer->addWidget(m_statusBar);

    setMinimumWidth(880);
    resize(960, 600);

    m_grid = new grid::FlexGrid(m_gridFrame);
    m_grid->setObjectName(QStringLiteral("Grid_商品"));
    SetUpPickListGrid(*m_grid, m_gridFrame);
    m_grid->AutoResize(true);
    connect(m_grid, &grid::FlexGrid::DblClick, this, [this] { ReturnPickedGoods(); });
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { formatGoodsGrid(); }, Qt::DirectConnection);
    // FilterData passes value and wantColumn by reference, so the slot has to run inside the
    // signal for the grid to see the answer.
    connect(m_grid, &grid::FlexGrid::FilterData, this,
            [this](int row, int col, QString &value, bool &wantColumn) { shadePackageRow(row, col, value, wantColumn); },
            Qt::DirectConnection);
}

QAction *GoodsWindow::toolBarButton(int position) const
{
    return position >= 0 && position < int(m_buttons.size()) ? m_buttons[size_t(position)] : nullptr;
}

QString GoodsWindow::statusText(int part) const
{
    return part >= 0 && part < 2 ? m_statusParts[part]->text() : QString();
}

void GoodsWindow::setStatusText(int part, const QString &text)
{
    if (part >= 0 && part < 2)
        m_statusParts[part]->setText(text);
}

// Starts with " and " because it is appended to a query that already has a WHERE. With 13000001
// and 13000002 left in the tree, the form for whole lists reads 上级 in ('13000001','13000002') or
// 上级 IS NULL. The second half keeps goods without a category in view, as IN never matches NULL.
QString GoodsWindow::categoryClause(bool withUncategorised) const
{
    const QString visible = BuildGoodsVisibilityFilter(m_tree);
    if (visible.isEmpty())
        return QString();
    if (withUncategorised)
        return " and (商品信息.上级 in (" + visible + ") or 商品信息.上级 IS NULL)";
    return " and 商品信息.上级 in (" + visible + ")";
}

// Stock of the user's own company only: postings take stock from that
// company's rows, so another company's batches could never be issued.
QString GoodsWindow::companyClause() const
{
    return " and 库存信息.仓库编号 = " + db::SqlQuote(m_warehouse) + " and 库存信息.公司编号 = "
        + db::SqlQuote(登录信息.公司.编号);
}

// The search state is cleared before the query runs, so even a failed list cancels a search on its
// way. m_showsBatches changes only on success and so keeps describing what the grid really shows.
bool GoodsWindow::bindList(db::Recordset &records, const QString &sql)
{
    m_listsSearch = false;
    m_searchTicket = 0; // a search on its way must not replace this list
    QueryText = sql;
    if (!records.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return false; // the list stays as it was
    }
    showGoodsRows(records);
    return true;
}

void GoodsWindow::showGoodsRows(db::Recordset &records)
{
    m_grid->DataSource(records);
    // Puts the current row on the title, so nothing counts as selected until the user clicks a
    // row.
    m_grid->Row(0);
    m_showsBatches = false;
}

// The result counts as an ordinary list, not as a search: after it, the same search text is run
// again rather than taken as already shown.
void GoodsWindow::ShowGoodsQuery(const QString &sql) { bindList(m_goodsList, sql); }

QString GoodsWindow::listQuery() const
{
    const QString clause = categoryClause(true);
    if (m_warehouse.isEmpty())
        return kGoodsQuery + clause + kGoodsOrder;
    return kStockGoodsQuery + companyClause() + clause + kStockGoodsGroup;
}

void GoodsWindow::LoadGoodsList() { bindList(m_goodsList, listQuery()); }

QString GoodsWindow::searchQuery(const QString &typed) const
{
    // Initials compared without regard to case; the text is no pattern.
    const QString initials = ToPinyinInitials(typed).toLower();
    // Text that yields no initials, such as an emptied search box, brings back the full list.
    if (initials.isEmpty())
        return listQuery();
    // Finds the initials anywhere in 简称, not just at its start: "lb" is at position 2 of "GLBX" in
    // lower case, and 2 > 0 matches. A NULL 简称 is never found.
    const QString match = " and CHARINDEX(" + db::SqlQuote(initials) + ", LOWER(商品信息.简称)) > 0";
    const QString clause = categoryClause(true);
    if (m_warehouse.isEmpty())
        return kGoodsQuery + match + clause + kGoodsOrder;
    return kStockGoodsQuery + match + companyClause() + clause + kStockGoodsGroup;
}

// The search on MainConnection, which blocks the window until the rows are there. It stands in
// when the worker cannot be used.
void GoodsWindow::SearchGoods()
{
    m_searchPause->stop();
    const QString typed = m_search->text();
    if (!bindList(m_goodsList, searchQuery(typed)))
        return;
    // Set after bindList, which has just cleared the flag.
    m_listsSearch = true;
    m_listedSearch = typed;
}

// The worker is created once and kept, even if it could not connect; StartPendingSearch asks
// Failed() and then searches on MainConnection instead.
void GoodsWindow::prepareSearchWorker()
{
    // Without an open connection there is nothing to open a second one on;
    // the search here then tells the user what went wrong.
    if (m_searchWorker || !MainConnection.EnsureOpen())
        return;
    m_searchWorker =
        std::make_unique<db::QueryWorker>(MainConnection.target(), this, [this] { takeSearchResult(); });
    m_searchWorker->Start();
}

void GoodsWindow::StartPendingSearch()
{
    m_searchPause->stop();
    const QString typed = m_search->text();
    // Nothing to do when this text is already listed. Typing "ab", adding a "c" and taking it back
    // within the pause ends here without a query.
    if (m_listsSearch && typed == m_listedSearch)
        return;
    // The same text is still being searched; a second run would only delay its result.
    if (m_searchTicket != 0 && typed == m_searchText)
        return;
    prepareSearchWorker();
    if (!m_searchWorker || m_searchWorker->Failed()) {
        SearchGoods();
        return;
    }
    // Text, SQL and ticket are kept together to judge the result by when it arrives. A later
    // search overwrites the ticket, which by itself makes the earlier result outdated. Ticket 0
    // means that no search is on its way.
    m_searchText = typed;
    m_searchSql = searchQuery(typed);
    m_searchTicket = m_searchWorker->Run(m_searchSql);
}

void GoodsWindow::takeSearchResult()
{
    if (!m_searchWorker)
        return;
    if (std::optional<db::QueryResult> result = m_searchWorker->Take())
        showSearchResult(*result);
}

// Decides whether a finished search may still be shown. If tickets 5 and 6 were issued, the result
// of 5 is dropped without touching the state and 6 goes on to the checks of text, connection and
// query.
void GoodsWindow::showSearchResult(db::QueryResult &result)
{
    // An older search, or another list was shown since.
    if (result.ticket != m_searchTicket)
        return;
    // Cleared even if the result is not shown in the end, otherwise the same text would be taken
    // as still being searched and never run again.
    m_searchTicket = 0;
    // Typed on since: the pause searches the new text.
    if (m_search->text() != m_searchText)
        return;
    // The worker had no connection of its own, so the same text is searched once more on
    // MainConnection.
    if (!result.connected) {
        SearchGoods();
        return;
    }
    if (!result.ok) {
        ShowQueryFailure(result.error);
        return; // the list stays as it was
    }
    // The rows were read over the worker's connection, so after the move the recordset is tied to
    // MainConnection like every other list here. QueryText follows only now, because until this
    // point the grid showed another query.
    m_goodsList = std::move(result.records);
    m_goodsList.ActiveConnection(&MainConnection);
    QueryText = m_searchSql;
    showGoodsRows(m_goodsList);
    m_listsSearch = true;
    m_listedSearch = m_searchText;
}

// Finishes a search at once instead of waiting for the pause and the callback: it starts one that
// is still held back, then blocks until the result for its ticket is there. If the search ran on
// MainConnection instead, the ticket is 0 and there is nothing to wait for.
void GoodsWindow::RunPendingSearch()
{
    if (m_searchPause->isActive())
        StartPendingSearch();
    if (m_searchTicket == 0 || !m_searchWorker)
        return;
    if (std::optional<db::QueryResult> result = m_searchWorker->Wait(m_searchTicket))
        showSearchResult(*result);
}

// Lists the goods filed directly under the clicked category, not those of its subcategories. The
// root has no category condition and shows whatever the rights clause allows.
void GoodsWindow::ListCategoryGoods(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    // The grant applies to the categories at the top (and 未知分类) only.
    // Elsewhere it is greyed out, not taken away: the buttons after it keep
    // their places under the user's mouse.
    if (QAction *grant = toolBarButton(4))
        grant->setEnabled(root && item->parent() == root);

    const QString clause = categoryClause(false);
    const QString category =
        db::SqlQuote(QString::number(item->data(0, kItemDataRole).toInt()));
    // The root's data is 0, which is the 上级 of top-level categories and not of goods, so the
    // condition is left out instead of comparing with 0.
    const bool isRoot = item == root;
    if (m_warehouse.isEmpty()) {
        const QString inCategory = isRoot ? QString() : " and 上级=" + category;
        bindList(m_goodsList, kGoodsQuery + inCategory + clause + kGoodsOrder);
    } else {
        const QString inCategory = isRoot ? QString() : " and 商品信息.上级=" + category;
        bindList(m_goodsList, kStockGoodsQuery + inCategory + companyClause() + clause + kStockGoodsGroup);
    }
}

// Goes by column titles, not positions, because the same grid shows goods lists and the longer
// batch list. 级别 is only hidden: pickRow, the toolbar and the package shading still read it.
void GoodsWindow::formatGoodsGrid()
{
    for (int c = 0; c < m_grid->Cols(); ++c) {
        const QString title = m_grid->TextMatrix(0, c);
        if (title == QStringLiteral("数量"))
            m_grid->ColHidden(c, !HasPermission(登录信息.员工.编号, QStringLiteral("34")));
        else if (title == QStringLiteral("级别"))
            m_grid->ColHidden(c, true);
        // A money format loses its "$", and "Currency" becomes "0#.##". 单价 gets that format
        // whatever the field brought along. Columns with it are sized again, as their texts may
        // have changed in width.
        QString format = m_grid->ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.replace(QStringLiteral("Currency"), QStringLiteral("0#.##"));
        if (title == QStringLiteral("单价"))
            format = QStringLiteral("0#.##");
        m_grid->ColFormat(c, format);
        if (format == QStringLiteral("0#.##"))
            m_grid->AutoSize(c);
    }
    if (m_grid->Cols() > 0)
        m_grid->AutoSize(0);
}

void GoodsWindow::shadePackageRow(int row, int col, const QString &value, bool &wantColumn)
{
    if (m_grid->ColKey(col) != QStringLiteral("级别"))
        return; // no other column is looked at again
    // Asks the grid to keep passing this column, since each row has to be tested. The colour is
    // laid over the whole row although the value that decides it is in a hidden column.
    wantColumn = true;
    if (value == QLatin1String("2"))
        m_grid->Cell(grid::CellProperty::BackColor, row, 0, row, m_grid->Cols() - 1, QColor(kShadeOfPackages));
}

void GoodsWindow::ReturnPickedGoods()
{
    // Only a double click on a data row counts, not one on the title row.
    if (m_grid->MouseRow() <= 0 || m_grid->Row() <= 0)
        return;
    pickRow(m_grid->Row());
}

// Outside a picker the row opens in its editor. A picker with a warehouse takes two double clicks,
// first on the goods and then on one of its batches; without a warehouse goods are handed over at
// once and a package as its members.
void GoodsWindow::pickRow(int row)
{
    const auto cell = [this, row](int col) { return m_grid->TextMatrix(row, col); };

    if (!isPicker()) {
        const QString level = cell(ColLevel);
        const bool goods = level == QLatin1String("1");
        if (!goods && level != QLatin1String("2"))
            return;
        const QString editor = goods ? QStringLiteral("GoodsEditWindow") : QStringLiteral("PackageEditWindow");
        // An editor already open is left alone, so a double click cannot disturb the record in it.
        if (ui::IsWindowLoaded(editor))
            return;
        EditedGoodsRecord record;
        record.编号 = cell(ColCode);
        ui::OpenWindow(editor, ui::OpenMode::Modeless, this, record);
        return;
    }

    // The layout the receiver gets: 0 to 5 are the first six columns, 6 the batch's 发票号, 7 the
    // quantity of a package member, 8 the remark. Slots not set on a path stay empty.
    QStringList texts(kGoodsPickTexts);
    for (int i = 0; i < 6; ++i)
        texts[i] = cell(i);

    if (!m_warehouse.isEmpty()) {
        if (m_showsBatches) {
            texts[6] = cell(ColBatch);
            // The stock quantity travels in front of the remark, with the separator between them,
            // so the receiver can split the two again.
            texts[8] = db::NumberText(db::ToNumber(cell(ColQuantity))) + StockRemarkSeparator() + cell(ColRemark);
            if (handOver(texts))
                afterHandOver(cell(ColName));
            return;
        }
        // One row per batch, not grouped. 单价 comes from 库存信息 here, so the price handed over is
        // that of the batch and not that of the goods record.
        const QString sql =
            "SELECT 商品信息.编号,商品信息.名称,商品信息.规格,商品信息.单位,库存信息.单价,商品信息.产地,商品信息.备注,"
            "商品信息.级别,库存信息.发票号,库存信息.数量 FROM  库存信息 INNER JOIN 商品信息 ON 库存信息.商品编号 = "
            "商品信息.编号 where 库存信息.商品编号="
            + db::SqlQuote(cell(ColCode)) + companyClause() + " ORDER BY 库存信息.发票号";
        if (!m_batchList.Open(sql)) {
            ShowQueryFailure(MainConnection);
            return;
        }
        // Tested before the grid is touched, so with no stock the goods list stays on the screen.
        if (m_batchList.Eof()) {
            m_batchList.Close();
            ui::MsgBox(QStringLiteral("该物品暂无库存!"), QString(), ui::Icon::Warning, ui::Buttons::OK, this);
            return;
        }
        m_grid->Clear();
        m_grid->DataSource(m_batchList);
        m_grid->Row(0);
        // From now on a double click means a batch. The two resets below keep a late search result
        // from replacing the batches and let the same search text run again to get back to the
        // goods.
        m_showsBatches = true;
        m_listsSearch = false;
        m_searchTicket = 0;
        return;
    }

    if (cell(ColLevel) != QLatin1String("2")) {
        texts[8] = cell(ColRemark);
        if (handOver(texts))
            afterHandOver(cell(ColName));
        return;
    }

    // A package: each member times the count.
    const QString packageName = cell(ColName);
    // Name and code are copied before the input box opens, so the package stays fixed whatever
    // happens to the grid while the box waits.
    const QString packageCode = cell(ColCode);
    const ui::InputAnswer answer =
        ui::InputBox(QStringLiteral("请输入数量"), QStringLiteral("提示"), QStringLiteral("1"), this);
    if (!answer.accepted)
        return;
    bool whole = false;
    // Blanks around the number are allowed: " 3 " gives 3. An empty text, "2.5" and "0" all end in
    // the message below.
    const qlonglong count = answer.text.trimmed().toLongLong(&whole);
    if (!whole || count < 1) {
        ui::MsgBox(QStringLiteral("数量必须是大于0的整数！"), QStringLiteral("提示"), ui::Icon::Information,
                   ui::Buttons::OK, this);
        return;
    }
    db::Recordset members;
    NewRecordset(members);
    if (!members.Open("SELECT  商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 商品信息.单价, "
                      "商品信息.产地, 包裹信息.数量, 商品信息.备注 FROM 包裹信息 INNER JOIN 商品信息 ON "
                      "包裹信息.物品编号 = 商品信息.编号 WHERE (包裹信息.包裹编号 = "
                      + db::SqlQuote(packageCode) + ") ORDER BY 包裹信息.ID")) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // Stays the package's name if it has no members; otherwise it becomes the name of the member
    // handed over last.
    QString lastName = packageName;
    for (members.MoveFirst(); !members.Eof(); members.MoveNext()) {
        QStringList member(kGoodsPickTexts);
        for (int i = 0; i < 6; ++i)
            member[i] = members.Fields(i).ToText();
        // A member with 数量 2 in a package taken 3 times is handed over with 6.
        member[7] = db::NumberText(members.Fields(6).ToNumber() * double(count));
        member[8] = members.Fields(7).ToText();
        lastName = member[1];
        // A refused member ends the loop and leaves the window open. Members handed over before it
        // are not taken back.
        if (!handOver(member))
            return;
    }
    afterHandOver(lastName);
}

bool GoodsWindow::handOver(const QStringList &texts)
{
    return m_pick.Hand(this, texts);
}

// Called once per pick, after the last hand-over, because it may close the window; a package
// therefore calls it after the loop and not for each member.
void GoodsWindow::afterHandOver(const QString &name)
{
    if (m_keepOpen->isChecked())
        setStatusText(1, QStringLiteral("『") + name + QStringLiteral("』挑选完毕"));
    else
        close();
}

// Works on a copy of the handler, so the call is not disturbed if another is installed meanwhile.
// With none installed, only 退出 has an effect.
void GoodsWindow::RunGoodsToolbarCommand(const QString &caption)
{
    if (const GoodsToolbarHandler handler = ToolbarHandler()) {
        handler(*this, caption);
        return;
    }
    if (caption == QStringLiteral("退出"))
        close();
}

} // namespace basedata

namespace basedata {

void RegisterGoodsWindows()
{
    // Both window names share one factory. Which kind comes out depends on request alone, since
    // the constructor takes a null pointer as browsing.
    RegisterPickerWindows(GoodsWindowClass(), GoodsPickerWindowClass(), [](const PickArgs *request, QWidget *parent) {
        return new GoodsWindow(request, parent);
    });
}

} // namespace basedata
