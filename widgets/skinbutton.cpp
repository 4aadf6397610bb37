/*
 * Shows buttons from stored pictures and renders those pictures. PaintButton draws a normal and a
 * hover face on one panel image and files them in the button's slots; after that the button's
 * paintEvent picks a face by hover and enabled state, or lets the style draw a push button when
 * there is none. Faces are made at the button's size of that moment and drawn unscaled, so size,
 * font and text are set before painting, and a button resized later needs painting again.
 */
#include "widgets/skinbutton.h"

#include "components/ui/wincolor.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The shaded rounded fill. The corner value is the corner radius and also
// turns the shading: 5 (the normal face) runs light to dark from the top, 1
// (the hover face) dark to light.
void FillFace(QPainter &p, const QRectF &area, int corner, const QColor &pen, const QColor &first,
              const QColor &second, const QColor &third)
{
    // Half a pixel in from the edge, the one-pixel outline falls on pixel centres and stays sharp.
    QPainterPath path;
    path.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    if (corner >= 3) {
        g.setColorAt(0.0, third);
        g.setColorAt(0.5, first);
        g.setColorAt(1.0, second);
    } else {
        g.setColorAt(0.0, second);
        g.setColorAt(0.5, first);
        g.setColorAt(1.0, third);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, g);
    p.setPen(QPen(pen, 1));
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Centres icon and caption as one block: on a button 70 wide, an icon of 16 and a caption of 24
// give x = 15, the icon at 12 and the text at 31. A null icon counts as width 0.
void DrawIconAndCaption(QPainter &p, const QSize &size, const QPixmap &icon, const QString &caption,
                        const QFont &font, const QColor &ink)
{
    const QFontMetrics fm(font);
    const int captionWidth = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
    const int x = size.width() / 2 - (icon.width() + captionWidth) / 2;
    if (!icon.isNull())
        p.drawPixmap(x - 3, (size.height() - icon.height()) / 2, icon);
    if (!caption.isEmpty()) {
        p.setFont(font);
        p.setPen(ink);
        const int top = size.height() / 2 - fm.height() / 2;
        p.drawText(QPoint(x + icon.width(), top + fm.ascent()), caption);
    }
}

} // namespace

SkinButton::SkinButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
}

QPixmap SkinButton::Picture(int slot) const
{
    const auto it = m_pictures.find(slot);
    return it == m_pictures.end() ? QPixmap() : it->second;
}

// A null picture empties the slot, so a stored picture is never null and a null result from
// Picture means an empty slot.
void SkinButton::SetPicture(int slot, const QPixmap &picture)
{
    if (picture.isNull())
        m_pictures.erase(slot);
    else
        m_pictures[slot] = picture;
    update();
}

QSize SkinButton::sizeHint() const
{
    const QPixmap face = Picture(NormalPicture);
    if (!face.isNull())
        return face.size();
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 24, fm.height() + 12);
}

void SkinButton::paintEvent(QPaintEvent *)
{
    // A disabled button keeps its normal face under the mouse, and a missing hover face falls back
    // to the normal one.
    QPixmap face = Picture(m_hovered && isEnabled() ? HoverPicture : NormalPicture);
    if (face.isNull())
        face = Picture(NormalPicture);
    if (face.isNull()) {
        QStylePainter p(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        option.icon = icon();
        option.iconSize = iconSize();
        // initFrom copies the general widget state, which does not include being pressed.
        if (isDown())
            option.state |= QStyle::State_Sunken;
        p.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.5);
    // No slot holds a pressed face; moving the picture one pixel right and down shows the press.
    const int shift = isDown() ? 1 : 0;
    p.drawPixmap(shift, shift, face);
}

void SkinButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SkinButtonPainter::PaintButton(SkinButton *button, const QString &caption, qint64 penColor,
                                    qint64 textColor, qint64 firstShade, qint64 secondShade,
                                    qint64 thirdShade, int style)
{
    if (!button)
        return;
    const QSize size(qMax(1, button->width()), qMax(1, button->height()));

    // The icon: slot 13, else the picture the button was designed with in
    // slot 10. That picture moves to slot 13 before the face replaces it, so
    // painting the button again keeps its icon (and does not take the old
    // face for an icon).
    QPixmap icon = button->Picture(SkinButton::IconPicture);
    if (icon.isNull() && !button->property("vedarudSkinned").toBool()) {
        icon = button->Picture(SkinButton::NormalPicture);
        if (!icon.isNull())
            button->SetPicture(SkinButton::IconPicture, icon);
    }

    const QColor pen = ui::FromWinColor(penColor);
    const QColor ink = ui::FromWinColor(textColor);
    const QColor first = ui::FromWinColor(firstShade);
    const QColor second = ui::FromWinColor(secondShade);
    const QColor third = ui::FromWinColor(thirdShade);
    const QString text = caption.isEmpty() ? button->text() : caption;
    const QRectF inset(1, 1, size.width() - 2, size.height() - 2);

    m_panel = QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int face = 0; face < 2; ++face) {
        // Both faces share the panel; without clearing, the normal face would show through the
        // soft edges of the hover face.
        m_panel.fill(Qt::transparent);
        QPainter p(&m_panel);
        const int corner = face == 0 ? 5 : 1;
        if (style == 2) {
            // Three equal shades make the gradient a plain colour, whichever way the corner value
            // turns it.
            const QColor flat = face == 0 ? first : second;
            FillFace(p, inset, corner, pen, flat, flat, flat);
        } else {
            FillFace(p, inset, corner, pen, first, second, third);
        }
        DrawIconAndCaption(p, size, icon, text, button->font(), ink);
        // The painter lets go of the image before it is converted to a pixmap.
        p.end();
        button->SetPicture(face == 0 ? SkinButton::NormalPicture : SkinButton::HoverPicture,
                           QPixmap::fromImage(m_panel));
    }
    button->setProperty("vedarudSkinned", true);
}

SkinButton *NewSkinButton(QWidget *owner, const QString &objectName, const QString &caption, QSize fixedSize)
{
    auto *button = new SkinButton(owner);
    button->setObjectName(objectName);
    button->setText(caption);
    // The default QSize() is invalid and selects the minimum. Either way the size is set before
    // PaintButton, which draws at the current size; the painter can go afterwards, since the
    // button keeps the faces.
    if (fixedSize.isValid())
        button->setFixedSize(fixedSize);
    else
        button->setMinimumSize(72, 28);
    SkinButtonPainter painter;
    painter.Attach(owner);
    painter.PaintButton(button, caption);
    return button;
}
