#pragma once
// The table model behind FlexGrid.
//
// Rows are kept as records (cell texts, row data, hidden flag, colours), one
// record per data row; grid row r is model row r - 1 (grid row 0 is the
// title row, shown by the horizontal header). Cells are texts: what a
// window writes is what it reads back; column formats only change what is
// shown (DisplayRole), never the stored text (EditRole).
//
// A row bound to a recordset keeps no texts: it names its row in the
// recordset's storage, and a cell's text is made from the stored value when
// it is painted or read. The first read of a bound row runs the row rule
// (the grid's FilterData) once; a rule or an edit that changes a text turns
// the row into one with texts of its own.

#include "components/db/recordset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace grid {

// Column data types, numbered as the system's variant types.
enum DataType {
    DataEmpty = 0,
    DataShort = 2,
    DataLong = 3,
    DataSingle = 4,
    DataDouble = 5,
    DataCurrency = 6,
    DataDate = 7,
    DataString = 8,
    DataBoolean = 11, // shown as a check box; texts "-1" (ticked) / "0"
};

// Column and fixed-cell alignments.
enum Alignment {
    AlignLeftTop = 0,
    AlignLeftCenter = 1,
    AlignLeftBottom = 2,
    AlignCenterTop = 3,
    AlignCenterCenter = 4,
    AlignCenterBottom = 5,
    AlignRightTop = 6,
    AlignRightCenter = 7,
    AlignRightBottom = 8,
    AlignGeneral = 9, // numbers right, texts left, centred vertically
};

struct ColumnInfo {
    QString title;
    QString key;
    QString format;
    int dataType = DataEmpty;
    int alignment = AlignGeneral;
    int fixedAlignment = AlignGeneral;
    bool hidden = false;
    int width = -1; // pixels; -1 = the default width
    int sort = 0;
};

struct CellColors {
    QColor back;
    QColor fore;
};

struct RowRecord {
    std::vector<QString> cells; // the texts; empty for a bound row
    std::unique_ptr<QVariant> data; // RowData; null when never set
    int source = -1;        // a bound row: its row in the bound storage
    bool hidden = false;
    bool node = false;      // an outline node row
    bool collapsed = false; // node rows only
    bool ruled = false;     // a bound row: the row rule has run
    std::unique_ptr<std::vector<CellColors>> colors; // per cell; null when none set
};

class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        NodeRole = Qt::UserRole + 1, // bool: an outline node row
        CollapsedRole,               // bool: a collapsed node row
    };

    explicit FlexGridModel(QObject *parent = nullptr);
    ~FlexGridModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Records and columns, for the grid.
    std::vector<RowRecord> &records() { return m_rows; }
    const std::vector<RowRecord> &records() const { return m_rows; }
    std::vector<ColumnInfo> &columns() { return m_columns; }
    const std::vector<ColumnInfo> &columns() const { return m_columns; }

    void setEditable(bool editable) { m_editable = editable; }
    void setFixedCols(int count) { m_fixedCols = count; }
    int fixedCols() const { return m_fixedCols; }

    // Cell access by model row; out of range reads "" and writes nothing.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    QString displayText(int row, int column) const;
    bool isChecked(int row, int column) const;

    // ---- binding
    // The storage bound rows read from; field f shows in column
    // firstColumn + f. The caller has put the rows in (RowRecord::source).
    void setSource(std::shared_ptr<const db::RecordsetData> data, int firstColumn);
    const db::RecordsetData *source() const { return m_source.get(); }
    int sourceFirstColumn() const { return m_sourceFirstColumn; }
    // Rows that still read the storage.
    int boundRowCount() const { return m_boundRows; }
    // Runs once for each bound row, at its first read (rows are model rows).
    // While it runs the model sends no change notices: the row is about to
    // be painted or read anyway.
    void setRowRule(std::function<void(int row)> rule) { m_rowRule = std::move(rule); }
    // Gives a bound row texts of its own (rule run first).
    void ownRow(int row);
    // Runs the row rule of a bound row that has not had it yet.
    void ruleRow(int row) const
    {
        if (row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].source >= 0 && !m_rows[size_t(row)].ruled)
            applyRowRule(row);
    }

    void setColumnCount(int count);
    void setRowCount(int count);
    void insertRecord(int row, RowRecord record);
    void removeRecord(int row);
    // Replaces every row in one reset.
    void beginReplace();
    void endReplace();
    bool replacing() const { return m_replacing; }
    void clearRows();

    // Reorders the rows: newOrder[i] is the old row that becomes row i.
    // Persistent indexes (current cell, selection) follow their rows.
    void reorder(const std::vector<int> &newOrder);

    void notifyRowChanged(int row);
    void notifyRangeChanged(int row1, int column1, int row2, int column2);
    void notifyHeaderChanged(int first, int last);
    void notifyColumnsChanged(int first, int last);
    void notifyAllChanged();

    // Counters that change whenever the columns or titles change (layout) and
    // whenever a cell, a row or the order of rows changes (content), so that
    // callers can keep what they derived from the grid until it changes.
    quint64 layoutRevision() const { return m_layoutRevision; }
    quint64 contentRevision() const { return m_contentRevision; }

    // Looks every read of data() up: a hook for measuring what a paint asks.
    void setReadObserver(std::function<void(const QModelIndex &, int)> observer)
    {
        m_observer = std::move(observer);
    }

private:
    void applyRowRule(int row) const;
    QString sourceText(const RowRecord &record, int column) const;
    bool quiet() const { return m_replacing || m_ruling; }

    std::vector<RowRecord> m_rows;
    std::shared_ptr<const db::RecordsetData> m_source;
    int m_sourceFirstColumn = 0;
    int m_boundRows = 0;
    std::function<void(int row)> m_rowRule;
    mutable bool m_ruling = false;
    quint64 m_layoutRevision = 0;
    quint64 m_contentRevision = 0;
    std::vector<ColumnInfo> m_columns;
    bool m_editable = false;
    bool m_replacing = false;
    int m_fixedCols = 0;
    std::function<void(const QModelIndex &, int)> m_observer;
};

// Alignment flags for an alignment code and a text ("general" looks at
// whether the text is a number).
Qt::Alignment AlignmentFlags(int alignment, const QString &text);

} // namespace grid
