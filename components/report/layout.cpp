#include "components/report/layout.h"

#include "components/ui/numberformat.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Texts are measured at a fixed resolution, so a layout does not depend on
// the screen the program runs on.
constexpr double kMeasureDpi = 600.0;
constexpr double kCellPadX = 0.1;
constexpr double kCellPadY = 0.05;
constexpr double kSmallestFitSize = 6.0;

const QPaintDevice *MeasureDevice()
{
    static QImage *device = [] {
        auto *image = new QImage(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(std::lround(kMeasureDpi / 0.0254));
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

double PixelsToCm(double px) { return px / kMeasureDpi * 2.54; }
double CmToPixels(double cm) { return cm / 2.54 * kMeasureDpi; }

} // namespace

QString DefaultFontFamily()
{
    static const QString family = [] {
        const QString wanted = QStringLiteral("WenQuanYi Micro Hei");
        return QFontDatabase::families().contains(wanted) ? wanted : QString();
    }();
    return family;
}

QFont ReportFont(const FontSpec &spec)
{
    QFont font;
    const QString family = spec.family.isEmpty() ? DefaultFontFamily() : spec.family;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSizeF(spec.size > 0 ? spec.size : 10.0);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    return font;
}

double TextWidth(const QString &text, const FontSpec &font)
{
    QFontMetricsF metrics(ReportFont(font), MeasureDevice());
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return PixelsToCm(widest);
}

double LineHeight(const FontSpec &font)
{
    QFontMetricsF metrics(ReportFont(font), MeasureDevice());
    return PixelsToCm(metrics.height());
}

double WrappedHeight(const QString &text, const FontSpec &font, double width)
{
    QFontMetricsF metrics(ReportFont(font), MeasureDevice());
    const QRectF box(0, 0, std::max(1.0, CmToPixels(width)), 1e7);
    QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, text);
    // A word longer than the width (a long code) is broken anywhere.
    if (used.width() > box.width() + 0.5)
        used = metrics.boundingRect(box, Qt::TextWrapAnywhere, text);
    return PixelsToCm(used.height());
}

Qt::Alignment ToQtAlignment(int code)
{
    Qt::Alignment a;
    if (code & AlignRight)
        a |= Qt::AlignRight;
    else if (code & AlignCenter)
        a |= Qt::AlignHCenter;
    else
        a |= Qt::AlignLeft;
    if (code & AlignBottom)
        a |= Qt::AlignBottom;
    else if (code & AlignMiddle)
        a |= Qt::AlignVCenter;
    else
        a |= Qt::AlignTop;
    return a;
}

QString ResolveMemo(const QString &text, const std::function<QString(const QString &)> &lookup)
{
    static const QRegularExpression reference(QStringLiteral("\\[#(.*?)#\\]"));
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += lookup(m.captured(1));
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

QString FormatValue(const QString &text, const QString &format)
{
    if (format.isEmpty())
        return text;
    return ui::FormatNumber(text, format);
}

std::vector<ColumnModel> EffectiveColumns(const ReportModel &model, const QStringList &fieldNames)
{
    if (!model.grid.columns.empty())
        return model.grid.columns;
    std::vector<ColumnModel> columns;
    for (const QString &name : fieldNames) {
        ColumnModel c;
        c.name = c.title = c.field = name;
        c.width = 2.5;
        columns.push_back(c);
    }
    return columns;
}

std::vector<double> PrintWidths(const ReportModel &model, const std::vector<ColumnModel> &columns)
{
    std::vector<double> widths;
    double total = 0;
    for (const ColumnModel &c : columns) {
        const double w = c.visible ? std::max(0.0, c.width) : 0.0;
        widths.push_back(w);
        total += w;
    }
    const double printable = model.PrintableWidth();
    if (model.grid.printAdaptMethod == 3 && total > printable + 1e-9) {
        const double factor = printable / total;
        for (double &w : widths)
            w *= factor;
    }
    return widths;
}

namespace {

struct Cell {
    QString text;
    FontSpec font;
    bool wrap = false;
    double needed = 0; // height the cell needs, padding included
};

class Layouter {
public:
    Layouter(const ReportModel &model, const QStringList &fieldNames,
             const std::vector<QStringList> &records)
        : m(model), fields(fieldNames), records(records)
    {
        for (int i = 0; i < fields.size(); ++i)
            fieldIndex.insert(fields.at(i).toLower(), i);
        pageW = m.PageWidth();
        pageH = m.PageHeight();
        left = m.page.leftMargin;
        printable = m.PrintableWidth();
        bottomLimit = pageH - m.page.bottomMargin - m.pageFooter.height;
        if (m.detailKind == DetailKind::Grid) {
            columns = EffectiveColumns(m, fields);
            widths = PrintWidths(m, columns);
            for (double w : widths)
                gridWidth += w;
        }
    }

    std::vector<LaidOutPage> run();

private:
    QString value(int record, const QString &field) const;
    QString lookup(int record, const QString &name) const;
    void startPage(bool withTitles);
    void finishPage();
    void placeBand(const BandModel &band, const QString &bandName, double top, int record);
    void placeBox(const BoxModel &box, const QString &bandName, double top, int record);
    void placeTitles();
    Cell cellFor(const ColumnModel &column, double width, int record) const;
    // The font (and whether it wraps) of a column title in a cell of `room`.
    FontSpec titleFont(const QString &title, const QSizeF &room, bool *wrap) const;
    void closeGridSegment();
    void addText(const QRectF &rect, const QString &text, const FontSpec &font, int align,
                 qint64 color, const QString &band, bool wrap, int record = -1, int column = -1);
    void addFill(const QRectF &rect, qint64 color, const QString &band);
    void addLine(QPointF a, QPointF b, const QString &band);

    LaidOutPage &page() { return pages.back(); }

    const ReportModel &m;
    const QStringList &fields;
    const std::vector<QStringList> &records;
    QHash<QString, int> fieldIndex;
    std::vector<ColumnModel> columns;
    std::vector<double> widths;
    double gridWidth = 0;
    double pageW = 0, pageH = 0, left = 0, printable = 0, bottomLimit = 0;
    double y = 0;
    std::vector<LaidOutPage> pages;
    // The grid part of the current page: top, the row boundaries, bottom.
    bool segmentOpen = false;
    double segmentTop = 0;
    std::vector<double> boundaries;
};

QString Layouter::value(int record, const QString &field) const
{
    if (record < 0 || record >= int(records.size()))
        return QString();
    const int i = fieldIndex.value(field.toLower(), -1);
    const QStringList &row = records[size_t(record)];
    return i >= 0 && i < row.size() ? row.at(i) : QString();
}

QString Layouter::lookup(int record, const QString &name) const
{
    if (fieldIndex.contains(name.toLower()))
        return value(record, name);
    for (const ParameterModel &p : m.parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    }
    // Page numbers are known once every page is laid out.
    if (name == QLatin1String("PageNumber") || name == QLatin1String("PageCount"))
        return QStringLiteral("[#") + name + QStringLiteral("#]");
    return QString();
}

void Layouter::addText(const QRectF &rect, const QString &text, const FontSpec &font, int align,
                       qint64 color, const QString &band, bool wrap, int record, int column)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.rect = rect;
    item.text = text;
    item.font = font;
    item.align = align;
    item.color = color;
    item.band = band;
    item.wrap = wrap;
    item.record = record;
    item.column = column;
    page().items.push_back(item);
}

void Layouter::addFill(const QRectF &rect, qint64 color, const QString &band)
{
    if (color == kNoColor)
        return;
    PageItem item;
    item.kind = PageItem::Kind::Fill;
    item.rect = rect;
    item.color = color;
    item.band = band;
    page().items.push_back(item);
}

void Layouter::addLine(QPointF a, QPointF b, const QString &band)
{
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.rect = QRectF(a, b);
    item.band = band;
    page().items.push_back(item);
}

void Layouter::placeBox(const BoxModel &box, const QString &bandName, double top, int record)
{
    const double x = box.centred ? left + (printable - box.width) / 2.0 : left + box.left;
    const QRectF rect(x, top + box.top, box.width, box.height);
    addFill(rect, box.backColor, bandName);
    QString text;
    switch (box.kind) {
    case BoxKind::Static:
        text = box.text;
        break;
    case BoxKind::Field:
        text = value(record, box.field);
        break;
    case BoxKind::Parameter:
        text = lookup(record, box.parameter);
        break;
    case BoxKind::Memo:
        text = ResolveMemo(box.text, [&](const QString &name) { return lookup(record, name); });
        break;
    }
    addText(rect, text, box.font, box.align, box.foreColor, bandName, false, record);
    if (box.border & 1) {
        PageItem frame;
        frame.kind = PageItem::Kind::Frame;
        frame.rect = rect;
        frame.band = bandName;
        page().items.push_back(frame);
    }
}

void Layouter::placeBand(const BandModel &band, const QString &bandName, double top, int record)
{
    for (const BoxModel &box : band.boxes)
        placeBox(box, bandName, top, record);
}

void Layouter::placeTitles()
{
    const GridModel &g = m.grid;
    double x = left;
    segmentOpen = true;
    segmentTop = y;
    boundaries.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].visible)
            continue;
        const QRectF rect(x, y, widths[i], g.titleHeight);
        addFill(rect, columns[i].titleCell.backColor, QStringLiteral("title"));
        const QRectF inside = rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
        bool wrap = false;
        const FontSpec font = titleFont(columns[i].title, inside.size(), &wrap);
        addText(inside, columns[i].title, font, columns[i].titleCell.align, columns[i].titleCell.foreColor,
                QStringLiteral("title"), wrap, -1, int(i));
        x += widths[i];
    }
    y += g.titleHeight;
    boundaries.push_back(y);
}

FontSpec Layouter::titleFont(const QString &title, const QSizeF &room, bool *wrap) const
{
    // A title wider than its column never runs into its neighbours: it
    // takes the lines the title row has room for, and where even those do
    // not hold it, a smaller font (no smaller than the fitting of texts
    // goes).
    FontSpec font = m.grid.font;
    const double width = std::max(0.05, room.width());
    *wrap = false;
    const auto holds = [&](const FontSpec &f, bool *wrapped) {
        if (TextWidth(title, f) <= width)
            return true;
        *wrapped = WrappedHeight(title, f, width) <= room.height() + 1e-9;
        return *wrapped;
    };
    while (!holds(font, wrap) && font.size > kSmallestFitSize)
        font.size = std::max(kSmallestFitSize, font.size - 0.5);
    if (TextWidth(title, font) > width)
        *wrap = true; // at the smallest size: within its width, whatever the height
    return font;
}

Cell Layouter::cellFor(const ColumnModel &column, double width, int record) const
{
    const GridModel &g = m.grid;
    Cell cell;
    cell.text = FormatValue(value(record, column.field), column.contentCell.format);
    cell.font = g.font;
    const double avail = std::max(0.05, width - 2 * kCellPadX);
    double w = TextWidth(cell.text, cell.font);
    if (g.printAdaptFitText && w > avail && cell.font.size > kSmallestFitSize) {
        double size = std::max(kSmallestFitSize,
                               std::floor(cell.font.size * avail / w * 2.0) / 2.0);
        FontSpec smaller = cell.font;
        smaller.size = size;
        while (size > kSmallestFitSize && TextWidth(cell.text, smaller) > avail) {
            size = std::max(kSmallestFitSize, size - 0.5);
            smaller.size = size;
        }
        cell.font = smaller;
        w = TextWidth(cell.text, cell.font);
    }
    if (w > avail && column.contentCell.canGrow) {
        cell.wrap = true;
        cell.needed = WrappedHeight(cell.text, cell.font, avail) + 2 * kCellPadY;
    } else {
        cell.needed = LineHeight(cell.font) + 2 * kCellPadY;
    }
    return cell;
}

void Layouter::closeGridSegment()
{
    if (!segmentOpen)
        return;
    segmentOpen = false;
    const int bits = m.grid.borderStyles;
    const double bottom = boundaries.empty() ? segmentTop : boundaries.back();
    const QString band = QStringLiteral("grid");
    if (bits & BorderFrame) {
        PageItem frame;
        frame.kind = PageItem::Kind::Frame;
        frame.rect = QRectF(left, segmentTop, gridWidth, bottom - segmentTop);
        frame.band = band;
        page().items.push_back(frame);
    }
    if (bits & BorderRowLines) {
        for (size_t i = 0; i + 1 < boundaries.size(); ++i)
            addLine(QPointF(left, boundaries[i]), QPointF(left + gridWidth, boundaries[i]), band);
        if (!(bits & BorderFrame) && !boundaries.empty())
            addLine(QPointF(left, bottom), QPointF(left + gridWidth, bottom), band);
    }
    if (bits & BorderColumnLines) {
        double x = left;
        int shown = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].visible)
                continue;
            if (shown++ > 0)
                addLine(QPointF(x, segmentTop), QPointF(x, bottom), band);
            x += widths[i];
        }
    }
}

void Layouter::startPage(bool withTitles)
{
    LaidOutPage p;
    p.width = pageW;
    p.height = pageH;
    pages.push_back(p);
    y = m.page.topMargin;
    const int headerRecord = records.empty() ? -1 : 0;
    if (m.pageHeader.height > 0 || !m.pageHeader.boxes.empty()) {
        placeBand(m.pageHeader, QStringLiteral("pageHeader"), y, headerRecord);
        y += m.pageHeader.height;
    }
    if (pages.size() == 1 || m.reportHeader.repeatOnPage) {
        placeBand(m.reportHeader, QStringLiteral("reportHeader"), y, headerRecord);
        y += m.reportHeader.height;
    }
    if (withTitles)
        placeTitles();
}

void Layouter::finishPage()
{
    closeGridSegment();
    if (m.pageFooter.height > 0 || !m.pageFooter.boxes.empty()) {
        const double top = pageH - m.page.bottomMargin - m.pageFooter.height;
        placeBand(m.pageFooter, QStringLiteral("pageFooter"), top, records.empty() ? -1 : 0);
    }
}

std::vector<LaidOutPage> Layouter::run()
{
    const bool grid = m.detailKind == DetailKind::Grid;
    startPage(grid);
    if (grid) {
        const bool repeatTitles = m.grid.titleRepeat == 2;
        int rowsOnPage = 0;
        for (int r = 0; r < int(records.size()); ++r) {
            std::vector<Cell> cells(columns.size());
            double grow = 0, neededMost = 0;
            bool allShrink = true, anyShown = false;
            for (size_t i = 0; i < columns.size(); ++i) {
                if (!columns[i].visible)
                    continue;
                anyShown = true;
                cells[i] = cellFor(columns[i], widths[i], r);
                neededMost = std::max(neededMost, cells[i].needed);
                if (columns[i].contentCell.canGrow)
                    grow = std::max(grow, cells[i].needed);
                if (!columns[i].contentCell.canShrink)
                    allShrink = false;
            }
            double h = m.grid.rowHeight;
            if (grow > h)
                h = grow;
            else if (anyShown && allShrink && neededMost < h)
                h = neededMost;
            if (y + h > bottomLimit + 1e-9 && rowsOnPage > 0) {
                finishPage();
                startPage(repeatTitles);
                if (!repeatTitles) {
                    segmentOpen = true;
                    segmentTop = y;
                    boundaries.clear();
                }
                rowsOnPage = 0;
            }
            double x = left;
            for (size_t i = 0; i < columns.size(); ++i) {
                if (!columns[i].visible)
                    continue;
                const QRectF rect(x, y, widths[i], h);
                addFill(rect, columns[i].contentCell.backColor, QStringLiteral("detail"));
                addText(rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY), cells[i].text,
                        cells[i].font, columns[i].contentCell.align,
                        columns[i].contentCell.foreColor, QStringLiteral("detail"), cells[i].wrap,
                        r, int(i));
                x += widths[i];
            }
            y += h;
            boundaries.push_back(y);
            ++rowsOnPage;
        }
        closeGridSegment();
    } else {
        const FormModel &form = m.form;
        int onPage = 0;
        for (int r = 0; r < int(records.size()); ++r) {
            if (onPage > 0 && y + form.height > bottomLimit + 1e-9) {
                finishPage();
                startPage(false);
                onPage = 0;
            }
            for (const BoxModel &box : form.boxes)
                placeBox(box, QStringLiteral("form"), y, r);
            y += form.height;
            ++onPage;
            if (form.newPageAfter && r + 1 < int(records.size())) {
                finishPage();
                startPage(false);
                onPage = 0;
            }
        }
    }
    if (m.reportFooter.height > 0 || !m.reportFooter.boxes.empty()) {
        if (y + m.reportFooter.height > bottomLimit + 1e-9) {
            finishPage();
            startPage(false);
        }
        placeBand(m.reportFooter, QStringLiteral("reportFooter"), y, records.empty() ? -1 : 0);
        y += m.reportFooter.height;
    }
    finishPage();

    const QString count = QString::number(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString number = QString::number(p + 1);
        for (PageItem &item : pages[p].items) {
            if (item.kind != PageItem::Kind::Text || !item.text.contains(QLatin1String("[#")))
                continue;
            item.text.replace(QLatin1String(kPageNumberRef), number);
            item.text.replace(QLatin1String(kPageCountRef), count);
        }
    }
    return std::move(pages);
}

} // namespace

std::vector<LaidOutPage> LayoutReport(const ReportModel &model, const QStringList &fieldNames,
                                      const std::vector<QStringList> &records)
{
    return Layouter(model, fieldNames, records).run();
}

} // namespace report
