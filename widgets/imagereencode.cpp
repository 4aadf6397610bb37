/*
 * Turns a picture held as file bytes into the bytes of another format, decoding through QImage and
 * encoding through QImageWriter without touching the disk.
 */
#include "widgets/imagereencode.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

bool ReencodeImage(const QByteArray &input, int type, QByteArray &output)
{
    QByteArray format;
    switch (type) {
    case ImageBmp: format = "bmp"; break;
    case ImageJpeg: format = "jpeg"; break;
    case ImageGif: format = "gif"; break;
    case ImageTiff: format = "tiff"; break;
    case ImagePng: format = "png"; break;
    default: return false;
    }
    // The writer is looked up before the input is decoded, so an unavailable format costs no
    // decoding.
    if (input.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QImage image = QImage::fromData(input);
    if (image.isNull())
        return false;
    if (type == ImageJpeg && image.hasAlphaChannel()) {
        // JPEG has no transparency: lay the picture on white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    // Encoding into a local array keeps `output` as it was when a write fails part way.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&buffer, format);
    if (!writer.write(image) || bytes.isEmpty())
        return false;
    output = bytes;
    return true;
}
