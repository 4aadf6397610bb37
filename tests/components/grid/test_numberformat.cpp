// Column number formats: what a cell shows, never what it stores.

#include "components/grid/flexgrid.h"
#include "components/ui/numberformat.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char *text;
    const char *format;
    const char *shown;
};

const FormatCase kCases[] = {
    // "0#.##": at most two decimals, at least one integer digit.
    {"0", "0#.##", "0"},
    {"5", "0#.##", "5"},
    {"12", "0#.##", "12"},
    {"12.5", "0#.##", "12.5"},
    {"-3.456", "0#.##", "-3.46"},
    {"0.005", "0#.##", "0.01"},
    {"-0.005", "0#.##", "-0.01"},
    {"1.005", "0#.##", "1.01"}, // decimal rounding: 1.005 is 1.00499.. as a double
    {"2.675", "0#.##", "2.68"},
    {"-0.001", "0#.##", "0"},  // no "-0"
    {"9.999", "0#.##", "10"},
    {".5", "0#.##", "0.5"},
    {" 7.10 ", "0#.##", "7.1"},
    {"12.5000", "0#.##", "12.5"},
    {"1e3", "0#.##", "1000"},
    {"abc", "0#.##", "abc"},
    {"", "0#.##", ""},
    {"12abc", "0#.##", "12abc"},
    // "0#." + n "#": at most n decimals.
    {"-3.456", "0#.###", "-3.456"},
    {"0.0005", "0#.###", "0.001"},
    {"3.14159", "0#.####", "3.1416"},
    {"3.7", "0#.", "4"},
    // The empty format shows the text as stored.
    {"12.3456789", "", "12.3456789"},
    {"abc", "", "abc"},
    // Other number formats the report templates use.
    {"12.5", "0.00", "12.50"},
    {"1234567.891", "#,##0.00", "1,234,567.89"},
    {"-1234", "#,##0", "-1,234"},
    {"0.256", "0%", "26%"},
    {"5", "¥0.00", "¥5.00"},
    {"5", "General", "5"}, // no digit pattern: as stored
    // Sections "positive;negative;zero": the section of the value's sign; a
    // section without digits is shown as it stands.
    {"1", "是;是;否", "是"},
    {"-1", "是;是;否", "是"},
    {"0", "是;是;否", "否"},
    {"0.0", "是;是;否", "否"},
    {"", "是;是;否", ""},
    {"x", "是;是;否", "x"},
    {"-3.456", "0.00;(0.00)", "(3.46)"},
    {"3.456", "0.00;(0.00)", "3.46"},
    {"0", "0.00;(0.00);-", "-"},
    {"-2", "0.0;;零", "-2.0"}, // an empty section falls back to the first
    {"0", "0.0;;零", "零"},
};

} // namespace

TEST(NumberFormat, TableOfCases)
{
    for (const FormatCase &c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        EXPECT_EQ(ui::FormatNumber(QString::fromUtf8(c.text), QString::fromUtf8(c.format)).toStdString(),
                  std::string(c.shown));
    }
}

// A grid shows the formatted text but hands the stored text back: windows
// post quantities and prices read from the cells.
TEST(NumberFormat, GridShowsFormatButKeepsStoredText)
{
    grid::FlexGrid g;
    g.Cols(2);
    g.Rows(1);
    for (const FormatCase &c : kCases) {
        g.AddItem(QStringLiteral("x\t") + QString::fromUtf8(c.text));
        const int row = g.Rows() - 1;
        g.ColFormat(1, QString::fromUtf8(c.format));
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        const QModelIndex i = g.model()->index(row - 1, 1);
        EXPECT_EQ(g.model()->data(i, Qt::DisplayRole).toString().toStdString(), std::string(c.shown));
        EXPECT_EQ(g.TextMatrix(row, 1).toStdString(), std::string(c.text));
        EXPECT_EQ(g.model()->data(i, Qt::EditRole).toString().toStdString(), std::string(c.text));
    }
    g.ColFormat(1, QStringLiteral("0#.##"));
    g.TextMatrix(1, 1, QStringLiteral("3.14159"));
    EXPECT_DOUBLE_EQ(g.ValueMatrix(1, 1), 3.14159);
}
