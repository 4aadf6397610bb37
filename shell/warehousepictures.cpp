/*
 * Paints the shell's icons, button faces, bands and backgrounds with QPainter at run time instead
 * of loading image files. A glyph goes through GlyphIcon, which takes its main colour from
 * glyphColor and has drawGlyph paint it in a 64 by 64 square scaled to the wanted size; the page
 * buttons, title buttons and group icons are built on that result. The band, strip and panel
 * painters work directly in pixels and share a small palette, so neighbouring pieces match.
 * Functions that return bytes draw the same way and then encode through PngBytes. Nothing is
 * cached, so each call paints again, and since QPixmap is used the GUI application object must
 * exist first.
 */
#include "shell/warehousepictures.h"

#include "widgets/picturepaint.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace warehousepictures {

using pictures::TransparentPixmap;
using pictures::VerticalShade;

QColor TitleDark() { return QColor(18, 62, 120); }
QColor TitleLight() { return QColor(46, 120, 196); }
QColor Accent() { return QColor(242, 153, 36); }
QColor Ink() { return QColor(40, 52, 70); }

namespace {

// The glyph palette. Besides serving glyphColor, these are used directly in drawGlyph for second
// colours, so changing one can alter glyphs of another colour group: kTeal, for example, is also
// the carton under the Loss and Surplus badges.
const QColor kBlue(41, 112, 196);
const QColor kGreen(46, 160, 92);
const QColor kOrange(232, 128, 36);
const QColor kRed(208, 64, 58);
const QColor kTeal(28, 150, 160);
const QColor kPurple(120, 84, 180);
const QColor kSlate(84, 104, 130);
const QColor kGold(214, 164, 34);

// Picks the main colour that drawGlyph receives as c, grouping glyphs by kind of work. Anything
// not listed falls to blue. Origin, Skin, Calculator and Lock are painted in fixed colours, so the
// value returned here does not reach their pictures.
QColor glyphColor(Glyph g)
{
    switch (g) {
    case Glyph::StockIn: case Glyph::Surplus: case Glyph::Init: return kGreen;
    case Glyph::StockOut: case Glyph::Collect: return kOrange;
    case Glyph::Loss: case Glyph::Lock: return kRed;
    case Glyph::Stock: case Glyph::Warehouse: case Glyph::Stocktake: case Glyph::Transfer: return kTeal;
    case Glyph::Chart: case Glyph::Report: case Glyph::Summary: case Glyph::Log: return kPurple;
    case Glyph::Key: case Glyph::Education: case Glyph::Post: case Glyph::Work: return kGold;
    case Glyph::Flow: case Glyph::System: case Glyph::Designer: case Glyph::Compress: return kSlate;
    default: return kBlue;
    }
}

// The strips' shade, light at the top.
QLinearGradient stripShade(int height)
{
    // The gradient is in painter coordinates from y 0 to height. StripPicture and StripEndPiece
    // both use it, so their shades meet without a visible seam as long as both get the same
    // height.
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(0.5, QColor(232, 240, 250));
    g.setColorAt(1, QColor(212, 226, 244));
    return g;
}

void sheet(QPainter &p, const QRectF &r, const QColor &edge)
{
    // A sheet of paper with a folded corner.
    QPainterPath path;
    // The fold takes 28% of the width, so a sheet 36 wide loses a corner of about 10 units. The
    // outline cuts that corner off, and the small triangle drawn afterwards fills part of the cut
    // as the turned-down flap.
    const qreal f = r.width() * 0.28;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(edge.darker(130), 2));
    p.setBrush(QColor(252, 253, 255));
    p.drawPath(path);
    QPainterPath fold;
    fold.moveTo(r.right() - f, r.top());
    fold.lineTo(r.right() - f, r.top() + f);
    fold.lineTo(r.right(), r.top() + f);
    p.setBrush(edge.lighter(170));
    p.drawPath(fold);
    p.setPen(QPen(edge.lighter(140), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Up to three text lines, 7 units apart, starting 6 below the fold. For the rectangle (10, 6,
    // 36, 48) they fall at y 22.08, 29.08 and 36.08. A line closer than 4 units to the bottom edge
    // is dropped, and the third is 8 units shorter, like the end of a paragraph.
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + f + 6 + i * 7;
        if (y < r.bottom() - 4)
            p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6 - (i == 2 ? 8 : 0), y));
    }
}

// Draws a straight shaft and a filled triangular head whose point lies exactly on "to". It leaves
// the painter with no pen and with c as the brush, so callers must set both again before drawing
// anything else.
void arrowShape(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal width)
{
    const QLineF line(from, to);
    // atan2 copes with vertical arrows, where a slope would divide by zero. If both points are
    // equal the angle is 0 and just a head pointing right appears.
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal head = width * 1.9;
    // The shaft stops short of the point so that its round cap stays under the head. With width 4
    // from (46, 36) to (46, 56), head is 7.6, the shaft ends at y 49.92, and the triangle's base
    // reaches 5.7 to either side of it.
    const QPointF shaftEnd = to - QPointF(std::cos(angle) * head * 0.8, std::sin(angle) * head * 0.8);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, shaftEnd);
    QPolygonF tip;
    tip << to
        << shaftEnd + QPointF(std::cos(angle + M_PI / 2) * head * 0.75, std::sin(angle + M_PI / 2) * head * 0.75)
        << shaftEnd + QPointF(std::cos(angle - M_PI / 2) * head * 0.75, std::sin(angle - M_PI / 2) * head * 0.75);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tip);
}

// Fakes depth with three polygons that share edges: a lighter top, the plain front and a darker
// right side. The depth d comes from the height alone, so the rectangle must be clearly wider than
// 28% of its height or the front face vanishes.
void box(QPainter &p, const QRectF &r, const QColor &c)
{
    // A carton seen from the front-top.
    const qreal d = r.height() * 0.28;
    QPolygonF top, front, side;
    top << QPointF(r.left(), r.top() + d) << QPointF(r.left() + d, r.top())
        << QPointF(r.right(), r.top()) << QPointF(r.right() - d, r.top() + d);
    front << QPointF(r.left(), r.top() + d) << QPointF(r.right() - d, r.top() + d)
          << QPointF(r.right() - d, r.bottom()) << QPointF(r.left(), r.bottom());
    side << QPointF(r.right() - d, r.top() + d) << QPointF(r.right(), r.top())
         << QPointF(r.right(), r.bottom() - d) << QPointF(r.right() - d, r.bottom());
    p.setPen(QPen(c.darker(150), 1.5));
    p.setBrush(c.lighter(135));
    p.drawPolygon(top);
    p.setBrush(c);
    p.drawPolygon(front);
    p.setBrush(c.darker(125));
    p.drawPolygon(side);
    p.setPen(QPen(QColor(255, 255, 255, 170), 3));
    // The tape is centred on the front face, not on the whole rectangle, hence the subtraction of
    // d. For (6, 30, 28, 26), d is 7.28, the front spans x 6 to 26.72 and the tape sits at x
    // 16.36.
    const qreal mid = (r.left() + r.right() - d) / 2;
    p.drawLine(QPointF(mid, r.top() + d + 2), QPointF(mid, r.top() + d + (r.bottom() - r.top() - d) * 0.4));
}

// Head and shoulders around a centre point. At scale 1 the figure covers 17 units to each side, 21
// above the centre and 20 below; at (32, 34) with scale 1.2 that is y 8.8 to 58, which still fits
// the 64 unit square.
void person(QPainter &p, QPointF centre, qreal scale, const QColor &c)
{
    p.setPen(Qt::NoPen);
    // The highlight is centred on the upper left of the head with a radius of 18. The shoulders
    // lie wholly beyond it, where the gradient stays at its last colour, so they come out in plain
    // c with the same brush.
    QRadialGradient g(centre + QPointF(-3 * scale, -16 * scale), 18 * scale);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.drawEllipse(centre + QPointF(0, -12 * scale), 9 * scale, 9 * scale);
    QPainterPath body;
    body.moveTo(centre + QPointF(-17 * scale, 20 * scale));
    body.cubicTo(centre + QPointF(-17 * scale, 0), centre + QPointF(17 * scale, 0),
                 centre + QPointF(17 * scale, 20 * scale));
    body.closeSubpath();
    p.drawPath(body);
}

// Walks round the circle in 16 equal steps, alternating between the full radius and 78% of it.
// Each step ends at the angle where the next begins, so the flanks of the teeth are radial lines.
void gear(QPainter &p, QPointF c, qreal r, const QColor &col)
{
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a = i * M_PI / teeth;
        const qreal rr = (i % 2 == 0) ? r : r * 0.78;
        const qreal a1 = a - M_PI / teeth / 2, a2 = a + M_PI / teeth / 2;
        const QPointF p1 = c + QPointF(std::cos(a1) * rr, std::sin(a1) * rr);
        const QPointF p2 = c + QPointF(std::cos(a2) * rr, std::sin(a2) * rr);
        if (i == 0)
            path.moveTo(p1);
        else
            path.lineTo(p1);
        path.lineTo(p2);
    }
    path.closeSubpath();
    path.addEllipse(c, r * 0.32, r * 0.32);
    // With odd-even filling the inner circle counts as outside, which makes the hub a real hole
    // that shows what lies beneath.
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(col.darker(140), 1.5));
    p.setBrush(col);
    p.drawPath(path);
}

// A drum whose ellipses are 22% of its height. The body is drawn first with a flat upper edge, and
// the lid ellipse then covers that edge, so the order matters.
void cylinder(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal e = r.height() * 0.22;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + e / 2);
    body.lineTo(r.left(), r.bottom() - e / 2);
    // Qt measures angles counter-clockwise from three o'clock, so starting at 180 and sweeping 180
    // runs from the left edge through the bottom to the right edge, giving the rounded base.
    body.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
    body.lineTo(r.right(), r.top() + e / 2);
    body.closeSubpath();
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, c.darker(115));
    g.setColorAt(0.45, c.lighter(135));
    g.setColorAt(1, c.darker(130));
    p.setPen(QPen(c.darker(160), 1.5));
    p.setBrush(g);
    p.drawPath(body);
    p.setBrush(c.lighter(160));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
    p.setPen(QPen(c.darker(140), 1.2));
    p.setBrush(Qt::NoBrush);
    // Two hoops at one and two thirds of the height less one ellipse. For a drum 46 high starting
    // at y 8 they begin at y 19.96 and 31.92. drawArc counts in sixteenths of a degree, hence the
    // factor 16, whereas arcTo above takes whole degrees.
    for (int i = 1; i <= 2; ++i) {
        const qreal y = r.top() + (r.height() - e) * i / 3.0;
        p.drawArc(QRectF(r.left(), y, r.width(), e), 180 * 16, 180 * 16);
    }
}

// The white outline keeps the disc apart from the picture it overlaps. Call it after the base
// shape and before the sign that goes on top.
void badge(QPainter &p, QPointF c, qreal r, const QColor &col)
{
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(col);
    p.drawEllipse(c, r, r);
}

// Paints one glyph over whatever is already there, without clearing. The caller must have scaled
// the painter so that 64 units span the picture. Shapes are laid from back to front, and pen and
// brush are left as the last shape set them, so each case sets its own.
void drawGlyph(QPainter &p, Glyph g, const QColor &c)
{
    // Logical square 64 x 64.
    p.setRenderHint(QPainter::Antialiasing);
    // There is no default branch: an enumerator without a case here yields an empty, transparent
    // icon, although glyphColor would still give it blue.
    switch (g) {
    case Glyph::None:
        break;
    case Glyph::StockIn:
        // StockIn and StockOut are the same sheet and badge; the direction of the arrow, down for
        // in and up for out, and the colour from glyphColor tell them apart.
        sheet(p, QRectF(10, 6, 36, 48), c);
        badge(p, QPointF(46, 46), 14, c);
        arrowShape(p, QPointF(46, 36), QPointF(46, 56), Qt::white, 4);
        break;
    case Glyph::StockOut:
        sheet(p, QRectF(10, 6, 36, 48), c);
        badge(p, QPointF(46, 46), 14, c);
        arrowShape(p, QPointF(46, 56), QPointF(46, 36), Qt::white, 4);
        break;
    case Glyph::Stock:
        box(p, QRectF(6, 30, 28, 26), c);
        box(p, QRectF(30, 30, 28, 26), c.lighter(110));
        // The upper carton comes last because it reaches down to y 32 and must cover the tops of
        // the lower pair, which start at y 30.
        box(p, QRectF(18, 6, 28, 26), c.darker(105));
        break;
    case Glyph::Chart: case Glyph::Report: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(245, 247, 252));
        p.drawRoundedRect(QRectF(6, 6, 52, 52), 6, 6);
        // Bar heights in units. The bars stand on y 52 and are 11 apart, so the tallest, 40, spans
        // y 12 to 52 and the last ends at x 53, both inside the card that runs from 6 to 58.
        const qreal hs[] = {18, 30, 22, 40};
        for (int i = 0; i < 4; ++i) {
            const QLinearGradient gr = VerticalShade(54 - hs[i], 54, c.lighter(140), c);
            p.setBrush(gr);
            p.drawRoundedRect(QRectF(12 + i * 11, 52 - hs[i], 8, hs[i]), 2, 2);
        }
        p.setPen(QPen(c.darker(140), 2));
        p.drawLine(QPointF(10, 53), QPointF(54, 53));
        if (g == Glyph::Report)
            arrowShape(p, QPointF(14, 30), QPointF(50, 12), kOrange, 3);
        break;
    }
    case Glyph::Search: case Glyph::MyDocs:
        sheet(p, QRectF(8, 4, 34, 46), c);
        // The handle is drawn before the lens so that the rim covers its inner end. The lens fill
        // is partly transparent and lets the sheet show through.
        p.setPen(QPen(c.darker(150), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(47, 47), QPointF(58, 58));
        p.setPen(QPen(c.darker(130), 4));
        p.setBrush(QColor(220, 236, 255, 210));
        p.drawEllipse(QPointF(38, 38), 12, 12);
        if (g == Glyph::MyDocs)
            person(p, QPointF(38, 40), 0.42, c.darker(120));
        break;
    case Glyph::Person:
        person(p, QPointF(32, 34), 1.2, c);
        break;
    case Glyph::People: case Glyph::BaseData:
        person(p, QPointF(22, 36), 0.95, c.lighter(125));
        person(p, QPointF(40, 38), 1.05, c);
        break;
    case Glyph::Partner:
        // The left figure is fixed green and just the right one follows c, so the two stay
        // distinct when the main colour is blue.
        person(p, QPointF(20, 36), 0.95, kGreen);
        person(p, QPointF(44, 36), 0.95, c);
        p.setPen(QPen(kOrange, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(26, 50), QPointF(38, 50));
        break;
    case Glyph::Company: {
        const QLinearGradient gr = VerticalShade(8, 58, c.lighter(140), c);
        p.setPen(QPen(c.darker(150), 1.5));
        p.setBrush(gr);
        p.drawRect(QRectF(12, 8, 26, 50));
        p.setBrush(c.darker(115));
        p.drawRect(QRectF(38, 24, 16, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 244, 200));
        // The windows step by 7 across and 8 down, ending at x 34 and y 50, which leaves a margin
        // inside the tower of x 12 to 38 and y 8 to 58.
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(16 + col * 7, 13 + row * 8, 4, 5));
        for (int row = 0; row < 3; ++row)
            p.drawRect(QRectF(43, 29 + row * 8, 6, 4));
        break;
    }
    case Glyph::Warehouse: {
        QPolygonF roof;
        roof << QPointF(4, 28) << QPointF(32, 8) << QPointF(60, 28);
        p.setPen(QPen(c.darker(150), 2));
        p.setBrush(kRed.lighter(110));
        p.drawPolygon(roof);
        p.setBrush(c.lighter(150));
        p.drawRect(QRectF(10, 28, 44, 28));
        p.setBrush(c);
        p.drawRect(QRectF(22, 36, 20, 20));
        p.setPen(QPen(c.lighter(160), 1.5));
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(22, 36 + i * 5), QPointF(42, 36 + i * 5));
        break;
    }
    case Glyph::Unit: case Glyph::Category: {
        // A price tag / a tree of categories.
        if (g == Glyph::Unit) {
            QPainterPath tag;
            tag.moveTo(8, 30);
            tag.lineTo(30, 8);
            tag.lineTo(56, 8);
            tag.lineTo(56, 34);
            tag.lineTo(34, 56);
            tag.closeSubpath();
            p.setPen(QPen(c.darker(140), 2));
            p.setBrush(c);
            p.drawPath(tag);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(46, 18), 4.5, 4.5);
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(22, 34), QPointF(34, 22));
            p.drawLine(QPointF(28, 40), QPointF(40, 28));
        } else {
            // Connecting lines go down first so the boxes cover their ends. The branches at y 32
            // and 50 are the vertical centres of the two right-hand boxes (25 + 7 and 43 + 7);
            // move a box and its branch together.
            p.setPen(QPen(c.darker(120), 3));
            p.drawLine(QPointF(16, 18), QPointF(16, 50));
            p.drawLine(QPointF(16, 32), QPointF(30, 32));
            p.drawLine(QPointF(16, 50), QPointF(30, 50));
            p.setPen(QPen(c.darker(140), 1.5));
            p.setBrush(kOrange);
            p.drawRoundedRect(QRectF(6, 6, 22, 14), 3, 3);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(30, 25, 26, 14), 3, 3);
            p.setBrush(kGreen);
            p.drawRoundedRect(QRectF(30, 43, 26, 14), 3, 3);
        }
        break;
    }
    case Glyph::Flow: {
        p.setPen(QPen(c.darker(140), 1.5));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 6, 22, 14), 4, 4);
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(38, 25, 22, 14), 4, 4);
        p.setBrush(kOrange);
        p.drawRoundedRect(QRectF(4, 44, 22, 14), 4, 4);
        p.setBrush(Qt::NoBrush);
        arrowShape(p, QPointF(26, 13), QPointF(46, 24), c, 2.5);
        arrowShape(p, QPointF(40, 40), QPointF(25, 48), c, 2.5);
        break;
    }
    case Glyph::System:
        gear(p, QPointF(26, 30), 20, c);
        gear(p, QPointF(48, 46), 12, kBlue);
        break;
    case Glyph::Key: {
        p.setPen(QPen(c.darker(140), 2));
        p.setBrush(c);
        p.drawEllipse(QPointF(20, 22), 14, 14);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 18), 4, 4);
        p.setPen(QPen(c, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 32), QPointF(54, 56));
        // Flat caps keep the key's teeth square, while the shank above has a rounded end.
        p.setPen(QPen(c, 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(44, 46), QPointF(50, 40));
        p.drawLine(QPointF(50, 52), QPointF(55, 47));
        break;
    }
    case Glyph::Database:
        // Database and Restore share the drum and differ in the badge: green with a downward arrow
        // here, orange with an upward one there.
        cylinder(p, QRectF(10, 8, 34, 46), c);
        badge(p, QPointF(46, 46), 13, kGreen);
        arrowShape(p, QPointF(46, 38), QPointF(46, 56), Qt::white, 3.5);
        break;
    case Glyph::Restore:
        cylinder(p, QRectF(10, 8, 34, 46), c);
        badge(p, QPointF(46, 46), 13, kOrange);
        arrowShape(p, QPointF(46, 55), QPointF(46, 37), Qt::white, 3.5);
        break;
    case Glyph::Init:
        // The drum is fixed blue because c, green for this glyph, is needed for the badge with the
        // plus sign.
        cylinder(p, QRectF(10, 8, 34, 46), kBlue);
        badge(p, QPointF(46, 46), 13, c);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(46, 39), QPointF(46, 53));
        p.drawLine(QPointF(39, 46), QPointF(53, 46));
        break;
    case Glyph::Compress:
        cylinder(p, QRectF(14, 14, 36, 36), kBlue);
        // Both arrows start at the edges of the square and stop at y 14 and 50, exactly the top
        // and bottom of the drum, so they seem to press on it.
        arrowShape(p, QPointF(32, 0), QPointF(32, 14), c, 3);
        arrowShape(p, QPointF(32, 64), QPointF(32, 50), c, 3);
        break;
    case Glyph::Cloud: {
        QPainterPath cloud;
        cloud.addEllipse(QRectF(6, 24, 24, 24));
        cloud.addEllipse(QRectF(18, 12, 30, 30));
        cloud.addEllipse(QRectF(34, 24, 24, 24));
        cloud.addRect(QRectF(18, 34, 28, 14));
        p.setPen(Qt::NoPen);
        const QLinearGradient gr = VerticalShade(12, 48, c.lighter(150), c);
        p.setBrush(gr);
        p.drawPath(cloud.simplified());
        arrowShape(p, QPointF(32, 60), QPointF(32, 28), Qt::white, 4);
        break;
    }
    case Glyph::Log: case Glyph::Summary:
        sheet(p, QRectF(8, 4, 44, 54), c);
        // The additions start low on the page because sheet has already drawn its text lines, the
        // last at about y 36. The bars of Summary all end at y 52 (40 + 12, 34 + 18, 28 + 24),
        // while the Log list begins at y 40, just below those lines.
        if (g == Glyph::Summary) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRect(QRectF(14, 40, 6, 12));
            p.drawRect(QRectF(24, 34, 6, 18));
            p.drawRect(QRectF(34, 28, 6, 24));
        } else {
            p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 3; ++i) {
                p.drawPoint(QPointF(15, 40 + i * 6));
                p.drawLine(QPointF(21, 40 + i * 6), QPointF(44, 40 + i * 6));
            }
        }
        break;
    case Glyph::Transfer:
        box(p, QRectF(18, 20, 28, 26), c);
        arrowShape(p, QPointF(4, 14), QPointF(40, 14), kBlue, 4);
        arrowShape(p, QPointF(60, 54), QPointF(24, 54), kOrange, 4);
        break;
    case Glyph::Assemble:
        box(p, QRectF(6, 28, 24, 24), c);
        box(p, QRectF(34, 10, 24, 24), c.lighter(115));
        arrowShape(p, QPointF(24, 20), QPointF(34, 30), kOrange, 3);
        arrowShape(p, QPointF(46, 38), QPointF(36, 48), kBlue, 3);
        break;
    case Glyph::Stocktake: {
        p.setPen(QPen(c.darker(140), 2));
        p.setBrush(QColor(252, 253, 255));
        p.drawRoundedRect(QRectF(10, 8, 44, 52), 4, 4);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(22, 4, 20, 9), 3, 3);
        // Rows at y 24, 35 and 46, each with a green tick and a line. The pen is set twice in each
        // round because the two parts differ in colour.
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal y = 24 + i * 11;
            p.drawPolyline(QPolygonF() << QPointF(16, y) << QPointF(19, y + 3) << QPointF(24, y - 3));
            p.setPen(QPen(c.lighter(130), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(29, y), QPointF(48, y));
        }
        break;
    }
    case Glyph::Loss:
        // Loss and Surplus share this carton and badge; a single bar makes the minus sign, and
        // Surplus adds the upright stroke for a plus.
        box(p, QRectF(6, 14, 40, 40), kTeal);
        badge(p, QPointF(46, 46), 13, c);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 46), QPointF(52, 46));
        break;
    case Glyph::Surplus:
        box(p, QRectF(6, 14, 40, 40), kTeal);
        badge(p, QPointF(46, 46), 13, c);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 46), QPointF(52, 46));
        p.drawLine(QPointF(46, 40), QPointF(46, 52));
        break;
    case Glyph::Collect:
        box(p, QRectF(22, 6, 30, 28), kTeal);
        person(p, QPointF(20, 40), 0.85, kBlue);
        arrowShape(p, QPointF(44, 40), QPointF(34, 54), c, 3.5);
        break;
    case Glyph::Education: {
        QPolygonF cap;
        cap << QPointF(4, 24) << QPointF(32, 12) << QPointF(60, 24) << QPointF(32, 36);
        p.setPen(QPen(Ink(), 1.5));
        p.setBrush(Ink().lighter(130));
        // The base of the cap is painted before the diamond-shaped board, which has to overlap its
        // upper part.
        p.drawRect(QRectF(18, 28, 28, 16));
        p.setBrush(Ink());
        p.drawPolygon(cap);
        p.setPen(QPen(c, 2.5));
        p.drawLine(QPointF(52, 27), QPointF(52, 46));
        p.setBrush(c);
        p.drawEllipse(QPointF(52, 48), 3, 3);
        break;
    }
    case Glyph::Origin: {
        QPainterPath pin;
        pin.moveTo(32, 60);
        pin.cubicTo(QPointF(14, 38), QPointF(12, 30), QPointF(12, 24));
        // The negative sweep goes clockwise over the top of the circle to (52, 24); a positive one
        // would run underneath. The arc begins at (12, 24), just where the first curve ended, so
        // no joining line is inserted.
        pin.arcTo(QRectF(12, 4, 40, 40), 180, -180);
        pin.cubicTo(QPointF(52, 30), QPointF(50, 38), QPointF(32, 60));
        const QLinearGradient gr = VerticalShade(4, 60, kRed.lighter(130), kRed);
        p.setPen(QPen(kRed.darker(140), 1.5));
        p.setBrush(gr);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 24), 8, 8);
        break;
    }
    case Glyph::Post: {
        p.setPen(QPen(c.darker(150), 2));
        p.setBrush(QColor(252, 253, 255));
        p.drawRoundedRect(QRectF(6, 14, 52, 40), 5, 5);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(24, 8, 16, 10), 3, 3);
        person(p, QPointF(20, 36), 0.55, kBlue);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 30), QPointF(50, 30));
        p.drawLine(QPointF(32, 38), QPointF(50, 38));
        p.drawLine(QPointF(32, 46), QPointF(44, 46));
        break;
    }
    case Glyph::Designer:
        sheet(p, QRectF(6, 6, 40, 52), kBlue);
        p.setPen(QPen(kOrange.darker(130), 1.5));
        p.setBrush(kOrange);
        {
            QPolygonF pencil;
            pencil << QPointF(30, 50) << QPointF(54, 18) << QPointF(60, 24) << QPointF(36, 56) << QPointF(28, 58);
            p.drawPolygon(pencil);
        }
        break;
    case Glyph::Refresh:
        p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Starts at 30 degrees and runs 270 degrees counter-clockwise, leaving a quarter open on
        // the right. The start is near (49, 22), where the arrow head drawn next covers it.
        p.drawArc(QRectF(12, 12, 40, 40), 30 * 16, 270 * 16);
        arrowShape(p, QPointF(44, 8), QPointF(52, 24), c, 5);
        break;
    case Glyph::Calculator: {
        p.setPen(QPen(Ink(), 2));
        p.setBrush(Ink().lighter(150));
        p.drawRoundedRect(QRectF(12, 4, 40, 56), 6, 6);
        p.setBrush(QColor(210, 236, 210));
        p.drawRect(QRectF(18, 10, 28, 12));
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                p.setBrush(r == 2 && col == 2 ? kOrange : QColor(250, 250, 250));
                p.drawRoundedRect(QRectF(18 + col * 10, 28 + r * 10, 7, 7), 1.5, 1.5);
            }
        break;
    }
    case Glyph::Notepad:
        sheet(p, QRectF(10, 6, 40, 52), c);
        p.setPen(QPen(kOrange, 3));
        p.drawLine(QPointF(10, 6), QPointF(40, 6));
        break;
    case Glyph::Lock: {
        // The shackle comes first and its legs run down to y 30, two units into the body that
        // starts at y 28, so the body hides their round ends.
        p.setPen(QPen(Ink(), 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(18, 6, 28, 34), 0, 180 * 16);
        p.drawLine(QPointF(18, 23), QPointF(18, 30));
        p.drawLine(QPointF(46, 23), QPointF(46, 30));
        const QLinearGradient gr = VerticalShade(28, 60, kGold.lighter(130), kGold.darker(110));
        p.setPen(QPen(kGold.darker(150), 1.5));
        p.setBrush(gr);
        p.drawRoundedRect(QRectF(10, 28, 44, 32), 5, 5);
        p.setBrush(Ink());
        p.drawEllipse(QPointF(32, 42), 4, 4);
        p.drawRect(QRectF(30.5, 44, 3, 8));
        break;
    }
    case Glyph::Work: {
        // A bell.
        QPainterPath bell;
        bell.moveTo(10, 48);
        bell.cubicTo(QPointF(18, 40), QPointF(14, 10), QPointF(32, 10));
        bell.cubicTo(QPointF(50, 10), QPointF(46, 40), QPointF(54, 48));
        bell.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(bell);
        p.drawEllipse(QPointF(32, 54), 6, 6);
        p.drawEllipse(QPointF(32, 8), 4, 4);
        break;
    }
    case Glyph::Skin: {
        p.setPen(Qt::NoPen);
        const QColor cs[] = {kRed, kGold, kGreen, kBlue};
        // Quarter pies counter-clockwise from three o'clock: red upper right, gold upper left,
        // green lower left, blue lower right. The white disc afterwards turns them into a ring.
        for (int i = 0; i < 4; ++i) {
            p.setBrush(cs[i]);
            p.drawPie(QRectF(6, 6, 52, 52), i * 90 * 16, 90 * 16);
        }
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 32), 10, 10);
        break;
    }
    case Glyph::Info: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(4, 4, 56, 56));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 18), 5, 5);
        p.drawRoundedRect(QRectF(27, 27, 10, 26), 3, 3);
        break;
    }
    }
}

} // namespace

// Renders one glyph as a square pixmap with a transparent background, in grey tones when muted.
// The size is in device pixels because the ratio is fixed at 1. A size of zero or less gives a
// null pixmap.
QPixmap GlyphIcon(Glyph glyph, int size, bool muted)
{
    const qreal dpr = 1.0;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read or converted below; an image
        // should not be changed through scanLine while a painter is still active on it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling affects pen widths as well: at size 36 the factor is 0.5625, so an outline 2
        // units wide becomes about 1.1 pixels, and at size 13 fine details nearly vanish.
        p.scale(size / 64.0, size / 64.0);
        drawGlyph(p, glyph, glyphColor(glyph));
    }
    if (muted) {
        // Works on the raw 32-bit pixels, which this image format stores in QRgb layout with the
        // colour channels already multiplied by alpha.
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb v = line[x];
                // Contrast is narrowed and the dark end lifted. An opaque black pixel becomes 0 +
                // 21 = 21 and an opaque white one 229 + 21 = 250. At alpha 60 a full grey of 60
                // gives 54 + 5 = 59, so faint edge pixels stay within their alpha too.
                const int grey = qGray(v);
                const int a = qAlpha(v);
                // Premultiplied: keep grey <= alpha.
                const int g = qMin(a, grey * 9 / 10 + a / 12);
                line[x] = qRgba(g, g, g, a);
            }
        }
    }
    return QPixmap::fromImage(image);
}

// The face of a page button in its normal or hover state, at a fixed 72 by 72. Hover changes the
// card colours, the text colour and the weight of the font, but no positions, so swapping the two
// faces does not make the button jump.
QPixmap PageButtonFace(Glyph glyph, const QString &caption, bool hover)
{
    QPixmap pm = TransparentPixmap(72, 72);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(1.5, 1.5, 69, 69);
    if (hover) {
        const QLinearGradient g = VerticalShade(0, 72, QColor(255, 250, 235), QColor(255, 226, 166));
        p.setPen(QPen(QColor(232, 170, 60), 1.2));
        p.setBrush(g);
    } else {
        const QLinearGradient g = VerticalShade(0, 72, QColor(255, 255, 255, 235), QColor(232, 240, 250, 235));
        p.setPen(QPen(QColor(176, 198, 226), 1));
        p.setBrush(g);
    }
    p.drawRoundedRect(card, 9, 9);
    // A 36 pixel icon at x 18 is centred in 72 and ends at y 42, which leaves a gap before the
    // caption area that starts at y 46.
    p.drawPixmap(18, 6, GlyphIcon(glyph, 36));
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    // At 12 pixels about six full-width characters fit into the 72 pixel face. The caption is
    // neither wrapped nor shrunk, so longer text does not fit.
    font.setPixelSize(12);
    font.setBold(hover);
    p.setFont(font);
    p.setPen(hover ? QColor(128, 64, 0) : Ink());
    p.drawText(QRectF(0, 46, 72, 20), Qt::AlignCenter, caption);
    return pm;
}

// A block arrow 24 pixels thick, pointing down or right. The head takes the last 12 pixels and the
// shaft starts at 2, so the length should be above 14. At length 60 the shaft covers 2 to 48 and
// the tip lies at 59.
QPixmap ArrowPicture(bool down, int length)
{
    const int w = down ? 24 : length;
    const int h = down ? length : 24;
    QPixmap pm = TransparentPixmap(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs corner to corner and reaches the accent colour at the far end, so the
    // arrow grows warmer towards its tip in both directions.
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(130, 170, 220));
    g.setColorAt(1, Accent());
    QPainterPath path;
    if (down) {
        path.moveTo(8, 2);
        path.lineTo(16, 2);
        path.lineTo(16, h - 12);
        path.lineTo(22, h - 12);
        path.lineTo(12, h - 1);
        path.lineTo(2, h - 12);
        path.lineTo(8, h - 12);
    } else {
        path.moveTo(2, 8);
        path.lineTo(w - 12, 8);
        path.lineTo(w - 12, 2);
        path.lineTo(w - 1, 12);
        path.lineTo(w - 12, 22);
        path.lineTo(w - 12, 16);
        path.lineTo(2, 16);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(g);
    p.drawPath(path);
    return pm;
}

QPixmap TitleBand(int width)
{
    // A pixmap of zero width would be null and could not be painted on, so at least one pixel is
    // kept while the window has no size yet.
    QPixmap pm(qMax(1, width), 100);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = VerticalShade(0, 100, TitleLight(), TitleDark());
    p.fillRect(pm.rect(), g);
    // Soft waves across the band.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        const qreal base = 60 + i * 14;
        wave.moveTo(0, base);
        for (int x = 0; x <= width; x += 40)
            wave.lineTo(x, base + std::sin((x + i * 90) / 160.0) * 10);
        wave.lineTo(width, 100);
        wave.lineTo(0, 100);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 14 + i * 6));
        p.drawPath(wave);
    }
    // A thin warm line at the bottom edge.
    p.fillRect(QRect(0, 97, width, 3), Accent());
    return pm;
}

// Uses the same 64 unit square as the glyphs, so box can be reused and the logo keeps its
// proportions at whatever size is asked for.
QPixmap Logo(int size)
{
    QPixmap pm = TransparentPixmap(size, size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor(255, 196, 84));
    g.setColorAt(1, Accent().darker(115));
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 14, 14);
    // White cannot get any lighter, so the top and front of this carton look the same; the grey
    // outlines and the darker side give it its shape.
    box(p, QRectF(14, 22, 36, 30), QColor(255, 255, 255));
    p.setPen(QPen(TitleDark(), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF() << QPointF(18, 12) << QPointF(25, 20) << QPointF(32, 12));
    return pm;
}

QPixmap TitleButton(Glyph glyph, bool hover)
{
    QPixmap pm = TransparentPixmap(17, 17);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the opacity of the white frame and fill changes on hover, so the title band shows
    // through in both states.
    p.setPen(QPen(QColor(255, 255, 255, hover ? 230 : 140), 1));
    p.setBrush(hover ? QColor(255, 255, 255, 90) : QColor(255, 255, 255, 30));
    p.drawRoundedRect(QRectF(0.5, 0.5, 16, 16), 4, 4);
    // The icon is painted afresh at 13 pixels rather than shrunk from a larger one, and an offset
    // of 2 centres it in the 17 pixel button.
    p.drawPixmap(2, 2, GlyphIcon(glyph, 13));
    return pm;
}

QPixmap StripPicture(int width, int height)
{
    QPixmap pm(qMax(1, width), qMax(1, height));
    QPainter p(&pm);
    const QLinearGradient g = stripShade(height);
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(176, 198, 226));
    // The border lines are drawn after the fill, which would otherwise cover them. Without
    // antialiasing each takes exactly one row of pixels.
    p.drawLine(0, height - 1, width, height - 1);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 0, width, 0);
    return pm;
}

QPixmap StripEndPiece(int height)
{
    QPixmap pm = TransparentPixmap(14, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = stripShade(height);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(4, 0);
    // Sweeps clockwise from the top to the bottom, bulging right to x 13, the last column of the
    // 14 pixel picture. The left side stays square so it can join the strip.
    path.arcTo(QRectF(-6, 0, 19, height - 1), 90, -180);
    path.lineTo(0, height - 1);
    path.closeSubpath();
    p.setPen(QPen(QColor(176, 198, 226), 1));
    p.setBrush(g);
    p.drawPath(path);
    return pm;
}

QPixmap StripLabelSkin(int width, int height)
{
    QPixmap pm = TransparentPixmap(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = VerticalShade(0, height, QColor(255, 248, 226), QColor(255, 218, 140));
    p.setPen(QPen(QColor(230, 168, 60), 1));
    p.setBrush(g);
    // The half-pixel inset puts the one pixel outline on whole pixels; at 0 half of it would fall
    // outside the picture.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 5, 5);
    return pm;
}

// Encodes a pixmap for callers that want image data rather than a pixmap. PNG is lossless and
// keeps the alpha channel, which the rounded rows and the icons rely on. A null pixmap gives an
// empty array.
QByteArray PngBytes(const QPixmap &pixmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

// The background of one navigation row, 171 by 49. The highlighted form has warm colours plus a
// marker bar and a pointer, while the plate itself is the same in both, so rows do not shift when
// the selection moves.
QByteArray NavigationRow(bool highlighted)
{
    QPixmap pm = TransparentPixmap(171, 49);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 49);
    if (highlighted) {
        g.setColorAt(0, QColor(255, 252, 240));
        g.setColorAt(1, QColor(255, 228, 170));
        p.setPen(QPen(QColor(232, 176, 80), 1));
    } else {
        g.setColorAt(0, QColor(255, 255, 255));
        g.setColorAt(1, QColor(228, 236, 246));
        p.setPen(QPen(QColor(196, 212, 232), 1));
    }
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 0.5, 166, 48), 6, 6);
    if (highlighted) {
        p.setPen(Qt::NoPen);
        p.setBrush(Accent());
        // The bar spans y 8 to 41 and the pointer's tip lies at 24.5, so both are centred on the
        // 49 pixel row. Change them together with the row height.
        p.drawRoundedRect(QRectF(3, 8, 5, 33), 2, 2);
        // A small pointer towards the page.
        QPolygonF tip;
        tip << QPointF(156, 18) << QPointF(164, 24.5) << QPointF(156, 31);
        p.setBrush(Accent());
        p.drawPolygon(tip);
    }
    return PngBytes(pm);
}

QByteArray NavigationPanel(int width, int height)
{
    QPixmap pm(qMax(1, width), qMax(1, height));
    QPainter p(&pm);
    const QLinearGradient g = VerticalShade(0, height, QColor(240, 245, 252), QColor(214, 226, 242));
    // A new QPixmap has undefined contents, so this fill has to cover the whole area; no
    // transparent start is needed for an opaque panel.
    p.fillRect(pm.rect(), g);
    return PngBytes(pm);
}

QByteArray GroupIcon(Glyph glyph, bool highlighted)
{
    // The flag is inverted: only a highlighted group shows its icon in colour, and the others get
    // the grey version.
    return PngBytes(GlyphIcon(glyph, 32, !highlighted));
}

QPixmap PageBackground(int width, int height)
{
    QPixmap pm(qMax(1, width), qMax(1, height));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(1, QColor(222, 233, 247));
    p.fillRect(pm.rect(), g);
    // Faint dotted grid and a large watermark circle in the corner.
    p.setPen(QPen(QColor(200, 214, 234, 110), 1));
    // Dots every 24 pixels, starting half a step in so that none touches the upper or left edge.
    for (int y = 12; y < height; y += 24)
        for (int x = 12; x < width; x += 24)
            p.drawPoint(x, y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    // The circle scales with the height and is mostly cut off by the corner. At height 500 its
    // radius is 275 and its centre lies at y 480, so it rises to y 205.
    p.drawEllipse(QPointF(width - 40, height - 20), height * 0.55, height * 0.55);
    p.setPen(QPen(QColor(176, 198, 226), 1));
    p.setBrush(Qt::NoBrush);
    // The frame comes last so that the translucent circle does not tint it.
    p.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    return pm;
}

} // namespace warehousepictures
