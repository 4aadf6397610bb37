#pragma once
// AssetMainWindow "固定资产管理系统": the main window of the fixed-asset
// system. This is its shell: the menu bar, the two toolbars, the filter
// tree 树型框1 in 选择夹1, the card panel 外形框2, the pages of 资产信息夹
// with their shape boxes, lists and buttons, the hidden date box 日期框1 and
// the status bar 状态条1. It creates and owns its asset list
// (assets::AssetListView), which makes the list, the card and the grids in
// the shape boxes and acts on the asset menus and 工具条1.
//
// objectNames: every control by its name ("树型框1", "外形框5",
// "超级按钮21"), menu items by their caption path ("资产管理/清理日志"),
// toolbar buttons as "工具条2/物品入库".

#include "widgets/imagelist.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class SkinButton;

namespace assets {
class AssetListView;
}

// The window's class name in the window registry.
inline constexpr const char *kAssetMainWindowClass = "AssetMainWindow";
inline constexpr const char *kAssetMainCaption = "固定资产管理系统";
inline constexpr const char *kAssetExitQuestion = "即将退出固定资产管理系统,是否允许该操作继续执行?";

class AssetMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit AssetMainWindow(QWidget *parent = nullptr);
    ~AssetMainWindow() override;

    // The asset list the window created.
    assets::AssetListView &List() const { return *m_list; }

    // ---- controls
    QTabWidget *FilterTab() const { return m_filterTab; }     // 选择夹1
    QTreeWidget *FilterTree() const { return m_tree; }        // 树型框1
    QTabWidget *AssetInfoTab() const { return m_infoTab; }    // 资产信息夹
    QFrame *ShapeBox(int number) const;                       // 外形框2, 4, 5, 6, 7, 8, 12
    QListWidget *PictureList() const { return m_pictureList; }   // 超级列表框_图片信息
    QListWidget *DocumentList() const { return m_documentList; } // 超级列表框_文档信息
    QDateEdit *DateBox() const { return m_dateBox; }          // 日期框1
    SkinButton *PageButton(int number) const;                 // 超级按钮1 .. 超级按钮32
    QToolBar *Toolbar1() const { return m_toolbar1; }
    QToolBar *Toolbar2() const { return m_toolbar2; }
    QList<QAction *> ToolbarButtons(QToolBar *toolbar) const; // buttons only, in order
    QLabel *StatusPart(int part) const;                       // 状态条1, parts 0 .. 3
    QMenu *TestMenu() const { return m_testMenu; }            // 测试菜单 (never on the menu bar)
    // A menu item by its caption path, e.g. "资产管理/清理日志"; null when none.
    QAction *MenuItem(const QString &path) const;
    ImageListBuilder &PictureImageList() { return m_pictureImages; }
    // The client area the layout works in (below the toolbars, above the
    // status bar).
    QWidget *ClientArea() const { return centralWidget(); }

    // ---- routines
    // Runs once when the window is first shown (also callable directly):
    // the picture list's image list, the page grids, the filter tree, the
    // home panel timer and the status bar texts.
    void InitAssetMainWindow();
    // Fills 树型框1: the root "固定资产" and its six groups.
    void FillFilterTree();
    void SetStatusTexts();
    // Places the tree, the list, the card panel and the pages by the client
    // area; the asset list calls it after it changed the height of
    // 资产信息夹 (49 folded, 192 open).
    void LayoutAssetMainWindow();
    // 资产信息夹 to `height` and the layout again when it changed.
    void SetAssetInfoHeight(int height);
    // "即将退出固定资产管理系统,是否允许该操作继续执行?" Yes ends the program
    // with 0 (no log line) and gives true; No keeps the window.
    bool ConfirmExitAssetSystem();
    // A click on a button of 工具条2, by its caption.
    void RunWarehouseToolbarCommand(const QString &caption);
    // A click on a button of 工具条1: handed to the asset list.
    void RunAssetToolbar(QAction *button);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildClientArea();
    void buildInfoPages();
    QAction *addItem(QMenu *menu, const QString &path, const QString &caption,
                     std::function<void()> handler, bool visible = true);
    void exportAssetList(bool selectedOnly);

    std::unique_ptr<assets::AssetListView> m_list;
    QMenu *m_testMenu = nullptr;
    QToolBar *m_toolbar1 = nullptr;
    QToolBar *m_toolbar2 = nullptr;
    QTabWidget *m_filterTab = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_selectedAtPress = nullptr; // the tree's selected item when the mouse went down
    QTabWidget *m_infoTab = nullptr;
    QListWidget *m_pictureList = nullptr;
    QListWidget *m_documentList = nullptr;
    QDateEdit *m_dateBox = nullptr;
    QLabel *m_cardBackground = nullptr;
    std::map<int, QFrame *> m_boxes;
    std::map<int, SkinButton *> m_pageButtons;
    QLabel *m_statusParts[4] = {};
    ImageListBuilder m_pictureImages;
    bool m_initialised = false;
    bool m_closing = false;
};

// The test window of the hidden menu 测试菜单 › 存储过程: one button that
// posts placeholder keys through the stock model's UpdateStock.
class StockProcedureTestWindow : public QWidget {
    Q_OBJECT
public:
    explicit StockProcedureTestWindow(QWidget *parent = nullptr);
    void PostTestLine(); // 按钮1
};

// Registers "AssetMainWindow" (one instance), "StockProcedureTestWindow",
// "ColorSettingsWindow" and "VisibleColumnsWindow" with the window registry.
void RegisterAssetMainWindow();
