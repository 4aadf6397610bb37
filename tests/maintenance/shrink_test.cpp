// 压缩数据库 from the menu: the space of deleted rows goes back on both
// backends; the permission check and the failure text.

#include "tests/maintenance/maintenancetest.h"

#include "assets/assetmainwindow.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/smallcommands.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/waituntil.h"

#include <QAction>
#include <QFileInfo>

#include <memory>

using namespace maintenancetest;

namespace {

// Enough rows to fill a few megabytes, in one statement per thousand.
void FillStockLines(int rows)
{
    const QString text = QString(200, QLatin1Char('x'));
    for (int start = 0; start < rows; start += 1000) {
        QStringList values;
        for (int i = start; i < qMin(rows, start + 1000); ++i)
            values << QStringLiteral("('D%1', '80001', 'G001', 1, 1, '%2', 1)").arg(i).arg(text);
        Exec(MainConnection, QStringLiteral("INSERT INTO 库房明细 (单据编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 单据类型) VALUES ")
                                 + values.join(QLatin1Char(',')));
    }
}

qint64 StoredSize(Fixture &f)
{
    if (f.dialect() == db::Dialect::SQLite) {
        const QString file = f.database().target().database;
        return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
    }
    return Value(MainConnection, QStringLiteral("SELECT pg_total_relation_size('库房明细')")).toLongLong();
}

// PostgreSQL: deleted rows stay while a session of this database may still
// see them (an automatic ANALYZE that began before the DELETE, say): waits
// until none is left. Sessions of other databases on the server do not
// count: their transactions must not keep this database's space.
void WaitUntilNothingHereSeesTheDeletedRows()
{
    // An xid newer than the DELETE's, without the epoch.
    const qint64 full = Value(MainConnection, QStringLiteral("SELECT txid_current()")).toLongLong();
    const QString mark = QStringLiteral("CAST('%1' AS xid)").arg(full % 4294967296LL);
    const QString older = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND ((backend_xid IS NOT NULL AND age(backend_xid) > age(%1)) "
        "OR (backend_xmin IS NOT NULL AND age(backend_xmin) > age(%1)))")
                              .arg(mark);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Value(MainConnection, older).toInt() == 0; }))
        << "a session of the database that may see the deleted rows never ended";
}

} // namespace

TEST(Shrink, FromTheMenuGivesTheSpaceOfDeletedRowsBack)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterMaintenanceWindows();
        f.SetPermissions({QStringLiteral("88")});
        // PostgreSQL: a transaction of another database on the server, begun
        // before the DELETE and open throughout, keeps nothing of this one.
        std::unique_ptr<db::Connection> elsewhere;
        if (dialect == db::Dialect::PostgreSQL) {
            elsewhere = testsupport::OpenServerAdmin();
            ASSERT_TRUE(elsewhere->BeginTrans());
            ASSERT_TRUE(Value(*elsewhere, QStringLiteral("SELECT txid_current()")).isValid());
        }
        FillStockLines(20000);
        if (dialect == db::Dialect::SQLite)
            Exec(MainConnection, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        Exec(MainConnection, QStringLiteral("DELETE FROM 库房明细"));
        if (dialect == db::Dialect::PostgreSQL)
            WaitUntilNothingHereSeesTheDeletedRows();
        const qint64 before = StoredSize(f);

        WarehouseMainWindow window;
        Boxes boxes;
        boxes.ExpectMessage(QStringLiteral("恭喜！数据库压缩完毕"), ui::Answer::OK);
        window.findChild<QAction *>(QStringLiteral("系统维护/压缩数据库"))->trigger();
        EXPECT_TRUE(boxes.Clean());
        EXPECT_LT(StoredSize(f), before / 4) << before;
        EXPECT_EQ(f.LogRows(QStringLiteral("执行了压缩数据库")), 1);
        if (elsewhere)
            EXPECT_TRUE(elsewhere->RollbackTrans());
    }
}

TEST(Shrink, RefusedWritesNothingAndAFailureShowsTheDatabasesTextAlone)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterMaintenanceWindows();
        AssetMainWindow window;
        QAction *item = window.MenuItem(QStringLiteral("数据管理/压缩数据库"));
        ASSERT_TRUE(item);
        {
            f.SetPermissions({QStringLiteral("8"), QStringLiteral("880")});
            Boxes boxes;
            boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
            item->trigger();
            EXPECT_TRUE(boxes.Clean());
            EXPECT_EQ(f.LogRows(QStringLiteral("执行了压缩数据库")), 0);
        }
        // Inside an open transaction the database refuses; its own text is
        // the whole message, and the log line of the attempt stays.
        f.SetPermissions({QStringLiteral("88")});
        ASSERT_TRUE(MainConnection.BeginTrans());
        Boxes boxes;
        boxes.ExpectMessage(ui::Answer::OK);
        item->trigger();
        ASSERT_TRUE(MainConnection.CommitTrans());
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_TRUE(boxes.LastMessageText().contains(QStringLiteral("VACUUM"))) << S(boxes.LastMessageText());
        EXPECT_FALSE(boxes.LastMessageText().contains(QStringLiteral("恭喜")));
        EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);
        EXPECT_EQ(f.LogRows(QStringLiteral("执行了压缩数据库")), 1);
    }
}
