// The table of document kinds against the database made from it: the rows
// of 单据类型, the CHECK on 库单信息.单据类型, the number prefixes and the
// rules the table carries.

#include "database/documenttypes.h"
#include "database/stockprocedure.h"
#include "tests/documents/stock/stocktesthelpers.h"
#include "tests/support/testdb.h"

#include <QSet>
#include <QSqlQuery>

#include <vector>

using namespace stocktest;

namespace {

// A minimal header of 库单信息 of the kind `code`.
bool InsertDocument(db::Connection &c, const QString &number, int code)
{
    return c.ExecNative(Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                          "VALUES (?, '1000002', '80001', '2024-01-05 10:00:00', '2024-01-05', ?, 1)"),
                        {number, code});
}

} // namespace

TEST(DocumentTypes, KindsAgreeWithTheDatabaseAndHaveTheirOwnPrefixes)
{
    for (const db::Dialect dialect : testsupport::Backends()) {
        SCOPED_TRACE(testsupport::BackendName(dialect));
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        QSqlQuery q;
        ASSERT_TRUE(t.connection().ExecNative("SELECT 编号, 名称 FROM 单据类型 ORDER BY 编号", {}, &q));
        std::vector<std::pair<int, QString>> stored;
        while (q.next())
            stored.emplace_back(q.value(0).toInt(), q.value(1).toString());
        q.finish();
        ASSERT_EQ(stored.size(), DocumentTypes().size()) << "every kind has its row of 单据类型, and no other row";
        QSet<QString> prefixes;
        int highest = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            const DocumentType &type = DocumentTypes()[i];
            SCOPED_TRACE(type.code);
            EXPECT_EQ(stored[i].first, type.code);
            EXPECT_EQ(stored[i].second, type.name);
            EXPECT_EQ(FindDocumentType(type.code), &type);
            EXPECT_FALSE(type.prefix.isEmpty());
            prefixes << type.prefix;
            // The CHECK takes every kind's code.
            EXPECT_TRUE(InsertDocument(t.connection(), Q("K") + QString::number(type.code), type.code))
                << S(t.connection().ErrorDescription());
            highest = std::max(highest, type.code);
        }
        EXPECT_EQ(prefixes.size(), qsizetype(DocumentTypes().size()));
        // ... and refuses a code no kind has.
        EXPECT_EQ(FindDocumentType(0), nullptr);
        EXPECT_EQ(FindDocumentType(highest + 1), nullptr);
        EXPECT_FALSE(InsertDocument(t.connection(), Q("K0"), 0));
        EXPECT_FALSE(InsertDocument(t.connection(), Q("KX"), highest + 1));
        EXPECT_EQ(DocumentNumberPrefix(highest + 1, QDate(2024, 1, 5)), QString());
    }

    EXPECT_EQ(DocumentNumberPrefix(DocumentCode::StockIn, QDate(2024, 1, 5)), QStringLiteral("RKD240105"));
    EXPECT_EQ(DocumentNumberPrefix(DocumentCode::Stocktake, QDate(2024, 12, 31)), QStringLiteral("PDD241231"));
    EXPECT_EQ(FindDocumentType(DocumentCode::Stocktake)->counterName, QStringLiteral("出库单"));
    EXPECT_EQ(FindDocumentType(DocumentCode::Requisition)->numberTable, QStringLiteral("申领单据"));
    EXPECT_EQ(FindDocumentType(DocumentCode::Requisition)->lineTable, QStringLiteral("申领明细"));
}

// The rules a row carries: where a save looks its flow up, the batch its
// stored lines post to, and the code its lines are stored with.
TEST(DocumentTypes, RulesComeFromTheRows)
{
    const QVariant batch(QStringLiteral("B-7"));
    for (const DocumentType &type : DocumentTypes()) {
        SCOPED_TRACE(type.code);
        EXPECT_EQ(FlowBindingKind(type.code, 1009), type.methodFromCombo ? 1009 : type.code);
        EXPECT_EQ(database::StoredLineBatch(type.code, batch),
                  type.batch == StoredBatch::Empty ? QStringLiteral("") : QStringLiteral("B-7"));
        EXPECT_EQ(database::StoredLineBatch(type.code, QVariant()), QStringLiteral(""));
        EXPECT_EQ(type.lineCode == type.code, type.code != DocumentCode::Stocktake);
    }
    // The kinds whose method is chosen are stock-in and stock-out; a
    // production receipt posts to the batch "".
    EXPECT_TRUE(FindDocumentType(DocumentCode::StockIn)->methodFromCombo);
    EXPECT_TRUE(FindDocumentType(DocumentCode::StockOut)->methodFromCombo);
    EXPECT_FALSE(FindDocumentType(DocumentCode::Purchase)->methodFromCombo);
    EXPECT_EQ(FindDocumentType(DocumentCode::ProductionStockIn)->batch, StoredBatch::Empty);
    EXPECT_EQ(FindDocumentType(DocumentCode::Stocktake)->lineCode, int(DocumentCode::StockOut));
}
