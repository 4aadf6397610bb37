#pragma once
// A static, client-side recordset: every row is read when it is opened, so
// the record count is known and moving never touches the database again.

#include "components/base/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace db {

class Connection;

// One field value as the callers read it. NULL reads as "" or 0.
class FieldValue {
public:
    FieldValue() = default;
    explicit FieldValue(QVariant v) : m_value(std::move(v)) {}
    bool IsNull() const { return m_value.isNull() || !m_value.isValid(); }
    QString ToText() const { return TextOf(m_value); }
    // What ToText() gives for a value, read where it lies.
    static QString TextOf(const QVariant &value);
    double ToNumber() const;
    // The stored quantity, price or amount exactly (PostgreSQL's numeric
    // text digit by digit, SQLite's REAL as the nearest ten-thousandth);
    // NULL and texts that are no number read as 0.
    base::Decimal ToDecimal() const;
    // A value read the same way, but nothing for NULL and for a value that
    // is no number (a text such as "abc", a flag).
    static std::optional<base::Decimal> DecimalOf(const QVariant &value);
    int ToInt() const;
    const QVariant &Value() const { return m_value; }

private:
    QVariant m_value;
};

// How long a text reads, for choosing which cells a list measures when it
// sizes its columns: one per character, two for the wide scripts (Chinese
// and the like take about twice the width of Latin characters).
int TextWeight(const QString &text);

// Rows with the heaviest values that a recordset keeps per column.
constexpr int kHeaviestKept = 300;

// The rows of an opened recordset: column names, which columns are
// boolean and which numbers, and the values row by row. Shared, never changed once read: a
// grid bound to a recordset reads the same storage, and keeps it while the
// recordset is opened again or closed (so the grid's rows stay as they were
// bound, without a copy).
struct RecordsetData {
    QStringList columns;
    std::vector<bool> booleanColumns;
    std::vector<bool> numberColumns;
    // Row-major. A QList grows by moving its values' bytes (a QVariant may
    // be moved so), where a std::vector would move them one by one each time
    // it grows: a read of unknown length costs no copying.
    QList<QVariant> cells;
    qsizetype rowCount = 0;
    // Per column, the rows whose values weigh most (weight, row), at most
    // kHeaviestKept and in no order: weighed while the rows are read, when
    // each value has just been made, so that a grid sizing its columns need
    // not walk the rows again. Boolean columns keep none.
    std::vector<std::vector<std::pair<int, int>>> heaviest;

    int columnCount() const { return int(columns.size()); }
    // The value at (row, column); NULL outside the rows and columns.
    const QVariant &cell(qsizetype row, int column) const;
};

// An opened recordset may be handed to another thread (moved or copied):
// its rows are never changed once read and are shared with atomic counts.
// Its active connection stays with the thread that opened it; set another
// (or none) before handing it over.
class Recordset {
public:
    Recordset() = default;

    void ActiveConnection(Connection *connection) { m_connection = connection; }
    Connection *ActiveConnection() const { return m_connection; }

    // Runs the query and reads all its rows. When the recordset is already
    // open it is closed first. Cursor type, lock type and options are kept for
    // the callers' sake; every recordset is static and client-side.
    //
    // A recordset opened again reads into the value array of its earlier
    // rows once nobody holds those any more (a grid lets them go when it is
    // bound again): a list read again and again into one window grows no
    // new array each time. Close() lets that array go too.
    bool Open(const QString &source, Connection *connection = nullptr, int cursorType = 3,
              int lockType = 3, int options = 1);
    void Close();
    int State() const { return m_open ? 1 : 0; }

    bool Bof() const;
    bool Eof() const;
    int RecordCount() const { return m_open ? int(m_rowCount) : -1; }
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    void Move(int absoluteRow); // 0-based row index
    int AbsolutePosition() const { return int(m_row); }

    // Field of the current row by column name (any case) or by index; an
    // unknown name or a position outside the rows reads as NULL.
    FieldValue Fields(const QString &name) const;
    FieldValue Fields(int index) const;
    FieldValue Item(const QString &name) const { return Fields(name); }
    FieldValue Item(int index) const { return Fields(index); }

    int FieldCount() const;
    // A select item written without a name ("SELECT CAST(0 AS bit), ...")
    // has the empty name on every backend, as the server gives it.
    QString FieldName(int index) const;
    // True for a boolean column: a backend boolean or a select item
    // "CAST(x AS bit)" (which SQLite hands back as an integer -1/0). Its
    // values read as booleans: ToText "-1"/"0", Value() a bool.
    bool FieldIsBoolean(int index) const;
    // True for a column of a number type (INTEGER, NUMERIC, REAL and the
    // like, as the backend declares it; not a boolean).
    bool FieldIsNumber(int index) const;
    int FieldIndex(const QString &name) const; // -1 when unknown

    // Direct access for grids bound to a recordset.
    const QVariant &Cell(int row, int column) const;
    // The storage of the rows (null while closed).
    std::shared_ptr<const RecordsetData> Data() const { return m_data; }

private:
    struct SpareCells;
    void release();
    // New row storage, over the spare value array when there is one; the
    // array comes back to the spare when the storage's last holder lets go.
    std::shared_ptr<RecordsetData> newData();

    Connection *m_connection = nullptr;
    std::shared_ptr<SpareCells> m_spare;
    bool m_open = false;
    std::shared_ptr<const RecordsetData> m_data;
    qsizetype m_rowCount = 0;
    qsizetype m_row = 0;
    bool m_bof = true;
};

} // namespace db
