/*
 * Paints the program's icons with QPainter at run time instead of loading image files. A caption
 * goes through a lookup table to a Glyph, which is painted as white strokes on a coloured tile and
 * packed into a QIcon at several sizes. Tree images take a second path: they are picked by number
 * and painted straight on a transparent 16 pixel square, and their place in the returned list is
 * that number. The card panel background is computed from the size it is given. The small stroke
 * helpers draw with whatever pen and brush the painter holds, so the order in which callers set
 * these matters.
 */
#include "assets/assetpictures.h"

#include "widgets/picturepaint.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace assetpictures {

using pictures::TransparentPixmap;
using pictures::VerticalShade;

namespace {

// Tile colours by kind of work.
const QColor kAssetBlue(38, 101, 171);
// The tree images further down repeat several of these RGB values as literals, (22, 128, 128) in
// case 22 for one, so a change here recolours the tiles but not the tree.
const QColor kCareTeal(22, 128, 128);
const QColor kReportAmber(206, 129, 22);
const QColor kStockGreen(52, 136, 72);
// Not for removal alone: Exit and Lock take this red as well.
const QColor kAlertRed(186, 52, 52);
// Doubles as the fallback colour for glyphs that TileColour doesn't list.
const QColor kSystemSlate(86, 104, 140);
const QColor kToolPurple(112, 82, 160);

// Groups glyphs by colour, not by shape. Password and Lock share one drawing, but Lock is listed
// as red while Password falls through to the slate default. Transfer and Move differ in the same
// way, teal against green.
QColor TileColour(Glyph g)
{
    switch (g) {
    case Glyph::Help: case Glyph::Guide2: case Glyph::About: case Glyph::Web:
        return kSystemSlate;
    case Glyph::Add: case Glyph::Copy: case Glyph::Split: case Glyph::Edit: case Glyph::Card:
    case Glyph::Custom:
        return kAssetBlue;
    case Glyph::Clean: case Glyph::Delete: case Glyph::Exit: case Glyph::Lock:
        return kAlertRed;
    case Glyph::Repair: case Glyph::Transfer: case Glyph::Lend: case Glyph::Return:
    case Glyph::Log:
        return kCareTeal;
    case Glyph::Depreciation: case Glyph::Find: case Glyph::Print: case Glyph::DocQuery:
    case Glyph::DocSummary: case Glyph::Designer: case Glyph::Excel:
        return kReportAmber;
    case Glyph::StockIn: case Glyph::StockOut: case Glyph::Requisition: case Glyph::Assembly:
    case Glyph::Move: case Glyph::Stock: case Glyph::Stocktake: case Glyph::Guide:
    case Glyph::GoodsInfo: case Glyph::Method:
        return kStockGreen;
    case Glyph::Calculator: case Glyph::Notepad:
        return kToolPurple;
    default:
        // A new Glyph without a case of its own lands here and still gets a usable tile; Login,
        // Users and Backup rely on this.
        return kSystemSlate;
    }
}

// Draws the shaft and then a filled triangle built from the direction of the shaft, so it works at
// any angle. From (12, 3) to (12, 11.5) with head 3.5, the point is at (12, 12.5) and the base
// corners are at (8.5, 8) and (15.5, 8).
void Arrow(QPainter &p, QPointF from, QPointF to, qreal head = 3.5)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    // Equal end points have no direction; without this return the next line would divide by zero.
    if (len <= 0)
        return;
    // u runs along the shaft with length 1, and n is u turned by a right angle, which spreads the
    // two base corners evenly to both sides.
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPainterPath tip;
    // The point reaches one unit past the end, so callers stop the shaft slightly short of where
    // the arrow should seem to end.
    tip.moveTo(to + u * 1.0);
    tip.lineTo(to - u * head + n * head);
    tip.lineTo(to - u * head - n * head);
    tip.closeSubpath();
    // Glyphs are outlines drawn with an empty brush. The tip alone is filled, in the pen's colour,
    // and the restore keeps that fill from leaking into shapes drawn after the arrow.
    p.save();
    p.setBrush(p.pen().color());
    p.drawPath(tip);
    p.restore();
}

void Box(QPainter &p, qreal x, qreal y, qreal w, qreal h)
{
    p.drawRect(QRectF(x, y, w, h));
    // The lid line sits 35% down whatever the height: a box at y 11 with height 9 gets it at
    // 14.15.
    p.drawLine(QPointF(x, y + h * 0.35), QPointF(x + w, y + h * 0.35));
}

// A sheet with its upper right corner cut off by 3 units, which is a fixed amount and not scaled
// to w or h, so very small pages would look wrong.
void Page(QPainter &p, qreal x, qreal y, qreal w, qreal h, bool lines = true)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - 3, y);
    path.lineTo(x + w, y + 3);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    p.drawPath(path);
    // Text lines start 4 below the top, come every 3 units and stop before the last 2 units of the
    // page. For y 8 and h 12 that gives lines at 12 and 15; 18 is not less than 18, so it is left
    // out.
    if (lines)
        for (qreal ly = y + 4; ly < y + h - 2; ly += 3)
            p.drawLine(QPointF(x + 2, ly), QPointF(x + w - 2, ly));
}

void Magnifier(QPainter &p, qreal cx, qreal cy, qreal r)
{
    p.drawEllipse(QPointF(cx, cy), r, r);
    // The handle is thicker than the lens by a factor of 1.4, so the usual 1.8 pen becomes 2.52.
    // The factor follows the current pen, and the restore brings the old width back.
    QPen pen = p.pen();
    pen.setWidthF(pen.widthF() * 1.4);
    p.save();
    p.setPen(pen);
    // 0.7 r on both axes is about 0.99 r from the centre, so the handle begins on the rim. For
    // centre 10.5 and r 4.5 it runs from 13.65 to 18.6 on both axes.
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.8, cy + r * 1.8));
    p.restore();
}

// The head takes 5 units and the shoulders end 11 units below top, all multiplied by scale. The
// body path is left open, so no line closes it at the bottom.
void Person(QPainter &p, qreal cx, qreal top, qreal scale)
{
    p.drawEllipse(QPointF(cx, top + 2.5 * scale), 2.5 * scale, 2.5 * scale);
    QPainterPath body;
    body.moveTo(cx - 4.5 * scale, top + 11 * scale);
    body.cubicTo(cx - 4.5 * scale, top + 5.5 * scale, cx + 4.5 * scale, top + 5.5 * scale,
                 cx + 4.5 * scale, top + 11 * scale);
    p.drawPath(body);
}

// Eight short strokes, 45 degrees apart, start on the outer circle and stick out 2.2 units. That
// length doesn't depend on r, so the full radius is r + 2.2.
void Gear(QPainter &p, qreal cx, qreal cy, qreal r)
{
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(QPointF(cx + std::cos(a) * r, cy + std::sin(a) * r),
                   QPointF(cx + std::cos(a) * (r + 2.2), cy + std::sin(a) * (r + 2.2)));
    }
    p.drawEllipse(QPointF(cx, cy), r, r);
    p.drawEllipse(QPointF(cx, cy), r * 0.4, r * 0.4);
}

// Works in a 24 by 24 space with y growing downwards. It expects a scaled painter with a white pen
// and an empty brush, as GlyphPixmap sets it up. Some cases leave a white brush behind, which does
// no harm because nothing is drawn after them.
void DrawGlyph(QPainter &p, Glyph g)
{
    QFont f = p.font();
    switch (g) {
    case Glyph::Help:
    // Guide2 is a question mark like Help; the similarly named Guide is a shopping cart.
    case Glyph::Guide2: {
        QPainterPath q;
        q.moveTo(8.5, 9);
        q.cubicTo(8.5, 4.5, 15.5, 4.5, 15.5, 9);
        q.cubicTo(15.5, 12, 12, 12, 12, 15);
        p.drawPath(q);
        // The brush turns white only now: set before the path above, it would fill the hook of the
        // question mark.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 18.5), 1.2, 1.2);
        break;
    }
    case Glyph::Add:
        p.drawLine(QPointF(12, 5.5), QPointF(12, 18.5));
        p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
        break;
    case Glyph::Copy:
        // The back sheet goes first and without text lines. The front sheet isn't filled, so lines
        // on the back one would show through and mix with its own.
        Page(p, 5, 4, 10, 12, false);
        p.setBrush(p.pen().color().darker(100));
        p.setBrush(Qt::NoBrush);
        Page(p, 9, 8, 10, 12);
        break;
    case Glyph::Clean: {
        p.drawLine(QPointF(16, 4), QPointF(10.5, 12));
        QPainterPath brush;
        brush.moveTo(7, 11);
        brush.lineTo(14, 14.5);
        brush.lineTo(11, 20);
        brush.lineTo(4, 17);
        brush.closeSubpath();
        p.drawPath(brush);
        p.drawLine(QPointF(7.5, 16), QPointF(6, 19));
        p.drawLine(QPointF(10, 17), QPointF(8.5, 20));
        break;
    }
    case Glyph::Delete:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    case Glyph::Split:
        p.drawLine(QPointF(12, 19), QPointF(12, 12));
        Arrow(p, QPointF(12, 12), QPointF(6.5, 5.5));
        Arrow(p, QPointF(12, 12), QPointF(17.5, 5.5));
        break;
    case Glyph::Edit: {
        QPainterPath pen;
        pen.moveTo(6, 18);
        pen.lineTo(7, 14);
        pen.lineTo(15.5, 5.5);
        pen.lineTo(18.5, 8.5);
        pen.lineTo(10, 17);
        pen.closeSubpath();
        p.drawPath(pen);
        p.drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
        break;
    }
    case Glyph::Repair: {
        QPainterPath w;
        w.moveTo(6, 18);
        w.lineTo(13, 11);
        p.drawPath(w);
        p.drawEllipse(QPointF(15, 9), 3.5, 3.5);
        p.save();
        // Cuts the jaw opening out of the ring just drawn by painting over it in the tile's
        // colour, with a pen wider than the 1.8 used for the ring. Another tile colour for this
        // glyph follows by itself, since it is asked for here.
        p.setPen(QPen(TileColour(g), 2.2));
        p.drawLine(QPointF(16, 8), QPointF(19.5, 4.5));
        p.restore();
        break;
    }
    case Glyph::Transfer:
    case Glyph::Move:
        Arrow(p, QPointF(5, 9), QPointF(18, 9));
        Arrow(p, QPointF(19, 15.5), QPointF(6, 15.5));
        break;
    case Glyph::Lend:
        Box(p, 4, 11, 10, 8);
        Arrow(p, QPointF(10, 11), QPointF(19, 4.5));
        break;
    case Glyph::Return:
        Box(p, 10, 11, 10, 8);
        Arrow(p, QPointF(4, 4.5), QPointF(13.5, 11));
        break;
    case Glyph::Depreciation:
        p.drawLine(QPointF(5, 5), QPointF(5, 19));
        p.drawLine(QPointF(5, 19), QPointF(19, 19));
        // y grows downwards, so going from 7 to 16 makes the arrow fall along the two axes.
        Arrow(p, QPointF(7, 7), QPointF(17.5, 16), 3);
        break;
    case Glyph::Find:
        Magnifier(p, 10.5, 10.5, 4.5);
        break;
    case Glyph::Print:
        p.drawRect(QRectF(8, 4.5, 8, 5));
        p.drawRoundedRect(QRectF(4.5, 9.5, 15, 7), 1.5, 1.5);
        p.drawRect(QRectF(8, 14, 8, 6));
        break;
    case Glyph::Exit: {
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 120 and spanning 300 ends at 60, which leaves a gap of 60 degrees at the top
        // for the upright stroke.
        p.drawArc(QRectF(5.5, 6, 13, 13), 120 * 16, 300 * 16);
        p.drawLine(QPointF(12, 4), QPointF(12, 12));
        break;
    }
    case Glyph::StockIn:
        Box(p, 5, 11, 14, 9);
        Arrow(p, QPointF(12, 3), QPointF(12, 11.5));
        break;
    case Glyph::StockOut:
        Box(p, 5, 11, 14, 9);
        Arrow(p, QPointF(12, 13), QPointF(12, 3.5));
        break;
    case Glyph::Requisition:
        Page(p, 6, 4, 12, 16, false);
        p.drawLine(QPointF(8.5, 12.5), QPointF(11, 15.5));
        p.drawLine(QPointF(11, 15.5), QPointF(16, 8.5));
        break;
    case Glyph::Assembly:
        Gear(p, 12, 12, 4.5);
        break;
    case Glyph::Method:
        for (int i = 0; i < 3; ++i) {
            // The rows are at y 7, 12 and 17 and their knobs at x 8, 12 and 16, which gives a row
            // of sliders at different settings.
            const qreal y = 7 + i * 5;
            p.drawLine(QPointF(5, y), QPointF(19, y));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8 + i * 4, y), 1.6, 1.6);
            p.setBrush(Qt::NoBrush);
        }
        break;
    case Glyph::Stock:
        // The two lower boxes meet at x 12 and the third stands centred on their upper edge at y
        // 12. Moving one of them means moving the others.
        Box(p, 4, 12, 8, 7);
        Box(p, 12, 12, 8, 7);
        Box(p, 8, 5, 8, 7);
        break;
    case Glyph::Stocktake:
        p.drawRoundedRect(QRectF(6, 5, 12, 15), 1.5, 1.5);
        p.drawRect(QRectF(9.5, 3.5, 5, 3));
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(8.5, 10 + i * 3.3), QPointF(9.5, 10 + i * 3.3));
            p.drawLine(QPointF(11, 10 + i * 3.3), QPointF(16, 10 + i * 3.3));
        }
        break;
    case Glyph::Guide: {
        QPainterPath cart;
        cart.moveTo(3.5, 5);
        cart.lineTo(6.5, 5);
        cart.lineTo(8.5, 15);
        cart.lineTo(18, 15);
        cart.lineTo(19.5, 8);
        cart.lineTo(7.2, 8);
        p.drawPath(cart);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(9.5, 18.5), 1.4, 1.4);
        p.drawEllipse(QPointF(16.5, 18.5), 1.4, 1.4);
        break;
    }
    case Glyph::GoodsInfo: {
        QPainterPath tag;
        tag.moveTo(4.5, 12);
        tag.lineTo(11.5, 5);
        tag.lineTo(19, 5);
        tag.lineTo(19, 12.5);
        tag.lineTo(12, 19.5);
        tag.closeSubpath();
        p.drawPath(tag);
        p.drawEllipse(QPointF(15.5, 8.5), 1.4, 1.4);
        break;
    }
    case Glyph::DocQuery:
        Page(p, 4, 3.5, 11, 15);
        Magnifier(p, 15, 14, 3.2);
        break;
    case Glyph::DocSummary:
        p.drawLine(QPointF(17, 5), QPointF(7, 5));
        p.drawLine(QPointF(7, 5), QPointF(12.5, 12));
        p.drawLine(QPointF(12.5, 12), QPointF(7, 19));
        p.drawLine(QPointF(7, 19), QPointF(17, 19));
        break;
    case Glyph::Login:
        Person(p, 9.5, 5, 1.0);
        Arrow(p, QPointF(13.5, 14), QPointF(20, 14), 2.8);
        break;
    case Glyph::Users:
        Person(p, 8.5, 5, 0.95);
        Person(p, 15.5, 7, 0.85);
        break;
    case Glyph::Work:
        p.drawRoundedRect(QRectF(4.5, 8, 15, 11), 1.5, 1.5);
        p.drawRect(QRectF(9.5, 5, 5, 3));
        p.drawLine(QPointF(4.5, 13), QPointF(19.5, 13));
        break;
    case Glyph::Flow:
        p.drawRect(QRectF(4, 5, 6, 5));
        p.drawRect(QRectF(14, 14, 6, 5));
        p.drawLine(QPointF(7, 10), QPointF(7, 16.5));
        Arrow(p, QPointF(7, 16.5), QPointF(13.5, 16.5), 2.8);
        break;
    case Glyph::Password:
    case Glyph::Lock:
        p.drawRoundedRect(QRectF(6, 11, 12, 9), 1.5, 1.5);
        // The upper half of an ellipse whose middle is at y 10. Its ends at x 8 and 16 are joined
        // to the lock body at y 11 by the two short lines that follow.
        p.drawArc(QRectF(8, 4.5, 8, 11), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 11));
        p.drawLine(QPointF(16, 10), QPointF(16, 11));
        p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
        break;
    case Glyph::Columns:
        p.drawRect(QRectF(4.5, 5, 15, 14));
        p.drawLine(QPointF(9.5, 5), QPointF(9.5, 19));
        p.drawLine(QPointF(14.5, 5), QPointF(14.5, 19));
        p.drawLine(QPointF(4.5, 9), QPointF(19.5, 9));
        break;
    case Glyph::Frozen:
        p.drawRect(QRectF(4.5, 5, 15, 14));
        p.save();
        // The first column is filled to stand for the fixed part. The restore empties the brush
        // again before the arrow is drawn.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 5, 5, 14));
        p.restore();
        Arrow(p, QPointF(12, 12), QPointF(18.5, 12), 2.6);
        break;
    case Glyph::Colors: {
        const QColor dots[3] = {QColor(255, 120, 120), QColor(255, 220, 110), QColor(140, 210, 255)};
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        for (int i = 0; i < 3; ++i) {
            p.save();
            p.setBrush(dots[i]);
            p.setPen(Qt::NoPen);
            // Starts at the top and steps 120 degrees: the first dot is at (12, 8.2), the second
            // near (15.3, 13.9), the third mirrors it on the left.
            const qreal a = -M_PI / 2 + i * 2 * M_PI / 3;
            p.drawEllipse(QPointF(12 + std::cos(a) * 3.8, 12 + std::sin(a) * 3.8), 2.2, 2.2);
            p.restore();
        }
        break;
    }
    case Glyph::Department:
        p.drawRect(QRectF(6, 4.5, 12, 15));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRect(QRectF(8.3 + c * 4.5, 7 + r * 3.6, 2.2, 1.8));
        break;
    case Glyph::BaseData:
        p.drawEllipse(QRectF(5.5, 4, 13, 4.5));
        p.drawLine(QPointF(5.5, 6.2), QPointF(5.5, 17.5));
        p.drawLine(QPointF(18.5, 6.2), QPointF(18.5, 17.5));
        // From 180 degrees over another 180 is the lower half only, so the rings look like the
        // visible front edge of a cylinder. The last arc has its middle at 17.45, where the side
        // lines end.
        p.drawArc(QRectF(5.5, 9.5, 13, 4.5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5.5, 15.2, 13, 4.5), 180 * 16, 180 * 16);
        break;
    case Glyph::Partner:
        p.drawEllipse(QPointF(9, 12), 4.5, 4.5);
        p.drawEllipse(QPointF(15, 12), 4.5, 4.5);
        break;
    case Glyph::Custom:
        p.drawRect(QRectF(4.5, 5, 15, 14));
        p.drawLine(QPointF(7, 9.5), QPointF(17, 9.5));
        p.drawLine(QPointF(7, 14.5), QPointF(13, 14.5));
        Arrow(p, QPointF(15, 17), QPointF(15, 12.5), 2.2);
        break;
    case Glyph::Log:
        Page(p, 5, 3.5, 13, 17);
        break;
    case Glyph::Backup:
        p.drawEllipse(QRectF(5.5, 4, 13, 4.5));
        p.drawLine(QPointF(5.5, 6.2), QPointF(5.5, 13));
        p.drawLine(QPointF(18.5, 6.2), QPointF(18.5, 13));
        // Backup and Restore share the same open cylinder and differ only in the arrow: down and
        // out here, up and in for Restore.
        Arrow(p, QPointF(12, 10), QPointF(12, 20));
        break;
    case Glyph::Restore:
        p.drawEllipse(QRectF(5.5, 4, 13, 4.5));
        p.drawLine(QPointF(5.5, 6.2), QPointF(5.5, 13));
        p.drawLine(QPointF(18.5, 6.2), QPointF(18.5, 13));
        Arrow(p, QPointF(12, 20), QPointF(12, 10.5));
        break;
    case Glyph::Shrink:
        Arrow(p, QPointF(4.5, 4.5), QPointF(10, 10), 2.6);
        Arrow(p, QPointF(19.5, 19.5), QPointF(14, 14), 2.6);
        p.drawRect(QRectF(10, 10, 4, 4));
        break;
    case Glyph::Init:
        // The arc covers 290 degrees from 60 to 350 and leaves its gap at the upper right, where
        // the arrow head below is placed to suggest turning.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        Arrow(p, QPointF(16.5, 4.5), QPointF(17.5, 7.6), 2.6);
        break;
    case Glyph::Designer:
        p.drawRect(QRectF(4.5, 4.5, 15, 15));
        p.drawLine(QPointF(4.5, 9), QPointF(19.5, 9));
        p.drawLine(QPointF(10, 9), QPointF(10, 19.5));
        break;
    case Glyph::Excel:
        p.drawRect(QRectF(4.5, 4.5, 15, 15));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
        break;
    case Glyph::Card:
        p.drawRoundedRect(QRectF(3.5, 6, 17, 12), 1.5, 1.5);
        p.drawEllipse(QPointF(8, 11), 2, 2);
        p.drawLine(QPointF(11.5, 10), QPointF(18, 10));
        p.drawLine(QPointF(11.5, 13.5), QPointF(16, 13.5));
        p.drawLine(QPointF(5.5, 15.5), QPointF(10, 15.5));
        break;
    case Glyph::Calculator:
        p.drawRoundedRect(QRectF(6, 3.5, 12, 17), 1.5, 1.5);
        p.drawRect(QRectF(8, 5.5, 8, 3.5));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                p.save();
                p.setBrush(Qt::white);
                p.drawRect(QRectF(8.2 + c * 2.9, 11 + r * 2.9, 1.4, 1.2));
                p.restore();
            }
        break;
    case Glyph::Notepad:
        Page(p, 6, 4, 12, 16);
        p.drawLine(QPointF(9, 2.8), QPointF(9, 5.5));
        p.drawLine(QPointF(15, 2.8), QPointF(15, 5.5));
        break;
    case Glyph::Web:
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        p.drawEllipse(QRectF(9, 4.5, 6, 15));
        p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
        break;
    case Glyph::About:
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 8), 1.1, 1.1);
        break;
    }
    p.setFont(f);
}

} // namespace

QPixmap GlyphPixmap(Glyph glyph, int size)
{
    QPixmap pixmap = TransparentPixmap(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    const QColor base = TileColour(glyph);
    const QLinearGradient fill = VerticalShade(0, 24, base.lighter(135), base.darker(110));
    p.setPen(QPen(base.darker(140), 0.8));
    p.setBrush(fill);
    // The half unit inset leaves room for the 0.8 wide outline; on the very edge, half of it would
    // be clipped.
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 5, 5);
    // A gloss on the upper half.
    const QLinearGradient gloss = VerticalShade(0, 12, QColor(255, 255, 255, 90), QColor(255, 255, 255, 0));
    // Without this the gloss would get the dark outline of the tile.
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 11), 4, 4);

    QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The gloss brush must go before the glyph is drawn, or every closed outline would be filled
    // with it.
    p.setBrush(Qt::NoBrush);
    DrawGlyph(p, glyph);
    return pixmap;
}

// Each size is painted anew instead of being scaled from one picture, which keeps the strokes
// sharp. Qt picks the best fitting one when the icon is shown.
QIcon GlyphIcon(Glyph glyph)
{
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(GlyphPixmap(glyph, size));
    return icon;
}

// Looks up the exact text of a button or menu entry. A caption that differs by a single character,
// such as an added shortcut letter or dots, finds nothing and gets a null icon, so renaming a
// caption means changing its key here too.
QIcon CaptionIcon(const QString &caption)
{
    // Built once, on the first call. Only the mapping is kept: the pictures are painted again on
    // every call, so a caller that needs an icon often should hold on to it.
    static const QHash<QString, Glyph> glyphs = {
        // 工具条1
        {QStringLiteral("帮助"), Glyph::Help},
        {QStringLiteral("增加"), Glyph::Add},
        {QStringLiteral("复制"), Glyph::Copy},
        {QStringLiteral("清理"), Glyph::Clean},
        {QStringLiteral("删除"), Glyph::Delete},
        {QStringLiteral("拆分"), Glyph::Split},
        {QStringLiteral("修改"), Glyph::Edit},
        {QStringLiteral("维修"), Glyph::Repair},
        {QStringLiteral("调拨"), Glyph::Transfer},
        {QStringLiteral("借出"), Glyph::Lend},
        {QStringLiteral("归还"), Glyph::Return},
        {QStringLiteral("折旧"), Glyph::Depreciation},
        {QStringLiteral("查找"), Glyph::Find},
        {QStringLiteral("打印"), Glyph::Print},
        {QStringLiteral("退出"), Glyph::Exit},
        // 工具条2 and 仓库管理
        {QStringLiteral("物品入库"), Glyph::StockIn},
        {QStringLiteral("物品出库"), Glyph::StockOut},
        {QStringLiteral("物品申领"), Glyph::Requisition},
        {QStringLiteral("物品装拆"), Glyph::Assembly},
        {QStringLiteral("物品调拨"), Glyph::Move},
        {QStringLiteral("操作方式"), Glyph::Method},
        {QStringLiteral("查看库存"), Glyph::Stock},
        {QStringLiteral("仓库盘点"), Glyph::Stocktake},
        {QStringLiteral("物品导购"), Glyph::Guide},
        {QStringLiteral("物品信息"), Glyph::GoodsInfo},
        {QStringLiteral("单据查询"), Glyph::DocQuery},
        {QStringLiteral("单据汇总"), Glyph::DocSummary},
        // menus
        {QStringLiteral("重新登录"), Glyph::Login},
        {QStringLiteral("用户管理"), Glyph::Users},
        {QStringLiteral("我的工作"), Glyph::Work},
        {QStringLiteral("流程管理"), Glyph::Flow},
        {QStringLiteral("修改密码"), Glyph::Password},
        {QStringLiteral("设置不滚动列"), Glyph::Frozen},
        {QStringLiteral("设置可视列"), Glyph::Columns},
        {QStringLiteral("设置列表色彩"), Glyph::Colors},
        {QStringLiteral("部门员工"), Glyph::Department},
        {QStringLiteral("基础资料"), Glyph::BaseData},
        {QStringLiteral("合作伙伴"), Glyph::Partner},
        {QStringLiteral("全局自定义"), Glyph::Custom},
        {QStringLiteral("增加资产"), Glyph::Add},
        {QStringLiteral("修改资产"), Glyph::Edit},
        {QStringLiteral("复制资产"), Glyph::Copy},
        {QStringLiteral("拆分资产"), Glyph::Split},
        {QStringLiteral("折旧明细"), Glyph::Depreciation},
        {QStringLiteral("清理资产"), Glyph::Clean},
        {QStringLiteral("清理日志"), Glyph::Log},
        {QStringLiteral("删除资产"), Glyph::Delete},
        {QStringLiteral("删除日志"), Glyph::Log},
        {QStringLiteral("资产维修"), Glyph::Repair},
        {QStringLiteral("维修日志"), Glyph::Log},
        {QStringLiteral("资产借出"), Glyph::Lend},
        {QStringLiteral("资产归还"), Glyph::Return},
        {QStringLiteral("资产调拨"), Glyph::Transfer},
        {QStringLiteral("调拨日志"), Glyph::Log},
        {QStringLiteral("数据备份"), Glyph::Backup},
        {QStringLiteral("数据恢复"), Glyph::Restore},
        {QStringLiteral("压缩数据库"), Glyph::Shrink},
        {QStringLiteral("数据初始化"), Glyph::Init},
        {QStringLiteral("报表模板设计器"), Glyph::Designer},
        {QStringLiteral("打印选中的资产卡片(大)"), Glyph::Card},
        {QStringLiteral("打印选中的资产卡片(小)"), Glyph::Card},
        {QStringLiteral("表格导出到Excel文件"), Glyph::Excel},
        {QStringLiteral("只导选中到Excel文件"), Glyph::Excel},
        {QStringLiteral("打印全部资产档案卡(大)"), Glyph::Print},
        {QStringLiteral("打印全部资产档案卡(小)"), Glyph::Print},
        {QStringLiteral("计算器"), Glyph::Calculator},
        {QStringLiteral("记事本"), Glyph::Notepad},
        {QStringLiteral("屏幕锁"), Glyph::Lock},
        {QStringLiteral("用户指南"), Glyph::Guide2},
        {QStringLiteral("官方网站"), Glyph::Web},
        {QStringLiteral("关于软件"), Glyph::About},
    };
    const auto it = glyphs.constFind(caption);
    return it == glyphs.constEnd() ? QIcon() : GlyphIcon(*it);
}

namespace {

// Tree images are small: 16 pixels, drawn without a tile.
QPixmap TreePixmap(int number)
{
    // The coordinates below are plain pixels of this square, with no scaling, so a larger size
    // would leave the drawings in the upper left corner.
    const int size = 16;
    QPixmap pixmap = TransparentPixmap(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // These four helpers paint through the shared painter and leave their pen and brush set. Code
    // that draws on top of them has to choose its own first.
    auto folder = [&](const QColor &c) {
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(14.5, 5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        const QLinearGradient g = VerticalShade(3, 14, c.lighter(140), c);
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(g);
        p.drawPath(path);
        p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
    };
    auto disc = [&](const QColor &c, qreal r) {
        // The centre of the gradient lies up and left of the disc's centre at (8, 8), which puts a
        // highlight there and makes it look round.
        QRadialGradient g(QPointF(6.5, 6.5), r * 1.6);
        g.setColorAt(0, c.lighter(160));
        g.setColorAt(1, c);
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(g);
        p.drawEllipse(QPointF(8, 8), r, r);
    };
    auto building = [&](const QColor &c) {
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        p.drawRect(QRectF(3.5, 2.5, 9, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 2; ++col)
                p.drawRect(QRectF(5 + col * 4, 4.5 + r * 3, 2, 1.6));
        p.setBrush(c.darker(140));
        p.drawRect(QRectF(7, 12, 2, 2.5));
    };
    auto person = [&](const QColor &c, qreal cx, qreal scale) {
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c.lighter(120));
        // A smaller figure gets a lower head, so it still meets the shoulders, which keep their
        // height. Scale 1 puts the head at y 5 with its lower edge at 7.6; scale 0.8 puts it at
        // 5.6 with the edge at 7.68.
        p.drawEllipse(QPointF(cx, 5 * scale + (1 - scale) * 8), 2.6 * scale, 2.6 * scale);
        QPainterPath body;
        body.moveTo(cx - 5 * scale, 14.5);
        body.cubicTo(cx - 5 * scale, 8.5, cx + 5 * scale, 8.5, cx + 5 * scale, 14.5);
        body.closeSubpath();
        p.setBrush(c);
        p.drawPath(body);
    };

    // The numbers are positions in the list made by TreeIcons, so renumbering a case changes which
    // picture a tree item with that number gets.
    switch (number) {
    case kAssetRootImage: { // 固定资产: a filing cabinet
        const QColor c(38, 101, 171);
        p.setPen(QPen(c.darker(150), 1));
        const QLinearGradient g = VerticalShade(1, 15, c.lighter(150), c);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
        p.drawLine(QPointF(2.5, 6), QPointF(13.5, 6));
        p.drawLine(QPointF(2.5, 10.5), QPointF(13.5, 10.5));
        p.setPen(QPen(Qt::white, 1.4));
        for (qreal y : {3.8, 8.3, 12.6})
            p.drawLine(QPointF(6.5, y), QPointF(9.5, y));
        break;
    }
    case 2: // 使用人员
        // The smaller figure is painted first, so the larger one overlaps it and seems to stand in
        // front.
        person(QColor(70, 120, 190), 5.5, 0.8);
        person(QColor(38, 101, 171), 10, 1.0);
        break;
    case 3: { // 资产来源: an arrow into a tray
        const QColor c(52, 136, 72);
        p.setPen(QPen(c.darker(140), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 9));
        p.drawLine(QPointF(5, 6.5), QPointF(8, 9.5));
        p.drawLine(QPointF(11, 6.5), QPointF(8, 9.5));
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c.lighter(130));
        p.drawRect(QRectF(2, 10, 12, 4.5));
        break;
    }
    case 7: { // 存放地点: a storehouse
        const QColor c(206, 129, 22);
        QPainterPath roof;
        roof.moveTo(1, 7);
        roof.lineTo(8, 1.5);
        roof.lineTo(15, 7);
        roof.closeSubpath();
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        p.drawPath(roof);
        p.setBrush(QColor(250, 236, 210));
        p.drawRect(QRectF(2.5, 7, 11, 7.5));
        p.setBrush(c.darker(120));
        p.drawRect(QRectF(6, 9.5, 4, 5));
        break;
    }
    case 8: // a category
        folder(QColor(232, 184, 60));
        break;
    case 9: // a company
        building(QColor(86, 104, 140));
        break;
    case 10: // an item below another
        disc(QColor(90, 150, 215), 4.2);
        break;
    case 12: { // 未知: a grey folder with a question mark
        folder(QColor(160, 160, 160));
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        QPainterPath q;
        q.moveTo(6.3, 8.4);
        q.cubicTo(6.3, 6.6, 9.7, 6.6, 9.7, 8.4);
        q.cubicTo(9.7, 9.8, 8, 9.8, 8, 11);
        p.drawPath(q);
        // A single point drawn with a round pen 1.4 wide gives the dot of the question mark.
        p.drawPoint(QPointF(8, 12.6));
        break;
    }
    case 16: { // a flat row / a left-over row: a diamond
        const QColor c(52, 136, 72);
        QPainterPath d;
        d.moveTo(8, 2.5);
        d.lineTo(13.5, 8);
        d.lineTo(8, 13.5);
        d.lineTo(2.5, 8);
        d.closeSubpath();
        const QLinearGradient g = VerticalShade(2, 14, c.lighter(160), c);
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(g);
        p.drawPath(d);
        break;
    }
    case 19: // 公司部门
        building(QColor(38, 101, 171));
        break;
    case 21: // a person
        person(QColor(70, 120, 190), 8, 1.0);
        break;
    case 22: { // 使用情况: a gauge
        const QColor c(22, 128, 128);
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c.lighter(170));
        // The upper half of a circle centred on (8, 9.5). The needle, its hub and the base line
        // all use that same point or height.
        p.drawPie(QRectF(1.5, 3, 13, 13), 0, 180 * 16);
        p.setPen(QPen(c.darker(150), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 9.5), QPointF(11.5, 5));
        p.setBrush(c.darker(150));
        p.drawEllipse(QPointF(8, 9.5), 1.2, 1.2);
        p.setPen(QPen(c.darker(140), 1));
        p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
        break;
    }
    case 23: { // 资产类别: stacked tags
        const QColor c(112, 82, 160);
        // Counts down so that the lighter tag, shifted by 2.5 to the right and up, is painted
        // first and the darker one covers it.
        for (int i = 1; i >= 0; --i) {
            QPainterPath tag;
            const qreal dx = i * 2.5, dy = -i * 2.5;
            tag.moveTo(1.5 + dx, 9 + dy);
            tag.lineTo(7 + dx, 3.5 + dy);
            tag.lineTo(12.5 + dx, 3.5 + dy);
            tag.lineTo(12.5 + dx, 9 + dy);
            tag.lineTo(7 + dx, 14.5 + dy);
            tag.closeSubpath();
            p.setPen(QPen(c.darker(150), 1));
            p.setBrush(i ? c.lighter(150) : c);
            p.drawPath(tag);
        }
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // The hole is painted after the loop, so it appears once, on the front tag.
        p.drawEllipse(QPointF(10, 6), 1.2, 1.2);
        break;
    }
    default:
        // A null pixmap marks a number without a picture; TreeIcons turns it into an empty icon.
        return QPixmap();
    }
    return pixmap;
}

} // namespace

// The index in the list equals the image number. Numbers without a picture still get an empty
// icon, because leaving them out would move the later ones, and image 23 would no longer be at
// index 23. A picture with a higher number also needs a higher loop limit.
QList<QIcon> TreeIcons()
{
    QList<QIcon> icons;
    for (int i = 0; i <= 23; ++i) {
        const QPixmap pm = TreePixmap(i);
        icons.append(pm.isNull() ? QIcon() : QIcon(pm));
    }
    return icons;
}

QPixmap CardPanelBackground(const QSize &size)
{
    // A pixmap with no width or height can't be painted on, so an empty size, as a widget may have
    // before its layout, becomes at least 1 by 1.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = VerticalShade(0, size.height(), kPaleTop, kPaleBottom);
    p.fillRect(pixmap.rect(), g);
    p.setPen(kEdge);
    // A one pixel outline is drawn on the right and bottom coordinates themselves, so the
    // rectangle is made one smaller: with a width of 300 the right edge falls on column 299, the
    // last one.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));

    // A faint card in the middle.
    const qreal w = qMin(120.0, size.width() * 0.6);
    // The card's size follows the panel's width alone: 300 wide gives 120 by 81.6, and 100 wide
    // gives 60 by 40.8. In a panel lower than that the card is cut off evenly at top and bottom.
    const qreal h = w * 0.68;
    const QRectF card((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRoundedRect(card, 8, 8);
    p.setPen(QPen(QColor(158, 188, 216, 160), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(card.left() + w * 0.25, card.top() + h * 0.4), w * 0.1, w * 0.1);
    for (int i = 0; i < 3; ++i) {
        // Text lines that get shorter downwards: on a card 120 wide they start 54 from its left
        // edge and are 54, 42 and 30 long.
        const qreal y = card.top() + h * (0.3 + 0.18 * i);
        p.drawLine(QPointF(card.left() + w * 0.45, y), QPointF(card.right() - w * (0.1 + 0.1 * i), y));
    }
    QFont f;
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(0, 51, 102, 150));
    // The text box spans the whole panel, so centring in it lines the caption up with the centred
    // card, 8 pixels below it.
    p.drawText(QRectF(0, card.bottom() + 8, size.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("资产卡片"));
    return pixmap;
}

} // namespace assetpictures
