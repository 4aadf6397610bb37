#pragma once
// BaseDataWindow ("基础资料"): the small base lists (in/out methods, asset
// sources, usage states, warehouses, units, positions, native places,
// education levels) with add, rename and delete, and the read-only trees of
// the goods categories and of the companies and departments.
//
// Left the navigation 分组栏目 (in the frame 外形框2) with the ten items of
// the kind table (basedatakinds.h); right the tab control 选择夹1: page 0
// "软件设置" (an introduction), page 1 "部门&资产类别设置" (tree 树型框1,
// caption line 标签14), page 2 "基础数据" (caption line Label_基础提示, the
// check-box grid over 外形框_表格, Button_增加 / Button_修改 / Button_删除 /
// Button_帮助).
//
// The same window is the company/department picker: a window made for a
// pick request (OpenCompanyDepartmentPicker) shows item 4 and hands the
// activated tree node to the requester; the browse window never picks.

#include "basedata/basedatakinds.h"
#include "basedata/pickerwindow.h"
#include "components/db/recordset.h"
#include "widgets/picker.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class ItemListView;
class QFrame;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SkinButton;

namespace grid {
class FlexGrid;
}

namespace basedata {

// Registry names: the one browse window, and a picker window per request.
QString BaseDataWindowClass();          // "BaseDataWindow"
QString CompanyDepartmentPickerClass(); // "CompanyDepartmentPickerWindow"

class BaseDataWindow : public QDialog {
    Q_OBJECT
public:
    // `request`: the pick request the window is made for (its routine, and
    // mode 1 = the node with its descendants, 2 = the node alone); null
    // for the browse window. The browse window starts on `args.startItem`.
    explicit BaseDataWindow(const PickArgs *request, const BaseDataArgs &args = BaseDataArgs(),
                            QWidget *parent = nullptr);
    ~BaseDataWindow() override;

    bool isPicker() const { return m_pick.active(); }
    int pickerMode() const { return m_pickerMode; }

    ItemListView *navigation() const { return m_navigation; }
    QTabWidget *pages() const { return m_pages; }
    QTreeWidget *tree() const { return m_tree; }
    grid::FlexGrid *listGrid() const { return m_grid; }
    QLabel *listCaption() const { return m_listCaption; }
    QLabel *treeCaption() const { return m_treeCaption; }
    // The kind shown last (null before the first choice or on page 0).
    const BaseDataKind *currentKind() const { return m_kind; }

    // A left click on the navigation at (x, y) (pixels of 分组栏目).
    void ShowBaseDataList(int x, int y);
    // Selects item 1 .. 10 as if the user clicked it.
    void ShowItem(int item);

    // The three list buttons.
    void AddBaseDataItem();
    void EditBaseDataItem();
    void DeleteBaseDataItems();
    // Deletes the ticked rows of the shown list (after the question); true
    // when rows were deleted or none was ticked and nothing failed.
    bool DeleteCheckedRows();

    // The tree's activated node (double click or Enter).
    void PickCompanyDepartment(QTreeWidgetItem *item);

    // ---- for the list dialogs
    // Whether a grid row of the in/out methods is a preset (预置 = 1).
    bool isPresetRow(int row) const;
    // The grid row the modify dialog works on (the current row, 0 = none).
    int currentRow() const;
    // Appends a new list row (tick cell empty): 编号, 名称 and, for the
    // in/out methods, the 入库 flag.
    void appendListRow(const QString &code, const QString &name, bool inbound = false);
    // The name / 入库 flag of a row, and writing them back after a rename.
    QString rowName(int row) const;
    bool rowInbound(int row) const;
    void setRowName(int row, const QString &name);
    void setRowInbound(int row, bool inbound);
    // Reloads the shown list from the database (after a failed delete).
    void reloadList();

private:
    bool showsList() const;
    void buildWindow();
    void skinButtons();
    void showKind(const BaseDataKind *kind);
    void loadTree(BaseTree tree);
    void resetRow();
    void hideHelperColumns();
    void limitEdit(int row, int col, bool &cancel);
    void guardPreset(int row, int col);
    int presetColumn() const;
    QStringList descendantValues(QTreeWidgetItem *item) const;

    const PickRequest m_pick;
    const int m_pickerMode = 0;
    const BaseDataKind *m_kind = nullptr;

    QFrame *m_navFrame = nullptr;
    ItemListView *m_navigation = nullptr;
    QTabWidget *m_pages = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_treeCaption = nullptr;
    QLabel *m_listCaption = nullptr;
    QFrame *m_gridFrame = nullptr;
    grid::FlexGrid *m_grid = nullptr;
    QList<SkinButton *> m_pictureButtons;
    SkinButton *m_addButton = nullptr;
    SkinButton *m_editButton = nullptr;
    SkinButton *m_deleteButton = nullptr;
    SkinButton *m_helpButton = nullptr;
    bool m_skinned = false;
    db::Recordset m_list;
};

// Opens a company/department picker for `opener`: a new BaseDataWindow on
// 使用部门, modeless and owned by the opener. The activated node goes to
// the callback as (ids, name): ids the node's value, in mode 1 followed by
// "|" and the value of each descendant in tree order; mode 2 the node
// alone. The root is refused ("请选择公司或部门！"). Returns the picker while
// it is open.
QPointer<QWidget> OpenCompanyDepartmentPicker(QWidget *opener, int mode, PickerCallback callback);

// Makes "BaseDataWindow", "CompanyDepartmentPickerWindow" and the named list
// dialogs known to the window registry. Idempotent.
void RegisterBaseDataListWindows();

} // namespace basedata
