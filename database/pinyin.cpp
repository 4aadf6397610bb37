#include "database/pinyin.h"

#include <QByteArray>

#include <sqlite3.h>

#include <array>

namespace database {

namespace {

struct HanziInitial {
    char16_t codePoint;
    char initial; // '-' when the reading has no initial consonant
};

// Made at build time from gb2312-pinyin-initials.txt, in GB2312 order.
constexpr HanziInitial kTable[] = {
#include "pinyintable.inc"
};

static_assert(std::size(kTable) == 6763, "the table holds the 6763 hanzi of GB2312");

// Every GB2312 hanzi lies in the CJK Unified Ideographs block.
constexpr char16_t kFirst = 0x4E00;
constexpr char16_t kLast = 0x9FFF;

// A direct index over the block: the initial, '-' for a hanzi without one,
// 0 for a character outside GB2312.
const std::array<char, kLast - kFirst + 1> &InitialIndex()
{
    static const auto index = [] {
        std::array<char, kLast - kFirst + 1> a{};
        for (const HanziInitial &h : kTable)
            a[h.codePoint - kFirst] = h.initial;
        return a;
    }();
    return index;
}

bool IsBlank(QChar c) { return c.unicode() == 0x0020 || c.unicode() == 0x3000; }

void SqliteGetPy(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray result =
        PinyinInitials(QString::fromUtf8(text ? text : "", text ? size : 0)).toUtf8();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

} // namespace

char PinyinInitialOf(char32_t codePoint)
{
    if (codePoint < kFirst || codePoint > kLast)
        return 0;
    const char initial = InitialIndex()[codePoint - kFirst];
    return initial == '-' ? 0 : initial;
}

QString PinyinInitials(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    QString out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Characters outside the BMP arrive as surrogate pairs; no unit of a
        // pair is mapped, so they are copied whole.
        if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            out += QLatin1Char(' ');
        else if (const char initial = PinyinInitialOf(u))
            out += QLatin1Char(initial);
        else
            out += c;
    }
    return out;
}

QString Gb2312Hanzi()
{
    QString all;
    all.reserve(qsizetype(std::size(kTable)));
    for (const HanziInitial &h : kTable)
        all += QChar(h.codePoint);
    return all;
}

QString PostgresPinyinFunctionSql()
{
    // One byte per code point of the CJK block, indexed by the code point:
    // the initial, or 0 where the character stays (no GB2312 hanzi, or a
    // reading without an initial). A name costs one lookup per character
    // instead of a search through a list of every hanzi. The index is a
    // constant of the lookup expression, made once when the function's
    // expression is first planned in a session.
    QByteArray index(kLast - kFirst + 1, '\0');
    for (const HanziInitial &h : kTable)
        if (h.initial != '-')
            index[h.codePoint - kFirst] = h.initial;
    const QString initials = QStringLiteral("get_byte(decode('") + QString::fromLatin1(index.toHex())
                             + QStringLiteral("', 'hex'), ascii(ch) - %1)").arg(int(kFirst));
    // One statement per character: the plain ones stay, the hanzi of the
    // block with an initial become it, the full-width forms ASCII and the
    // interior ideographic spaces blanks.
    return QStringLiteral("CREATE OR REPLACE FUNCTION f_GetPy(text) RETURNS text "
                          "LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $getpy$ "
                          "DECLARE r text := ''; ch text; "
                          "BEGIN "
                          "FOREACH ch IN ARRAY string_to_array(btrim($1, ' ' || chr(12288)), NULL) LOOP "
                          "r := r || CASE WHEN ascii(ch) = 12288 THEN ' ' WHEN ascii(ch) < %1 THEN ch "
                          "WHEN ascii(ch) <= %2 THEN CASE ")
               .arg(int(kFirst))
               .arg(int(kLast))
        + initials + QStringLiteral(" WHEN 0 THEN ch ELSE chr(") + initials
        + QStringLiteral(") END "
                         "WHEN ascii(ch) BETWEEN 65281 AND 65374 THEN chr(ascii(ch) - 65248) "
                         "ELSE ch END; "
                         "END LOOP; "
                         "RETURN r; "
                         "END $getpy$");
}

void InstallSqlitePinyinFunction(sqlite3 *handle)
{
    if (!handle)
        return;
    sqlite3_create_function_v2(handle, "f_GetPy", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &SqliteGetPy, nullptr, nullptr, nullptr);
}

} // namespace database
