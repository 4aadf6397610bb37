#include "components/report/render.h"

#include "components/ui/wincolor.h"

#include <QFile>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

QPageSize PageSizeOf(QSizeF paper)
{
    const double w = std::min(paper.width(), paper.height());
    const double h = std::max(paper.width(), paper.height());
    return QPageSize(QSizeF(w * 10.0, h * 10.0), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

QPageLayout::Orientation OrientationOf(QSizeF paper)
{
    return paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

void PaintPage(QPainter &painter, const LaidOutPage &page, double k)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto toDevice = [k](const QRectF &r) {
        return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
    };
    // Lines a quarter point wide, at least one device pixel.
    const double lineWidth = std::max(1.0, 0.25 / 72.0 * 2.54 * k);
    QPen pen(Qt::black);
    pen.setWidthF(lineWidth);
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Fill:
            painter.fillRect(toDevice(item.rect), ui::FromWinColor(item.color));
            break;
        case PageItem::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(QPointF(item.rect.left() * k, item.rect.top() * k),
                             QPointF(item.rect.right() * k, item.rect.bottom() * k));
            break;
        case PageItem::Kind::Frame:
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toDevice(item.rect));
            break;
        case PageItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            painter.setFont(ReportFont(item.font));
            painter.setPen(ui::FromWinColor(item.color));
            int flags = int(ToQtAlignment(item.align));
            // Never clipped: a line wider than its box runs over around its
            // alignment point.
            flags |= Qt::TextDontClip;
            if (item.wrap)
                flags |= Qt::TextWordWrap;
            painter.drawText(toDevice(item.rect), flags, item.text);
            break;
        }
        }
    }
    painter.restore();
}

QImage RenderPageImage(const LaidOutPage &page, double dpi)
{
    const double k = dpi / 2.54;
    QImage image(int(std::ceil(page.width * k)), int(std::ceil(page.height * k)),
                 QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, k);
    painter.end();
    return image;
}

void SetUpPrinter(QPrinter &printer, QSizeF paperCm)
{
    printer.setFullPage(true);
    printer.setPageSize(PageSizeOf(paperCm));
    printer.setPageOrientation(OrientationOf(paperCm));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PaintPages(QPagedPaintDevice &device, PageStream &pages, int fromPage, int toPage)
{
    pages.FindAllPages();
    const int count = pages.KnownPages();
    const int first = std::clamp(fromPage > 0 ? fromPage : 1, 1, count);
    const int last = std::clamp(toPage > 0 ? toPage : count, first, count);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double k = device.logicalDpiX() / 2.54;
    for (int i = first; i <= last; ++i) {
        if (i > first)
            device.newPage();
        PaintPage(painter, pages.Page(i - 1), k);
    }
    painter.end();
    return true;
}

bool WritePdfFile(PageStream &pages, const QString &fileName, QString *reason)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("vedaruD"));
        writer.setPageSize(PageSizeOf(pages.PageSize()));
        writer.setPageOrientation(OrientationOf(pages.PageSize()));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!PaintPages(writer, pages)) {
            if (reason)
                *reason = QStringLiteral("the PDF could not be started");
            return false;
        }
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace report
