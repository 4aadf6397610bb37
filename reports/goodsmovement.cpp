/*
 * Asks for a period and shows the movements of one article in it, or just hands the period on.
 * GoodsMovementQueryWindow gives the dates to the caller's routine if there is one; otherwise it
 * builds the statement with a placeholder for the row limit, probes it for one row and, if found,
 * closes and queues GoodsMovementReportWindow with the unlimited statement. That window loads its
 * template, binds connection and query, and starts the viewer. On the report's ProcessEnd signal
 * the columns and paper are refitted to the window width.
 */
#include "reports/goodsmovement.h"

#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "reports/reportwidgets.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/systemlog.h"
#include "widgets/skinbutton.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

using sourcetext::T;

const char kQueryClass[] = "GoodsMovementQueryWindow";
const char kReportClass[] = "GoodsMovementReportWindow";

constexpr double kTolerance = 0.0000001;
constexpr double kMaxPaperWidth = 21.0;
constexpr double kMinSharedWidth = 1.0;
constexpr int kBand = 40;

QString Day(const QDate &d) { return d.toString(T("yyyy-MM-dd")); }

} // namespace

// `top` goes in right after SELECT, followed by a space, and may be a placeholder to be replaced
// later. ABS shows quantities without their sign. Only documents in state 1 count, and only lines
// of warehouses the user may view.
QString GoodsMovementQuery(const QString &goods, const QDate &start, const QDate &end, const QString &user,
                           const QString &top)
{
    return T("SELECT ") + (top.isEmpty() ? QString() : top + u' ')
           + T("商品信息.名称, 库房明细.商品编号, ABS(库房明细.数量) AS 数量, 库房明细.单价, 库单信息.方式, "
               "convert(char(10),库单信息.用户时间,120) as 操作时间, 库房明细.仓库编号, 仓库信息.名称 AS 仓库名称 "
               "FROM 库房明细 INNER JOIN 库单信息 ON 库房明细.单据编号 = 库单信息.编号 "
               "INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
               "INNER JOIN 仓库信息 ON 库房明细.仓库编号 = 仓库信息.编号 "
               "where 库单信息.状态=1 and (库单信息.用户时间 between ")
           + db::SqlQuote(Day(start)) + T(" and ") + db::SqlQuote(Day(end) + T(" 23:59:59"))
           + T(") and 库房明细.商品编号=") + db::SqlQuote(goods)
           + T(" and EXISTS (select 仓库编号 from 仓库查看权限 where 仓库编号=库房明细.仓库编号 and 员工编号=")
           + db::SqlQuote(user) + T(") ORDER BY 库单信息.操作时间");
}

// Widths are in report units. The columns after the first five share the free room equally, and
// the formula takes each to be as wide as the last one. Eight columns of 2 with avail 20 give
// total 16 and n 3, so w = (20 - 16 + 6 - 0.52) / 3 = 3.16; the new sum is 10 + 9.48 = 19.48,
// avail less 0.52.
void RefitMovementColumns(std::vector<double> &widths, double &paperWidth, double avail)
{
    const int count = int(widths.size());
    if (count == 0)
        return;
    double total = 0;
    for (double w : widths)
        total += w;
    const double last = widths.back();
    const int n = count - 5;
    // With more than three shared columns the report is refitted only when there is room left
    // over. With three or fewer it always is, which can also narrow them.
    if (!(avail - total > kTolerance || n <= 3))
        return;
    // Five columns or fewer leave none to share: their widths stay and only the paper changes.
    if (n > 0) {
        // A window narrower than the report would make the shared width
        // small or negative: every column keeps at least 1 unit.
        const double w = std::max(kMinSharedWidth, (avail - total + n * last - 0.52) / n);
        for (int i = count - n; i < count; ++i)
            widths[size_t(i)] = w;
    }
    // The paper changes by the same slack, but never below the columns' sum. In the example paper
    // of 16 becomes 19.48. With avail 8 the shared columns stop at 1, and the paper takes their
    // sum of 13 instead of 7.48. With avail 30 it would be 29.48 and is cut to 21.
    double p = paperWidth + avail - total - 0.52;
    double sum = 0;
    for (double w : widths)
        sum += w;
    p = std::max(p, sum);
    paperWidth = p - kMaxPaperWidth > kTolerance ? kMaxPaperWidth : p;
}

// ---------------------------------------------------------------------------

GoodsMovementQueryWindow::GoodsMovementQueryWindow(const GoodsMovementArgs &args, QWidget *parent)
    : QDialog(parent), m_args(args)
{
    setObjectName(T(kQueryClass));
    setWindowTitle(m_args.caption.isEmpty() ? T("物品流动明细查询") : m_args.caption);

    auto *layout = new QGridLayout(this);
    m_start = new QDateEdit(this);
    m_start->setObjectName(T("Time_开始时间"));
    m_start->setCalendarPopup(true);
    m_start->setDisplayFormat(T("yyyy-MM-dd"));
    // The 01 in the format is copied as it stands, so the text read back is the first day of the
    // current month.
    m_start->setDate(QDate::fromString(QDate::currentDate().toString(T("yyyy-MM-01")), T("yyyy-MM-dd")));
    m_end = new QDateEdit(QDate::currentDate(), this);
    m_end->setObjectName(T("Time_结束时间"));
    m_end->setCalendarPopup(true);
    m_end->setDisplayFormat(T("yyyy-MM-dd"));
    auto *query = new QPushButton(T("查询"), this);
    query->setObjectName(T("Button_查询"));
    auto *closeButton = new QPushButton(T("关闭"), this);
    closeButton->setObjectName(T("Button_关闭"));
    layout->addWidget(new QLabel(T("开始时间"), this), 0, 0);
    layout->addWidget(m_start, 0, 1);
    layout->addWidget(new QLabel(T("结束时间"), this), 1, 0);
    layout->addWidget(m_end, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(query);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons, 2, 0, 1, 2);

    connect(query, &QPushButton::clicked, this, [this] { QueryGoodsMovement(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void GoodsMovementQueryWindow::QueryGoodsMovement()
{
    // With a routine set no query is run and no report opened; it gets the dates as text, the end
    // with 23:59:59 so that the last day counts in full.
    if (m_args.onRange) {
        // The dialog may be gone once it has ended: what the routine needs
        // is on the stack.
        const DateRangeRoutine onRange = m_args.onRange;
        const QString start = Day(m_start->date());
        const QString end = Day(m_end->date()) + T(" 23:59:59");
        done(QDialog::Accepted);
        onRange(start, end);
        return;
    }
    const QString user = 登录信息.员工.编号;
    // QueryText keeps the placeholder; the probe and the report each replace it in their own copy.
    QueryText = GoodsMovementQuery(m_args.goodsNumber, m_start->date(), m_end->date(), user, T("{$top}"));
    db::Recordset probe;
    NewRecordset(probe);
    QString probeText = QueryText;
    probeText.replace(T("{$top}"), T("top 1"));
    // A failed or empty probe returns without done(), so the dialog stays open for another period.
    if (!probe.Open(probeText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    if (probe.Eof()) {
        probe.Close();
        ui::MsgBox(T("该物品在这时间段内没出入库记录"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    const QString name = probe.Fields(T("名称")).ToText();
    probe.Close();
    GoodsMovementReportArgs report;
    report.query = QueryText;
    // The placeholder goes together with the space behind it; the second replace catches one
    // without a space.
    report.query.replace(T("{$top} "), QString());
    report.query.replace(T("{$top}"), QString());
    report.dateText = Day(m_start->date()) + T(" ～ ") + Day(m_end->date());
    WriteSystemLog(T("查看物品流动明细:") + name);
    // done() may end the dialog's life, so the queued call holds a copy of `report` and does not
    // touch `this`.
    done(QDialog::Accepted);
    // Opened once this handler has returned.
    QTimer::singleShot(0, [report] { ui::OpenWindow(T(kReportClass), ui::OpenMode::Modeless, nullptr, report); });
}

// ---------------------------------------------------------------------------

GoodsMovementReportWindow::GoodsMovementReportWindow(const GoodsMovementReportArgs &args, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(T(kReportClass));
    setWindowTitle(T("流动明细"));
    // The window is still hidden, so Qt holds the resize event back until it is shown, when the
    // bands and buttons that layOut moves exist.
    resize(800, 560);

    m_titleBand = new QLabel(this);
    m_titleBand->setObjectName(T("Label_TitleBG"));
    m_titleBand->setAutoFillBackground(true);
    m_bottomBand = new QLabel(this);
    m_bottomBand->setObjectName(T("Label_BottomBG"));
    m_bottomBand->setAutoFillBackground(true);
    auto *buffer = new QWidget(this);
    buffer->setObjectName(T("按钮缓冲板"));
    buffer->hide();
    m_ok = NewSkinButton(this, T("Button_确定"), T("确定"));
    m_print = NewSkinButton(this, T("Button_打印"), T("打印"));
    m_help = NewSkinButton(this, T("Button_帮助"), T("帮助"));
    for (SkinButton *b : {m_ok, m_print, m_help})
        b->resize(72, 24);
    connect(m_ok, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_print, &QAbstractButton::clicked, this, [this] { PreviewReport(*m_report, true); });

    InitGoodsMovementReport(args);
}

// Left to ~QWidget, the child viewer would be deleted only after the members, m_report among them,
// had been destroyed.
GoodsMovementReportWindow::~GoodsMovementReportWindow()
{
    // The viewer (a child widget) holds the report; let it go first.
    delete m_viewer.viewer.data();
}

void GoodsMovementReportWindow::InitGoodsMovementReport(const GoodsMovementReportArgs &args)
{
    CreateReportViewer(m_viewer, this, 0, kBand, width(), std::max(0, height() - 2 * kBand));
    CreateReportObject(m_report);
    // Connected before Start so that the first run's ProcessEnd is not missed. Template,
    // connection, query and parameter must likewise be in place by then.
    connect(m_report.get(), &report::Report::ProcessEnd, this, [this] { RefitMovementReportColumns(); });
    LoadReportTemplate(*m_report, ReportTemplatePath(T("mx.grf")));
    SetReportConnectionAndQuery(*m_report, BuildConnectionString(), args.query);
    SetReportParameter(*m_report, T("参数"), args.dateText);
    report::DisplayViewer *v = viewer();
    if (!v)
        return;
    v->SetReport(m_report.get());
    v->SetShowHeader(false);
    v->SetBorderStyle(3);
    v->SetSelectionBackColor(0xFFEEDD);
    v->SetSelectionForeColor(255);
    v->SetGridCenterView(false);
    v->Start();
    v->ResizeColumnToFitText();
}

// Buttons are placed from the right edge inwards: at 800 wide and 72 per button they start at 718,
// 641 and 564. At 560 high they begin at 528, 8 below the top of the 40 high bottom band. They are
// raised because they overlap that band.
void GoodsMovementReportWindow::layOut()
{
    const int w = width();
    const int h = height();
    m_titleBand->setGeometry(0, 0, w, kBand);
    MoveReportViewer(m_viewer, 0, kBand, w, std::max(0, h - 2 * kBand));
    m_bottomBand->setGeometry(0, h - kBand, w, kBand);
    m_ok->move(w - 10 - m_ok->width(), h - 32);
    m_print->move(m_ok->x() - 5 - m_print->width(), h - 32);
    m_help->move(m_print->x() - 5 - m_help->width(), h - 32);
    for (QWidget *b : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_print), static_cast<QWidget *>(m_help)})
        b->raise();
}

void GoodsMovementReportWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Reads the running grid's widths, lets RefitMovementColumns change them, and writes them back
// before the paper width. Report columns count from 1, the vector from 0. The window's pixels are
// converted first, as the calculation needs a single unit.
void GoodsMovementReportWindow::RefitMovementReportColumns()
{
    report::ColumnList columns = m_report->RunningDetailGrid().Columns();
    std::vector<double> widths;
    for (int i = 1; i <= columns.Count(); ++i)
        widths.push_back(columns.Item(i)->Width());
    layOut();
    double paper = m_report->DesignPaperWidth();
    RefitMovementColumns(widths, paper, report::Report::PixelsToUnit(width()));
    for (int i = 1; i <= columns.Count(); ++i)
        columns.Item(i)->SetWidth(widths[size_t(i - 1)]);
    m_report->SetDesignPaperWidth(paper);
}

// Must run before either window is opened by its class name; the dialog itself opens the report
// this way. The argument type read here has to be the one the opener passes.
void RegisterGoodsMovementWindows()
{
    ui::RegisterWindow(T(kQueryClass), [](QWidget *parent, const ui::WindowArgs &args) {
        return new GoodsMovementQueryWindow(args.get<GoodsMovementArgs>(), parent);
    });
    ui::RegisterWindow(T(kReportClass), [](QWidget *parent, const ui::WindowArgs &args) {
        return new GoodsMovementReportWindow(args.get<GoodsMovementReportArgs>(), parent);
    });
}
