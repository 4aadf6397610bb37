/*
 * Shows a frameless dialog with a tree filled by a query and hands the choice to a callback as a
 * key text and a name text. OpenTreePicker registers the window if needed and opens it with the
 * request; the constructor builds the controls, then InitTreePicker loads the tree for the mode
 * and gives the rows check boxes or removes them. A click on a row, a double click or Enter sends
 * that one row and closes; the confirm button sends the ticked rows, or the current one in single
 * mode.
 */
#include "widgets/treepickerwindow.h"

#include "components/ui/windowregistry.h"
#include "widgets/controlfill.h"
#include "widgets/skinbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>


namespace {

enum class Shape { Folder, OpenFolder, Box, Leaf, Building, Group, Unknown, Globe };

// Draws a 16 by 16 icon outlined in a darker tone of its fill; the half-pixel coordinates keep
// one-pixel lines sharp.
QIcon DrawIcon(Shape shape, QColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    switch (shape) {
    case Shape::Folder:
    case Shape::Unknown:
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
        if (shape == Shape::Unknown) {
            p.setPen(QPen(Qt::white, 1.5));
            p.drawText(QRectF(1, 4, 14, 10), Qt::AlignCenter, QStringLiteral("?"));
        }
        break;
    case Shape::OpenFolder:
        p.drawRoundedRect(QRectF(1.5, 3.5, 12, 10), 1.5, 1.5);
        p.setBrush(colour.lighter(125));
        p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
        break;
    case Shape::Box:
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
        break;
    case Shape::Leaf:
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        break;
    case Shape::Building:
        p.drawRect(QRectF(3.5, 2.5, 9, 12));
        p.setPen(QPen(Qt::white, 1));
        for (int y = 5; y <= 11; y += 3) {
            p.drawPoint(QPointF(6, y));
            p.drawPoint(QPointF(10, y));
        }
        break;
    case Shape::Group:
        p.drawEllipse(QRectF(2.5, 2.5, 5, 5));
        p.drawEllipse(QRectF(8.5, 2.5, 5, 5));
        p.drawRoundedRect(QRectF(1.5, 8.5, 13, 6), 2.5, 2.5);
        break;
    case Shape::Globe:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5.5, 1.5, 5, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// Builds the list once and returns it from then on. The position in the list is the icon's number,
// so each pass of the loop has to add one icon; numbers without a case, such as 2, get a blue
// leaf.
QList<QIcon> DataTreeIcons()
{
    static QList<QIcon> icons;
    if (!icons.isEmpty())
        return icons;
    const QColor yellow(240, 196, 84);
    const QColor blue(86, 140, 214);
    const QColor green(96, 170, 96);
    const QColor grey(150, 150, 150);
    for (int i = 0; i < 20; ++i) {
        switch (i) {
        case 0: icons << DrawIcon(Shape::Folder, yellow); break;
        case 1: icons << DrawIcon(Shape::OpenFolder, yellow); break;
        case 3: icons << DrawIcon(Shape::Box, blue); break;
        case 4: icons << DrawIcon(Shape::Leaf, green); break;
        case 7: icons << DrawIcon(Shape::Folder, blue.lighter(130)); break;
        case 9: icons << DrawIcon(Shape::Building, blue); break;
        case 10: icons << DrawIcon(Shape::Group, green); break;
        case 12: icons << DrawIcon(Shape::Unknown, grey); break;
        case 16: icons << DrawIcon(Shape::Leaf, grey); break;
        case 19: icons << DrawIcon(Shape::Globe, blue); break;
        default: icons << DrawIcon(Shape::Leaf, blue); break;
        }
    }
    return icons;
}

// Row 0, the root, is left out even when ticked. Ticked rows with keys 12 and 15 give '12','15' in
// `keys` and their texts, unquoted and in the same order, in `names`.
void CollectCheckedTreeItems(QTreeWidget *tree, QString &keys, QString &names)
{
    keys.clear();
    names.clear();
    const int count = TreeItemCount(tree);
    for (int i = 1; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(tree, i);
        if (!item || item->checkState(0) != Qt::Checked)
            continue;
        // Testing `keys` serves both lists: it has its quotes after the first ticked row, while a
        // name may be empty.
        if (!keys.isEmpty()) {
            keys += QLatin1Char(',');
            names += QLatin1Char(',');
        }
        keys += QLatin1Char('\'') + QString::number(item->data(0, kItemDataRole).toInt()) + QLatin1Char('\'');
        names += item->text(0);
    }
}

// Sets the item itself and every descendant to `state`; the rows above keep theirs.
void SetCheckStateBelow(QTreeWidgetItem *item, Qt::CheckState state)
{
    if (!item)
        return;
    QTreeWidget *tree = item->treeWidget();
    // setCheckState would otherwise emit itemChanged for the rows it changes, and the window's
    // handler for it calls this function again.
    const QSignalBlocker blocker(tree);
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *it) {
        it->setCheckState(0, state);
        for (int i = 0; i < it->childCount(); ++i)
            walk(it->child(i));
    };
    walk(item);
    if (tree)
        tree->viewport()->update();
}

TreePickerWindow::TreePickerWindow(const TreePickArgs &args, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_callback(args.callback), m_single(args.single)
{
    setObjectName(QStringLiteral("TreePickerWindow"));
    setWindowTitle(QStringLiteral("物品分类"));
    setFixedSize(230, 262);
    // The controls must exist first: InitTreePicker fills m_tree and sets the text of m_header.
    buildWindow();
    InitTreePicker(args.mode);
}

void TreePickerWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("外形框4"));
    // The selector must match the object name set above. Naming it also keeps the border off the
    // label and the tree, which are QFrames too.
    m_frame->setStyleSheet(QStringLiteral("QFrame#外形框4 { border: 1px solid #5b8fcf; background: #f3f7fc; }"));
    m_frame->installEventFilter(this);
    outer->addWidget(m_frame);

    auto *inner = new QVBoxLayout(m_frame);
    inner->setContentsMargins(1, 1, 1, 6);
    inner->setSpacing(5);
    m_header = new QLabel(QStringLiteral("物品分类"), m_frame);
    m_header->setObjectName(QStringLiteral("标签8"));
    m_header->setFixedHeight(22);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setStyleSheet(QStringLiteral(
        "QLabel#标签8 { color: white; font-weight: bold; "
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f8fd8, stop:1 #2a62a8); }"));
    m_header->installEventFilter(this);
    inner->addWidget(m_header);

    m_tree = new QTreeWidget(m_frame);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(214);
    m_tree->setMinimumHeight(182);
    // Mouse presses arrive at the viewport and key presses at the tree itself, so both are
    // watched.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    inner->addWidget(m_tree, 1, Qt::AlignHCenter);

    auto *panel = new QWidget(m_frame);
    panel->setObjectName(QStringLiteral("画板"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->setSpacing(10);
    m_close = new SkinButton(panel);
    m_close->setObjectName(QStringLiteral("Button_关闭"));
    m_confirm = new SkinButton(panel);
    m_confirm->setObjectName(QStringLiteral("Button_确认"));
    SkinButtonPainter painter;
    painter.Attach(this);
    for (auto [button, caption] : {std::pair{m_close, QStringLiteral("关闭")}, std::pair{m_confirm, QStringLiteral("确认")}}) {
        button->setFixedSize(70, 24);
        button->setText(caption);
        painter.PaintButton(button, caption);
    }
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_confirm);
    inner->addWidget(panel);

    connect(m_close, &QAbstractButton::clicked, this, [this] { close(); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { ConfirmTreePick(); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        // Only the user's ticks get here: the program's own are made with
        // the signals blocked.
        m_checkToggledByClick = true;
        SetCheckStateBelow(item, item->checkState(0));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        // Qt changes the box before it reports the click, so a click that ticked a box is known
        // here and does not also pick the row and close the window.
        if (!m_checkToggledByClick)
            PickTreeItem(item);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) { PickTreeItem(item); });
}

// Modes 1 and 3 run the same query and differ in the title; mode 2 puts companies, given the
// parent '0', and departments into one tree. With another mode no query runs and the window keeps
// its first title.
void TreePickerWindow::InitTreePicker(int mode)
{
    const QList<QIcon> icons = DataTreeIcons();
    const QString categories = QStringLiteral("select 编号,上级,名称 from 商品信息 where 级别=0 order by ID");
    QString title;
    switch (mode) {
    case 1:
        title = QStringLiteral("资产类别");
        FillTreeFromQuery(title, m_tree, categories, 10000, 1, 3, 7, icons);
        break;
    case 2:
        title = QStringLiteral("公司部门");
        FillTreeFromQuery(title, m_tree,
                          QStringLiteral("select 编号,名称,'0' AS 上级 FROM 公司信息 UNION ALL SELECT 编号, 名称, "
                                         "上级 FROM 部门信息 ORDER BY 上级"),
                          30000, 19, 9, 10, icons);
        break;
    case 3:
        title = QStringLiteral("物品类别");
        FillTreeFromQuery(title, m_tree, categories, 10000, 1, 3, 7, icons);
        break;
    default:
        break;
    }
    if (!title.isEmpty()) {
        m_header->setText(title);
        setWindowTitle(title);
    }
    {
        // Giving the rows their boxes would raise itemChanged, which would count as a user's tick.
        const QSignalBlocker blocker(m_tree);
        const int count = TreeItemCount(m_tree);
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *item = TreeItemAt(m_tree, i);
            // With auto-tristate Qt would work out a parent's box from its children; here a row
            // keeps the state it was given.
            Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsAutoTristate;
            if (m_single) {
                item->setFlags(flags & ~Qt::ItemIsUserCheckable);
                // Qt draws a box wherever check state data exists, so clearing the flag alone
                // would leave it visible.
                item->setData(0, Qt::CheckStateRole, QVariant());
            } else {
                item->setFlags(flags | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
        }
        // The root starts as the current row, so confirming at once in single mode sends the root.
        if (QTreeWidgetItem *root = TreeItemAt(m_tree, 0)) {
            root->setExpanded(true);
            m_tree->setCurrentItem(root);
        }
    }
}

// Sends one row with its key as a plain number, such as 12, without the quotes of the ticked list.
// The root or a null item gives key 0 and the fixed name. With no callback the window stays open,
// unlike in ConfirmTreePick.
void TreePickerWindow::PickTreeItem(QTreeWidgetItem *item)
{
    if (!m_callback)
        return;
    QString key = QStringLiteral("0");
    QString name = QStringLiteral("[系统大类]");
    if (item && item != TreeItemAt(m_tree, 0)) {
        key = QString::number(item->data(0, kItemDataRole).toInt());
        name = item->text(0);
    }
    // The callback may end this window.
    const TreePickCallback callback = m_callback;
    callback(key, name);
    close();
}

// With boxes and nothing ticked, the callback gets two empty texts. In single mode the fixed pair
// with key 0 is sent only when no row is current; a current root sends its own stored key and
// text.
void TreePickerWindow::ConfirmTreePick()
{
    const TreePickCallback callback = m_callback;
    if (!m_single) {
        QString keys;
        QString names;
        CollectCheckedTreeItems(m_tree, keys, names);
        if (callback)
            callback(keys, names);
    } else if (callback) {
        QTreeWidgetItem *item = m_tree->currentItem();
        if (item)
            callback(QString::number(item->data(0, kItemDataRole).toInt()), item->text(0));
        else
            callback(QStringLiteral("0"), QStringLiteral("[系统大类]"));
    }
    close();
}

bool TreePickerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The frame and the header are watched before the tree exists, so events can arrive while
    // m_tree is still null.
    if (!m_tree)
        return QDialog::eventFilter(watched, event);
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Each press starts afresh; a tick from an earlier click would otherwise block picking a
        // row.
        m_checkToggledByClick = false;
    } else if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tree->currentItem()) {
            PickTreeItem(m_tree->currentItem());
            // Taken here, so that Enter does not also reach the tree or the dialog's own key
            // handling.
            return true;
        }
    } else if ((watched == m_frame || watched == m_header) && event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A frameless window has no title bar to drag, so the frame and header start the system
        // move; the handle is null until the native window exists.
        if (QWindow *w = windowHandle())
            w->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TreePickerWindow::paintEvent(QPaintEvent *event) { QDialog::paintEvent(event); }

void RegisterTreePickerWindow()
{
    // OpenTreePicker comes here on every call, so a second registration is skipped.
    if (ui::IsWindowAvailable(QStringLiteral("TreePickerWindow")))
        return;
    ui::WindowOptions options;
    options.placement = ui::Placement::Beside;
    ui::RegisterWindow(
        QStringLiteral("TreePickerWindow"),
        [](QWidget *parent, const ui::WindowArgs &args) {
            // The type asked for here must be the one OpenTreePicker passes, and the window name
            // must match too.
            return new TreePickerWindow(args.get<TreePickArgs>(), parent);
        },
        options);
}

void OpenTreePicker(QWidget *opener, TreePickArgs request)
{
    RegisterTreePickerWindow();
    ui::OpenWindow(QStringLiteral("TreePickerWindow"), ui::OpenMode::Modal, opener, std::move(request));
}
