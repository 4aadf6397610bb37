/*
 * Judges one cell after its edit. The column's rule reads the text first; for a quantity or price
 * cell the product with the opposite column of the same row can be tested as well. Both tests end
 * in one refusal text, and a filled one brings the message, the old text and false. Row 0 holds
 * the titles, which tell what kind of number a column takes.
 */
#include "components/grid/numbercell.h"

#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"

namespace grid {

bool KeepTypedNumberCell(FlexGrid &grid, int row, int col, const QString &before, bool lineAmount, QWidget *parent)
{
    const std::optional<ui::NumberInput> input = grid.ColNumberInput(col);
    if (!input || row < 1 || row >= grid.Rows())
        return true;
    const ui::NumberReading reading = ui::ReadTypedText(grid.TextMatrix(row, col), *input);
    QString refusal = reading.refusal;
    const std::optional<ui::NumberCell> cell = ui::NumberCellOf(grid.TextMatrix(0, col));
    if (reading.accepted && lineAmount && cell && reading.value) {
        // The line's amount must be held exactly as well.
        const QString other = ui::NumberCellInput(*cell == ui::NumberCell::Quantity ? ui::NumberCell::Price
                                                                                    : ui::NumberCell::Quantity)
                                  .name;
        for (int c = 0; c < grid.Cols(); ++c) {
            if (grid.TextMatrix(0, c) != other)
                continue;
            if (!(*reading.value * base::Decimal::Read(grid.TextMatrix(row, c))).Fits())
                refusal = ui::AmountRefusal();
            break; // the first column with the title
        }
    }
    // The product can be refused although the column took the text; the reading then has no
    // refusal icon to offer, so that message is shown as information.
    if (!refusal.isEmpty()) {
        ui::MsgBox(refusal, QString(), reading.accepted ? ui::Icon::Information : reading.icon, ui::Buttons::OK,
                   parent);
        grid.TextMatrix(row, col, before);
        return false;
    }
    if (reading.shown)
        grid.TextMatrix(row, col, *reading.shown);
    return true;
}

} // namespace grid
