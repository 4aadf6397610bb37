/*
 * Reads a whole query result into memory and lets callers step through it or address its cells
 * directly. Open translates and runs the statement, works out which columns are boolean or
 * numeric, cleans each row's values and notes the heaviest ones, and publishes the storage only
 * after the last row has arrived. The move methods then change just a row index and a
 * before-the-start flag, which Bof, Eof and Fields interpret. Storage is shared with other
 * holders, and its value array returns to a spare when the last of them lets go, ready for the
 * next Open. FieldValue turns single cells into text and numbers.
 */
#include "components/db/recordset.h"

#include "components/db/connection.h"
#include "components/db/sqltranslator.h"
#include "components/db/sqlvalues.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

namespace db {

namespace {

// Cell lookups return references, so the NULL they give for a position outside the rows needs a
// lifetime of its own.
const QVariant kNullVariant;

bool IsNumberType(int type)
{
    switch (type) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// PostgreSQL hands numeric values over as exact text ("12.5000"); show them
// like every other number. The text is trimmed where it lies, without a copy
// (the driver's string is the cell's own); a value of more than four decimals
// is rounded to four as text, exactly.
void NormaliseNumericText(QVariant &cell)
{
    if (cell.isNull() || cell.typeId() != QMetaType::QString)
        return;
    QString &s = *static_cast<QString *>(cell.data());
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    // "12.50004" has five decimals and is rounded as text, which avoids a detour through binary
    // floating point.
    if (s.size() - dot - 1 > 4) {
        s = RoundDecimalText(s, 4);
        return;
    }
    const QChar *text = s.constData();
    qsizetype end = s.size();
    while (text[end - 1] == QLatin1Char('0')) // stops at the dot at the latest
        --end;
    // With no decimals left the dot goes too: "3.00" is first cut to "3." and then to "3", while
    // "12.5000" ends as "12.5".
    if (end - 1 == dot)
        --end;
    // "-0.00" has been cut to "-0" here, and a zero is shown without its sign.
    if (end == 2 && text[0] == QLatin1Char('-') && text[1] == QLatin1Char('0'))
        s = QStringLiteral("0");
    else if (end < s.size())
        s.truncate(end);
}

// The weight of a stored value's text, estimated without making the text.
int ValueWeight(const QVariant &value)
{
    // A NULL number weighs as nothing: close enough for choosing the cells
    // to measure, and much cheaper than asking each value.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::QString:
        return TextWeight(*static_cast<const QString *>(value.constData()));
    // Room for "-1", the longer of the two texts that TextOf gives a boolean.
    case QMetaType::Bool:
        return 2;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // Integer digits and sign, plus room for the decimals.
        static constexpr double kPowers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                             1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // Read in place: a conversion through the variant costs more than
        // the weighing itself.
        double number = 0;
        switch (value.typeId()) {
        case QMetaType::Int: number = *static_cast<const int *>(value.constData()); break;
        case QMetaType::LongLong: number = double(*static_cast<const qlonglong *>(value.constData())); break;
        case QMetaType::UInt: number = *static_cast<const uint *>(value.constData()); break;
        case QMetaType::ULongLong: number = double(*static_cast<const qulonglong *>(value.constData())); break;
        case QMetaType::Double: number = *static_cast<const double *>(value.constData()); break;
        default: number = *static_cast<const float *>(value.constData()); break;
        }
        const double v = std::fabs(number);
        int digits = 1;
        // Counts integer digits by comparing with powers of ten: 1234.5 passes 10, 100 and 1000
        // and gets 4. The bound on `digits` keeps the index inside the 15 entries, so larger
        // numbers all count as 16.
        while (digits <= 15 && v >= kPowers[digits - 1])
            ++digits;
        const int type = value.typeId();
        // Floating-point values get a flat 5 for the dot and decimals, whether they have any or
        // not, so 1234.5 weighs 9 and -1234.5 weighs 10.
        if (type == QMetaType::Double || type == QMetaType::Float)
            digits += 5;
        return digits + (number < 0 ? 1 : 0);
    }
    case QMetaType::QDate:
        return 10;
    case QMetaType::QDateTime:
        return 19;
    default:
        return TextWeight(value.toString());
    }
}

// The heaviest values of one column while its rows are read: a min-heap of
// at most kHeaviestKept (weight, row) pairs. A value no heavier than the
// lightest kept one of a full heap is passed over, mostly after a look at
// its length alone.
class HeaviestValues {
public:
    void offer(const QVariant &value, int row)
    {
        if (value.typeId() == QMetaType::QString) {
            // Twice the length is the most a text can weigh, so with a floor of 20 a text of 10
            // characters is rejected without being scanned.
            const QString &text = *static_cast<const QString *>(value.constData());
            // Never less than the length, never more than twice it.
            if (text.isEmpty() || 2 * text.size() <= m_floor)
                return;
            const int weight = TextWeight(text);
            if (weight > m_floor)
                keep(weight, row);
            return;
        }
        const int weight = ValueWeight(value);
        if (weight > m_floor)
            keep(weight, row);
    }
    // Empties the heap but leaves the floor as it was, so it is meant for the end, after the last
    // offer.
    std::vector<std::pair<int, int>> take() { return std::move(m_heap); }

private:
    void keep(int weight, int row)
    {
        using Greater = std::greater<std::pair<int, int>>;
        // In a full heap the lightest pair is moved to the back and overwritten, then the new one
        // is sifted into place. As offer demands more than the floor, a later row of equal weight
        // does not displace an earlier one.
        if (int(m_heap.size()) == kHeaviestKept) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Greater());
            m_heap.back() = {weight, row};
        } else {
            m_heap.emplace_back(weight, row);
        }
        std::push_heap(m_heap.begin(), m_heap.end(), Greater());
        // The floor stays 0 until the heap is full, so up to then every value with some weight is
        // kept, and NULLs and empty texts are not.
        if (int(m_heap.size()) == kHeaviestKept)
            m_floor = m_heap.front().first;
    }

    std::vector<std::pair<int, int>> m_heap;
    int m_floor = 0; // weights at or below it are not kept
};

// A select item "CAST(x AS bit)" / "CONVERT(bit, x)" of the statement's
// outer select list: its column, counted from the start of the result or
// (after a "*") from its end, and whether the item carries a name.
struct BitItem {
    // Counted from 0 at the start but from 1 at the end, where 1 means the last column.
    int position;
    bool fromEnd;
    bool named;
};

bool IsWord(const SqlToken &t, const char *word)
{
    // The kind is compared as well, so a bracketed name such as [from] is not taken for the
    // keyword.
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsPunct(const SqlToken &t, const char *text)
{
    return t.kind == SqlToken::Punct && t.text == QLatin1String(text);
}

// Index of the ")" closing the "(" at `open`, or -1.
qsizetype ClosingParen(const std::vector<SqlToken> &t, qsizetype open)
{
    // The paren at `open` itself raises the depth to 1, so nested pairs are passed over until its
    // own partner brings it back to 0.
    int depth = 0;
    for (qsizetype i = open; i < qsizetype(t.size()); ++i) {
        if (IsPunct(t[i], "("))
            ++depth;
        else if (IsPunct(t[i], ")") && --depth == 0)
            return i;
    }
    return -1;
}

// Whether a select item is a cast to bit; `named` tells whether a name follows.
bool IsBitCast(const std::vector<SqlToken> &item, bool &named)
{
    // Four tokens are the least that the checks below index without testing: the function name,
    // the paren and items 2 and 3.
    if (item.size() < 4 || !IsPunct(item[1], "("))
        return false;
    const qsizetype close = ClosingParen(item, 1);
    if (close < 0)
        return false;
    bool bit = false;
    if (IsWord(item[0], "CAST"))
        bit = close >= 4 && IsWord(item[close - 1], "bit") && IsWord(item[close - 2], "AS");
    else if (IsWord(item[0], "CONVERT"))
        bit = IsWord(item[2], "bit") && IsPunct(item[3], ",");
    if (!bit)
        return false;
    // What follows the closing paren decides: nothing, a name, or AS and a name. "CAST(x AS bit) +
    // y" also leaves two tokens, but the first is not AS, so the item is an expression and no bit
    // column.
    const qsizetype rest = qsizetype(item.size()) - close - 1;
    if (rest == 0) {
        named = false;
        return true;
    }
    const SqlToken &last = item.back();
    const bool nameToken = last.kind == SqlToken::Word || last.kind == SqlToken::Bracketed
        || last.kind == SqlToken::Quoted || last.kind == SqlToken::String;
    named = true;
    return nameToken && (rest == 1 || (rest == 2 && IsWord(item[close + 1], "AS")));
}

std::vector<BitItem> BitSelectItems(const QString &sql)
{
    std::vector<BitItem> out;
    std::vector<SqlToken> tokens;
    for (SqlToken &t : TokenizeSql(sql)) {
        if (t.kind != SqlToken::Whitespace && t.kind != SqlToken::Comment)
            tokens.push_back(std::move(t));
    }
    const qsizetype n = qsizetype(tokens.size());
    // The outer SELECT: the first one outside parentheses (after a WITH
    // clause, say).
    qsizetype i = 0;
    // Only a SELECT at level 0 counts, so those inside the parentheses of a WITH clause are passed
    // over.
    for (int level = 0; i < n; ++i) {
        if (IsPunct(tokens[i], "("))
            ++level;
        else if (IsPunct(tokens[i], ")"))
            --level;
        else if (level == 0 && IsWord(tokens[i], "SELECT"))
            break;
    }
    if (i >= n)
        return out;
    ++i;
    // Skips what may stand between SELECT and the first item, as in "TOP 10 PERCENT" or "TOP
    // (10)", which would otherwise become part of that item and hide a cast. An unclosed paren
    // skips to the end, leaving no items to match.
    while (i < n) {
        if (IsWord(tokens[i], "DISTINCT") || IsWord(tokens[i], "ALL") || IsWord(tokens[i], "PERCENT")) {
            ++i;
        } else if (IsWord(tokens[i], "TOP") && i + 1 < n) {
            if (IsPunct(tokens[i + 1], "(")) {
                const qsizetype close = ClosingParen(tokens, i + 1);
                i = close < 0 ? n : close + 1;
            } else {
                i += 2;
            }
        } else {
            break;
        }
    }

    static const char *const kEnd[] = {"FROM", "INTO", "WHERE", "UNION", "ORDER", "GROUP", "HAVING"};
    std::vector<std::vector<SqlToken>> items(1);
    int depth = 0;
    for (; i < n; ++i) {
        const SqlToken &t = tokens[i];
        // Commas and end words count only outside parentheses, so "CONVERT(bit, x)" stays one item
        // and the FROM of a subquery does not end the list.
        if (depth == 0) {
            bool end = IsPunct(t, ";") || IsPunct(t, ")");
            for (const char *word : kEnd)
                end = end || IsWord(t, word);
            if (end)
                break;
            if (IsPunct(t, ",")) {
                items.emplace_back();
                continue;
            }
        }
        if (IsPunct(t, "("))
            ++depth;
        else if (IsPunct(t, ")"))
            --depth;
        items.back().push_back(t);
    }

    const int count = int(items.size());
    int firstStar = -1;
    int lastStar = -1;
    for (int k = 0; k < count; ++k) {
        const auto &item = items[size_t(k)];
        // Matches "*" and "t.*". "COUNT(*)" ends in a paren and "a * b" in a name, so neither is
        // taken for a star.
        const bool star = !item.empty() && IsPunct(item.back(), "*")
            && (item.size() == 1 || IsPunct(item[item.size() - 2], "."));
        if (star) {
            if (firstStar < 0)
                firstStar = k;
            lastStar = k;
        }
    }
    for (int k = 0; k < count; ++k) {
        bool named = false;
        if (!IsBitCast(items[size_t(k)], named))
            continue;
        // A star stands for an unknown number of columns. Items before the first star are counted
        // from the start and items after the last from the end; one between two stars has no known
        // position and is left out.
        if (firstStar < 0 || k < firstStar)
            out.push_back({k, false, named});
        else if (k > lastStar)
            out.push_back({count - k, true, named});
    }
    return out;
}

} // namespace

// HeaviestValues relies on the result lying between the text's length and twice that length. Two
// Latin letters and one Chinese character weigh 4.
int TextWeight(const QString &text)
{
    int w = 0;
    for (QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

QString FieldValue::TextOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True reads as -1 here, in ToNumber and in ToDecimal alike; the three must agree.
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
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
        // The qualifier is needed: inside the class the plain name would find this member instead
        // of the free function that parses text.
        return db::ToNumber(m_value.toString());
    }
}

base::Decimal FieldValue::ToDecimal() const
{
    // Flags are handled before DecimalOf, which treats them as no number and would make a true
    // value read as 0.
    if (m_value.typeId() == QMetaType::Bool && !IsNull())
        return base::Decimal::FromInteger(m_value.toBool() ? -1 : 0);
    return DecimalOf(m_value).value_or(base::Decimal());
}

std::optional<base::Decimal> FieldValue::DecimalOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return base::Decimal::FromInteger(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return base::Decimal::FromDouble(value.toDouble());
    // Unsigned 64-bit values also come this way, since the largest of them do not fit the signed
    // integer used above.
    default:
        return base::Decimal::FromText(value.toString());
    }
}

int FieldValue::ToInt() const
{
    const double v = ToNumber();
    // The range is tested first because converting a double that does not fit an int is undefined;
    // 3000000000 gives 0. Values in range are cut toward zero, so -2.9 gives -2.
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
    // Must come before newData: if nobody else holds the old rows, dropping them here returns
    // their array to the spare, where newData finds it. It also means that a failed Open leaves
    // the recordset closed.
    if (m_open)
        release();
    // Without a connection argument the one set earlier is used again.
    if (connection)
        m_connection = connection;
    if (!m_connection)
        return false;

    QSqlQuery q;
    if (!m_connection->ExecNative(m_connection->Translate(source), {}, &q))
        return false;

    const std::shared_ptr<RecordsetData> data = newData();
    QStringList &names = data->columns;
    std::vector<bool> &booleans = data->booleanColumns;
    QList<QVariant> &cells = data->cells;
    const QSqlRecord record = q.record();
    const int columns = record.count();
    names.reserve(columns);
    std::vector<int> numericColumns;
    // Numeric columns are declared as doubles here while their values arrive as text, so they are
    // noted now and tidied row by row.
    const bool exactNumbers = m_connection->dialect() == Dialect::PostgreSQL;
    for (int c = 0; c < columns; ++c) {
        names.push_back(record.fieldName(c));
        if (exactNumbers && record.field(c).metaType().id() == QMetaType::Double)
            numericColumns.push_back(c);
    }
    booleans.assign(size_t(columns), false);
    data->numberColumns.assign(size_t(columns), false);
    for (int c = 0; c < columns; ++c) {
        booleans[size_t(c)] = record.field(c).metaType().id() == QMetaType::Bool;
        data->numberColumns[size_t(c)] = IsNumberType(record.field(c).metaType().id());
    }
    // SQLite has no boolean: mark the columns the statement casts to bit.
    std::vector<int> castColumns;
    // A cheap search spares most statements the tokenizing. The caller's own text is examined, not
    // the translated one.
    if (source.contains(QLatin1String("bit"), Qt::CaseInsensitive)) {
        for (const BitItem &item : BitSelectItems(source)) {
            // For "SELECT *, CAST(x AS bit) AS f" the item is 1 from the end; if the result has 6
            // columns, that is column 5.
            const int c = item.fromEnd ? columns - item.position : item.position;
            if (c < 0 || c >= columns)
                continue;
            // Only columns the backend did not already declare boolean need their values converted
            // below.
            if (!booleans[size_t(c)])
                castColumns.push_back(c);
            booleans[size_t(c)] = true;
            data->numberColumns[size_t(c)] = false;
            if (!item.named)
                names[c] = QString();
        }
    }
    // Every column but the boolean ones is weighed as its values come in.
    std::vector<int> weighedColumns;
    for (int c = 0; c < columns; ++c) {
        if (!booleans[size_t(c)])
            weighedColumns.push_back(c);
    }
    std::vector<HeaviestValues> heaviest(static_cast<size_t>(columns));
    m_rowCount = 0;
    if (columns > 0) {
        // Drivers that cannot tell the number of rows in advance report -1, and the array then
        // simply grows.
        const int sizeHint = q.size();
        if (sizeHint > 0)
            cells.reserve(qsizetype(sizeHint) * columns);
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                cells.push_back(q.value(c));
            // Fetched after the row's last push_back, since growing the array may move it and
            // leave an earlier pointer dangling.
            QVariant *row = cells.data() + (cells.size() - columns);
            for (int c : numericColumns)
                NormaliseNumericText(row[c]);
            // Any number other than 0 becomes true, so a -1 does too; NULL stays NULL.
            for (int c : castColumns) {
                QVariant &cell = row[c];
                if (!cell.isNull())
                    cell = QVariant(cell.toLongLong() != 0);
            }
            // Weighing comes after the tidying, so that the weight is that of the text finally
            // shown.
            for (int c : weighedColumns)
                heaviest[size_t(c)].offer(row[c], int(m_rowCount));
            ++m_rowCount;
        }
    }
    // Rows cut short (the session ended while they came) are no answer.
    if (!m_connection->ResultReadToEnd(q))
        return false;
    data->heaviest.resize(size_t(columns));
    for (int c = 0; c < columns; ++c)
        data->heaviest[size_t(c)] = heaviest[size_t(c)].take();
    data->rowCount = m_rowCount;
    // The rows become visible only now. On the failure exits above, `m_data` stays null and the
    // new array goes back to the spare.
    m_data = data;
    m_open = true;
    m_row = 0;
    m_bof = false;
    return true;
}

// Copies of a recordset share one spare. It has a lock because the storage's last holder may let
// go on a different thread from the one that opens again.
struct Recordset::SpareCells {
    std::mutex mutex;
    QList<QVariant> cells; // empty, its capacity kept
};

std::shared_ptr<RecordsetData> Recordset::newData()
{
    if (!m_spare)
        m_spare = std::make_shared<SpareCells>();
    auto *data = new RecordsetData;
    {
        const std::lock_guard<std::mutex> lock(m_spare->mutex);
        // The swap leaves the spare empty, so two storages cannot end up with the same array.
        data->cells.swap(m_spare->cells);
    }
    // The last holder may be another thread's grid or worker.
    return std::shared_ptr<RecordsetData>(data, [home = std::weak_ptr<SpareCells>(m_spare)](RecordsetData *gone) {
        // The storage holds the spare weakly: once no recordset refers to it, the array is freed
        // with the rows.
        if (const std::shared_ptr<SpareCells> spare = home.lock()) {
            // The values are destroyed before the lock is taken, so a long list does not hold up
            // another thread's Open.
            gone->cells.clear();
            const std::lock_guard<std::mutex> lock(spare->mutex);
            // The larger array is kept; the smaller one ends up in `gone` and is freed with it.
            if (spare->cells.capacity() < gone->cells.capacity())
                spare->cells.swap(gone->cells);
        }
        delete gone;
    });
}

void Recordset::Close()
{
    release();
    // Rows still held elsewhere find no spare when they go and free their array, unless a copy of
    // this recordset keeps the spare.
    m_spare.reset();
}

// Keeps the connection and the spare, which the next Open can use again.
void Recordset::release()
{
    m_open = false;
    m_data.reset();
    m_rowCount = 0;
    m_row = 0;
    m_bof = true;
}

bool Recordset::Bof() const
{
    if (!m_open)
        return true;
    // With no rows both Bof and Eof are true, whatever the last move was.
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
    // Stops one past the last row, the position Eof reports; further calls stay there.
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
    // A negative row means before the start: the index rests at 0, but the flag makes Fields
    // return NULL.
    if (absoluteRow < 0) {
        m_row = 0;
        m_bof = true;
        return;
    }
    // Past the end the index is held at the row count: in 5 rows, Move(9) lands on 5 and Eof is
    // true.
    m_row = qMin<qsizetype>(absoluteRow, m_rowCount);
    m_bof = false;
}

const QVariant &RecordsetData::cell(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount || column < 0 || column >= columns.size())
        return kNullVariant;
    // With 4 columns, row 2 and column 1 are found at index 9.
    return cells[row * columns.size() + column];
}

int Recordset::FieldCount() const { return m_data ? m_data->columnCount() : 0; }

int Recordset::FieldIndex(const QString &name) const
{
    if (!m_data)
        return -1;
    const QStringList &columns = m_data->columns;
    // An exact match anywhere wins over one that differs in case, so "ID" and "Id" can both be
    // reached. Of equal names the first is found.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i) == name)
            return i;
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Recordset::FieldName(int index) const
{
    return m_data && index >= 0 && index < m_data->columns.size() ? m_data->columns.at(index) : QString();
}

bool Recordset::FieldIsBoolean(int index) const
{
    return m_data && index >= 0 && size_t(index) < m_data->booleanColumns.size()
        && m_data->booleanColumns[size_t(index)];
}

bool Recordset::FieldIsNumber(int index) const
{
    return m_data && index >= 0 && size_t(index) < m_data->numberColumns.size()
        && m_data->numberColumns[size_t(index)];
}

const QVariant &Recordset::Cell(int row, int column) const
{
    if (!m_open || !m_data)
        return kNullVariant;
    return m_data->cell(row, column);
}

FieldValue Recordset::Fields(int index) const
{
    // The flag must be tested, because `m_row` is 0 before the start and would give the first
    // row's value. Past the last row, Cell returns NULL by itself.
    if (m_bof)
        return FieldValue();
    return FieldValue(Cell(int(m_row), index));
}

// An unknown name becomes index -1, which the cell lookup answers with NULL.
FieldValue Recordset::Fields(const QString &name) const { return Fields(FieldIndex(name)); }

} // namespace db
