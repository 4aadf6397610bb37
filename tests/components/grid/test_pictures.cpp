// Skinned button faces, image lists and picture re-encoding.

#include "widgets/imagelist.h"
#include "widgets/imagereencode.h"
#include "widgets/skinbutton.h"

#include "components/ui/wincolor.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QImageWriter>
#include <QListWidget>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A failed save is reported with its format, but the function still returns, so the caller goes on
// with whatever was written.
QByteArray Encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// RGB32 has no transparency, so formats without an alpha channel can store the picture too.
QImage Filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Bounding box of the pixels close to `ink`.
QRect InkBox(const QImage &image, const QColor &ink)
{
    // Starts as a null rectangle, which the first match replaces; if no pixel matches it stays
    // null and isValid() is false.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent pixels are skipped. The three channel differences are added up,
            // so for ink 0,51,102 a pixel 20,70,120 gives 20 + 19 + 18 = 57 and counts. The slack
            // takes in the softened edges of text.
            if (c.alpha() > 200 && qAbs(c.red() - ink.red()) + qAbs(c.green() - ink.green())
                                           + qAbs(c.blue() - ink.blue()) < 90)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

TEST(SkinButtonPainter, CaptionCentredWithoutPicture)
{
    SkinButton button;
    button.resize(120, 32);
    SkinButtonPainter painter;
    painter.Attach();
    painter.PaintButton(&button, QStringLiteral("保存"), SkinButtonPainter::kPenColor,
                        SkinButtonPainter::kTextColor, SkinButtonPainter::kFirstShade,
                        SkinButtonPainter::kSecondShade, SkinButtonPainter::kThirdShade, 2);
    const QImage face = button.Picture(SkinButton::NormalPicture).toImage();
    ASSERT_EQ(face.size(), QSize(120, 32));
    const QRect text = InkBox(face, QColor(0, 51, 102));
    ASSERT_TRUE(text.isValid());
    // The face is 120 by 32, so its centre is at 60,16. The tolerance is there because the ink of
    // the glyphs need not be centred in their font box.
    EXPECT_NEAR(text.center().x(), 60, 2);
    EXPECT_NEAR(text.center().y(), 16, 3);

    // The button's tag text is the caption when none is given.
    SkinButton tagged;
    tagged.setText(QStringLiteral("退出"));
    tagged.resize(80, 28);
    painter.PaintButton(&tagged);
    EXPECT_TRUE(InkBox(tagged.Picture(SkinButton::NormalPicture).toImage(), QColor(0, 51, 102)).isValid());
}

// Style 2 fills the normal face with the first shade and the hover face with the second, so pixels
// can be compared exactly. Style 1 is shaded from top to bottom, so there only differences are
// checked.
TEST(SkinButtonPainter, FacesOfBothStyles)
{
    SkinButton button;
    button.resize(90, 30);
    SkinButtonPainter painter;
    const QColor first = ui::FromWinColor(SkinButtonPainter::kFirstShade);
    const QColor second = ui::FromWinColor(SkinButtonPainter::kSecondShade);
    // Neither the call nor the button supplies a caption, so no text can cover the sampled points.
    painter.PaintButton(&button, QString(), SkinButtonPainter::kPenColor, SkinButtonPainter::kTextColor,
                        SkinButtonPainter::kFirstShade, SkinButtonPainter::kSecondShade,
                        SkinButtonPainter::kThirdShade, 2);
    const QImage normal = button.Picture(SkinButton::NormalPicture).toImage();
    const QImage hover = button.Picture(SkinButton::HoverPicture).toImage();
    for (QPoint p : {QPoint(45, 4), QPoint(45, 15), QPoint(10, 25), QPoint(80, 6)}) {
        // Packs the point into one number: 4504 stands for 45,4.
        SCOPED_TRACE(p.x() * 100 + p.y());
        EXPECT_EQ(normal.pixelColor(p).rgb(), first.rgb());
        EXPECT_EQ(hover.pixelColor(p).rgb(), second.rgb());
    }
    EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0); // outside the rounded face

    painter.PaintButton(&button); // style 1: shaded, the two faces differ
    const QImage shaded = button.Picture(SkinButton::NormalPicture).toImage();
    const QImage shadedHover = button.Picture(SkinButton::HoverPicture).toImage();
    EXPECT_NE(shaded.pixelColor(45, 4), shaded.pixelColor(45, 26));
    EXPECT_NE(shaded.pixelColor(45, 4), shadedHover.pixelColor(45, 4));

    // The button shows the hover face while the mouse is over it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The event is sent straight to the button, so the test does not depend on where the real
    // mouse is.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovered());
    // grab() renders the widget itself, which shows that the button picks the hover face and does
    // not merely store it.
    EXPECT_EQ(button.grab().toImage().pixelColor(45, 4).rgb(), shadedHover.pixelColor(45, 4).rgb());
}

// The painter writes the finished face into the normal slot, where the designed picture was. It
// therefore has to move that picture to the icon slot on the first paint; otherwise the second
// paint would take the whole face for the icon.
TEST(SkinButtonPainter, IconFromSlotsSurvivesRepainting)
{
    SkinButton button;
    button.resize(100, 30);
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    button.SetPicture(SkinButton::NormalPicture, icon); // designed with a picture
    SkinButtonPainter painter;
    painter.PaintButton(&button, QStringLiteral("打印"));
    // The red box measures exactly 16 by 16, so the icon is drawn unscaled.
    EXPECT_EQ(InkBox(button.Picture(SkinButton::NormalPicture).toImage(), Qt::red).size(), QSize(16, 16));
    painter.PaintButton(&button, QStringLiteral("打印"));
    EXPECT_EQ(button.Picture(SkinButton::IconPicture).size(), QSize(16, 16));
    EXPECT_EQ(InkBox(button.Picture(SkinButton::NormalPicture).toImage(), Qt::red).size(), QSize(16, 16));

    // Slot 13 wins over slot 10.
    SkinButton other;
    other.resize(100, 30);
    QPixmap blue(12, 12);
    blue.fill(Qt::blue);
    other.SetPicture(SkinButton::NormalPicture, icon);
    other.SetPicture(SkinButton::IconPicture, blue);
    painter.PaintButton(&other);
    const QImage face = other.Picture(SkinButton::NormalPicture).toImage();
    EXPECT_EQ(InkBox(face, Qt::blue).size(), QSize(12, 12));
    // No red may be left: the picture in the normal slot is replaced, not drawn beneath the icon.
    EXPECT_FALSE(InkBox(face, Qt::red).isValid());
}

// One list serves several widgets. Each successful add returns the index of the new image; a
// failed one returns -1 and uses up no index, which is why the icon added after two failures gets
// 2.
TEST(ImageListBuilder, CreateAddAndRemove)
{
    QListWidget first;
    QListWidget second;
    ImageListBuilder list;
    EXPECT_EQ(list.AddPicture(Encode(Filled(10, 10, Qt::red), "PNG")), -1); // not created yet
    list.Create(&first, 48, 48);
    // The first call fixes the image size. The 16 by 16 given here leaves it at 48 by 48, and this
    // widget stays in list mode.
    list.Create(&second, 16, 16); // the first list stays
    EXPECT_EQ(list.ImageSize(), QSize(48, 48));
    EXPECT_EQ(first.viewMode(), QListView::IconMode);
    EXPECT_EQ(first.iconSize(), QSize(48, 48));
    EXPECT_EQ(second.viewMode(), QListView::ListMode);

    EXPECT_EQ(list.AddPicture(Encode(Filled(100, 50, Qt::red), "PNG")), 0);
    EXPECT_EQ(list.AddPicture(Encode(Filled(30, 60, Qt::green), "JPEG")), 1);
    EXPECT_EQ(list.AddPicture(QByteArray("not a picture")), -1);
    EXPECT_EQ(list.AddPicture(QByteArray()), -1);
    EXPECT_EQ(list.Count(), 2);
    // The 100 by 50 picture shrinks to 48 by 24 and is centred, covering about y = 12 to 36. So
    // 24,24 is red and 24,2 is transparent.
    const QImage thumb = list.Image(0).toImage();
    EXPECT_EQ(thumb.size(), QSize(48, 48));
    EXPECT_EQ(thumb.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(thumb.pixelColor(24, 2).alpha(), 0); // aspect kept: bands above and below

    const QByteArray ico = Encode(Filled(32, 32, Qt::blue), "ICO");
    EXPECT_EQ(list.AddIcon(ico), 2);
    EXPECT_EQ(list.Image(2).toImage().pixelColor(24, 24), QColor(Qt::blue));
    // AddIcon wants icon data: PNG bytes are refused, though AddPicture takes them.
    EXPECT_EQ(list.AddIcon(Encode(Filled(8, 8, Qt::blue), "PNG")), -1);

    // The extension starts at the last dot and includes it. A name without a dot comes back whole.
    EXPECT_EQ(ImageListBuilder::FileTypeExtension(QStringLiteral("报告.final.pdf")), QStringLiteral(".pdf"));
    EXPECT_EQ(ImageListBuilder::FileTypeExtension(QStringLiteral("readme")), QStringLiteral("readme"));
    EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("readme")), 3);
    // The file need not exist to get an icon.
    EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("/tmp/不存在的文件.txt")), 4);
    EXPECT_EQ(list.Image(4).size(), QSize(48, 48));
    EXPECT_EQ(list.Count(), 5);

    // RemoveAll empties the list but leaves it created, so adding works at once and starts again
    // at 0. Destroy also ends the created state.
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.AddPicture(Encode(Filled(10, 10, Qt::red), "BMP")), 0);
    list.Destroy();
    EXPECT_FALSE(list.IsCreated());
    EXPECT_EQ(list.Count(), 0);
}

TEST(ReencodeImage, FormatsAndFailures)
{
    const QByteArray bmp = Encode(Filled(20, 10, QColor(10, 200, 30)), "BMP");
    ASSERT_TRUE(bmp.startsWith("BM"));
    QByteArray out;
    ASSERT_TRUE(ReencodeImage(bmp, ImageJpeg, out));
    ASSERT_GE(out.size(), 2);
    // QByteArray holds char, which may be signed; without the cast 0xFF could compare as -1.
    EXPECT_EQ(quint8(out[0]), 0xFF);
    EXPECT_EQ(quint8(out[1]), 0xD8);
    EXPECT_EQ(QImage::fromData(out).size(), QSize(20, 10));
    // The same array is input and output here and in the next call, so the function must not
    // overwrite its result before it has finished reading the source.
    ASSERT_TRUE(ReencodeImage(out, ImagePng, out));
    EXPECT_TRUE(out.startsWith("\x89PNG"));
    ASSERT_TRUE(ReencodeImage(out, ImageBmp, out));
    EXPECT_TRUE(out.startsWith("BM"));

    // Whatever the reason for a failure, be it empty input, undecodable bytes or an unknown type
    // such as 0 or 6, the output must keep its old content.
    const QByteArray kept("kept");
    const struct {
        QByteArray input;
        int type;
    } failures[] = {{QByteArray(), ImageJpeg}, {QByteArray("\x01\x02garbage"), ImageJpeg}, {bmp, 0}, {bmp, 6}};
    for (const auto &f : failures) {
        QByteArray result = kept;
        EXPECT_FALSE(ReencodeImage(f.input, f.type, result));
        EXPECT_EQ(result, kept);
    }
    // GIF and TIFF only where a writer exists.
    for (auto [type, format] : {std::pair{int(ImageGif), "gif"}, std::pair{int(ImageTiff), "tiff"}}) {
        QByteArray result;
        // The expected result is taken from the writers Qt reports, so the test holds with or
        // without these formats installed.
        EXPECT_EQ(ReencodeImage(bmp, type, result), QImageWriter::supportedImageFormats().contains(format)) << format;
    }
}
