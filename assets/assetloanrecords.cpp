/*
 * Shows the asset loans in one grid and starts the return of a selected one. Every list is the
 * statement of LoanListQuery plus an optional condition and the common order, and passes through
 * open, which runs it on MainConnection and binds the recordset to the grid. The grid's refresh
 * signal then leads to FormatLoanColumns, so the formats and widths are set anew for whichever
 * list arrived. The tree and the two query buttons differ only in the condition they append.
 * OpenAssetReturn works on the grid's current row and relies on the column order of the statement.
 */
#include "assets/assetloanrecords.h"

#include "assets/assetactiontargets.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/systemlog.h"
#include "widgets/gridsetup.h"

#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace assets {

namespace {

// Each condition starts with a space and brings its own where, so a list may take only one of
// them, placed between the base statement and kOrder.
const QString kOpen = QStringLiteral(" where 资产借还信息.是否归还=0");
const QString kReturned = QStringLiteral(" where 资产借还信息.是否归还=1");
// Lending order: the loan numbers carry the day and a running tail.
const QString kOrder = QStringLiteral(" ORDER BY 资产借还信息.编号");

} // namespace

QString LoanListQuery()
{
    // The column order matters: OpenAssetReturn reads column 0 as the returned flag and column 1
    // as the loan number. The right outer joins keep every row of 资产借还信息, so a loan whose asset or
    // goods record is gone still appears, with an empty 资产名称.
    return QStringLiteral(
        "SELECT 资产借还信息.是否归还,资产借还信息.编号 AS 借据编号, 商品信息.名称 AS 资产名称, 资产借还信息.借用人, "
        "资产借还信息.借用部门, 资产借还信息.拟还日期 FROM 商品信息 RIGHT OUTER JOIN 固定资产 ON 商品信息.编号 = "
        "固定资产.物品编号 RIGHT OUTER JOIN 资产借还信息 ON 固定资产.资产编号 = 资产借还信息.资产编号");
}

AssetLoanRecordsWindow::AssetLoanRecordsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_recordset(std::make_unique<db::Recordset>())
{
    setObjectName(QString::fromUtf8(kAssetLoanRecordsWindow));
    setWindowTitle(QStringLiteral("借出记录"));
    // Closing destroys the window with its recordset, so opening it again starts from the first
    // view, not from the list shown last.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 460);

    auto *layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFixedWidth(110);
    m_tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("未归还")}));
    m_tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("已归还")}));
    layout->addWidget(m_tree);
    // Reacts to clicks, not to a change of the current item: a second click on the same item runs
    // its query again, which also refreshes the list.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ListAssetLoans(item); });

    auto *right = new QVBoxLayout;
    layout->addLayout(right, 1);
    auto *canvas = new QWidget(this);
    canvas->setObjectName(QStringLiteral("画板"));
    auto *bar = new QHBoxLayout(canvas);
    // Builds a label and its date field. Both fields start at the current day, so 按时间查询 without a
    // change lists the loans lent today.
    const auto date = [canvas, bar](const QString &name, const QString &caption) {
        bar->addWidget(new QLabel(caption, canvas));
        auto *d = new QDateEdit(QDate::currentDate(), canvas);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        bar->addWidget(d);
        return d;
    };
    m_start = date(QStringLiteral("Time_开始时间"), QStringLiteral("起始日期"));
    m_end = date(QStringLiteral("Time_结束时间"), QStringLiteral("终止日期"));
    m_painter.Attach(this);
    const auto button = [this, canvas, bar](const QString &name, const QString &caption, void (AssetLoanRecordsWindow::*handler)()) {
        auto *b = new SkinButton(canvas);
        b->setObjectName(name);
        b->setText(caption);
        m_painter.PaintButton(b, caption);
        bar->addWidget(b);
        connect(b, &QAbstractButton::clicked, this, handler);
    };
    button(QStringLiteral("Cbutton_按时间查询"), QStringLiteral("按时间查询"), &AssetLoanRecordsWindow::ListLoansByDate);
    button(QStringLiteral("Cbutton_查询全部"), QStringLiteral("查询全部"), &AssetLoanRecordsWindow::ListAllLoans);
    button(QStringLiteral("Cbutton_归还"), QStringLiteral("归还"), &AssetLoanRecordsWindow::OpenAssetReturn);
    button(QStringLiteral("Cbutton_导出"), QStringLiteral("导出"), &AssetLoanRecordsWindow::ExportLoanList);
    button(QStringLiteral("Cbutton_关闭"), QStringLiteral("关闭"), &AssetLoanRecordsWindow::CloseLoanRecords);
    bar->addStretch(1);
    right->addWidget(canvas);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("外形框1"));
    right->addWidget(box, 1);
    m_grid = new grid::FlexGrid;
    m_grid->setObjectName(QStringLiteral("LoanGrid"));
    SetUpGrid(box, *m_grid, box, 0);
    m_grid->ExtendLastCol(true);
    m_grid->Editable(false);
    // The widths are fitted once the formats are set (FormatLoanColumns).
    m_grid->AutoResize(false);
    // Connected before the first list is opened below, so that list gets its formats and widths as
    // well.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { FormatLoanColumns(); });

    // The first view: twenty open loans.
    QString first = LoanListQuery();
    // The first 7 characters are "SELECT " with its space. They are swapped for the TOP 20 form,
    // giving "SELECT TOP 20 资产借还信息.是否归还,...". The base statement must therefore keep starting with
    // exactly that word and one space.
    first.replace(0, 7, QStringLiteral("SELECT TOP 20 "));
    open(first + kOpen + kOrder);
    WriteSystemLog(QStringLiteral("查看借还记录"));
}

AssetLoanRecordsWindow::~AssetLoanRecordsWindow() { m_recordset->Close(); }

void AssetLoanRecordsWindow::open(const QString &statement)
{
    NewRecordset(*m_recordset);
    QueryText = statement;
    // A failed query is reported and the recordset closed, but the grid is bound in either case,
    // after a failure to the closed recordset.
    if (!m_recordset->Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        m_recordset->Close();
    }
    m_grid->DataSource(m_recordset.get());
}

void AssetLoanRecordsWindow::ListAssetLoans(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The item's text is the key, so it must stay the same as the captions given to the tree in
    // the constructor. Other texts load nothing.
    const QString text = item->text(0);
    if (text == QStringLiteral("未归还"))
        open(LoanListQuery() + kOpen + kOrder);
    else if (text == QStringLiteral("已归还"))
        open(LoanListQuery() + kReturned + kOrder);
}

void AssetLoanRecordsWindow::ListLoansByDate()
{
    // BETWEEN includes both bounds, and a start later than the end matches no loan. The range
    // tests the lending date, so open and returned loans appear together.
    open(LoanListQuery() + QStringLiteral(" where 资产借还信息.借出日期 BETWEEN ") + db::SqlDate(m_start->date())
         + QStringLiteral(" and ") + db::SqlDate(m_end->date()) + kOrder);
}

void AssetLoanRecordsWindow::ListAllLoans() { open(LoanListQuery() + kOrder); }

void AssetLoanRecordsWindow::FormatLoanColumns()
{
    // Per column, never per row: the list may hold a hundred thousand loans.
    grid::FlexGrid &g = *m_grid;
    for (int c = 0; c < g.Cols(); ++c) {
        QString format = g.ColFormat(c);
        // Takes the currency marks out of the format, so "$#,##0.00" becomes "#,##0.00".
        format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency"));
        if (g.TextMatrix(0, c) == QStringLiteral("是否归还")) {
            // The cell keeps the stored 0/1 (归还 reads it); the user reads
            // 是 or 否, on the screen and in the export.
            format = QStringLiteral("是;是;否");
            g.ColAlignment(c, grid::AlignCenterCenter);
        }
        // For 是否归还 the sections stand for positive, negative and zero values: a stored 1 shows as
        // 是 and a stored 0 as 否.
        g.ColFormat(c, format);
    }
    // Without columns the last index would be -1, so alignment and fitting are left out.
    if (g.Cols() > 0) {
        g.ColAlignment(g.Cols() - 1, 1);
        // Each column as wide as its title and its longest text as shown
        // (是/否, not 0/1): the grid measures the longest values it weighed
        // while reading and the rows at both ends, not every loan.
        g.AutoSize(0, g.Cols() - 1);
    }
}

void AssetLoanRecordsWindow::OpenAssetReturn()
{
    // Row 0 holds the titles, so a row below 1 means that no loan is selected. The test reads the
    // stored value, not the shown 否. Anything but "0", even an empty cell, ends here with the same
    // message.
    const int row = m_grid->Row();
    if (row < 1 || m_grid->TextMatrix(row, 0) != QStringLiteral("0")) {
        ui::MsgBox(QStringLiteral("该资产已经归还!"), QString(), ui::Icon::Information);
        return;
    }
    const QString window = QStringLiteral("AssetReturnWindow");
    // A return form already open is brought forward with the loan it has; the loan selected here
    // is not handed to it.
    if (ui::IsWindowLoaded(window)) {
        ui::MsgBox(QStringLiteral("正在归还处理,请处理完后再操作!"), QString(), ui::Icon::Information);
        ui::BringWindowForward(window);
        return;
    }
    // The return form takes the loan's 借据编号.
    ui::OpenWindow(window, ui::OpenMode::Modeless, nullptr, AssetTarget{m_grid->TextMatrix(row, 1), QString()});
}

void AssetLoanRecordsWindow::ExportLoanList() { ExportGridReport(*m_grid, QStringLiteral("固定资产借出情况")); }

void RegisterAssetLoanRecordsWindow()
{
    ui::RegisterWindow(QString::fromUtf8(kAssetLoanRecordsWindow),
                       [](QWidget *parent) -> QWidget * { return new AssetLoanRecordsWindow(parent); });
}

} // namespace assets
