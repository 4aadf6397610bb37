#pragma once
// Painting laid-out pages with QPainter: on the preview, a printer, a PDF
// file or an image.

#include "components/report/layout.h"

#include <QImage>
#include <QString>

#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace report {

// Paints one page with its top-left paper corner at the painter's origin,
// `dotsPerCm` device pixels per centimetre; texts are sized to that scale
// whatever resolution the device reports, so a widget can show a page at
// any zoom.
void PaintPage(QPainter &painter, const LaidOutPage &page, double dotsPerCm);

// The page as an image at `dpi` dots per inch, on white paper.
QImage RenderPageImage(const LaidOutPage &page, double dpi = 96.0);

// Sets the printer's paper to the pages' size in cm (full page, no extra
// margins).
void SetUpPrinter(QPrinter &printer, QSizeF paperCm);

// Paints pages `fromPage` to `toPage` (1-based; 0 for the first or the last)
// on a printer or PDF writer already set up, one page at a time: each page
// is laid out, painted and let go before the next. Every page is found
// first, so page counts are filled in. False when painting could not start.
bool PaintPages(QPagedPaintDevice &device, PageStream &pages, int fromPage = 0, int toPage = 0);

// Writes the pages as a PDF file, page after page; false with a reason.
bool WritePdfFile(PageStream &pages, const QString &fileName, QString *reason = nullptr);

} // namespace report
