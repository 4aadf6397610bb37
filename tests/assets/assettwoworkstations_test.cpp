// Two workstations saving into the same rows: the other workstation runs on
// a thread with a connection of its own and holds its uncommitted rows while
// this workstation saves, then commits once this save waits for it. On
// PostgreSQL the save that comes second fails whole, and a retry works.
// SQLite lets one writer at a time in (the second waits at BEGIN), so there
// the second save either meets the committed rows or is refused.

#include "assetfixture.h"
#include "edittest.h"

#include "components/db/connection.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"
#include "tests/support/lockwaits.h"

#include <QTabWidget>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using assettest::AssetWorld;
using assettest::EditWindow;

namespace {

// The other workstation: on its own thread and connection it begins a
// transaction and runs `statement`, then commits once this workstation's
// save waits for it (PostgreSQL: seen from its own session; SQLite: through
// the busy handler of this workstation's connection), or once the save has
// returned without ever waiting.
class OtherWorkstation {
public:
    OtherWorkstation(const db::ConnectionTarget &target, const QString &statement, const QVariantList &values)
        : m_waits(MainConnection), m_thread([this, target, statement, values] { run(target, statement, values); })
    {
        testsupport::WaitUntil([this] { return m_holding || m_done; });
    }
    ~OtherWorkstation() { join(); }

    // True once its statement ran inside its open transaction.
    bool holding() const { return m_holding; }
    // Called once this workstation's save has returned: a wait that has not
    // come by then never comes.
    void join()
    {
        m_saveReturned = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // After join(): whether the save waited for this workstation before its
    // commit, and what failed, if anything.
    bool sawWaiter() const { return m_sawWaiter; }
    QString error() const { return m_error; }

private:
    void run(const db::ConnectionTarget &target, const QString &statement, const QVariantList &values)
    {
        db::Connection c;
        const auto fail = [&](const QString &what) {
            m_error = what + QStringLiteral(": ") + c.ErrorDescription();
            m_done = true;
        };
        if (!c.OpenTarget(target))
            return fail(QStringLiteral("open"));
        if (!c.BeginTrans())
            return fail(QStringLiteral("begin"));
        if (!c.ExecNative(statement, values))
            return fail(QStringLiteral("statement"));
        m_holding = true;
        m_sawWaiter = testsupport::WaitUntilWaiting(c, m_waits.state(), [this] { return m_saveReturned.load(); });
        if (!c.CommitTrans())
            return fail(QStringLiteral("commit"));
        c.Close();
        m_done = true;
    }

    testsupport::SqliteLockWaits m_waits; // this workstation's waits, on SQLite
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_saveReturned{false};
    bool m_sawWaiter = false;
    QString m_error;
    std::thread m_thread;
};

// This workstation's save while the other one holds its rows; `succeeds`
// is what the save must answer. The boxes it showed (OK answered).
QStringList SaveAgainst(EditWindow &e, OtherWorkstation &other, bool succeeds)
{
    EXPECT_TRUE(other.holding()) << other.error().toStdString();
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    EXPECT_EQ(e->SaveAsset(), succeeds) << boxes.MessageTexts().join('|').toStdString();
    other.join();
    EXPECT_TRUE(other.sawWaiter()) << "the save never waited for the other workstation";
    EXPECT_EQ(other.error(), QString());
    EXPECT_FALSE(MainConnection.InTransaction());
    return boxes.MessageTexts();
}

} // namespace

// The other workstation stores the number this one checked as free; this
// save writes nothing and keeps the form: on PostgreSQL its INSERT fails with
// the server's text; with a new number the same form saves.
TEST(AssetTwoWorkstations, ANumberTakenBetweenTheCheckAndTheInsert)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY1','颜色')")));
        EditWindow e;
        e.fillMinimal();
        e.set("Edit_备注", QStringLiteral("本机"));
        e->Pages()->setCurrentIndex(1);
        ASSERT_TRUE(e->Accessories().AddPicked({"103", "轿车", "", "辆", "1", "", "", "1", ""}));
        e->Pages()->setCurrentIndex(4);
        ASSERT_TRUE(e->CustomItems().Grid()->EditCell(1, 2, QStringLiteral("蓝")));
        const QString number = e.text("Edit_资产编号");
        OtherWorkstation other(w.database().target(),
                               QStringLiteral("INSERT INTO 固定资产(资产编号,使用部门编号,公司编号,状态,物品编号,资产数量,备注) "
                                              "VALUES (?,'30001','20001',1,'101',1,'别处')"),
                               {number});
        const QStringList boxes = SaveAgainst(e, other, false);
        ASSERT_EQ(boxes.size(), 1);
        const QString failed = QStringLiteral("固定资产保存失败！错误信息:\r\n");
        if (d == db::Dialect::PostgreSQL) {
            // The server's text follows the window's own words.
            EXPECT_TRUE(boxes[0].startsWith(failed)) << boxes[0].toStdString();
            EXPECT_GT(boxes[0].size(), failed.size());
        } else {
            // Refused at the INSERT, or - had the other committed before
            // the check - by the check.
            EXPECT_TRUE(boxes[0].startsWith(failed) || boxes[0] == QStringLiteral("已经存使用该编号的固定资产,请重新设定!"))
                << boxes[0].toStdString();
        }
        // Only the other workstation's row; nothing of this save.
        EXPECT_EQ(w.column(QStringLiteral("SELECT 备注 FROM 固定资产")), QStringList{QStringLiteral("别处")});
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属设备")), 0);
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 自定数据")), 0);
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE '添加新的固定资产%'")), 0);
        // The form is kept; the user sets another number and saves.
        EXPECT_EQ(e.text("Edit_备注"), QStringLiteral("本机"));
        EXPECT_TRUE(e->Accessories().HasChanges());
        e.set("Edit_资产编号", number + QStringLiteral("B"));
        ui::DialogRecorder again;
        again.SetAutoAnswerOk(true);
        EXPECT_TRUE(e->SaveAsset()) << again.MessageTexts().join('|').toStdString();
        EXPECT_EQ(w.value(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号='") + number + "B'"), QStringLiteral("本机"));
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属设备 WHERE 主资产编号='") + number + "B'"), 1);
    }
}

// Both workstations store a first value of one custom item of one asset,
// the other committing first. PostgreSQL: this save fails whole (the asset
// row and its backup rolled back too), and the retry updates the stored
// value. SQLite: this save waits at its start and then finds the stored
// value, which it updates. Never two rows.
TEST(AssetTwoWorkstations, TwoFirstValuesOfOneCustomItem)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        w.setPermissions(QStringLiteral("24"));
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY1','颜色')")));
        EditWindow e(QStringLiteral("A1"));
        e.set("Edit_备注", QStringLiteral("改"));
        e->Pages()->setCurrentIndex(4);
        grid::FlexGrid *custom = e->CustomItems().Grid();
        ASSERT_EQ(custom->Rows(), 2);
        ASSERT_EQ(custom->TextMatrix(1, 0), QStringLiteral("ZDY1"));
        ASSERT_TRUE(custom->EditCell(1, 2, QStringLiteral("蓝")));
        OtherWorkstation other(w.database().target(),
                               QStringLiteral("INSERT INTO 自定数据(资产编号,自定编号,自定名称,自定数据) VALUES ('A1','ZDY1','颜色',?)"),
                               {QStringLiteral("红")});
        const bool postgres = d == db::Dialect::PostgreSQL;
        const QStringList boxes = SaveAgainst(e, other, !postgres);
        if (postgres) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("自定义信息保存失败！错误信息:\r\n"))) << boxes[0].toStdString();
            EXPECT_EQ(w.column(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 资产编号='A1'")),
                      QStringList{QStringLiteral("红")});
            EXPECT_EQ(w.value(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号='A1'")), QString());
            EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 资产修改备份")), 0);
            // The retry finds the stored value and updates it.
            EXPECT_TRUE(e->CustomItems().HasChanges());
            ui::DialogRecorder again;
            again.SetAutoAnswerOk(true);
            EXPECT_TRUE(e->SaveAsset()) << again.MessageTexts().join('|').toStdString();
        } else {
            EXPECT_EQ(boxes, QStringList{QStringLiteral("固定资产保存成功。")});
        }
        EXPECT_EQ(w.column(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 资产编号='A1'")),
                  QStringList{QStringLiteral("蓝")});
        EXPECT_EQ(w.value(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号='A1'")), QStringLiteral("改"));
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 资产修改备份")), 1);
    }
}
