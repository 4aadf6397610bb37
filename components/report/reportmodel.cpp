/*
 * Works out page and box geometry in centimetres: page size by orientation, pixel conversion, and
 * text boxes added to a band. The text helpers build on AddTextBox, whose returned reference holds
 * only until the band gets its next box.
 */
#include "components/report/reportmodel.h"

#include <algorithm>

namespace report {

double ReportModel::PageWidth() const
{
    // With paper of 21 by 29.7, orientation 2 gives a width of 29.7 and other values 21, whichever
    // way round the sides are stored.
    return page.orientation == 2 ? std::max(page.paperWidth, page.paperHeight)
                                 : std::min(page.paperWidth, page.paperHeight);
}

double ReportModel::PageHeight() const
{
    return page.orientation == 2 ? std::min(page.paperWidth, page.paperHeight)
                                 : std::max(page.paperWidth, page.paperHeight);
}

double ReportModel::PrintableWidth() const
{
    // Wide margins could leave nothing or less, so at least 0.5 is returned.
    return std::max(0.5, PageWidth() - page.leftMargin - page.rightMargin);
}

double PixelsToUnit(double pixels) { return pixels * 2.54 / 96.0; }

double UnitToPixels(double units) { return units * 96.0 / 2.54; }

BoxModel &BandModel::AddTextBox(const QString &text, double left, double top, double width,
                                double height, double fontSize, bool bold, int align)
{
    BoxModel box;
    box.kind = BoxKind::Static;
    box.text = text;
    box.left = left;
    box.top = top;
    box.width = width;
    box.height = height;
    box.font.size = fontSize;
    box.font.bold = bold;
    box.align = align;
    boxes.push_back(box);
    return boxes.back();
}

BoxModel &BandModel::AddCentredTextBox(const QString &text, double top, double width,
                                       double height, double fontSize, bool bold, int align)
{
    BoxModel &box = AddTextBox(text, 0, top, width, height, fontSize, bold, align);
    box.centred = true;
    return box;
}

// The line starts below the lowest box, or at 0 in an empty band. At 12 points it is 12 / 72 *
// 2.54 * 1.5 = 0.635 high.
BoxModel &BandModel::AddTextLine(const QString &text, double width, double fontSize, bool bold)
{
    double bottom = 0;
    for (const BoxModel &b : boxes)
        bottom = std::max(bottom, b.top + b.height);
    // A line's height: the font's size in centimetres with half again for
    // the spacing.
    const double lineHeight = fontSize / 72.0 * 2.54 * 1.5;
    BoxModel &box = AddTextBox(text, 0, bottom, width, lineHeight, fontSize, bold,
                               AlignLeft | AlignMiddle);
    // The band grows to hold the line but never shrinks.
    height = std::max(height, bottom + lineHeight);
    return box;
}

} // namespace report
