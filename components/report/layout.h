#pragma once
// Page layout: a run's records laid out on pages as lists of positioned
// items (texts, lines, filled rectangles), in centimetres from the paper's
// top-left corner. Painting (render.h) only draws these items, so the
// preview, the printer and the PDF show the same pages, and tests read them.

#include "components/report/reportmodel.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace report {

struct PageItem {
    enum class Kind { Text, Line, Fill, Frame };
    Kind kind = Kind::Text;
    // Text, Fill, Frame: the rectangle. Line: from topLeft() to bottomRight().
    QRectF rect;
    QString text;
    FontSpec font; // the size drawn (fitting may have made it smaller)
    int align = AlignLeft;
    bool wrap = false;
    qint64 color = 0; // text or line colour; Fill: the fill colour
    QString band;     // "pageHeader", "reportHeader", "title", "detail", "form", "reportFooter", "pageFooter"
    int record = -1;  // detail items: the record
    int column = -1;  // grid cells: the column's index in the grid model
    int box = -1;     // what a box drew: the box's index in its band or form
    double textWidth = -1; // Text on one line: its width in cm when measured (-1: not)
};

struct LaidOutPage {
    double width = 21.0;
    double height = 29.7;
    std::vector<PageItem> items;
};

// Lays the whole report out. `fieldNames` name the values of each record,
// in order.
std::vector<LaidOutPage> LayoutReport(const ReportModel &model, const QStringList &fieldNames,
                                      const std::vector<QStringList> &records);

// A report laid out a page at a time, over its own copy of the model and
// the records (the records' texts are shared with the report, not copied).
// Where each page starts is found page after page, measuring only what
// decides the height of a row; any page found can then be laid out alone.
// So a preview shows its first page at once and finds the others while the
// user reads, and a printer or a PDF file takes the pages one after the
// other without holding them all.
class PageStream {
public:
    PageStream(const ReportModel &model, const QStringList &fieldNames,
               std::vector<QStringList> records);
    // Over records shared with their owner, who copies them before a change.
    PageStream(const ReportModel &model, const QStringList &fieldNames,
               std::shared_ptr<const std::vector<QStringList>> records);
    ~PageStream();
    PageStream(const PageStream &) = delete;
    PageStream &operator=(const PageStream &) = delete;

    // Pages whose start is known (at least the first); the page count once
    // Complete().
    int KnownPages() const;
    bool Complete() const;
    int RecordCount() const;
    // The first record page `index` shows (below KnownPages()); the record
    // count on a page that holds only the report footer.
    int FirstRecordOf(int index) const;
    // The paper in cm, as the pages are laid out on it.
    QSizeF PageSize() const;

    // Finds where the next page starts; false once every page is known.
    bool FindNextPage();
    // Finds pages for about `milliseconds`; true once every page is known.
    bool FindPages(int milliseconds);
    void FindAllPages();

    // Page `index` (below KnownPages()) laid out, its page number filled in
    // and its page count too, or kPageCountPending while not every page is
    // known. Empty outside the known pages.
    LaidOutPage Page(int index);

private:
    friend std::vector<LaidOutPage> LayoutReport(const ReportModel &, const QStringList &,
                                                 const std::vector<QStringList> &);
    struct Private;
    std::unique_ptr<Private> d;
};

// The grid's columns; a grid without columns shows one column per field.
std::vector<ColumnModel> EffectiveColumns(const ReportModel &model, const QStringList &fieldNames);
// The widths the visible columns print with: PrintAdaptMethod 3 shrinks
// columns wider together than the printable width in proportion; nothing
// ever widens them.
std::vector<double> PrintWidths(const ReportModel &model, const std::vector<ColumnModel> &columns);

// Text helpers shared by layout, painting and the viewer.
QString DefaultFontFamily(); // "WenQuanYi Micro Hei" when installed
QFont ReportFont(const FontSpec &spec);
double TextWidth(const QString &text, const FontSpec &font); // cm, one line
double LineHeight(const FontSpec &font);                      // cm
// Height in cm of the text wrapped into `width` cm.
double WrappedHeight(const QString &text, const FontSpec &font, double width);
Qt::Alignment ToQtAlignment(int code);

// "[#name#]" replaced by lookup(name).
QString ResolveMemo(const QString &text, const std::function<QString(const QString &)> &lookup);
// A cell's text in its number format ("0#.##"); text that is no number, or
// an empty format, stays as it is.
QString FormatValue(const QString &text, const QString &format);

// The page-number references a box may hold.
inline constexpr const char *kPageNumberRef = "[#PageNumber#]";
inline constexpr const char *kPageCountRef = "[#PageCount#]";
// The page count of a page laid out before every page is known.
inline constexpr const char *kPageCountPending = "?";

} // namespace report
