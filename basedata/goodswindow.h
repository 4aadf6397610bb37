#pragma once
// GoodsWindow ("商品信息管理"): the goods catalogue, browsed and maintained,
// and the window through which every other window picks goods.
//
// Left the category tree 树型框1 (granted categories only), right the goods
// grid over 外形框1 with the search box Edit_搜索 above it, the toolbar
// 工具条1 on top and the status bar 状态条1 below. Browse mode: a double
// click opens the goods or package dialog. Picker mode (the window was made
// for a pick request, see goodspicker.h): a double click hands goods, the
// members of a package, or - when the pick is bound to a warehouse - one
// stock batch of the user's company to the requester.

#include "basedata/goodspicker.h"
#include "components/db/queryworker.h"
#include "components/db/recordset.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace grid {
class FlexGrid;
}

namespace basedata {

class GoodsWindow : public QDialog {
    Q_OBJECT
public:
    // `request`: the pick request the window is made for (its routine and
    // warehouse); null for the browse window.
    explicit GoodsWindow(const PickArgs *request, QWidget *parent = nullptr);
    ~GoodsWindow() override;

    bool isPicker() const { return m_pick.active(); }
    QString warehouse() const { return m_warehouse; }
    // True while the grid lists the stock batches of one goods item.
    bool showsBatches() const { return m_showsBatches; }

    QTreeWidget *categoryTree() const { return m_tree; }
    grid::FlexGrid *goodsGrid() const { return m_grid; }
    QLineEdit *searchBox() const { return m_search; }
    QCheckBox *keepOpenBox() const { return m_keepOpen; }
    QToolBar *toolBar() const { return m_toolBar; }
    // Toolbar button by position: 0 separator, 1 添加分类, 2 修改分类,
    // 3 删除分类, 4 分类授权, 5 separator, 6 添加物品, 7 添加包裹, 8 修改物品,
    // 9 删除物品, 10 separator, 11 隐藏商品, 12 流动明细, 13 separator, 14 退出.
    QAction *toolBarButton(int position) const;
    // The status bar's parts: 0 and 1 (the pick confirmations).
    QString statusText(int part) const;
    void setStatusText(int part, const QString &text);

    // The goods list of the window's mode (all visible goods, or those with
    // stock in the warehouse).
    void LoadGoodsList();
    // Lists the goods whose 简称 holds the search box's text in initials
    // (all goods for an empty box), here and now.
    void SearchGoods();
    // What the pause in the typing (kSearchPauseMs) does: starts the search
    // for the box's text unless the list answers that text already or its
    // search is on its way. The query runs on the search worker, with a
    // connection of its own, and the list is bound when its rows arrive -
    // unless the box's text has changed meanwhile or another list was shown.
    // Without a worker connection the search runs here.
    void StartPendingSearch();
    // Starts a search that waits for the typing to pause at once, and waits
    // until the list of the search on its way is bound (tests, and anything
    // that needs the list now).
    void RunPendingSearch();
    static constexpr int kSearchPauseMs = 250;
    // The worker of the searches: made at the first keystroke (when
    // MainConnection is open), kept until the window goes; Failed() when
    // its connection could not be opened.
    db::QueryWorker *searchWorker() const { return m_searchWorker.get(); }
    // Lists the goods filed directly under a tree item.
    void ListCategoryGoods(QTreeWidgetItem *item);
    // The grid's double click: acts when a data row lies under the mouse
    // and is current.
    void ReturnPickedGoods();
    // Lists the result of a goods query (columns as the goods list) - for
    // the toolbar's own lists.
    void ShowGoodsQuery(const QString &sql);
    // A toolbar click, by the button's caption.
    void RunGoodsToolbarCommand(const QString &caption);

private:
    void buildWindow();
    bool bindList(db::Recordset &records, const QString &sql);
    // Binds rows already read as the goods list.
    void showGoodsRows(db::Recordset &records);
    QString searchQuery(const QString &typed) const;
    QString listQuery() const;
    void prepareSearchWorker();
    void takeSearchResult();
    void showSearchResult(db::QueryResult &result);
    void formatGoodsGrid();
    void shadePackageRow(int row, int col, const QString &value, bool &wantColumn);
    void pickRow(int row);
    bool handOver(const QStringList &texts);
    void afterHandOver(const QString &name);
    QString categoryClause(bool withUncategorised) const;
    QString companyClause() const;

    const PickRequest m_pick;
    const QString m_warehouse;
    bool m_showsBatches = false;

    QToolBar *m_toolBar = nullptr;
    std::vector<QAction *> m_buttons;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    bool m_listsSearch = false; // the list shows the search for m_listedSearch
    QString m_listedSearch;
    std::unique_ptr<db::QueryWorker> m_searchWorker;
    quint64 m_searchTicket = 0; // the search on its way (0: none is wanted)
    QString m_searchText;       // its text and statement
    QString m_searchSql;
    QFrame *m_gridFrame = nullptr;
    grid::FlexGrid *m_grid = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusParts[2] = {nullptr, nullptr};
    QCheckBox *m_keepOpen = nullptr;
    db::Recordset m_goodsList;
    db::Recordset m_batchList;
};

// The toolbar's actions (adding, changing and deleting categories, goods and
// packages, the category grant, the hidden goods, the goods movement) are
// installed here by the toolbar's module. Without one, only "退出" acts: it
// closes the window.
using GoodsToolbarHandler = std::function<void(GoodsWindow &window, const QString &caption)>;
void SetGoodsToolbarHandler(GoodsToolbarHandler handler);

// Makes the goods windows known to the window registry: "GoodsWindow" (the
// browse window, one instance) and "GoodsPickerWindow" (a new picker per
// request). Idempotent.
void RegisterGoodsWindows();

} // namespace basedata
