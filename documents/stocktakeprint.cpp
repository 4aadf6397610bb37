/*
 * Builds and previews the two printed forms of a stocktake: the count grid as it stands on screen,
 * and a stored stocktake read back from 库房明细 by its number. Each has a build function that returns
 * the report unshown and a print function that previews it. Viewing a stocktake goes through a
 * callback registered at run time, so this code does not depend on the window that shows it.
 */
#include "documents/stocktakeprint.h"

#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/report/gridreport.h"
#include "components/report/report.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "widgets/gridsetup.h"

#include <QDate>

#include <memory>

namespace {

using sourcetext::T;

// Holds the one registered callback, created on first use and empty until SetStocktakeViewer fills
// it.
StocktakeViewer &Viewer()
{
    static StocktakeViewer viewer;
    return viewer;
}

} // namespace

report::Report &BuildStocktakeGridReport(grid::FlexGrid &grid, const QString &heading, const QString &warehouse)
{
    return BuildGridReport(grid, {T("盘点表"), heading, T("盘点仓库:") + warehouse, true});
}

// The shared grid source is released only after the PrintPreview call has returned;
// BuildStocktakeGridReport alone does not release it.
void PrintStocktakeGrid(grid::FlexGrid &grid, const QString &heading, const QString &warehouse)
{
    BuildStocktakeGridReport(grid, heading, warehouse).PrintPreview(true);
    report::ReleaseSharedGridSource();
}

report::Report &BuildStocktakeHistoryReport(const QString &number)
{
    // The static pointer keeps the report alive after the return. The next call destroys it, so a
    // reference from an earlier call must not be used afterwards.
    static std::unique_ptr<report::Report> history;
    history = std::make_unique<report::Report>();
    report::Report &r = *history;
    QObject::connect(&r, &report::Report::Initialize, &r, [&r] { r.DetailGrid().SetPrintAdaptMethod(3); });
    r.SetTitle(T("历史盘点表"));
    report::DetailGrid &detail = r.DetailGrid();
    detail.SetBorderStyles(7);
    detail.ColumnTitle().SetRepeatStyle(2);

    constexpr int kCentred = report::AlignCenter | report::AlignMiddle; // 34
    constexpr int kRight = report::AlignRight | report::AlignMiddle;    // 36
    report::BandModel &header = r.ReportHeader();
    header.SetRepeatOnPage(true);
    header.AddTextLine(T("库存盘点一览表（历史）"), 16.0, 18, true).align = kCentred;
    header.AddTextLine(T("制表人:") + 登录信息.员工.名称, 16.0, 10);
    header.AddTextLine(T("盘点仓库:[#仓库名称#]"), 16.0, 10).kind = report::BoxKind::Memo;
    header.AddTextLine(T("制作日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), 16.0, 10);

    struct Column {
        const char *name;
        double width;
        int type;
        int align;
    };
    static const Column columns[] = {
        {"编号", 1.5875, report::FieldText, kCentred},     {"名称", 1.5875, report::FieldText, kCentred},
        {"规格", 0.9525, report::FieldText, kCentred},     {"单位", 0.9525, report::FieldText, kCentred},
        {"平均单价", 1.905, report::FieldNumber, kRight},  {"盈亏金额", 2.2225, report::FieldText, kRight},
        {"发票号", 1.5875, report::FieldText, kCentred},   {"盈亏数量", 1.5875, report::FieldNumber, kRight},
        {"摘要", 2.0, report::FieldText, kCentred},
    };
    for (const Column &c : columns) {
        const QString name = T(c.name);
        detail.Recordset().AddField(name, c.type);
        // The field is added even when no column comes back; only the cell alignment is skipped
        // then.
        if (report::ColumnModel *column = detail.Columns().Add(name, name, name, c.width)) {
            column->TitleCell().SetTextAlign(kCentred);
            column->ContentCell().SetTextAlign(c.align);
        }
    }
    // A field without a column: it feeds the [#仓库名称#] placeholder of the header memo.
    detail.Recordset().AddField(T("仓库名称"), report::FieldText);

    // Every stored line prints, also one whose goods or warehouse is gone.
    detail.Recordset().SetConnectionString(MainConnection.ConnectionString());
    // The aliases must match the field names added above. The amount keeps the sign of the
    // quantity: price 2.5 and quantity -4 give -10, a deficit.
    QueryText = T("SELECT 库房明细.单据编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 库房明细.单价 as 平均单价, "
                  "库房明细.单价 * 库房明细.数量 AS 盈亏金额, 库房明细.发票号, 库房明细.数量 AS 盈亏数量, 库房明细.摘要, "
                  "库房明细.商品编号 AS 编号, 仓库信息.名称 AS 仓库名称 FROM 库房明细 "
                  "LEFT JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                  "LEFT JOIN 仓库信息 ON 库房明细.仓库编号 = 仓库信息.编号 WHERE 库房明细.单据编号 = ")
                + db::SqlQuote(number) + T(" ORDER BY 库房明细.ID");
    detail.Recordset().SetQuerySQL(QueryText);
    return r;
}

void PrintStocktakeHistory(const QString &number) { BuildStocktakeHistoryReport(number).PrintPreview(true); }

void SetStocktakeViewer(StocktakeViewer viewer) { Viewer() = std::move(viewer); }

// Returns false when no viewer is registered, so the caller can tell that nothing was shown.
bool ViewStocktake(const QString &number)
{
    if (!Viewer())
        return false;
    Viewer()(number);
    return true;
}
