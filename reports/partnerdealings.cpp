/*
 * Turns the request and the logged-in user's number into one SELECT, runs it on the main
 * connection as the window is built, and binds the open record set to a read-only grid. From then
 * on the grid is the source: opening a document reads the type and number from the current row,
 * and the export takes the grid as it stands. The column order of the SELECT and the cell indexes
 * used for opening must therefore change together. The record set is a member and is closed by the
 * destructor.
 */
#include "reports/partnerdealings.h"

#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "documents/documentkinds.h"
#include "reports/documentbrowser.h"
#include "reports/documentview.h"
#include "reports/reportwidgets.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/systemlog.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"

#include <QFrame>
#include <QStringList>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using sourcetext::T;

// Both the object name and the name the window is registered under.
const char kDealingsClass[] = "PartnerDealingsWindow";

} // namespace

// The inner join drops a document whose 经手人 has no row in 员工信息. BETWEEN includes both bounds and
// the two texts go in as given, so whoever fills the request decides how far into the last day the
// range reaches.
QString PartnerDealingsQuery(const PartnerDealingsRequest &request, const QString &user)
{
    // Purchases and purchase returns for 进货记录 (kind 0), sales and sales
    // returns for 销售记录.
    QStringList codes;
    for (int code : KindsInPartnerDealings(request.kind == 0 ? PartnerDealings::Purchases : PartnerDealings::Sales))
        codes << QString::number(code);
    // Codes 3 and 7, for example, would give "3, 7". At least one code is needed, because SQL does
    // not accept an empty IN list.
    const QString types = codes.join(T(", "));
    // Like every other list, only the documents of the warehouses the user
    // may see.
    return T("SELECT 库单信息.单据类型, 库单信息.编号 AS 单据编号, 员工信息.名称 AS 经手人, 库单信息.发票号, "
             "CONVERT(char(10), 库单信息.用户时间, 120) AS 下单日期, 库单信息.现付金额 + 库单信息.记账 AS 金额, "
             "库单信息.方式, 库单信息.备注 FROM 库单信息 INNER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 "
             "WHERE (库单信息.单据类型 IN (")
           + types + T(")) AND (库单信息.状态 = 1) and (库单信息.用户时间 between ") + db::SqlQuote(request.start)
           + T(" and ") + db::SqlQuote(request.end) + T(") and (库单信息.供应商编号=") + db::SqlQuote(request.编号)
           + T(") and EXISTS (select 仓库编号 from 仓库查看权限 where 仓库编号=库单信息.仓库编号 and 员工编号=")
           + db::SqlQuote(user) + T(")");
}

PartnerDealingsWindow::PartnerDealingsWindow(const PartnerDealingsRequest &request, QWidget *parent)
    : QDialog(parent), m_request(request)
{
    setObjectName(T(kDealingsClass));
    // The placeholder stays only until LoadPartnerDealings fills it in: a partner named A gives
    // 与[A]来往明细.
    setWindowTitle(T("与{$合作伙伴}来往明细"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(820, 480);

    auto *outer = new QVBoxLayout(this);
    auto *board = new QFrame(this);
    board->setObjectName(T("画板"));
    auto *boardLayout = new QVBoxLayout(board);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(board);
    frame->setObjectName(T("外形框1"));
    boardLayout->addWidget(frame);
    outer->addWidget(board, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SkinButton *view = NewSkinButton(this, T("Cbutton_查看单据"), T("查看单据"));
    SkinButton *all = NewSkinButton(this, T("Cbutton_全部明细"), T("全部明细"));
    SkinButton *exportButton = NewSkinButton(this, T("Cbutton_导出"), T("导出"));
    SkinButton *help = NewSkinButton(this, T("Cbutton_帮助"), T("帮助"));
    for (SkinButton *b : {view, all, exportButton, help})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(view, &QAbstractButton::clicked, this, [this] { OpenCurrentDocument(); });
    connect(exportButton, &QAbstractButton::clicked, this, [this] { ExportDealings(); });

    m_grid = new grid::FlexGrid(frame);
    m_grid->setObjectName(T("Grid_来往明细"));
    SetUpListGrid(*m_grid, frame);
    // Connected before the load below, so that a refresh during the first fill is formatted too.
    // The direct connection formats within the signal itself.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this,
            [this] { FormatAmountListGrid(*m_grid, nullptr, {{T("单据类型")}, QString()}); }, Qt::DirectConnection);
    // The test keeps a double click on the title row from opening whichever document happens to be
    // current.
    connect(m_grid, &grid::FlexGrid::DblClick, this, [this] {
        if (DataRowDoubleClicked(*m_grid))
            OpenCurrentDocument();
    });
    // Comes last because it needs the grid, its handlers and the title with the placeholder.
    LoadPartnerDealings();
}

// The grid is a child widget and is deleted by the base class destructor, after m_list is gone, so
// the record set is closed while both still exist.
PartnerDealingsWindow::~PartnerDealingsWindow() { m_list.Close(); }

void PartnerDealingsWindow::LoadPartnerDealings()
{
    setWindowTitle(windowTitle().replace(T("{$合作伙伴}"), T("[") + m_request.名称 + T("]")));
    m_list.ActiveConnection(&MainConnection);
    // Emptied before the query runs, so a failed one leaves no earlier rows on show.
    m_grid->Clear();
    QueryText = PartnerDealingsQuery(m_request, 登录信息.员工.编号);
    if (!m_list.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    m_grid->DataSource(m_list);
}

void PartnerDealingsWindow::OpenCurrentDocument()
{
    // Row 0 is the title row. The button comes here without the double-click test, so the row is
    // checked again; columns 0 and 1 are 单据类型 and 单据编号, the first two of the SELECT.
    const int row = m_grid->Row();
    if (row < 1 || row >= m_grid->Rows() || m_grid->TextMatrix(row, 1).isEmpty())
        return;
    OpenDocumentView(m_grid->TextMatrix(row, 0), m_grid->TextMatrix(row, 1));
}

void PartnerDealingsWindow::ExportDealings()
{
    // Logged before the export starts, so the entry is there even if the export is not completed.
    WriteSystemLog(T("导出来往明细表:") + m_request.名称 + m_request.start + T(" - ")
                   + m_request.end);
    ExportGridReport(*m_grid, T("来往明细表"));
}

void RegisterPartnerDealingsWindow()
{
    ui::RegisterWindow(T(kDealingsClass), [](QWidget *parent, const ui::WindowArgs &args) {
        return new PartnerDealingsWindow(args.get<PartnerDealingsRequest>(), parent);
    });
}
