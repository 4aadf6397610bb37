#pragma once
// The data of a report template: page, parameters, record set, bands, the
// detail (a grid of columns or a form repeated per record) and their boxes.
//
// Plain values, compared member by member: what a template file holds is
// exactly one ReportModel (templateformat.h reads and writes it).
//
// Units: centimetres for every length, points for font sizes. Colours are
// Windows colour values 0x00BBGGRR; -1 means "none" (transparent).
// Alignment codes: horizontal 1 left, 2 centre, 4 right plus vertical 16 top,
// 32 middle, 64 bottom; a missing part means left / top (34 = middle centre,
// 36 = middle right, 1 = top left).

#include <QString>

#include <vector>

namespace report {

inline constexpr qint64 kNoColor = -1;

enum Align : int {
    AlignLeft = 1,
    AlignCenter = 2,
    AlignRight = 4,
    AlignTop = 16,
    AlignMiddle = 32,
    AlignBottom = 64,
};

// Border bits of a detail grid.
enum BorderBits : int {
    BorderFrame = 1,
    BorderRowLines = 2,
    BorderColumnLines = 4,
};

// Field types of the record set: 4 is a number, everything else is text.
enum FieldType : int {
    FieldText = 1,
    FieldNumber = 4,
};

struct FontSpec {
    QString family; // empty: the report's default family
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec &) const = default;
};

enum class BoxKind { Static, Field, Parameter, Memo };

struct BoxModel {
    BoxKind kind = BoxKind::Static;
    QString name;
    double left = 0, top = 0, width = 3.0, height = 0.6;
    bool centred = false; // centred within the printable width (left is ignored)
    QString text;         // static text, or the memo text with [#name#] references
    QString field;        // kind Field
    QString parameter;    // kind Parameter
    FontSpec font;
    int align = AlignLeft;
    qint64 foreColor = 0;
    qint64 backColor = kNoColor;
    int border = 0; // 1: a frame around the box
    // Field, parameter and memo boxes: the text wraps inside the box (a run
    // without spaces wider than the box breaks anywhere) and, while still
    // taller than the box, shrinks down to 6 pt; only what does not fit at
    // that size ends in "…". The box keeps its place and size.
    bool fitText = false;
    bool operator==(const BoxModel &) const = default;
};

struct BandModel {
    double height = 0;
    bool repeatOnPage = false; // report header: printed on every page
    std::vector<BoxModel> boxes;
    bool operator==(const BandModel &) const = default;

    double Height() const { return height; }
    void SetHeight(double value) { height = value; }
    bool RepeatOnPage() const { return repeatOnPage; }
    void SetRepeatOnPage(bool value) { repeatOnPage = value; }
    // A static text box at a place of the band.
    BoxModel &AddTextBox(const QString &text, double left, double top, double width,
                         double height, double fontSize = 10.0, bool bold = false,
                         int align = AlignLeft);
    // A static text box centred within the printable width.
    BoxModel &AddCentredTextBox(const QString &text, double top, double width, double height,
                                double fontSize = 10.0, bool bold = false,
                                int align = AlignCenter | AlignMiddle);
    // A line of free text under everything the band holds, `width` wide;
    // the band grows by the line's height.
    BoxModel &AddTextLine(const QString &text, double width, double fontSize = 10.0,
                          bool bold = false);
};

struct CellStyle {
    int align = AlignCenter | AlignMiddle;
    qint64 backColor = kNoColor;
    qint64 foreColor = 0;
    QString format; // number format such as "0#.##"; empty: the text as it is
    bool canGrow = false;
    bool canShrink = false;
    bool operator==(const CellStyle &) const = default;

    // The members as the windows name them.
    int TextAlign() const { return align; }
    void SetTextAlign(int value) { align = value; }
    qint64 BackColor() const { return backColor; }
    void SetBackColor(qint64 value) { backColor = value; }
    bool CanGrow() const { return canGrow; }
    void SetCanGrow(bool value) { canGrow = value; }
    bool CanShrink() const { return canShrink; }
    void SetCanShrink(bool value) { canShrink = value; }
};

struct ColumnModel {
    QString name;
    QString title;
    QString field;
    double width = 2.0;
    bool visible = true;
    CellStyle titleCell;
    CellStyle contentCell;
    bool operator==(const ColumnModel &) const = default;

    double Width() const { return width; }
    void SetWidth(double value) { width = value; }
    bool Visible() const { return visible; }
    void SetVisible(bool value) { visible = value; }
    CellStyle &TitleCell() { return titleCell; }
    CellStyle &ContentCell() { return contentCell; }
};

struct GridModel {
    std::vector<ColumnModel> columns;
    int borderStyles = BorderFrame | BorderRowLines | BorderColumnLines;
    FontSpec font;
    int titleRepeat = 2; // 2: the column titles on every page
    int printAdaptMethod = 0; // 3: shrink columns wider than the printable width
    bool printAdaptFitText = false;
    double titleHeight = 0.7;
    double rowHeight = 0.6;
    bool operator==(const GridModel &) const = default;
};

struct FormModel {
    double height = 0;
    std::vector<BoxModel> boxes;
    bool newPageAfter = false;
    bool operator==(const FormModel &) const = default;
};

enum class DetailKind { Grid, Form };

struct PageModel {
    double paperWidth = 21.0;
    double paperHeight = 29.7;
    int orientation = 1; // 1 portrait, 2 landscape
    double leftMargin = 2.0, rightMargin = 2.0;
    double topMargin = 1.5, bottomMargin = 1.5;
    bool operator==(const PageModel &) const = default;
};

struct ParameterModel {
    QString name;
    QString value;
    bool operator==(const ParameterModel &) const = default;

    QString AsString() const { return value; }
    void SetAsString(const QString &text) { value = text; }
};

struct FieldModel {
    QString name;
    int type = FieldText;
    bool operator==(const FieldModel &) const = default;
};

struct RecordsetModel {
    QString query; // the template's own query (QuerySQL); never a connection string
    std::vector<FieldModel> fields;
    bool operator==(const RecordsetModel &) const = default;
};

struct ReportModel {
    QString title;
    PageModel page;
    std::vector<ParameterModel> parameters;
    RecordsetModel recordset;
    BandModel reportHeader;
    BandModel pageHeader;
    DetailKind detailKind = DetailKind::Grid;
    GridModel grid;
    FormModel form;
    BandModel reportFooter;
    BandModel pageFooter;
    bool operator==(const ReportModel &) const = default;

    // The paper as it lies: landscape swaps width and height.
    double PageWidth() const;
    double PageHeight() const;
    double PrintableWidth() const;
};

// Screen pixels (96 per inch) and centimetres.
double PixelsToUnit(double pixels);
double UnitToPixels(double units);

} // namespace report
