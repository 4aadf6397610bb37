#include "components/ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

// The frame around a window's client area: the opener's, when it has been
// shown in a frame; else room for a title bar and a thin border.
QMargins FrameOf(const QWidget *anchor)
{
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

} // namespace

void PlaceOverOpener(QWidget *window, QWidget *opener)
{
    if (!window)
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
    const QMargins frame = FrameOf(anchor);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());

    // The client area that fits; a minimum (its own, or its layout's) that
    // does not fit the screen gives way.
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (minimum.width() > room.width() || minimum.height() > room.height())
        window->setMinimumSize(minimum.boundedTo(room));
    const QSize size = window->size().boundedTo(room);
    if (size != window->size())
        window->resize(size);

    // Centred over the opener (or the free area), then kept on the screen:
    // the title bar and its close box never go off it.
    const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
    const QPoint centre = anchor && anchor->isVisible() ? anchor->frameGeometry().center() : area.center();
    QPoint topLeft(centre.x() - outer.width() / 2, centre.y() - outer.height() / 2);
    topLeft.setX(qBound(area.left(), topLeft.x(), area.right() + 1 - outer.width()));
    topLeft.setY(qBound(area.top(), topLeft.y(), area.bottom() + 1 - outer.height()));
    // A window's position is that of its frame.
    window->move(topLeft);
}

} // namespace ui
