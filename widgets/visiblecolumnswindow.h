#pragma once
// VisibleColumnsWindow "设定可视列" (视图 › 设置可视列 of AssetMainWindow):
// ticks for the columns of the list it is opened with (the asset list,
// ListGridArgs); 确定 shows and hides them and, with 保存设置 ticked, keeps
// the visible ones in Config/Visible/Col of "config.dat" as "[$title]"
// tokens.

#include "widgets/gridsetup.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QFrame;

namespace grid {
class FlexGrid;
}

class VisibleColumnsWindow : public QDialog {
    Q_OBJECT
public:
    explicit VisibleColumnsWindow(const ListGridArgs &args = ListGridArgs(), QWidget *parent = nullptr);
    ~VisibleColumnsWindow() override;

    grid::FlexGrid &ColumnGrid() { return *m_grid; } // over 外形框1
    QCheckBox *SaveSetting() const { return m_save; } // Chk_保存设置

    // Created: one row per column 1 .. Cols-1 of the list except the one
    // titled "状态": ticked when the column shows, its title, and the
    // column's index as the row's data. No list: no rows.
    void LoadVisibleColumns();
    // 按钮1: shows the ticked columns and hides the others; with 保存设置
    // ticked writes the visible text; closes the window.
    void SaveVisibleColumns();
    // The text the ticks give: "[$" + title + "]" per ticked row, in order.
    QString VisibleText() const;

private:
    QPointer<grid::FlexGrid> m_list;
    QFrame *m_box = nullptr;
    QCheckBox *m_save = nullptr;
    std::unique_ptr<grid::FlexGrid> m_grid;
};
