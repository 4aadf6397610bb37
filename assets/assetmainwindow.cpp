/*
 * Builds the main window of the asset system and connects its parts. The constructor creates
 * menus, toolbars, tree, pages and status bar, then lets the AssetListView in m_list set itself
 * up; the page grids, the tree's content and the status texts follow on the first show. Commands
 * from menus and buttons go to m_list or open other windows by their registered names, and
 * selecting a tree node makes m_list load the list. The client area has no Qt layout:
 * LayoutAssetMainWindow computes the positions whenever it is resized, and has to cope with grids
 * that do not exist yet. Closing asks first, then ends the program.
 */
#include "assets/assetmainwindow.h"

#include "assets/assetlistview.h"
#include "assets/assetlogs.h"
#include "basedata/basedatakinds.h"
#include "assets/assetpictures.h"

#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "documents/documentkinds.h"
#include "documents/flowsettingswindows.h"
#include "documents/stockposting.h"
#include "reports/documentbrowser.h"
#include "services/changenotifier.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/programend.h"
#include "services/texthelpers.h"
#include "widgets/colorsettingswindow.h"
#include "widgets/controlfill.h"
#include "widgets/frozencolumns.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"
#include "widgets/visiblecolumnswindow.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace {

// Layout of the client area, in pixels.
constexpr int kMargin = 3;          // above and below the panels
constexpr int kTreeLeft = 2;
constexpr int kTreeWidth = 216;
// The list starts one gap after the tree: 2 + 216 + 3 = 221. The value is written out, not
// computed, so a change of kTreeLeft, kTreeWidth or kGap has to be carried over here by hand.
constexpr int kListLeft = 221;
constexpr int kCardWidth = 193;
constexpr int kRightMargin = 2;
constexpr int kGap = 3;             // between the panels
// Starting height of 资产信息夹. A page uses 4 + 138 + 3 + 22 = 167 pixels for inset, box, space and
// buttons, which leaves 25 for the tabs and the frame.
constexpr int kInfoOpenHeight = 192;
constexpr int kBoxHeight = 138;
constexpr int kBoxInset = 4;        // shape boxes inside their page
constexpr int kPageButtonWidth = 64;
constexpr int kPageButtonHeight = 22;

// Moves a grid onto a rectangle of the client area, whichever window the
// grid was created in.
void PlaceGrid(grid::FlexGrid *g, QWidget *client, QRect rect)
{
    // A grid with another parent gets the rectangle translated into that parent's coordinates by
    // way of the common top-level window. With the client area at (0, 90) and the parent at (0,
    // 60) in the window, a top left of (221, 3) becomes (221, 33).
    QWidget *parent = g->parentWidget();
    if (parent && parent != client)
        rect.moveTopLeft(parent->mapFrom(client->window(), client->mapTo(client->window(), rect.topLeft())));
    g->Move(rect.x(), rect.y(), rect.width(), rect.height());
    // The card grid shares its rectangle with the panel 外形框2, so it has to be brought to the front
    // to be seen.
    g->raise();
}

const QString kToolbarStyle = QStringLiteral(
    "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f5f9, stop:1 #cedcea);"
    " border: none; border-bottom: 1px solid #b8cee2; spacing: 2px; padding: 2px 4px; }"
    "QToolBar QToolButton { color: #003366; padding: 2px 5px; border: 1px solid transparent;"
    " border-radius: 4px; min-width: 38px; }"
    "QToolBar QToolButton:hover { background: #ffffff; border-color: #9ebcd8; }"
    "QToolBar QToolButton:pressed { background: #cedcea; }"
    "QToolBar::separator { width: 1px; background: #9ebcd8; margin: 4px 5px; }");

// The rules with # match object names. Renaming 外形框4 to 外形框8, 外形框12 or AssetClientArea in the
// build methods without changing them here loses the white boxes or the background.
const QString kClientStyle = QStringLiteral(
    "#AssetClientArea { background: #e4ecf4; }"
    "QTabWidget::pane { border: 1px solid #9ebcd8; background: #f7f9fc; top: -1px; }"
    "QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f5f9, stop:1 #d6e2ee);"
    " color: #003366; border: 1px solid #9ebcd8; border-bottom: none; padding: 3px 10px;"
    " margin-right: 1px; border-top-left-radius: 4px; border-top-right-radius: 4px; }"
    "QTabBar::tab:selected { background: #ffffff; font-weight: bold; }"
    "QTreeWidget { border: none; background: #ffffff; }"
    "QFrame#外形框4, QFrame#外形框5, QFrame#外形框6, QFrame#外形框7, QFrame#外形框8,"
    " QFrame#外形框12 { background: #ffffff; border: 1px solid #b8cee2; }"
    "QListWidget { background: #ffffff; border: 1px solid #b8cee2; }"
    "QStatusBar QLabel { color: #003366; padding: 0 6px; }");

// An item of 仓库管理 or 工具条2 that is no kind, at its position there.
struct OwnItem {
    // A sort key, not an index: gaps are allowed, and the kinds' items fill them by their own
    // positions.
    int position;
    QString caption;
    std::function<void()> handler; // none: the item does nothing
    // The separator flags and visible are read by the menu loop in buildMenus; the toolbar loop
    // does not look at them.
    bool separatorBefore = false;
    bool separatorAfter = false;
    bool visible = true;
};

// An item of those lists: the window's own or a kind's entry item.
struct WarehouseItem {
    // Points into the caller's list of own items and owns nothing, so that list must outlive the
    // result. Null marks a kind's item, and then the field kind holds the data.
    const OwnItem *own = nullptr;
    KindListItem kind{0, QString()};
};

// The window's own items and the kinds' entry items of a list by position;
// a kind at the position of an own item follows it.
std::vector<WarehouseItem> WarehouseItems(KindList list, std::span<const OwnItem> own)
{
    // The position is kept beside the item just for sorting and is dropped again when the result
    // is copied out.
    std::vector<std::pair<int, WarehouseItem>> items;
    for (const OwnItem &item : own)
        items.push_back({item.position, {&item}});
    for (const KindListItem &kind : KindsOnList(list))
        items.push_back({kind.position, {nullptr, kind}});
    // The sort has to be stable: own items were added first, so at equal positions they stay in
    // front. With an own item at 7 and kinds at 7 and 5, the result is kind 5, own 7, kind 7.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<WarehouseItem> result;
    for (const auto &item : items)
        result.push_back(item.second);
    return result;
}

// Opens the entry window of a kind under the asset system's right for it.
void OpenKindEntryWindow(int code, QWidget *opener)
{
    // A code without a document kind opens nothing and gives no message.
    if (const DocumentKind *kind = FindDocumentKind(code))
        OpenFeatureWindow(KindEntryPermission(*kind, AssetSystem), QString::fromUtf8(kind->entryWindow),
                          ui::OpenMode::Modeless, opener);
}

} // namespace

// ---------------------------------------------------------------------------

AssetMainWindow::AssetMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("AssetMainWindow"));
    setWindowTitle(QString::fromUtf8(kAssetMainCaption));
    setWindowIcon(assetpictures::TreeIcons().value(assetpictures::kAssetRootImage));
    setMinimumSize(800, 520);
    resize(1024, 700);

    // Known by its name from the start, also where it is not opened through
    // the registry: the savers and the settings windows find it so.
    ui::TrackWindow(QString::fromUtf8(kAssetMainWindowClass), this);

    // The list object has to exist before the controls: their handlers and LayoutAssetMainWindow
    // call through m_list without testing it for null.
    m_list = std::make_unique<assets::AssetListView>();
    buildMenus();
    buildToolbars();
    buildClientArea();

    // Created: the asset list sets itself up before the window is shown.
    m_list->InitAssetMainList(*this);
    // Runs after InitAssetMainList so that the list and card grids, if they exist by now, get
    // their places before the window is first shown.
    LayoutAssetMainWindow();
}

// Cuts the ties between the list object and the controls in a fixed order, because the two are
// destroyed at different times.
AssetMainWindow::~AssetMainWindow()
{
    // The list goes before the controls: none of them may call it any more.
    m_list->AssetMainWindowDestroyed();
    // m_list is destroyed as a member right after this body, but the tree lives on until the base
    // class deletes the child widgets. A selection change signalled in between would call
    // LoadAssetList on a list that is gone.
    QObject::disconnect(m_tree, nullptr, this, nullptr);
}

// Finds a shape box by its number: 2 is the card panel, 4 to 8 and 12 are the boxes on the
// information pages. Any other number gives null and adds no entry to the map, which matters
// because the layout loop uses each entry without a null test.
QFrame *AssetMainWindow::ShapeBox(int number) const
{
    const auto it = m_boxes.find(number);
    return it == m_boxes.end() ? nullptr : it->second;
}

// Finds a page button by the number in its object name, 1 to 32, four in a row for each page; null
// for other numbers.
SkinButton *AssetMainWindow::PageButton(int number) const
{
    const auto it = m_pageButtons.find(number);
    return it == m_pageButtons.end() ? nullptr : it->second;
}

// Lists the buttons without the separators. The position in this list is the index that
// RunAssetToolbar hands on, so separators can be added to a toolbar without shifting it. A null
// toolbar gives an empty list.
QList<QAction *> AssetMainWindow::ToolbarButtons(QToolBar *toolbar) const
{
    QList<QAction *> buttons;
    if (!toolbar)
        return buttons;
    for (QAction *a : toolbar->actions())
        if (!a->isSeparator())
            buttons.append(a);
    return buttons;
}

// Gives the label of one status bar part, 0 to 3, and null outside that range rather than reading
// past the array.
QLabel *AssetMainWindow::StatusPart(int part) const
{
    return part >= 0 && part < 4 ? m_statusParts[part] : nullptr;
}

// Looks an item up by the object name addItem gave it, for example "资产管理/清理日志" or, in the submenu,
// "系统管理/流程管理/" plus the caption. The search goes through the whole window, so hidden items and
// those of the test menu are found too.
QAction *AssetMainWindow::MenuItem(const QString &path) const
{
    return findChild<QAction *>(path);
}

// ---- menus -----------------------------------------------------------------

QAction *AssetMainWindow::addItem(QMenu *menu, const QString &path, const QString &caption,
                                  std::function<void()> handler, bool visible)
{
    QAction *action = menu->addAction(assetpictures::CaptionIcon(caption), caption);
    // The path built here is the key for MenuItem. Changing a caption therefore changes the name
    // under which the item is found, and two equal captions in one menu would share a name.
    action->setObjectName(path + QLatin1Char('/') + caption);
    action->setVisible(visible);
    // With an empty handler nothing is connected: the item stays enabled on the menu, but choosing
    // it has no effect.
    if (handler)
        connect(action, &QAction::triggered, this, [handler] { handler(); });
    return action;
}

// Builds the menus from left to right. Helpers that are called just while building may capture by
// reference; the handlers they return run long afterwards and must hold copies.
void AssetMainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setStyleSheet(QStringLiteral(
        "QMenuBar { background: #f2f5f9; color: #003366; border-bottom: 1px solid #cedcea; }"
        "QMenuBar::item { padding: 4px 10px; background: transparent; }"
        "QMenuBar::item:selected { background: #cedcea; border-radius: 3px; }"
        "QMenu { background: #ffffff; color: #003366; border: 1px solid #9ebcd8; }"
        "QMenu::item { padding: 4px 24px 4px 28px; }"
        "QMenu::item:selected { background: #dfe9f4; }"
        "QMenu::separator { height: 1px; background: #cedcea; margin: 3px 8px; }"));
    auto topMenu = [&](const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(caption);
        menu->menuAction()->setObjectName(QString()); // items are named, the menus by their QMenu
        return menu;
    };
    auto open = [this](const QString &code, const QString &window, ui::OpenMode mode = ui::OpenMode::Modeless,
                       ui::WindowArgs args = {}) {
        // Copies the code, the window name, the mode and the arguments into the handler, since
        // these parameters are gone by the time the item is chosen.
        return [=, this] { OpenFeatureWindow(code, window, mode, this, args); };
    };
    const auto modal = ui::OpenMode::Modal;
    const auto modeless = ui::OpenMode::Modeless;

    // 系统管理
    {
        const QString p = QStringLiteral("系统管理");
        QMenu *m = topMenu(p);
        addItem(m, p, QStringLiteral("重新登录"), [] { RestartProgram(); });
        addItem(m, p, QStringLiteral("用户管理"), {});
        addItem(m, p, QStringLiteral("我的工作"), open(QString(), QStringLiteral("WorkTipsWindow")));
        addItem(m, p, QStringLiteral("流程管理"), open(QString(), QStringLiteral("FlowSettingsWindow"), modal));
        // The flow of one document type: a hidden submenu.
        QMenu *flows = m->addMenu(QStringLiteral("流程管理"));
        flows->setObjectName(p + QStringLiteral("/流程管理"));
        // Leaves the submenu's action unnamed. The visible item above already has the name
        // 系统管理/流程管理 as a QAction; the submenu uses it as a QMenu, and a search by type keeps the
        // two apart.
        flows->menuAction()->setObjectName(QString());
        flows->menuAction()->setVisible(false);
        // The kind's code goes into the arguments while the menu is built, so each item opens the
        // flow of its own document type.
        for (const KindListItem &kind : KindsOnList(KindList::AssetTypeFlowMenu))
            addItem(flows, p + QStringLiteral("/流程管理"), kind.caption,
                    open(QString(), QStringLiteral("DocumentTypeFlowSettingsWindow"), modal,
                         DocumentTypeFlowArgs{kind.code}));
        m->addSeparator();
        addItem(m, p, QStringLiteral("修改密码"), open(QString(), QStringLiteral("ChangePasswordWindow"), modal));
    }
    // 视图
    {
        const QString p = QStringLiteral("视图");
        QMenu *m = topMenu(p);
        // The list's settings windows work on this window's list.
        const auto settings = [this](const QString &window) {
            // ListGrid() is called when the item is chosen, not here: the menus are built before
            // InitAssetMainList has run, so a grid pointer taken now could be null or out of date.
            return [this, window] {
                OpenFeatureWindow(QString(), window, ui::OpenMode::Modal, this, ListGridArgs{m_list->ListGrid()});
            };
        };
        addItem(m, p, QStringLiteral("设置不滚动列"), [this] { SetFrozenColumns(m_list->ListGrid(), this); });
        addItem(m, p, QStringLiteral("设置可视列"), settings(QStringLiteral("VisibleColumnsWindow")));
        m->addSeparator();
        addItem(m, p, QStringLiteral("设置列表色彩"), settings(QStringLiteral("ColorSettingsWindow")));
    }
    // 基础数据
    {
        const QString p = QStringLiteral("基础数据");
        QMenu *m = topMenu(p);
        addItem(m, p, QStringLiteral("部门员工"), open(QStringLiteral("39"), QStringLiteral("EmployeeWindow")));
        m->addSeparator();
        // The button 操作方式 in 工具条2 opens the same window with the same argument; see
        // RunWarehouseToolbarCommand when changing one of them.
        addItem(m, p, QStringLiteral("基础资料"),
                open(QString(), QStringLiteral("BaseDataWindow"), modeless, basedata::BaseDataArgs{1}));
        addItem(m, p, QStringLiteral("合作伙伴"), open(QString(), QStringLiteral("PartnerWindow")));
        addItem(m, p, QStringLiteral("全局自定义"), open(QString(), QStringLiteral("GlobalDefinitionsWindow")));
    }
    // 资产管理
    {
        const QString p = QStringLiteral("资产管理");
        QMenu *m = topMenu(p);
        // Makes the handler that opens the log criteria dialog with a kind preselected. The
        // numbers must agree with the log kinds in assets/assetlogs.h; this menu uses 2 to 5, so
        // kinds 1 and 6 have no item of their own here.
        auto log = [&](int kind) {
            return open(QString(), QStringLiteral("AssetLogQueryWindow"), modeless, assets::AssetLogQueryArgs{kind});
        };
        addItem(m, p, QStringLiteral("增加资产"), open(QStringLiteral("11"), QStringLiteral("AssetEditWindow")));
        // Actions on the selected asset go through m_list, which knows the selection; items that
        // need none open their window directly by name.
        addItem(m, p, QStringLiteral("修改资产"), [this] { m_list->OpenAssetForEdit(); });
        addItem(m, p, QStringLiteral("复制资产"), [this] { m_list->OpenAssetCopy(); });
        addItem(m, p, QStringLiteral("拆分资产"), {});
        addItem(m, p, QStringLiteral("折旧明细"), open(QStringLiteral("25"), QStringLiteral("AssetDepreciationWindow")));
        m->addSeparator();
        addItem(m, p, QStringLiteral("清理资产"), [this] { m_list->OpenAssetDisposal(); });
        addItem(m, p, QStringLiteral("清理日志"), log(4));
        m->addSeparator();
        addItem(m, p, QStringLiteral("删除资产"), {});
        addItem(m, p, QStringLiteral("删除日志"), log(5));
        m->addSeparator();
        addItem(m, p, QStringLiteral("资产维修"), [this] { m_list->OpenAssetRepair(); });
        addItem(m, p, QStringLiteral("维修日志"), log(3));
        m->addSeparator();
        addItem(m, p, QStringLiteral("资产借出"), [this] { m_list->OpenAssetLend(); });
        addItem(m, p, QStringLiteral("资产归还"), open(QStringLiteral("23"), QStringLiteral("AssetLoanRecordsWindow")));
        m->addSeparator();
        addItem(m, p, QStringLiteral("资产调拨"), [this] { m_list->OpenAssetTransfer(); });
        addItem(m, p, QStringLiteral("调拨日志"), log(2));
    }
    // 仓库管理: the entry items of the kinds (caption, position and right
    // from their rows) among the window's own items.
    {
        const QString p = QStringLiteral("仓库管理");
        QMenu *m = topMenu(p);
        // The positions leave room for the kinds: those at 2 to 6 come between 物品信息 and 查看库存, one
        // at 8 comes after 查看库存. The vector must stay alive through the loop below, because the
        // merged items point into it.
        const std::vector<OwnItem> own = {
            {1, QStringLiteral("物品信息"), open(QStringLiteral("27"), QStringLiteral("GoodsWindow")), false, true},
            {7, QStringLiteral("查看库存"), [this] { OpenStockStatusWindow(false, this); }, true},
            {9, QStringLiteral("物品导购"), {}, false, false, false},
            {10, QStringLiteral("单据查询"),
             open(QStringLiteral("37"), QStringLiteral("DocumentQueryWindow"), modeless, DocumentQueryArgs{1}), true},
            {11, QStringLiteral("单据汇总"), open(QStringLiteral("38"), QStringLiteral("DocumentSummaryWindow"))},
        };
        for (const WarehouseItem &item : WarehouseItems(KindList::AssetWarehouseMenu, own)) {
            if (!item.own) {
                // The code is copied into the handler; the merged list that item refers to is gone
                // once the loop ends.
                addItem(m, p, item.kind.caption, [this, code = item.kind.code] { OpenKindEntryWindow(code, this); });
                continue;
            }
            // Separators belong to the own items, so they move with them. A kind sorted to the
            // same position lands after the item's closing separator.
            if (item.own->separatorBefore)
                m->addSeparator();
            addItem(m, p, item.own->caption, item.own->handler, item.own->visible);
            if (item.own->separatorAfter)
                m->addSeparator();
        }
    }
    // 数据管理
    {
        const QString p = QStringLiteral("数据管理");
        QMenu *m = topMenu(p);
        addItem(m, p, QStringLiteral("数据备份"), [] { CallRoutine(QString::fromUtf8(routines::RequestDatabaseBackup)); });
        addItem(m, p, QStringLiteral("数据恢复"), open(QString(), QStringLiteral("BackupListWindow"), modal));
        m->addSeparator();
        addItem(m, p, QStringLiteral("压缩数据库"), [] { CallRoutine(QString::fromUtf8(routines::ShrinkDatabase)); });
        addItem(m, p, QStringLiteral("数据初始化"), [] { CallRoutine(QString::fromUtf8(routines::RunDataInitModule)); });
    }
    // 报表中心
    {
        const QString p = QStringLiteral("报表中心");
        QMenu *m = topMenu(p);
        addItem(m, p, QStringLiteral("报表模板设计器"), open(QString(), QStringLiteral("ReportDesignerWindow")));
        m->addSeparator();
        // The number picks the card size: 1 for large, 2 for small, here and in the two items that
        // print the cards of all assets.
        addItem(m, p, QStringLiteral("打印选中的资产卡片(大)"), [this] { m_list->PrintSelectedAssetCards(1); });
        addItem(m, p, QStringLiteral("打印选中的资产卡片(小)"), [this] { m_list->PrintSelectedAssetCards(2); });
        addItem(m, p, QStringLiteral("表格导出到Excel文件"), [this] { exportAssetList(false); });
        addItem(m, p, QStringLiteral("只导选中到Excel文件"), [this] { exportAssetList(true); });
        m->addSeparator();
        addItem(m, p, QStringLiteral("打印全部资产档案卡(大)"), [this] { m_list->PrintAllAssetCards(1); });
        addItem(m, p, QStringLiteral("打印全部资产档案卡(小)"), [this] { m_list->PrintAllAssetCards(2); });
    }
    // 辅助工具
    {
        const QString p = QStringLiteral("辅助工具");
        QMenu *m = topMenu(p);
        addItem(m, p, QStringLiteral("计算器"), [] { StartCalculator(); });
        addItem(m, p, QStringLiteral("记事本"), [] { StartTextEditor(); });
        addItem(m, p, QStringLiteral("屏幕锁"), [] { LockScreen(); });
    }
    // 帮助
    {
        const QString p = QStringLiteral("帮助");
        QMenu *m = topMenu(p);
        addItem(m, p, QStringLiteral("用户指南"), {});
        addItem(m, p, QStringLiteral("官方网站"), [] { CallRoutine(QString::fromUtf8(routines::OpenHomePage)); });
        m->addSeparator();
        addItem(m, p, QStringLiteral("关于软件"), {});
    }
    // 测试菜单: built, never put on the menu bar, no shortcuts.
    {
        const QString p = QStringLiteral("测试菜单");
        // The window is the parent, so the menu is deleted with it and MenuItem finds its items,
        // although nothing puts it on the bar.
        m_testMenu = new QMenu(p, this);
        m_testMenu->setObjectName(p);
        addItem(m_testMenu, p, QStringLiteral("存储过程"), open(QString(), QStringLiteral("StockProcedureTestWindow")));
        addItem(m_testMenu, p, QStringLiteral("仓库软件"), open(QString(), QStringLiteral("WarehouseMainWindow")));
        addItem(m_testMenu, p, QStringLiteral("分组测试"), [this] { m_list->GroupAssetList(); });
        addItem(m_testMenu, p, QStringLiteral("通用接口"), {});
    }
}

// Exports the asset list, or just its selected rows, under the title 固定资产表. Without a list grid
// nothing happens.
void AssetMainWindow::exportAssetList(bool selectedOnly)
{
    if (grid::FlexGrid *list = m_list->ListGrid())
        ExportGridReport(*list, QStringLiteral("固定资产表"), QString(), selectedOnly, false);
}

// ---- toolbars --------------------------------------------------------------

void AssetMainWindow::buildToolbars()
{
    auto makeBar = [this](const QString &name) {
        QToolBar *bar = addToolBar(name);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(24, 24));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setStyleSheet(kToolbarStyle);
        return bar;
    };
    auto addButton = [](QToolBar *bar, const QString &caption) {
        QAction *a = bar->addAction(assetpictures::CaptionIcon(caption), caption);
        a->setObjectName(bar->objectName() + QLatin1Char('/') + caption);
        return a;
    };

    // 工具条1: the asset actions; the asset list acts on them by caption.
    m_toolbar1 = makeBar(QStringLiteral("工具条1"));
    // The order fixes the index m_list receives: 帮助 is 0, 增加 1, 修改 6, 维修 7, 折旧 11 and 退出 14.
    // Inserting a button shifts those after it, and RunAssetToolbarCommand has to be checked for
    // that.
    const QStringList groups1[] = {
        {QStringLiteral("帮助")},
        {QStringLiteral("增加"), QStringLiteral("复制"), QStringLiteral("清理"), QStringLiteral("删除"),
         QStringLiteral("拆分"), QStringLiteral("修改")},
        {QStringLiteral("维修"), QStringLiteral("调拨"), QStringLiteral("借出"), QStringLiteral("归还")},
        {QStringLiteral("折旧"), QStringLiteral("查找"), QStringLiteral("打印")},
        {QStringLiteral("退出")},
    };
    for (const QStringList &group : groups1) {
        m_toolbar1->addSeparator();
        for (const QString &caption : group) {
            QAction *a = addButton(m_toolbar1, caption);
            connect(a, &QAction::triggered, this, [this, a] { RunAssetToolbar(a); });
        }
    }

    addToolBarBreak();

    // 工具条2: the warehouse functions, the kinds' entry buttons among them.
    m_toolbar2 = makeBar(QStringLiteral("工具条2"));
    // The buttons act by their captions (RunWarehouseToolbarCommand).
    const std::pair<int, const char *> ownButtons[] = {{6, "操作方式"},  {7, "查看库存"},  {9, "物品导购"},
                                                       {10, "物品信息"}, {11, "单据查询"}, {12, "单据汇总"}};
    // The handlers stay empty because a click goes through RunWarehouseToolbarCommand. The
    // positions are those of the toolbar and differ from the menu's: 物品信息 is 10 here and 1 there.
    std::vector<OwnItem> own;
    for (const auto &[position, caption] : ownButtons)
        own.push_back({position, QString::fromUtf8(caption), {}});
    for (const WarehouseItem &item : WarehouseItems(KindList::AssetWarehouseToolbar, own)) {
        QAction *a = addButton(m_toolbar2, item.own ? item.own->caption : item.kind.caption);
        // The caption is read at the click, so a button whose text is changed later also acts by
        // the new text.
        connect(a, &QAction::triggered, this, [this, a] { RunWarehouseToolbarCommand(a->text()); });
    }
}

// Turns the button into its index among the buttons of 工具条1 and passes it on with the caption. An
// action that is not on that toolbar, or null, gives -1 and is ignored.
void AssetMainWindow::RunAssetToolbar(QAction *button)
{
    const int index = ToolbarButtons(m_toolbar1).indexOf(button);
    if (index >= 0)
        m_list->RunAssetToolbarCommand(index, button->text());
}

// Finds the command for a caption, first among the document kinds and then among the window's own
// buttons. If a kind has the same caption as an own button, the kind wins. 查看库存 passes true to
// OpenStockStatusWindow here, while the menu item passes false.
void AssetMainWindow::RunWarehouseToolbarCommand(const QString &caption)
{
    for (const KindListItem &kind : KindsOnList(KindList::AssetWarehouseToolbar))
        if (caption == kind.caption) {
            OpenKindEntryWindow(kind.code, this);
            return;
        }
    if (caption == QStringLiteral("物品信息"))
        OpenFeatureWindow(QStringLiteral("27"), QStringLiteral("GoodsWindow"), ui::OpenMode::Modeless, this);
    else if (caption == QStringLiteral("查看库存"))
        OpenStockStatusWindow(true, this);
    else if (caption == QStringLiteral("单据查询"))
        OpenFeatureWindow(QStringLiteral("37"), QStringLiteral("DocumentQueryWindow"), ui::OpenMode::Modeless, this,
                          DocumentQueryArgs{1});
    else if (caption == QStringLiteral("单据汇总"))
        OpenFeatureWindow(QStringLiteral("38"), QStringLiteral("DocumentSummaryWindow"), ui::OpenMode::Modeless, this);
    else if (caption == QStringLiteral("操作方式"))
        OpenFeatureWindow(QString(), QStringLiteral("BaseDataWindow"), ui::OpenMode::Modeless, this,
                          basedata::BaseDataArgs{1});
    // 物品导购 and anything else: nothing.
}

// ---- client area -----------------------------------------------------------

void AssetMainWindow::buildClientArea()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("AssetClientArea"));
    client->setAttribute(Qt::WA_StyledBackground);
    client->setStyleSheet(kClientStyle);
    setCentralWidget(client);
    // The layout hangs on the resizing of the client area rather than of the window, so it also
    // follows when toolbars or the status bar take or give up room.
    client->installEventFilter(this);

    // 选择夹1 with the filter tree.
    m_filterTab = new QTabWidget(client);
    m_filterTab->setObjectName(QStringLiteral("选择夹1"));
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setIndentation(16);
    auto *treePage = new QWidget;
    treePage->setObjectName(QStringLiteral("选择夹1_资产分类"));
    auto *treeLayout = new QHBoxLayout(treePage);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(m_tree);
    m_filterTab->addTab(treePage, assetpictures::TreeIcons().value(assetpictures::kAssetRootImage),
                        QStringLiteral("资产分类"));
    // Fires for selections made by code as well as by the user, so selecting a node is enough to
    // load its list.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { m_list->LoadAssetList(); });
    // A click on the item already selected loads it again (what other
    // workstations changed meanwhile), at the asset shown.
    m_tree->viewport()->installEventFilter(this);
    // On a press the viewport's filter notes the selected item before the tree handles the click.
    // Going from item A to item B, the note says A, so B is loaded once by the selection change
    // and not again here. Clicking B a second time finds B noted and reloads, passing the number
    // of the asset shown.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item == m_selectedAtPress)
            m_list->LoadAssetList(m_list->GetSelectedAsset().number);
    });

    // 外形框2: the card panel (the card grid lies over it).
    auto *cardPanel = new QFrame(client);
    cardPanel->setObjectName(QStringLiteral("外形框2"));
    // The card panel shares the map with the page boxes, but is no part of a page; the layout
    // places it separately and skips number 2 in its loop.
    m_boxes[2] = cardPanel;
    m_cardBackground = new QLabel(cardPanel);
    m_cardBackground->setObjectName(QStringLiteral("外形框2_背景"));

    // 资产信息夹.
    m_infoTab = new QTabWidget(client);
    m_infoTab->setObjectName(QStringLiteral("资产信息夹"));
    // The height must be set here because LayoutAssetMainWindow reads it back from the control.
    // The width is provisional: 592 less the 12 pixels the layout deducts gives the 580 used for
    // the page contents.
    m_infoTab->resize(592, kInfoOpenHeight);
    buildInfoPages();

    // 日期框1: the in-cell date editor of the accessory page; hidden until used.
    m_dateBox = new QDateEdit(client);
    m_dateBox->setObjectName(QStringLiteral("日期框1"));
    m_dateBox->setCalendarPopup(true);
    m_dateBox->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dateBox->hide();

    // 状态条1: four parts.
    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("状态条1"));
    status->setSizeGripEnabled(true);
    status->setStyleSheet(QStringLiteral(
        "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f5f9, stop:1 #cedcea);"
        " border-top: 1px solid #b8cee2; } QStatusBar::item { border: none; border-left: 1px solid #b8cee2; }"));
    // Shares of the width: of 9 parts the second label gets 3 and the others 2, with at least 120
    // pixels each.
    const int stretch[4] = {2, 3, 2, 2};
    for (int i = 0; i < 4; ++i) {
        m_statusParts[i] = new QLabel(status);
        m_statusParts[i]->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        m_statusParts[i]->setMinimumWidth(120);
        status->addWidget(m_statusParts[i], stretch[i]);
    }
}

// Builds the eight pages from one table. A page holds either a shape box, which m_list later fills
// with a grid, or an icon list, and below it four buttons.
void AssetMainWindow::buildInfoPages()
{
    struct PageSpec {
        const char *caption;
        int box;      // shape box, 0 for a list page
        // Must be one more than a multiple of 4 (1, 5, 9 and so on) and must not overlap another
        // page's four numbers: the layout works out a button's place in its row from the number
        // alone.
        int firstButton;
        // From left to right. The order differs between pages: button 1 is 增加, but button 5 is 删除,
        // so the number does not tell the action.
        const char *buttons[4];
    };
    // In the order of the window layout; the buttons with their captions.
    static const PageSpec pages[] = {
        {"维修管理", 4, 1, {"增加", "删除", "保存", "打印"}},
        {"配件管理", 5, 5, {"删除", "增加", "保存", "打印"}},
        {"文档管理", 0, 25, {"修改", "导出", "删除", "增加"}},
        {"借出还入", 6, 9, {"借出", "归还", "删除", "打印"}},
        {"验收管理", 7, 13, {"增加", "删除", "保存", "打印"}},
        {"转移管理", 8, 17, {"增加", "删除", "保存", "打印"}},
        {"图片信息", 0, 21, {"修改", "导出", "删除", "增加"}},
        {"自定义信息", 12, 29, {"保存", "打印", "删除", "增加"}},
    };
    SkinButtonPainter painter;
    painter.Attach(this);
    for (const PageSpec &spec : pages) {
        const QString caption = QString::fromUtf8(spec.caption);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("资产信息夹_") + caption);
        QWidget *content = nullptr;
        if (spec.box) {
            auto *box = new QFrame(page);
            box->setObjectName(QStringLiteral("外形框%1").arg(spec.box));
            m_boxes[spec.box] = box;
            content = box;
        } else {
            auto *list = new QListWidget(page);
            // The caption decides which of the two lists this is. If 图片信息 is renamed in the table
            // but not here, both lists end up as document lists and m_pictureList is not set.
            const bool pictures = caption == QStringLiteral("图片信息");
            list->setObjectName(pictures ? QStringLiteral("超级列表框_图片信息") : QStringLiteral("超级列表框_文档信息"));
            list->setViewMode(QListView::IconMode);
            list->setResizeMode(QListView::Adjust);
            list->setMovement(QListView::Static);
            list->setIconSize(pictures ? QSize(100, 100) : QSize(32, 32));
            (pictures ? m_pictureList : m_documentList) = list;
            content = list;
        }
        // Sets the position for good; the layout later changes the width with resize and leaves
        // the top left at the inset.
        content->setGeometry(kBoxInset, kBoxInset, 580, kBoxHeight);
        for (int i = 0; i < 4; ++i) {
            auto *button = new SkinButton(page);
            // For 配件管理 with first number 5, the buttons become 5 删除, 6 增加, 7 保存 and 8 打印, named
            // 超级按钮5 to 超级按钮8.
            const int number = spec.firstButton + i;
            button->setObjectName(QStringLiteral("超级按钮%1").arg(number));
            button->setText(QString::fromUtf8(spec.buttons[i]));
            button->resize(kPageButtonWidth, kPageButtonHeight);
            painter.PaintButton(button, button->text());
            m_pageButtons[number] = button;
        }
        // Pages appear in table order, so a tab index is neither a box number nor derived from the
        // button numbers.
        m_infoTab->addTab(page, caption);
    }
}

// ---- layout ----------------------------------------------------------------

bool AssetMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        LayoutAssetMainWindow();
    // The client area's filter is installed before the tree is created, hence the test of m_tree
    // first.
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        QTreeWidgetItem *current = m_tree->currentItem();
        // The current item need not be selected. If it is not, null is noted, and the click counts
        // as a new selection instead of a repeated one.
        m_selectedAtPress = current && current->isSelected() ? current : nullptr;
    }
    // Nothing is swallowed: the controls still get the resize and the mouse press after the filter
    // has looked at them.
    return QMainWindow::eventFilter(watched, event);
}

// Places the panels from the size of the client area. At 1024 by 600 the content is 594 high, the
// card panel starts at 1024 - 193 - 2 = 829 and the middle is 829 - 3 - 221 = 605 wide. With pages
// 192 high these start at 3 + 594 - 192 = 405, and the list gets 594 - 192 - 3 = 399 above them.
void AssetMainWindow::LayoutAssetMainWindow()
{
    QWidget *client = centralWidget();
    // A resize can arrive while the window is still being built; without the page tabs there is
    // nothing to place yet.
    if (!client || !m_infoTab)
        return;
    const int W = client->width();
    const int H = client->height();
    // Cut off at 0 here and for the widths below, so a very small area gives empty rectangles
    // instead of negative sizes.
    const int contentHeight = qMax(0, H - 2 * kMargin);

    // The date editor lies over a grid cell, and that cell may move with the new layout.
    m_dateBox->hide();

    // The card panel at the right edge.
    QFrame *cardPanel = m_boxes[2];
    const int cardLeft = W - kCardWidth - kRightMargin;
    cardPanel->setGeometry(cardLeft, kMargin, kCardWidth, contentHeight);
    m_cardBackground->setGeometry(0, 0, kCardWidth, contentHeight);
    m_cardBackground->setPixmap(assetpictures::CardPanelBackground(QSize(kCardWidth, contentHeight)));

    // The pages below the list, between the tree and the card panel.
    const int middleWidth = qMax(0, cardLeft - kGap - kListLeft);
    // Taken from the control, not from kInfoOpenHeight, so a height set by SetAssetInfoHeight
    // survives later resizing.
    const int infoHeight = m_infoTab->height();
    m_infoTab->setGeometry(kListLeft, kMargin + contentHeight - infoHeight, middleWidth, infoHeight);

    if (grid::FlexGrid *list = m_list->ListGrid())
        PlaceGrid(list, client, QRect(kListLeft, kMargin, middleWidth, qMax(0, contentHeight - infoHeight - kGap)));
    if (grid::FlexGrid *card = m_list->CardGrid())
        PlaceGrid(card, client, cardPanel->geometry());

    // The pages' contents follow the width of the pages.
    const int contentWidth = qMax(0, middleWidth - 12);
    for (const auto &[number, box] : m_boxes) {
        if (number == 2)
            continue;
        box->resize(contentWidth, kBoxHeight);
        // The page grids are created on the first show; until then the call gives null and just
        // the box is sized. Position 0, 0 is relative to the box.
        if (grid::FlexGrid *g = m_list->ShapeBoxGrid(number))
            g->Move(0, 0, box->width(), box->height());
    }
    // The two icon lists are not in m_boxes, so the loop above does not reach them.
    m_pictureList->resize(contentWidth, kBoxHeight);
    m_documentList->resize(contentWidth, kBoxHeight);
    // The page buttons under the box, at its right end.
    for (const auto &[number, button] : m_pageButtons) {
        // Button 7 belongs to the row starting at 7 - 6 % 4 = 5 and has 3 - 2 = 1 button to its
        // right. With a content width of 593 it goes to 4 + 593 - 2 * 64 - 6 = 463; button 8 goes
        // to 533 and ends at 597, flush with the box.
        const int first = number - (number - 1) % 4;
        const int fromRight = 3 - (number - first);
        button->move(kBoxInset + contentWidth - (fromRight + 1) * kPageButtonWidth - fromRight * 6,
                     kBoxInset + kBoxHeight + 3);
    }

    // The tree fills 选择夹1.
    m_filterTab->setGeometry(kTreeLeft, kMargin, kTreeWidth, contentHeight);
}

// Changes the height of the information pages. The bottom edge stays where it is and the list
// above takes or gives up the difference: at a content height of 594, going from 192 to 30 lets
// the list grow from 399 to 561. An unchanged height costs no new layout.
void AssetMainWindow::SetAssetInfoHeight(int height)
{
    if (m_infoTab->height() == height)
        return;
    // The height has to be set before the layout runs, because the layout reads it from the
    // control.
    m_infoTab->resize(m_infoTab->width(), height);
    LayoutAssetMainWindow();
}

// ---- first show ------------------------------------------------------------

void AssetMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again; the flag keeps the set-up to the
    // first one.
    if (!m_initialised)
        InitAssetMainWindow();
}

// Does the part of the set-up that waits for the first show: page grids, tree, notifications and
// status texts. A second call returns at once.
void AssetMainWindow::InitAssetMainWindow()
{
    if (m_initialised)
        return;
    // Set before the work starts, so a show event or call that arrives during the set-up does not
    // begin it again.
    m_initialised = true;
    // The size matches the 100 by 100 icon size given to the picture list in buildInfoPages;
    // change both together.
    m_pictureImages.Create(m_pictureList, 100, 100);
    m_list->CreateShapeBox5Grid();
    m_list->CreateShapeBox6Grid();
    m_list->CreateShapeBox7Grid();
    m_list->CreateShapeBox8Grid();
    m_list->CreateShapeBox12Grid();
    FillFilterTree();
    // Base data changed in another window shows in the tree at once; the
    // list keeps showing what it showed.
    OnBaseDataChanged(this, [this](const QString &table) {
        // These are the tables the queries in FillFilterTree take their nodes from. A new group in
        // the tree needs its table here as well, or changes to it will not show until the tree is
        // next filled.
        static const QStringList listed = {QStringLiteral("商品信息"), QStringLiteral("资产来源"),
                                           QStringLiteral("公司信息"), QStringLiteral("部门信息"),
                                           QStringLiteral("使用情况"), QStringLiteral("仓库信息"),
                                           QStringLiteral("员工信息")};
        if (listed.contains(table))
            RefillTreeKeepingView(m_tree, [this] { FillFilterTree(); });
        // New view rights: the list shows what the user may see now, at the
        // item it showed.
        if (table == QStringLiteral("资产查看权限"))
            m_list->LoadAssetListAtRememberedNode();
    });
    CallRoutine(QString::fromUtf8(routines::StartHomePanelTimer));
    SetStatusTexts();
    // Needed once more: the page grids did not exist when the constructor laid out the window, and
    // this gives them the size of their boxes.
    LayoutAssetMainWindow();
}

// Rebuilds the filter tree: a root and six groups, each filled from its own query. Queries on
// tables without a parent column supply '0' AS 上级, so that each result has the columns 编号, 上级 and
// 名称.
void AssetMainWindow::FillFilterTree()
{
    const QList<QIcon> icons = assetpictures::TreeIcons();
    // Deletes the items, so pointers to tree items kept from before must not be used afterwards.
    // m_selectedAtPress is just compared here, not followed.
    m_tree->clear();
    // The root every group hangs under.
    m_tree->addTopLevelItem(NewTreeItem(QStringLiteral("固定资产"), assetpictures::kAssetRootImage, 0, icons));

    // Used twice in the query for 使用人员, which puts no quotes of its own around it; the value must
    // stay in its quoted form.
    const QString user = db::SqlQuote(登录信息.员工.编号);
    FillTreeFromQuery(QStringLiteral("资产类别"), m_tree,
                      QStringLiteral("select 编号,上级,名称 from 商品信息 where 级别=0 order by ID"), 10000, 23, 8, 10,
                      icons);
    FillTreeFromQuery(QStringLiteral("资产来源"), m_tree,
                      QStringLiteral("select 编号,'0' AS 上级,名称 from 资产来源 order by ID"), 20000, 3, 16, 16, icons);
    // Joins companies and departments into one hierarchy: companies get the parent '0',
    // departments bring their own. UNION ALL matches columns by position, so both halves must list
    // 编号, 名称 and 上级 in the same order.
    FillTreeFromQuery(QStringLiteral("公司部门"), m_tree,
                      QStringLiteral("select 编号,名称,'0' AS 上级 FROM 公司信息 UNION ALL SELECT 编号, 名称, 上级 FROM "
                                     "部门信息 ORDER BY 上级"),
                      30000, 19, 9, 10, icons);
    FillTreeFromQuery(QStringLiteral("使用情况"), m_tree,
                      QStringLiteral("select 编号,'0' AS 上级,名称 from 使用情况 order by ID"), 40000, 22, 10, 10, icons);
    FillTreeFromQuery(QStringLiteral("存放地点"), m_tree,
                      QStringLiteral("select 编号,'0' AS 上级,名称 from 仓库信息 order by ID"), 50000, 7, 10, 10, icons);
    // Shows an employee if the user has a row in 资产查看权限 for the employee's 上级 or 店面编号. With a
    // single row for department D1, the group holds those whose 上级 or 店面编号 is D1; a user without
    // rows gets no employees.
    FillTreeFromQuery(QStringLiteral("使用人员"), m_tree,
                      QStringLiteral("select 编号,'0' AS 上级,名称 from 员工信息 WHERE EXISTS (SELECT  部门编号  FROM "
                                     "资产查看权限 WHERE 部门编号 = 员工信息.上级 AND 员工编号 = ")
                          + user
                          + QStringLiteral(")  or EXISTS (SELECT  部门编号  FROM 资产查看权限 WHERE 部门编号 = "
                                           "员工信息.店面编号 AND 员工编号 = ")
                          + user + QStringLiteral(") order by ID"),
                      60000, 2, 21, 21, icons);
}

// Fills parts 0, 2 and 3 and leaves part 1 alone. The date is the one at the time of the call and
// does not move on by itself at midnight.
void AssetMainWindow::SetStatusTexts()
{
    m_statusParts[0]->setText(QStringLiteral("单位:") + 登录信息.公司.名称);
    m_statusParts[2]->setText(QStringLiteral("操作员:") + 登录信息.员工.名称);
    m_statusParts[3]->setText(QStringLiteral("当前日期:") + FormatDateTime(QStringLiteral("yyyy-MM-dd")));
}

// ---- closing ---------------------------------------------------------------

bool AssetMainWindow::ConfirmExitAssetSystem()
{
    if (ui::MsgBox(QString::fromUtf8(kAssetExitQuestion), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return false;
    // Must be set before EndProgram: if ending the program closes this window, closeEvent sees the
    // flag and does not ask a second time.
    m_closing = true;
    EndProgram(0);
    return true;
}

void AssetMainWindow::closeEvent(QCloseEvent *event)
{
    // Once the program is ending the window just goes.
    if (m_closing || ProgramEnded() || ConfirmExitAssetSystem())
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------------------

StockProcedureTestWindow::StockProcedureTestWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("StockProcedureTestWindow"));
    setWindowTitle(QString());
    setFixedSize(380, 250);
    auto *button = new QPushButton(QStringLiteral("测试"), this);
    button->setObjectName(QStringLiteral("按钮1"));
    // Centred across the fixed width: (380 - 100) / 2 = 140.
    button->setGeometry(140, 105, 100, 32);
    connect(button, &QPushButton::clicked, this, [this] { PostTestLine(); });
}

// Calls UpdateStock with fixed texts. Those that read like field names are passed as the words
// themselves; no value is looked up for them.
void StockProcedureTestWindow::PostTestLine()
{
    UpdateStock(QStringLiteral("IN"), QStringLiteral("登录信息.公司.编号"), QStringLiteral("仓库编号"),
             QStringLiteral("某某商品.编号"), QStringLiteral("某某商品.发票号"), QStringLiteral("4"),
             QStringLiteral("0"));
}

// Registers four windows by name. It has to run before these names are opened, and the names must
// match those used in buildMenus.
void RegisterAssetMainWindow()
{
    // The factory ignores the parent it is offered, so the main window is created as a top-level
    // window of its own.
    ui::RegisterWindow(QString::fromUtf8(kAssetMainWindowClass),
                       [](QWidget *) -> QWidget * { return new AssetMainWindow(nullptr); });
    ui::RegisterWindow(QStringLiteral("StockProcedureTestWindow"),
                       [](QWidget *parent) -> QWidget * { return new StockProcedureTestWindow(parent); });
    ui::RegisterWindow(QStringLiteral("ColorSettingsWindow"),
                       [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                           // The arguments carry the grid to work on, as the 视图 menu passes it in
                           // ListGridArgs; VisibleColumnsWindow below takes it in the same way.
                           return new ColorSettingsWindow(args.get<ListGridArgs>(), parent);
                       });
    ui::RegisterWindow(QStringLiteral("VisibleColumnsWindow"),
                       [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                           return new VisibleColumnsWindow(args.get<ListGridArgs>(), parent);
                       });
}
