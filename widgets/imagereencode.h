#pragma once
// Converting a picture held in memory to another file format.

#include <QByteArray>

// Picture types of ReencodeImage.
enum ImageType {
    ImageBmp = 1,
    ImageJpeg = 2,
    ImageGif = 3,
    ImageTiff = 4,
    ImagePng = 5,
};

// Decodes `input` and writes it in the format of `type` into `output`.
// False (and `output` unchanged) for empty or undecodable bytes, a type
// outside 1..5, or a format this system has no writer for (GIF and TIFF
// usually).
bool ReencodeImage(const QByteArray &input, int type, QByteArray &output);
