#pragma once
// FlexGrid: the grid of every list and every document-line table.
//
// One table model (flexgridmodel.h) and one table view. Row 0 is the title
// row (the view's header): TextMatrix(0, c) is the title of column c and
// data rows are 1 .. Rows() - 1. Cells hold texts. Members carry the names
// the windows use; a property is read by Name() and written by Name(value)
// (for column and row properties: Name(index) and Name(index, value)).
//
// Units: widths, heights and positions are in twips, 15 to a pixel; colours
// are Windows colour values 0x00BBGGRR (see components/ui/wincolor.h).
//
// Events are Qt signals; the by-reference arguments (a value to change, a
// flag to set) must be connected directly.
//
// Built for large lists: binding a recordset is one model reset, rows have a
// fixed height, one delegate paints check boxes and colours, a sort is one
// stable sort of the row records, AutoSize measures only the title and a
// bounded sample of texts, and a list-box selection is held as row ranges.
// A bound grid keeps no copy of the recordset's values: cells are read from
// its storage and made into text when painted or asked for.

#include "components/grid/flexgridmodel.h"

#include <QVariant>
#include <QWidget>

class QTableView;

namespace db {
class Recordset;
}

namespace grid {

class FlexTableView;
class FlexHeader;
class FlexDelegate;

enum SelectionModeSetting {
    SelectionFree = 0,
    SelectionByRow = 1,
    SelectionByColumn = 2,
    SelectionListBox = 3,
};

enum EditableSetting {
    EditNone = 0,
    EditKeyboard = 1,
    EditKeyboardMouse = 2,
};

// ExplorerBar: bit 1 sorts on a title click, bit 2 lets titles be dragged
// to move columns, bit 4 shows the sort mark. 5 = sort, 7 = sort and move.
enum ExplorerBarSetting {
    ExplorerNone = 0,
    ExplorerSort = 1,
    ExplorerMove = 2,
    ExplorerSortShow = 5,
    ExplorerSortShowMove = 7,
};

enum SortSetting {
    SortNone = 0,
    SortGenericAscending = 1,  // numbers as numbers, texts by collation
    SortGenericDescending = 2,
    SortNumericAscending = 3,
    SortNumericDescending = 4,
    SortStringNoCaseAscending = 5,
    SortStringNoCaseDescending = 6,
    SortStringAscending = 7,
    SortStringDescending = 8,
    SortUseColSort = 10, // each column by its ColSort setting
};

enum SubtotalSetting {
    SubtotalClear = 1, // removes the node rows
    SubtotalNone = 2,  // node rows without totals
};

enum class CellProperty {
    Text,
    BackColor, // Windows colour value, or a QColor
    ForeColor,
};

class FlexGrid : public QWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Places the grid in a parent window (false on a null parent), in pixels.
    // The last argument is kept for the callers' sake.
    bool Create(QWidget *parent, int left, int top, int width, int height, int reserved = 0);
    bool Move(int left, int top, int width, int height);

    // ---- shape and text
    int Rows() const;
    void Rows(int rows); // including the title row; at least 1
    int Cols() const;
    void Cols(int cols);
    int FixedRows() const { return 1; }
    void FixedRows(int) {}
    int FixedCols() const { return m_fixedCols; }
    void FixedCols(int cols);
    int FrozenCols() const { return m_frozenCols; }
    void FrozenCols(int cols);
    QString TextMatrix(int row, int col) const;
    void TextMatrix(int row, int col, const QString &text);
    double ValueMatrix(int row, int col) const; // the to-number of the text; a ticked box is -1
    QString Text() const; // the current cell
    void Text(const QString &text);
    // "title|title|..." with an optional alignment mark per title ("<" left,
    // "^" centre, ">" right); sets Cols and the titles.
    QString FormatString() const { return m_formatString; }
    void FormatString(const QString &format);
    // Drops the data rows (with their row data, hidden flags and colours);
    // columns and titles stay.
    void Clear();
    // Adds a row with tab-separated cell texts at grid row `index` (-1: at the end).
    void AddItem(const QString &item, int index = -1);
    // Removes a data row; the title row (0) and rows out of range are left alone.
    void RemoveItem(int row);
    // The current data row; 0 = none.
    int Row() const;
    void Row(int row);
    int Col() const;
    void Col(int col);
    QVariant RowData(int row) const;
    void RowData(int row, const QVariant &data);
    bool RowHidden(int row) const;
    void RowHidden(int row, bool hidden);
    int RowHeight(int row) const;
    void RowHeight(int row, int twips);
    int RowHeightMin() const { return m_rowHeightMinTwips; }
    void RowHeightMin(int twips);
    // Positions relative to the grid's cell area, scrolling included.
    int RowPos(int row) const;
    int ColPos(int col) const;

    // ---- columns
    bool ColHidden(int col) const;
    void ColHidden(int col, bool hidden);
    int ColWidth(int col) const;
    void ColWidth(int col, int twips); // -1: the default width
    // The column's own width in twips: ColWidth, except that the last column
    // stretched over the free space (ExtendLastCol) gives the width it has
    // without the stretch. Prints and exports lay columns out by it.
    int NaturalColWidth(int col) const;
    QString ColFormat(int col) const;
    void ColFormat(int col, const QString &format);
    QString ColKey(int col) const;
    void ColKey(int col, const QString &key);
    int ColIndex(const QString &key) const; // -1 when no column has that key
    int ColDataType(int col) const;
    void ColDataType(int col, int type);
    int ColAlignment(int col) const;
    void ColAlignment(int col, int alignment);
    int FixedAlignment(int col) const;
    void FixedAlignment(int col, int alignment);
    // AutoSizeMode 0: fits the widths of columns c1 .. c2 to the title and
    // the longest texts. AutoSizeMode 1: fits the heights of the data rows to
    // the texts of columns c1 .. c2 as WordWrap lays them out, at their
    // widths (every cell is measured: for short lists, such as a card).
    void AutoSize(int c1, int c2 = -1);
    // Widens column `col` to fit the text of data row `row` (never narrows
    // it): the cost of one cell, for a row just added or changed.
    void WidenToFit(int col, int row);
    // WidenToFit for every shown column: a row a window adds after a load
    // shows its texts whole, as the loaded rows do.
    void WidenColumnsToFit(int row);
    int AutoSizeMode() const { return m_autoSizeMode; }
    void AutoSizeMode(int mode) { m_autoSizeMode = mode; }
    // Fit the columns when a recordset is bound.
    bool AutoResize() const { return m_autoResize; }
    void AutoResize(bool on) { m_autoResize = on; }
    bool ExtendLastCol() const { return m_extendLastCol; }
    void ExtendLastCol(bool on);
    // A text wider than its cell goes on over more lines (a word wider than
    // the cell, such as a long number, broken anywhere) instead of ending in
    // "…"; rows get the height for it from AutoSize in AutoSizeMode 1.
    bool WordWrap() const { return m_wordWrap; }
    void WordWrap(bool on);

    // ---- look
    // Cell colours of rows r1..r2 and columns c1..c2 (fore or back colour,
    // or the text); colours belong to the row and move with it.
    QVariant Cell(CellProperty property, int row, int col) const;
    void Cell(CellProperty property, int r1, int c1, int r2, int c2, const QVariant &value);
    qint64 BackColor() const;
    void BackColor(qint64 color);
    qint64 ForeColor() const;
    void ForeColor(qint64 color);
    qint64 BackColorSel() const;
    void BackColorSel(qint64 color);
    qint64 ForeColorSel() const;
    void ForeColorSel(qint64 color);
    qint64 BackColorAlternate() const;
    void BackColorAlternate(qint64 color);
    qint64 BackColorFixed() const;
    void BackColorFixed(qint64 color);
    qint64 ForeColorFixed() const;
    void ForeColorFixed(qint64 color);
    qint64 BackColorBkg() const;
    void BackColorBkg(qint64 color);
    qint64 SheetBorder() const;
    void SheetBorder(qint64 color);
    qint64 GridColor() const;
    void GridColor(qint64 color);
    int GridLines() const { return m_gridLines; }
    void GridLines(int style);
    int GridLinesFixed() const { return m_gridLinesFixed; }
    void GridLinesFixed(int style);
    int Appearance() const { return m_appearance; }
    void Appearance(int value);
    int BorderStyle() const { return m_borderStyle; }
    void BorderStyle(int value);
    bool ScrollTrack() const { return m_scrollTrack; }
    void ScrollTrack(bool on);

    // ---- behaviour
    int SelectionMode() const { return m_selectionMode; }
    void SelectionMode(int mode);
    // List box: the number of selected rows, and the i-th of them in
    // ascending row order. Other modes: the current row when there is one.
    int SelectedRows() const;
    int SelectedRow(int i) const;
    bool IsSelected(int row) const;
    void ShowCell(int row, int col);
    // The first data row in view (0 without rows); set, it scrolls that row
    // to the top as far as the list reaches.
    int TopRow() const;
    void TopRow(int row);
    int Editable() const { return m_editable; }
    void Editable(int setting); // a negative value (the system's "true") means 2
    void Editable(bool on) { Editable(on ? int(EditKeyboardMouse) : int(EditNone)); }
    int ExplorerBar() const { return m_explorerBar; }
    void ExplorerBar(int setting);
    int AllowUserResizing() const { return m_allowUserResizing; }
    void AllowUserResizing(int setting);
    // Sorts the data rows by column Col() (or with SortUseColSort by that
    // column's ColSort).
    void Sort(int setting);
    void SortByColumn(int col, int setting);
    int ColSort(int col) const;
    void ColSort(int col, int setting);
    int SortColumn() const { return m_sortColumn; }
    // The setting of the last sort (SortNone when the rows are unsorted).
    int SortSetting() const { return m_sortColumn >= 0 ? m_sortSetting : int(SortNone); }
    int OutlineBar() const { return m_outlineBar; }
    void OutlineBar(int setting);
    int OutlineCol() const { return m_outlineCol; }
    void OutlineCol(int col);
    // SubtotalClear removes the node rows; any other setting puts one node
    // row before each run of equal texts in column `groupOn`.
    void Subtotal(int setting, int groupOn = -1, int totalOn = -1);
    bool IsSubtotal(int row) const;
    bool IsCollapsed(int row) const;
    void IsCollapsed(int row, bool collapsed);
    int MergeCells() const { return m_mergeCells; }
    void MergeCells(int setting);
    // Shows the recordset's rows (titles and keys = field names, field f in
    // column FixedCols() + f, empty formats, nothing hidden, Row 1 when there
    // are data rows), then AfterDataRefresh. The grid reads the recordset's
    // storage and keeps it while the recordset is opened again or closed;
    // edits stay in the grid and never reach the recordset.
    void DataSource(db::Recordset *recordset);
    void DataSource(db::Recordset &recordset) { DataSource(&recordset); }
    db::Recordset *DataSource() const { return m_source; }
    void DataRefresh();
    void Refresh();
    // The row and column under the last mouse event: row 0 is the title
    // row, -1 none.
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // ---- for the window layer and tests
    // Change counters (see FlexGridModel): titles and columns, and cells and rows.
    quint64 LayoutRevision() const { return m_model->layoutRevision(); }
    quint64 ContentRevision() const { return m_model->contentRevision(); }
    QTableView *view() const;
    QTableView *frozenView() const;
    FlexGridModel *model() const { return m_model; }
    // Edits a cell as a user would: BeforeEdit, the change, AfterEdit.
    // False when the grid or BeforeEdit refused it.
    bool EditCell(int row, int col, const QString &text);
    bool ToggleCheck(int row, int col);

Q_SIGNALS:
    void AfterDataRefresh();
    // Once per cell value of a bound row, when the row is first painted or
    // read; a column whose flag stays false is not passed again in that
    // binding. A changed value becomes the cell's text.
    void FilterData(int row, int col, QString &value, bool &wantColumn);
    void BeforeEdit(int row, int col, bool &cancel);
    void AfterEdit(int row, int col);
    void AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt; x, y
    // in pixels of the grid.
    void BeforeMouseDown(int button, int shift, int x, int y, bool &cancel);
    void Click();
    void DblClick();
    // Before a typed key acts (and so before it starts an edit); 0 swallows it.
    void KeyPress(int &keyAscii);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class FlexTableView;
    friend class FlexHeader;
    friend class FlexDelegate;

    bool validRow(int row) const { return row >= 1 && row < Rows(); }
    bool validCol(int col) const { return col >= 0 && col < Cols(); }
    int frozenCount() const;
    int defaultRowHeight() const;
    int headerHeight() const;
    void applyColumn(int col);
    void applyColumns();
    void applyRowVisibility();
    void applySpans();
    void applyLook();
    void applySelectionMode();
    void updateFrozenView();
    void updateFrozenGeometry();
    void afterReset();
    void bind(bool fireEvents);
    void filterRow(int row);
    void sortRows(int col, int setting);
    std::vector<int> measureColumns(int c1, int c2) const; // widths in pixels
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onSectionClicked(int logical);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onSectionResized(int logical, int oldSize, int newSize);
    int lastVisibleColumn() const;
    void trackMouse(QWidget *source, const QPoint &pos);
    bool mayEdit(const QModelIndex &index, bool keyboard) const;
    bool confirmEdit(const QModelIndex &index);
    void commitEdit(const QModelIndex &index, const QString &text);
    bool outlineHit(QTableView *view, const QPoint &pos) const;
    void invalidateSelection() const { m_selectionValid = false; }
    const std::vector<std::pair<int, int>> &selectedRanges() const;
    void fitRowHeights(int c1, int c2);

    FlexGridModel *m_model = nullptr;
    FlexTableView *m_view = nullptr;
    FlexTableView *m_frozen = nullptr;
    FlexDelegate *m_delegate = nullptr;
    db::Recordset *m_source = nullptr;

    QString m_formatString;
    int m_fixedCols = 0;
    int m_frozenCols = 0;
    int m_rowHeightMin = 0;  // pixels
    int m_rowHeightMinTwips = 0;
    int m_headerHeight = -1; // pixels; -1 = from the font
    int m_autoSizeMode = 0;
    bool m_autoResize = true;
    bool m_extendLastCol = false;
    bool m_wordWrap = false;
    int m_pendingCol = 0;

    QColor m_backColor;
    QColor m_foreColor;
    QColor m_backColorSel;
    QColor m_foreColorSel;
    QColor m_backColorAlternate;
    QColor m_backColorFixed;
    QColor m_foreColorFixed;
    QColor m_backColorBkg;
    QColor m_sheetBorder;
    QColor m_gridColor;
    QColor m_gridColorFixed;
    int m_gridLines = 1;
    int m_gridLinesFixed = 1;
    int m_appearance = 1;
    int m_borderStyle = 1;
    bool m_scrollTrack = false;

    int m_selectionMode = SelectionFree;
    int m_editable = EditNone;
    int m_explorerBar = ExplorerNone;
    int m_allowUserResizing = 0;
    int m_sortColumn = -1;
    int m_sortSetting = SortNone;
    int m_outlineBar = 0;
    int m_outlineCol = 0;
    int m_mergeCells = 0;
    int m_nodeCount = 0;
    int m_subtotalCol = -1;
    QVariant m_titleRowData;

    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_moving = false;
    bool m_resizing = false;
    bool m_destroying = false;
    mutable bool m_selectionValid = false;
    mutable std::vector<std::pair<int, int>> m_selection; // merged [first, last] model rows
};

} // namespace grid
