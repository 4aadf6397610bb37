/*
 * Paints a vertical list of rows into an off-screen pixmap that paint events copy to the widget.
 * SetItems stores the rows, places them with the virtual layoutRect and draws them with the
 * virtual DrawItem; a left click runs HitTest, which repaints the old and the new row before the
 * signal goes out. m_current is the selected row and m_hover the row found by the last hit test,
 * so they differ after a click beside the rows. The styled list replaces layout, clearing and row
 * drawing; its Attach comes before SetItems, because it sets the row height.
 */
#include "widgets/itemlistview.h"

#include "components/ui/wincolor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The highlighted row of a plain list when its owner gives no picture: a
// blue band the white caption reads well on.
QPixmap DefaultHighlightFace(int width, int height)
{
    QPixmap face(qMax(1, width), qMax(1, height));
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x5A, 0x9B, 0xE0));
    g.setColorAt(1, QColor(0x2D, 0x6C, 0xB8));
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), 3, 3);
    p.fillPath(path, g);
    p.setPen(QColor(0x25, 0x5A, 0x9C));
    p.drawPath(path);
    return face;
}

// Empty or undecodable bytes give a null pixmap, which the drawing code takes as no picture.
QPixmap PixmapFromBytes(const QByteArray &bytes)
{
    QPixmap p;
    if (!bytes.isEmpty())
        p.loadFromData(bytes);
    return p;
}

} // namespace

// ---------------------------------------------------------------- plain

ItemListView::ItemListView(QWidget *parent) : QWidget(parent), m_panelColor(0xF3, 0xF6, 0xFA)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void ItemListView::Attach()
{
    fitBuffer();
}

void ItemListView::SetPictures(const QPixmap &highlighted, const QPixmap &normal)
{
    m_pictures[0] = highlighted;
    m_pictures[1] = normal;
}

void ItemListView::SetPanelColor(const QColor &color)
{
    m_panelColor = color;
    if (m_buffer.isNull())
        return;
    QPainter p(&m_buffer);
    clearBuffer(p, m_buffer.rect());
}

// The old content is copied to the top left, so a smaller buffer cuts it off. Open a painter on
// m_buffer after this call, since it may replace the pixmap.
void ItemListView::fitBuffer()
{
    const QSize size(qMax(1, width()), qMax(1, height()));
    if (m_buffer.size() == size)
        return;
    QPixmap next(size);
    QPainter p(&next);
    clearBuffer(p, next.rect());
    if (!m_buffer.isNull())
        p.drawPixmap(0, 0, m_buffer);
    p.end();
    m_buffer = next;
}

void ItemListView::clearBuffer(QPainter &p, const QRect &area)
{
    p.fillRect(area, m_panelColor);
}

void ItemListView::drawRowPicture(QPainter &p, const QPixmap &picture, const ItemRect &r)
{
    if (picture.isNull())
        return;
    const int width = r.right - r.left;
    p.drawPixmap(QRect(r.left, r.top, width, picture.height()), picture);
}

// Rows are 34 pixels apart and bottom is the last pixel inside: row 2 runs from 35 to 68.
ItemRect ItemListView::layoutRect(int index) const
{
    ItemRect r;
    r.left = 1;
    r.top = (index - 1) * kRowHeight + 1;
    r.right = width() - 1;
    r.bottom = r.top + kRowHeight - 1;
    return r;
}

// Fills the space under the last slot with the normal row picture, stretched; with three items it
// starts at 2 * 34 + 1 + 34 = 103.
void ItemListView::fillBelowRows()
{
    if (m_items.empty())
        return;
    const int top = (int(m_items.size()) - 1) * kRowHeight + 1 + kRowHeight;
    if (top >= m_buffer.height())
        return;
    QPainter p(&m_buffer);
    const QRect below(1, top, m_buffer.width() - 2, m_buffer.height() - top);
    clearBuffer(p, below);
    if (!m_pictures[1].isNull())
        p.drawPixmap(below, m_pictures[1]);
}

void ItemListView::SetItems(const std::vector<ListItem> &items)
{
    m_items = items;
    m_current = 0;
    m_hover = 0;
    fitBuffer();
    {
        // The block ends this painter before DrawItem opens its own; a pixmap takes one painter at
        // a time.
        QPainter p(&m_buffer);
        clearBuffer(p, m_buffer.rect());
    }
    for (int i = 1; i <= int(m_items.size()); ++i) {
        ListItem &item = m_items[size_t(i - 1)];
        if (item.caption.isEmpty()) {
            // An all-zero rectangle cannot pass HitTest's strict comparisons, so the slot takes
            // space but no clicks.
            item.rect = ItemRect();
            continue;
        }
        item.rect = layoutRect(i);
        DrawItem(false, item);
    }
    fillBelowRows();
    Refresh();
}

void ItemListView::DrawItem(bool highlighted, const ListItem &item)
{
    fitBuffer();
    const ItemRect &r = item.rect;
    QPainter p(&m_buffer);
    // The row's previous face goes first, so that a row drawn normal after
    // being highlighted shows no trace of the highlight.
    clearBuffer(p, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top + 1));
    QPixmap picture = highlighted ? m_pictures[0] : m_pictures[1];
    if (highlighted && picture.isNull())
        picture = DefaultHighlightFace(r.right - r.left, r.bottom - r.top);
    drawRowPicture(p, picture, r);
    p.setPen(highlighted ? QColor(Qt::white) : QColor(Qt::black));
    p.setFont(font());
    const QFontMetrics fm(font());
    // Centred from the widget's left edge: right 199 and a caption 59 wide give x = 70. drawText
    // wants the baseline, hence the ascent below.
    const int x = (r.right - fm.horizontalAdvance(item.caption)) / 2;
    p.drawText(QPoint(x, r.top + 11 + fm.ascent()), item.caption);
}

void ItemListView::Refresh()
{
    update();
}

// Selects the row under the point. A miss clears m_hover but leaves m_current and its highlight; a
// point exactly on a row's edge is a miss too.
void ItemListView::HitTest(int x, int y)
{
    m_hover = 0;
    int hit = 0;
    for (int i = 1; i <= int(m_items.size()); ++i) {
        const ItemRect &r = m_items[size_t(i - 1)].rect;
        if (r.left < x && x < r.right && r.top < y && y < r.bottom) {
            hit = i;
            break;
        }
    }
    if (hit == 0)
        return;
    if (hit == m_current) {
        m_hover = m_current;
        return;
    }
    if (m_current >= 1 && m_current <= int(m_items.size())) {
        DrawItem(false, m_items[size_t(m_current - 1)]);
        Refresh();
    }
    m_hover = m_current = hit;
    DrawItem(true, m_items[size_t(hit - 1)]);
    Refresh();
}

// Needs m_hover as well as m_current: after a miss the answer is empty although a row is still
// current. Highlight alone does not set m_hover.
QString ItemListView::CurrentCaption() const
{
    if (m_hover == 0 || m_current < 1 || m_current > int(m_items.size()))
        return QString();
    return m_items[size_t(m_current - 1)].caption;
}

QString ItemListView::CurrentKey() const
{
    if (m_hover == 0 || m_current < 1 || m_current > int(m_items.size()))
        return QString();
    return m_items[size_t(m_current - 1)].key;
}

// Does not repaint the previously current row. The index becomes current even when drawn normal,
// so to move a highlight, draw the old row normal first.
void ItemListView::Highlight(int index, bool useIndex, bool highlighted)
{
    // An index that is not an item (0 and below included) means the current one.
    if (!useIndex || index < 1 || index > int(m_items.size()))
        index = m_current;
    if (index < 1 || index > int(m_items.size()))
        return;
    const ListItem &item = m_items[size_t(index - 1)];
    if (item.caption.isEmpty())
        return;
    DrawItem(highlighted, item);
    Refresh();
    m_current = index;
}

void ItemListView::ClearCurrent()
{
    m_current = 0;
    m_hover = 0;
}

ItemRect ItemListView::CurrentItemRect() const
{
    if (m_current < 1 || m_current > int(m_items.size()))
        return ItemRect();
    return m_items[size_t(m_current - 1)].rect;
}

void ItemListView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_panelColor);
    if (!m_buffer.isNull())
        p.drawPixmap(0, 0, m_buffer);
}

void ItemListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Runs before the signal so that a handler can already read CurrentCaption and CurrentKey.
    HitTest(pos.x(), pos.y());
    Q_EMIT ItemClicked(m_hover);
}

// ---------------------------------------------------------------- styled

StyledItemListView::StyledItemListView(QWidget *parent) : ItemListView(parent) {}

// Without a highlighted picture the row height stays as it was, 36 at first. Rows are not drawn
// here; SetItems or RedrawAll does that.
void StyledItemListView::Attach(const Style &style)
{
    m_style = style;
    m_pictures[0] = PixmapFromBytes(style.highlightedPicture);
    m_pictures[1] = PixmapFromBytes(style.normalPicture);
    m_background = PixmapFromBytes(style.panelBackground);
    if (!m_pictures[0].isNull())
        m_rowHeight = m_pictures[0].height();
    // Dropped so that fitBuffer cannot return early and repaints the panel with the new
    // background.
    m_buffer = QPixmap();
    fitBuffer();
    update();
}

// The background is drawn from the panel's origin under a clip, so a cleared row gets back its own
// part of it; restoring the painter keeps that clip off later drawing.
void StyledItemListView::clearBuffer(QPainter &p, const QRect &area)
{
    p.save();
    p.setClipRect(area);
    p.fillRect(area, m_panelColor);
    if (!m_background.isNull())
        p.drawPixmap(0, 0, m_background);
    p.restore();
}

// Here bottom lies just past the row: with height 36, gap 4 and margin 10, row 2 runs from 50 to
// 86.
ItemRect StyledItemListView::layoutRect(int index) const
{
    ItemRect r;
    r.left = 1;
    r.top = (index - 1) * (m_rowHeight + m_style.gap) + m_style.topMargin;
    r.right = width();
    r.bottom = r.top + m_rowHeight;
    return r;
}

void StyledItemListView::DrawItem(bool highlighted, const ListItem &item)
{
    fitBuffer();
    QPainter p(&m_buffer);
    const ItemRect &r = item.rect;
    clearBuffer(p, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    // Clearing the row can wipe part of the edge line, so it is drawn again; the row picture goes
    // on top later.
    if (m_style.line) {
        p.setPen(ui::FromWinColor(m_style.lineColor));
        p.drawLine(m_buffer.width() - 1, 0, m_buffer.width() - 1, m_buffer.height());
    }
    const QFont &font = highlighted ? m_style.highlightFont : m_style.normalFont;
    const QPixmap icon = PixmapFromBytes(highlighted ? item.highlightIcon : item.normalIcon);
    const QColor ink = ui::FromWinColor(highlighted ? m_style.highlightTextColor : m_style.normalTextColor);
    drawRowPicture(p, highlighted ? m_pictures[0] : m_pictures[1], r);

    const QFontMetrics fm(font);
    const int captionWidth = fm.horizontalAdvance(item.caption);
    // Icon and caption are centred as one block: right 200, reserve 20, icon 16 and caption 64
    // give x = 50, with the icon at 47 and the text at 66.
    const int x = (r.right - m_style.reserve) / 2 - (icon.width() + captionWidth) / 2;
    if (!icon.isNull())
        p.drawPixmap(x - 3, r.top + (m_rowHeight - icon.height()) / 2, icon);
    p.setFont(font);
    p.setPen(ink);
    const int textTop = r.top + (r.bottom - r.top) / 2 - fm.height() / 2;
    p.drawText(QPoint(x + icon.width(), textTop + fm.ascent()), item.caption);
}

void StyledItemListView::RedrawAll()
{
    fitBuffer();
    {
        QPainter p(&m_buffer);
        clearBuffer(p, m_buffer.rect());
    }
    for (int i = 1; i <= int(m_items.size()); ++i) {
        ListItem &item = m_items[size_t(i - 1)];
        if (item.caption.isEmpty())
            continue;
        // Laid out afresh because the right edge follows the widget's width.
        item.rect = layoutRect(i);
        DrawItem(false, item);
    }
    if (m_current > 0)
        Highlight(m_current, true, true);
    Refresh();
}
