/*
 * Lets the user choose which columns of another grid show, using a tick grid of its own. Loading
 * copies the list's titles and hidden flags into rows; saving walks the rows back to the columns
 * through the index each row carries. Ticks leave the list alone until the confirm button applies
 * them. The list is not owned and may be gone by then, so both passes check it first.
 */
#include "widgets/visiblecolumnswindow.h"

#include "components/grid/flexgrid.h"
#include "services/xmlsettings.h"
#include "widgets/frozencolumns.h"
#include "widgets/gridsetup.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Boolean cells hold "-1" for ticked and "0" for cleared; any other text, even an empty one,
// counts as cleared.
bool Ticked(const QString &text) { return text == QStringLiteral("-1"); }

} // namespace

VisibleColumnsWindow::VisibleColumnsWindow(const ListGridArgs &args, QWidget *parent)
    : QDialog(parent)
    , m_list(args.list)
    , m_grid(std::make_unique<grid::FlexGrid>())
{
    setObjectName(QStringLiteral("VisibleColumnsWindow"));
    setWindowTitle(QStringLiteral("设定可视列"));
    setStyleSheet(QStringLiteral("QDialog { background: #f2f5f9; } QCheckBox { color: #003366; }"));
    resize(300, 440);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("外形框1"));
    m_box->setFrameShape(QFrame::StyledPanel);
    m_save = new QCheckBox(QStringLiteral("保存设置"), this);
    m_save->setObjectName(QStringLiteral("Chk_保存设置"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { SaveVisibleColumns(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_save);
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_box, 1);
    layout->addLayout(bottom);

    LoadVisibleColumns();
}

// Defined here, where FlexGrid is a complete type; the header only forward-declares it, and
// unique_ptr could not delete it there.
VisibleColumnsWindow::~VisibleColumnsWindow() = default;

void VisibleColumnsWindow::LoadVisibleColumns()
{
    grid::FlexGrid &g = *m_grid;
    SetUpCheckGrid(g, m_box);
    g.BackColorAlternate(0xFFFFFF);
    g.BackColorSel(16709877);
    g.Cols(2);
    g.ColDataType(0, grid::DataBoolean);
    g.TextMatrix(0, 1, QStringLiteral("列名"));
    g.ColWidth(0, 600);
    g.Editable(grid::EditKeyboardMouse);
    // Cuts the grid to its heading row, so a repeated call rebuilds the rows instead of appending
    // to them.
    g.Rows(1);

    grid::FlexGrid *list = m_list.data();
    if (!list)
        return;
    for (int col = 1; col < list->Cols(); ++col) {
        const QString title = list->TextMatrix(0, col);
        if (title == QStringLiteral("状态"))
            continue;
        const int row = g.Rows();
        g.Rows(row + 1);
        g.TextMatrix(row, 0, list->ColHidden(col) ? QStringLiteral("0") : QStringLiteral("-1"));
        g.TextMatrix(row, 1, title);
        // Row and column numbers part after the skipped title: if it sits in column 2, row 2
        // stands for column 3.
        g.RowData(row, col);
    }
}

QString VisibleColumnsWindow::VisibleText() const
{
    QString text;
    for (int row = 1; row < m_grid->Rows(); ++row)
        if (Ticked(m_grid->TextMatrix(row, 0)))
            text += QStringLiteral("[$") + m_grid->TextMatrix(row, 1) + QLatin1Char(']');
    return text;
}

void VisibleColumnsWindow::SaveVisibleColumns()
{
    grid::FlexGrid *list = m_list.data();
    if (list) {
        for (int row = 1; row < m_grid->Rows(); ++row) {
            const int col = m_grid->RowData(row).toInt();
            // The list may have fewer columns now than when the rows were loaded; row data that is
            // no number converts to 0 and is skipped too.
            if (col >= 1 && col < list->Cols())
                list->ColHidden(col, !Ticked(m_grid->TextMatrix(row, 0)));
        }
    }
    // Without the list there is nothing to choose from: an empty text would
    // only wipe the columns kept before.
    if (list && m_save->isChecked()
        && !WriteXmlSettingChecked(services::ConfigFilePath(), QStringLiteral("Config/Visible"), QStringLiteral("Col"),
                                   VisibleText()))
        ShowSettingsNotSaved(this);
    // Reached after a failed write as well; the column changes already made stay.
    close();
}
