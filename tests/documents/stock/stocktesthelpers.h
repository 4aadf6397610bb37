#pragma once
// Small helpers of the stock and flow tests.

#include "components/db/connection.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace stocktest {

inline std::string S(const QString &text) { return text.toStdString(); }
inline QString Q(const char *utf8) { return QString::fromUtf8(utf8); }

// Runs a portable statement; a failure fails the test.
inline bool Exec(db::Connection &c, const QString &sql, const QVariantList &values = {})
{
    const bool ok = c.ExecNative(sql, values);
    EXPECT_TRUE(ok) << S(sql) << "\n" << S(c.ErrorDescription());
    return ok;
}

} // namespace stocktest
