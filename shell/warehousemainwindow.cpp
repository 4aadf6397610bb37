/*
 * Builds the main window of the warehouse system: a title band, a strip of menu captions, a
 * navigation list and the pages of picture buttons beside it. Controls and menu items are created
 * first, each under an object name; WireRoutes then finds them by these names and connects them to
 * windows, routines and report modules. The navigation list switches the pages by caption. Each
 * resize computes the geometry anew and renews the background buffer that the page panel draws
 * from. Closing asks the user unless m_ending is set, and destroying the window ends the program.
 */
#include "shell/warehousemainwindow.h"

#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "basedata/basedatakinds.h"
#include "documents/documentkinds.h"
#include "documents/flowsettingswindows.h"
#include "reports/documentbrowser.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "services/plugins.h"
#include "services/systemlog.h"
#include "shell/pleasewaitwindow.h"
#include "shell/startup.h"
#include "shell/warehousepictures.h"
#include "widgets/itemlistview.h"
#include "widgets/skinbutton.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHash>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using warehousepictures::Glyph;

namespace {

constexpr int kTitleHeight = 100;
constexpr int kStripTop = 100;
constexpr int kStripHeight = 38;
constexpr int kNavigationLeft = 8;
constexpr int kNavigationTop = 146;
constexpr int kNavigationWidth = 181; // 171-pixel rows + the reserve of 10
// 8 + 181 + 6 = 195: the pages start 6 pixels to the right of the navigation list.
constexpr int kPanelLeft = kNavigationLeft + kNavigationWidth + 6;


// Qt tries the families in order, so where the first one is not installed the Noto faces step in.
// The size is in pixels because the layout around the text is in fixed pixels too.
QFont chineseFont(const QString &family, int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The title band: its picture follows its width.
class TitleBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the width is compared, since the band is given kTitleHeight wherever it is sized.
        // The picture starts out null with width 0, so the first paint makes it.
        if (m_picture.width() != width())
            m_picture = warehousepictures::TitleBand(width());
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

// The strip under the title band.
class Strip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawPixmap(0, 0, warehousepictures::StripPicture(width(), height()));
    }
};

// A strip label: a caption on the strip that shows its skin under the mouse
// and pops its menu when clicked.
class StripLabel : public QAbstractButton {
public:
    explicit StripLabel(const QString &caption, QWidget *parent) : QAbstractButton(parent)
    {
        setText(caption);
        setFont(chineseFont(QStringLiteral("宋体"), 13, true));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

    // The '&' marks the shortcut letter and is not drawn, so it is taken out before measuring:
    // "系统管理(&I)" is measured as "系统管理(I)". 24 leaves 12 pixels on either side, and the height is
    // 38 - 10 = 28.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        QString plain = text();
        plain.remove(QLatin1Char('&'));
        return QSize(fm.horizontalAdvance(plain) + 24, kStripHeight - 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool lit = underMouse() || isDown();
        if (lit)
            p.drawPixmap(0, 0, warehousepictures::StripLabelSkin(width(), height()));
        p.setFont(font());
        p.setPen(lit ? QColor(128, 64, 0) : warehousepictures::TitleDark());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
    // paintEvent chooses skin and text colour by underMouse(), so the label must be repainted when
    // the mouse comes and again when it leaves.
    void enterEvent(QEnterEvent *e) override
    {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

// One picture button of a page. `number` becomes the object name "超级按钮<number>" by which
// WireRoutes finds the button, so it must be unique over all pages: findChild would give only one
// of two equal names. `col` and `row` count grid cells from 0 and may be fractions.
struct PageButtonSpec {
    int number;
    const char *caption;
    Glyph glyph;
    double col;
    double row;
    bool visible = true;
};

// An arrow between two cells. It is a plain picture without an action, and its position follows
// the same fractional grid as the buttons.
struct PageArrowSpec {
    double col; // the arrow leaves the cell (col, row) to the right, or downwards
    double row;
    bool down = false;
};

struct PageSpec {
    const char *title;
    std::vector<PageButtonSpec> buttons;
    std::vector<PageArrowSpec> arrows;
};

constexpr int kCell = 72;
// A column step of 116 leaves a gap of 44 between cells, which takes an arrow of 32 with 6 pixels
// on each side. The row step of 92 leaves 20, enough for a downward arrow of 16 with 2 on each
// side.
constexpr int kPitchX = 72 + 44;
constexpr int kPitchY = 72 + 20;

// The order of the pages is their tab index, and the caption maps of the navigation refer to it by
// number, so a page put in before another shifts those numbers. Captions may repeat (库存状况 stands
// on three pages as 1, 25 and 31); the button number tells them apart. Row 1.5 sets a button
// midway between the second and third of four rows.
std::vector<PageSpec> pageSpecs()
{
    return {
        {"基础资料",
         {{17, "公司信息", Glyph::Company, 0, 0}, {18, "员工信息", Glyph::People, 1, 0},
          {15, "合作伙伴", Glyph::Partner, 2, 0}, {21, "职务信息", Glyph::Post, 0, 1},
          {20, "籍贯信息", Glyph::Origin, 1, 1}, {19, "学历信息", Glyph::Education, 2, 1},
          {14, "仓库信息", Glyph::Warehouse, 0, 2}, {16, "单位信息", Glyph::Unit, 1, 2},
          {13, "商品分类", Glyph::Category, 2, 2}},
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}},
        {"入库管理",
         {{12, "出入库方式", Glyph::Refresh, 0, 1.5}, {2, "采购入库", Glyph::StockIn, 1, 0},
          {3, "销售退货", Glyph::StockIn, 1, 1}, {4, "生产入库", Glyph::StockIn, 1, 2},
          {5, "其它入库", Glyph::StockIn, 1, 3}, {1, "库存状况", Glyph::Stock, 2, 1.5},
          {49, "相关报表", Glyph::Report, 3, 1.5}},
         {{0, 1.5}, {1, 1.5}, {2, 1.5}}},
        {"出库管理",
         {{36, "出入库方式", Glyph::Refresh, 0, 1.5}, {22, "销售出库", Glyph::StockOut, 1, 0},
          {23, "采购退货", Glyph::StockOut, 1, 1}, {26, "生产领料", Glyph::StockOut, 1, 2},
          {27, "其它出库", Glyph::StockOut, 1, 3}, {25, "库存状况", Glyph::Stock, 2, 1.5},
          {50, "相关报表", Glyph::Report, 3, 1.5}},
         {{0, 1.5}, {1, 1.5}, {2, 1.5}}},
        {"库存管理",
         {{31, "库存状况", Glyph::Stock, 0, 1}, {24, "库存调拨", Glyph::Transfer, 1, 0},
          {28, "商品装拆", Glyph::Assemble, 1, 1}, {33, "商品领用", Glyph::Collect, 1, 2},
          {29, "库存盘点", Glyph::Stocktake, 2, 1}, {32, "库存报损", Glyph::Loss, 3, 0.5},
          {30, "库存报溢", Glyph::Surplus, 3, 1.5},
          // Two buttons of this page without an action; kept, not shown.
          {34, "职务信息", Glyph::Post, 4, 0, false}, {35, "籍贯信息", Glyph::Origin, 4, 1, false}},
         {{0, 1}, {1, 1}, {2, 1}}},
        {"报表统计",
         {{48, "我的单据", Glyph::MyDocs, 0, 0}, {46, "单据查询", Glyph::Search, 1, 0},
          {47, "单据汇总", Glyph::Summary, 2, 0}},
         {{0, 0}, {1, 0}}},
        {"系统管理",
         {{37, "修改密码", Glyph::Key, 0, 0}, {38, "流程设置", Glyph::Flow, 1, 0},
          {43, "报表设计", Glyph::Designer, 2, 0}, {44, "系统日志", Glyph::Log, 3, 0},
          {40, "数据初始化", Glyph::Init, 0, 1}, {39, "数据备份", Glyph::Database, 1, 1},
          {42, "数据恢复", Glyph::Restore, 2, 1}, {45, "在线升级", Glyph::Cloud, 3, 1}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
        {"布局", {}, {}},
    };
}

// An entry of the navigation list. Clicks are resolved by `caption`, not by `key`, so a caption
// changed here must also change in both caption maps, or its click leaves the page as it is.
struct NavigationGroup {
    const char *caption;
    const char *key;
    Glyph glyph;
};

const NavigationGroup kGroups[] = {
    {"基础数据", "10000", Glyph::BaseData}, {"入库管理", "10001", Glyph::StockIn},
    {"出库管理", "10002", Glyph::StockOut}, {"库存管理", "10003", Glyph::Stock},
    {"统计报表", "10004", Glyph::Chart},    {"系统管理", "10005", Glyph::System},
};

// Icons of menu items by their caption.
Glyph menuGlyph(const QString &caption)
{
    // Exact captions win over the word rules below. The table is built at the first call and kept.
    static const QHash<QString, Glyph> glyphs = {
        {QStringLiteral("重新登录"), Glyph::Refresh},   {QStringLiteral("用户管理"), Glyph::People},
        {QStringLiteral("我的工作"), Glyph::Work},      {QStringLiteral("流程管理"), Glyph::Flow},
        {QStringLiteral("修改密码"), Glyph::Key},       {QStringLiteral("部门员工"), Glyph::People},
        {QStringLiteral("基础资料"), Glyph::Category},  {QStringLiteral("物品信息"), Glyph::Unit},
        {QStringLiteral("合作伙伴"), Glyph::Partner},   {QStringLiteral("物品入库"), Glyph::StockIn},
        {QStringLiteral("物品出库"), Glyph::StockOut},  {QStringLiteral("物品装拆"), Glyph::Assemble},
        {QStringLiteral("物品调拨"), Glyph::Transfer},  {QStringLiteral("查看库存"), Glyph::Stock},
        {QStringLiteral("仓库盘点"), Glyph::Stocktake}, {QStringLiteral("单据查询"), Glyph::Search},
        {QStringLiteral("单据总汇"), Glyph::Summary},   {QStringLiteral("报表模板设计器"), Glyph::Designer},
        {QStringLiteral("数据备份"), Glyph::Database},  {QStringLiteral("数据恢复"), Glyph::Restore},
        {QStringLiteral("压缩数据库"), Glyph::Compress}, {QStringLiteral("数据初始化"), Glyph::Init},
        {QStringLiteral("计算器"), Glyph::Calculator},  {QStringLiteral("记事本"), Glyph::Notepad},
        {QStringLiteral("屏幕锁"), Glyph::Lock},
    };
    if (glyphs.contains(caption))
        return glyphs.value(caption);
    // The order of these tests decides: "物品入库汇总表" has both 入库 and 汇总 and gets StockIn, while
    // "销售汇总表" falls through to Report. A return (退货) counts as incoming unless the caption also
    // has 出.
    if (caption.contains(QStringLiteral("入库")) || caption.contains(QStringLiteral("退货")))
        return caption.contains(QStringLiteral("出")) ? Glyph::StockOut : Glyph::StockIn;
    if (caption.contains(QStringLiteral("出库")) || caption.contains(QStringLiteral("领料")))
        return Glyph::StockOut;
    if (caption.contains(QStringLiteral("汇总")) || caption.contains(QStringLiteral("明细")))
        return Glyph::Report;
    // The callers set no icon for None.
    return Glyph::None;
}

} // namespace

// The page panel: the background picture stretched over it.
class WarehousePagePanel : public QWidget {
public:
    // The panel does not own `owner`; it is created as a child of that window and only draws from
    // its buffer.
    WarehousePagePanel(WarehouseMainWindow *owner, QWidget *parent) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The layout renews the buffer whenever it sizes the panel. This test covers a paint at a
        // size the buffer does not have yet, and costs nothing otherwise.
        if (m_owner->m_backgroundBuffer.size() != size())
            m_owner->PaintWarehouseBackground();
        p.drawPixmap(0, 0, m_owner->m_backgroundBuffer);
    }

private:
    WarehouseMainWindow *m_owner;
};

WarehouseMainWindow::WarehouseMainWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("WarehouseMainWindow"));
    setWindowTitle(QStringLiteral("vedaruD3.1"));
    setWindowIcon(QIcon(warehousepictures::Logo(32)));
    setMinimumSize(800, 560);
    resize(kDesignWidth, kDesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(236, 242, 250));
    setPalette(pal);
    InitWarehouseMainWindow();
}

// Runs however the window goes, also after ConfirmExitWarehouseSystem has called EndProgram
// itself, so EndProgram has to bear a second call in the same run.
WarehouseMainWindow::~WarehouseMainWindow()
{
    // Closing the main window ends the program.
    EndProgram(0);
}

// The order matters. The page panel must exist before BuildPages, which makes the tabs its
// children, and WireRoutes must follow every Build step because it looks the controls and menu
// items up by name. The layout needs all the controls, since it checks only m_pages for null.
void WarehouseMainWindow::InitWarehouseMainWindow()
{
    m_backgroundPicture = warehousepictures::PageBackground(640, 400);
    BuildTitleBand();
    BuildStrip();

    m_pagePanel = new WarehousePagePanel(this, this);
    m_pagePanel->setObjectName(QStringLiteral("画板1"));
    m_pagePanel->setGeometry(kPanelLeft, kNavigationTop, 600, 400);
    BuildPages();
    BuildWarehouseNavigation();
    BuildMenus();
    WireRoutes();
    LayoutWarehouseMainWindow();

    // The title band covers a maximised window.
    int screenWidth = kDesignWidth;
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        screenWidth = s->geometry().width();
    m_titleBand->resize(qMax(screenWidth, width()), kTitleHeight);

    // The name and post come from the sign-in record. The labels are right-aligned and grow with
    // their text, so the layout has to run again after they are filled.
    m_post->setText(登录信息.职位);
    m_operator->setText(登录信息.员工.名称);
    LayoutWarehouseMainWindow();
}

void WarehouseMainWindow::BuildTitleBand()
{
    m_titleBand = new TitleBand(this);
    m_titleBand->setObjectName(QStringLiteral("Pic_标题头背景"));
    m_titleBand->setGeometry(0, 0, kDesignWidth, kTitleHeight);

    m_logo = new QLabel(m_titleBand);
    m_logo->setObjectName(QStringLiteral("画板2"));
    m_logo->setPixmap(warehousepictures::Logo(64));
    m_logo->setGeometry(20, 16, 64, 64);

    auto *title = new QLabel(QStringLiteral("企业资产管理系统"), m_titleBand);
    title->setObjectName(QStringLiteral("Label_标题"));
    title->setFont(chineseFont(QStringLiteral("华文隶书"), 30, true));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->move(98, 14);
    title->adjustSize();

    auto *subtitle = new QLabel(QStringLiteral("Enterprise Asset & Warehouse Management System"), m_titleBand);
    subtitle->setObjectName(QStringLiteral("Label_英文标题"));
    QFont small;
    small.setPixelSize(11);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    subtitle->setFont(small);
    subtitle->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 190);"));
    subtitle->move(100, 58);
    subtitle->adjustSize();

    auto *centre = new QLabel(QStringLiteral("仓库管理中心"), m_titleBand);
    centre->setObjectName(QStringLiteral("Label_仓库管理中心"));
    centre->setFont(chineseFont(QStringLiteral("宋体"), 14, true));
    centre->setStyleSheet(QStringLiteral(
        "color: rgb(18, 62, 120); background: rgb(255, 206, 110); border-radius: 4px; padding: 1px 8px;"));
    centre->adjustSize();
    // The badge is placed from the measured title: 14 pixels to its right, with its bottom edge 4
    // pixels above that of the title. Both labels must have had adjustSize before this line.
    centre->move(title->x() + title->width() + 14, title->y() + title->height() - centre->height() - 4);

    const QString userStyle = QStringLiteral("color: white; background: transparent;");
    // Makes one label of the user line at the right of the band. The x of 0 is provisional:
    // LayoutWarehouseMainWindow moves the label into the chain from the right edge. m_operator and
    // m_post start empty and get their text at the end of InitWarehouseMainWindow.
    auto makeUserLabel = [&](const QString &name, const QString &text, bool bold) {
        auto *label = new QLabel(text, m_titleBand);
        label->setObjectName(name);
        label->setFont(chineseFont(QStringLiteral("宋体"), 12, bold));
        label->setStyleSheet(userStyle);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->adjustSize();
        label->move(0, 8);
        return label;
    };
    m_operatorCaption = makeUserLabel(QStringLiteral("Label_操作人员2"), QStringLiteral("操作人员："), false);
    m_operator = makeUserLabel(QStringLiteral("Label_操作人员"), QString(), true);
    m_postCaption = makeUserLabel(QStringLiteral("Label_职位2"), QStringLiteral("职位："), false);
    m_post = makeUserLabel(QStringLiteral("Label_职位"), QString(), true);

    // The buttons also start at x 0 and are moved by the layout, which keeps the y of 8 set here.
    auto makeTitleButton = [&](const QString &name, Glyph glyph, const QString &tip) {
        auto *button = new SkinButton(m_titleBand);
        button->setObjectName(name);
        button->SetPicture(SkinButton::NormalPicture, warehousepictures::TitleButton(glyph, false));
        button->SetPicture(SkinButton::HoverPicture, warehousepictures::TitleButton(glyph, true));
        button->setGeometry(0, 8, 17, 17);
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_workButton = makeTitleButton(QStringLiteral("图形按钮4"), Glyph::Work, QStringLiteral("我的工作"));
    m_skinButton = makeTitleButton(QStringLiteral("图形按钮1"), Glyph::Skin, QString());
    m_infoButton = makeTitleButton(QStringLiteral("图形按钮3"), Glyph::Info, QString());
}

void WarehouseMainWindow::BuildStrip()
{
    m_strip = new Strip(this);
    m_strip->setObjectName(QStringLiteral("Pic_菜单"));
    m_strip->setGeometry(0, kStripTop, kDesignWidth, kStripHeight);

    // The first string is the name of the menu, as BuildMenus registers it, and part of the object
    // name. The second is the caption shown, with its shortcut letter.
    const std::pair<const char *, const char *> labels[] = {
        {"系统管理", "系统管理(&I)"}, {"基础数据", "基础数据(&F)"}, {"仓库管理", "仓库管理(&O)"},
        {"报表中心", "报表中心(&P)"}, {"系统维护", "系统维护(&S)"}, {"辅助功能", "辅助功能(&S)"},
    };
    int x = 12;
    for (const auto &[name, caption] : labels) {
        auto *label = new StripLabel(QString::fromUtf8(caption), m_strip);
        label->setObjectName(QStringLiteral("Label_") + QString::fromUtf8(name));
        const QSize size = label->sizeHint();
        // The labels stand side by side from x 12 with 6 pixels between them, each as wide as its
        // caption needs. With a height of 28 in a strip of 38 they start at y 5.
        label->setGeometry(x, (kStripHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + 6;
        const QString menuName = QString::fromUtf8(name);
        // The menu is looked up by name at the click and not here, because BuildMenus runs after
        // the strip is built.
        connect(label, &QAbstractButton::clicked, this, [this, menuName, label] {
            ShowAnchoredMenu(menuName, label);
        });
    }

    // The end piece is a child of the window, not of the strip, so that the layout can raise it
    // above the strip's right edge.
    m_stripEnd = new QLabel(this);
    m_stripEnd->setObjectName(QStringLiteral("图片框8"));
    m_stripEnd->setPixmap(warehousepictures::StripEndPiece(kStripHeight));
    m_stripEnd->setGeometry(kDesignWidth - 22, kStripTop, 14, kStripHeight);
}

void WarehouseMainWindow::BuildWarehouseNavigation()
{
    m_navigation = new StyledItemListView(this);
    m_navigation->setObjectName(QStringLiteral("分组栏目"));
    m_navigation->setGeometry(kNavigationLeft, kNavigationTop, kNavigationWidth, 400);
    m_navigationBuffer = new QWidget(this);
    m_navigationBuffer->setObjectName(QStringLiteral("缓冲画板"));
    m_navigationBuffer->hide();

    std::vector<ListItem> items;
    for (const NavigationGroup &group : kGroups) {
        ListItem item;
        item.key = QString::fromUtf8(group.key);
        item.caption = QString::fromUtf8(group.caption);
        item.normalIcon = warehousepictures::GroupIcon(group.glyph, false);
        item.highlightIcon = warehousepictures::GroupIcon(group.glyph, true);
        items.push_back(item);
    }

    StyledItemListView::Style style;
    style.topMargin = 0;
    style.gap = 6;
    style.highlightedPicture = warehousepictures::NavigationRow(true);
    style.normalPicture = warehousepictures::NavigationRow(false);
    style.reserve = 10;
    style.normalFont = chineseFont(QStringLiteral("宋体"), 15, true);
    style.highlightFont = style.normalFont;
    // Red, green and blue are equal in each of these colours, so the byte order of the packed
    // value makes no difference.
    style.normalTextColor = 128 | (128 << 8) | (128 << 16);
    style.highlightTextColor = 68 | (68 << 8) | (68 << 16);
    style.lineColor = 204 | (204 << 8) | (204 << 16);
    style.line = true;
    const QScreen *s = QGuiApplication::primaryScreen();
    // The background is made once, so it is as high as the primary screen and at least 1200
    // pixels, also without a screen. A list that grows with the window then still finds picture
    // under it.
    style.panelBackground = warehousepictures::NavigationPanel(
        kNavigationWidth, qMax(1200, s ? s->geometry().height() : 1200));
    m_navigation->Attach(style);
    m_navigation->SetItems(items);
    m_navigation->Highlight(1, true, true);

    connect(m_navigation, &ItemListView::ItemClicked, this, [this](int) {
        // The list has already hit-tested the click; pick the page by caption.
        const QString caption = m_navigation->CurrentCaption();
        // From the caption of a group to the tab index in pageSpecs. The page titles cannot serve
        // as keys, as they differ: the group 统计报表 leads to the page 报表统计, index 4.
        // SelectNavigationPage holds the same table, and both have to be kept equal.
        static const QHash<QString, int> pages = {
            {QStringLiteral("基础数据"), 0}, {QStringLiteral("入库管理"), 1}, {QStringLiteral("出库管理"), 2},
            {QStringLiteral("库存管理"), 3}, {QStringLiteral("统计报表"), 4}, {QStringLiteral("系统管理"), 5},
        };
        if (pages.contains(caption))
            m_pages->setCurrentIndex(pages.value(caption));
    });
}

// Makes the same choice as the ItemClicked handler, but from a position in the list. HitTest goes
// first, as the caption is read from the list afterwards. An empty caption, or one without a page,
// leaves the current page.
void WarehouseMainWindow::SelectNavigationPage(int x, int y)
{
    m_navigation->HitTest(x, y);
    const QString caption = m_navigation->CurrentCaption();
    if (caption.isEmpty())
        return;
    static const QHash<QString, int> pages = {
        {QStringLiteral("基础数据"), 0}, {QStringLiteral("入库管理"), 1}, {QStringLiteral("出库管理"), 2},
        {QStringLiteral("库存管理"), 3}, {QStringLiteral("统计报表"), 4}, {QStringLiteral("系统管理"), 5},
    };
    if (pages.contains(caption))
        m_pages->setCurrentIndex(pages.value(caption));
}

void WarehouseMainWindow::BuildPages()
{
    m_pages = new QTabWidget(m_pagePanel);
    m_pages->setObjectName(QStringLiteral("选择夹1"));
    // Pages change only through the navigation bar.
    m_pages->tabBar()->hide();
    m_pages->setDocumentMode(true);
    // Pane and pages are transparent so that the background drawn by WarehousePagePanel shows
    // through behind the buttons. The first selector names 选择夹1, so that object name and this text
    // belong together.
    m_pages->setStyleSheet(QStringLiteral(
        "QTabWidget#选择夹1::pane { border: 0; background: transparent; }"
        "QTabWidget#选择夹1 > QStackedWidget > QWidget { background: transparent; }"));

    // Counts on over all pages, so the arrow names do not repeat: the first page takes 标签1 to 标签6
    // and the next starts at 标签7.
    int arrowNumber = 1;
    for (const PageSpec &spec : pageSpecs()) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromUtf8(spec.title));
        page->setAttribute(Qt::WA_TranslucentBackground);
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(12, 12, 12, 12);

        auto *content = new QWidget(page);
        content->setObjectName(QString::fromUtf8(spec.title) + QStringLiteral("_内容"));
        double cols = 0, rows = 0;
        for (const PageButtonSpec &b : spec.buttons) {
            // Hidden buttons do not count for the size. On 库存管理 they stand in column 4 and would
            // widen the content from 420 to 536 pixels, which would push the visible ones off
            // centre.
            if (!b.visible)
                continue;
            cols = qMax(cols, b.col + 1);
            rows = qMax(rows, b.row + 1);
        }
        // The last column needs its cell but no gap after it. For 入库管理, with 4 columns and 4 rows,
        // this gives 3 * 116 + 72 = 420 by 3 * 92 + 72 = 348. A page without buttons gets 0 by 0.
        const int contentWidth = cols > 0 ? int((cols - 1) * kPitchX) + kCell : 0;
        const int contentHeight = rows > 0 ? int((rows - 1) * kPitchY) + kCell : 0;
        content->setFixedSize(contentWidth, contentHeight);

        for (const PageButtonSpec &b : spec.buttons) {
            auto *button = new SkinButton(content);
            const QString caption = QString::fromUtf8(b.caption);
            button->setObjectName(QStringLiteral("超级按钮") + QString::number(b.number));
            button->setText(caption);
            button->setAccessibleName(caption);
            button->SetPicture(SkinButton::NormalPicture, warehousepictures::PageButtonFace(b.glyph, caption, false));
            button->SetPicture(SkinButton::HoverPicture, warehousepictures::PageButtonFace(b.glyph, caption, true));
            // Fractions are cut to whole pixels: row 1.5 gives y = 138, midway between row 1 at 92
            // and row 2 at 184.
            button->setGeometry(int(b.col * kPitchX), int(b.row * kPitchY), kCell, kCell);
            button->setCursor(Qt::PointingHandCursor);
            button->setVisible(b.visible);
        }
        for (const PageArrowSpec &a : spec.arrows) {
            auto *arrow = new QLabel(content);
            arrow->setObjectName(QStringLiteral("标签") + QString::number(arrowNumber++));
            // The gap less the margins: 116 - 72 - 12 = 32 to the right, 92 - 72 - 4 = 16
            // downwards. The picture is 24 pixels across and is centred on the 72-pixel cell by
            // the offset of 24; the arrow at (0, 1.5) thus lies at x 78, y 138 + 24 = 162.
            const int length = a.down ? kPitchY - kCell - 4 : kPitchX - kCell - 12;
            arrow->setPixmap(warehousepictures::ArrowPicture(a.down, length));
            if (a.down)
                arrow->setGeometry(int(a.col * kPitchX) + (kCell - 24) / 2, int(a.row * kPitchY) + kCell + 2, 24, length);
            else
                arrow->setGeometry(int(a.col * kPitchX) + kCell + 6, int(a.row * kPitchY) + (kCell - 24) / 2, length, 24);
        }
        // The content keeps its fixed size and the grid centres it, so a larger window adds only
        // margin.
        grid->addWidget(content, 0, 0, Qt::AlignCenter);
        m_pages->addTab(page, QString::fromUtf8(spec.title));
    }
    m_pages->setCurrentIndex(0);
}

// Makes a top-level menu, owned by the window and kept under its name. The name is also the first
// part of the object names of its items, and a second menu of the same name would replace the
// first in m_menus.
QMenu *WarehouseMainWindow::newMenu(const QString &name)
{
    auto *menu = new QMenu(name, this);
    menu->setObjectName(name);
    m_menus.insert(name, menu);
    return menu;
}

// The object name is the path "menu/caption", which the items below extend. `hidden` takes away
// only the entry in the parent menu; the submenu and its items still exist and can be found by
// WireRoutes.
QMenu *WarehouseMainWindow::subMenu(QMenu *menu, const QString &caption, bool hidden)
{
    auto *sub = menu->addMenu(caption);
    sub->setObjectName(menu->objectName() + QLatin1Char('/') + caption);
    const Glyph glyph = menuGlyph(caption);
    if (glyph != Glyph::None)
        sub->setIcon(QIcon(warehousepictures::GlyphIcon(glyph, 16)));
    if (hidden)
        sub->menuAction()->setVisible(false);
    return sub;
}

// Names the action by its path, for instance "报表中心/单据查询". This path is what WireRoutes looks for,
// so a changed caption needs the same change there; the path also keeps equal captions in
// different menus apart.
QAction *WarehouseMainWindow::item(QMenu *menu, const QString &caption, bool hidden)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(menu->objectName() + QLatin1Char('/') + caption);
    const Glyph glyph = menuGlyph(caption);
    if (glyph != Glyph::None)
        action->setIcon(QIcon(warehousepictures::GlyphIcon(glyph, 16)));
    action->setVisible(!hidden);
    return action;
}

void WarehouseMainWindow::addFlowItems(QMenu *menu)
{
    // The kinds' items in their order: "入库单/采购入库单" is the item
    // 采购入库单 of the submenu 入库单, made at its first item.
    QHash<QString, QMenu *> subMenus;
    for (const KindListItem &kind : KindsOnList(KindList::TypeFlowMenu)) {
        // The caption is split at the last slash. Without one, `slash` is -1 and the mid(slash +
        // 1) below takes the whole caption from position 0, straight into `menu`.
        const qsizetype slash = kind.caption.lastIndexOf(u'/');
        QMenu *parent = menu;
        if (slash >= 0) {
            const QString sub = kind.caption.left(slash);
            parent = subMenus.value(sub);
            if (!parent)
                parent = subMenus[sub] = subMenu(menu, sub);
        }
        // The resulting object name is the menu's name, a slash and the full kind.caption, with or
        // without a submenu. WireRoutes builds the same string for its flow routes.
        item(parent, kind.caption.mid(slash + 1));
    }
}

// Fills the six menus of the strip, the two report menus that buttons 49 and 50 pop up, and the
// flow menu. Captions given here must agree with the paths in WireRoutes.
void WarehouseMainWindow::BuildMenus()
{
    QMenu *m = newMenu(QStringLiteral("系统管理"));
    item(m, QStringLiteral("重新登录"));
    item(m, QStringLiteral("用户管理"));
    item(m, QStringLiteral("我的工作"));
    item(m, QStringLiteral("流程管理"));
    // This hidden submenu has the same object name as the item 流程管理 above. The routes look for a
    // QAction of that name, and the submenu is a QMenu, so only the item is found.
    addFlowItems(subMenu(m, QStringLiteral("流程管理"), true));
    item(m, QStringLiteral("修改密码"));

    m = newMenu(QStringLiteral("基础数据"));
    item(m, QStringLiteral("部门员工"));
    m->addSeparator();
    item(m, QStringLiteral("基础资料"));
    item(m, QStringLiteral("物品信息"));
    item(m, QStringLiteral("合作伙伴"));

    m = newMenu(QStringLiteral("仓库管理"));
    item(m, QStringLiteral("物品信息"));
    m->addSeparator();
    // The entry items of the kinds whose route lies in these submenus, in
    // the order of the routes.
    QMenu *in = subMenu(m, QStringLiteral("物品入库"));
    QMenu *out = subMenu(m, QStringLiteral("物品出库"));
    for (const DocumentKind *kind : KindsWithRoutes()) {
        // A kind without a menu item gives an empty path, which matches neither submenu. The test
        // includes the slash after the submenu's name, and what follows it becomes the caption, so
        // item() puts the same path together again for the route.
        const QString path = kind->route.menuItem ? QString::fromUtf8(kind->route.menuItem) : QString();
        for (QMenu *sub : {in, out})
            if (path.startsWith(sub->objectName() + QLatin1Char('/')))
                item(sub, path.mid(sub->objectName().size() + 1));
    }
    item(m, QStringLiteral("物品装拆"));
    item(m, QStringLiteral("物品调拨"));
    m->addSeparator();
    item(m, QStringLiteral("查看库存"));
    item(m, QStringLiteral("仓库盘点"));
    item(m, QStringLiteral("物品导购"), true);
    m->addSeparator();
    item(m, QStringLiteral("单据查询"));
    item(m, QStringLiteral("单据总汇"));

    m = newMenu(QStringLiteral("报表中心"));
    item(m, QStringLiteral("报表模板设计器"));
    m->addSeparator();
    item(m, QStringLiteral("单据查询"));
    item(m, QStringLiteral("单据总汇"));

    m = newMenu(QStringLiteral("系统维护"));
    item(m, QStringLiteral("数据备份"));
    item(m, QStringLiteral("数据恢复"));
    m->addSeparator();
    item(m, QStringLiteral("压缩数据库"));
    item(m, QStringLiteral("数据初始化"));

    m = newMenu(QStringLiteral("辅助功能"));
    item(m, QStringLiteral("计算器"));
    item(m, QStringLiteral("记事本"));
    item(m, QStringLiteral("屏幕锁"));

    m = newMenu(QStringLiteral("入库报表"));
    for (const char *c : {"物品入库汇总表", "物品入库明细表", "供货商供货汇总", "供货商供货明细"})
        item(m, QString::fromUtf8(c));
    m->addSeparator();
    item(m, QStringLiteral("单据查询"));

    m = newMenu(QStringLiteral("出库报表"));
    for (const char *c : {"物品出库汇总表", "物品出库明细表", "销售汇总表", "销售明细表"})
        item(m, QString::fromUtf8(c));
    m->addSeparator();
    item(m, QStringLiteral("单据查询"));

    // Never popped up: the flow items once more.
    addFlowItems(newMenu(QStringLiteral("R流程管理")));
}

// Gives null for an unknown name; ShowAnchoredMenu relies on that.
QMenu *WarehouseMainWindow::Menu(const QString &name) const
{
    return m_menus.value(name);
}

// Connects `action` to the controls with these names. All menu actions of a name are connected,
// but only one button. Each call adds a connection, so a name routed twice runs both actions at
// one click. A name not found is logged as a warning and the others are still handled.
void WarehouseMainWindow::route(const QStringList &objectNames, const std::function<void()> &action)
{
    for (const QString &name : objectNames) {
        // Actions first: a picture button and a menu item never share a name.
        const QList<QAction *> actions = findChildren<QAction *>(name);
        // The inner lambda drops the `checked` argument of the signal and keeps its own copy of
        // the action.
        for (QAction *a : actions)
            connect(a, &QAction::triggered, this, [action] { action(); });
        if (!actions.isEmpty())
            continue;
        if (auto *button = findChild<QAbstractButton *>(name)) {
            connect(button, &QAbstractButton::clicked, this, [action] { action(); });
            continue;
        }
        qWarning("WarehouseMainWindow: no control named %s", qPrintable(name));
    }
}

// Ties each control to what it does, by object name, so it can run only when pages, title buttons
// and menus exist. The lists group the controls that share one action.
void WarehouseMainWindow::WireRoutes()
{
    // Returns an action that opens `window` with the permission code `code`. It holds copies of
    // its values, because it runs long after WireRoutes has returned. A modal window gets this
    // window as its parent, a modeless one gets none.
    const auto open = [this](const QString &code, const QString &window,
                             ui::OpenMode mode = ui::OpenMode::Modeless, ui::WindowArgs args = {}) {
        return [this, code, window, mode, args] {
            OpenFeatureWindow(code, window, mode, mode == ui::OpenMode::Modal ? this : nullptr, args);
        };
    };
    const auto btn = [](int n) -> QString { return QStringLiteral("超级按钮") + QString::number(n); };
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    const ui::OpenMode modal = ui::OpenMode::Modal;
    const ui::OpenMode modeless = ui::OpenMode::Modeless;

    // Entry windows: the route of each kind, with its code.
    for (const DocumentKind *kind : KindsWithRoutes()) {
        // Button and menu item may each be null in a kind's route; the names that exist are
        // collected, and an empty list connects nothing.
        QStringList names;
        for (const char *name : {kind->route.button, kind->route.menuItem})
            if (name)
                names << s(name);
        route(names, open(s(kind->route.permission), s(kind->entryWindow)));
    }

    // Stock status: the buttons show the wait window first, the menu does not.
    route({btn(1), btn(25), btn(31)}, [] { OpenStockStatusWindow(true); });
    route({s("仓库管理/查看库存")}, [] { OpenStockStatusWindow(false); });

    // Queries.
    route({btn(47), s("仓库管理/单据总汇"), s("报表中心/单据总汇")}, open(s("38"), s("DocumentSummaryWindow")));
    route({s("仓库管理/单据查询")},
          open(s("37"), s("DocumentQueryWindow"), modeless, DocumentQueryArgs{1}));
    route({btn(46), s("报表中心/单据查询"), s("入库报表/单据查询"), s("出库报表/单据查询")},
          open(QString(), s("DocumentQueryWindow"), modeless, DocumentQueryArgs{1}));
    route({btn(48)}, open(QString(), s("DocumentQueryWindow"), modeless, DocumentQueryArgs{2}));

    // Base data. The three picture buttons 商品分类, 公司信息 and 员工信息 ask
    // for the same codes as every other route to their windows.
    route({s("基础数据/物品信息"), s("仓库管理/物品信息"), btn(13)}, open(s("27"), s("GoodsWindow")));
    route({btn(15), s("基础数据/合作伙伴")}, open(QString(), s("PartnerWindow")));
    route({btn(17)}, open(s("43"), s("CompanyListWindow")));
    route({btn(18), s("基础数据/部门员工"), s("系统管理/用户管理")}, open(s("39"), s("EmployeeWindow")));
    route({btn(12), btn(36), s("基础数据/基础资料")},
          open(QString(), s("BaseDataWindow"), modeless, basedata::BaseDataArgs{1}));
    // The number of the button with the item that BaseDataWindow is to start on: button 14 passes
    // BaseDataArgs{6}.
    const std::pair<int, int> baseDataButtons[] = {{14, 6}, {16, 7}, {21, 8}, {20, 9}, {19, 10}};
    for (const auto &[number, startItem] : baseDataButtons)
        route({btn(number)}, open(QString(), s("BaseDataWindow"), modeless, basedata::BaseDataArgs{startItem}));

    // System.
    route({btn(37), s("系统管理/修改密码")}, open(QString(), s("ChangePasswordWindow")));
    route({btn(38), s("系统管理/流程管理")}, open(QString(), s("FlowControlCenterWindow"), modal));
    route({s("图形按钮4"), s("系统管理/我的工作")}, open(QString(), s("WorkTipsWindow")));
    route({btn(42), s("系统维护/数据恢复")}, open(QString(), s("BackupListWindow"), modal));
    route({btn(43), s("报表中心/报表模板设计器")}, open(QString(), s("ReportDesignerWindow")));
    // Each kind is connected in both flow menus at once, and its code goes along in the window's
    // arguments. The kinds come from the same list as in addFlowItems, so the paths agree.
    for (const KindListItem &kind : KindsOnList(KindList::TypeFlowMenu))
        route({s("系统管理/流程管理/") + kind.caption, s("R流程管理/") + kind.caption},
              open(QString(), s("DocumentTypeFlowSettingsWindow"), modal,
                   DocumentTypeFlowArgs{kind.code}));

    // Maintenance: the operations test their codes themselves.
    route({btn(39), s("系统维护/数据备份")}, [] { CallRoutine(routines::RequestDatabaseBackup); });
    route({btn(40), s("系统维护/数据初始化")}, [] { CallRoutine(routines::RunDataInitModule); });
    route({s("系统维护/压缩数据库")}, [] { CallRoutine(routines::ShrinkDatabase); });
    route({btn(45)}, [] { CallRoutine(routines::StartOnlineUpdate); });

    // Report modules.
    const std::tuple<const char *, const char *, const char *> reports[] = {
        {"入库报表/物品入库汇总表", "查看物品入库总汇", "RkZh.dll"},
        {"入库报表/物品入库明细表", "查看物品入库明细", "RkMx.dll"},
        {"入库报表/供货商供货汇总", "查看供货商供货汇总", "Ghhz.dll"},
        {"入库报表/供货商供货明细", "查看供货商供货明细", "GhMx.dll"},
        {"出库报表/物品出库汇总表", "查看物品出库汇总", "CkZh.dll"},
        {"出库报表/物品出库明细表", "查看物品出库明细", "CkMx.dll"},
        {"出库报表/销售汇总表", "查看销售汇总", "Xshz.dll"},
        {"出库报表/销售明细表", "查看销售明细", "XsMx.dll"},
    };
    // The path must match a caption in BuildMenus; the second string goes to the system log and
    // the third names the module to run.
    for (const auto &[path, event, module] : reports) {
        const QString eventText = s(event), moduleFile = s(module);
        route({s(path)}, [this, eventText, moduleFile] { RunReportModule(eventText, moduleFile); });
    }
    route({btn(44)}, [this] {
        // The permission is asked before RunReportModule, which writes the log entry first; a
        // refused user thus gets neither the entry nor the module.
        if (RequirePermission(QStringLiteral("96")))
            RunReportModule(QStringLiteral("查看系统日志"), QStringLiteral("SysLog.dll"));
    });
    // The button is looked up at the click and serves only as the anchor under which the menu
    // opens.
    route({btn(49)}, [this] { ShowAnchoredMenu(QStringLiteral("入库报表"), findChild<QWidget *>(QStringLiteral("超级按钮49"))); });
    route({btn(50)}, [this] { ShowAnchoredMenu(QStringLiteral("出库报表"), findChild<QWidget *>(QStringLiteral("超级按钮50"))); });

    // Small actions.
    route({s("系统管理/重新登录")}, [this] {
        // close() calls closeEvent at once, so the flag must be set before it; otherwise the user
        // would be asked whether to leave.
        m_ending = true;
        RestartProgramLogged();
        close();
    });
    route({s("辅助功能/计算器")}, [] { StartCalculator(); });
    route({s("辅助功能/记事本")}, [] { StartTextEditor(); });
    route({s("辅助功能/屏幕锁")}, [] { LockScreen(); });
}

// The event is logged before the module runs, so the entry stands whatever becomes of the module.
void WarehouseMainWindow::RunReportModule(const QString &eventText, const QString &moduleFile)
{
    WriteSystemLog(eventText);
    RunPluginModule(PluginModulePath(moduleFile));
}

// Opens the menu at the lower left corner of `control`. popup() returns at once, and the choice
// arrives later through the connected actions. An unknown menu or a missing control does nothing.
void WarehouseMainWindow::ShowAnchoredMenu(const QString &menuName, QWidget *control)
{
    QMenu *menu = Menu(menuName);
    if (!menu || !control)
        return;
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

// Places everything that depends on the window's size; the sizes come first, then what is aligned
// to them. It runs at the end of the set-up and on each resize, and may be repeated freely, as the
// positions are computed from the current width and height.
void WarehouseMainWindow::LayoutWarehouseMainWindow()
{
    if (!m_pages)
        return;
    const int w = width();
    const int h = height();

    // 154 is the top of 146 plus a margin of 8 at the bottom. The page panel below takes the same
    // height, so this line goes first. qMax keeps the sizes at 1 or more in a very small window.
    m_navigation->resize(kNavigationWidth, qMax(1, h - 154));
    m_pagePanel->setGeometry(m_pagePanel->x(), kNavigationTop, qMax(1, w - m_pagePanel->x() - 8),
                             m_navigation->height());
    m_pages->setGeometry(1, 1, qMax(1, m_pagePanel->width() - 4), qMax(1, m_pagePanel->height() - 35));
    m_navigation->RedrawAll();

    m_stripEnd->move(w - m_stripEnd->width() - 8, kStripTop);
    // The strip reaches one pixel under the end piece so that no gap shows. At a width of 1000 the
    // end piece of 14 stands at 978 and the strip is 979 wide; the raise() then keeps the end
    // piece on top.
    m_strip->resize(m_stripEnd->x() - m_strip->x() + 1, kStripHeight);
    m_stripEnd->raise();
    // The band only grows. A narrower window cuts it off at the right, and its picture need not be
    // made again.
    if (m_titleBand->width() < w)
        m_titleBand->resize(w, kTitleHeight);

    // Right-aligned chain in the title band.
    m_infoButton->move(w - m_infoButton->width() - 13, m_infoButton->y());
    QWidget *right = m_infoButton;
    for (QWidget *button : {static_cast<QWidget *>(m_skinButton), static_cast<QWidget *>(m_workButton)}) {
        button->move(right->x() - button->width() - 4, button->y());
        right = button;
    }
    for (QLabel *label : {m_post, m_postCaption, m_operator, m_operatorCaption}) {
        // The width must be measured before the move, as the label's right edge is what is
        // aligned. Vertically the label is centred on the 17-pixel buttons, which start at y 8.
        label->adjustSize();
        // A clear gap between the position and the first title button.
        const int gap = label == m_post ? 8 : 2;
        label->move(right->x() - label->width() - gap, 8 + (17 - label->height()) / 2);
        right = label;
    }

    // Comes after the panel has its new size, because the buffer takes its size from the panel.
    PaintWarehouseBackground();
    m_pagePanel->update();
    m_pages->update();
}

// Renews the buffer only when its size differs from the panel's, so repeated calls are cheap. A
// change in the picture alone would not be seen here.
void WarehouseMainWindow::PaintWarehouseBackground()
{
    if (!m_pagePanel)
        return;
    const QSize size = m_pagePanel->size();
    if (m_backgroundBuffer.size() == size)
        return;
    m_backgroundBuffer = warehousepictures::PageBackground(size.width(), size.height());
}

// Any answer but Yes leaves the program as it was. On Yes the exit is logged while the program
// still runs normally, and m_ending is set so that a further close does not ask again. The result
// tells closeEvent whether to let the window go.
bool WarehouseMainWindow::ConfirmExitWarehouseSystem()
{
    const ui::Answer answer = ui::MsgBox(QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"), QString(),
                                         ui::Icon::Question, ui::Buttons::YesNo, this);
    if (answer != ui::Answer::Yes)
        return false;
    WriteSystemLog(QStringLiteral("退出仓库管理系统"));
    m_ending = true;
    EndProgram(0);
    return true;
}

void WarehouseMainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again, but the home panel's timer is to be
    // started only once, when the window first appears.
    if (!m_firstShown) {
        m_firstShown = true;
        CallRoutine(routines::StartHomePanelTimer);
    }
}

void WarehouseMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutWarehouseMainWindow();
}

void WarehouseMainWindow::closeEvent(QCloseEvent *event)
{
    // 重新登录 closes without asking; the program is already ending.
    if (m_ending || ConfirmExitWarehouseSystem())
        event->accept();
    else
        event->ignore();
}

// Both factories ignore the parent offered and create windows without an owner. FinishProgram
// deletes the top-level windows that have no parent, so these two are among them if still there.
void RegisterWarehouseMainWindow()
{
    ui::RegisterWindow(QStringLiteral("WarehouseMainWindow"),
                       [](QWidget *) -> QWidget * { return new WarehouseMainWindow(nullptr); });
    ui::RegisterWindow(QStringLiteral("PleaseWaitWindow"),
                       [](QWidget *) -> QWidget * { return new PleaseWaitWindow(nullptr); });
}
