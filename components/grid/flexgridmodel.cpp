/*
 * Serves a Qt table view from rows that either hold their own texts or point by number into a
 * shared recordset. Reads come together in text(), which may run the row rule first and then picks
 * the row's texts or the recordset value. Writes come together in setText(), where ownRow() first
 * turns a bound row into texts, so the recordset is not written. Because the rule runs inside
 * const reads, a row can change while it is being read, and its source must be looked at after the
 * rule, not before. The flags m_replacing and m_ruling hold back cell change notices.
 */
#include "components/grid/flexgridmodel.h"

#include "components/ui/numberformat.h"

#include <algorithm>
#include <cmath>

namespace grid {

// Codes 0 to 8 fix both directions. AlignGeneral (9) and any code outside that range reach the
// default, where the text itself decides between right and left.
Qt::Alignment AlignmentFlags(int alignment, const QString &text)
{
    switch (alignment) {
    case AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case AlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case AlignCenterCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case AlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default:
        return (ui::IsNumberText(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

FlexGridModel::FlexGridModel(QObject *parent) : QAbstractTableModel(parent) {}

FlexGridModel::~FlexGridModel() = default;

int FlexGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FlexGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Sends no notice and recounts the bound rows from the records, so the rows must already be in
// place when this is called. A null source leaves the count at 0, and a negative first column is
// taken as 0.
void FlexGridModel::setSource(std::shared_ptr<const db::RecordsetData> data, int firstColumn)
{
    m_source = std::move(data);
    m_sourceFirstColumn = qMax(0, firstColumn);
    m_boundRows = 0;
    if (m_source) {
        for (const RowRecord &r : m_rows)
            m_boundRows += r.source >= 0 ? 1 : 0;
    }
}

QString FlexGridModel::sourceText(const RowRecord &record, int column) const
{
    // With a first column of 1, column 3 reads field 2, while column 0 gives field -1 and reads as
    // empty. The record must be a bound one, since its source is used as the row number unchecked.
    const int field = column - m_sourceFirstColumn;
    if (!m_source || field < 0 || field >= m_source->columnCount())
        return QString();
    return db::FieldValue(m_source->cell(record.source, field)).ToText();
}

void FlexGridModel::applyRowRule(int row) const
{
    // The rule is the grid's; it may colour the row or change its texts,
    // which are this model's to keep.
    auto *self = const_cast<FlexGridModel *>(this);
    // Marked before the rule is called, so that reads and writes the rule makes on this same row
    // do not start it again. Without a rule the row is only marked.
    self->m_rows[size_t(row)].ruled = true;
    if (!m_rowRule)
        return;
    // Rules can nest: a rule for row 5 that reads a row still unruled runs the rule for that row
    // too. Restoring the earlier value, rather than setting false, keeps notices off until the
    // outermost rule ends.
    const bool was = m_ruling;
    m_ruling = true;
    m_rowRule(row);
    m_ruling = was;
}

// Does nothing for a row that is out of range or already has its own texts, so setText() can call
// it before each write.
void FlexGridModel::ownRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].source < 0)
        return;
    if (!m_rows[size_t(row)].ruled)
        applyRowRule(row);
    RowRecord &record = m_rows[size_t(row)];
    // A rule that wrote a text came back here through setText() with the row already marked as
    // ruled. That inner call copied the texts and lowered the count, so going on would overwrite
    // the rule's text and count the row twice.
    if (record.source < 0)
        return; // the rule did it
    record.cells.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c)
        record.cells[c] = sourceText(record, int(c));
    // Cleared only after the loop, because sourceText() needs the row number for each cell it
    // copies.
    record.source = -1;
    --m_boundRows;
}

void FlexGridModel::ruleBeforeReading(int row, int column) const
{
    // A row with its own texts has no rule to wait for, and a ruled one has had its turn. This
    // also ends the recursion when the rule reads its own row.
    const RowRecord &record = m_rows[size_t(row)];
    if (record.source < 0 || record.ruled)
        return;
    const int field = column - m_sourceFirstColumn;
    // With a rule set, only a column whose field is flagged in m_ruleFields triggers it here;
    // other columns are read with the row still unruled. data() does not make this distinction and
    // runs the rule for any role.
    if (!m_rowRule || (field >= 0 && size_t(field) < m_ruleFields.size() && m_ruleFields[size_t(field)]))
        applyRowRule(row);
}

QString FlexGridModel::text(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_columns.size()))
        return QString();
    ruleBeforeReading(row, column);
    // Looked up after the rule, which may have just given the row its own texts; the source test
    // below must see that.
    const RowRecord &record = m_rows[size_t(row)];
    if (record.source >= 0)
        return sourceText(record, column);
    const auto &cells = record.cells;
    return size_t(column) < cells.size() ? cells[size_t(column)] : QString();
}

// Gives the recordset's value itself rather than a text, or null when the row has its own texts or
// the column shows no field. The pointer leads into the shared storage, so it must not be kept
// beyond the life of that storage.
const QVariant *FlexGridModel::storedValue(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    ruleBeforeReading(row, column);
    const RowRecord &record = m_rows[size_t(row)];
    const int field = column - m_sourceFirstColumn;
    if (record.source < 0 || !m_source || field < 0 || field >= m_source->columnCount())
        return nullptr;
    return &m_source->cell(record.source, field);
}

void FlexGridModel::setText(int row, int column, const QString &text)
{
    // Counted before the range check, so even a write that is ignored makes callers drop what they
    // derived from the content.
    ++m_contentRevision;
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_columns.size()))
        return;
    ownRow(row);
    auto &cells = m_rows[size_t(row)].cells;
    if (cells.size() < m_columns.size())
        cells.resize(m_columns.size());
    cells[size_t(column)] = text;
    if (!quiet()) {
        const QModelIndex i = index(row, column);
        Q_EMIT dataChanged(i, i);
    }
}

QString FlexGridModel::displayText(int row, int column) const
{
    // Only the column is checked here, because it indexes m_columns below; text() deals with a bad
    // row by returning an empty text.
    if (column < 0 || column >= int(m_columns.size()))
        return QString();
    return ui::FormatNumber(text(row, column), m_columns[size_t(column)].format);
}

// Any finite number except zero counts as ticked, so "-1" and "2" are true and "0" is false. Text
// that is no number is true only if it reads "true" in any case, with spaces around it ignored;
// "yes" is false.
bool FlexGridModel::isChecked(int row, int column) const
{
    const QString t = text(row, column).trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        return std::isfinite(v) && v != 0.0;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QVariant FlexGridModel::data(const QModelIndex &index, int role) const
{
    // Called before the index is checked, so the observer also sees reads with an invalid index.
    if (m_observer)
        m_observer(index, role);
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (row >= int(m_rows.size()) || column >= int(m_columns.size()))
        return QVariant();
    // The row rule may colour the row: it runs before any of its roles is read.
    if (m_rows[size_t(row)].source >= 0 && !m_rows[size_t(row)].ruled)
        applyRowRule(row);
    const RowRecord &record = m_rows[size_t(row)];
    const ColumnInfo &info = m_columns[size_t(column)];
    // A node row shows its text even in a boolean column. Elsewhere in such a column the display
    // text is withheld, so the view draws the check box without "-1" or "0" beside it.
    const bool check = info.dataType == DataBoolean && !record.node;
    switch (role) {
    case Qt::DisplayRole:
        if (check)
            return QVariant();
        return displayText(row, column);
    case Qt::EditRole:
        return text(row, column);
    case Qt::CheckStateRole:
        if (!check)
            return QVariant();
        return isChecked(row, column) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (check)
            return int(Qt::AlignCenter);
        return int(AlignmentFlags(info.alignment, text(row, column)));
    case Qt::BackgroundRole:
        // The colour list may be shorter than the columns, since adding columns does not lengthen
        // it. A cell beyond its end, or one with an invalid colour, returns nothing and the view
        // uses its own default.
        if (record.colors && size_t(column) < record.colors->size()) {
            const QColor &c = (*record.colors)[size_t(column)].back;
            if (c.isValid())
                return c;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (record.colors && size_t(column) < record.colors->size()) {
            const QColor &c = (*record.colors)[size_t(column)].fore;
            if (c.isValid())
                return c;
        }
        return QVariant();
    case NodeRole:
        return record.node;
    case CollapsedRole:
        return record.collapsed;
    default:
        return QVariant();
    }
}

bool FlexGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_columns.size()))
        return false;
    if (role == Qt::EditRole || role == Qt::DisplayRole) {
        setText(index.row(), index.column(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        // Only a full tick stores "-1"; a partly checked state stores "0". isChecked() reads both
        // back correctly, as -1 is not zero.
        const bool on = value.toInt() == Qt::Checked;
        setText(index.row(), index.column(), on ? QStringLiteral("-1") : QStringLiteral("0"));
        return true;
    }
    return false;
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Model row 0 is numbered 1, which matches the grid's own row numbers.
        if (role == Qt::DisplayRole)
            return section + 1;
        return QVariant();
    }
    if (section < 0 || section >= int(m_columns.size()))
        return QVariant();
    const ColumnInfo &info = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return info.title;
    case Qt::TextAlignmentRole:
        return int(AlignmentFlags(info.fixedAlignment, info.title));
    default:
        return QVariant();
    }
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int column = index.column();
    // Fixed columns, node rows and boolean columns get no text editor. ItemIsUserCheckable is not
    // set either, so Qt's stock delegate will not toggle a check box; a tick has to be sent
    // through setData() with CheckStateRole.
    if (m_editable && column >= m_fixedCols && column < int(m_columns.size())
        && index.row() < int(m_rows.size()) && !m_rows[size_t(index.row())].node
        && m_columns[size_t(column)].dataType != DataBoolean)
        f |= Qt::ItemIsEditable;
    return f;
}

void FlexGridModel::setColumnCount(int count)
{
    ++m_layoutRevision;
    ++m_contentRevision;
    count = qMax(0, count);
    const int old = int(m_columns.size());
    if (count == old)
        return;
    if (count > old) {
        beginInsertColumns(QModelIndex(), old, count - 1);
        m_columns.resize(size_t(count));
        for (RowRecord &r : m_rows) {
            // Bound rows are passed over because they hold no texts; a new column reads its field
            // from the recordset if there is one.
            if (r.source < 0)
                r.cells.resize(size_t(count));
        }
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), count, old - 1);
        m_columns.resize(size_t(count));
        for (RowRecord &r : m_rows) {
            // Cutting loses the texts of rows that own them, and growing again brings back empty
            // cells. Bound rows read the recordset again instead.
            if (r.cells.size() > size_t(count))
                r.cells.resize(size_t(count));
            if (r.colors && r.colors->size() > size_t(count))
                r.colors->resize(size_t(count));
        }
        endRemoveColumns();
    }
}

void FlexGridModel::setRowCount(int count)
{
    ++m_contentRevision;
    count = qMax(0, count);
    const int old = int(m_rows.size());
    if (count == old)
        return;
    if (count > old) {
        beginInsertRows(QModelIndex(), old, count - 1);
        // Grown geometrically: rows added one at a time must not copy every
        // row each time.
        if (size_t(count) > m_rows.capacity())
            m_rows.reserve(std::max(size_t(count), 2 * m_rows.capacity()));
        for (int i = old; i < count; ++i) {
            RowRecord r;
            r.cells.resize(m_columns.size());
            m_rows.push_back(std::move(r));
        }
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count, old - 1);
        // Bound rows must be taken off the count while their records still exist, before the erase
        // below.
        for (int i = count; i < old; ++i)
            m_boundRows -= m_rows[size_t(i)].source >= 0 ? 1 : 0;
        m_rows.erase(m_rows.begin() + count, m_rows.end());
        endRemoveRows();
    }
}

void FlexGridModel::insertRecord(int row, RowRecord record)
{
    ++m_contentRevision;
    // A row below 0 inserts at the top, and one past the end appends.
    row = qBound(0, row, int(m_rows.size()));
    if (record.source < 0)
        record.cells.resize(m_columns.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(record));
    endInsertRows();
}

void FlexGridModel::removeRecord(int row)
{
    ++m_contentRevision;
    if (row < 0 || row >= int(m_rows.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_boundRows -= m_rows[size_t(row)].source >= 0 ? 1 : 0;
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

// Must be paired with endReplace(). In between, quiet() is true, so the writes that fill the rows
// send no cell notices and the views reload once at the end.
void FlexGridModel::beginReplace()
{
    ++m_layoutRevision;
    ++m_contentRevision;
    beginResetModel();
    m_replacing = true;
}

void FlexGridModel::endReplace()
{
    // Cleared before the reset ends, so that changes made by whoever answers the reset signal are
    // announced again.
    m_replacing = false;
    endResetModel();
}

// Also lets go of the recordset, which is freed if nobody else shares it. The columns stay, so the
// layout revision is left alone.
void FlexGridModel::clearRows()
{
    ++m_contentRevision;
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_source.reset();
    m_boundRows = 0;
    endResetModel();
}

// The list must name each row from 0 to n - 1 exactly once, as records are moved out of their old
// places; only its length is checked.
void FlexGridModel::reorder(const std::vector<int> &newOrder)
{
    ++m_contentRevision;
    const int n = int(m_rows.size());
    if (int(newOrder.size()) != n)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> position(static_cast<size_t>(n));
    // Turns the order round, from old row to new. For {2, 0, 1} the positions become {1, 2, 0}:
    // old row 2 is now row 0, and an index on it must move there.
    for (int i = 0; i < n; ++i)
        position[size_t(newOrder[size_t(i)])] = i;
    std::vector<RowRecord> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(std::move(m_rows[size_t(newOrder[size_t(i)])]));
    m_rows.swap(rows);

    // Qt does not move persistent indexes by itself in a layout change. They are remapped between
    // the two signals, since views restore their selection and current cell on the second.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from) {
        if (i.row() >= 0 && i.row() < n)
            to.append(index(position[size_t(i.row())], i.column()));
        else
            to.append(QModelIndex());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FlexGridModel::notifyRowChanged(int row)
{
    if (quiet() || row < 0 || row >= int(m_rows.size()) || m_columns.empty())
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void FlexGridModel::notifyRangeChanged(int row1, int column1, int row2, int column2)
{
    if (quiet() || m_rows.empty() || m_columns.empty())
        return;
    // Corners may come in any order and reach outside the grid. With 10 rows, rows 12 and 3 become
    // 9 and 3, and the notice covers 3 to 9.
    row1 = qBound(0, row1, int(m_rows.size()) - 1);
    row2 = qBound(0, row2, int(m_rows.size()) - 1);
    column1 = qBound(0, column1, int(m_columns.size()) - 1);
    column2 = qBound(0, column2, int(m_columns.size()) - 1);
    Q_EMIT dataChanged(index(qMin(row1, row2), qMin(column1, column2)),
                       index(qMax(row1, row2), qMax(column1, column2)));
}

void FlexGridModel::notifyHeaderChanged(int first, int last)
{
    ++m_layoutRevision;
    // Tests m_replacing rather than quiet(), so a title changed by a running row rule is still
    // announced, while cell notices stay held back.
    if (m_replacing || m_columns.empty())
        return;
    Q_EMIT headerDataChanged(Qt::Horizontal, qMax(0, first), qMin(last, int(m_columns.size()) - 1));
}

void FlexGridModel::notifyColumnsChanged(int first, int last)
{
    if (m_replacing)
        return;
    notifyHeaderChanged(first, last);
    if (!m_rows.empty())
        notifyRangeChanged(0, first, int(m_rows.size()) - 1, last);
}

void FlexGridModel::notifyAllChanged()
{
    if (m_columns.empty())
        return;
    notifyColumnsChanged(0, int(m_columns.size()) - 1);
}

} // namespace grid
