#include "components/report/render.h"

#include "components/base/databasefiles.h"

#include "components/ui/wincolor.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <optional>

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
    // The lines and fills of a page run along the axes: filled as thin
    // rectangles without antialiasing they stay crisp on a screen and cost a
    // fraction of stroked lines.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto toDevice = [k](const QRectF &r) {
        return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
    };
    // Lines a quarter point wide, at least one device pixel.
    const double lineWidth = std::max(1.0, 0.25 / 72.0 * 2.54 * k);
    QPen pen(Qt::black);
    pen.setWidthF(lineWidth);
    // A line along an axis is the thin rectangle it covers, at least one
    // device pixel thick wherever it falls.
    const auto fillLine = [&painter](const QRectF &r) {
        QRectF snapped = r;
        if (snapped.height() < 1.0)
            snapped = QRectF(snapped.left(), std::floor(snapped.center().y()), snapped.width(), 1.0);
        if (snapped.width() < 1.0)
            snapped = QRectF(std::floor(snapped.center().x()), snapped.top(), 1.0, snapped.height());
        painter.fillRect(snapped, Qt::black);
    };
    // Point sizes as the page's own scale wants them, whatever resolution
    // the device reports (a widget painted at a zoom, a printer, an image).
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    const double fontScale = deviceDpi > 0 ? k * 2.54 / deviceDpi : 1.0;
    // The font and colour change seldom from one text to the next.
    const FontSpec *font = nullptr;
    std::optional<QFontMetricsF> metrics;
    qint64 color = -2;
    // A font is drawn at a whole number of device pixels: a text is drawn
    // at the nearest whole size and scaled by what that size misses, so it
    // takes the width it was laid out with at any resolution (6 pt at 150
    // dpi would otherwise be drawn 4 % wider, past the end of its box).
    double textScale = 1.0;
    const auto drawScaled = [&painter, &textScale](const QPointF &at, const auto &draw) {
        if (std::fabs(textScale - 1.0) < 1e-4) {
            draw(at, 1.0);
            return;
        }
        const QTransform before = painter.worldTransform();
        painter.setWorldTransform(QTransform(before).translate(at.x(), at.y()).scale(textScale, textScale));
        draw(QPointF(0, 0), textScale);
        painter.setWorldTransform(before);
    };
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Fill:
            painter.fillRect(toDevice(item.rect), ui::FromWinColor(item.color));
            break;
        case PageItem::Kind::Line: {
            const QPointF a(item.rect.left() * k, item.rect.top() * k);
            const QPointF b(item.rect.right() * k, item.rect.bottom() * k);
            if (a.y() == b.y()) {
                fillLine(QRectF(QPointF(std::min(a.x(), b.x()), a.y() - lineWidth / 2.0),
                                QPointF(std::max(a.x(), b.x()), a.y() + lineWidth / 2.0)));
            } else if (a.x() == b.x()) {
                fillLine(QRectF(QPointF(a.x() - lineWidth / 2.0, std::min(a.y(), b.y())),
                                QPointF(a.x() + lineWidth / 2.0, std::max(a.y(), b.y()))));
            } else {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(pen);
                color = -2;
                painter.drawLine(a, b);
                painter.setRenderHint(QPainter::Antialiasing, false);
            }
            break;
        }
        case PageItem::Kind::Frame: {
            const QRectF r = toDevice(item.rect);
            const double half = lineWidth / 2.0;
            fillLine(QRectF(r.left() - half, r.top() - half, r.width() + lineWidth, lineWidth));
            fillLine(QRectF(r.left() - half, r.bottom() - half, r.width() + lineWidth, lineWidth));
            fillLine(QRectF(r.left() - half, r.top() - half, lineWidth, r.height() + lineWidth));
            fillLine(QRectF(r.right() - half, r.top() - half, lineWidth, r.height() + lineWidth));
            break;
        }
        case PageItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            if (!font || !(*font == item.font)) {
                QFont f = ReportFont(item.font);
                textScale = 1.0;
                if (deviceDpi > 0) {
                    const double pixels = f.pointSizeF() * fontScale * deviceDpi / 72.0;
                    const int whole = std::max(1, int(std::lround(pixels)));
                    f.setPixelSize(whole);
                    textScale = pixels / whole;
                } else if (std::fabs(fontScale - 1.0) > 1e-9) {
                    f.setPointSizeF(f.pointSizeF() * fontScale);
                }
                painter.setFont(f);
                metrics.emplace(painter.font(), painter.device());
                font = &item.font;
            }
            if (color != item.color) {
                painter.setPen(ui::FromWinColor(item.color));
                color = item.color;
            }
            const QRectF box = toDevice(item.rect);
            if (item.wrap || item.text.contains(QLatin1Char('\n'))) {
                int flags = int(ToQtAlignment(item.align));
                // Never clipped: a line wider than its box runs over around
                // its alignment point.
                flags |= Qt::TextDontClip;
                if (item.wrap)
                    flags |= Qt::TextWordWrap;
                drawScaled(box.topLeft(), [&](const QPointF &at, double scale) {
                    painter.drawText(QRectF(at, box.size() / scale), flags, item.text);
                });
                break;
            }
            // One line: placed by its width and the font's ascent and
            // descent as the box's alignment asks (never clipped either).
            const double width = item.textWidth >= 0 ? item.textWidth * k
                                                     : metrics->horizontalAdvance(item.text) * textScale;
            const Qt::Alignment align = ToQtAlignment(item.align);
            double x = box.left();
            if (align & Qt::AlignRight)
                x = box.right() - width;
            else if (align & Qt::AlignHCenter)
                x = box.center().x() - width / 2.0;
            const double ascent = metrics->ascent() * textScale;
            const double descent = metrics->descent() * textScale;
            double y = box.top() + ascent;
            if (align & Qt::AlignBottom)
                y = box.bottom() - descent;
            else if (align & Qt::AlignVCenter)
                y = box.top() + (box.height() - ascent - descent) / 2.0 + ascent;
            drawScaled(QPointF(x, y), [&](const QPointF &at, double) { painter.drawText(at, item.text); });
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
    if (const QString refusal = base::DatabaseFileRefusal(fileName); !refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return false;
    }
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
