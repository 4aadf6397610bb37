#pragma once
// The bare Qt baseline of the list windows: the same statement read with a
// plain QSqlQuery loop into a table model of QVariants, shown in a
// QTableView and painted once. No layer of the project takes part but the
// translation of the statement, done before the timing.

#include "bench/benchsupport.h"
#include "components/db/connection.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <vector>

namespace bench {

class BareTableModel : public QAbstractTableModel {
public:
    // Replaces the rows with those of `sql` (already in the backend's dialect).
    void load(db::Connection &c, const QString &sql)
    {
        beginResetModel();
        m_cells.clear();
        m_titles.clear();
        BareQueryKept(c, sql, 0, m_cells, &m_titles);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || m_titles.isEmpty() ? 0 : int(m_cells.size() / size_t(m_titles.size()));
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return m_cells[size_t(index.row()) * size_t(m_titles.size()) + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < m_titles.size())
            return m_titles.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_titles;
    std::vector<QVariant> m_cells;
};

// A table view over a bare model, shown at a window's size.
struct BareTable {
    BareTableModel model;
    QTableView view;
    BareTable()
    {
        view.setModel(&model);
        view.resize(900, 600);
    }
    // Reads the statement and paints the view once.
    void show(db::Connection &c, const QString &sql)
    {
        model.load(c, sql);
        view.show();
        view.grab();
    }
};

// Opening a list: a new view over the statement, up to its first paint.
inline void BareTableOpen(db::Connection &c, const QString &sql)
{
    BareTable table;
    table.show(c, sql);
}

// The baselines as timed runs over a statement of the program, translated
// once beforehand: opening a list (a new view), and listing again in a view
// kept between the runs.
inline std::function<void()> BareOpenRun(db::Connection &c, const QString &sql)
{
    return [&c, native = c.Translate(sql)] { BareTableOpen(c, native); };
}

inline std::function<void()> BareRelistRun(BareTable &table, db::Connection &c, const QString &sql)
{
    return [&table, &c, native = c.Translate(sql)] { table.show(c, native); };
}

} // namespace bench
