/*
 * Draws a small frameless notice of fixed size, centred on the primary screen when there is one.
 * The constructor places a picture button and a line of text in a child frame by fixed
 * coordinates, and paintEvent paints the background under them. The 6-pixel inset of the frame
 * comes back in paintEvent, so the two change together.
 */
#include "shell/pleasewaitwindow.h"

#include "shell/warehousepictures.h"
#include "widgets/skinbutton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

PleaseWaitWindow::PleaseWaitWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PleaseWaitWindow"));
    setWindowTitle(QString());
    setFixedSize(224, 72);

    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("框架1"));
    frame->setGeometry(6, 6, 212, 60);
    frame->setAttribute(Qt::WA_TranslucentBackground);

    auto *button = new SkinButton(frame);
    button->setObjectName(QStringLiteral("按钮1"));
    button->setGeometry(10, 12, 36, 36);
    const QPixmap icon = warehousepictures::GlyphIcon(warehousepictures::Glyph::Stock, 32);
    // The 32-pixel glyph sits (36 - 32) / 2 = 2 pixels in, centred without scaling.
    QPixmap face(36, 36);
    face.fill(Qt::transparent);
    {
        // The block ends the painter before the face is handed to the button.
        QPainter p(&face);
        p.drawPixmap(2, 2, icon);
    }
    button->SetPicture(SkinButton::NormalPicture, face);
    button->SetPicture(SkinButton::HoverPicture, face);
    button->setFocusPolicy(Qt::NoFocus);

    auto *label = new QLabel(QStringLiteral("正在获取数据,请稍候......"), frame);
    label->setObjectName(QStringLiteral("标签1"));
    label->setGeometry(52, 12, 156, 36);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgb(18, 62, 120);"));

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void PleaseWaitWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(226, 236, 250));
    p.fillRect(rect(), g);
    p.setPen(QPen(warehousepictures::TitleDark(), 1));
    // Half-pixel offsets keep the 1-pixel pen sharp: at 224 x 72 the outline ends at 223.5 and
    // 71.5.
    p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
    p.setPen(QPen(QColor(176, 198, 226), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6.5, 6.5, width() - 13, height() - 13), 5, 5);
    p.fillRect(QRect(1, 1, width() - 2, 3), warehousepictures::Accent());
}
