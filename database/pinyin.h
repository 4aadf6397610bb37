#pragma once
// The pinyin initials of a text, shared by the client's search helper
// (ToPinyinInitials) and the database function f_GetPy, so that a search
// compares like with like on either side.
//
// The table behind it is made at build time from gb2312-pinyin-initials.txt
// (scripts/make-pinyin-initials.py writes that file from Unihan).

#include <QString>

struct sqlite3;

namespace database {

// The search form of a text, worked on code points:
//  - blanks (U+0020 and the ideographic space U+3000) are trimmed at both ends;
//  - a GB2312 hanzi becomes the lower-case initial of its first reading
//    (中 -> z), or stays when the reading has no initial consonant (爱);
//  - the full-width forms U+FF01..U+FF5E become ASCII (Ａ -> A), U+3000 a blank;
//  - everything else stays as it is, in the case it was typed.
QString PinyinInitials(const QString &text);

// The initial of one character: 'z' for 中, 0 when it is no GB2312 hanzi or
// its reading has no initial.
char PinyinInitialOf(char32_t codePoint);

// Every GB2312 hanzi, in GB2312 order (for tests and tools).
QString Gb2312Hanzi();

// The PostgreSQL function f_GetPy(text), made from the same table: one
// CREATE OR REPLACE FUNCTION statement.
QString PostgresPinyinFunctionSql();

// Registers f_GetPy(text) on a SQLite connection (deterministic; NULL gives
// NULL). Installed on every connection by RegisterDatabaseProcedures.
void InstallSqlitePinyinFunction(sqlite3 *handle);

} // namespace database
