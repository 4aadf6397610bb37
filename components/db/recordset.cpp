#include "components/db/recordset.h"

#include "components/db/connection.h"
#include "components/db/sqlvalues.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

const QVariant kNullVariant;

// PostgreSQL hands numeric values over as exact text ("12.5000"); show them
// like every other number.
QVariant NormaliseNumericText(const QVariant &v)
{
    if (v.isNull() || v.typeId() != QMetaType::QString)
        return v;
    QString s = v.toString();
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return s;
    if (s.size() - dot - 1 > 4)
        return NumberText(s.toDouble());
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

QString FieldValue::ToText() const
{
    if (IsNull())
        return QString();
    switch (m_value.typeId()) {
    case QMetaType::Bool:
        return m_value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText(m_value.toDouble());
    case QMetaType::QDate:
        return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return m_value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(m_value.toByteArray());
    default:
        return m_value.toString();
    }
}

double FieldValue::ToNumber() const
{
    if (IsNull())
        return 0.0;
    switch (m_value.typeId()) {
    case QMetaType::Bool:
        return m_value.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return m_value.toDouble();
    default:
        return db::ToNumber(m_value.toString());
    }
}

int FieldValue::ToInt() const
{
    const double v = ToNumber();
    if (v > 2147483647.0 || v < -2147483648.0)
        return 0;
    return int(v);
}

bool Recordset::Open(const QString &source, Connection *connection, int cursorType, int lockType,
                     int options)
{
    Q_UNUSED(cursorType);
    Q_UNUSED(lockType);
    Q_UNUSED(options);
    if (m_open)
        Close();
    if (connection)
        m_connection = connection;
    if (!m_connection)
        return false;

    QSqlQuery q;
    if (!m_connection->ExecNative(m_connection->Translate(source), {}, &q))
        return false;

    const QSqlRecord record = q.record();
    const int columns = record.count();
    m_columns.clear();
    m_columns.reserve(columns);
    std::vector<int> numericColumns;
    const bool exactNumbers = m_connection->dialect() == Dialect::PostgreSQL;
    for (int c = 0; c < columns; ++c) {
        m_columns.push_back(record.fieldName(c));
        if (exactNumbers && record.field(c).metaType().id() == QMetaType::Double)
            numericColumns.push_back(c);
    }
    m_cells.clear();
    m_rowCount = 0;
    if (columns > 0) {
        const int sizeHint = q.size();
        if (sizeHint > 0)
            m_cells.reserve(size_t(sizeHint) * size_t(columns));
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                m_cells.push_back(q.value(c));
            for (int c : numericColumns) {
                QVariant &cell = m_cells[m_cells.size() - size_t(columns) + size_t(c)];
                cell = NormaliseNumericText(cell);
            }
            ++m_rowCount;
        }
    }
    m_open = true;
    m_row = 0;
    m_bof = false;
    return true;
}

void Recordset::Close()
{
    m_open = false;
    m_columns.clear();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_rowCount = 0;
    m_row = 0;
    m_bof = true;
}

bool Recordset::Bof() const
{
    if (!m_open)
        return true;
    return m_rowCount == 0 || m_bof;
}

bool Recordset::Eof() const
{
    if (!m_open)
        return true;
    return m_row >= m_rowCount;
}

void Recordset::MoveFirst()
{
    m_row = 0;
    m_bof = false;
}

void Recordset::MoveNext()
{
    if (m_row < m_rowCount)
        ++m_row;
    m_bof = false;
}

void Recordset::MoveLast()
{
    m_row = m_rowCount > 0 ? m_rowCount - 1 : 0;
    m_bof = false;
}

void Recordset::Move(int absoluteRow)
{
    if (absoluteRow < 0) {
        m_row = 0;
        m_bof = true;
        return;
    }
    m_row = qMin<qsizetype>(absoluteRow, m_rowCount);
    m_bof = false;
}

int Recordset::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i) == name)
            return i;
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Recordset::FieldName(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns.at(index) : QString();
}

const QVariant &Recordset::Cell(int row, int column) const
{
    if (!m_open || row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return kNullVariant;
    return m_cells[size_t(row) * size_t(m_columns.size()) + size_t(column)];
}

FieldValue Recordset::Fields(int index) const
{
    if (m_bof)
        return FieldValue();
    return FieldValue(Cell(int(m_row), index));
}

FieldValue Recordset::Fields(const QString &name) const { return Fields(FieldIndex(name)); }

} // namespace db
