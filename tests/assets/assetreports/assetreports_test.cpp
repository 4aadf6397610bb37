// The depreciation view (filters, rights, layout file, export) and the asset
// log viewer (queries per kind and company, the dialog and the list window),
// reached from the fixed-asset main window's menu.

#include "../assetmain/assetmaintest.h"

#include "assets/assetlogs.h"
#include "assets/assetmainwindow.h"
#include "assets/depreciation.h"
#include "components/report/report.h"
#include "components/report/viewer.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/openers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace assettest;
using assets::AssetDepreciationWindow;
using assets::AssetLogCriteriaValues;
using assets::DepreciationFilter;

namespace {

// The style is switched for the lifetime of the object, so an early return from an ASSERT still
// puts it back. With NonBlocking, triggering a menu item returns while the opened window is up and
// the test can go on to drive it. The destructor sets Blocking outright; it does not remember an
// earlier style.
struct ModalStyleGuard {
    ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::NonBlocking); }
    ~ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::Blocking); }
};

// Companies 20001 总公司 and 20002 分公司; departments 30001 财务部 (20001),
// 30002 行政部 (20001), 30004 分公司办 (20002); classes 10 办公设备, 12 车辆.
// The user sees department 30001 and company 20002.
//   A1 30001 / 20001, class 10, registered 2026-03-05 18:00, booked 2026-01-10
//   A2 30004 / 20002, class 12, registered 2026-03-04 09:00, booked 2026-02-01
//   A3 30002 / 20001, class 10: outside the user's rights
//   A4 20002 / 20002 (the company itself), class 10, registered 2026-02-01
class World : public SignedIn {
public:
    // Each way out before the last step leaves m_ok false: a failed sign-in, a refused row, a
    // template that could not be copied. Tests therefore assert ok() first and print problem().
    explicit World(db::Dialect d) : SignedIn(d)
    {
        if (!SignedIn::ok())
            return;
        // The report engine opens its own connection from the settings.
        useReportConnection();
        // An asset names goods, not a class: A1 holds goods 101, whose 上级 is 10, and A2 holds 103
        // under 12, so a class filter has to go through the parent. A4 has no 入帐日期, which keeps it
        // out of every range on that date.
        const char *rows[] = {
            "INSERT INTO 公司信息(编号,名称) VALUES('20001','总公司')",
            "INSERT INTO 公司信息(编号,名称) VALUES('20002','分公司')",
            "INSERT INTO 部门信息(编号,名称,上级) VALUES('30001','财务部','20001')",
            "INSERT INTO 部门信息(编号,名称,上级) VALUES('30002','行政部','20001')",
            "INSERT INTO 部门信息(编号,名称,上级) VALUES('30004','分公司办','20002')",
            "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('10','办公设备',0,'0')",
            "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('12','车辆',0,'0')",
            "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('101','笔记本',1,'10')",
            "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('103','轿车',1,'12')",
            "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30001','1000009')",
            "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('20002','1000009')",
            "INSERT INTO 固定资产(资产编号,公司编号,使用部门编号,物品编号,登记日期,入帐日期,资产数量,资产单价,资产总价,"
            "预计使用年限,折旧方式,净残值,状态) VALUES('A1','20001','30001','101','2026-03-05 18:00:00','2026-01-10',"
            "1,1200,1200,1,1,0,1)",
            "INSERT INTO 固定资产(资产编号,公司编号,使用部门编号,物品编号,登记日期,入帐日期,资产数量,资产单价,资产总价,"
            "预计使用年限,折旧方式,净残值,状态) VALUES('A2','20002','30004','103','2026-03-04 09:00:00','2026-02-01',"
            "1,5000,5000,5,1,0,1)",
            "INSERT INTO 固定资产(资产编号,公司编号,使用部门编号,物品编号,登记日期,入帐日期,资产数量,资产单价,资产总价,"
            "预计使用年限,折旧方式,净残值,状态) VALUES('A3','20001','30002','101','2026-03-05 10:00:00','2026-01-10',"
            "1,800,800,2,1,0,1)",
            "INSERT INTO 固定资产(资产编号,公司编号,使用部门编号,物品编号,登记日期,入帐日期,资产数量,资产单价,资产总价,"
            "预计使用年限,折旧方式,净残值,状态) VALUES('A4','20002','20002','101','2026-02-01 08:00:00',NULL,"
            "1,300,300,3,1,0,1)",
            // The logs, period 2026-03-01 .. 2026-03-05 (23:00 of the end day
            // is inside).
            "INSERT INTO 资产修改备份(备案号,资产编号,物品编号,使用部门编号,最后修改时间) "
            "VALUES('BAH1','A1','101','30001','2026-03-05 23:00:00')",
            "INSERT INTO 资产修改备份(备案号,资产编号,物品编号,使用部门编号,最后修改时间) "
            "VALUES('BAH2','A4','101','20002','2026-03-02 10:00:00')",
            "INSERT INTO 资产修改备份(备案号,资产编号,物品编号,使用部门编号,最后修改时间) "
            "VALUES('BAH3','A1','101','30001','2026-03-06 00:00:00')",
            "INSERT INTO 转移日志(资产编号,操作人员,操作时间) VALUES('A1','张三','2026-03-03 10:00:00')",
            "INSERT INTO 转移日志(资产编号,操作人员,操作时间) VALUES('A2','张三','2026-03-03 11:00:00')",
            "INSERT INTO 维修信息(资产编号,修理日期,修理原因) VALUES('A2','2026-03-04','坏了')",
            "INSERT INTO 清理日志(资产编号,资产名称,清理日期,清理方式) VALUES('A1','笔记本','2026-03-05 23:00:00','报废')",
            "INSERT INTO 清理日志(资产编号,资产名称,清理日期,清理方式) VALUES('A2','轿车','2026-03-01 08:00:00','出售')",
            "INSERT INTO 清理日志(资产编号,资产名称,清理日期,清理方式) VALUES('A3','笔记本','2026-04-01 08:00:00','报废')",
            "INSERT INTO 删除日志(资产编号,资产名称,删除日期,删除原因) VALUES('A2','轿车','2026-03-02 10:00:00','录错')",
            "INSERT INTO 资产借还信息(编号,资产编号,借出日期,借出备注) VALUES('L1','A1','2026-03-05','借')",
            "INSERT INTO 资产借还信息(编号,资产编号,借出日期,借出备注) VALUES('L2','A2','2026-02-27','借')",
        };
        // The first refused statement ends the setup and its text becomes the problem, so a
        // failing test prints the exact row that did not fit the schema.
        for (const char *sql : rows)
            if (!exec(QString::fromUtf8(sql))) {
                m_error = QString::fromUtf8(sql);
                return;
            }
        // The delivered template beside the program.
        QDir(database().folder()).mkpath(QStringLiteral("Reports"));
        // QFile::copy neither creates directories nor overwrites, which is why the Reports folder
        // is made just before. The template has to lie in a Reports folder next to the test
        // program.
        m_ok = QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/Zhejiu.grf"),
                           database().folder() + QStringLiteral("/Reports/Zhejiu.grf"));
        if (!m_ok)
            m_error = QStringLiteral("Zhejiu.grf not found beside the test");
    }
    bool ok() const { return m_ok; }
    // m_error is set by the steps of this class. When it is empty, the failure came from the
    // sign-in and the base's own error text is returned.
    QString problem() const { return m_error.isEmpty() ? error() : m_error; }
    QString folder() { return database().folder(); }

private:
    bool m_ok = false;
    QString m_error;
};

// The first column of every row of a query; {"!"} when it fails.
QStringList FirstColumn(const QString &sql)
{
    // The failure entry also carries the database's message, so a comparison that fails shows the
    // reason. An empty list therefore means that the query ran and found nothing.
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql))
        return {QStringLiteral("!") + MainConnection.ErrorDescription()};
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext())
        out << rs.Fields(0).ToText();
    return out;
}

// For results whose order is not part of the expectation. Repeated values collapse as well, so a
// row returned twice looks the same as a row returned once.
QSet<QString> AsSet(const QStringList &l) { return QSet<QString>(l.begin(), l.end()); }

// -1 stands for a missing window or viewer, which keeps it apart from a report that opened with 0
// rows.
int ViewerRows(AssetDepreciationWindow *w)
{
    return w && w->viewer() ? w->viewer()->TableView()->model()->rowCount() : -1;
}

// Counts whole texts equal to the event, not texts that contain it. A failed query yields only the
// entry with the exclamation mark and so counts as 0.
int SystemLogCount(const QString &event)
{
    return FirstColumn(QStringLiteral("SELECT 操作事件 FROM 系统日志")).count(event);
}

// A text that is not in the yyyy-MM-dd form gives an invalid QDate instead of an error.
QDate D(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")); }

} // namespace

// ---- the depreciation filter ------------------------------------------------

TEST(DepreciationFilter, TicksBuildTheConditionsInOrderAfterTheRights)
{
    struct Case {
        const char *what;
        DepreciationFilter filter;
        const char *expected;
    };
    // A default filter has no box ticked and must add no text at all, leaving only the rights
    // condition in the finished query.
    DepreciationFilter none;
    DepreciationFilter classOnly;
    classOnly.assetClass = true;
    classOnly.classCodes = QStringLiteral("'10','12'");
    DepreciationFilter datesOnly;
    datesOnly.registered = datesOnly.booked = true;
    datesOnly.registeredFrom = datesOnly.bookedFrom = D("2026-03-01");
    datesOnly.registeredTo = datesOnly.bookedTo = D("2026-03-05");
    // Copied from datesOnly, so both date ranges are already ticked and filled; only the two code
    // lists are added.
    DepreciationFilter all = datesOnly;
    all.department = true;
    all.departmentCodes = QStringLiteral("'30001'");
    all.assetClass = true;
    all.classCodes = QStringLiteral("'10'");
    // The box is ticked but the code list stays empty. The condition has to be left out, because
    // an empty "in ()" is not valid SQL on every backend.
    DepreciationFilter emptyTag;
    emptyTag.department = true;
    // Keeps every date and code of the full filter and clears only the four flags, which shows
    // that the flags alone decide.
    DepreciationFilter unticked = all;
    unticked.registered = unticked.booked = unticked.department = unticked.assetClass = false;
    DepreciationFilter quote;
    quote.department = true;
    // The code list arrives already quoted. The outer quotes must stay and only the one inside the
    // code is doubled: 'O'Brien' becomes 'O''Brien'.
    quote.departmentCodes = QStringLiteral("'O'Brien'");
    // The two date ranges end differently. Registration is stored with a time of day, so its upper
    // bound gets 23:59:59; the booking date is compared with the plain day.
    const Case cases[] = {
        {"nothing ticked", none, ""},
        {"class only", classOnly, " and 类别编号 in ('10','12')"},
        {"dates only", datesOnly,
         " and 登记日期 between '2026-03-01' and '2026-03-05 23:59:59' and 入账日期 between '2026-03-01' and "
         "'2026-03-05'"},
        {"all four", all,
         " and 登记日期 between '2026-03-01' and '2026-03-05 23:59:59' and 入账日期 between '2026-03-01' and "
         "'2026-03-05' and 部门编号 in ('30001') and 类别编号 in ('10')"},
        {"ticked department, nothing picked", emptyTag, ""},
        {"codes kept but boxes unticked", unticked, ""},
        {"a quote inside a code", quote, " and 部门编号 in ('O''Brien')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(assets::BuildDepreciationFilter(c.filter), QString::fromUtf8(c.expected));
    }
    // Only the two ends of the query are compared, leaving out the middle of the rights condition.
    // The filter must follow the closing parenthesis, so that it narrows the whole rights group
    // and not just its last alternative.
    EXPECT_TRUE(assets::DepreciationQuery(classOnly)
                    .startsWith(QStringLiteral("SELECT * FROM  折旧查询 where (EXISTS (SELECT  部门编号  FROM "
                                               "资产查看权限 WHERE 部门编号 = 折旧查询.部门编号")));
    EXPECT_TRUE(assets::DepreciationQuery(classOnly).endsWith(QStringLiteral(") and 类别编号 in ('10','12')")));
}

TEST(DepreciationFilter, TheViewShowsOnlyTheUsersAssetsAndHonoursEveryFilter)
{
    FOR_EACH_BACKEND(d)
    {
        World w(d);
        ASSERT_TRUE(w.ok()) << w.problem().toStdString();
        // With no tick only the rights count. A1 comes in through department 30001, A2 because its
        // department 30004 lies under company 20002, and A4 because it is booked on 20002 itself.
        DepreciationFilter f;
        EXPECT_EQ(AsSet(FirstColumn(assets::DepreciationQuery(f))),
                  (QSet<QString>{"A1", "A2", "A4"})); // never A3
        f.registered = true;
        // One day as both ends is the tightest range. A3 was registered on the same day at 10:00,
        // so the single hit also shows that the rights still apply beside a date filter.
        f.registeredFrom = D("2026-03-05");
        f.registeredTo = D("2026-03-05");
        EXPECT_EQ(FirstColumn(assets::DepreciationQuery(f)), QStringList{"A1"}); // 18:00 of the end day
        f = DepreciationFilter();
        // A2 is booked exactly on this day, so both ends are inclusive. A4 has NULL here, and NULL
        // is never between two values.
        f.booked = true;
        f.bookedFrom = D("2026-02-01");
        f.bookedTo = D("2026-02-01");
        EXPECT_EQ(FirstColumn(assets::DepreciationQuery(f)), QStringList{"A2"});
        f = DepreciationFilter();
        f.department = true;
        f.departmentCodes = QStringLiteral("'30001','30002'");
        EXPECT_EQ(FirstColumn(assets::DepreciationQuery(f)), QStringList{"A1"}); // 30002 is not the user's
        f = DepreciationFilter();
        // Class 10 holds A1, A3 and A4. A3 drops out through the rights and A2 is of class 12.
        f.assetClass = true;
        f.classCodes = QStringLiteral("'10'");
        EXPECT_EQ(AsSet(FirstColumn(assets::DepreciationQuery(f))), (QSet<QString>{"A1", "A4"}));
    }
}

// ---- the depreciation window ------------------------------------------------

TEST(DepreciationWindow, FromTheMenuItListsTheUsersAssetsAndFiltersByDepartment)
{
    FOR_EACH_BACKEND(d)
    {
        World w(d);
        ASSERT_TRUE(w.ok()) << w.problem().toStdString();
        ModalStyleGuard modal;
        ui::DialogRecorder boxes;
        assets::RegisterAssetReportWindows();
        // The right is granted before the main window is built, so it holds both while the menu is
        // made and when the item is triggered.
        w.setPermissions(QStringLiteral("25"));
        AssetMainWindow main;
        QAction *item = main.MenuItem(QStringLiteral("资产管理/折旧明细"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        // The cast gives null both when no window of that name is loaded and when it is of another
        // type; the assertion covers both before anything is dereferenced.
        auto *win = qobject_cast<AssetDepreciationWindow *>(ui::LoadedWindow(QStringLiteral("AssetDepreciationWindow")));
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(win->windowTitle(), QStringLiteral("固定资产折旧"));
        ASSERT_NE(win->viewer(), nullptr);
        // The data folder is new and holds no layout saved by the user, so the delivered template
        // is the one loaded.
        EXPECT_EQ(win->reportObject()->FilePath(), w.folder() + QStringLiteral("/Reports/Zhejiu.grf"));
        EXPECT_EQ(ViewerRows(win), 3);

        // The tick and the picked codes are separate inputs. TakePickedDepartments is called
        // directly with quoted codes for the SQL and a name for the box, in place of a choice made
        // in a picking window.
        win->findChild<QCheckBox *>(QStringLiteral("Chk_使用部门"))->setChecked(true);
        win->TakePickedDepartments(QStringLiteral("'30001'"), QStringLiteral("财务部"));
        EXPECT_EQ(win->findChild<QLineEdit *>(QStringLiteral("Edit_使用部门"))->text(), QStringLiteral("财务部"));
        win->findChild<QAbstractButton *>(QStringLiteral("Cbutton_查询"))->click();
        ASSERT_EQ(ViewerRows(win), 1);
        // Opening the window and pressing the query button once have together left exactly one
        // entry in the system log.
        EXPECT_EQ(SystemLogCount(QStringLiteral("查看固定资产折旧")), 1);
        // Unticking drops the filter although the codes stay.
        win->findChild<QCheckBox *>(QStringLiteral("Chk_使用部门"))->setChecked(false);
        win->QueryAssetDepreciation();
        EXPECT_EQ(ViewerRows(win), 3);
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
        // Unloaded inside the loop, so the next backend opens a new window on its own database
        // instead of finding this one still registered under the same name.
        ui::UnloadWindow(QStringLiteral("AssetDepreciationWindow"));
    }
}

TEST(DepreciationWindow, TheColumnChoiceIsSavedWithoutQueryOrConnectionAndUsedNextTime)
{
    World w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.problem().toStdString();
    ui::DialogRecorder boxes;
    // The user's choice goes to a second file beside the template; the delivered Zhejiu.grf is not
    // the target.
    const QString user = w.folder() + QStringLiteral("/Reports/Zhejiu2.grf");
    auto *win = new AssetDepreciationWindow;
    // Taken before any column is chosen, to prove later that saving without the query did not
    // strip it from the report still on screen.
    const QString query = win->reportObject()->DetailGrid().Recordset().QuerySQL();
    EXPECT_EQ(query, assets::DepreciationQuery(DepreciationFilter()));

    // Cancelled: nothing changes, nothing is written.
    auto old = report::SetColumnVisibleDialogHook([](const QStringList &, QList<bool> &visible) {
        // The list is changed although the answer is Cancel. Nothing may come of it, so the caller
        // has to go by the return value and not by the list.
        visible.fill(false);
        return false;
    });
    win->ChooseDepreciationColumns();
    EXPECT_FALSE(QFile::exists(user));

    // Confirmed: 资产名称 hidden, 登记日期 shown.
    QStringList seenTitles;
    // Both titles must be among those offered, since indexOf gives -1 for a missing one and that
    // is no valid index into the list.
    report::SetColumnVisibleDialogHook([&](const QStringList &titles, QList<bool> &visible) {
        seenTitles = titles;
        visible[titles.indexOf(QStringLiteral("资产名称"))] = false;
        visible[titles.indexOf(QStringLiteral("登记日期"))] = true;
        return true;
    });
    win->ChooseDepreciationColumns();
    // The earlier hook is put back before the next assertions, so that an early return cannot
    // leave a lambda behind that refers to this test's local variables.
    report::SetColumnVisibleDialogHook(old);
    EXPECT_TRUE(seenTitles.contains(QStringLiteral("类别编号"))); // hidden columns are offered
    ASSERT_TRUE(QFile::exists(user));
    // The live report must keep its query and its connection, while the file written from it may
    // hold neither.
    EXPECT_EQ(win->reportObject()->DetailGrid().Recordset().QuerySQL(), query);
    EXPECT_EQ(win->reportObject()->DetailGrid().Recordset().ConnectionString(), BuildConnectionString());
    QFile f(user);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    // The view's and the rights table's names both occur in the query, so their absence shows that
    // no part of it reached the file.
    EXPECT_FALSE(saved.contains(QStringLiteral("折旧查询")));
    EXPECT_FALSE(saved.contains(QStringLiteral("资产查看权限")));
    // Every text contains the empty string. Checking this first makes the cause plain if the next
    // expectation fails only because there was no connection string.
    EXPECT_FALSE(BuildConnectionString().isEmpty());
    EXPECT_FALSE(saved.contains(BuildConnectionString()));
    delete win;

    // The next opening takes the user's layout and still lists the user's assets.
    report::Report check;
    ASSERT_TRUE(check.LoadFromFile(user));
    // The file is read by a separate report object, so the visibility is checked as stored and not
    // as some window shows it.
    for (const auto &c : check.Model().grid.columns) {
        if (c.field == QStringLiteral("资产名称"))
            EXPECT_FALSE(c.visible);
        if (c.field == QStringLiteral("登记日期"))
            EXPECT_TRUE(c.visible);
    }
    win = new AssetDepreciationWindow;
    EXPECT_EQ(win->reportObject()->FilePath(), user);
    // The file carries no query, so three rows can only appear if the window sets query and
    // connection again after loading the layout.
    EXPECT_EQ(ViewerRows(win), 3);
    delete win;
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}

TEST(DepreciationWindow, TheDeliveredLayoutNamesOnlyViewColumnsAndTheExportIsWritten)
{
    World w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.problem().toStdString();
    report::Report r;
    ASSERT_TRUE(r.LoadFromFile(w.folder() + QStringLiteral("/Reports/Zhejiu.grf"))) << r.LoadFailure().toStdString();
    EXPECT_EQ(r.Title(), QStringLiteral("固定资产折旧明细表"));
    // The delivered layout is as free of SQL as a saved one; the window supplies the query when it
    // opens.
    EXPECT_EQ(r.DetailGrid().Recordset().QuerySQL(), QString());
    db::Recordset rs;
    NewRecordset(rs);
    // The condition is never true, so the result has the view's columns but no rows, which is all
    // the comparison below needs.
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM 折旧查询 WHERE 1=0")));
    QSet<QString> viewColumns;
    for (int i = 0; i < rs.FieldCount(); ++i)
        viewColumns << rs.FieldName(i);
    QStringList visible;
    for (const auto &c : r.Model().grid.columns) {
        EXPECT_TRUE(viewColumns.contains(c.field)) << c.field.toStdString();
        if (c.visible)
            visible << c.field;
    }
    // Compared as a list, so the sequence of the visible columns is fixed here along with their
    // names.
    EXPECT_EQ(visible, (QStringList{"资产编号", "资产名称", "规格型号", "资产类别", "使用部门", "入账日期", "折旧方法",
                                    "原值", "预计使用年限", "预计净残值", "已提月数", "本月折旧额", "累计折旧", "净值"}));

    ui::DesktopRecorder opened;
    ui::DialogRecorder boxes;
    auto *win = new AssetDepreciationWindow;
    win->findChild<QAbstractButton *>(QStringLiteral("Cbutton_导出"))->click();
    EXPECT_TRUE(QFile::exists(w.folder() + QStringLiteral("/固定资产折旧表细表.xlsx")));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
    delete win;
}

// ---- the log queries ----------------------------------------------------------

TEST(AssetLogQuery, EveryKindAndCompanyFindsItsRowsInThePeriod)
{
    // The first column differs by kind: an asset number for most, the repair date for kind 3 and
    // the lending number for kind 6. The company "-1" stands for all companies.
    struct Case {
        int kind;
        const char *company;
        QStringList firstColumn; // as a set
    };
    // Rows outside the period are the counter-examples: BAH3 at midnight of 6 March, A3's disposal
    // in April and L2 lent on 27 February. The only repair and the only deletion belong to A2,
    // hence the empty sets for company 20001.
    const Case cases[] = {
        {1, "-1", {"A1", "A4"}},      {1, "20001", {"A1"}},         {1, "20002", {"A4"}},
        {2, "-1", {"A1", "A2"}},      {2, "20001", {"A1"}},         {2, "20002", {"A2"}},
        {3, "-1", {"2026-03-04"}},    {3, "20001", {}},             {3, "20002", {"2026-03-04"}},
        {4, "-1", {"A1", "A2"}},      {4, "20001", {"A1"}},         {4, "20002", {"A2"}},
        {5, "-1", {"A2"}},            {5, "20001", {}},             {5, "20002", {"A2"}},
        {6, "-1", {"L1"}},            {6, "20001", {"L1"}},         {6, "20002", {}},
    };
    FOR_EACH_BACKEND(d)
    {
        World w(d);
        ASSERT_TRUE(w.ok()) << w.problem().toStdString();
        AssetLogCriteriaValues c;
        // The end already carries its time of day when it is handed to the query. That keeps BAH1
        // at 23:00 and leaves out BAH3, one second after the bound.
        c.start = QStringLiteral("2026-03-01");
        c.end = QStringLiteral("2026-03-05 23:59:59");
        for (const Case &k : cases) {
            SCOPED_TRACE(std::to_string(k.kind) + " " + k.company);
            c.company = QString::fromLatin1(k.company);
            QStringList got = FirstColumn(assets::BuildAssetLogQuery(c, k.kind));
            // "2026-03-04 00:00:00" is cut to "2026-03-04", while short values such as A1 or L1
            // pass through unchanged.
            for (QString &v : got)
                v = v.left(10); // a date column may come back with a time of day
            EXPECT_EQ(AsSet(got), AsSet(k.firstColumn));
        }
        // Kind 1 names the company when the asset belongs to it directly.
        c.company = QStringLiteral("20002");
        db::Recordset rs;
        NewRecordset(rs);
        // For company 20002 the period holds just BAH2 of asset A4, so the first record is the one
        // meant.
        ASSERT_TRUE(rs.Open(assets::BuildAssetLogQuery(c, 1)));
        EXPECT_EQ(rs.Fields(QStringLiteral("部门")).ToText(), QStringLiteral("分公司"));
        // Kinds run from 1 to 6. The values just outside give an empty text, not a query for some
        // default log.
        EXPECT_EQ(assets::BuildAssetLogQuery(c, 0), QString());
        EXPECT_EQ(assets::BuildAssetLogQuery(c, 7), QString());
    }
}

// ---- the log windows ------------------------------------------------------------

TEST(AssetLogWindows, FromTheMenuTheDialogOpensTheListAndTheTreeKeepsThePeriod)
{
    World w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.problem().toStdString();
    ModalStyleGuard modal;
    ui::DialogRecorder boxes;
    assets::RegisterAssetReportWindows();
    AssetMainWindow main;
    main.MenuItem(QStringLiteral("资产管理/清理日志"))->trigger();
    auto *dialog = qobject_cast<assets::AssetLogQueryWindow *>(ui::LoadedWindow(QStringLiteral("AssetLogQueryWindow")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("日志查询"));
    EXPECT_EQ(dialog->kindCombo()->currentText(), QStringLiteral("清理日志"));
    EXPECT_EQ(dialog->companyCombo()->currentText(), QStringLiteral("所有公司"));
    EXPECT_EQ(dialog->companyCombo()->count(), 3);
    // The suggested period runs from the first of the current month to today, so the expected
    // values are worked out from the clock.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(dialog->startDate()->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(dialog->endDate()->date(), today);

    // The suggestion moves with the calendar, so the period of the stored rows is set explicitly.
    dialog->startDate()->setDate(D("2026-03-01"));
    dialog->endDate()->setDate(D("2026-03-05"));
    dialog->findChild<QPushButton *>(QStringLiteral("Button_查询"))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("AssetLogQueryWindow")));
    auto *list = qobject_cast<assets::AssetLogWindow *>(ui::LoadedWindow(QStringLiteral("AssetLogWindow")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("操作日志"));
    // Row 0 of the grid is the heading, so one is taken off to get the number of records.
    EXPECT_EQ(list->grid()->Rows() - 1, 2); // A1 at 23:00 of the end day, A2
    EXPECT_EQ(SystemLogCount(QStringLiteral("查看了固定资产操作日志")), 1);

    // The tree switches logs with the same period; the root changes nothing.
    QTreeWidgetItem *root = list->tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 6);
    // The children count from 0 and the kinds from 1: child 4 shows kind 5 and child 0 shows kind
    // 1.
    list->ShowAssetLog(root->child(4)); // 删除
    EXPECT_EQ(list->grid()->Rows() - 1, 1);
    EXPECT_EQ(list->grid()->TextMatrix(1, 0), QStringLiteral("A2"));
    list->ShowAssetLog(root);
    EXPECT_EQ(list->grid()->Rows() - 1, 1);
    list->ShowAssetLog(root->child(0)); // 修改: BAH1, BAH2, not the next day's BAH3
    EXPECT_EQ(list->grid()->Rows() - 1, 2);
    // Browsing the tree has shown kinds 5 and 1, yet the criteria still hold the kind first asked
    // for. The query dialog opened below starts from it.
    EXPECT_EQ(list->criteria().kind, 4);
    EXPECT_EQ(list->criteria().start, QStringLiteral("2026-03-01"));
    EXPECT_EQ(list->criteria().end, QStringLiteral("2026-03-05 23:59:59"));
    EXPECT_EQ(list->criteria().company, QStringLiteral("-1"));

    // 查找条件 asks again, on the log the list was asked for, and refreshes
    // the open list.
    QAction *find = list->toolbar()->findChild<QAction *>(QStringLiteral("查找条件"));
    ASSERT_NE(find, nullptr);
    find->trigger();
    dialog = qobject_cast<assets::AssetLogQueryWindow *>(ui::LoadedWindow(QStringLiteral("AssetLogQueryWindow")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->kindCombo()->currentText(), QStringLiteral("清理日志"));
    // The list index is one less than the kind, so index 1 ends up as kind 2 in the criteria.
    dialog->kindCombo()->setCurrentIndex(1); // 调拨日志
    dialog->companyCombo()->setCurrentIndex(dialog->companyCombo()->findText(QStringLiteral("分公司")));
    dialog->startDate()->setDate(D("2026-03-01"));
    dialog->endDate()->setDate(D("2026-03-05"));
    dialog->RunAssetLogQuery();
    QCoreApplication::processEvents();
    // Exactly one list window is loaded, so the pointer taken earlier still refers to the window
    // that was refreshed. Company 20002 has one transfer in the period, that of A2.
    EXPECT_EQ(ui::LoadedWindows(QStringLiteral("AssetLogWindow")).size(), 1);
    EXPECT_EQ(list->grid()->Rows() - 1, 1);
    EXPECT_EQ(list->grid()->TextMatrix(1, 0), QStringLiteral("A2"));
    EXPECT_EQ(list->criteria().kind, 2);

    // Checked before the table is dropped, because from there on a message box is expected.
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();

    // A failing query says so instead of showing an empty list.
    ASSERT_TRUE(w.exec(QStringLiteral("DROP TABLE 删除日志")));
    {
        // A second recorder takes the box of the provoked failure and answers it with OK, so the
        // list of the first one stays as it was checked.
        ui::DialogRecorder failure;
        failure.SetAutoAnswerOk(true);
        list->ShowAssetLog(root->child(4));
        EXPECT_TRUE(failure.LastMessageText().startsWith(QStringLiteral("程序出错了"))) << failure.LastMessageText().toStdString();
    }
    list->toolbar()->findChild<QAction *>(QStringLiteral("退出"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("AssetLogWindow")));
}
