#pragma once
// Painting laid-out pages with QPainter: on the preview, a printer, a PDF
// file or an image.

#include "components/report/layout.h"

#include <QImage>
#include <QString>

#include <vector>

class QPainter;
class QPrinter;

namespace report {

// Paints one page with its top-left paper corner at the painter's origin,
// `dotsPerCm` device pixels per centimetre. Fonts take their point sizes
// from the device's resolution.
void PaintPage(QPainter &painter, const LaidOutPage &page, double dotsPerCm);

// The page as an image at `dpi` dots per inch, on white paper.
QImage RenderPageImage(const LaidOutPage &page, double dpi = 96.0);

// Sets the printer's paper to the pages' size (full page, no extra margins).
void SetUpPrinter(QPrinter &printer, const std::vector<LaidOutPage> &pages);
// Prints every page on a printer already begun or set up.
void PrintPages(QPrinter &printer, const std::vector<LaidOutPage> &pages);

// Writes the pages as a PDF file; false with a reason.
bool WritePdfFile(const std::vector<LaidOutPage> &pages, const QString &fileName,
                  QString *reason = nullptr);

} // namespace report
