#pragma once
// Small painting pieces shared by the program's drawn pictures (the asset
// and warehouse picture sets).

#include <QColor>
#include <QLinearGradient>
#include <QPixmap>

namespace pictures {

// A shade running straight down from `topColour` at y `top` to
// `bottomColour` at y `bottom`.
inline QLinearGradient VerticalShade(qreal top, qreal bottom, const QColor &topColour, const QColor &bottomColour)
{
    QLinearGradient shade(0, top, 0, bottom);
    shade.setColorAt(0, topColour);
    shade.setColorAt(1, bottomColour);
    return shade;
}

// A picture of the given size, clear all over, to paint on.
inline QPixmap TransparentPixmap(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace pictures
