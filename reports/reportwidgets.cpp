/*
 * Builds the list windows' shared status bar and grid setup and tests their double clicks, keeping
 * no state.
 */
#include "reports/reportwidgets.h"

#include "components/grid/flexgrid.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"

#include <QLabel>
#include <QStatusBar>

QStatusBar *NewListStatusBar(QWidget *owner, QLabel *&panel)
{
    auto *bar = new QStatusBar(owner);
    bar->setObjectName(QStringLiteral("状态条1"));
    bar->setSizeGripEnabled(false);
    panel = new QLabel(owner);
    panel->setObjectName(QStringLiteral("状态条1_1"));
    bar->addWidget(panel, 1);
    return bar;
}

void SetUpListGrid(grid::FlexGrid &grid, QWidget *placeholder)
{
    SetUpGrid(placeholder, grid, placeholder, 0);
    grid.AutoSizeMode(0);
    grid.ExtendLastCol(true);
    grid.Editable(false);
}

// MouseRow is the row under the pointer, Row the current one: a click on the title (0) while row 3
// is current gives false.
bool DataRowDoubleClicked(const grid::FlexGrid &grid)
{
    return grid.MouseRow() >= 1 && grid.Row() >= 1 && grid.Row() < grid.Rows();
}
