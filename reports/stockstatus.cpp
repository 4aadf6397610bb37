/*
 * Shows stock rows in a report viewer and reruns the same report with another statement for each
 * filter. The free functions build the SQL, and all of them carry the same warehouse rights test.
 * The constructor prepares the tree, the signals and the report, then leaves the first run to a
 * zero timer. After that a tree choice or a typed search goes through runReport, which swaps the
 * detail grid's SQL and refreshes. Category and search text replace each other, as neither
 * statement contains the other's condition.
 */
#include "reports/stockstatus.h"

#include "basedata/goodsrecords.h"
#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/ui/windowregistry.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

namespace {

using sourcetext::T;

const char kStockStatusClass[] = "StockStatusWindow";
const char kWaitClass[] = "PleaseWaitWindow";

// Refers to the outer table by its name 库存状况, so it fits only statements that select from that
// table without an alias. A warehouse without a rights row for the user drops out.
QString RightsTest(const QString &user)
{
    return T("EXISTS (select 仓库编号 from 仓库查看权限 where 仓库编号=库存状况.仓库编号 and 员工编号=") + db::SqlQuote(user)
           + T(")");
}

bool HasWideCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return true;
    return false;
}

void CloseWaitWindow()
{
    if (ui::IsWindowLoaded(T(kWaitClass)))
        ui::UnloadWindow(T(kWaitClass));
}

} // namespace

QString StockStatusQuery(const QString &user) { return T("SELECT * FROM  库存状况 where ") + RightsTest(user); }

// Appends to the base statement, which already has a WHERE, hence the leading "and". Category 12
// adds 上级= and the quoted text 12.
QString StockStatusCategoryQuery(const QString &user, int category)
{
    return StockStatusQuery(user) + T(" and 上级=") + db::SqlQuote(QString::number(category));
}

QString StockStatusSearchQuery(const QString &user, const QString &text)
{
    if (text.isEmpty())
        return StockStatusQuery(user);
    QString match;
    if (HasWideCharacter(text)) {
        match = T("CHARINDEX(") + db::SqlQuote(text) + T(", 物品名称) > 0");
    } else {
        // Both sides are compared in lower case. CHARINDEX gives 0 for no match and 1 for a match
        // at the very start, hence the test > 0.
        const QString initials = ToPinyinInitials(text).toLower();
        match = T("CHARINDEX(") + db::SqlQuote(initials) + T(", LOWER(简称)) > 0");
    }
    return T("SELECT * FROM  库存状况 where ") + match + T(" and ") + RightsTest(user);
}

// ---------------------------------------------------------------------------

StockStatusWindow::StockStatusWindow(QWidget *parent) : DocumentListFrame(parent)
{
    setObjectName(T(kStockStatusClass));
    setWindowTitle(T("库存状况"));
    buildFrame({T("仓库盘点"), T("物品调拨"), T("查看明细"), T("查找物品"), T("打印列表"), T("设置列数"), T("退出")},
               false);
    m_searchLabel->setText(T("搜索物品"));

    WriteSystemLog(T("查看了库存状况"));
    {
        // The program's own selections never filter.
        const QSignalBlocker block(m_tree);
        basedata::LoadGoodsCategoryTree(m_tree);
        if (m_tree->topLevelItemCount() > 0)
            m_tree->setCurrentItem(m_tree->topLevelItem(0));
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { FilterStockStatusByCategory(item); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { SearchStockStatus(text); });
    LoadStockStatusReport();
    // Started once the window (and the wait window) had a chance to paint.
    QTimer::singleShot(0, this, [this] { StartStockStatusReport(); });
}

// C++ destroys the members before QWidget deletes its children, so without the explicit delete
// m_report would be gone while the viewer still existed.
StockStatusWindow::~StockStatusWindow()
{
    // The viewer (a child widget) holds the report; let it go first.
    delete m_viewer.viewer.data();
    // A window destroyed before its zero timer fired never reaches StartStockStatusReport, so the
    // wait window is closed here too.
    CloseWaitWindow();
}

void StockStatusWindow::LoadStockStatusReport()
{
    CreateFillingReportViewer(m_viewer, m_gridFrame);
    CreateReportObject(m_report);
    connect(m_report.get(), &report::Report::ProcessEnd, this, [] { CloseWaitWindow(); });
    LoadReportTemplate(*m_report, ReportTemplatePath(T("Stock_I.grf")));
    QueryText = StockStatusQuery(登录信息.员工.编号);
    SetReportConnectionAndQuery(*m_report, BuildConnectionString(), QueryText);

    report::DisplayViewer *v = viewer();
    if (!v)
        return;
    connect(v, &report::DisplayViewer::ContentCellDblClick, this, [this] {
        OpenGoodsMovementQuery(currentGoodsNumber());
        update();
    });
    v->SetReport(m_report.get());
    SetListViewerLook(*v);
}

void StockStatusWindow::StartStockStatusReport()
{
    if (m_started)
        return;
    // Set before Start, so a call arriving while the report runs returns at once.
    m_started = true;
    if (report::DisplayViewer *v = viewer()) {
        v->Start();
        v->ResizeColumnToFitText();
    }
    // Also when the template did not load (no ProcessEnd then).
    CloseWaitWindow();
}

// Setting m_started keeps a still pending first run from starting the report again on top of this
// statement. `refit` adapts the columns to the new rows: the category filter asks for it, while
// the search, which runs on each change of the text, leaves the widths alone.
void StockStatusWindow::runReport(const QString &sql, bool refit)
{
    m_started = true;
    QueryText = sql;
    m_report->DetailGrid().Recordset().SetQuerySQL(sql);
    if (report::DisplayViewer *v = viewer()) {
        v->Refresh();
        if (refit)
            v->ResizeColumnToFitText();
    }
}

void StockStatusWindow::FilterStockStatusByCategory(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString user = 登录信息.员工.编号;
    // Top-level items list every permitted row; only for an item below them is the data read as a
    // category number.
    const QString sql = item->parent() ? StockStatusCategoryQuery(user, item->data(0, kItemDataRole).toInt())
                                       : StockStatusQuery(user);
    if (ui::IsWindowAvailable(T(kWaitClass)))
        ui::OpenWindow(T(kWaitClass), ui::OpenMode::Modeless);
    runReport(sql, true);
    CloseWaitWindow();
}

void StockStatusWindow::SearchStockStatus(const QString &text)
{
    runReport(StockStatusSearchQuery(登录信息.员工.编号, text), false);
}

// An empty string stands for "no row", and OpenGoodsMovementQuery does nothing with it, so callers
// need no test of their own. The count is tested first because an empty recordset has no current
// record to read.
QString StockStatusWindow::currentGoodsNumber() const
{
    if (!m_report)
        return QString();
    report::ReportRecordset &rs = m_report->RunningDetailGrid().Recordset();
    if (rs.RecordCount() == 0)
        return QString();
    return rs.Fields().Item(T("物品编号")).AsString();
}

void StockStatusWindow::OpenGoodsMovementQuery(const QString &code)
{
    if (code.isEmpty())
        return;
    OpenFeatureWindow(QString(), T("GoodsMovementQueryWindow"), ui::OpenMode::Modal, this,
                      GoodsMovementArgs(code));
}

// Dispatches on the button text, so each caption here must equal the one given to buildFrame; an
// unknown caption does nothing.
void StockStatusWindow::RunStockStatusCommand(const QString &caption)
{
    report::DisplayViewer *v = viewer();
    if (caption == T("设置列数")) {
        if (v && v->ShowColumnVisibleDlg()) {
            v->PostColumnLayout();
            v->QuickRefresh();
        }
    } else if (caption == T("打印列表")) {
        if (!RequirePermission(T("35")))
            return;
        if (v)
            v->PostColumnLayout();
        PreviewReport(*m_report, false);
    } else if (caption == T("物品调拨")) {
        OpenFeatureWindow(T("33"), T("TransferWindow"));
    } else if (caption == T("仓库盘点")) {
        OpenFeatureWindow(T("36"), T("StocktakeWindow"));
    } else if (caption == T("退出")) {
        close();
    } else if (caption == T("查看明细")) {
        OpenGoodsMovementQuery(currentGoodsNumber());
    }
    // 查找物品: the search box does the finding.
}

void RegisterStockStatusWindow()
{
    ui::RegisterWindow(T(kStockStatusClass), [](QWidget *parent) { return new StockStatusWindow(parent); });
}
