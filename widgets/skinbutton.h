#pragma once
// Picture buttons and the painter that gives them one look in every window.
//
// A SkinButton shows pictures from its slots: 10 the normal face, 12 the
// face while the mouse is over it, 13 the icon a painted face carries. The
// button's text is its tag text: the caption a face gets when the painter is
// given none. Without a face it draws like a plain button.
//
// SkinButtonPainter::PaintButton renders both faces: a rounded, shaded
// background (the three shades; style 2 is flat: the first shade for the
// normal face, the second for the hover face), the icon and the caption
// centred together.

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <map>

class SkinButton : public QAbstractButton {
    Q_OBJECT
public:
    enum PictureSlot {
        NormalPicture = 10,
        HoverPicture = 12,
        IconPicture = 13,
    };

    explicit SkinButton(QWidget *parent = nullptr);

    QPixmap Picture(int slot) const;
    void SetPicture(int slot, const QPixmap &picture);
    bool hovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::map<int, QPixmap> m_pictures;
    bool m_hovered = false;
};

class SkinButtonPainter {
public:
    // Default colours (Windows values).
    static constexpr qint64 kPenColor = 14863800;
    static constexpr qint64 kTextColor = 6697728; // red 0, green 51, blue 102
    static constexpr qint64 kFirstShade = 15391694;
    static constexpr qint64 kSecondShade = 14203806;
    static constexpr qint64 kThirdShade = 16381426;

    // The painter draws on a panel of its own; the window is kept for the
    // callers' sake.
    void Attach(QWidget *window = nullptr) { m_window = window; }

    void PaintButton(SkinButton *button, const QString &caption = QString(), qint64 penColor = kPenColor,
                     qint64 textColor = kTextColor, qint64 firstShade = kFirstShade,
                     qint64 secondShade = kSecondShade, qint64 thirdShade = kThirdShade, int style = 1);

    // The panel of the last paint (the hover face).
    const QImage &panel() const { return m_panel; }

private:
    QWidget *m_window = nullptr;
    QImage m_panel;
};

// A named button with the painter's faces in the default colours. Without a
// size it gets the usual minimum (72 x 28) and the layout may widen it; a
// given size fixes the button, and the faces are drawn at that size.
SkinButton *NewSkinButton(QWidget *owner, const QString &objectName, const QString &caption,
                          QSize fixedSize = QSize());
