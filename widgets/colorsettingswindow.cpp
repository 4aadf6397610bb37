/*
 * Lets the user pick four list colours, stores them in the configuration file and puts them into
 * the running program. A colour is read as text, turned into a Windows colour number and then into
 * the QColor a picker holds; saving goes the opposite way and writes a decimal number. One index
 * ties the pickers, captions, setting keys, defaults and ListColors together, so font, background,
 * alternate row and selected row must keep that order in all of them. Picking or resetting changes
 * only the pickers until the user saves.
 */
#include "widgets/colorsettingswindow.h"

#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/wincolor.h"
#include "services/listcolors.h"
#include "services/xmlsettings.h"
#include "widgets/frozencolumns.h"
#include "widgets/gridsetup.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

ColorPickerButton::ColorPickerButton(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(96, 26);
    setIconSize(QSize(84, 16));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] { choose(); });
}

void ColorPickerButton::setColor(const QColor &color)
{
    m_color = color;
    // The same size as the icon size set in the constructor, so the swatch is shown unscaled.
    QPixmap swatch(84, 16);
    swatch.fill(color);
    QPainter p(&swatch);
    p.setPen(QColor(120, 140, 160));
    // A one-pixel outline reaches one pixel past the rectangle's width and height. Shrinking 84x16
    // to 83x15 keeps the right and bottom edges inside the swatch.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    setIcon(QIcon(swatch));
    setToolTip(color.name());
}

void ColorPickerButton::choose()
{
    // A cancelled dialog returns an invalid colour, and the picker then keeps the one it had.
    const QColor chosen = QColorDialog::getColor(m_color, this);
    if (chosen.isValid())
        setColor(chosen);
}

// ---------------------------------------------------------------------------

namespace {

const char *const kPickerNames[4] = {"Color_Font", "Color_BG", "Color_Alternate", "Color_Select"};
const char *const kPickerCaptions[4] = {"字体颜色", "背景颜色", "交替行颜色", "选中行颜色"};

} // namespace

ColorSettingsWindow::ColorSettingsWindow(const ListGridArgs &args, QWidget *parent)
    : QDialog(parent)
    , m_list(args.list)
{
    setObjectName(QStringLiteral("ColorSettingsWindow"));
    setWindowTitle(QStringLiteral("颜色设置"));
    setStyleSheet(QStringLiteral("QDialog { background: #f2f5f9; } QLabel { color: #003366; }"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromUtf8(kPickerCaptions[i]), this);
        m_pickers[i] = new ColorPickerButton(this);
        m_pickers[i]->setObjectName(QString::fromUtf8(kPickerNames[i]));
        label->setBuddy(m_pickers[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(m_pickers[i], i, 1);
    }

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("按钮1"));
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("按钮2"));
    auto *defaults = new QPushButton(QStringLiteral("默认"), this);
    defaults->setObjectName(QStringLiteral("按钮3"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(save, &QPushButton::clicked, this, [this] { SaveColorSettings(); });
    connect(defaults, &QPushButton::clicked, this, [this] { ResetColorSettings(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Measured only after all widgets are in the layout. The width is at least 280, the height
    // whatever the content needs.
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));

    // Must follow the loop that creates the pickers, since loading writes into all four.
    LoadColorSettings();
}

void ColorSettingsWindow::LoadColorSettings()
{
    const QString file = services::ConfigFilePath();
    for (int i = 0; i < 4; ++i) {
        // Starts as the default, which remains when the file has no value for the key.
        QString value = QString::fromUtf8(kListColorDefaults[i]);
        ReadXmlSetting(file, QStringLiteral("Config/Color"), QString::fromUtf8(kListColorKeys[i]), value);
        m_pickers[i]->setColor(ui::FromWinColor(WinColorFromText(value)));
    }
}

void ColorSettingsWindow::ResetColorSettings()
{
    for (int i = 0; i < 4; ++i)
        m_pickers[i]->setColor(ui::FromWinColor(WinColorFromText(QString::fromUtf8(kListColorDefaults[i]))));
}

void ColorSettingsWindow::SaveColorSettings()
{
    const QString file = services::ConfigFilePath();
    bool stored = true;
    for (int i = 0; i < 4; ++i) {
        const qint64 value = ui::ToWinColor(m_pickers[i]->color());
        // The write stands left of `&&` so that it runs even after an earlier failure. If the
        // second write fails, the third and fourth are still tried and `stored` stays false.
        stored = WriteXmlSettingChecked(file, QStringLiteral("Config/Color"), QString::fromUtf8(kListColorKeys[i]),
                                        QString::number(value))
            && stored;
        // Set whether or not the write succeeded, so the running program has the new colours even
        // when the file does not.
        ListColors[size_t(i)] = value;
    }
    // The pointer is null when no list was given or the list has since been destroyed. Only
    // entries 3 (selected row) and 2 (alternate row) are applied to the open list.
    if (grid::FlexGrid *list = m_list.data()) {
        list->BackColorSel(ListColors[3]);
        list->BackColorAlternate(ListColors[2]);
    }
    if (stored)
        ui::MsgBox(QString::fromUtf8(kColorsSavedText), QString(), ui::Icon::Information, ui::Buttons::OK, this);
    else
        ShowSettingsNotSaved(this);
}
