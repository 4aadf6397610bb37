#pragma once
// Colours as the system stores them: Windows colour values 0x00BBGGRR
// (11337727 = RGB(255,255,172)), in settings files, grids and templates.

#include <QColor>

namespace ui {

inline QColor FromWinColor(qint64 value)
{
    const quint32 v = quint32(value) & 0x00FFFFFFu;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline qint64 ToWinColor(const QColor &color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

} // namespace ui
