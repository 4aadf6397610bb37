#pragma once
// The two editable grids of an asset: its accessories (附属设备) and its
// custom items (自定数据 merged with 全局定义). Each row carries its
// AssetRowState in the row data; SaveAssetAccessories / SaveAssetCustomData
// (assetrecord.h) write the rows by that mark. The asset edit window holds
// one of each; the main window's pages reuse them.

#include "components/ui/numberfield.h"
#include "widgets/picker.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QDate;
class QDateEdit;
class QWidget;

namespace db {
class Recordset;
}
namespace grid {
class FlexGrid;
}

namespace assets {

// What both grids share: creation over a placeholder, loading from a query,
// the columns that may be edited and the marks of edited rows.
class AssetEditGrid {
public:
    AssetEditGrid();
    virtual ~AssetEditGrid();
    AssetEditGrid(const AssetEditGrid &) = delete;
    AssetEditGrid &operator=(const AssetEditGrid &) = delete;

    // Creates the grid in `parent` over `placeholder` (SetUpGrid, last
    // column extended, editable by keyboard and mouse).
    void Create(QWidget *parent, QWidget *placeholder, const QString &objectName);
    grid::FlexGrid *Grid() const;
    // Loads the rows of the asset (every row unchanged). False when the query
    // failed (the message was shown).
    bool Load(const QString &asset);
    // Whether the grid was loaded since the last Clear.
    bool Loaded() const { return m_loaded; }
    // Drops the data rows (and the loaded flag).
    void Clear();
    // Whether any data row carries a mark.
    bool HasChanges() const;
    // Sets every mark back to unchanged (after a save of the rows).
    void ResetMarks();

protected:
    virtual QString Query(const QString &asset) const = 0;
    virtual QStringList HiddenTitles() const = 0;
    virtual QStringList EditableTitles() const = 0;
    // The columns that take typed numbers (grid::FlexGrid::NumberColumn).
    virtual std::vector<ui::NumberCell> NumberColumns() const { return {}; }
    // AfterEdit: the row's new mark.
    virtual void MarkEdited(int row) = 0;
    // AfterEdit, first: whether the typed text stays (a refused one is
    // answered and `before`, the cell's text when the edit began, is back).
    virtual bool KeepEdit(int row, int col, const QString &before);
    // The first free row appended at the end: cells and mark.
    int AppendRow(const QStringList &cells, int state);

    QPointer<grid::FlexGrid> m_grid;
    std::vector<QMetaObject::Connection> m_connections; // undone before the grid lets go of the recordset
    std::unique_ptr<db::Recordset> m_recordset;
    bool m_loaded = false;
    QString m_textBeforeEdit;
};

// The accessory grid: 编号, 物品编号 (hidden), 名称, 规格, 单位, 单价, 数量,
// 入帐日期, 过保日期, 备注; the price, quantity, dates and remark may be
// edited; 单价 and 数量 keep only what the document lines' cells keep
// (grid::KeepTypedNumberCell); the date cells also take a date from the box
// 日期框1 laid over the cell.
class AccessoryGrid : public AssetEditGrid {
public:
    ~AccessoryGrid() override;
    // The date box `dateBox` (owned by the window) serves the date cells.
    void SetDateBox(QDateEdit *dateBox);
    // The goods picker's nine texts of one line: a new row with a new FSZC
    // number, marked added. False (after ShowNumberFailure) when no number
    // could be drawn.
    bool AddPicked(const QStringList &texts);
    // Asks "将删除选中的配件,是否继续?" and hides the current row, marked
    // deleted. Nothing without a current row.
    void DeleteCurrent();
    // The date box over the current cell when it is a date cell.
    bool ShowDatePicker();
    // The date picked in the box: written into the current cell when it
    // differs (a loaded row becomes modified); the box is hidden.
    void TakePickedDate(const QDate &date);
    void HideDatePicker();

protected:
    QString Query(const QString &asset) const override;
    QStringList HiddenTitles() const override;
    QStringList EditableTitles() const override;
    std::vector<ui::NumberCell> NumberColumns() const override;
    void MarkEdited(int row) override;
    bool KeepEdit(int row, int col, const QString &before) override;

private:
    bool isDateColumn(int col) const;
    QPointer<QDateEdit> m_dateBox;
};

// The custom-item grid: 项目编号 (hidden), 项目名称, 项目内容 (editable),
// 重复编号 (hidden: 1 or 2 for rows from the database, empty for rows added
// here).
class CustomItemGrid : public AssetEditGrid {
public:
    // A confirmed new item (项目编号, 项目名称, 项目内容): appended, marked added.
    void AddItem(const QStringList &texts);
    // Asks "将删除选中项,是否继续?"; a row from the database is hidden and
    // marked deleted, a row added here removed. Nothing without a current row.
    void DeleteCurrent();

protected:
    QString Query(const QString &asset) const override;
    QStringList HiddenTitles() const override;
    QStringList EditableTitles() const override;
    void MarkEdited(int row) override;
};

// What the custom item dialog ("AssetCustomItemWindow") is opened with: the
// routine called with (项目编号, 项目名称, 项目内容) of each confirmed item.
struct CustomItemArgs {
    PickerCallback receiver;
};
inline constexpr const char *kAssetCustomItemWindow = "AssetCustomItemWindow";

} // namespace assets
