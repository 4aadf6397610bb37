/*
 * Shows the assets that a node of the filter tree covers and keeps the list, the current row and
 * the asset card in step. InitAssetMainList builds the grids, connects the handlers and makes the
 * first load; later loads turn a tree node into an SQL condition and go through open(), which
 * binds the recordset, restores the current row and shows the card once. The grid's signals call
 * applyColumns for visibility and the count, and colourRow for the row colours.
 * AssetMainWindowDestroyed unwinds this in a fixed order while the grids still exist. The free
 * functions at the end reach the list through the window registry.
 */
#include "assets/assetlistview.h"

#include "assets/assetmainwindow.h"
#include "assets/assetrecord.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/listcolors.h"
#include "services/texthelpers.h"
#include "services/xmlsettings.h"
#include "widgets/controlfill.h"
#include "widgets/skinbutton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace assets {

using db::SqlQuote;

namespace {

// The two tests are joined by a bare "or", so callers put the result in parentheses; otherwise
// "and" would bind first and the state test would cover only the first half.
QString Rights() { return AssetDepartmentTest() + QStringLiteral(" or ") + AssetCompanyTest(); }

// A position in this pre-order list is the index that m_remembered keeps and TreeItemAt takes.
std::vector<QTreeWidgetItem *> TreeItems(QTreeWidget *tree)
{
    std::vector<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items.push_back(*it);
    return items;
}

// The tree's type-ahead: a letter moves to the next item of that initial.
class TreeKeys : public QObject {
public:
    explicit TreeKeys(QTreeWidget *tree)
        : m_tree(tree)
    {
        tree->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_tree && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            // Ctrl combinations pass on to the tree; a lone letter or digit is consumed even when
            // no item matches.
            if (text.size() == 1 && text[0].isLetterOrNumber() && !(key->modifiers() & Qt::ControlModifier)) {
                SelectTreeItemByInitial(m_tree, text[0]);
                return true; // instead of the tree's own keyboard search
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QTreeWidget> m_tree;
};

} // namespace

QString AssetListRootCondition()
{
    return QStringLiteral("WHERE (固定资产.状态 <= 1) and (") + Rights() + QLatin1Char(')');
}

// Returns the text that follows AssetListSelect for a node with this key in this group, or an
// empty string for a group it does not know. The group is matched by its displayed title. `below`
// holds the keys of the descendants, already quoted and separated by commas.
QString AssetListCondition(const QString &group, const QString &key, const QString &below)
{
    const QString k = SqlQuote(key);
    const QString state = QStringLiteral("where (固定资产.状态 <= 1) and ");
    const QString rights = QStringLiteral(" and ((") + Rights() + QStringLiteral("))");
    if (group == QStringLiteral("资产类别")) {
        if (below.isEmpty())
            return state + QStringLiteral("类别信息.编号=") + k + rights;
        // For key 5 with 7 and 9 below, the filter is in (5,7,9), each key quoted, and the CASE
        // gives 1 to class 5 and 2 to the others, so the node's own assets come first. The rights
        // must stand before ORDER BY to remain part of the WHERE clause.
        return state + QStringLiteral("类别信息.编号 in (") + k + QLatin1Char(',') + below + QLatin1Char(')') + rights
               + QStringLiteral(" ORDER BY CASE 类别信息.编号 WHEN ") + k + QStringLiteral(" THEN 1 ELSE 2 END");
    }
    // Unlike the other groups, the company test counts here only for assets with no using
    // department.
    if (group == QStringLiteral("资产来源"))
        return state + QStringLiteral("固定资产.资产来源=") + k + QStringLiteral(" and (") + AssetDepartmentTest()
               + QStringLiteral(" or (") + AssetCompanyTest() + QStringLiteral(" and 固定资产.使用部门编号 IS NULL))");
    if (group == QStringLiteral("公司部门")) {
        if (below.isEmpty())
            return state + QStringLiteral("固定资产.使用部门编号=") + k + rights;
        return state + QStringLiteral("固定资产.使用部门编号 in (") + k + QLatin1Char(',') + below + QLatin1Char(')')
               + rights + QStringLiteral(" ORDER BY CASE 固定资产.使用部门编号 WHEN ") + k
               + QStringLiteral(" THEN 1 ELSE 2 END,固定资产.使用部门编号 desc");
    }
    if (group == QStringLiteral("使用情况"))
        return state + QStringLiteral("固定资产.使用情况编号=") + k + rights;
    if (group == QStringLiteral("存放地点"))
        return state + QStringLiteral("固定资产.存放地点编号=") + k + rights;
    if (group == QStringLiteral("使用人员"))
        return state + QStringLiteral("固定资产.使用人编号=") + k + rights;
    return QString();
}

QString CollectTreeNodeKeys(QTreeWidget *tree, int index)
{
    QTreeWidgetItem *item = TreeItemAt(tree, index);
    if (!item)
        return QString();
    // The item's own key is left out, as AssetListCondition puts it in front. Children 3 and 4,
    // with 8 under 3, give 3,8,4, each quoted; a leaf gives an empty string.
    QStringList keys;
    // Pre-order below the item: its descendants, in tree order.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem *child = parent->child(i);
            keys << SqlQuote(QString::number(child->data(0, kItemDataRole).toInt()));
            walk(child);
        }
    };
    walk(item);
    return keys.join(QLatin1Char(','));
}

// Looks only below the selected item and does not wrap round, so pressing the same letter again
// moves on to the next match; -1 when there is none, and the selection stays. With item 4 selected
// the search starts at 5. Without a selection it starts at 1, so the root item is passed over.
int SelectTreeItemByInitial(QTreeWidget *tree, QChar key)
{
    const std::vector<QTreeWidgetItem *> items = TreeItems(tree);
    int start = 0;
    if (QTreeWidgetItem *selected = tree->currentItem(); selected && selected->isSelected())
        for (int i = 0; i < int(items.size()); ++i)
            if (items[size_t(i)] == selected)
                start = i;
    const QString wanted = QString(key).toUpper();
    for (int i = start + 1; i < int(items.size()); ++i) {
        const QString initials = ToPinyinInitials(items[size_t(i)]->text(0).trimmed());
        if (!initials.isEmpty() && initials.left(1).toUpper() == wanted) {
            tree->setCurrentItem(items[size_t(i)]);
            return i;
        }
    }
    return -1;
}

// ---- AssetListView -----------------------------------------------------------------

AssetListView::AssetListView()
    : m_recordset(std::make_unique<db::Recordset>())
    , m_infoTab(std::make_unique<db::Recordset>())
{
}

AssetListView::~AssetListView() = default;

grid::FlexGrid *AssetListView::ListGrid() { return m_grid; }

void AssetListView::InitAssetMainList(AssetMainWindow &window)
{
    m_window = &window;
    m_remembered = 0;
    // The card and repair grids come before the list, since the load at the end of this method
    // already shows a card.
    createCardGrid();
    createPlainPageGrid(4); // RepairGrid: the repair columns, no rows until the first card
    auto *g = new grid::FlexGrid;
    g->Create(window.ClientArea(), 0, 0, 10, 10);
    g->setObjectName(QStringLiteral("AssetListGrid"));
    g->SelectionMode(grid::SelectionListBox);
    g->ForeColorSel(0);
    g->GridLinesFixed(14);
    g->FrozenCols(FrozenColumnsText.trimmed().toInt());
    g->RowHeight(0, 360);
    g->RowHeightMin(340);
    g->GridLines(2);
    g->BackColorSel(ListColors[3]);
    g->BackColorAlternate(ListColors[2]);
    g->ExplorerBar(grid::ExplorerSortShow);
    g->AutoSizeMode(0);
    g->Appearance(2);
    g->ScrollTrack(true);
    g->FixedCols(1);
    g->AllowUserResizing(1);
    // Widths come from the title and a sample of the rows (the grid's
    // AutoSize when a recordset is bound), not from every row of a list
    // that may hold a hundred thousand.
    m_grid = g;
    // Connected before the first open, whose binding already needs these handlers. The grid is the
    // context of the connections here, also for buttons and tabs, so deleting it cuts them all.
    QObject::connect(g, &grid::FlexGrid::AfterDataRefresh, g, [this] { applyColumns(); });
    QObject::connect(g, &grid::FlexGrid::FilterData, g,
                     [this](int row, int col, QString &value, bool &want) { colourRow(row, col, value, want); });
    QObject::connect(g, &grid::FlexGrid::DblClick, g, [this] { OpenAssetFromList(); });
    QObject::connect(g, &grid::FlexGrid::BeforeMouseDown, g, [this](int button, int, int, int, bool &) {
        if (button == 2) {
            ShowReportMenu();
        } else if (button == 1) {
            // The row change this press makes comes before the press is
            // done; the mark goes with the press.
            m_mousePress = true;
            QTimer::singleShot(0, m_grid, [this] { m_mousePress = false; });
        }
    });
    QObject::connect(g, &grid::FlexGrid::AfterRowColChange, g,
                     [this](int oldRow, int, int newRow, int newCol) { ShowCardOnRowChange(oldRow, newRow, newCol); });
    if (QTabWidget *pages = window.AssetInfoTab())
        QObject::connect(pages, &QTabWidget::currentChanged, g, [this](int page) { LoadAssetInfoTab(page); });
    if (QListWidget *pictures = window.PictureList())
        QObject::connect(pictures, &QListWidget::itemDoubleClicked, g, [this] { OpenPictureFromList(); });
    if (QListWidget *documents = window.DocumentList())
        QObject::connect(documents, &QListWidget::itemDoubleClicked, g, [this] { OpenDocumentFromList(); });
    const std::pair<int, std::function<void()>> buttons[] = {
        {1, [this] { OpenAssetRepair(); }},
        {5, [this] { MarkAccessoryDeleted(); }},
        {6, [this] { PickListAccessoryGoods(); }},
        {7, [this] { SaveAccessoryPage(); }},
        {29, [this] { SaveCustomInfoPage(); }},
        {32, [this] { OpenPageCustomItemDialog(); }},
        {4, [this] { PrintPageGrid(4); }},
        {8, [this] { PrintPageGrid(8); }},
        {12, [this] { PrintPageGrid(12); }},
        {20, [this] { PrintPageGrid(20); }},
        {30, [this] { PrintPageGrid(30); }},
    };
    for (const auto &[number, action] : buttons)
        if (QAbstractButton *button = window.PageButton(number))
            QObject::connect(button, &QAbstractButton::clicked, g, action);
    if (QTreeWidget *tree = window.FilterTree())
        m_keys = std::make_unique<TreeKeys>(tree);
    open(AssetListSelect() + QStringLiteral("WHERE 固定资产.状态 <= 1 and  (") + Rights() + QLatin1Char(')'), 0);
    HideUnpermittedToolButtons();
}

void AssetListView::AssetMainWindowDestroyed()
{
    m_keys.reset();
    // The page controllers let go of their grids while the grids still live.
    m_accessories.reset();
    m_customItems.reset();
    // The grids are unbound before the recordsets close, so no grid is left reading a closed one.
    for (QPointer<grid::FlexGrid> &g : m_plainGrids)
        if (g)
            g->DataSource(nullptr);
    m_infoTab->Close();
    m_infoRows = 0;
    m_window = nullptr;
    // The list grid's handlers call this list, which goes with the window:
    // the grid goes first.
    delete m_grid.data();
    m_grid = nullptr;
    m_card = nullptr;
    m_recordset->Close();
}

grid::FlexGrid *AssetListView::CardGrid() { return m_card; }

// Boxes 5 and 12 belong to the page controllers and are null until those exist; the other numbers
// from 0 to 8 index m_plainGrids, and anything else gives null.
grid::FlexGrid *AssetListView::ShapeBoxGrid(int box)
{
    if (box == 5)
        return m_accessories ? m_accessories->Grid() : nullptr;
    if (box == 12)
        return m_customItems ? m_customItems->Grid() : nullptr;
    return box >= 0 && box < 9 ? m_plainGrids[box].data() : nullptr;
}

void AssetListView::LoadAssetListAtRememberedNode(const QString &asset)
{
    LoadAssetList(asset.isEmpty() ? GetSelectedAsset().number : asset, true);
}

void AssetListView::LoadAssetList(const QString &asset, bool atRememberedNode)
{
    if (!m_window || !m_grid)
        return;
    QTreeWidget *tree = m_window->FilterTree();
    int index = -1;
    if (atRememberedNode) {
        // The node of the last load, even if another one is selected in the tree by now.
        index = m_remembered;
    } else if (QTreeWidgetItem *selected = tree->currentItem()) {
        const std::vector<QTreeWidgetItem *> items = TreeItems(tree);
        for (int i = 0; i < int(items.size()); ++i)
            if (items[size_t(i)] == selected)
                index = i;
    }
    QTreeWidgetItem *item = TreeItemAt(tree, index);
    if (!item)
        return;
    // Index 0 is the root: the whole list, with no group condition.
    if (index == 0) {
        open(AssetListSelect() + AssetListRootCondition(), index, asset);
        return;
    }
    // Missing or non-numeric data also reads as 0, so a group heading leaves the list unchanged.
    const int key = item->data(0, kItemDataRole).toInt();
    if (key == 0)
        return; // a group item: the list stays
    QTreeWidgetItem *group = item;
    // Climbs to the item right under the root, whose title picks the column to filter. From a node
    // B under A under 公司部门 it passes A and stops at 公司部门.
    while (group->parent() && group->parent() != TreeItemAt(tree, 0))
        group = group->parent();
    const QString condition = AssetListCondition(group->text(0), QString::number(key), CollectTreeNodeKeys(tree, index));
    if (condition.isEmpty())
        return;
    open(AssetListSelect() + condition, index, asset);
}

void AssetListView::open(const QString &statement, int index, const QString &asset)
{
    QueryText = statement;
    // A new statement may put the state column elsewhere; colourRow finds it again.
    m_stateCol = -1;
    // After a failure the closed recordset is still bound below, so the list does not keep showing
    // rows of the earlier node.
    if (!m_recordset->Open(statement, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        m_recordset->Close();
    }
    // Binding and the first row move the current row: the card follows once,
    // below.
    m_loading = true;
    m_grid->DataSource(m_recordset.get());
    m_remembered = index;
    // The asset asked for stays the current row wherever the new order put
    // it; otherwise (or when it left the list) the first row.
    int row = m_grid->Rows() > 1 ? 1 : 0;
    for (int r = 1; r < m_grid->Rows() && !asset.isEmpty(); ++r)
        if (ListText(r, kAssetNumberField) == asset) {
            row = r;
            break;
        }
    if (row > 0) {
        m_grid->Row(row);
        m_grid->ShowCell(row, 1);
    }
    m_loading = false;
    ShowSelectedAssetCard();
}

void AssetListView::colourRow(int row, int col, QString &value, bool &wantColumn)
{
    // Looked up once per load and then cached, as this runs for cell after cell. Until it is found
    // m_stateCol is -1, which no column equals, so the other cells return at the next test.
    if (m_stateCol < 0 && m_grid->ColKey(col) == QStringLiteral("状态"))
        m_stateCol = col;
    if (col != m_stateCol)
        return;
    if (value == QLatin1String("0")) {
        const int last = m_grid->Cols() - 1;
        m_grid->Cell(grid::CellProperty::ForeColor, row, 1, row, last, ListColors[0]);
        m_grid->Cell(grid::CellProperty::BackColor, row, 1, row, last, ListColors[1]);
    }
    wantColumn = true;
}

void AssetListView::applyColumns()
{
    QString visible;
    ReadXmlSetting(services::ConfigFilePath(), QStringLiteral("Config/Visible"), QStringLiteral("Col"), visible);
    for (int c = m_grid->FixedCols(); c < m_grid->Cols(); ++c) {
        const QString title = m_grid->TextMatrix(0, c);
        // The [$ and ] around the title make the match exact: 名称 is not found in [$资产名称].
        const bool listed = visible.isEmpty() || visible.contains(QStringLiteral("[$") + title + QLatin1Char(']'));
        m_grid->ColHidden(c, !listed || title == QStringLiteral("状态"));
    }
    if (!m_window)
        return;
    QLabel *status = m_window->StatusPart(1);
    if (!status)
        return;
    status->setText(AssetListCountText(*m_recordset));
}

QString AssetListView::ListText(int row, const QString &field) const
{
    if (!m_grid)
        return QString();
    const int col = m_grid->ColIndex(field);
    if (col < 0) {
        qWarning("AssetListView: the list has no column %s", qPrintable(field));
        return QString();
    }
    return m_grid->TextMatrix(row, col);
}

void AssetListView::RemoveAssetListRow(const QString &number)
{
    if (!m_grid)
        return;
    grid::FlexGrid &g = *m_grid;
    for (int r = 1; r < g.Rows(); ++r) {
        if (ListText(r, kAssetNumberField) == number) {
            // Stop here: after the removal r already stands for the next row.
            g.RemoveItem(r);
            break;
        }
    }
    if (!m_window)
        return;
    QLabel *status = m_window->StatusPart(1);
    if (!status)
        return;
    // The removal does not run the query again, so the totals are taken from the grid's rows.
    // Without the column the sum stays 0.
    const int quantity = g.ColIndex(QStringLiteral("资产数量"));
    double sum = 0;
    for (int r = 1; r < g.Rows() && quantity >= 0; ++r)
        sum += db::ToNumber(g.TextMatrix(r, quantity));
    // The title row is not counted: quantities 1, 2 and 5 in three data rows give 3/8.
    status->setText(QStringLiteral("当前显示资产数量:") + db::NumberText(g.Rows() - 1) + QLatin1Char('/')
                    + db::NumberText(sum));
}

AssetListView *LoadedAssetList()
{
    // A null or foreign window comes out of the cast as null, so callers get no list when the main
    // window is not loaded.
    auto *window = qobject_cast<AssetMainWindow *>(ui::LoadedWindow(QString::fromUtf8(kAssetMainWindowClass)));
    return window ? &window->List() : nullptr;
}

void ReloadAssetListAtRememberedNode(const QString &asset)
{
    if (AssetListView *list = LoadedAssetList())
        list->LoadAssetListAtRememberedNode(asset);
}

void RemoveAssetListRow(const QString &number)
{
    if (AssetListView *list = LoadedAssetList())
        list->RemoveAssetListRow(number);
}

} // namespace assets
