#include "components/report/layout.h"

#include "components/ui/numberformat.h"

#include <QFontDatabase>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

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

// The measuring rules, over the metrics of a font on the measuring device.
// The widest line of the text, in cm.
double WidestLineCm(const QFontMetricsF &metrics, const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return PixelsToCm(metrics.horizontalAdvance(text));
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return PixelsToCm(widest);
}

double LineHeightCm(const QFontMetricsF &metrics) { return PixelsToCm(metrics.height()); }

// The height in cm of the text wrapped into `width` cm.
double WrappedHeightCm(const QFontMetricsF &metrics, const QString &text, double width)
{
    const QRectF box(0, 0, std::max(1.0, CmToPixels(width)), 1e7);
    QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, text);
    // A word longer than the width (a long code) is broken anywhere.
    if (used.width() > box.width() + 0.5)
        used = metrics.boundingRect(box, Qt::TextWrapAnywhere, text);
    return PixelsToCm(used.height());
}

// A line of a text broken to a width: where it starts in the text, how many
// characters it takes (its line break included) and its width in cm without
// the spaces it ends with.
struct TextLine {
    int start = 0;
    int length = 0;
    double width = 0;
};

// Breaks `text` into lines no wider than `width` cm: at spaces and wherever
// the script allows (between Chinese characters), a run wider than the width
// anywhere, and at every line break of the text.
std::vector<TextLine> BreakLines(const QFont &font, const QString &text, double width)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator); // one character for one: places stay
    QTextLayout layout(laid, font, MeasureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<TextLine> lines;
    const double widthPx = std::max(1.0, CmToPixels(width));
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthPx);
        lines.push_back({line.textStart(), line.textLength(), PixelsToCm(line.naturalTextWidth())});
    }
    layout.endLayout();
    return lines;
}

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
    return WidestLineCm(QFontMetricsF(ReportFont(font), MeasureDevice()), text);
}

double LineHeight(const FontSpec &font)
{
    return LineHeightCm(QFontMetricsF(ReportFont(font), MeasureDevice()));
}

double WrappedHeight(const QString &text, const FontSpec &font, double width)
{
    return WrappedHeightCm(QFontMetricsF(ReportFont(font), MeasureDevice()), text, width);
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

// The fonts of a report are measured again and again while it is laid
// out: one metrics object per font, and the widths of texts seen before
// (codes, units, names repeat down a list).
class TextMeasurer {
public:
    double width(const QString &text, const FontSpec &font)
    {
        Entry &e = entry(font);
        const auto known = e.widths.constFind(text);
        if (known != e.widths.constEnd())
            return *known;
        if (e.widths.size() >= kKeptWidths)
            e.widths.clear();
        const double cm = WidestLineCm(e.metrics, text);
        e.widths.insert(text, cm);
        return cm;
    }

    double lineHeight(const FontSpec &font) { return entry(font).lineHeight; }

    double wrappedHeight(const QString &text, const FontSpec &font, double width)
    {
        return WrappedHeightCm(entry(font).metrics, text, width);
    }

    std::vector<TextLine> lines(const QString &text, const FontSpec &font, double width)
    {
        return BreakLines(entry(font).font, text, width);
    }

private:
    static constexpr qsizetype kKeptWidths = 50000;
    struct Entry {
        explicit Entry(const FontSpec &spec)
            : spec(spec), font(ReportFont(spec)), metrics(font, MeasureDevice()),
              lineHeight(LineHeightCm(metrics))
        {
        }
        FontSpec spec;
        QFont font;
        QFontMetricsF metrics;
        double lineHeight;
        QHash<QString, double> widths;
    };

    Entry &entry(const FontSpec &font)
    {
        if (m_last && m_last->spec == font)
            return *m_last;
        for (const std::unique_ptr<Entry> &e : m_entries) {
            if (e->spec == font)
                return *(m_last = e.get());
        }
        m_entries.push_back(std::make_unique<Entry>(font));
        return *(m_last = m_entries.back().get());
    }

    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry *m_last = nullptr;
};

// A grid cell of the row being laid out.
struct RowCell {
    QString text;
    FontSpec font;
    bool wrap = false;
    double needed = 0; // height the cell needs, padding included
    double width = -1; // the text's width on one line, when measured
};

// Lays out one page at a time. A page is known by its index and the record
// it starts with; it ends where the next record no longer fits (the next
// page starts there), after a form record that asks for a new page, or
// before a report footer that does not fit (the next page holds the footer
// alone). Without a page to fill, only the page's end is found: bands are
// not placed and only the cells that decide a row's height are measured.
class PageLayouter {
public:
    PageLayouter(const ReportModel &model, const QStringList &fieldNames,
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
            bool allShrink = true;
            for (const ColumnModel &c : columns) {
                if (!c.visible)
                    continue;
                anyShown = true;
                if (!c.contentCell.canShrink)
                    allShrink = false;
            }
            shrinkRows = anyShown && allShrink;
            // A row is as high as the grid says unless a growing cell needs
            // more, or (all cells shrinking) the cells need less.
            for (const ColumnModel &c : columns)
                decidesHeight.push_back(c.visible && (c.contentCell.canGrow || shrinkRows));
        }
    }

    // Lays out page `index`, which starts with record `first`; the items go
    // into `page` when given. Returns the first record of the next page, or
    // -1 when this page is the last.
    int layPage(int index, int first, LaidOutPage *page);

private:
    QString value(int record, const QString &field) const;
    QString lookup(int record, const QString &name) const;
    void startPage(int index, bool withTitles);
    void finishPage();
    void placeBand(const BandModel &band, const QString &bandName, double top, int record);
    void placeBox(const BoxModel &box, int index, const QString &bandName, double top, int record);
    void placeFittedText(const BoxModel &box, const QRectF &rect, const QString &text,
                         const QString &bandName, int record);
    void placeTitles();
    RowCell cellFor(const ColumnModel &column, double width, int record);
    double rowHeight(int record, bool allCells);
    // The font (and whether it wraps) of a column title in a cell of `room`.
    FontSpec titleFont(const QString &title, const QSizeF &room, bool *wrap);
    void closeGridSegment();
    void addText(const QRectF &rect, const QString &text, const FontSpec &font, int align,
                 qint64 color, const QString &band, bool wrap, int record = -1, int column = -1,
                 double textWidth = -1);
    void addFill(const QRectF &rect, qint64 color, const QString &band);
    void addLine(QPointF a, QPointF b, const QString &band);
    bool hasBand(const BandModel &band) const { return band.height > 0 || !band.boxes.empty(); }

    const ReportModel &m;
    const QStringList &fields;
    const std::vector<QStringList> &records;
    QHash<QString, int> fieldIndex;
    std::vector<ColumnModel> columns;
    std::vector<double> widths;
    std::vector<bool> decidesHeight;
    bool anyShown = false;
    bool shrinkRows = false;
    double gridWidth = 0;
    double pageW = 0, pageH = 0, left = 0, printable = 0, bottomLimit = 0;
    double y = 0;
    LaidOutPage *out = nullptr; // the page being filled; null while only measuring
    int placingBox = -1;        // the box being placed, by its index in its band or form
    TextMeasurer measure;
    std::vector<RowCell> cells; // the cells of the current row
    // The grid part of the current page: top, the row boundaries, bottom.
    bool segmentOpen = false;
    double segmentTop = 0;
    std::vector<double> boundaries;
};

QString PageLayouter::value(int record, const QString &field) const
{
    if (record < 0 || record >= int(records.size()))
        return QString();
    const int i = fieldIndex.value(field.toLower(), -1);
    const QStringList &row = records[size_t(record)];
    return i >= 0 && i < row.size() ? row.at(i) : QString();
}

QString PageLayouter::lookup(int record, const QString &name) const
{
    if (fieldIndex.contains(name.toLower()))
        return value(record, name);
    for (const ParameterModel &p : m.parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    }
    // Page numbers are filled in once the page is laid out.
    if (name == QLatin1String("PageNumber") || name == QLatin1String("PageCount"))
        return QStringLiteral("[#") + name + QStringLiteral("#]");
    return QString();
}

void PageLayouter::addText(const QRectF &rect, const QString &text, const FontSpec &font, int align,
                           qint64 color, const QString &band, bool wrap, int record, int column,
                           double textWidth)
{
    if (!out)
        return;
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
    item.box = placingBox;
    item.textWidth = wrap ? -1 : textWidth;
    out->items.push_back(std::move(item));
}

void PageLayouter::addFill(const QRectF &rect, qint64 color, const QString &band)
{
    if (!out || color == kNoColor)
        return;
    PageItem item;
    item.kind = PageItem::Kind::Fill;
    item.rect = rect;
    item.color = color;
    item.band = band;
    item.box = placingBox;
    out->items.push_back(std::move(item));
}

void PageLayouter::addLine(QPointF a, QPointF b, const QString &band)
{
    if (!out)
        return;
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.rect = QRectF(a, b);
    item.band = band;
    out->items.push_back(std::move(item));
}

void PageLayouter::placeBox(const BoxModel &box, int index, const QString &bandName, double top,
                            int record)
{
    placingBox = index;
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
    if (box.fitText && box.kind != BoxKind::Static)
        placeFittedText(box, rect, text, bandName, record);
    else
        addText(rect, text, box.font, box.align, box.foreColor, bandName, false, record);
    if (box.border & 1) {
        PageItem frame;
        frame.kind = PageItem::Kind::Frame;
        frame.rect = rect;
        frame.band = bandName;
        frame.box = index;
        out->items.push_back(std::move(frame));
    }
    placingBox = -1;
}

void PageLayouter::placeFittedText(const BoxModel &box, const QRectF &rect, const QString &value,
                                   const QString &bandName, int record)
{
    // A framed box keeps its text off the frame, as a grid cell does.
    const QRectF inside =
        box.border & 1 ? rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY) : rect;
    const double room = std::max(0.05, inside.width());
    // The page references stand as one character each until the page is
    // numbered, so that no line break falls inside one.
    const QChar numberMark(0xE000), countMark(0xE001);
    QString text = value;
    text.replace(QLatin1String(kPageNumberRef), QString(numberMark));
    text.replace(QLatin1String(kPageCountRef), QString(countMark));

    // Wrapped at the box's font first, then smaller until the lines fit.
    FontSpec font = box.font;
    std::vector<TextLine> lines;
    double lineHeight = 0;
    for (;;) {
        lineHeight = measure.lineHeight(font);
        if (!text.contains(QLatin1Char('\n')) && measure.width(text, font) <= room)
            lines = {TextLine{0, int(text.size()), measure.width(text, font)}};
        else
            lines = measure.lines(text, font, room);
        if (double(lines.size()) * lineHeight <= inside.height() + 1e-9 || font.size <= kSmallestFitSize)
            break;
        font.size = std::max(kSmallestFitSize, font.size - 0.5);
    }
    const auto lineText = [&text](int start, int length) {
        QString part = text.mid(start, length);
        part.remove(QLatin1Char('\n'));
        part.remove(QLatin1Char('\r'));
        return part;
    };
    std::vector<std::pair<QString, double>> shown; // text and width of each line shown
    const size_t fitting = std::max<size_t>(1, size_t(std::floor((inside.height() + 1e-9) / lineHeight)));
    const size_t kept = std::min(lines.size(), fitting);
    for (size_t i = 0; i < kept; ++i)
        shown.emplace_back(lineText(lines[i].start, lines[i].length), lines[i].width);
    if (kept < lines.size()) {
        // Not even the smallest size holds it: the last line shown takes as
        // much of the rest as fits before "…".
        const QString ellipsis(QChar(0x2026));
        const int from = lines[kept - 1].start;
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), from);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QString rest = lineText(from, int(lineEnd - from));
        // The longest start of the rest that fits with the "…".
        qsizetype fits = 0, over = rest.size() + 1;
        while (over - fits > 1) {
            const qsizetype mid = (fits + over) / 2;
            if (measure.width(rest.left(mid) + ellipsis, font) <= room)
                fits = mid;
            else
                over = mid;
        }
        if (fits > 0 && fits < rest.size() && rest.at(fits - 1).isHighSurrogate())
            --fits;
        const QString last = rest.left(fits) + ellipsis;
        shown.back() = {last, measure.width(last, font)};
    }
    for (auto &[line, width] : shown) {
        line.replace(numberMark, QLatin1String(kPageNumberRef));
        line.replace(countMark, QLatin1String(kPageCountRef));
    }

    if (shown.size() == 1) {
        addText(inside, shown.front().first, font, box.align, box.foreColor, bandName, false, record,
                -1, shown.front().second);
        return;
    }
    const double block = double(shown.size()) * lineHeight;
    double y = inside.top();
    if (box.align & AlignBottom)
        y = inside.bottom() - block;
    else if (box.align & AlignMiddle)
        y = inside.top() + (inside.height() - block) / 2.0;
    const int across = box.align & (AlignLeft | AlignCenter | AlignRight);
    for (const auto &[line, width] : shown) {
        addText(QRectF(inside.left(), y, inside.width(), lineHeight), line, font, across | AlignTop,
                box.foreColor, bandName, false, record, -1, width);
        y += lineHeight;
    }
}

void PageLayouter::placeBand(const BandModel &band, const QString &bandName, double top, int record)
{
    if (!out)
        return;
    for (size_t i = 0; i < band.boxes.size(); ++i)
        placeBox(band.boxes[i], int(i), bandName, top, record);
}

void PageLayouter::placeTitles()
{
    const GridModel &g = m.grid;
    segmentOpen = true;
    segmentTop = y;
    boundaries.clear();
    if (out) {
        double x = left;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].visible)
                continue;
            const QRectF rect(x, y, widths[i], g.titleHeight);
            addFill(rect, columns[i].titleCell.backColor, QStringLiteral("title"));
            const QRectF inside = rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
            bool wrap = false;
            const FontSpec font = titleFont(columns[i].title, inside.size(), &wrap);
            addText(inside, columns[i].title, font, columns[i].titleCell.align, columns[i].titleCell.foreColor,
                    QStringLiteral("title"), wrap, -1, int(i), measure.width(columns[i].title, font));
            x += widths[i];
        }
    }
    y += g.titleHeight;
    boundaries.push_back(y);
}

FontSpec PageLayouter::titleFont(const QString &title, const QSizeF &room, bool *wrap)
{
    // A title wider than its column never runs into its neighbours: it
    // takes the lines the title row has room for, and where even those do
    // not hold it, a smaller font (no smaller than the fitting of texts
    // goes).
    FontSpec font = m.grid.font;
    const double width = std::max(0.05, room.width());
    *wrap = false;
    const auto holds = [&](const FontSpec &f, bool *wrapped) {
        if (measure.width(title, f) <= width)
            return true;
        *wrapped = measure.wrappedHeight(title, f, width) <= room.height() + 1e-9;
        return *wrapped;
    };
    while (!holds(font, wrap) && font.size > kSmallestFitSize)
        font.size = std::max(kSmallestFitSize, font.size - 0.5);
    if (measure.width(title, font) > width)
        *wrap = true; // at the smallest size: within its width, whatever the height
    return font;
}

RowCell PageLayouter::cellFor(const ColumnModel &column, double width, int record)
{
    const GridModel &g = m.grid;
    RowCell cell;
    cell.text = FormatValue(value(record, column.field), column.contentCell.format);
    cell.font = g.font;
    const bool fit = g.printAdaptFitText && cell.font.size > kSmallestFitSize;
    if (!fit && !column.contentCell.canGrow) {
        // Neither fitted nor grown: the width does not decide the height;
        // a page laid out to be painted carries it for the alignment.
        cell.needed = measure.lineHeight(cell.font) + 2 * kCellPadY;
        if (out)
            cell.width = measure.width(cell.text, cell.font);
        return cell;
    }
    const double avail = std::max(0.05, width - 2 * kCellPadX);
    double w = measure.width(cell.text, cell.font);
    if (fit && w > avail) {
        double size = std::max(kSmallestFitSize,
                               std::floor(cell.font.size * avail / w * 2.0) / 2.0);
        FontSpec smaller = cell.font;
        smaller.size = size;
        while (size > kSmallestFitSize && measure.width(cell.text, smaller) > avail) {
            size = std::max(kSmallestFitSize, size - 0.5);
            smaller.size = size;
        }
        cell.font = smaller;
        w = measure.width(cell.text, cell.font);
    }
    if (w > avail && column.contentCell.canGrow) {
        cell.wrap = true;
        cell.needed = measure.wrappedHeight(cell.text, cell.font, avail) + 2 * kCellPadY;
    } else {
        cell.needed = measure.lineHeight(cell.font) + 2 * kCellPadY;
        cell.width = w;
    }
    return cell;
}

double PageLayouter::rowHeight(int record, bool allCells)
{
    cells.assign(columns.size(), RowCell());
    double grow = 0, neededMost = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].visible || !(allCells || decidesHeight[i]))
            continue;
        cells[i] = cellFor(columns[i], widths[i], record);
        neededMost = std::max(neededMost, cells[i].needed);
        if (columns[i].contentCell.canGrow)
            grow = std::max(grow, cells[i].needed);
    }
    double h = m.grid.rowHeight;
    if (grow > h)
        h = grow;
    else if (shrinkRows && neededMost < h)
        h = neededMost;
    return h;
}

void PageLayouter::closeGridSegment()
{
    if (!segmentOpen)
        return;
    segmentOpen = false;
    if (!out)
        return;
    const int bits = m.grid.borderStyles;
    const double bottom = boundaries.empty() ? segmentTop : boundaries.back();
    const QString band = QStringLiteral("grid");
    if (bits & BorderFrame) {
        PageItem frame;
        frame.kind = PageItem::Kind::Frame;
        frame.rect = QRectF(left, segmentTop, gridWidth, bottom - segmentTop);
        frame.band = band;
        out->items.push_back(std::move(frame));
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

void PageLayouter::startPage(int index, bool withTitles)
{
    y = m.page.topMargin;
    segmentOpen = false;
    boundaries.clear();
    const int headerRecord = records.empty() ? -1 : 0;
    if (hasBand(m.pageHeader)) {
        placeBand(m.pageHeader, QStringLiteral("pageHeader"), y, headerRecord);
        y += m.pageHeader.height;
    }
    if (index == 0 || m.reportHeader.repeatOnPage) {
        placeBand(m.reportHeader, QStringLiteral("reportHeader"), y, headerRecord);
        y += m.reportHeader.height;
    }
    if (withTitles)
        placeTitles();
}

void PageLayouter::finishPage()
{
    closeGridSegment();
    if (hasBand(m.pageFooter)) {
        const double top = pageH - m.page.bottomMargin - m.pageFooter.height;
        placeBand(m.pageFooter, QStringLiteral("pageFooter"), top, records.empty() ? -1 : 0);
    }
}

int PageLayouter::layPage(int index, int first, LaidOutPage *page)
{
    out = page;
    if (out) {
        out->width = pageW;
        out->height = pageH;
        out->items.clear();
    }
    const int n = int(records.size());
    const bool grid = m.detailKind == DetailKind::Grid;
    // After the last record only a report footer that did not fit is left.
    const bool footerOnly = index > 0 && first >= n;
    const bool repeatTitles = m.grid.titleRepeat == 2;
    startPage(index, grid && !footerOnly && (index == 0 || repeatTitles));
    if (grid && !footerOnly && index > 0 && !repeatTitles) {
        segmentOpen = true;
        segmentTop = y;
    }
    if (!footerOnly && grid) {
        int rowsOnPage = 0;
        for (int r = first; r < n; ++r) {
            const double h = rowHeight(r, out != nullptr);
            if (y + h > bottomLimit + 1e-9 && rowsOnPage > 0) {
                finishPage();
                return r;
            }
            if (out) {
                double x = left;
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (!columns[i].visible)
                        continue;
                    const QRectF rect(x, y, widths[i], h);
                    addFill(rect, columns[i].contentCell.backColor, QStringLiteral("detail"));
                    addText(rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY),
                            cells[i].text, cells[i].font, columns[i].contentCell.align,
                            columns[i].contentCell.foreColor, QStringLiteral("detail"),
                            cells[i].wrap, r, int(i), cells[i].width);
                    x += widths[i];
                }
            }
            y += h;
            boundaries.push_back(y);
            ++rowsOnPage;
        }
        closeGridSegment();
    } else if (!footerOnly) {
        const FormModel &form = m.form;
        int onPage = 0;
        for (int r = first; r < n; ++r) {
            if (onPage > 0 && y + form.height > bottomLimit + 1e-9) {
                finishPage();
                return r;
            }
            if (out) {
                for (size_t i = 0; i < form.boxes.size(); ++i)
                    placeBox(form.boxes[i], int(i), QStringLiteral("form"), y, r);
            }
            y += form.height;
            ++onPage;
            if (form.newPageAfter && r + 1 < n) {
                finishPage();
                return r + 1;
            }
        }
    }
    if (hasBand(m.reportFooter)) {
        if (!footerOnly && y + m.reportFooter.height > bottomLimit + 1e-9) {
            finishPage();
            return n;
        }
        placeBand(m.reportFooter, QStringLiteral("reportFooter"), y, records.empty() ? -1 : 0);
        y += m.reportFooter.height;
    }
    finishPage();
    return -1;
}

namespace {

// Fills in the page number and, when given, the page count.
void NumberPage(LaidOutPage &page, int index, const QString &count)
{
    const QString number = QString::number(index + 1);
    for (PageItem &item : page.items) {
        if (item.kind != PageItem::Kind::Text || !item.text.contains(QLatin1String("[#")))
            continue;
        item.text.replace(QLatin1String(kPageNumberRef), number);
        if (!count.isNull())
            item.text.replace(QLatin1String(kPageCountRef), count);
    }
}

} // namespace

struct PageStream::Private {
    Private(const ReportModel &model, const QStringList &fieldNames,
            std::shared_ptr<const std::vector<QStringList>> rows)
        : model(model), fields(fieldNames), keptRecords(std::move(rows)), records(*keptRecords),
          layouter(this->model, fields, records)
    {
    }
    // Lays out page `index`; learns where the next page starts when that
    // was not known yet.
    LaidOutPage layOut(int index)
    {
        LaidOutPage page;
        const int next = layouter.layPage(index, starts[size_t(index)], &page);
        learn(index, next);
        return page;
    }
    void learn(int index, int next)
    {
        if (index != int(starts.size()) - 1 || complete)
            return;
        if (next < 0)
            complete = true;
        else
            starts.push_back(next);
    }

    const ReportModel model;
    const QStringList fields;
    const std::shared_ptr<const std::vector<QStringList>> keptRecords;
    const std::vector<QStringList> &records;
    PageLayouter layouter;
    std::vector<int> starts{0}; // the first record of every page known
    bool complete = false;
};

PageStream::PageStream(const ReportModel &model, const QStringList &fieldNames,
                       std::vector<QStringList> records)
    : PageStream(model, fieldNames, std::make_shared<const std::vector<QStringList>>(std::move(records)))
{
}

PageStream::PageStream(const ReportModel &model, const QStringList &fieldNames,
                       std::shared_ptr<const std::vector<QStringList>> records)
    : d(std::make_unique<Private>(model, fieldNames, std::move(records)))
{
}

PageStream::~PageStream() = default;

int PageStream::KnownPages() const { return int(d->starts.size()); }

bool PageStream::Complete() const { return d->complete; }

int PageStream::RecordCount() const { return int(d->records.size()); }

int PageStream::FirstRecordOf(int index) const
{
    return index >= 0 && index < KnownPages() ? d->starts[size_t(index)] : -1;
}

QSizeF PageStream::PageSize() const { return QSizeF(d->model.PageWidth(), d->model.PageHeight()); }

bool PageStream::FindNextPage()
{
    if (d->complete)
        return false;
    const int index = int(d->starts.size()) - 1;
    d->learn(index, d->layouter.layPage(index, d->starts.back(), nullptr));
    return !d->complete;
}

bool PageStream::FindPages(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!d->complete) {
        FindNextPage();
        if (timer.elapsed() >= milliseconds)
            break;
    }
    return d->complete;
}

void PageStream::FindAllPages()
{
    while (FindNextPage()) {
    }
}

LaidOutPage PageStream::Page(int index)
{
    if (index < 0 || index >= KnownPages())
        return LaidOutPage();
    LaidOutPage page = d->layOut(index);
    NumberPage(page, index, d->complete ? QString::number(KnownPages()) : QString::fromUtf8(kPageCountPending));
    return page;
}

std::vector<LaidOutPage> LayoutReport(const ReportModel &model, const QStringList &fieldNames,
                                      const std::vector<QStringList> &records)
{
    // The records are read only while this call lasts: the stream refers to
    // them (a pointer that owns nothing) instead of copying them.
    PageStream stream(model, fieldNames,
                      std::shared_ptr<const std::vector<QStringList>>(std::shared_ptr<void>(), &records));
    std::vector<LaidOutPage> pages;
    // Each page laid out tells where the next one starts.
    for (int i = 0; i < stream.KnownPages(); ++i)
        pages.push_back(stream.d->layOut(i));
    const QString count = QString::number(pages.size());
    for (size_t p = 0; p < pages.size(); ++p)
        NumberPage(pages[p], int(p), count);
    return pages;
}

} // namespace report
