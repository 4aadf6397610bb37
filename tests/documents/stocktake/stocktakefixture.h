/*
 * Builds the world a stocktake test runs in and gives short helpers to drive its windows. Seeding
 * goes through the test database's own connection, while Rows reads through the global
 * MainConnection, so two sessions look at the same data. The login record, the modal style and
 * MainConnection are process-wide: the constructor sets them and the destructor puts them back, so
 * one Fixture at a time may live. Tests assert ok() first, then open a window, query a warehouse,
 * type counts by goods and batch, and flush deferred deletes before checking that a window is
 * gone.
 */
#pragma once
// Fixture of the stocktake tests: a fresh database with MainConnection open
// on it (through its connection text, so that report queries reach it), a
// signed-in user 张三 (employee 1000002, company 20001) with permission 36,
// two visible warehouses, a category tree, goods with stock of two
// companies, the document windows registered and message boxes scripted.

#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "documents/stocktake.h"
#include "documents/stocktakewindow.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/controls.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

namespace stocktaketest {

using dbtest::Exec;
using dbtest::S;
using testsupport::Click;
using testsupport::Control;

using testsupport::Q;

inline const QString kMain = QStringLiteral("80001");   // 主仓
inline const QString kSecond = QStringLiteral("80002"); // 副仓

class Fixture {
public:
    // The permission text goes into both the login record and the employee row, so the two agree.
    // A test passes another value, such as "55", to see the menu refuse.
    explicit Fixture(db::Dialect dialect, const QString &permissions = QStringLiteral("36")) : t(dialect)
    {
        // Leaves m_open false and nothing seeded. The destructor still runs, and ok() tells the
        // test to stop.
        if (!t.ok())
            return;
        m_open = MainConnection.Open(t.connectionText());
        登录信息 = LoginRecord();
        登录信息.员工 = {Q("1000002"), Q("张三")};
        登录信息.公司 = {Q("20001"), Q("总公司")};
        登录信息.权限 = permissions;
        auto &c = t.connection();
        Exec(c, Q("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司'), ('20002', '分公司')"));
        Exec(c, Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录, 店面编号, 权限) VALUES "
                  "('1000002', '张三', 0, 1, '20001', ?)"),
             {permissions});
        Exec(c, Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓'), ('80002', '副仓')"));
        Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002'), ('80002', '1000002')"));
        // Categories: 茶叶 > 红茶类, 茶叶 > 绿茶类 (its last child), 饼干类.
        Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES "
                  "('13000001', '茶叶', 0, '0'), ('13000002', '红茶类', 0, '13000001'), "
                  "('13000004', '绿茶类', 0, '13000001'), ('13000003', '饼干类', 0, '0')"));
        // 咖啡 gets no stock row below, so it is listed only by full counts, with an empty quantity.
        Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 单价, 级别, 上级, 隐藏) VALUES "
                  "('13000010', '红茶', '500g', '盒', 12.5, 1, '13000002', 0), "
                  "('13000011', '绿茶', '250g', '盒', 8, 1, '13000004', 0), "
                  "('13000012', '饼干', NULL, '包', 3.75, 1, '13000003', 0), "
                  "('13000013', '咖啡', NULL, '罐', 30, 1, '13000003', 0)"));
        // For company 20001, 主仓 holds two batches of one goods, a row with an empty batch and a
        // batch at 0. The 99 of company 20002 shares goods, warehouse and batch with B1, so a
        // query that forgets the company shows it.
        Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20001', '80001', '13000010', 'B1', 10, 12), "
                  "('20001', '80001', '13000010', 'B2', 4, 13), "
                  "('20001', '80001', '13000011', '', 6, 8), "
                  "('20001', '80001', '13000012', 'Z', 0, 2), "
                  "('20001', '80002', '13000012', 'B9', 1, 3.5), "
                  "('20002', '80001', '13000010', 'B1', 99, 1)"));
        RegisterDocumentWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~Fixture()
    {
        // Windows close while message boxes are still scripted and MainConnection is still open,
        // so anything they do on closing finds both in place.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        Flush();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        // Fails the test if the recorder has problems left.
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
        MainConnection.Close();
        登录信息 = LoginRecord();
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    bool ok() const { return t.ok() && m_open; }
    std::string error() const { return S(t.ok() ? MainConnection.ErrorDescription() : t.error()); }
    db::Connection &c() { return t.connection(); }

    // Outside a running event loop, deleteLater() has not taken effect yet. Sending the deferred
    // deletes by hand makes closed windows really go, so QPointers turn null.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Rows of a query, fields joined by "|", NULL as "NULL".
    QStringList Rows(const QString &sql)
    {
        return testsupport::QueryRows(MainConnection, sql);
    }
    QStringList Stock(const QString &warehouse = kMain)
    {
        // Lists both companies, so 20001's B1 of 13000010 comes first in 主仓 and tests can use
        // first() for it.
        return Rows(Q("SELECT 公司编号, 商品编号, 发票号, 数量 FROM 库存信息 WHERE 仓库编号 = '") + warehouse
                    + Q("' ORDER BY 公司编号, 商品编号, 发票号"));
    }
    int Count(const char *table) { return int(Rows(Q("SELECT 1 FROM ") + Q(table)).size()); }

    // The count window, opened through the registry and shown.
    StocktakeWindow *Open()
    {
        const ui::OpenResult r = ui::OpenWindow(QStringLiteral("StocktakeWindow"));
        auto *w = qobject_cast<StocktakeWindow *>(r.window.data());
        EXPECT_TRUE(w);
        if (w)
            w->show();
        return w;
    }

    testsupport::TestDatabase t;
    ui::DialogRecorder boxes;

private:
    bool m_open = false;
};

inline void Tick(QWidget *w, const char *name, bool on)
{
    if (auto *b = Control<QCheckBox>(w, name))
        b->setChecked(on);
}

inline void Choose(QWidget *w, const char *combo, const QString &code)
{
    auto *box = Control<QComboBox>(w, combo);
    ASSERT_TRUE(box);
    // A missing code gives findData -1, which clears the selection and trips the check below. That
    // check leaves only this helper; the caller runs on.
    box->setCurrentIndex(box->findData(code.toInt()));
    ASSERT_GE(box->currentIndex(), 0) << combo << " " << S(code);
}

// Queries the stock of a warehouse (按仓库 ticked) with the given options.
inline void QueryWarehouse(StocktakeWindow *w, const QString &warehouse, bool full = false, bool merged = false)
{
    // All options are set on each call, so ticks left by an earlier query do not carry over.
    Tick(w, "Chk_按仓库", true);
    Choose(w, "Cb_仓库", warehouse);
    Tick(w, "Chk_全盘", full);
    Tick(w, "Chk_合并", merged);
    Click(w, "Button_查询");
}

// The grid row whose 物品编号 and 发票号 are given (-1 when none).
inline int RowOf(grid::FlexGrid *g, const QString &goods, const QString &batch = QString())
{
    const int goodsCol = StocktakeColumn(*g, Q("物品编号"));
    const int batchCol = StocktakeColumn(*g, Q("发票号"));
    for (int r = 1; r < g->Rows(); ++r) {
        // A merged layout has no 发票号 column, so the batch is ignored and the first row of the
        // goods wins. Row 0 holds the titles.
        if (g->TextMatrix(r, goodsCol) == goods && (batchCol < 0 || g->TextMatrix(r, batchCol) == batch))
            return r;
    }
    return -1;
}

// Types a cell of the count grid as the user would (false when refused).
inline bool Type(StocktakeWindow *w, const QString &goods, const QString &batch, const char *title,
                 const QString &text)
{
    grid::FlexGrid *g = w->countGrid();
    const int row = RowOf(g, goods, batch);
    EXPECT_GE(row, 1) << S(goods) << " " << S(batch);
    // False also comes back for a missing row, but the expectation above has then already failed
    // the test, so it can't pass as a refusal.
    return row >= 1 && g->EditCell(row, StocktakeColumn(*g, Q(title)), text);
}

inline StocktakeDifferenceWindow *DifferenceWindow()
{
    return qobject_cast<StocktakeDifferenceWindow *>(ui::LoadedWindow(QStringLiteral("StocktakeDifferenceWindow")));
}

} // namespace stocktaketest
