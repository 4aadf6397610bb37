#pragma once
// PartnerWindow ("合作伙伴资料"): the suppliers and customers that stock
// documents name (供应商信息, 级别 1), filed in categories (级别 0).
//
// Left the category tree 树型框1 (root "所有伙伴"), right the partner list
// over 外形框1, the toolbar 工具条1 on top (添加分类, 修改分类, 删除分类,
// 添加, 修改, 删除, 打印, 进货记录, 销售记录, 退出). A double click on a
// partner opens PartnerEditWindow; in a window made for a pick request
// (OpenPartnerPicker) it hands the partner to the requester instead:
// four texts, 编号, 名称, "" and "", and the window closes.

#include "basedata/pickerwindow.h"
#include "components/db/recordset.h"
#include "widgets/picker.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QAction;
class QFrame;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace grid {
class FlexGrid;
}

namespace basedata {

QString PartnerWindowClass();       // "PartnerWindow" (browse, one window)
QString PartnerPickerWindowClass(); // "PartnerPickerWindow" (one per request)
QString PartnerEditWindowClass();   // "PartnerEditWindow"

// Opens a partner picker for `opener` (modeless, its child). The callback
// gets 编号, 名称, "", "" of the partner double-clicked.
QPointer<QWidget> OpenPartnerPicker(QWidget *opener, PickerCallback callback);

class PartnerWindow : public QDialog {
    Q_OBJECT
public:
    // `request`: the pick request the window is made for; null for the
    // browse window.
    explicit PartnerWindow(const PickArgs *request, QWidget *parent = nullptr);
    ~PartnerWindow() override;

    bool isPicker() const { return m_pick.active(); }
    QTreeWidget *categoryTree() const { return m_tree; }
    grid::FlexGrid *partnerGrid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *toolBarButton(const QString &caption) const;

    void LoadPartnerCategoryTree();
    // Lists every partner.
    void LoadPartnerList();
    // Lists the partners filed directly in a category (every partner for the
    // root).
    void ListCategoryPartners(QTreeWidgetItem *item);
    // The list's double click (a data row under the mouse and current).
    void OpenOrPickPartner();
    void RunPartnerToolbarCommand(const QString &caption);

    void AddCategory();
    void ModifyCategory();
    void DeleteCategory();
    void DeletePartner();

private:
    void buildWindow();
    void bindList(const QString &sql);
    void hideNumberColumn();
    void openEditor(bool withCurrentRow);
    void showDealings(int kind);
    QTreeWidgetItem *selectedCategory() const;

    const PickRequest m_pick;
    QToolBar *m_toolBar = nullptr;
    QTreeWidget *m_tree = nullptr;
    QFrame *m_gridFrame = nullptr;
    grid::FlexGrid *m_grid = nullptr;
    db::Recordset m_list;
};

// The dealings with a partner (kind 0 purchases, 1 sales): opens the date
// dialog "GoodsMovementQueryWindow" modally under the caption "进货日期";
// its range then (after control has returned to the event loop) opens
// "PartnerDealingsWindow" modally with the partner, the kind and the range.
void OpenPartnerDealings(const QString &编号, const QString &名称, int kind, QWidget *parent = nullptr);

// Makes the partner windows known to the window registry. Idempotent.
void RegisterPartnerWindows();

} // namespace basedata
