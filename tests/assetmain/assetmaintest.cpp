/*
 * Sets up what the asset main window needs around it in a test. SignedIn opens MainConnection on a
 * fresh database and fills 登录信息, and its destructor undoes both, so one test's global state
 * doesn't reach the next. TestAssetList registers itself as the current asset list; the window's
 * calls into it land in `calls` in order, and the grids it makes are looked up again by role or
 * box number.
 */
#include "assetmaintest.h"

#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "assets/assetmainwindow.h"
#include "core/connectionsettings.h"
#include "core/dataaccess.h"
#include "core/loginrecord.h"
#include "core/openers.h"

#include <QFrame>
#include <QPointer>

#include <map>

namespace assettest {

// m_ok turns true only when the database, the connection and the employee row have all succeeded;
// an early return leaves it false.
SignedIn::SignedIn(db::Dialect dialect)
    : m_db(dialect)
{
    if (!m_db.ok())
        return;
    if (!MainConnection.OpenTarget(m_db.target()))
        return;
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000009"), QStringLiteral("张三")};
    登录信息.职位 = QStringLiteral("会计");
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("财务部")};
    m_ok = exec(QStringLiteral("INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录,权限) "
                               "VALUES('1000009','张三','30001','20001',1,'')"));
}

// The body runs before m_db is destroyed, so the connection is closed while its database still
// exists.
SignedIn::~SignedIn()
{
    ConnectionSettings = ConnectionSettingsData();
    MainConnection.Close();
    登录信息 = LoginRecord();
}

bool SignedIn::exec(const QString &sql)
{
    QString text = sql;
    return MainConnection.Execute(text, nullptr);
}

// Sets the stored row and 登录信息 alike, so code that reads either one sees the same codes.
void SignedIn::setPermissions(const QString &codes)
{
    exec(QStringLiteral("UPDATE 员工信息 SET 权限='") + codes + QStringLiteral("' WHERE 编号='1000009'"));
    登录信息.权限 = codes;
}

void SignedIn::useReportConnection()
{
    const db::ConnectionTarget &t = m_db.target();
    // SQLite needs only a database name. For a server the port is joined to the host with a comma:
    // host "db1" and port 1433 give "db1,1433".
    if (t.dialect == db::Dialect::SQLite)
        ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
    else
        ConnectionSettings = {t.host + QLatin1Char(',') + QString::number(t.port), t.user, t.password, t.database};
}

// ---------------------------------------------------------------------------

QStringList AssetListTitles()
{
    return {QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("规格型号"),
            QStringLiteral("使用部门"), QStringLiteral("使用人"),   QStringLiteral("资产类别"),
            QStringLiteral("生产厂家"), QStringLiteral("出厂日期"), QStringLiteral("计量单位"),
            QStringLiteral("资产数量"), QStringLiteral("资产单价"), QStringLiteral("资产总价"),
            QStringLiteral("使用情况"), QStringLiteral("存放地点"), QStringLiteral("资产来源"),
            QStringLiteral("入帐日期"), QStringLiteral("预计使用年限"), QStringLiteral("净残值"),
            QStringLiteral("登记日期"), QStringLiteral("登记人员"), QStringLiteral("备注"),
            QStringLiteral("状态")};
}

// A QPointer turns null when its grid is deleted, so the getters return null after the window has
// taken its grids down.
struct TestAssetList::Grids {
    QPointer<grid::FlexGrid> list;
    QPointer<grid::FlexGrid> card;
    std::map<int, QPointer<grid::FlexGrid>> boxes;
};

TestAssetList::TestAssetList()
    : m_grids(std::make_unique<Grids>())
{
    SetAssetList(this);
}

TestAssetList::~TestAssetList()
{
    // A list registered later stays in place when this one goes.
    if (CurrentAssetList() == this)
        SetAssetList(nullptr);
}

void TestAssetList::InitAssetMainList(AssetMainWindow &w)
{
    calls << QStringLiteral("InitAssetMainList");
    window = &w;
    m_grids->list = new grid::FlexGrid;
    m_grids->list->Create(w.ClientArea(), 0, 0, 10, 10);
    m_grids->list->setObjectName(QStringLiteral("AssetListGrid"));
    m_grids->card = new grid::FlexGrid;
    m_grids->card->Create(w.ClientArea(), 0, 0, 10, 10);
    m_grids->card->setObjectName(QStringLiteral("CardGrid"));
    // Needs `window` set above, or no grid is made. Box 4 is made here; the other boxes wait for
    // their own calls.
    createBoxGrid(4);
}

void TestAssetList::createBoxGrid(int box)
{
    // Logged before the check, so `calls` shows the request even when there is no box to fill.
    calls << QStringLiteral("CreateShapeBox%1Grid").arg(box);
    if (!window || !window->ShapeBox(box))
        return;
    auto *g = new grid::FlexGrid;
    g->Create(window->ShapeBox(box), 0, 0, 10, 10);
    g->setObjectName(QStringLiteral("外形框%1_grid").arg(box));
    m_grids->boxes[box] = g;
}

grid::FlexGrid *TestAssetList::ListGrid() { return m_grids->list; }
grid::FlexGrid *TestAssetList::CardGrid() { return m_grids->card; }

grid::FlexGrid *TestAssetList::ShapeBoxGrid(int box)
{
    const auto it = m_grids->boxes.find(box);
    return it == m_grids->boxes.end() ? nullptr : it->second.data();
}

void TestAssetList::AssetMainWindowDestroyed()
{
    calls << QStringLiteral("Destroyed");
    window = nullptr;
}

void TestAssetList::FillListColumns()
{
    grid::FlexGrid *g = m_grids->list;
    if (!g)
        return;
    const QStringList titles = AssetListTitles();
    // Column 0 is the fixed one, so title c goes to column c + 1: 22 titles make 23 columns.
    g->Cols(titles.size() + 1);
    g->FixedCols(1);
    for (int c = 0; c < titles.size(); ++c)
        g->TextMatrix(0, c + 1, titles[c]);
    g->Rows(4);
    // Each cell names its column and row, so row 2 of the first column reads "资产编号-2".
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c <= titles.size(); ++c)
            g->TextMatrix(r, c, QStringLiteral("%1-%2").arg(titles[c - 1]).arg(r));
    g->ColHidden(titles.size(), true); // 状态
}

} // namespace assettest
