/*
 * Turns T-SQL into SQL for SQLite or PostgreSQL, and also cuts text into tokens, splits a batch
 * into statements and classifies a statement. One scanner, ScanSql, feeds all of these through a
 * callback. For a translation the tokens become views into the caller's text, and a Translator
 * first pairs up the parentheses. Its range() then copies tokens to the output, offering a SELECT
 * to select() and other words to function(), which call back into range() for nested parts. When
 * either declines, the word is copied as written and its parentheses are still translated. The
 * classifier stops the scan as soon as its answer is settled.
 */
#include "components/db/sqltranslator.h"

// The T-SQL translator.
//
// The text is cut into tokens once; the rewrites then walk the tokens, so a
// string literal, a "quoted" name or a comment is copied exactly as written,
// whatever it contains. A parenthesised group is translated as a level of its
// own, which is what scopes a TOP to its own sub-query and a function's
// arguments to its own parentheses.
//
// What is rewritten (T-SQL -> SQLite | PostgreSQL):
//   [name]                    name (bare; see BareName for names that need quoting)
//   dbo.x                     x
//   N'text'                   'text'
//   SELECT [DISTINCT] TOP n   SELECT [DISTINCT] ... LIMIT n at the end of that SELECT
//   GETDATE()                 datetime('now','localtime') | LOCALTIMESTAMP(0)
//   ISNULL(a, b)              COALESCE(a, b)
//   CAST(x AS bit)            (CASE (x)<>0 WHEN 1 THEN -1 WHEN 0 THEN 0 END) | CAST(x AS boolean)
//   CAST/CONVERT to T-SQL-only types (money, datetime, date, tinyint, nvarchar, ...)
//   CONVERT(varchar(n), x, style) for the date styles 8, 20, 21, 23, 24, 101-105, 108,
//                             110-112, 120, 121: strftime(...) | TO_CHAR(...)
//   DATEDIFF(unit, a, b)      datediff('unit', a, b) (sqlitefunctions.cpp) | an expression
//   DATEADD(unit, n, d)       dateadd('unit', n, d) (sqlitefunctions.cpp) | d + n * INTERVAL
//   DATEPART(unit, x), YEAR(x), MONTH(x), DAY(x)
//   LEN, LEFT, RIGHT, CHARINDEX (two arguments), SUBSTRING
//   @@IDENTITY, SCOPE_IDENTITY()
// Everything else is copied unchanged; in particular "+" between texts and
// nested joins written without parentheses are left to the calling code.

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace db {

namespace {

// "@" and "#" count as letters here, so a parameter, @@IDENTITY or a #temporary name is one Word
// token. A letter outside the basic plane arrives as two surrogate halves, each tested alone, so
// both halves must be accepted or such a name would be split.
bool IsWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c.isSurrogate() || c.isMark();
}

// Digits and "$" may continue a word but not start one, which is why ScanSql tests for a number
// before it tests for a word.
bool IsWordChar(QChar c)
{
    return IsWordStart(c) || c.isDigit() || c.isNumber() || c == QLatin1Char('$');
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts. SQL numbers are
// written in ASCII digits, so a foreign digit that stands alone becomes a Punct token instead of a
// Number.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsHexDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Reads a delimited token starting at `start` (the opening delimiter) up to
// the closing one; a doubled closing delimiter stands for one character. An
// unclosed token runs to the end of the text.
qsizetype DelimitedEnd(QStringView sql, qsizetype start, QChar close)
{
    const qsizetype n = sql.size();
    qsizetype i = start + 1;
    while (i < n) {
        if (sql.at(i) == close) {
            // The doubled delimiter is tested before the end is accepted. In 'it''s' the quote at
            // index 3 is followed by another at 4, so the scan jumps to 5 and returns 7, just past
            // the quote at 6.
            if (i + 1 < n && sql.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

} // namespace

namespace {

// Hands a token to `push`; a push that returns bool stops the scan with
// false (a reader that has seen what it needs).
template <typename Push>
bool Emit(Push &push, SqlToken::Kind kind, qsizetype from, qsizetype to)
{
    // The choice is made at compile time from the callback's return type, so one scanner serves
    // both kinds: the token collectors return nothing and read to the end, while ClassifyStatement
    // returns bool and can stop early.
    if constexpr (std::is_same_v<std::invoke_result_t<Push &, SqlToken::Kind, qsizetype, qsizetype>, bool>) {
        return push(kind, from, to);
    } else {
        push(kind, from, to);
        return true;
    }
}

// Cuts the text into tokens, calling push(kind, from, to) for each in order.
template <typename Push>
void ScanSql(QStringView sql, Push push)
{
    // Each branch moves i forward by at least one and pushes exactly [start, i). The loop
    // therefore ends, and the tokens joined together give back the text without gap or overlap;
    // splitting and translating both rely on that.
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // At the last character next is a null QChar, which matches none of the delimiters or
        // digits tested below, so the branches need no bounds check of their own.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            if (!Emit(push, SqlToken::Whitespace, start, i))
                return;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The line break is left out of the comment and becomes part of the whitespace token
            // after it. Code that trims that whitespace has to put a break back, as expr() does,
            // or whatever follows would join the comment.
            while (i < n && sql.at(i) != QLatin1Char('\n') && sql.at(i) != QLatin1Char('\r'))
                ++i;
            if (!Emit(push, SqlToken::Comment, start, i))
                return;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // Block comments nest in T-SQL.
            int depth = 0;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (sql.at(i) == QLatin1Char('*') && i + 1 < n
                           && sql.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (!Emit(push, SqlToken::Comment, start, i))
                return;
        } else if (c == QLatin1Char('\'')) {
            i = DelimitedEnd(sql, i, QLatin1Char('\''));
            if (!Emit(push, SqlToken::String, start, i))
                return;
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\'')) {
            // This branch must stand before the word branch, since N is a letter too. The scan
            // starts at i + 1, where the quote is, but the token keeps the N; range() drops it on
            // output.
            i = DelimitedEnd(sql, i + 1, QLatin1Char('\''));
            if (!Emit(push, SqlToken::String, start, i))
                return;
        } else if (c == QLatin1Char('[')) {
            i = DelimitedEnd(sql, i, QLatin1Char(']'));
            if (!Emit(push, SqlToken::Bracketed, start, i))
                return;
        } else if (c == QLatin1Char('"')) {
            i = DelimitedEnd(sql, i, QLatin1Char('"'));
            if (!Emit(push, SqlToken::Quoted, start, i))
                return;
        } else if (IsAsciiDigit(c) || (c == QLatin1Char('.') && IsAsciiDigit(next))) {
            // A hexadecimal literal is read apart, because its letters would otherwise end the
            // number at the "0" and leave "x1F" as a word. A number may also start with a point,
            // as ".5" does.
            if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
                i += 2;
                while (i < n && IsHexDigit(sql.at(i)))
                    ++i;
            } else {
                while (i < n && IsAsciiDigit(sql.at(i)))
                    ++i;
                if (i < n && sql.at(i) == QLatin1Char('.')) {
                    ++i;
                    while (i < n && IsAsciiDigit(sql.at(i)))
                        ++i;
                }
                if (i < n && (sql.at(i) == QLatin1Char('e') || sql.at(i) == QLatin1Char('E'))) {
                    // The exponent is probed with j and taken only when a digit follows. "1e5" and
                    // "2E-3" are single numbers, while "1e" gives the number "1" and then the word
                    // "e", because i has not moved.
                    qsizetype j = i + 1;
                    if (j < n && (sql.at(j) == QLatin1Char('+') || sql.at(j) == QLatin1Char('-')))
                        ++j;
                    if (j < n && IsAsciiDigit(sql.at(j))) {
                        i = j;
                        while (i < n && IsAsciiDigit(sql.at(i)))
                            ++i;
                    }
                }
            }
            if (!Emit(push, SqlToken::Number, start, i))
                return;
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(sql.at(i)))
                ++i;
            if (!Emit(push, SqlToken::Word, start, i))
                return;
        } else {
            // Operators of two characters are tried first, so "<>" is one token. Everything else
            // is one character long, including the parentheses, commas, dots and semicolons that
            // the translator compares as single tokens.
            static const char *const pairs[] = {"<>", "<=", ">=", "!=", "!<", "!>", "||", "::"};
            qsizetype len = 1;
            if (i + 1 < n) {
                for (const char *p : pairs) {
                    if (c == QLatin1Char(p[0]) && next == QLatin1Char(p[1])) {
                        len = 2;
                        break;
                    }
                }
            }
            i += len;
            if (!Emit(push, SqlToken::Punct, start, i))
                return;
        }
    }
}

// A token as a view into the text it was cut from: the translator's own
// tokens, made without a copy of each piece (the text outlives them).
struct TokenView {
    SqlToken::Kind kind;
    QStringView text;
};

// The returned views point into the caller's text, so that text must stay alive and unchanged for
// as long as the tokens are used. sliced() requires a range inside the text, which the scanner's
// ranges always are.
std::vector<TokenView> TokenViews(QStringView sql)
{
    std::vector<TokenView> tokens;
    ScanSql(sql, [&](SqlToken::Kind kind, qsizetype from, qsizetype to) {
        tokens.push_back(TokenView{kind, sql.sliced(from, to - from)});
    });
    return tokens;
}

// Cuts the tokens of a batch at its ";" and calls take(first, last) for each
// statement in order: its tokens without the blanks around it. A statement of
// comments and blanks alone is none.
template <typename Take>
void ForEachStatement(const std::vector<TokenView> &tokens, Take take)
{
    const auto significant = [](const TokenView &t) {
        return t.kind != SqlToken::Whitespace && t.kind != SqlToken::Comment;
    };
    const auto isSemicolon = [](const TokenView &t) {
        return t.kind == SqlToken::Punct && t.text == QLatin1String(";");
    };
    auto begin = tokens.begin();
    while (begin != tokens.end()) {
        // The search looks at Punct tokens, so a ";" inside a literal, a quoted name or a comment
        // does not end a statement.
        const auto end = std::find_if(begin, tokens.end(), isSemicolon);
        auto first = begin;
        auto last = end;
        while (first != last && first->kind == SqlToken::Whitespace)
            ++first;
        while (last != first && (last - 1)->kind == SqlToken::Whitespace)
            --last;
        // This drops the empty pieces left by ";;" or by a ";" at the end of the batch. Comments
        // next to real code stay inside the range and are handed on with the statement.
        if (std::any_of(first, last, significant))
            take(first, last);
        // The next statement starts behind the ";". At the end of the tokens there is none to step
        // over, and moving an end iterator forward would be undefined.
        begin = end == tokens.end() ? end : end + 1;
    }
}

} // namespace

// Unlike TokenViews, each token here gets its own copy of its text, so the result may outlive the
// string it was cut from.
std::vector<SqlToken> TokenizeSql(const QString &sql)
{
    std::vector<SqlToken> tokens;
    ScanSql(sql, [&](SqlToken::Kind kind, qsizetype from, qsizetype to) {
        tokens.push_back(SqlToken{kind, sql.mid(from, to - from)});
    });
    return tokens;
}

StatementShape ClassifyStatement(QStringView sql)
{
    // The first word says what the statement is; a write is read on to
    // its end for a RETURNING of its own and a WITH for data-modifying
    // words. Literals, quoted names and comments are tokens of their own:
    // what they hold never counts.
    StatementShape shape;
    bool first = true;
    bool with = false;
    ScanSql(sql, [&](SqlToken::Kind kind, qsizetype from, qsizetype to) {
        // A callback result of false ends the scan. Before the first word just blanks, comments
        // and "(" are passed over; a number or a bracketed name there stops the scan with the
        // shape as it was constructed. After the first word, tokens that are not words are simply
        // skipped.
        if (kind != SqlToken::Word) {
            // Opening parentheses may stand before the first word.
            return !(first && kind != SqlToken::Whitespace && kind != SqlToken::Comment
                     && sql.sliced(from, to - from) != QLatin1String("("));
        }
        const QStringView word = sql.sliced(from, to - from);
        const auto is = [&](const char *w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };
        if (first) {
            first = false;
            // Nothing later in such a statement can change the answer, so the scan stops at its
            // first word, however long the text is. A write returns true instead, because its
            // RETURNING may stand near the end.
            if (is("SELECT") || is("VALUES") || is("TABLE") || is("SHOW")) {
                shape.kind = StatementKind::Read;
                return false;
            }
            if (is("INSERT") || is("UPDATE") || is("DELETE") || is("MERGE")) {
                shape.kind = StatementKind::Write;
                return true;
            }
            // A WITH counts as a read until a data-modifying word turns up. "WITH t AS (SELECT 1)
            // DELETE ..." starts as Read and turns to Write at DELETE; the same happens when the
            // word stands inside one of the common table expressions.
            if (is("WITH")) {
                shape.kind = StatementKind::Read;
                with = true;
                shape.leadingWith = true;
                return true;
            }
            shape.kind = StatementKind::Other;
            return false;
        }
        if (with && (is("INSERT") || is("UPDATE") || is("DELETE") || is("MERGE")))
            shape.kind = StatementKind::Write;
        if (is("RETURNING"))
            shape.returning = true;
        return true;
    });
    // The flag was set wherever the word occurred after a WITH, also where it is merely a column
    // name in a query. It has a meaning for a write alone, so it is cleared for the other kinds
    // once the final kind is known.
    if (shape.kind != StatementKind::Write)
        shape.returning = false;
    return shape;
}

// Returns the statements in their original T-SQL, since the tokens are joined again unchanged. The
// separating semicolons are not part of the results.
QStringList SplitSqlStatements(const QString &sql)
{
    QStringList statements;
    ForEachStatement(TokenViews(sql), [&](auto first, auto last) {
        QString statement;
        for (auto t = first; t != last; ++t)
            statement += t->text;
        statements.push_back(statement.trimmed());
    });
    return statements;
}

namespace {

// Words that cannot stand bare as a name on one of the engines.
bool IsReservedWord(const QString &upper)
{
    // The set is built once, on the first call, and only read after that. It holds upper-case
    // words, so the caller has to upper-case the name before asking.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w :
             {"ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CAST", "CHECK",
              "COLLATE", "COLUMN", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME",
              "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP",
              "ELSE", "END", "EXCEPT", "EXISTS", "FALSE", "FETCH", "FOR", "FOREIGN", "FROM", "FULL",
              "GRANT", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS",
              "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "NATURAL", "NOT", "NULL", "OFFSET", "ON", "OR",
              "ORDER", "OUTER", "PRIMARY", "REFERENCES", "RIGHT", "SELECT", "SET", "TABLE", "THEN",
              "TO", "TRUE", "UNION", "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "WHEN", "WHERE",
              "WITH"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words.contains(upper);
}

// The name inside [brackets], with "]]" read as "]".
QString BracketedName(QStringView token)
{
    // The closing bracket is removed first and the doubled ones are reduced afterwards: "[a]]b]"
    // becomes "a]]b" and then "a]b". The test for the last character is there because an unclosed
    // token may lack its bracket.
    QString inner = token.mid(1).toString();
    if (inner.endsWith(QLatin1Char(']')))
        inner.chop(1);
    inner.replace(QStringLiteral("]]"), QStringLiteral("]"));
    return inner;
}

// Stricter than the scanner's idea of a word: "@" and "#" are refused, so [#x] is quoted, as are
// [2nd], [Unit Price] and the reserved [Order]. An empty name is refused before its first
// character is read.
bool IsSimpleName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    if (!(first.isLetter() || first == QLatin1Char('_') || first.isSurrogate()))
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.isSurrogate()
              || c.isMark()))
            return false;
    }
    return !IsReservedWord(name.toUpper());
}

// [name] -> name. A name that cannot stand bare (blanks, symbols, reserved
// words) is double-quoted instead; on PostgreSQL its ASCII letters are
// lower-cased, so that it still means what the unquoted name of the DDL
// would mean.
QString BareName(QStringView token, Dialect dialect)
{
    const QString name = BracketedName(token);
    if (IsSimpleName(name))
        return name;
    QString quoted = name;
    // PostgreSQL folds unquoted names to lower case but keeps quoted ones as written. [Unit Price]
    // therefore becomes "unit price" there and "Unit Price" on SQLite.
    if (dialect == Dialect::PostgreSQL) {
        for (QChar &c : quoted) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        }
    }
    // A quote inside the name must be doubled or it would end the quoted name early: [a"b] becomes
    // "a""b". The outer quotes are added afterwards so that they are not doubled as well.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// DayOfYear and Weekday are kept apart from Day because DATEPART gives a different number for each
// of them. DATEDIFF and DATEADD treat all three as plain days.
enum class Unit { None, Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second };

// Takes the full names and the abbreviations in any letter case. None means that the word is no
// known unit; function() then leaves the whole call as written.
Unit ParseUnit(QStringView word)
{
    static const QHash<QString, Unit> units = {
        {QStringLiteral("YEAR"), Unit::Year},       {QStringLiteral("YY"), Unit::Year},
        {QStringLiteral("YYYY"), Unit::Year},       {QStringLiteral("QUARTER"), Unit::Quarter},
        {QStringLiteral("QQ"), Unit::Quarter},      {QStringLiteral("Q"), Unit::Quarter},
        {QStringLiteral("MONTH"), Unit::Month},     {QStringLiteral("MM"), Unit::Month},
        {QStringLiteral("M"), Unit::Month},         {QStringLiteral("DAYOFYEAR"), Unit::DayOfYear},
        {QStringLiteral("DY"), Unit::DayOfYear},    {QStringLiteral("Y"), Unit::DayOfYear},
        {QStringLiteral("DAY"), Unit::Day},         {QStringLiteral("DD"), Unit::Day},
        {QStringLiteral("D"), Unit::Day},           {QStringLiteral("WEEK"), Unit::Week},
        {QStringLiteral("WK"), Unit::Week},         {QStringLiteral("WW"), Unit::Week},
        {QStringLiteral("WEEKDAY"), Unit::Weekday}, {QStringLiteral("DW"), Unit::Weekday},
        {QStringLiteral("W"), Unit::Weekday},       {QStringLiteral("HOUR"), Unit::Hour},
        {QStringLiteral("HH"), Unit::Hour},         {QStringLiteral("MINUTE"), Unit::Minute},
        {QStringLiteral("MI"), Unit::Minute},       {QStringLiteral("N"), Unit::Minute},
        {QStringLiteral("SECOND"), Unit::Second},   {QStringLiteral("SS"), Unit::Second},
        {QStringLiteral("S"), Unit::Second},
    };
    return units.value(word.toString().toUpper(), Unit::None);
}

// The unit names the SQLite functions of sqlitefunctions.cpp take.
QString UnitName(Unit unit)
{
    // These texts are an agreement with ParseDateUnit in sqlitefunctions.cpp: a name changed on
    // one side alone makes the SQLite functions report an unknown date part. The callers test for
    // None beforehand, so the empty result does not reach the SQL.
    switch (unit) {
    case Unit::Year: return QStringLiteral("year");
    case Unit::Quarter: return QStringLiteral("quarter");
    case Unit::Month: return QStringLiteral("month");
    case Unit::DayOfYear: return QStringLiteral("dayofyear");
    case Unit::Day: return QStringLiteral("day");
    case Unit::Week: return QStringLiteral("week");
    case Unit::Weekday: return QStringLiteral("weekday");
    case Unit::Hour: return QStringLiteral("hour");
    case Unit::Minute: return QStringLiteral("minute");
    case Unit::Second: return QStringLiteral("second");
    case Unit::None: break;
    }
    return QString();
}

// One piece of a CONVERT date style.
struct StylePart {
    char kind;     // 'Y' year, 'M' month, 'D' day, 'h' hour, 'm' minute, 's' second,
                   // 'f' seconds with milliseconds (ss.mmm), 'L' literal
    char literal;  // for 'L'
};

// The CONVERT styles of a date to text that have an exact counterpart
// (the styles with two-digit years or month names have none).
const std::vector<StylePart> *DateStyle(int style)
{
    using P = std::vector<StylePart>;
    // The patterns are static because the function returns a pointer to one of them, which has to
    // stay valid after the call. The zero is a filler: literal is read just for parts of kind 'L'.
    static const P ymdHms = {{'Y', 0}, {'L', '-'}, {'M', 0}, {'L', '-'}, {'D', 0}, {'L', ' '},
                             {'h', 0}, {'L', ':'}, {'m', 0}, {'L', ':'}, {'s', 0}};
    static const P ymdHmsf = {{'Y', 0}, {'L', '-'}, {'M', 0}, {'L', '-'}, {'D', 0}, {'L', ' '},
                              {'h', 0}, {'L', ':'}, {'m', 0}, {'L', ':'}, {'f', 0}};
    static const P ymdDash = {{'Y', 0}, {'L', '-'}, {'M', 0}, {'L', '-'}, {'D', 0}};
    static const P ymdDot = {{'Y', 0}, {'L', '.'}, {'M', 0}, {'L', '.'}, {'D', 0}};
    static const P ymdSlash = {{'Y', 0}, {'L', '/'}, {'M', 0}, {'L', '/'}, {'D', 0}};
    static const P ymd = {{'Y', 0}, {'M', 0}, {'D', 0}};
    static const P mdySlash = {{'M', 0}, {'L', '/'}, {'D', 0}, {'L', '/'}, {'Y', 0}};
    static const P mdyDash = {{'M', 0}, {'L', '-'}, {'D', 0}, {'L', '-'}, {'Y', 0}};
    static const P dmySlash = {{'D', 0}, {'L', '/'}, {'M', 0}, {'L', '/'}, {'Y', 0}};
    static const P dmyDot = {{'D', 0}, {'L', '.'}, {'M', 0}, {'L', '.'}, {'Y', 0}};
    static const P dmyDash = {{'D', 0}, {'L', '-'}, {'M', 0}, {'L', '-'}, {'Y', 0}};
    static const P hms = {{'h', 0}, {'L', ':'}, {'m', 0}, {'L', ':'}, {'s', 0}};
    // Several style numbers share a pattern where their output is the same, such as 20 and 120.
    // For an unlisted style the null pointer makes convert() decline, so a date is not silently
    // written in another format.
    switch (style) {
    case 20:
    case 120: return &ymdHms;
    case 21:
    case 121: return &ymdHmsf;
    case 23: return &ymdDash;
    case 102: return &ymdDot;
    case 111: return &ymdSlash;
    case 112: return &ymd;
    case 101: return &mdySlash;
    case 110: return &mdyDash;
    case 103: return &dmySlash;
    case 104: return &dmyDot;
    case 105: return &dmyDash;
    case 8:
    case 24:
    case 108: return &hms;
    default: return nullptr;
    }
}

// Counts the characters a part produces in the result, not in the format string. convert() adds
// them up to honour the length of the target type; the full date and time of style 120 comes to
// 19.
int StylePartLength(const StylePart &p)
{
    switch (p.kind) {
    case 'Y': return 4;
    case 'f': return 6;
    case 'L': return 1;
    default: return 2;
    }
}

// Translates one token list. Its methods work on half-open index ranges [b, e) into m_tokens, and
// a nested part is a smaller range of the same list. Tokens and pairs stay unchanged after
// construction; the alias counter is the one member that moves on during a run.
class Translator {
public:
    Translator(std::vector<TokenView> tokens, Dialect dialect) : m_tokens(std::move(tokens)), m_dialect(dialect)
    {
        const int n = int(m_tokens.size());
        // Pairs the parentheses once with a stack, so later code can jump over a group in one
        // step. In "f(a,(b))" the tokens 4 and 6 are paired first, then 1 and 7. An unmatched
        // parenthesis keeps -1, which is why users test the partner before following it.
        m_match.assign(n, -1);
        std::vector<int> open;
        for (int i = 0; i < n; ++i) {
            if (m_tokens[i].kind != SqlToken::Punct)
                continue;
            if (m_tokens[i].text == QLatin1String("(")) {
                open.push_back(i);
            } else if (m_tokens[i].text == QLatin1String(")") && !open.empty()) {
                m_match[open.back()] = i;
                m_match[i] = open.back();
                open.pop_back();
            }
        }
    }

    QString run() { return range(0, int(m_tokens.size())); }

private:
    bool sqlite() const { return m_dialect == Dialect::SQLite; }

    static bool significant(const TokenView &t)
    {
        return t.kind != SqlToken::Whitespace && t.kind != SqlToken::Comment;
    }

    // The first significant token at or after i (before e), or e.
    int nextSig(int i, int e) const
    {
        while (i < e && !significant(m_tokens[i]))
            ++i;
        return i;
    }

    // The last significant token before i (not before b), or b - 1.
    int prevSig(int i, int b) const
    {
        --i;
        while (i >= b && !significant(m_tokens[i]))
            --i;
        return i;
    }

    // The bounds are checked here so that callers can pass on what nextSig and prevSig return,
    // including the values past either end, without testing it first. The index is not held to the
    // caller's own range, only to the token list.
    bool isWord(int i, const char *upper) const
    {
        return i >= 0 && i < int(m_tokens.size()) && m_tokens[i].kind == SqlToken::Word
            && m_tokens[i].text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
    }

    bool isPunct(int i, const char *text) const
    {
        return i >= 0 && i < int(m_tokens.size()) && m_tokens[i].kind == SqlToken::Punct
            && m_tokens[i].text == QLatin1String(text);
    }

    // The raw text of tokens [b, e), trimmed.
    QString raw(int b, int e) const
    {
        // Joins the tokens untranslated. It is meant for type names, which castTo() maps itself;
        // sent through range(), a type could be taken for a name or a function.
        QString s;
        for (int i = b; i < e; ++i)
            s += m_tokens[i].text;
        return s.trimmed();
    }

    // The translation of tokens [b, e) as one expression: blanks around it
    // dropped; a line comment at its end keeps its line break.
    QString expr(int b, int e)
    {
        // Trimming removes the line break behind a trailing "--" comment, and the caller usually
        // appends a comma or a parenthesis. Without the break added below, LEN(a -- x) with its
        // ")" on the next line would have the generated parentheses commented out.
        QString s = range(b, e).trimmed();
        int last = e - 1;
        while (last >= b && m_tokens[last].kind == SqlToken::Whitespace)
            --last;
        if (last >= b && m_tokens[last].kind == SqlToken::Comment
            && m_tokens[last].text.startsWith(QLatin1String("--")))
            s += QLatin1Char('\n');
        return s;
    }

    // The argument ranges of the parenthesised group opened at p, split at
    // its own commas.
    std::vector<std::pair<int, int>> arguments(int p) const
    {
        // The opening parenthesis must have a partner; function() checks that before it calls. A
        // group holding nothing but blanks or comments has no arguments at all, which is how
        // GETDATE() is told from a call with one argument.
        std::vector<std::pair<int, int>> args;
        const int q = m_match[p];
        if (emptyRange(p + 1, q))
            return args;
        int start = p + 1;
        for (int i = p + 1; i < q; ++i) {
            // Jumps to the closing parenthesis of a nested group, so its commas are not taken for
            // separators: f(a, g(b, c)) has two arguments. The last argument has no comma behind
            // it and is added after the loop.
            if (isPunct(i, "(") && m_match[i] > i) {
                i = m_match[i];
            } else if (isPunct(i, ",")) {
                args.emplace_back(start, i);
                start = i + 1;
            }
        }
        args.emplace_back(start, q);
        return args;
    }

    bool emptyRange(int b, int e) const { return nextSig(b, e) >= e; }

    // The single significant token of [b, e), or -1.
    int single(int b, int e) const
    {
        // Used where an argument must be one plain token, such as a unit or a style number. Blanks
        // and comments around it do not count; a second significant token gives -1.
        const int i = nextSig(b, e);
        if (i >= e || nextSig(i + 1, e) < e)
            return -1;
        return i;
    }

    QString range(int b, int e);
    // function() and select() share one contract. On true they have appended their translation to
    // out and set next to the first token not yet consumed. On false both are untouched, so
    // range() can go on as if the attempt had not been made.
    bool function(int i, int e, QString &out, int &next);
    bool select(int i, int e, bool compound, QString &out, int &next);
    QString castTo(const QString &x, const QString &type);
    bool convert(int p, QString &out);
    QString datePart(Unit unit, const QString &x);

    std::vector<TokenView> m_tokens;
    Dialect m_dialect;
    // Runs parallel to m_tokens: the index of the partner for a paired parenthesis, -1 for every
    // other token.
    std::vector<int> m_match;
    // Numbers the derived tables that select() creates, so that their aliases differ within one
    // run. An attempt that is given up after translating an argument can use up numbers, so gaps
    // are normal.
    int m_topCounter = 0;
};

QString Translator::range(int b, int e)
{
    QString out;
    // Tells select() that a SELECT stands behind a set operator. Each parenthesised group runs
    // through its own call of range() and so starts with a fresh flag; a UNION inside a sub-query
    // does not affect the query around it.
    bool compound = false; // a UNION/EXCEPT/INTERSECT was seen at this level
    int i = b;
    while (i < e) {
        const TokenView &t = m_tokens[i];
        switch (t.kind) {
        case SqlToken::Whitespace:
        case SqlToken::Comment:
        case SqlToken::Quoted:
        case SqlToken::Number:
            out += t.text;
            ++i;
            break;
        case SqlToken::String:
            out += t.text.startsWith(QLatin1Char('\'')) ? t.text : t.text.mid(1);
            ++i;
            break;
        case SqlToken::Bracketed:
        case SqlToken::Word: {
            // dbo.x -> x
            const bool dbo = t.kind == SqlToken::Bracketed
                ? BracketedName(t.text).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0
                : t.text.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
            // The prefix goes only when a dot and a name follow and no dot stands before it, so a
            // name with a database part is kept whole. Moving i to the name lets the next pass
            // treat it like any other, so dbo.[Order] still gets its quotes. Because a dot
            // precedes it, dbo.Left(x, 1) is not taken for the built-in LEFT.
            if (dbo) {
                const int dot = nextSig(i + 1, e);
                if (isPunct(dot, ".") && !isPunct(prevSig(i, b), ".")) {
                    const int after = nextSig(dot + 1, e);
                    if (after < e
                        && (m_tokens[after].kind == SqlToken::Word
                            || m_tokens[after].kind == SqlToken::Bracketed
                            || m_tokens[after].kind == SqlToken::Quoted)) {
                        i = after;
                        break;
                    }
                }
            }
            if (t.kind == SqlToken::Bracketed) {
                out += BareName(t.text, m_dialect);
                ++i;
                break;
            }
            if (isWord(i, "UNION") || isWord(i, "EXCEPT") || isWord(i, "INTERSECT"))
                compound = true;
            int next = i + 1;
            if (isWord(i, "SELECT") && select(i, e, compound, out, next)) {
                i = next;
                break;
            }
            // A word behind a dot is a column or a function of a schema, not a built-in one, so it
            // is not offered to function().
            if (!isPunct(prevSig(i, b), ".") && function(i, e, out, next)) {
                i = next;
                break;
            }
            if (isWord(i, "@@IDENTITY")) {
                out += sqlite() ? QStringLiteral("last_insert_rowid()") : QStringLiteral("lastval()");
                ++i;
                break;
            }
            out += t.text;
            ++i;
            break;
        }
        case SqlToken::Punct:
            // The partner must lie inside this range before the group is translated as a level of
            // its own. An unpaired parenthesis falls through and is copied like other punctuation.
            if (t.text == QLatin1String("(") && m_match[i] > i && m_match[i] < e) {
                const int close = m_match[i];
                out += QLatin1Char('(') + range(i + 1, close) + QLatin1Char(')');
                i = close + 1;
                break;
            }
            // A whole batch may be translated in one run, so the semicolon has to end the effect
            // of an earlier UNION. Otherwise a TOP in the next statement would be wrapped as if it
            // were a compound member.
            if (t.text == QLatin1String(";"))
                compound = false;
            out += t.text;
            ++i;
            break;
        }
    }
    return out;
}

// SELECT [ALL|DISTINCT] TOP n ... -> SELECT [ALL|DISTINCT] ... LIMIT n, with
// LIMIT after the last clause of that SELECT (its ORDER BY included). A
// member of a UNION/EXCEPT/INTERSECT is wrapped as a derived table, because
// neither engine takes LIMIT inside a compound member.
bool Translator::select(int i, int e, bool compound, QString &out, int &next)
{
    int j = nextSig(i + 1, e);
    int modifier = -1;
    if (isWord(j, "DISTINCT") || isWord(j, "ALL")) {
        modifier = j;
        j = nextSig(j + 1, e);
    }
    if (!isWord(j, "TOP"))
        return false;
    int c = nextSig(j + 1, e);
    if (c >= e)
        return false;
    QString count;
    int after;
    // The count is a number, a parenthesised expression or a parameter. TOP (5) gives LIMIT 5, and
    // TOP (@n + 1) gives LIMIT (@n + 1). With anything else behind it, TOP is no row limit, as in
    // "SELECT top FROM t", and the SELECT is copied as written.
    if (m_tokens[c].kind == SqlToken::Number) {
        count = m_tokens[c].text.toString();
        after = c + 1;
    } else if (isPunct(c, "(") && m_match[c] > c && m_match[c] < e) {
        const int inner = single(c + 1, m_match[c]);
        if (inner >= 0 && m_tokens[inner].kind == SqlToken::Number)
            count = m_tokens[inner].text.toString();
        else
            count = QLatin1Char('(') + expr(c + 1, m_match[c]) + QLatin1Char(')');
        after = m_match[c] + 1;
    } else if (m_tokens[c].kind == SqlToken::Word && m_tokens[c].text.startsWith(QLatin1Char('@'))) {
        count = m_tokens[c].text.toString();
        after = c + 1;
    } else {
        return false;
    }
    const int following = nextSig(after, e);
    if (isWord(following, "PERCENT") || (isWord(following, "WITH") && isWord(nextSig(following + 1, e), "TIES")))
        return false; // no counterpart: left for the engine to refuse

    // Where this SELECT ends.
    int stop = after;
    bool member = compound;
    while (stop < e) {
        // Groups are stepped over whole, so a UNION or ORDER BY inside a sub-query does not end
        // the outer SELECT.
        if (isPunct(stop, "(") && m_match[stop] > stop && m_match[stop] < e) {
            stop = m_match[stop] + 1;
            continue;
        }
        if (isPunct(stop, ";"))
            break;
        // A set operator behind this SELECT makes it a member too, even the first one, which
        // started with compound unset. Its LIMIT would otherwise stand in front of the UNION.
        if (isWord(stop, "UNION") || isWord(stop, "EXCEPT") || isWord(stop, "INTERSECT")) {
            member = true;
            break;
        }
        // An ORDER BY behind the last member sorts the whole compound, so it must stay outside.
        // "SELECT a FROM t UNION SELECT TOP 3 a FROM u ORDER BY a" wraps "SELECT a FROM u LIMIT 3"
        // and leaves ORDER BY a behind the derived table.
        if (compound && isWord(stop, "ORDER") && isWord(nextSig(stop + 1, e), "BY"))
            break;
        ++stop;
    }
    // Trailing blanks and comments are left for the caller to copy. With "SELECT TOP 1 a FROM t --
    // note" the LIMIT thus goes before the comment; behind it, the limit would be commented out.
    const int last = prevSig(stop, after); // the last significant token of the SELECT
    const int bodyEnd = last + 1;

    QString body = range(after, bodyEnd);
    // T-SQL allows TOP(5)a without a blank. Once the TOP is taken out, the keyword and the first
    // column would run together.
    if (!body.isEmpty() && !body.at(0).isSpace())
        body.prepend(QLatin1Char(' '));
    QString text = m_tokens[i].text.toString();
    if (modifier >= 0)
        text += QLatin1Char(' ') + m_tokens[modifier].text;
    text += body + QStringLiteral(" LIMIT ") + count;
    if (member)
        text = QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") AS vedarud_top")
            + QString::number(++m_topCounter);
    out += text;
    next = bodyEnd;
    return true;
}

// The argument x is already translated, while type is the raw T-SQL type. The type is split into a
// lower-case base and its size in parentheses, so "NVARCHAR (50)" is compared as "nvarchar" and
// keeps "(50)".
QString Translator::castTo(const QString &x, const QString &type)
{
    const QString simple = type.simplified();
    const qsizetype paren = simple.indexOf(QLatin1Char('('));
    const QString base = (paren < 0 ? simple : simple.left(paren)).trimmed().toLower();
    const QString size = paren < 0 ? QString() : simple.mid(paren); // "(10)"
    const bool maxSize = size.contains(QLatin1String("max"), Qt::CaseInsensitive);
    // Both placeholders are filled by one arg() call with two values. Chained calls would search
    // the inserted expression again, and a "%2" inside one of its literals would be replaced.
    const QString cast = QStringLiteral("CAST(%1 AS %2)");

    // On SQLite the comparison yields 1, 0 or NULL. The value 5 gives 1 and so -1, while NULL
    // matches neither WHEN and falls out of the CASE as NULL because there is no ELSE.
    if (base == QLatin1String("bit")) {
        // True reads back as -1, false as 0, NULL stays NULL.
        if (sqlite())
            return QStringLiteral("(CASE (%1)<>0 WHEN 1 THEN -1 WHEN 0 THEN 0 END)").arg(x);
        return cast.arg(x, QStringLiteral("boolean"));
    }
    if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime")
        || base == QLatin1String("datetime2")) {
        if (sqlite())
            return QStringLiteral("datetime(%1)").arg(x);
        return cast.arg(x, QStringLiteral("timestamp"));
    }
    if (base == QLatin1String("date")) {
        if (sqlite())
            return QStringLiteral("date(%1)").arg(x);
        return cast.arg(x, QStringLiteral("date"));
    }
    if (base == QLatin1String("money") || base == QLatin1String("smallmoney"))
        return cast.arg(x, QStringLiteral("NUMERIC(19,4)"));
    if (base == QLatin1String("tinyint"))
        return cast.arg(x, sqlite() ? QStringLiteral("INTEGER") : QStringLiteral("smallint"));
    // A varchar or nvarchar of size max has no length to carry over and becomes text. This test
    // must come before the one for plain nvarchar, which would copy "(max)" into the type.
    if (base == QLatin1String("ntext") || ((base == QLatin1String("varchar") || base == QLatin1String("nvarchar")) && maxSize))
        return cast.arg(x, QStringLiteral("text"));
    if (base == QLatin1String("nvarchar"))
        return cast.arg(x, QStringLiteral("varchar") + size);
    if (base == QLatin1String("nchar"))
        return cast.arg(x, QStringLiteral("char") + size);
    return cast.arg(x, type.trimmed());
}

// CONVERT(type, x [, style]).
bool Translator::convert(int p, QString &out)
{
    const auto args = arguments(p);
    if (args.size() != 2 && args.size() != 3)
        return false;
    const QString type = raw(args[0].first, args[0].second);
    if (type.isEmpty())
        return false;
    const QString x = expr(args[1].first, args[1].second);
    if (args.size() == 2) {
        out += castTo(x, type);
        return true;
    }
    // The style decides the format while the SQL is being translated, so it has to be a literal
    // number. For a variable or an expression there is nothing to look up, and the call is left as
    // written.
    const int styleToken = single(args[2].first, args[2].second);
    if (styleToken < 0 || m_tokens[styleToken].kind != SqlToken::Number)
        return false;
    const int style = m_tokens[styleToken].text.toInt();

    const QString simple = type.simplified();
    const qsizetype paren = simple.indexOf(QLatin1Char('('));
    const QString base = (paren < 0 ? simple : simple.left(paren)).trimmed().toLower();
    const bool textTarget = base == QLatin1String("varchar") || base == QLatin1String("nvarchar")
        || base == QLatin1String("char") || base == QLatin1String("nchar");
    if (!textTarget) {
        // A style given for a conversion to a date or a number: the system
        // writes dates as ISO text, which both engines read without it.
        out += castTo(x, type);
        return true;
    }
    const std::vector<StylePart> *parts = DateStyle(style);
    if (!parts)
        return false; // no counterpart: left for the engine to refuse
    int length = 30; // CONVERT's length when none is given
    if (paren >= 0) {
        const QString inner = simple.mid(paren + 1).chopped(1).trimmed();
        if (inner.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0) {
            // Stands for no limit: it is far above the length of every pattern, so the loop below
            // runs to its end and nothing is cut.
            length = 1 << 30;
        } else {
            bool ok = false;
            length = inner.toInt(&ok);
            if (!ok || length <= 0)
                return false;
        }
    }
    QString format;
    int produced = 0;
    for (const StylePart &part : *parts) {
        // Stops as soon as the target length is filled. varchar(10) with style 120 counts 4, 5, 7,
        // 8, 10 and ends as '%Y-%m-%d', so a common way to drop the time needs no substring call.
        if (produced >= length)
            break;
        switch (part.kind) {
        case 'Y': format += sqlite() ? QStringLiteral("%Y") : QStringLiteral("YYYY"); break;
        case 'M': format += sqlite() ? QStringLiteral("%m") : QStringLiteral("MM"); break;
        case 'D': format += sqlite() ? QStringLiteral("%d") : QStringLiteral("DD"); break;
        case 'h': format += sqlite() ? QStringLiteral("%H") : QStringLiteral("HH24"); break;
        // The two engines spell months and minutes differently: strftime has %m for the month and
        // %M for the minute, TO_CHAR has MM and MI. Mixing them up gives plausible but wrong text
        // rather than an error.
        case 'm': format += sqlite() ? QStringLiteral("%M") : QStringLiteral("MI"); break;
        case 's': format += sqlite() ? QStringLiteral("%S") : QStringLiteral("SS"); break;
        case 'f': format += sqlite() ? QStringLiteral("%f") : QStringLiteral("SS.MS"); break;
        default: format += QLatin1Char(part.literal); break;
        }
        produced += StylePartLength(part);
    }
    QString text = sqlite() ? QStringLiteral("strftime('%1', %2)").arg(format, x)
                            : QStringLiteral("TO_CHAR(CAST(%1 AS timestamp), '%2')").arg(x, format);
    // Needed when the length falls inside a part. varchar(6) with style 120 counts 4, 5, 7, so the
    // format yields seven characters and the last is cut off; varchar(7) meets the length exactly
    // and is not wrapped.
    if (produced > length)
        text = (sqlite() ? QStringLiteral("substr(%1, 1, %2)") : QStringLiteral("SUBSTR(%1, 1, %2)"))
                   .arg(text, QString::number(length));
    out += text;
    return true;
}

// DATEPART(unit, x) as an integer.
QString Translator::datePart(Unit unit, const QString &x)
{
    if (sqlite()) {
        // strftime returns text with leading zeros, such as '03'; the cast makes it the number
        // that DATEPART returns.
        auto field = [&](const char *f) {
            return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QLatin1String(f), x);
        };
        switch (unit) {
        case Unit::Year: return field("%Y");
        case Unit::Quarter: return QLatin1Char('(') + field("%m") + QStringLiteral(" + 2) / 3");
        case Unit::Month: return field("%m");
        case Unit::DayOfYear: return field("%j");
        case Unit::Day: return field("%d");
        // %w counts from 0 for Sunday, so adding 1 gives 1 for Sunday up to 7 for Saturday. The
        // PostgreSQL branch does the same with dow.
        case Unit::Weekday: return QLatin1Char('(') + field("%w") + QStringLiteral(" + 1)");
        case Unit::Hour: return field("%H");
        case Unit::Minute: return field("%M");
        case Unit::Second: return field("%S");
        // Week ends up here, on PostgreSQL as well. The empty text tells function() to leave the
        // call as written.
        default: return QString();
        }
    }
    // DATE_PART returns a floating-point number, and its seconds include the fraction. A cast to
    // integer rounds, so 59.7 would become 60; FLOOR comes first and gives 59.
    auto field = [&](const char *f) {
        return QStringLiteral("CAST(FLOOR(DATE_PART('%1', CAST(%2 AS timestamp))) AS integer)")
            .arg(QLatin1String(f), x);
    };
    switch (unit) {
    case Unit::Year: return field("year");
    case Unit::Quarter: return field("quarter");
    case Unit::Month: return field("month");
    case Unit::DayOfYear: return field("doy");
    case Unit::Day: return field("day");
    case Unit::Weekday: return QLatin1Char('(') + field("dow") + QStringLiteral(" + 1)");
    case Unit::Hour: return field("hour");
    case Unit::Minute: return field("minute");
    case Unit::Second: return field("second");
    default: return QString();
    }
}

// Function calls written NAME ( ... ). Returns false to leave the word as
// written.
bool Translator::function(int i, int e, QString &out, int &next)
{
    // The parenthesis is what makes the word a call. LEFT in "LEFT JOIN" or a column named Year
    // has none behind it and is left alone.
    const int p = nextSig(i + 1, e);
    if (!isPunct(p, "(") || m_match[p] < 0 || m_match[p] >= e)
        return false;
    const int q = m_match[p];
    const QString name = m_tokens[i].text.toString().toUpper();
    const auto args = arguments(p);
    const int argc = int(args.size());
    // An argument is translated when a branch asks for it, not beforehand. Each request runs the
    // translation again, so a branch that needs the text twice should keep it in a variable.
    auto arg = [&](int k) { return expr(args[k].first, args[k].second); };
    // The unit may be a bare word or a plain literal such as 'day', whose quotes are taken off.
    // Any other form gives None, and the call is left as written.
    auto unitOf = [&](int k) {
        const int u = single(args[k].first, args[k].second);
        if (u < 0)
            return Unit::None;
        if (m_tokens[u].kind == SqlToken::Word)
            return ParseUnit(m_tokens[u].text);
        if (m_tokens[u].kind == SqlToken::String && m_tokens[u].text.startsWith(QLatin1Char('\'')))
            return ParseUnit(m_tokens[u].text.mid(1).chopped(1));
        return Unit::None;
    };
    QString text;

    if (name == QLatin1String("GETDATE") || name == QLatin1String("SYSDATETIME")) {
        if (argc != 0)
            return false;
        if (sqlite()) {
            text = QStringLiteral("datetime('now','localtime')");
            // The search goes back to the start of the whole token list, because this method is
            // not told where its range begins. In DEFAULT (GETDATE()) the token before is "(", so
            // no second pair is added.
            if (isWord(prevSig(i, 0), "DEFAULT")) // a column default needs parentheses
                text = QLatin1Char('(') + text + QLatin1Char(')');
        } else {
            text = QStringLiteral("LOCALTIMESTAMP(0)");
        }
    } else if (name == QLatin1String("SCOPE_IDENTITY")) {
        if (argc != 0)
            return false;
        text = sqlite() ? QStringLiteral("last_insert_rowid()") : QStringLiteral("lastval()");
    } else if (name == QLatin1String("ISNULL")) {
        if (argc != 2)
            return false;
        out += QStringLiteral("COALESCE");
        // Only the name is consumed. range() continues at the opening parenthesis and translates
        // the arguments there, so they must not be written here too.
        next = i + 1; // the parentheses and arguments are translated as they stand
        return true;
    } else if (name == QLatin1String("CAST")) {
        if (argc != 1)
            return false;
        int as = -1;
        // Nested groups are skipped, so in CAST(CAST(a AS int) AS money) the AS found belongs to
        // the outer call. A type such as decimal(10,2) hides its comma in a group of its own and
        // still leaves one argument.
        for (int k = p + 1; k < q; ++k) {
            if (isPunct(k, "(") && m_match[k] > k)
                k = m_match[k];
            else if (isWord(k, "AS"))
                as = k;
        }
        if (as < 0 || emptyRange(as + 1, q))
            return false;
        text = castTo(expr(p + 1, as), raw(as + 1, q));
    } else if (name == QLatin1String("CONVERT")) {
        QString converted;
        if (!convert(p, converted))
            return false;
        text = converted;
    } else if (name == QLatin1String("DATEDIFF")) {
        if (argc != 3)
            return false;
        const Unit unit = unitOf(0);
        if (unit == Unit::None)
            return false;
        const QString a = arg(1), b = arg(2);
        if (sqlite()) {
            text = QStringLiteral("datediff('%1', %2, %3)").arg(UnitName(unit), a, b);
        } else {
            const QString ta = QStringLiteral("CAST(%1 AS timestamp)").arg(a);
            const QString tb = QStringLiteral("CAST(%1 AS timestamp)").arg(b);
            auto part = [](const char *f, const QString &t) {
                return QStringLiteral("DATE_PART('%1', %2)").arg(QLatin1String(f), t);
            };
            auto trunc = [](const char *f, const QString &t) {
                return QStringLiteral("DATE_TRUNC('%1', %2)").arg(QLatin1String(f), t);
            };
            switch (unit) {
            case Unit::Year:
                text = QStringLiteral("CAST(%1 - %2 AS integer)").arg(part("year", tb), part("year", ta));
                break;
            case Unit::Quarter:
            case Unit::Month: {
                // Whole years are turned into months or quarters and the difference inside the
                // year is added. From November to the next February that is 1 * 12 + 2 - 11 = 3
                // months, or 1 * 4 + 1 - 4 = 1 quarter.
                const char *f = unit == Unit::Month ? "month" : "quarter";
                text = QStringLiteral("CAST((%1 - %2) * %3 + %4 - %5 AS integer)")
                           .arg(part("year", tb), part("year", ta),
                                unit == Unit::Month ? QStringLiteral("12") : QStringLiteral("4"),
                                part(f, tb), part(f, ta));
                break;
            }
            case Unit::DayOfYear:
            case Unit::Day:
            case Unit::Weekday:
                // On PostgreSQL a date minus a date is a whole number of days. The cast drops the
                // time of day first, so two moments on either side of midnight are one day apart,
                // however close they are.
                text = QStringLiteral("(CAST(%1 AS date) - CAST(%2 AS date))").arg(b, a);
                break;
            // Each date is moved back to its Sunday by subtracting its dow, so the difference is a
            // multiple of 7 and divides evenly. From a Saturday to the next day the Sundays are 7
            // days apart, which gives 1.
            case Unit::Week:
                // Sunday starts a week, as in SQL Server.
                text = QStringLiteral("(((CAST(%1 AS date) - CAST(%2 AS integer)) - (CAST(%3 AS date) - "
                                      "CAST(%4 AS integer))) / 7)")
                           .arg(b, part("dow", tb), a, part("dow", ta));
                break;
            case Unit::Hour:
            case Unit::Minute:
            case Unit::Second: {
                // Both moments are cut down to the unit before they are subtracted, which counts
                // boundaries instead of elapsed time. From 10:59 to 11:01 the hours become 10:00
                // and 11:00, so the result is 3600 / 3600 = 1.
                const char *f = unit == Unit::Hour ? "hour" : unit == Unit::Minute ? "minute" : "second";
                const int seconds = unit == Unit::Hour ? 3600 : unit == Unit::Minute ? 60 : 1;
                text = QStringLiteral("CAST(EXTRACT(EPOCH FROM %1 - %2) / %3 AS integer)")
                           .arg(trunc(f, tb), trunc(f, ta), QString::number(seconds));
                break;
            }
            case Unit::None: return false;
            }
        }
    } else if (name == QLatin1String("DATEADD")) {
        if (argc != 3)
            return false;
        const Unit unit = unitOf(0);
        if (unit == Unit::None)
            return false;
        const QString n = arg(1), d = arg(2);
        if (sqlite()) {
            text = QStringLiteral("dateadd('%1', %2, %3)").arg(UnitName(unit), n, d);
        } else {
            QString step;
            switch (unit) {
            case Unit::Year: step = QStringLiteral("1 year"); break;
            case Unit::Quarter: step = QStringLiteral("3 months"); break;
            case Unit::Month: step = QStringLiteral("1 month"); break;
            case Unit::Week: step = QStringLiteral("7 days"); break;
            case Unit::Hour: step = QStringLiteral("1 hour"); break;
            case Unit::Minute: step = QStringLiteral("1 minute"); break;
            case Unit::Second: step = QStringLiteral("1 second"); break;
            // Day, DayOfYear and Weekday all move the date by whole days; None was turned away
            // above.
            default: step = QStringLiteral("1 day"); break;
            }
            // The number stands in parentheses so that a sum such as a + b is multiplied as a
            // whole by the interval.
            text = QStringLiteral("(CAST(%1 AS timestamp) + (%2) * INTERVAL '%3')").arg(d, n, step);
        }
    } else if (name == QLatin1String("DATEPART") || name == QLatin1String("YEAR")
               || name == QLatin1String("MONTH") || name == QLatin1String("DAY")) {
        Unit unit;
        int x;
        if (name == QLatin1String("DATEPART")) {
            if (argc != 2)
                return false;
            unit = unitOf(0);
            x = 1;
        } else {
            if (argc != 1)
                return false;
            unit = name == QLatin1String("YEAR") ? Unit::Year
                : name == QLatin1String("MONTH") ? Unit::Month
                                                 : Unit::Day;
            x = 0;
        }
        text = datePart(unit, arg(x));
        if (text.isEmpty())
            return false;
    } else if (name == QLatin1String("LEN")) {
        if (argc != 1)
            return false;
        // LEN does not count trailing blanks, but the length functions of both engines do, hence
        // the trim: 'ab' followed by two blanks gives 2.
        text = sqlite() ? QStringLiteral("length(rtrim(%1))").arg(arg(0))
                        : QStringLiteral("LENGTH(RTRIM(CAST(%1 AS text)))").arg(arg(0));
    } else if (name == QLatin1String("LEFT") || name == QLatin1String("RIGHT")) {
        if (argc != 2 || !sqlite())
            return false; // PostgreSQL has both
        const QString x = arg(0), n = arg(1);
        // The start is held at 1 because SQLite's substr counts a negative start from the end. For
        // 'abcde' and 2 the start is 5 - 2 + 1 = 4, giving 'de'. For 7 it would be -1 and give
        // just 'e'; with the limit the whole text comes back.
        text = name == QLatin1String("LEFT")
            ? QStringLiteral("substr(%1, 1, %2)").arg(x, n)
            : QStringLiteral("substr(%1, max(length(%1) - (%2) + 1, 1))").arg(x, n);
    } else if (name == QLatin1String("CHARINDEX")) {
        if (argc != 2)
            return false;
        // CHARINDEX takes the searched-for text first, instr and STRPOS take it second, so the
        // arguments change places. All three count from 1 and return 0 when nothing is found.
        text = (sqlite() ? QStringLiteral("instr(%1, %2)") : QStringLiteral("STRPOS(%1, %2)"))
                   .arg(arg(1), arg(0));
    } else if (name == QLatin1String("SUBSTRING")) {
        if (argc != 3 || !sqlite())
            return false; // PostgreSQL has SUBSTRING(x, start, length)
        text = QStringLiteral("substr(%1, %2, %3)").arg(arg(0), arg(1), arg(2));
    } else {
        return false;
    }
    out += text;
    next = q + 1;
    return true;
}

} // namespace

// Translates the whole text as one run and keeps its semicolons. The tokens are views into sql,
// which lives until the finished string is returned.
QString TranslateSql(const QString &sql, Dialect dialect)
{
    return Translator(TokenViews(sql), dialect).run();
}

QStringList TranslateStatements(const QString &sql, Dialect dialect)
{
    QStringList statements;
    // Each statement gets a Translator of its own, so parentheses are paired within the statement
    // and the alias numbers start again at 1. The semicolons between statements are not part of
    // the results.
    ForEachStatement(TokenViews(sql), [&](auto first, auto last) {
        statements.append(Translator(std::vector<TokenView>(first, last), dialect).run());
    });
    return statements;
}

} // namespace db
