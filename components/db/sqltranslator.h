#pragma once
// Translation of the system's SQL (the T-SQL subset its windows write) into
// the dialect of the backend in use. One tokenizer; rewrites work on tokens,
// never on the raw text, so literals and quoted names are never touched.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {

struct SqlToken {
    enum Kind {
        Whitespace,
        Comment,     // -- line or /* block */
        Word,        // identifier or keyword, including Chinese names
        Bracketed,   // [name]
        Quoted,      // "name"
        String,      // 'text' (N prefix kept in `text`)
        Number,
        Punct,       // operators and punctuation, one token per symbol ("<>", "<=", ">=", "!=" as one)
    };
    Kind kind;
    QString text;
};

std::vector<SqlToken> TokenizeSql(const QString &sql);

// Splits a batch at ";" outside literals, names and comments. Empty
// statements are dropped.
QStringList SplitSqlStatements(const QString &sql);

// What one statement is, as its tokens say (never its raw text: a word
// inside a literal, a quoted name or a comment does not count).
enum class StatementKind {
    Read,  // SELECT, VALUES, TABLE, SHOW, or a WITH that does not write
    Write, // INSERT, UPDATE, DELETE, MERGE, or a WITH that holds one of them
    Other, // anything else: definitions, settings, maintenance, transaction control
};
struct StatementShape {
    StatementKind kind = StatementKind::Other;
    bool returning = false;   // a write with a RETURNING clause of its own
    bool leadingWith = false; // the statement begins with WITH
};
StatementShape ClassifyStatement(QStringView sql);

// Rewrites one statement (or batch) for the dialect.
QString TranslateSql(const QString &sql, Dialect dialect);

// Splits a batch as SplitSqlStatements does and rewrites each statement for
// the dialect, cutting the text into tokens once for both.
QStringList TranslateStatements(const QString &sql, Dialect dialect);

} // namespace db
