/*
 * Scales pictures, icon files and file-type icons to one common size and stores them in a numbered
 * list. Create has to come first, because it fixes the size and the add functions give -1 without
 * it. The add functions produce a pixmap, mostly through fit, and pass it to add, which assigns
 * the number. Icon and Image read it back by that number.
 */
#include "widgets/imagelist.h"

#include "components/base/databasefiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace {

// A plain document with a folded corner, for file types without an icon.
QPixmap GenericDocumentIcon(int width, int height)
{
    // A side of 0 would give a null pixmap that cannot be painted on, hence at least 1.
    QPixmap icon(qMax(1, width), qMax(1, height));
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The page takes 62% of the width and 80% of the height, centred; in a 32 x 32 icon that is
    // 19.84 x 25.6.
    const qreal w = width * 0.62;
    const qreal h = height * 0.8;
    const QRectF page((width - w) / 2, (height - h) / 2, w, h);
    const qreal fold = w * 0.3;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    p.setPen(QPen(QColor(0x7A, 0x86, 0x94), qMax(1.0, width / 32.0)));
    p.setBrush(QColor(0xFA, 0xFB, 0xFD));
    p.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    p.setBrush(QColor(0xD8, 0xDE, 0xE6));
    p.drawPath(corner);
    p.setPen(QPen(QColor(0xB0, 0xBA, 0xC6), qMax(1.0, height / 40.0)));
    for (int i = 1; i <= 3; ++i) {
        // The space below the fold is divided into fifths and lines are drawn at the first three,
        // leaving the lower part blank.
        const qreal y = page.top() + fold + i * (h - fold) / 5;
        p.drawLine(QPointF(page.left() + w * 0.18, y), QPointF(page.right() - w * 0.18, y));
    }
    return icon;
}

} // namespace

void ImageListBuilder::Create(QListWidget *view, int width, int height)
{
    // A second call is ignored even with another view or size; Destroy has to come before a new
    // Create.
    if (m_created)
        return;
    m_view = view;
    m_width = qMax(1, width);
    m_height = qMax(1, height);
    m_created = true;
    if (view) {
        view->setViewMode(QListView::IconMode);
        view->setIconSize(QSize(m_width, m_height));
        view->setResizeMode(QListView::Adjust);
        view->setMovement(QListView::Static);
    }
}

// Smaller images are enlarged too. A 100 x 50 picture in a 32 x 32 list becomes 32 x 16 and is
// drawn 8 pixels down. Every non-null result has the full list size, so the icons line up.
QPixmap ImageListBuilder::fit(const QImage &image) const
{
    if (image.isNull() || m_width <= 0 || m_height <= 0)
        return QPixmap();
    const QImage scaled = image.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap out(m_width, m_height);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage((m_width - scaled.width()) / 2, (m_height - scaled.height()) / 2, scaled);
    return out;
}

QPixmap ImageListBuilder::MakeThumbnail(const QByteArray &picture) const
{
    if (picture.isEmpty())
        return QPixmap();
    return fit(QImage::fromData(picture));
}

QPixmap ImageListBuilder::FileThumbnail(const QString &path) const
{
    if (!base::DatabaseFileRefusal(path).isEmpty())
        return QPixmap(); // reading it would drop the database's locks
    return fit(QImage(path));
}

// The single place where images enter the list. A null pixmap is refused here, which is how
// unreadable bytes turn into -1 for the callers.
int ImageListBuilder::add(const QPixmap &image)
{
    if (!m_created || image.isNull())
        return -1;
    m_images.push_back(image);
    return int(m_images.size()) - 1;
}

int ImageListBuilder::AddPicture(const QByteArray &picture)
{
    return add(MakeThumbnail(picture));
}

int ImageListBuilder::AddIcon(const QByteArray &iconFile)
{
    if (iconFile.isEmpty())
        return -1;
    QByteArray bytes = iconFile;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is fixed to "ico", so bytes that do not decode as an icon file give a null image
    // and in the end -1.
    QImageReader reader(&buffer, "ico");
    const QImage first = reader.read(); // only the first image of the file
    return add(fit(first));
}

QString ImageListBuilder::FileTypeExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot);
}

int ImageListBuilder::AddFileTypeIcon(const QString &path)
{
    if (!m_created)
        return -1;
    // A name made of the extension alone: "x.pdf" for ".pdf"; a text
    // without a "." names no type and gets the generic icon.
    const QString name = QStringLiteral("x") + FileTypeExtension(path);
    // MatchExtension decides by the name alone and reads no file, so the made-up name is enough.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon;
    if (type.isValid() && !type.isDefault()) {
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    // A theme may deliver a smaller pixmap than requested; fit below brings it to the list's size.
    QPixmap image = icon.isNull() ? QPixmap() : icon.pixmap(QSize(m_width, m_height));
    if (image.isNull())
        image = GenericDocumentIcon(m_width, m_height);
    else
        image = fit(image.toImage());
    return add(image);
}

// Numbering starts at 0 again afterwards, so numbers handed out earlier no longer identify their
// images. The size and the created state stay.
void ImageListBuilder::RemoveAll()
{
    m_images.clear();
}

// Clearing m_created lets Create run again with another view or size.
void ImageListBuilder::Destroy()
{
    RemoveAll();
    m_created = false;
    m_view = nullptr;
}

QIcon ImageListBuilder::Icon(int index) const
{
    const QPixmap image = Image(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

QPixmap ImageListBuilder::Image(int index) const
{
    // Covers the -1 of a failed add: it gives a null pixmap, and Icon turns that into an empty
    // icon.
    return index >= 0 && index < int(m_images.size()) ? m_images[size_t(index)] : QPixmap();
}
