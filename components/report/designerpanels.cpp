/*
 * Turns parts of the report model into editors and back, one panel for each part. load fills a
 * panel without reporting edits; store overwrites the panel's part of a model with what the
 * editors show. Lists travel as rows of text through TableEditor, where switches are "1" or "0"
 * and named values are shown by name. A row loaded from the model carries its index there as a
 * key, and the panels of bands and detail keep a copy of the loaded list. Through key and copy,
 * members without a column survive an edit, even after other rows were removed.
 */
#include "components/report/designerpanels.h"
#include "components/report/templateformat.h"
#include "components/ui/celleditors.h"
#include "components/ui/numberbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace report {

namespace {

// Ten significant digits without trailing zeros: 2.5 gives "2.5", and 0.1 + 0.2 gives "0.3" rather
// than its binary remainder.
QString Num(double v) { return QString::number(v, 'g', 10); }

// Reads with a decimal point whatever the system's language. An empty or unreadable text, "1,5"
// for one, gives the fallback, which callers set to the value held before.
double ToDouble(const QString &text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

// Takes whole numbers only: "3" is read, while "3.5" and an empty text give the fallback.
int ToInt(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// A number box (a text typed into it is read, or refused naming the
// caption), named by its caption: "Edit_纸宽".
template <typename Box>
Box *NumberBox(QWidget *parent, const QString &caption)
{
    auto *box = new Box(parent);
    box->setObjectName(QStringLiteral("Edit_") + caption);
    ui::SetNumberBox(box, caption);
    return box;
}

// A length in cm, up to `max`, with 3 decimals.
QDoubleSpinBox *Length(QWidget *parent, const QString &caption, double max = 100.0)
{
    auto *box = NumberBox<QDoubleSpinBox>(parent, caption);
    box->setDecimals(3);
    // setValue moves a value outside the range to its nearest end, so a loaded length of 120 is
    // shown as 100, and the next store writes 100 to the model.
    box->setRange(0, max);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" cm"));
    return box;
}

// What the number cells of the tables hold: lengths in cm as the page's
// boxes take them (up to 100, 3 decimals), font sizes in points (above 0, up
// to 72) and field types (whole numbers up to 99).
ui::NumberInput LengthCell(const QString &title)
{
    return {title, base::NumberRule::UpTo(base::Decimal::FromInteger(100), 3), false, QString()};
}

ui::NumberInput FontSizeCell(const QString &title)
{
    return {title, base::NumberRule::UpTo(base::Decimal::FromInteger(72), 2, true), false, QString()};
}

ui::NumberInput FieldTypeCell(const QString &title)
{
    return {title, base::NumberRule::UpTo(base::Decimal::FromInteger(99), 0), false, QString()};
}

// The number columns of a table of boxes (BoxColumnTitles).
void SetBoxNumberColumns(TableEditor *table)
{
    const QStringList titles = BoxColumnTitles();
    // Left, top, width and height, then the font size. These positions follow BoxColumnTitles, as
    // do the switches {6, 8, 10}, the alignment choices at 9, BoxToRow and BoxFromRow; a title
    // that is moved or inserted means changing them all.
    for (int c : {2, 3, 4, 5})
        table->setNumberColumn(c, LengthCell(titles.at(c)));
    table->setNumberColumn(7, FontSizeCell(titles.at(7)));
}

// One flag for each column, true where the cell is a check box. The positions must lie below
// count, as s[i] needs an existing element: Switches(11, {6, 8, 10}) marks centred, bold and
// fit-text.
QList<bool> Switches(int count, std::initializer_list<int> on)
{
    QList<bool> s(count, false);
    for (int i : on)
        s[i] = true;
    return s;
}

// Edits a column of named values with a list of the names.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(const TableEditor::Choices &choices, QObject *parent)
        : QStyledItemDelegate(parent), m_choices(choices)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        for (const auto &[value, name] : m_choices)
            box->addItem(name, value);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // The cell holds the name, not the value. A text that is no name in the list finds -1 and
        // leaves the box without a choice.
        box->setCurrentIndex(box->findText(index.data(Qt::DisplayRole).toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *box = static_cast<QComboBox *>(editor);
        // With no choice made the cell keeps its text, so opening and closing the list over an
        // unknown value does not erase it.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
    }

private:
    TableEditor::Choices m_choices;
};

} // namespace

// Gives twelve entries: three for across alone and nine for across with down. Each name must occur
// once only, because TableEditor::rows finds the value by the name; the centre of both would read
// "中中" and is called "居中" instead.
TableEditor::Choices AlignmentChoices()
{
    const std::pair<int, const char *> across[] = {{AlignLeft, "左"}, {AlignCenter, "中"}, {AlignRight, "右"}};
    const std::pair<int, const char *> down[] = {{AlignTop, "上"}, {AlignMiddle, "中"}, {AlignBottom, "下"}};
    TableEditor::Choices choices;
    // Across alone: the text stands at the top.
    for (const auto &[h, hName] : across)
        choices.append({QString::number(h), QString::fromUtf8(hName)});
    for (const auto &[v, vName] : down)
        for (const auto &[h, hName] : across) {
            const QString name = h == AlignCenter && v == AlignMiddle
                                     ? QStringLiteral("居中")
                                     : QString::fromUtf8(hName) + QString::fromUtf8(vName);
            // The two parts are separate flags joined into one number, the form in which a box or
            // a column cell holds its alignment.
            choices.append({QString::number(h | v), name});
        }
    return choices;
}

// ---- the table editor ----

void TableEditor::setNumberColumn(int column, const ui::NumberInput &input)
{
    // A column's own delegate goes before the table's general one. The view does not take
    // ownership of a delegate, so the table is made its parent.
    m_table->setItemDelegateForColumn(column, new ui::NumberCellDelegate(input, m_table));
}

void TableEditor::setChoices(int column, const Choices &choices)
{
    // Entered before the rows are read back below. rows() then meets stored values, which match no
    // name and pass through unchanged, and appendRow writes them again as names.
    m_choices.insert(column, choices);
    m_table->setItemDelegateForColumn(column, new ChoiceDelegate(choices, m_table));
    // Rows shown before now show names too.
    const QList<QStringList> shown = rows();
    // The keys are saved along with the texts, otherwise the rebuilt rows would lose their tie to
    // the loaded entries.
    const QList<int> shownKeys = keys();
    const QSignalBlocker block(m_table);
    m_table->setRowCount(0);
    for (int i = 0; i < shown.size(); ++i)
        appendRow(shown.at(i), shownKeys.value(i, -1));
    fitColumns();
}

// The switches may be fewer than the titles, even none; columns past their end hold text. newRow
// is written as stored values, not names, since appendRow translates it like a loaded row.
TableEditor::TableEditor(const QStringList &titles, const QList<bool> &switches,
                         const QStringList &newRow, QWidget *parent)
    : QWidget(parent), m_switches(switches), m_newRow(newRow)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(0, int(titles.size()), this);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setItemDelegate(new ui::TextCellDelegate(m_table));
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("添加"), this);
    auto *remove = new QPushButton(QStringLiteral("删除"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    // One route for every change the user makes in a cell, whether typed, chosen or ticked. Code
    // that fills the table blocks the table's signals and so does not come through here.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        widenColumn(item->column());
        Q_EMIT edited();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        appendRow(m_newRow, -1);
        // appendRow keeps the table silent, so the new row is reported here. Its key -1 says that
        // no loaded entry stands behind it.
        Q_EMIT edited();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        // No cell is current, as in an empty table.
        if (row < 0)
            return;
        m_table->removeRow(row);
        // Removing a row changes no item and so sends no itemChanged. The rows left keep their
        // keys: of 0, 1, 2 without the middle one, 0 and 2 remain.
        Q_EMIT edited();
    });
}

void TableEditor::appendRow(const QStringList &row, int key)
{
    // Silences the table's own signals only. Its model still tells the view about the new row, so
    // the row is drawn as usual.
    const QSignalBlocker block(m_table);
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    for (int c = 0; c < m_table->columnCount(); ++c) {
        auto *item = new QTableWidgetItem;
        // A row with fewer texts than columns is filled up with empty cells.
        const QString text = c < row.size() ? row.at(c) : QString();
        if (c < m_switches.size() && m_switches.at(c)) {
            // Without the editable flag a double click opens no text editor over the check box.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        } else if (m_choices.contains(c)) {
            // A value without a name is shown as it is, and rows() hands it back the same way, so
            // an unknown value in a template is not lost.
            QString name = text;
            for (const auto &[value, shown] : m_choices.value(c))
                if (value == text)
                    name = shown;
            item->setText(name);
        } else {
            item->setText(text);
        }
        // The key sits on the first cell and therefore goes away with its row.
        if (c == 0)
            item->setData(Qt::UserRole, key);
        m_table->setItem(r, c, item);
    }
}

void TableEditor::setRows(const QList<QStringList> &rows)
{
    {
        // Emptied silently: the panels are being filled, not edited.
        const QSignalBlocker block(m_table);
        m_table->setRowCount(0);
    }
    // The key is the row's position in the given list. A caller that looks entries up by key must
    // keep that list, in this order, until the next setRows.
    for (int i = 0; i < rows.size(); ++i)
        appendRow(rows.at(i), i);
    fitColumns();
}

void TableEditor::fitColumns()
{
    // Fitting to the contents alone would shrink a column of empty or short cells to a strip, so
    // the header's default width is the least.
    const int least = m_table->horizontalHeader()->defaultSectionSize();
    for (int c = 0; c < m_table->columnCount(); ++c) {
        m_table->resizeColumnToContents(c);
        if (m_table->columnWidth(c) < least)
            m_table->setColumnWidth(c, least);
    }
}

void TableEditor::widenColumn(int column)
{
    // Widens but does not narrow. At a width of 120, a text that needs 150 makes the column 150,
    // and one that needs 80 leaves it at 120.
    const int before = m_table->columnWidth(column);
    m_table->resizeColumnToContents(column);
    if (m_table->columnWidth(column) < before)
        m_table->setColumnWidth(column, before);
}

// Walks the table in the same order as rows(), so entry i of both belongs to the same row as long
// as nothing changes between the two calls.
QList<int> TableEditor::keys() const
{
    QList<int> out;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem *item = m_table->item(r, 0);
        out.append(item ? item->data(Qt::UserRole).toInt() : -1);
    }
    return out;
}

// The reverse of appendRow: ticks become "1" or "0" and names become their stored values again, so
// callers do not see the shown names.
QList<QStringList> TableEditor::rows() const
{
    QList<QStringList> out;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QTableWidgetItem *item = m_table->item(r, c);
            if (c < m_switches.size() && m_switches.at(c)) {
                row.append(item && item->checkState() == Qt::Checked ? QStringLiteral("1")
                                                                     : QStringLiteral("0"));
            } else if (m_choices.contains(c)) {
                // A text that matches none of the names is returned unchanged.
                QString value = item ? item->text() : QString();
                for (const auto &[stored, name] : m_choices.value(c))
                    if (name == value)
                        value = stored;
                row.append(value);
            } else {
                row.append(item ? item->text() : QString());
            }
        }
        out.append(row);
    }
    return out;
}

// ---- boxes as rows ----

QStringList BoxColumnTitles()
{
    return {QStringLiteral("类型"), QStringLiteral("内容"), QStringLiteral("左"),
            QStringLiteral("上"),   QStringLiteral("宽"),   QStringLiteral("高"),
            QStringLiteral("居中"), QStringLiteral("字号"), QStringLiteral("粗体"),
            QStringLiteral("对齐"), QStringLiteral("适应文字")};
}

QStringList BoxToRow(const BoxModel &b)
{
    // One column serves three members, and the kind decides which of them is shown. The other two
    // do not appear in the row.
    QString content = b.text;
    if (b.kind == BoxKind::Field)
        content = b.field;
    else if (b.kind == BoxKind::Parameter)
        content = b.parameter;
    // The order is that of BoxColumnTitles, and BoxFromRow reads by the same positions.
    return {BoxKindName(b.kind),
            content,
            Num(b.left),
            Num(b.top),
            Num(b.width),
            Num(b.height),
            b.centred ? QStringLiteral("1") : QStringLiteral("0"),
            Num(b.font.size),
            b.font.bold ? QStringLiteral("1") : QStringLiteral("0"),
            QString::number(b.align),
            b.fitText ? QStringLiteral("1") : QStringLiteral("0")};
}

BoxModel BoxFromRow(const QStringList &row, const BoxModel &base)
{
    // base gives the members that have no column, and the numbers that cannot be read.
    BoxModel b = base;
    auto at = [&row](int i) { return i < row.size() ? row.at(i) : QString(); };
    b.kind = BoxKindFromName(at(0));
    b.fitText = at(10) == QLatin1String("1");
    // All three are emptied first because the kind may have changed. A text box "abc" turned into
    // a field then has the field "abc" and no text left over from before.
    b.text.clear();
    b.field.clear();
    b.parameter.clear();
    if (b.kind == BoxKind::Field)
        b.field = at(1);
    else if (b.kind == BoxKind::Parameter)
        b.parameter = at(1);
    else
        b.text = at(1);
    // An emptied cell keeps the number of base: left 1.5 with its text deleted stays 1.5 in the
    // model and does not become 0.
    b.left = ToDouble(at(2), b.left);
    b.top = ToDouble(at(3), b.top);
    b.width = ToDouble(at(4), b.width);
    b.height = ToDouble(at(5), b.height);
    b.centred = at(6) == QLatin1String("1");
    b.font.size = ToDouble(at(7), b.font.size);
    b.font.bold = at(8) == QLatin1String("1");
    b.align = ToInt(at(9), b.align);
    return b;
}

namespace {

QStringList NewBoxRow()
{
    // Made from a default BoxModel, so an added row shows the same values that BandPanel and
    // DetailPanel take as its base.
    return BoxToRow(BoxModel());
}

} // namespace

// ---- page ----

PagePanel::PagePanel(QWidget *parent) : DesignerPanel(parent)
{
    auto *form = new QFormLayout(this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_width = Length(this, QStringLiteral("纸宽"));
    m_height = Length(this, QStringLiteral("纸高"));
    m_orientation = new QComboBox(this);
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    // Margins go up to 20 cm, the paper itself up to 100.
    m_left = Length(this, QStringLiteral("左边距"), 20);
    m_right = Length(this, QStringLiteral("右边距"), 20);
    m_top = Length(this, QStringLiteral("上边距"), 20);
    m_bottom = Length(this, QStringLiteral("下边距"), 20);
    form->addRow(QStringLiteral("标题"), m_title);
    form->addRow(QStringLiteral("纸宽"), m_width);
    form->addRow(QStringLiteral("纸高"), m_height);
    form->addRow(QStringLiteral("方向"), m_orientation);
    form->addRow(QStringLiteral("左边距"), m_left);
    form->addRow(QStringLiteral("右边距"), m_right);
    form->addRow(QStringLiteral("上边距"), m_top);
    form->addRow(QStringLiteral("下边距"), m_bottom);
    // textEdited is sent for the user's typing only, not for setText.
    connect(m_title, &QLineEdit::textEdited, this, &DesignerPanel::edited);
    // These signals are sent for values set by code as well, which is why load has to block the
    // widgets.
    for (QDoubleSpinBox *box : {m_width, m_height, m_left, m_right, m_top, m_bottom})
        connect(box, &QDoubleSpinBox::valueChanged, this, &DesignerPanel::edited);
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &DesignerPanel::edited);
}

void PagePanel::load(const ReportModel &m)
{
    const QSignalBlocker b1(this);
    QList<QWidget *> widgets{m_title, m_width, m_height, m_orientation,
                             m_left,  m_right, m_top,    m_bottom};
    // Holds the blockers until load returns. One declared inside the loop would end with its round
    // and let the signals through again before the values are set.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget *w : widgets)
        blockers.push_back(std::make_unique<QSignalBlocker>(w));
    m_title->setText(m.title);
    m_width->setValue(m.page.paperWidth);
    m_height->setValue(m.page.paperHeight);
    // Only 2 selects the second entry. Any other number is shown as the first, and store writes
    // that one as 1.
    m_orientation->setCurrentIndex(m.page.orientation == 2 ? 1 : 0);
    m_left->setValue(m.page.leftMargin);
    m_right->setValue(m.page.rightMargin);
    m_top->setValue(m.page.topMargin);
    m_bottom->setValue(m.page.bottomMargin);
}

void PagePanel::store(ReportModel &m) const
{
    m.title = m_title->text();
    m.page.paperWidth = m_width->value();
    m.page.paperHeight = m_height->value();
    m.page.orientation = m_orientation->currentIndex() == 1 ? 2 : 1;
    m.page.leftMargin = m_left->value();
    m.page.rightMargin = m_right->value();
    m.page.topMargin = m_top->value();
    m.page.bottomMargin = m_bottom->value();
}

// ---- parameters ----

ParametersPanel::ParametersPanel(QWidget *parent) : DesignerPanel(parent)
{
    auto *layout = new QVBoxLayout(this);
    // No switches: both columns are text. An added row starts with a placeholder name and an empty
    // value.
    m_table = new TableEditor({QStringLiteral("名称"), QStringLiteral("默认值")}, {},
                              {QStringLiteral("参数"), QString()}, this);
    layout->addWidget(m_table);
    connect(m_table, &TableEditor::edited, this, &DesignerPanel::edited);
}

void ParametersPanel::load(const ReportModel &m)
{
    QList<QStringList> rows;
    for (const ParameterModel &p : m.parameters)
        rows.append({p.name, p.value});
    m_table->setRows(rows);
}

void ParametersPanel::store(ReportModel &m) const
{
    // Built anew from the table in the order of its rows, without keys. Names are trimmed and a
    // row without a name is left out, so a half-filled row can stand in the table without reaching
    // the model.
    m.parameters.clear();
    for (const QStringList &row : m_table->rows()) {
        if (!row.value(0).trimmed().isEmpty())
            m.parameters.push_back({row.value(0).trimmed(), row.value(1)});
    }
}

// ---- data ----

DataPanel::DataPanel(QWidget *parent) : DesignerPanel(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("查询（只能是一条SELECT语句）"), this));
    m_query = new QPlainTextEdit(this);
    m_query->setObjectName(QStringLiteral("query"));
    layout->addWidget(m_query, 1);
    layout->addWidget(new QLabel(QStringLiteral("字段（类型 4 为数字，其他为文字）"), this));
    m_fields = new TableEditor({QStringLiteral("名称"), QStringLiteral("类型")}, {},
                               {QStringLiteral("字段"), QStringLiteral("1")}, this);
    // The delegate checks what is typed into the type column; store still has a fallback for a
    // cell that holds no number.
    m_fields->setNumberColumn(1, FieldTypeCell(QStringLiteral("类型")));
    layout->addWidget(m_fields, 1);
    connect(m_query, &QPlainTextEdit::textChanged, this, &DesignerPanel::edited);
    connect(m_fields, &TableEditor::edited, this, &DesignerPanel::edited);
}

void DataPanel::load(const ReportModel &m)
{
    {
        // Unlike textEdited of a line edit, textChanged is also sent when code sets the text, so
        // the query is filled with its signals blocked.
        const QSignalBlocker block(m_query);
        m_query->setPlainText(m.recordset.query);
    }
    QList<QStringList> rows;
    for (const FieldModel &f : m.recordset.fields)
        rows.append({f.name, QString::number(f.type)});
    m_fields->setRows(rows);
}

void DataPanel::store(ReportModel &m) const
{
    m.recordset.query = m_query->toPlainText();
    m.recordset.fields.clear();
    for (const QStringList &row : m_fields->rows()) {
        // Nameless rows are dropped as with the parameters. A type that is no whole number counts
        // as FieldText.
        if (!row.value(0).trimmed().isEmpty())
            m.recordset.fields.push_back({row.value(0).trimmed(), ToInt(row.value(1), FieldText)});
    }
}

// ---- bands ----

BandPanel::BandPanel(BandModel ReportModel::*band, bool withRepeat, QWidget *parent)
    : DesignerPanel(parent), m_band(band)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_height = Length(this, QStringLiteral("高度"));
    form->addRow(QStringLiteral("高度"), m_height);
    // The check box exists only for a band that offers the option. load and store test the
    // pointer, so for the other bands repeatOnPage is neither shown nor changed.
    if (withRepeat) {
        m_repeat = new QCheckBox(QStringLiteral("每页重复"), this);
        form->addRow(QString(), m_repeat);
        connect(m_repeat, &QCheckBox::toggled, this, &DesignerPanel::edited);
    }
    layout->addLayout(form);
    m_boxes = new TableEditor(BoxColumnTitles(), Switches(11, {6, 8, 10}), NewBoxRow(), this);
    m_boxes->setChoices(9, AlignmentChoices());
    SetBoxNumberColumns(m_boxes);
    layout->addWidget(m_boxes, 1);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, &DesignerPanel::edited);
    connect(m_boxes, &TableEditor::edited, this, &DesignerPanel::edited);
}

void BandPanel::load(const ReportModel &m)
{
    const BandModel &band = m.*m_band;
    {
        const QSignalBlocker b1(m_height);
        m_height->setValue(band.height);
    }
    if (m_repeat) {
        const QSignalBlocker b2(m_repeat);
        m_repeat->setChecked(band.repeatOnPage);
    }
    // Taken together with setRows: the keys of the rows are positions in this copy.
    m_loaded = band.boxes;
    QList<QStringList> rows;
    for (const BoxModel &b : band.boxes)
        rows.append(BoxToRow(b));
    m_boxes->setRows(rows);
}

void BandPanel::store(ReportModel &m) const
{
    BandModel &band = m.*m_band;
    band.height = m_height->value();
    if (m_repeat)
        band.repeatOnPage = m_repeat->isChecked();
    band.boxes.clear();
    const QList<QStringList> rows = m_boxes->rows();
    const QList<int> keys = m_boxes->keys();
    for (int i = 0; i < rows.size(); ++i) {
        // Looks into the loaded copy, not into the model, whose list earlier stores have already
        // rebuilt. With the second of three boxes removed, the model holds two, yet key 2 still
        // finds the third box here. An added row, key -1, starts from a default box.
        const int k = keys.value(i, -1);
        band.boxes.push_back(
            BoxFromRow(rows.at(i), k >= 0 && k < int(m_loaded.size()) ? m_loaded[size_t(k)] : BoxModel()));
    }
}

// ---- detail ----

DetailPanel::DetailPanel(QWidget *parent) : DesignerPanel(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_kind = new QComboBox(this);
    m_kind->addItems({QStringLiteral("表格"), QStringLiteral("表单（每条记录一份）")});
    form->addRow(QStringLiteral("明细"), m_kind);
    m_borders = NumberBox<QSpinBox>(this, QStringLiteral("边框"));
    // A sum of the three lines named in the caption: 5 is the outer frame with the column lines, 7
    // is all of them.
    m_borders->setRange(0, 7);
    form->addRow(QStringLiteral("边框（1 外框 2 行线 4 列线）"), m_borders);
    m_fontSize = NumberBox<QDoubleSpinBox>(this, QStringLiteral("字号"));
    // A loaded size below 6 is shown as 6, and the next store writes it so.
    m_fontSize->setRange(6, 72);
    form->addRow(QStringLiteral("字号"), m_fontSize);
    m_titleHeight = Length(this, QStringLiteral("标题行高"), 10);
    form->addRow(QStringLiteral("标题行高"), m_titleHeight);
    m_rowHeight = Length(this, QStringLiteral("行高"), 10);
    form->addRow(QStringLiteral("行高"), m_rowHeight);
    m_repeatTitles = new QCheckBox(QStringLiteral("每页重复列标题"), this);
    form->addRow(QString(), m_repeatTitles);
    m_adapt = NumberBox<QSpinBox>(this, QStringLiteral("打印适应"));
    m_adapt->setRange(0, 9);
    form->addRow(QStringLiteral("打印适应（3 按纸宽缩小）"), m_adapt);
    m_fitText = new QCheckBox(QStringLiteral("文字过宽时缩小字体"), this);
    form->addRow(QString(), m_fitText);
    layout->addLayout(form);
    // store reads these columns by position, so the titles, the switches at 7, 8 and 9, the
    // delegates at 3, 4 and 5, the starting row and the rows built in load must agree. An added
    // column starts 2 cm wide, visible, without a field and without growing or shrinking.
    m_columns = new TableEditor(
        {QStringLiteral("名称"), QStringLiteral("标题"), QStringLiteral("字段"),
         QStringLiteral("宽度"), QStringLiteral("标题对齐"), QStringLiteral("内容对齐"),
         QStringLiteral("格式"), QStringLiteral("可增高"), QStringLiteral("可缩小"),
         QStringLiteral("显示")},
        Switches(10, {7, 8, 9}),
        {QStringLiteral("列"), QStringLiteral("列"), QString(), QStringLiteral("2"),
         QStringLiteral("34"), QStringLiteral("34"), QString(), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("1")},
        this);
    m_columns->setChoices(4, AlignmentChoices());
    m_columns->setChoices(5, AlignmentChoices());
    m_columns->setNumberColumn(3, LengthCell(QStringLiteral("宽度")));
    layout->addWidget(m_columns, 2);
    auto *formOptions = new QFormLayout;
    m_formHeight = Length(this, QStringLiteral("表单高度"));
    formOptions->addRow(QStringLiteral("表单高度"), m_formHeight);
    m_newPage = new QCheckBox(QStringLiteral("每条记录后换页"), this);
    formOptions->addRow(QString(), m_newPage);
    layout->addLayout(formOptions);
    m_formBoxes = new TableEditor(BoxColumnTitles(), Switches(11, {6, 8, 10}), NewBoxRow(), this);
    m_formBoxes->setChoices(9, AlignmentChoices());
    SetBoxNumberColumns(m_formBoxes);
    layout->addWidget(m_formBoxes, 1);

    connect(m_kind, &QComboBox::currentIndexChanged, this, &DesignerPanel::edited);
    for (QSpinBox *box : {m_borders, m_adapt})
        connect(box, &QSpinBox::valueChanged, this, &DesignerPanel::edited);
    for (QDoubleSpinBox *box : {m_fontSize, m_rowHeight, m_titleHeight, m_formHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, &DesignerPanel::edited);
    for (QCheckBox *box : {m_repeatTitles, m_fitText, m_newPage})
        connect(box, &QCheckBox::toggled, this, &DesignerPanel::edited);
    connect(m_columns, &TableEditor::edited, this, &DesignerPanel::edited);
    connect(m_formBoxes, &TableEditor::edited, this, &DesignerPanel::edited);
}

void DetailPanel::load(const ReportModel &m)
{
    {
        const QList<QWidget *> widgets{m_kind,         m_borders,   m_adapt,    m_fontSize,
                                       m_rowHeight,    m_titleHeight, m_formHeight,
                                       m_repeatTitles, m_fitText,   m_newPage};
        // The inner block ends these blockers before the tables are filled; setRows keeps its
        // table silent by itself.
        std::vector<std::unique_ptr<QSignalBlocker>> blockers;
        for (QWidget *w : widgets)
            blockers.push_back(std::make_unique<QSignalBlocker>(w));
        // The grid's and the form's settings are both loaded whatever the kind, and both are
        // stored, so switching the kind there and back loses neither.
        m_kind->setCurrentIndex(m.detailKind == DetailKind::Form ? 1 : 0);
        m_borders->setValue(m.grid.borderStyles);
        m_adapt->setValue(m.grid.printAdaptMethod);
        m_fontSize->setValue(m.grid.font.size);
        m_rowHeight->setValue(m.grid.rowHeight);
        m_titleHeight->setValue(m.grid.titleHeight);
        m_formHeight->setValue(m.form.height);
        // The tick stands for 2 only. Another value shows no tick and is stored as 0.
        m_repeatTitles->setChecked(m.grid.titleRepeat == 2);
        m_fitText->setChecked(m.grid.printAdaptFitText);
        m_newPage->setChecked(m.form.newPageAfter);
    }
    // The copy that the keys of the column rows point into; m_loadedBoxes below does the same for
    // the form's boxes.
    m_loadedColumns = m.grid.columns;
    QList<QStringList> rows;
    for (const ColumnModel &c : m.grid.columns)
        rows.append({c.name, c.title, c.field, Num(c.width), QString::number(c.titleCell.align),
                     QString::number(c.contentCell.align), c.contentCell.format,
                     c.contentCell.canGrow ? QStringLiteral("1") : QStringLiteral("0"),
                     c.contentCell.canShrink ? QStringLiteral("1") : QStringLiteral("0"),
                     c.visible ? QStringLiteral("1") : QStringLiteral("0")});
    m_columns->setRows(rows);
    m_loadedBoxes = m.form.boxes;
    QList<QStringList> boxRows;
    for (const BoxModel &b : m.form.boxes)
        boxRows.append(BoxToRow(b));
    m_formBoxes->setRows(boxRows);
}

void DetailPanel::store(ReportModel &m) const
{
    m.detailKind = m_kind->currentIndex() == 1 ? DetailKind::Form : DetailKind::Grid;
    m.grid.borderStyles = m_borders->value();
    m.grid.printAdaptMethod = m_adapt->value();
    m.grid.font.size = m_fontSize->value();
    m.grid.rowHeight = m_rowHeight->value();
    m.grid.titleHeight = m_titleHeight->value();
    m.grid.titleRepeat = m_repeatTitles->isChecked() ? 2 : 0;
    m.grid.printAdaptFitText = m_fitText->isChecked();
    m.form.height = m_formHeight->value();
    m.form.newPageAfter = m_newPage->isChecked();
    m.grid.columns.clear();
    const QList<QStringList> rows = m_columns->rows();
    const QList<int> keys = m_columns->keys();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        const int k = keys.value(i, -1);
        // Begins with the loaded column so that settings without a table column are kept, then
        // overwrites what the row shows.
        ColumnModel c = k >= 0 && k < int(m_loadedColumns.size()) ? m_loadedColumns[size_t(k)]
                                                                  : ColumnModel();
        // Taken as typed: column rows are not trimmed, and one without a name still gives a
        // column, unlike parameters and fields.
        c.name = row.value(0);
        c.title = row.value(1);
        c.field = row.value(2);
        // An unreadable width or alignment leaves the loaded one, or the default for an added
        // column.
        c.width = ToDouble(row.value(3), c.width);
        c.titleCell.align = ToInt(row.value(4), c.titleCell.align);
        c.contentCell.align = ToInt(row.value(5), c.contentCell.align);
        c.contentCell.format = row.value(6);
        c.contentCell.canGrow = row.value(7) == QLatin1String("1");
        c.contentCell.canShrink = row.value(8) == QLatin1String("1");
        c.visible = row.value(9) == QLatin1String("1");
        m.grid.columns.push_back(c);
    }
    m.form.boxes.clear();
    const QList<QStringList> boxRows = m_formBoxes->rows();
    const QList<int> boxKeys = m_formBoxes->keys();
    for (int i = 0; i < boxRows.size(); ++i) {
        // The same lookup as for a band's boxes, with the form's own table and copy; the keys of
        // the column table do not apply here.
        const int k = boxKeys.value(i, -1);
        m.form.boxes.push_back(BoxFromRow(
            boxRows.at(i), k >= 0 && k < int(m_loadedBoxes.size()) ? m_loadedBoxes[size_t(k)] : BoxModel()));
    }
}

} // namespace report
