/*
 * Builds and paints a borderless, fixed-size reminder window with a counter column on the left and
 * a list grid on the right. The constructor creates the widgets first, then lets the pending-work
 * inbox fill its part and subscribes to document changes. The first show fills the other counters,
 * either from texts handed over at opening or from a count on a worker thread. A click on a
 * birthday or stock counter runs a query through ShowList, which swaps the rows in the grid and
 * the title together. Print and export then read that grid and title.
 */
#include "documents/worktipswindow.h"
#include "services/changenotifier.h"

#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "documents/pendingwork.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Shared by the title band widget and by paintEvent, which draws the gradient beneath it; both
// must use the same height or the white title runs off the blue.
constexpr int kHeaderHeight = 44;

// The face of the two picture buttons at the top right: a minimise bar or a
// close cross on a pale square.
QIcon TitleButtonIcon(bool close)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(close ? QColor(214, 84, 64) : QColor(70, 130, 200));
    // The half-pixel offset centres the one-pixel outline on pixel centres: 0.5 + 17 = 17.5, so
    // with half a pen width on each side it spans exactly the 18 pixels of the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    if (close) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 5.5), QPointF(5.5, 12.5));
    } else {
        p.drawLine(QPointF(5, 12.5), QPointF(13, 12.5));
    }
    return QIcon(pixmap);
}

} // namespace

WorkTipsWindow::WorkTipsWindow(const WorkTipsArgs &args, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_startupCounts(args.counts)
{
    setObjectName(QStringLiteral("WorkTipsWindow"));
    setWindowTitle(QStringLiteral("工作提示"));
    setFixedSize(600, 430);
    m_list.ActiveConnection(&MainConnection);
    // The widget pointers are null until this has run, so it must come before LoadPendingWork,
    // which works on this window and its parts.
    buildWindow();
    LoadPendingWork(*this);
    // Approvals, rejections, deletions and new documents show in the inbox
    // and its count without a 刷新显示.
    OnDocumentsChanged(this, [this] { FollowPendingWork(*this); });
}

// The grid is a child widget and is deleted by the QWidget destructor, after the member m_list is
// already gone. The recordset is therefore closed here, while both still exist.
WorkTipsWindow::~WorkTipsWindow() { m_list.Close(); }

// The name becomes the object name under which counterButton finds the button again. The click
// handler is connected by buildWindow, not here.
SkinButton *WorkTipsWindow::makeCounter(const QString &name, const QString &caption)
{
    auto *button = new SkinButton(this);
    button->setObjectName(name);
    button->setFixedSize(144, 20);
    button->setCursor(Qt::PointingHandCursor);
    setCounterCaption(button, caption);
    return button;
}

// Hands the caption both to the button's own text and to the painter, which takes it as a separate
// argument. Caption changes go through here so that the two stay the same.
void WorkTipsWindow::setCounterCaption(SkinButton *button, const QString &caption)
{
    button->setText(caption);
    SkinButtonPainter painter;
    painter.PaintButton(button, caption, SkinButtonPainter::kPenColor, SkinButtonPainter::kTextColor,
                        SkinButtonPainter::kFirstShade, SkinButtonPainter::kSecondShade,
                        SkinButtonPainter::kThirdShade, 2);
}

QLabel *WorkTipsWindow::makeLink(const QString &name, const QString &caption)
{
    auto *label = new QLabel(this);
    label->setObjectName(name);
    // The "#" target leads nowhere: it only makes the label emit linkActivated, and the handlers
    // ignore the address. The caption is inserted as rich text, so characters such as < or & in it
    // would be read as markup.
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:#0b4f9c; text-decoration:none;\">%1</a>").arg(caption));
    // text() now returns the HTML around the caption; the property keeps the plain words readable.
    label->setProperty("caption", caption);
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return label;
}

void WorkTipsWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title band: the window's name, minimise and close.
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("标题栏"));
    band->setFixedHeight(kHeaderHeight);
    band->installEventFilter(this);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(16, 0, 10, 0);
    m_header = new QLabel(QStringLiteral("工作提示"), band);
    QFont headerFont = m_header->font();
    headerFont.setPointSize(headerFont.pointSize() + 3);
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    m_header->setStyleSheet(QStringLiteral("color: white;"));
    // A press on the title text reaches the label before the band, so both carry the filter. The
    // two picture buttons have none, which is why their clicks are not taken for a window move.
    m_header->installEventFilter(this);
    bandLayout->addWidget(m_header);
    bandLayout->addStretch(1);
    auto *minimise = new QToolButton(band);
    minimise->setObjectName(QStringLiteral("图形按钮2"));
    minimise->setAutoRaise(true);
    minimise->setFixedSize(18, 18);
    minimise->setIconSize(QSize(18, 18));
    minimise->setIcon(TitleButtonIcon(false));
    minimise->setToolTip(QStringLiteral("最小化"));
    connect(minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
    auto *closeButton = new QToolButton(band);
    closeButton->setObjectName(QStringLiteral("图形按钮1"));
    closeButton->setAutoRaise(true);
    closeButton->setFixedSize(18, 18);
    closeButton->setIconSize(QSize(18, 18));
    closeButton->setIcon(TitleButtonIcon(true));
    closeButton->setToolTip(QStringLiteral("关闭"));
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    bandLayout->addWidget(minimise);
    bandLayout->addSpacing(4);
    bandLayout->addWidget(closeButton);
    outer->addWidget(band);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 10, 15, 12);
    body->setSpacing(20);
    outer->addLayout(body, 1);

    // The counter column.
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    auto *heading = new QLabel(QStringLiteral("事件提醒栏"), this);
    heading->setObjectName(QStringLiteral("标签1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setStyleSheet(QStringLiteral("color: #1d4f8a;"));
    left->addWidget(heading);
    left->addSpacing(4);
    // The blanks hold the number's place until a count arrives, so the captions are readable from
    // the first paint.
    m_pendingCounter = makeCounter(QStringLiteral("超级按钮1"), QStringLiteral("需要审核的单据：　　 个"));
    m_todayCounter = makeCounter(QStringLiteral("Cbutton_本日生日员工"), QStringLiteral("本日生日的员工：　　 个"));
    m_monthCounter = makeCounter(QStringLiteral("Cbutton_本月生日员工"), QStringLiteral("本月生日的员工：　　 个"));
    m_alarmCounter = makeCounter(QStringLiteral("Cbutton_库存上下限警报"), QStringLiteral("库存上下限警报：　　 个"));
    m_spareCounter = makeCounter(QStringLiteral("Cbutton_本月生日员工2"), QStringLiteral("本月生日的员工：　　 个"));
    m_spareCounter->setCursor(Qt::ArrowCursor);
    for (SkinButton *b : {m_pendingCounter, m_todayCounter, m_monthCounter, m_alarmCounter, m_spareCounter})
        left->addWidget(b);
    left->addStretch(1);
    m_assetCounter = new QLabel(QStringLiteral("已录固定资产数：     条"), this);
    m_assetCounter->setObjectName(QStringLiteral("LB_固定资产数量"));
    m_assetCounter->setStyleSheet(QStringLiteral("color: #003366;"));
    left->addWidget(m_assetCounter);
    left->addSpacing(70);
    body->addLayout(left);

    connect(m_pendingCounter, &QAbstractButton::clicked, this, [this] { RefreshPendingWork(*this, false); });
    connect(m_todayCounter, &QAbstractButton::clicked, this, &WorkTipsWindow::ShowBirthdaysToday);
    connect(m_monthCounter, &QAbstractButton::clicked, this, &WorkTipsWindow::ShowBirthdaysThisMonth);
    connect(m_alarmCounter, &QAbstractButton::clicked, this, &WorkTipsWindow::ShowStockAlarms);

    // The list column.
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    auto *listHeading = new QLabel(QStringLiteral("当前事项："), this);
    listHeading->setObjectName(QStringLiteral("标签2"));
    listHeading->setFont(bold);
    listHeading->setStyleSheet(QStringLiteral("color: #1d4f8a;"));
    right->addWidget(listHeading);
    m_placeholder = new QFrame(this);
    m_placeholder->setObjectName(QStringLiteral("外形框1"));
    m_placeholder->setFrameShape(QFrame::Box);
    m_placeholder->setStyleSheet(QStringLiteral("QFrame#外形框1 { border: 1px solid #a9c3e0; background: white; }"));
    // The widths fit the fixed window: margins 24 + 15, counter buttons 144, gap 20 and frame 376
    // make 579 of the 600 pixels, and the rest goes to this stretching column.
    m_placeholder->setMinimumSize(376, 300);
    m_grid = new grid::FlexGrid(m_placeholder);
    right->addWidget(m_placeholder, 1);

    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    links->addStretch(1);
    QLabel *refresh = makeLink(QStringLiteral("超级链接框2"), QStringLiteral("刷新显示"));
    QLabel *exportLink = makeLink(QStringLiteral("超级链接框4"), QStringLiteral("导出数据"));
    QLabel *print = makeLink(QStringLiteral("超级链接框3"), QStringLiteral("打印表格"));
    QLabel *closeLink = makeLink(QStringLiteral("超级链接框1"), QStringLiteral("关闭窗口"));
    for (QLabel *l : {refresh, exportLink, print, closeLink})
        links->addWidget(l);
    right->addLayout(links);
    body->addLayout(right, 1);

    connect(refresh, &QLabel::linkActivated, this, [this] { RefreshAll(); });
    connect(exportLink, &QLabel::linkActivated, this, [this] { ExportList(); });
    connect(print, &QLabel::linkActivated, this, [this] { PrintList(); });
    connect(closeLink, &QLabel::linkActivated, this, [this] { close(); });
}

SkinButton *WorkTipsWindow::counterButton(const QString &objectName) const
{
    // Searches all descendants by type and object name; null when there is no match.
    return findChild<SkinButton *>(objectName);
}

// Matches every QLabel by name, not just those made by makeLink, so a heading such as 标签1 is found
// too.
QLabel *WorkTipsWindow::link(const QString &objectName) const { return findChild<QLabel *>(objectName); }

void WorkTipsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown many times, for example after being minimised; the flag keeps later
    // shows from starting another count.
    if (!m_activated) {
        m_activated = true;
        StartWorkTipsRefresh();
    }
}

void WorkTipsWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
    back.setColorAt(1, QColor(0xe3, 0xed, 0xf8));
    p.fillRect(rect(), back);
    QLinearGradient band(0, 0, 0, kHeaderHeight);
    band.setColorAt(0, QColor(0x3f, 0x7f, 0xc8));
    band.setColorAt(1, QColor(0x1f, 0x5a, 0xa0));
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), band);
    // The counter column's panel.
    QPainterPath panel;
    // The panel follows the layout in buildWindow: it runs from x = 12 to 180, leaving 12 pixels
    // on either side of the buttons at 24 to 168. At height 430 it is 430 - 44 - 18 = 368 high,
    // from y = 50 to 418. Changing the margins or button width means changing these numbers too.
    panel.addRoundedRect(QRectF(12, kHeaderHeight + 6, 168, height() - kHeaderHeight - 18), 6, 6);
    p.setPen(QPen(QColor(0xa9, 0xc3, 0xe0), 1));
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawPath(panel);
    p.setPen(QPen(QColor(0x1f, 0x5a, 0xa0), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel beyond the rectangle's size to the right and below, so
    // the rectangle is shrunk by one to keep those edges inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool WorkTipsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The title band moves the borderless window.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Null until the native window exists; the press is consumed in either case.
        if (QWindow *w = windowHandle())
            w->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkTipsWindow::StartWorkTipsRefresh()
{
    // Texts from the start-up count are shown once and then dropped, so a later call counts
    // afresh. This path starts no thread and leaves m_countersPending false.
    if (!m_startupCounts.isEmpty()) {
        SetCounterCaptions(m_startupCounts);
        m_startupCounts.clear();
        return;
    }
    // The result arrives by a queued signal, so the callback cannot run before this assignment is
    // done; a direct call would clear the flag first and the assignment would then set it for
    // good. When the thread does not start, the return value leaves the flag false.
    m_countersPending = CountWorkTipsInBackground(SignedInIdentity(), this, [this](const WorkTipCounts &counts) {
        m_countersPending = false;
        SetCounterCaptions(counts.Texts());
    });
}

void WorkTipsWindow::ShowWorkTipCounts()
{
    if (!m_startupCounts.isEmpty()) {
        SetCounterCaptions(m_startupCounts);
        m_startupCounts.clear();
        return;
    }
    // Runs the queries on the calling thread and returns only when they are finished, so the
    // window does not respond meanwhile.
    SetCounterCaptions(CountWorkTips(MainConnection, SignedInIdentity()).Texts());
}

void WorkTipsWindow::SetCounterCaptions(const QStringList &texts)
{
    // An index past the end gives five blanks, the same as a failed query, so a short or empty
    // list is allowed. With "   12" at index 0 the asset label reads 已录固定资产数：   12条. The pending
    // counter is not set here; its number is in none of the four texts.
    const auto at = [&texts](int i) { return i < texts.size() ? texts.at(i) : RightAlignCount(-1); };
    m_assetCounter->setText(QStringLiteral("已录固定资产数：") + at(0) + QStringLiteral("条"));
    setCounterCaption(m_todayCounter, QStringLiteral("本日生日的员工：") + at(1) + QStringLiteral("个"));
    setCounterCaption(m_monthCounter, QStringLiteral("本月生日的员工：") + at(2) + QStringLiteral("个"));
    setCounterCaption(m_alarmCounter, QStringLiteral("库存上下限警报：") + at(3) + QStringLiteral("个"));
}

bool WorkTipsWindow::ShowList(const QString &sql, const QString &title)
{
    // The query opens in a local recordset first. Opening it in m_list directly would lose the
    // rows on display when the query fails.
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    if (!rs.Open(sql))
        return false;
    m_list = rs;
    m_grid->DataSource(m_list);
    // Changed only after the new rows are in place, so a printout or export never carries the
    // title of a list that failed to load.
    m_listTitle = title;
    return true;
}

// The result of ShowList is ignored here and in the two handlers below: after a failed query the
// previous list simply stays.
void WorkTipsWindow::ShowBirthdaysToday() { ShowList(BirthdaysTodayListSql(), QStringLiteral("本日生日员工")); }

void WorkTipsWindow::ShowBirthdaysThisMonth()
{
    ShowList(BirthdaysThisMonthListSql(), QStringLiteral("本月生日员工"));
}

// List and counter are built on the same StockAlarmFromClause, so the rows shown match the counted
// number unless the stock changed in between.
void WorkTipsWindow::ShowStockAlarms() { ShowList(StockAlarmListSql(), QStringLiteral("库存警报商品")); }

// Sends the grid as it stands, whichever list it holds, under m_listTitle; the last argument is
// what sets this call apart from the export below.
void WorkTipsWindow::PrintList() { ExportGridReport(*m_grid, m_listTitle, QString(), false, true); }

void WorkTipsWindow::ExportList() { ExportGridReport(*m_grid, m_listTitle); }

// Leaves the whole refresh to the inbox routine, with true where a click on the pending counter
// passes false.
void WorkTipsWindow::RefreshAll() { RefreshPendingWork(*this, true); }

void RegisterWorkTipsWindow()
{
    // The opening arguments reach the constructor only through this factory, so whoever opens the
    // window with counts must pass them as WorkTipsArgs.
    ui::RegisterWindow(QStringLiteral("WorkTipsWindow"), [](QWidget *parent, const ui::WindowArgs &args) {
        return new WorkTipsWindow(args.get<WorkTipsArgs>(), parent);
    });
}

void OpenWorkTipsWindow(QWidget *parent)
{
    // The name must match the one given to RegisterWindow, and the registration has to come first.
    // No counts are passed from here.
    ui::OpenWindow(QStringLiteral("WorkTipsWindow"), ui::OpenMode::Modeless, parent);
}
