#include "documents/pendingwork.h"

#include "components/grid/flexgrid.h"
#include "documents/worktips.h"
#include "documents/worktipswindow.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"

#include <QObject>

namespace {

PendingDocumentOpener &Opener()
{
    static PendingDocumentOpener opener;
    return opener;
}

const QString kPendingTitle = QStringLiteral("待处理单据");

// Opens the pending list into a recordset of its own, so that a failing
// query leaves the shown list alone.
bool QueryPendingWork(db::Recordset &rs)
{
    rs.ActiveConnection(&MainConnection);
    return rs.Open(PendingWorkListSql(SignedInIdentity()));
}

void ShowPendingCount(WorkTipsWindow &window, int count)
{
    if (SkinButton *counter = window.pendingCounter()) {
        const QString caption = PendingCounterCaption(count);
        counter->setText(caption);
        SkinButtonPainter painter;
        painter.PaintButton(counter, caption, SkinButtonPainter::kPenColor, SkinButtonPainter::kTextColor,
                            SkinButtonPainter::kFirstShade, SkinButtonPainter::kSecondShade,
                            SkinButtonPainter::kThirdShade, 2);
    }
}

// Opens the pending list and, when that succeeds, shows it in the
// window's grid (and its count on the counter, with `withCount`). A failing
// query leaves the shown list alone.
bool ShowPendingList(WorkTipsWindow &window, bool withCount)
{
    db::Recordset rs;
    if (!QueryPendingWork(rs))
        return false;
    window.listRecordset() = rs;
    window.listGrid()->DataSource(window.listRecordset());
    if (withCount)
        ShowPendingCount(window, window.listRecordset().RecordCount());
    return true;
}

} // namespace

QString PendingWorkCondition(const approvers::Identity &who)
{
    // Containment is tested without wildcards and every value is quoted, so
    // a position such as "主管'助理", "A_B" or "%" is a plain text.
    return approvers::MatchCondition(who, QStringLiteral("[流程]"), QStringLiteral("[部门编号]"));
}

QString PendingWorkListSql(const approvers::Identity &who)
{
    return QStringLiteral("select [单据编号],[发起人],[方式] as 单据类型,[发起日期] ,[流程类型] from [待办工作] where ")
        + PendingWorkCondition(who);
}

QString PendingWorkCountSql(const approvers::Identity &who)
{
    return QStringLiteral("select COUNT(*) AS 记录总数 from [待办工作] where ") + PendingWorkCondition(who);
}

QString PendingCounterCaption(int count)
{
    return QStringLiteral("需要审核的单据：") + RightAlignCount(count) + QStringLiteral("个");
}

void LoadPendingWork(WorkTipsWindow &window)
{
    grid::FlexGrid *grid = window.listGrid();
    SetUpGrid(window.listPlaceholder(), *grid, window.listPlaceholder(), 0);
    grid->BackColorAlternate(0xFFFFFF);
    grid->BackColorFixed(0xFFF4F0);
    grid->BackColorSel(0xFEF8F5);
    grid->GridLines(0);
    grid->BackColorBkg(0xFFFFFF);
    grid->SheetBorder(0xFFFFFF);
    grid->GridLinesFixed(0);
    grid->ForeColorFixed(0xC06000);
    grid->BorderStyle(0);
    grid->Appearance(2);

    QObject::connect(grid, &grid::FlexGrid::AfterDataRefresh, &window, [grid] { FormatPendingGrid(*grid); });
    QObject::connect(grid, &grid::FlexGrid::DblClick, &window, [&window] { OpenPendingDocument(window); });

    grid->AutoSizeMode(0);
    grid->ExtendLastCol(true);
    grid->Editable(false);
    // The pending list is what the window shows from the start, so print and
    // export have its title before any click.
    window.SetWorkTipsListTitle(kPendingTitle);
    ShowPendingList(window, true);
}

void FormatPendingGrid(grid::FlexGrid &grid)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.TextMatrix(0, c) == QStringLiteral("流程类型"))
            grid.ColHidden(c, true);
        QString format = grid.ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        grid.ColFormat(c, format);
    }
    if (grid.Cols() > 3)
        grid.ColAlignment(3, 1);
}

void RefreshPendingWork(WorkTipsWindow &window, bool withCounts)
{
    if (ShowPendingList(window, withCounts))
        window.SetWorkTipsListTitle(kPendingTitle);
    if (withCounts)
        window.ShowWorkTipCounts();
}

void FollowPendingWork(WorkTipsWindow &window)
{
    if (window.WorkTipsListTitle() == kPendingTitle && window.listGrid()->TextMatrix(0, 0) == QStringLiteral("单据编号")) {
        ShowPendingList(window, true);
        return;
    }
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    if (rs.Open(PendingWorkCountSql(SignedInIdentity())) && !rs.Eof())
        ShowPendingCount(window, rs.Fields(0).ToInt());
}

void OpenPendingDocument(WorkTipsWindow &window)
{
    grid::FlexGrid *grid = window.listGrid();
    // A data row under the mouse: the title row (0) and the empty area below
    // the rows (-1) do nothing.
    const int row = grid->MouseRow();
    if (row < 1 || row >= grid->Rows())
        return;
    if (grid->TextMatrix(0, 0) != QStringLiteral("单据编号") || grid->Cols() < 5)
        return;
    const PendingDocumentOpener &opener = Opener();
    if (opener)
        opener(grid->TextMatrix(row, 4), grid->TextMatrix(row, 0));
}

void SetPendingDocumentOpener(PendingDocumentOpener opener) { Opener() = std::move(opener); }

const PendingDocumentOpener &CurrentPendingDocumentOpener() { return Opener(); }
