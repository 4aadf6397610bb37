#pragma once
// Image lists of list views: thumbnails of pictures, icons and file-type
// icons, all of one size, shown by a QListWidget in icon mode.
//
// Images are numbered from 0 in the order they were added; the add
// functions return the new image's number, or -1 when nothing could be
// added (bytes that are no picture or no icon).

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <vector>

class QListWidget;

class ImageListBuilder {
public:
    // Makes the list for the view (icon mode, icons of width x height).
    // Does nothing when the list exists.
    void Create(QListWidget *view, int width, int height);
    bool IsCreated() const { return m_created; }
    QSize ImageSize() const { return QSize(m_width, m_height); }

    // A picture reduced to the list's size (aspect kept, centred on a
    // transparent square); a null pixmap for bytes that are no picture.
    QPixmap MakeThumbnail(const QByteArray &picture) const;
    QPixmap FileThumbnail(const QString &path) const;
    int AddPicture(const QByteArray &picture);
    // The first image of an icon file.
    int AddIcon(const QByteArray &iconFile);
    // The icon of the file's type, by its extension (the file need not
    // exist); a generic document icon when the desktop has none.
    int AddFileTypeIcon(const QString &path);
    // The text from the last "." to the end; the whole text without a ".".
    static QString FileTypeExtension(const QString &path);

    void RemoveAll();
    void Destroy();
    int Count() const { return int(m_images.size()); }
    QIcon Icon(int index) const;
    QPixmap Image(int index) const;

private:
    int add(const QPixmap &image);
    QPixmap fit(const QImage &image) const;

    QPointer<QListWidget> m_view;
    int m_width = 0;
    int m_height = 0;
    bool m_created = false;
    std::vector<QPixmap> m_images;
};
