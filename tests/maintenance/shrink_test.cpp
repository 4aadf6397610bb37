// 压缩数据库 from the menu: the space of deleted rows goes back on both
// backends; the permission check and the failure text.

#include "tests/maintenance/maintenancetest.h"

#include "assets/assetmainwindow.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/smallcommands.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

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

// Rows deleted while another session of the database (an automatic
// ANALYZE, say) still holds an older snapshot stay until it ends: wait for it.
void WaitForOlderSnapshots()
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()
           && Value(MainConnection, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                   "current_database() AND pid <> pg_backend_pid() AND "
                                                   "backend_xmin IS NOT NULL"))
                      .toInt()
                  > 0)
        QThread::msleep(50);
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
        FillStockLines(20000);
        if (dialect == db::Dialect::SQLite)
            Exec(MainConnection, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        Exec(MainConnection, QStringLiteral("DELETE FROM 库房明细"));
        if (dialect == db::Dialect::PostgreSQL)
            WaitForOlderSnapshots();
        const qint64 before = StoredSize(f);

        WarehouseMainWindow window;
        Boxes boxes;
        boxes.ExpectMessage(QStringLiteral("恭喜！数据库压缩完毕"), ui::Answer::OK);
        window.findChild<QAction *>(QStringLiteral("系统维护/压缩数据库"))->trigger();
        EXPECT_TRUE(boxes.Clean());
        EXPECT_LT(StoredSize(f), before / 4) << before;
        EXPECT_EQ(f.LogRows(QStringLiteral("执行了压缩数据库")), 1);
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
