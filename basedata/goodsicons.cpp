/*
 * Paints the toolbar and tree pictures with QPainter instead of loading image files. Draw prepares
 * a transparent pixmap and a scale, and the shape functions then paint in grid units without
 * knowing the final size. A picture is built in layers, a folder or box first and a badge or
 * pencil over it, so the order of calls decides what covers what. GoodsToolbarIcon chooses the
 * layers by caption, while GoodsTreeIcons returns a list whose positions have a meaning.
 */
#include "basedata/goodsicons.h"

#include "basedata/goodsrecords.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace basedata {

namespace {

// Every picture is drawn on a 24 x 24 grid and scaled to its size.
constexpr double kGrid = 24.0;

const QColor kFolderFill(242, 193, 78);
const QColor kFolderFront(250, 214, 120);
const QColor kFolderLine(168, 118, 24);
// The three box shades suggest light from above: the lid is the lightest, the side the darkest.
const QColor kBoxFront(214, 160, 98);
const QColor kBoxTop(234, 196, 140);
const QColor kBoxSide(190, 136, 78);
const QColor kBoxLine(120, 78, 36);
const QColor kGreen(46, 158, 68);
const QColor kRed(210, 59, 59);
const QColor kBlue(52, 110, 190);
const QColor kGold(222, 170, 40);

QPixmap Draw(int size, const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before shapes that do not cover it
    // all are painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // At size 16 the factor is 16 / 24, about 0.67, so grid point 18 lands on pixel 12.
    p.scale(size / kGrid, size / kGrid);
    paint(p);
    return pixmap;
}

// The width is in grid units too and shrinks with the picture: 1.2 becomes 0.8 pixels at size 16.
QPen Line(const QColor &color, double width = 1.0)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A folder in the rectangle; open shows the front flap tilted.
void Folder(QPainter &p, const QRectF &r, bool open)
{
    // The tab takes 40 percent of the width, 7.2 units on an 18 unit folder, and rises 2 units
    // above the back.
    const double tab = r.width() * 0.4;
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 2);
    back.lineTo(r.left() + 1, r.top());
    back.lineTo(r.left() + tab, r.top());
    back.lineTo(r.left() + tab + 2, r.top() + 2);
    back.lineTo(r.right(), r.top() + 2);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(Line(kFolderLine));
    p.setBrush(kFolderFill);
    p.drawPath(back);
    QPainterPath front;
    if (open) {
        // The flap's top edge reaches 1 unit beyond the rectangle, so the caller has to leave
        // room: the open tree folder ends at 22.5 and its flap at 23.5.
        front.moveTo(r.left() + 3, r.top() + 5);
        front.lineTo(r.right() + 1, r.top() + 5);
        front.lineTo(r.right() - 2, r.bottom());
        front.lineTo(r.left(), r.bottom());
    } else {
        front.addRect(QRectF(r.left(), r.top() + 4, r.width(), r.height() - 4));
    }
    front.closeSubpath();
    p.setBrush(kFolderFront);
    p.drawPath(front);
}

// A cardboard box seen from the front and above.
void Box(QPainter &p, const QRectF &r, bool ribbon)
{
    // The depth is how far lid and side slant back, taken out of the given rectangle so that the
    // box stays inside it. A 17 x 16 box gets a depth of 4.48 and a front of 12.52 x 11.52.
    const double depth = r.height() * 0.28;
    const QRectF front(r.left(), r.top() + depth, r.width() - depth, r.height() - depth);
    QPolygonF top({QPointF(r.left(), r.top() + depth), QPointF(r.left() + depth, r.top()),
                   QPointF(r.right(), r.top()), QPointF(front.right(), front.top())});
    QPolygonF side({QPointF(front.right(), front.top()), QPointF(r.right(), r.top()),
                    QPointF(r.right(), r.bottom() - depth), QPointF(front.right(), front.bottom())});
    p.setPen(Line(kBoxLine));
    p.setBrush(kBoxTop);
    p.drawPolygon(top);
    p.setBrush(kBoxSide);
    p.drawPolygon(side);
    p.setBrush(kBoxFront);
    p.drawRect(front);
    if (ribbon) {
        p.setPen(Line(kRed, 1.8));
        // The ends are drawn in by 0.8 because the round caps of a 1.8 pen add 0.9, which brings
        // the ribbon just to the outline.
        p.drawLine(QPointF(front.center().x(), front.top() + 0.8), QPointF(front.center().x(), front.bottom() - 0.8));
        p.drawLine(QPointF(front.left() + 0.8, front.center().y()), QPointF(front.right() - 0.8, front.center().y()));
        // Over the lid the ribbon moves right by the depth, parallel to the lid's slanted edges.
        p.drawLine(QPointF(front.center().x(), front.top()),
                   QPointF(front.center().x() + depth, r.top()));
    } else {
        // The tape over the lid.
        p.setPen(Line(kBoxLine, 0.8));
        const double x = front.left() + front.width() * 0.5;
        // The tape hangs over the upper 35 percent of the front and then follows the lid's slant
        // like the ribbon.
        p.drawLine(QPointF(x, front.top()), QPointF(x, front.top() + front.height() * 0.35));
        p.drawLine(QPointF(x, front.top()), QPointF(x + depth, r.top()));
    }
}

// Fills the lower right corner, from 12.5 to 23.5 both ways. The white ring sets it off from the
// picture below, so it has to be painted after that picture.
void Badge(QPainter &p, const QColor &color)
{
    p.setPen(Line(Qt::white, 1.2));
    p.setBrush(color);
    p.drawEllipse(QPointF(18, 18), 5.5, 5.5);
}

void PlusBadge(QPainter &p)
{
    Badge(p, kGreen);
    p.setPen(Line(Qt::white, 2.0));
    p.drawLine(QPointF(18, 15), QPointF(18, 21));
    p.drawLine(QPointF(15, 18), QPointF(21, 18));
}

// The strokes reach 2.2 units each way, about 3.1 along the diagonal, which matches the 3 unit
// arms of the plus.
void CrossBadge(QPainter &p)
{
    Badge(p, kRed);
    p.setPen(Line(Qt::white, 2.0));
    p.drawLine(QPointF(15.8, 15.8), QPointF(20.2, 20.2));
    p.drawLine(QPointF(20.2, 15.8), QPointF(15.8, 20.2));
}

// A pencil lying from the lower left to the upper right of the corner.
void Pencil(QPainter &p)
{
    // The pencil is drawn lying flat around the origin with its tip at x = -8.5. Moving and
    // turning the painter puts that tip near (11.5, 23.5); restore then gives back the
    // coordinates, pen and brush.
    p.save();
    p.translate(17.5, 17.5);
    p.rotate(-45);
    p.setPen(Line(QColor(70, 70, 70), 0.8));
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(-5, -2, 9, 4));
    p.setBrush(QColor(236, 140, 160));
    p.drawRect(QRectF(4, -2, 2.5, 4));
    QPolygonF tip({QPointF(-5, -2), QPointF(-8.5, 0), QPointF(-5, 2)});
    p.setBrush(QColor(240, 220, 180));
    p.drawPolygon(tip);
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygonF({QPointF(-7.3, -0.7), QPointF(-8.5, 0), QPointF(-7.3, 0.7)}));
    p.restore();
}

void Key(QPainter &p)
{
    p.setPen(Line(QColor(140, 100, 10), 1.2));
    p.setBrush(kGold);
    p.drawEllipse(QPointF(7.5, 9), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6.5, 8), 1.6, 1.6);
    p.setBrush(kGold);
    QPainterPath shaft;
    shaft.moveTo(11, 12);
    shaft.lineTo(20, 21);
    // The same line is drawn twice, dark at 3.4 and gold at 1.8, which leaves a dark edge of 0.8
    // on both sides.
    p.setPen(Line(QColor(140, 100, 10), 3.4));
    p.drawPath(shaft);
    p.setPen(Line(kGold, 1.8));
    p.drawPath(shaft);
    p.setPen(Line(QColor(140, 100, 10), 1.6));
    p.drawLine(QPointF(16, 17), QPointF(18.5, 14.5));
    p.drawLine(QPointF(18.5, 19.5), QPointF(21, 17));
}

void HiddenEye(QPainter &p)
{
    QPainterPath eye;
    eye.moveTo(2, 12);
    // A quadratic curve goes only halfway to its control point, so the lids reach y = 7 and y = 17
    // and not 2 and 22.
    eye.quadTo(12, 2, 22, 12);
    eye.quadTo(12, 22, 2, 12);
    p.setPen(Line(QColor(60, 60, 60), 1.3));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(12, 12), 3.8, 3.8);
    p.setBrush(QColor(20, 20, 20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 12), 1.6, 1.6);
    // The wider white stroke goes first and leaves a 0.9 gap on both sides of the red one, keeping
    // it clear of the pupil.
    p.setPen(Line(Qt::white, 4.0));
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
    p.setPen(Line(kRed, 2.2));
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
}

// Goods coming in and going out over a time axis.
void Movement(QPainter &p)
{
    p.setPen(Line(QColor(80, 80, 80), 1.2));
    p.drawLine(QPointF(3, 3), QPointF(3, 21));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.setPen(Qt::NoPen);
    const QColor bars[] = {kGreen, kBlue, kGreen, kBlue};
    const double heights[] = {7, 11, 5, 13};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(bars[i]);
        // Bars start every 4 units and are 3 wide, at 5.5, 9.5, 13.5 and 17.5. They stand on y =
        // 20, so height 13 puts the top at 7.
        p.drawRect(QRectF(5.5 + i * 4, 20 - heights[i], 3, heights[i]));
    }
    p.setPen(Line(kRed, 1.6));
    p.drawPolyline(QPolygonF({QPointF(5, 11), QPointF(10, 7), QPointF(14, 12), QPointF(20, 4)}));
    // Two short strokes back from the last point of the curve make its arrow head.
    p.drawLine(QPointF(20, 4), QPointF(17, 4.5));
    p.drawLine(QPointF(20, 4), QPointF(19.5, 7));
}

void Exit(QPainter &p)
{
    p.setPen(Line(QColor(90, 60, 30), 1.2));
    p.setBrush(QColor(170, 120, 70));
    p.drawRect(QRectF(3, 2.5, 11, 19));
    p.setBrush(QColor(120, 80, 40));
    // The leaf shares the frame's left edge and its free edge ends lower, at 23 against 21.5, so
    // it seems to swing towards the viewer.
    p.drawPolygon(QPolygonF({QPointF(3, 2.5), QPointF(10, 5), QPointF(10, 23), QPointF(3, 21.5)}));
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8.5, 13), 0.9, 0.9);
    p.setPen(Line(kRed, 2.2));
    p.drawLine(QPointF(13, 12), QPointF(21.5, 12));
    p.drawLine(QPointF(21.5, 12), QPointF(18.5, 9));
    p.drawLine(QPointF(21.5, 12), QPointF(18.5, 15));
}

// Several boxes stacked: the whole catalogue.
void AllGoods(QPainter &p)
{
    Box(p, QRectF(1.5, 10, 10.5, 12), false);
    Box(p, QRectF(11.5, 10, 10.5, 12), false);
    // Painted last because it overlaps the two lower boxes between y = 10 and 11.5 and has to
    // cover their lids.
    Box(p, QRectF(6.5, 1.5, 10.5, 10), true);
}

} // namespace

// The caption must match exactly, so renaming a button means changing it here too. An unmatched
// caption leaves `paint` empty, which is tested before drawing.
QIcon GoodsToolbarIcon(const QString &caption, int size)
{
    std::function<void(QPainter &)> paint;
    if (caption == QStringLiteral("添加分类"))
        paint = [](QPainter &p) { Folder(p, QRectF(1.5, 3.5, 18, 14), false); PlusBadge(p); };
    else if (caption == QStringLiteral("修改分类"))
        paint = [](QPainter &p) { Folder(p, QRectF(1.5, 3.5, 18, 14), false); Pencil(p); };
    else if (caption == QStringLiteral("删除分类"))
        paint = [](QPainter &p) { Folder(p, QRectF(1.5, 3.5, 18, 14), false); CrossBadge(p); };
    else if (caption == QStringLiteral("分类授权"))
        paint = Key;
    else if (caption == QStringLiteral("添加物品"))
        paint = [](QPainter &p) { Box(p, QRectF(1.5, 2.5, 17, 16), false); PlusBadge(p); };
    else if (caption == QStringLiteral("添加包裹"))
        paint = [](QPainter &p) { Box(p, QRectF(1.5, 2.5, 17, 16), true); PlusBadge(p); };
    else if (caption == QStringLiteral("修改物品"))
        paint = [](QPainter &p) { Box(p, QRectF(1.5, 2.5, 17, 16), false); Pencil(p); };
    else if (caption == QStringLiteral("删除物品"))
        paint = [](QPainter &p) { Box(p, QRectF(1.5, 2.5, 17, 16), false); CrossBadge(p); };
    else if (caption == QStringLiteral("隐藏商品"))
        paint = HiddenEye;
    else if (caption == QStringLiteral("流动明细"))
        paint = Movement;
    else if (caption == QStringLiteral("退出"))
        paint = Exit;
    if (!paint)
        return QIcon();
    return QIcon(Draw(size, paint));
}

// The tree picks its pictures by position, so a new one belongs at the end; inserted earlier it
// would shift those after it.
QList<QIcon> GoodsTreeIcons()
{
    const int size = 16;
    QList<QIcon> icons;
    icons << QIcon(Draw(size, [](QPainter &p) { Folder(p, QRectF(1.5, 4, 21, 16), false); }));  // 0
    icons << QIcon(Draw(size, AllGoods));                                                         // 1
    icons << QIcon(Draw(size, [](QPainter &p) { Box(p, QRectF(2, 3, 20, 18), false); }));        // 2
    icons << QIcon(Draw(size, [](QPainter &p) { Box(p, QRectF(2, 3, 20, 18), true); }));         // 3
    icons << QIcon(Draw(size, [](QPainter &p) { Folder(p, QRectF(1.5, 4, 21, 16), true); }));   // 4
    return icons;
}

} // namespace basedata
