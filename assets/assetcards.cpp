// Asset cards from the report templates "Card.grf" (big) and "Cardmini.grf"
// (small) for the selected list rows or for every asset the user may see,
// and the list grouped by asset name.

#include "assets/assetlistview.h"
#include "assets/assetrecord.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "reports/reporthosting.h"
#include "services/connectionsettings.h"
#include "services/loginrecord.h"

#include <QDate>

namespace assets {

namespace {

QString CardTemplate(int size)
{
    if (size == 1)
        return QStringLiteral("Card.grf");
    if (size == 2)
        return QStringLiteral("Cardmini.grf");
    return QString();
}

} // namespace

QString AssetListView::AssetCardQuery(const QString &condition) { return AssetCardSelect() + condition; }

void AssetListView::PrintSelectedAssetCards(int size)
{
    if (!m_grid)
        return;
    const int n = m_grid->SelectedRows();
    if (n < 1)
        return;
    QStringList numbers;
    numbers.reserve(n);
    for (int i = 0; i < n; ++i)
        numbers << db::SqlQuote(ListText(m_grid->SelectedRow(i), kAssetNumberField));
    PrintAssetCards(size, QStringLiteral("where 固定资产.资产编号 in (") + numbers.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void AssetListView::PrintAllAssetCards(int size)
{
    // Every card of the register, whatever its 状态, that the user may see.
    PrintAssetCards(size, QStringLiteral("where (") + AssetDepartmentTest() + QStringLiteral(" or ") + AssetCompanyTest()
                              + QLatin1Char(')'));
}

void AssetListView::PrintAssetCards(int size, const QString &condition)
{
    const QString query = AssetCardQuery(condition);
    CreateReportObject(m_cardReport);
    if (const QString file = CardTemplate(size); !file.isEmpty())
        LoadReportTemplate(*m_cardReport, ReportTemplatePath(file));
    SetReportParameter(*m_cardReport, QStringLiteral("单位名称"), 登录信息.公司.名称);
    SetReportParameter(*m_cardReport, QStringLiteral("制表人"), 登录信息.员工.名称);
    SetReportParameter(*m_cardReport, QStringLiteral("制表日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    SetReportConnectionAndQuery(*m_cardReport, BuildConnectionString(), query);
    PreviewReport(*m_cardReport, true);
}

void AssetListView::GroupAssetList()
{
    if (!m_grid)
        return;
    grid::FlexGrid &g = *m_grid;
    g.OutlineBar(1);
    g.Subtotal(grid::SubtotalClear);
    g.ColSort(2, grid::SortGenericAscending);
    g.Col(2);
    g.Sort(grid::SortUseColSort);
    g.Subtotal(grid::SubtotalNone, 2);
    g.OutlineCol(2);
    g.MergeCells(1);
}

} // namespace assets
