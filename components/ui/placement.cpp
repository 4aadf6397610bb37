#include "components/ui/placement.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

// The frame around a window's client area: none for a window without one;
// the opener's, when it has been shown in a frame; else room for a title bar
// and a thin border.
QMargins FrameOf(const QWidget *window, const QWidget *anchor)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return QMargins();
    if (anchor && anchor->isVisible()) {
        const QRect frame = anchor->frameGeometry();
        const QRect client = anchor->geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        if (margins.top() > 0)
            return margins;
    }
    return QMargins(4, 30, 4, 4);
}

// Where row `row` of `view` is drawn, in viewport coordinates (empty when
// no column of it is shown).
QRect RowRect(const QAbstractItemView *view, int row)
{
    const QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int col = 0; col < model->columnCount(root); ++col) {
        const QRect cell = view->visualRect(model->index(row, col, root));
        if (cell.width() > 0 && cell.height() > 0)
            return cell;
    }
    return QRect();
}

// The line being edited in `opener` on the screen: a field itself; a list's
// current row across its width, or the row after its last when none is
// current, kept within the part of the list in view. An opener that is its
// window stands for the control that has its focus (the field or button the
// user acted in). Empty when none is known.
QRect EditedLine(QWidget *opener, const QWidget *anchor)
{
    if (opener && opener == anchor)
        opener = opener->focusWidget();
    if (!opener || opener == anchor || !opener->isVisible())
        return QRect();
    // A cell's editor stands for its list.
    for (QWidget *w = opener->parentWidget(); w && w != anchor; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w)) {
            opener = w;
            break;
        }
    auto *view = qobject_cast<QAbstractItemView *>(opener);
    if (!view) {
        for (QAbstractItemView *v : opener->findChildren<QAbstractItemView *>())
            if (v->isVisible() && (!view || v->width() > view->width()))
                view = v;
    }
    if (!view || !view->model())
        return QRect(opener->mapToGlobal(QPoint(0, 0)), opener->size());
    const QWidget *port = view->viewport();
    const int rows = view->model()->rowCount(view->rootIndex());
    QRect row;
    if (view->currentIndex().isValid())
        row = RowRect(view, view->currentIndex().row());
    else if (rows > 0)
        row = RowRect(view, rows - 1).translated(0, RowRect(view, rows - 1).height());
    if (row.height() <= 0)
        row = QRect(0, 0, 1, view->fontMetrics().height() + 8);
    const int height = qMin(row.height(), port->height());
    const int top = qBound(0, row.top(), qMax(0, port->height() - height));
    return QRect(port->mapToGlobal(QPoint(0, top)), QSize(port->width(), height));
}

// A picker's outer rectangle of `outer` size: beside the opener's window
// `opener` when the area has room for both (moving the opener aside when its
// place leaves no side free), else over the opener's lower part, below the
// edited line `line` (shrunk to the room there), above it when only there
// the picker fits whole.
QRect BesideOrLower(QWidget *anchor, const QRect &area, const QSize &outer, QRect line)
{
    QRect opener = anchor->frameGeometry();
    const int bottomEdge = area.bottom() + 1;
    if (area.width() >= opener.width() + outer.width()) {
        const int rightFree = area.right() - opener.right();
        const int leftFree = opener.left() - area.left();
        int shift = 0; // the opener's move to the left (negative: right)
        if (rightFree < outer.width() && leftFree < outer.width())
            shift = rightFree >= leftFree ? outer.width() - rightFree : -(outer.width() - leftFree);
        if (shift != 0) {
            anchor->move(anchor->pos() - QPoint(shift, 0));
            opener.translate(-shift, 0);
        }
        const int left = area.right() - opener.right() >= outer.width() ? opener.right() + 1
                                                                       : opener.left() - outer.width();
        const int top = qBound(area.top(), opener.top(), bottomEdge - outer.height());
        return QRect(QPoint(left, top), outer);
    }

    // Without a known line the opener's title bar stays in view.
    if (!line.isValid())
        line = QRect(opener.left(), opener.top(), opener.width(), anchor->geometry().top() - opener.top());
    const int below = bottomEdge - (line.bottom() + 1);
    const int above = line.top() - area.top();
    int top = 0;
    int height = outer.height();
    if (below >= outer.height()) {
        top = qMax(line.bottom() + 1, qMin(opener.center().y(), bottomEdge - outer.height()));
    } else if (above >= outer.height()) {
        top = line.top() - outer.height();
    } else if (below >= above) {
        top = line.bottom() + 1;
        height = below;
    } else {
        top = area.top();
        height = above;
    }
    const int left = opener.center().x() - outer.width() / 2;
    return QRect(left, top, outer.width(), height);
}

// The frame around a shown window's client area, as the desktop drew it.
QMargins ShownFrame(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Gives way to a client size smaller than the window's minimum (its own or
// its layout's), so that its layout does not make it larger again.
void AllowSize(QWidget *window, const QSize &size)
{
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (minimum.width() > size.width() || minimum.height() > size.height())
        window->setMinimumSize(minimum.boundedTo(size));
}

// A shown window whole on its screen's free area, its frame included: made
// smaller when its frame is larger than the area, then moved inside.
void KeepWholeOnScreen(QWidget *window)
{
    if (!window->isVisible() || window->isMinimized() || window->isMaximized() || window->isFullScreen())
        return;
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = ShownFrame(window);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const QSize size = window->size().boundedTo(room);
    if (size != window->size()) {
        AllowSize(window, size);
        window->resize(size);
    }
    const QRect outer = window->frameGeometry();
    const QPoint topLeft(qBound(area.left(), outer.left(), area.right() + 1 - outer.width()),
                         qBound(area.top(), outer.top(), area.bottom() + 1 - outer.height()));
    // A shown window's position is that of its frame.
    if (topLeft != outer.topLeft())
        window->move(topLeft);
}

// How long after its showing a placed window is kept whole on the screen:
// the desktop frames it and answers its place in this time, and the window
// may still size itself; later moves and sizes are the user's.
constexpr int kSettleMs = 1500;
const char kWatchName[] = "ui_wholeOnScreen";

// Watches a placed window from its showing through the settling time: the
// frame the desktop gives it and every change of its place or size then
// leave it whole on the screen.
class WholeOnScreenWatch : public QObject {
public:
    explicit WholeOnScreenWatch(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kWatchName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!m_shown) {
                m_shown = true;
                QTimer::singleShot(kSettleMs, this, [this] { finish(); });
            }
            checkSoon();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_shown)
                checkSoon();
            break;
        case QEvent::Hide:
            if (m_shown)
                finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Once the events of this change are through (the layout's, the
    // desktop's answer).
    void checkSoon()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (m_window)
                KeepWholeOnScreen(m_window);
        });
    }
    void finish()
    {
        if (m_window)
            m_window->removeEventFilter(this);
        setObjectName(QString()); // a new placement watches anew
        deleteLater();
    }

    QPointer<QWidget> m_window;
    bool m_shown = false;
    bool m_pending = false;
};

} // namespace

void PlaceOverOpener(QWidget *window, QWidget *opener, Placement placement)
{
    if (!window || !window->isWindow())
        return;
    QWidget *anchor = opener ? opener->window() : nullptr;
    if (anchor == window)
        anchor = nullptr;
    QScreen *screen = anchor ? anchor->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameOf(window, anchor);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());

    // The size it would be shown at (its layout's minimum counted), then
    // the client area that fits; a minimum (its own, or its layout's) that
    // does not fit gives way.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    QSize size = window->size().expandedTo(minimum).boundedTo(room);
    AllowSize(window, size);
    QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());

    // Centred over the opener (or the free area), a picker beside it.
    QPoint topLeft;
    if (anchor && anchor->isVisible() && placement == Placement::Beside) {
        const QRect placed = BesideOrLower(anchor, area, outer, EditedLine(opener, anchor));
        topLeft = placed.topLeft();
        outer = placed.size();
        size.setHeight(outer.height() - frame.top() - frame.bottom());
        AllowSize(window, size);
    } else {
        const QPoint centre = anchor && anchor->isVisible() ? anchor->frameGeometry().center() : area.center();
        topLeft = QPoint(centre.x() - outer.width() / 2, centre.y() - outer.height() / 2);
    }
    if (size != window->size())
        window->resize(size);
    // Kept on the screen: the title bar and its close box never go off it.
    topLeft.setX(qBound(area.left(), topLeft.x(), area.right() + 1 - outer.width()));
    topLeft.setY(qBound(area.top(), topLeft.y(), area.bottom() + 1 - outer.height()));
    // A window's position is that of its frame.
    window->move(topLeft);

    // Once shown, the frame is the desktop's and the window may still size
    // itself: it is kept whole on the screen while it settles.
    if (!window->findChild<QObject *>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly))
        new WholeOnScreenWatch(window);
}

} // namespace ui
