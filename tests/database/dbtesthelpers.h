#pragma once
// Small helpers of the database module's tests.

#include "components/db/connection.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Readable QString values in gtest messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace dbtest {

inline std::string S(const QString &text) { return text.toStdString(); }

// Runs a statement with positional values; a failure fails the test (with
// the backend's text) and returns false.
inline bool Exec(db::Connection &c, const QString &sql, const QVariantList &values = {})
{
    const bool ok = c.ExecNative(sql, values);
    EXPECT_TRUE(ok) << S(sql) << "\n" << S(c.ErrorDescription());
    return ok;
}

// The first column of the first row, or an invalid QVariant (and a test
// failure) when the query fails or has no row.
inline QVariant Value(db::Connection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    if (!c.ExecNative(sql, values, &q)) {
        ADD_FAILURE() << S(sql) << "\n" << S(c.ErrorDescription());
        return {};
    }
    if (!q.next()) {
        ADD_FAILURE() << "no row: " << S(sql);
        return {};
    }
    return q.value(0);
}

// Number of rows a query gives.
inline int Count(db::Connection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    if (!c.ExecNative(sql, values, &q)) {
        ADD_FAILURE() << S(sql) << "\n" << S(c.ErrorDescription());
        return -1;
    }
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

} // namespace dbtest
