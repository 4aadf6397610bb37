// The table of document kinds against the database's own names, and the
// number prefixes.

#include "database/documenttypes.h"
#include "tests/documents/stock/stocktesthelpers.h"
#include "tests/support/testdb.h"

#include <QSet>
#include <QSqlQuery>

using namespace stocktest;

TEST(DocumentTypes, KindsAgreeWithTheDatabaseAndHaveTheirOwnPrefixes)
{
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    QSqlQuery q;
    ASSERT_TRUE(t.connection().ExecNative("SELECT 编号, 名称 FROM 单据类型 ORDER BY 编号", {}, &q));
    int code = 0;
    QSet<QString> prefixes;
    while (q.next()) {
        ++code;
        const DocumentType *type = FindDocumentType(code);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(q.value(0).toInt(), code);
        EXPECT_EQ(type->code, code);
        EXPECT_EQ(type->name, q.value(1).toString());
        EXPECT_FALSE(type->windowClass.isEmpty());
        prefixes << type->prefix;
    }
    EXPECT_EQ(code, 14);
    EXPECT_EQ(prefixes.size(), 14);
    EXPECT_EQ(FindDocumentType(0), nullptr);
    EXPECT_EQ(FindDocumentType(15), nullptr);

    EXPECT_EQ(DocumentNumberPrefix(1, QDate(2024, 1, 5)), QStringLiteral("RKD240105"));
    EXPECT_EQ(DocumentNumberPrefix(6, QDate(2024, 12, 31)), QStringLiteral("PDD241231"));
    EXPECT_EQ(FindDocumentType(6)->counterName, QStringLiteral("出库单"));
    EXPECT_EQ(FindDocumentType(4)->numberTable, QStringLiteral("申领单据"));
    EXPECT_EQ(DocumentNumberPrefix(15, QDate(2024, 1, 5)), QString());
}
