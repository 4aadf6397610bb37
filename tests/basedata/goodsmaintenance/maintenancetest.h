/*
 * Seeds a test database, opens the real windows on it, drives them with mouse clicks and action
 * triggers, and reads the result back with SQL. A test constructs a Fixture, asserts ok(), opens
 * the goods window and only then uses the acting helpers, which find widgets by object name or
 * cell text. The database and the dialog recorder are shared by the whole test: expected answers
 * are queued in the recorder before the click that raises the message. The destructor unloads the
 * windows and reports whatever the recorder still holds as a problem.
 */
#pragma once
// Fixture of the goods maintenance tests: the goods database of the goods
// tests with three employees, categories (one with the prefix YL, one
// below another, one whose parent is missing), goods, packages, stock, the
// windows registered, and helpers that act as a user does: clicks on tree
// items and grid rows, toolbar buttons by their names.

#include "basedata/basedatawindows.h"
#include "basedata/goodscategorydialogs.h"
#include "basedata/goodspicker.h"
#include "basedata/goodsrecords.h"
#include "basedata/goodswindow.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/gbk.h"
#include "tests/basedata/goods/goodstesthelpers.h"
#include "tests/support/controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace mtest {

using namespace goodstest;
using basedata::GoodsWindow;
using dbtest::Count;
using testsupport::Click;
using testsupport::Control;

// Delivers only pending deleteLater() requests. A test that expects a QPointer to a closed window
// to be null calls this first, since no event loop runs in between to do the deletion.
inline void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The windows this part of the program opens.
inline const QStringList kWindows = {
    QStringLiteral("GoodsEditWindow"),     QStringLiteral("PackageEditWindow"),
    QStringLiteral("AddGoodsCategoryWindow"), QStringLiteral("EditGoodsCategoryWindow"),
    QStringLiteral("TreePickerWindow"),    QStringLiteral("GoodsPickerWindow"),
    QStringLiteral("GoodsWindow"),
};

class Fixture {
public:
    explicit Fixture(db::Dialect dialect, const QString &permissions = QStringLiteral("27$28$34$90$92"))
        : d(dialect)
    {
        // A constructor cannot run ASSERT_*, so a failed database leaves the fixture unseeded and
        // the test has to stop on ok() itself.
        if (!d.ok())
            return;
        auto &c = d.connection();
        d.AddUser(permissions, Q(",13000001,13000002,13000005,10000"), 0);
        Exec(c, Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录, 商品权限) VALUES ('1000003', '李四', 0, 1, NULL), "
                  "('1000004', '王五', 0, 1, '13000002')"));
        d.AddCategory(Q("13000001"), Q("0"), Q("饮料"), Q("YL"));
        d.AddCategory(Q("13000002"), Q("0"), Q("食品"));
        d.AddCategory(Q("13000003"), Q("13000001"), Q("茶叶"));
        d.AddCategory(Q("13000005"), Q("0"), Q("空类"));
        // The parent 13999999 is never added, which makes this the category with a missing parent.
        d.AddCategory(Q("13000009"), Q("13999999"), Q("孤类"));
        d.AddGoods({Q("YL13000010"), Q("红茶"), Q("500g"), Q("盒"), 12.5, Q("杭州"), Q("特级"), Q("13000003"), Q("hc")});
        d.AddGoods({Q("YL13000011"), Q("绿茶"), Q("250g"), Q("盒"), 8, Q("安徽"), Null(), Q("13000003"), Q("lc")});
        d.AddGoods({Q("13000012"), Q("饼干"), Null(), Q("包"), 3.75, Null(), Q("散装"), Q("13000002"), Q("bg")});
        d.AddGoods({Q("13000014"), Q("旧货"), Null(), Q("个"), 1, Null(), Null(), Q("13000005"), Q("jh"), 1, 1});
        d.AddGoods({Q("13000016"), Q("白糖"), Null(), Q("袋"), 4, Null(), Null(), Q("13000002"), Q("bt")});
        d.AddGoods({Q("13000020"), Q("礼盒"), Q("节日装"), Q("套"), 0, Null(), Q("节日"), Q("13000001"), Q("lh"), 2});
        d.AddMember(Q("13000020"), Q("YL13000010"), 2);
        d.AddMember(Q("13000020"), Q("YL13000011"), 1.5);
        d.AddStock(Q("20001"), Q("80001"), Q("YL13000010"), Q("B1"), 10, 12.25);
        // Only 盒 and 瓶 are stored units; goods above also use 包, 个, 袋 and 套, so a unit text need
        // not have a row here.
        Exec(c, Q("INSERT INTO 单位信息 (编号, 名称) VALUES ('170001', '盒'), ('170002', '瓶')"));
        basedata::RegisterBaseDataWindows();
        // This setting outlives the fixture, so the destructor puts Blocking back for whatever
        // runs next.
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~Fixture()
    {
        // GoodsWindow stands last in kWindows: dialogs it parents are unloaded before it rather
        // than destroyed along with it.
        for (const QString &name : kWindows)
            ui::UnloadWindow(name);
        Flush();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    bool ok() const { return d.ok(); }
    db::Connection &c() { return d.connection(); }

    GoodsWindow *OpenGoodsWindow()
    {
        const ui::OpenResult r = ui::OpenWindow(basedata::GoodsWindowClass());
        auto *w = qobject_cast<GoodsWindow *>(r.window.data());
        // The click helpers work with on-screen geometry, so the window must be exposed before
        // they are used. The result is null when no window opened or it has another type.
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    int LogRows(const QString &event)
    {
        return Count(c(), Q("SELECT ID FROM 系统日志 WHERE 操作事件 = ?"), {event});
    }
    QVariant GoodsValue(const QString &code, const char *column)
    {
        // A placeholder cannot stand for a column name, so the column is pasted into the statement
        // and must be a literal from the test; the number is bound.
        return Value(c(), Q("SELECT ") + Q(column) + Q(" FROM 商品信息 WHERE 编号 = ?"), {code});
    }
    int GoodsRows(const QString &code) { return Count(c(), Q("SELECT ID FROM 商品信息 WHERE 编号 = ?"), {code}); }
    // The members of a package as "编号×数量" in stored order.
    QStringList Members(const QString &package)
    {
        QStringList members;
        QSqlQuery q(c().database());
        q.prepare(Q("SELECT 物品编号, 数量, 摘要 FROM 包裹信息 WHERE 包裹编号 = ? ORDER BY ID"));
        q.addBindValue(package);
        EXPECT_TRUE(q.exec());
        // A NULL 摘要 adds nothing, any other value follows after a space; an empty but non-NULL
        // text therefore leaves a trailing space and can be told from NULL.
        while (q.next())
            members << q.value(0).toString() + Q("×") + db::NumberText(q.value(1).toDouble())
                           + (q.value(2).isNull() ? QString() : Q(" ") + q.value(2).toString());
        return members;
    }

    // Makes the database refuse a statement: `timing` is e.g. "BEFORE DELETE
    // ON 包裹信息", `condition` a test on NEW or OLD. Returns the statement
    // that removes the refusal again.
    QString Refuse(const QString &timing, const QString &condition)
    {
        // The counter gives each trigger its own name (refuse_1, refuse_2), so several refusals
        // can be active in one test.
        const QString name = Q("refuse_") + QString::number(++m_refusals);
        if (d.dialect() == db::Dialect::SQLite) {
            Exec(c(), Q("CREATE TRIGGER ") + name + Q(" ") + timing + Q(" FOR EACH ROW WHEN ") + condition
                          + Q(" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
            return Q("DROP TRIGGER ") + name;
        }
        // A trigger here needs a function to call. OR REPLACE lets a second refusal define it
        // again, and all refusals share it.
        Exec(c(), Q("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
                    "$f$ BEGIN RAISE EXCEPTION 'refused by the test'; END $f$"));
        Exec(c(), Q("CREATE TRIGGER ") + name + Q(" ") + timing + Q(" FOR EACH ROW WHEN (") + condition
                      + Q(") EXECUTE FUNCTION refuse_row()"));
        // DROP TRIGGER needs the table here, taken as the last word of timing: "BEFORE INSERT ON
        // 商品信息" gives 商品信息. So timing must end with the table name, without a trailing space.
        return Q("DROP TRIGGER ") + name + Q(" ON ") + timing.section(QLatin1Char(' '), -1);
    }

    // The grant module as "Spsq.dll" in the program folder; its calls land
    // in GrantCalls().
    void InstallGrantModule()
    {
        // QFile::copy does not overwrite, so this fails if the folder already holds the module.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(GRANT_MODULE), ModulePath()));
    }
    QString ModulePath() const { return qEnvironmentVariable("VEDARUD_HOME") + Q("/Spsq.dll"); }
    QStringList GrantCalls() const
    {
        QFile f(qEnvironmentVariable("VEDARUD_HOME") + Q("/grant-calls.txt"));
        // No file reads as no calls, so a test can compare with an empty list.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return services::FromGbk(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    GoodsDatabase d;
    ui::DialogRecorder boxes;

private:
    int m_refusals = 0;
};

// ---- acting on windows as a user does

inline void Toolbar(GoodsWindow *w, const char *caption)
{
    // The object name is "Button_" plus the caption, so "添加物品" finds Button_添加物品.
    QAction *action = w->findChild<QAction *>(Q("Button_") + Q(caption));
    ASSERT_NE(action, nullptr) << caption;
    action->trigger();
}

inline QTreeWidgetItem *TreeItem(GoodsWindow *w, const QString &text)
{
    QTreeWidget *tree = w->categoryTree();
    // The first item with this exact text wins, so captions looked up here should be unique in the
    // tree.
    for (int i = 0; i < TreeItemCount(tree); ++i)
        if (TreeItemAt(tree, i)->text(0) == text)
            return TreeItemAt(tree, i);
    ADD_FAILURE() << "no tree item " << S(text);
    return nullptr;
}

// A click on the item's text.
inline void ClickTree(GoodsWindow *w, const QString &text)
{
    QTreeWidget *tree = w->categoryTree();
    QTreeWidgetItem *item = TreeItem(w, text);
    ASSERT_NE(item, nullptr);
    // The rectangle below is in viewport coordinates; an item scrolled out of view would be missed
    // by the click. The last check proves the click reached the item.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
}

inline int RowOf(grid::FlexGrid *g, const QString &text, int col = 1)
{
    // Row 0 holds the titles, so the search starts at 1 and a found row is always above 0; -1
    // makes ClickRow's assertion fail. Column 1 is the name, column 0 the number.
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, col) == text)
            return r;
    return -1;
}

inline QStringList Column(grid::FlexGrid *g, int col, bool visibleOnly = true)
{
    QStringList texts;
    for (int r = 1; r < g->Rows(); ++r)
        if (!visibleOnly || !g->RowHidden(r))
            texts << g->TextMatrix(r, col);
    return texts;
}

inline void ClickRow(grid::FlexGrid *g, int row, Qt::KeyboardModifiers modifiers = {})
{
    ASSERT_GT(row, 0);
    QTableView *view = g->view();
    // Grid rows count the title row, model rows do not: grid row 3 is model row 2.
    const QModelIndex index = view->model()->index(row - 1, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

inline void DoubleClickRow(grid::FlexGrid *g, int row)
{
    ASSERT_GT(row, 0);
    QTableView *view = g->view();
    const QModelIndex index = view->model()->index(row - 1, 0);
    view->scrollTo(index);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

template <typename T>
T *Loaded(const char *className)
{
    // Null when the window is not loaded or is not a T, so callers check the result before using
    // it.
    return dynamic_cast<T *>(ui::LoadedWindow(Q(className)));
}

} // namespace mtest
