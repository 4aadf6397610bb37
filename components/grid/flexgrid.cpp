/*
 * Shows and edits a list in two table views that share one model and one selection: the main view,
 * and an overlay that holds the leading columns still while the main view scrolls sideways.
 * Callers count rows from 1, with row 0 as the titles; the model and the views count from 0.
 * Settings and column values are stored first and then pushed into both views. Typed edits pass
 * mayEdit, confirmEdit and commitEdit, which tell the handlers before and after. Binding, grouping
 * and clearing replace the records and end in afterReset, which brings the views back in line.
 */
#include "components/grid/flexgrid.h"

#include "components/db/recordset.h"
#include "components/ui/numberformat.h"
#include "components/ui/typedtext.h"
#include "components/ui/wincolor.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <queue>

namespace grid {

namespace {

// Public widths, heights and positions are in twips, the views work in pixels: 960 twips are 64
// pixels.
constexpr int kTwipsPerPixel = 15;
constexpr int kDefaultColumnWidth = 64; // pixels
constexpr int kTextPadding = 4;
constexpr int kAutoSizeSample = db::kHeaviestKept; // longest texts measured per column
constexpr int kAutoSizeEnds = 100;   // first and last rows measured as well
constexpr int kAutoSizeScan = 200000; // rows weighed per column at most
constexpr int kAutoSizeMax = 600;
constexpr int kOutlineBox = 9;

// Rounds to the nearest pixel: 7 twips give 0 and 8 give 1.
int PixelsFromTwips(int twips) { return int(std::lround(double(twips) / kTwipsPerPixel)); }

QColor ColorFromValue(const QVariant &value)
{
    // An empty or null value gives an invalid colour. Stored for a cell, it means that the cell
    // has no colour of its own, and Cell then answers with the grid's default.
    if (!value.isValid() || value.isNull())
        return QColor();
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    return ok ? ui::FromWinColor(v) : QColor();
}

void DrawCheckBox(QPainter *p, const QRect &cell, bool checked, const QColor &ink)
{
    // The box takes at most 13 pixels and leaves 4 free in the smaller direction. A cell under 9
    // pixels in either direction gets no box: 8 - 4 = 4 is below the limit of 5.
    const int side = qMin(13, qMin(cell.width(), cell.height()) - 4);
    if (side < 5)
        return;
    const QRect box(cell.x() + (cell.width() - side) / 2, cell.y() + (cell.height() - side) / 2, side, side);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QColor(0x7A, 0x8A, 0x99));
    p->setBrush(Qt::white);
    // A one-pixel outline reaches one pixel further right and down than its rectangle, so the
    // rectangle is shrunk to keep the outline inside the box.
    p->drawRect(box.adjusted(0, 0, -1, -1));
    if (checked) {
        p->setRenderHint(QPainter::Antialiasing, true);
        // The stroke is 2 pixels wide in a full box of 13 and never thinner than 1.6. It takes the
        // text colour of the cell when there is one.
        QPen pen(ink.isValid() ? ink : QColor(0x1F, 0x3A, 0x5F), qMax(1.6, side / 6.5));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p->setPen(pen);
        const QPointF a(box.left() + side * 0.22, box.top() + side * 0.52);
        const QPointF b(box.left() + side * 0.42, box.top() + side * 0.72);
        const QPointF c(box.left() + side * 0.78, box.top() + side * 0.28);
        p->drawPolyline(QPolygonF({a, b, c}));
    }
    p->restore();
}

// How WordWrap breaks `text` into lines `width` pixels wide: at word
// boundaries, or anywhere when a word is wider than that.
int WrapFlags(const QFontMetrics &fm, int width, const QString &text)
{
    // A word wider than the column stays whole under word wrapping, so the measured rectangle
    // exceeds the width; that is the sign to break anywhere. The height of 1 << 20 only keeps the
    // layout from being limited. Painting and fitRowHeights both ask here, so the measured height
    // fits the lines drawn.
    const QRect words = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return words.width() > width ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
}

// Which lines a grid-lines setting draws: {horizontal, vertical}.
std::pair<bool, bool> LineSet(int style)
{
    // A setting that is not listed, such as 1, draws both directions.
    switch (style) {
    case 0: return {false, false};
    case 4: case 5: case 6: return {true, false};
    case 8: case 9: case 10: case 11: return {false, true};
    default: return {true, true};
    }
}

} // namespace

// ---------------------------------------------------------------- header

class FlexHeader : public QHeaderView {
public:
    FlexHeader(FlexGrid *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setMinimumSectionSize(0);
        setDefaultSectionSize(kDefaultColumnWidth);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        if (!rect.isValid())
            return;
        p->save();
        const QColor bg = m_grid->m_backColorFixed;
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        fill.setColorAt(0, bg.lighter(104));
        fill.setColorAt(1, bg);
        p->fillRect(rect, fill);
        const auto [horizontal, vertical] = LineSet(m_grid->m_gridLinesFixed);
        p->setPen(m_grid->m_gridColorFixed);
        if (horizontal)
            p->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (vertical)
            p->drawLine(rect.topRight(), rect.bottomRight());

        QRect textRect = rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
        if ((m_grid->m_explorerBar & 4) && m_grid->m_sortColumn == logical) {
            const int s = 4;
            const QPoint c(rect.right() - 8, rect.center().y());
            QPolygon mark;
            // Even settings are the descending ones, by the same parity that sortRows uses.
            // Descending points down, ascending up.
            if (m_grid->m_sortSetting % 2 == 0) // descending
                mark << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2)
                     << QPoint(c.x(), c.y() + s / 2 + 1);
            else
                mark << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2)
                     << QPoint(c.x(), c.y() - s / 2 - 1);
            p->setRenderHint(QPainter::Antialiasing, true);
            p->setPen(Qt::NoPen);
            p->setBrush(m_grid->m_gridColorFixed.darker(130));
            p->drawPolygon(mark);
            // The title gives up 12 pixels so that a long one is cut before it runs into the mark;
            // measureColumns adds the same 12 to the width.
            textRect.setRight(textRect.right() - 12);
        }
        const QString title = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
        const int align = model() ? model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt()
                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
        p->setPen(m_grid->m_foreColorFixed);
        p->setFont(font());
        p->drawText(textRect, align, fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
        p->restore();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        // Beyond the last title the header shows the grid's background.
        const int end = length() - offset();
        // Sections 300 pixels long, scrolled by 50, end at 250; in a header 400 wide the rest from
        // 250 to 400 is filled here, because no section paints it.
        if (end < viewport()->width()) {
            QPainter p(viewport());
            p.fillRect(QRect(qMax(0, end), 0, viewport()->width() - qMax(0, end), viewport()->height()),
                       m_grid->m_backColorBkg);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base class reports the section click first, so a sort started by that click is
        // finished when the Click handlers run.
        QHeaderView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            Q_EMIT m_grid->Click();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QHeaderView::mouseDoubleClickEvent(event);
        Q_EMIT m_grid->DblClick();
    }

private:
    FlexGrid *m_grid;
};

// ---------------------------------------------------------------- delegate

class FlexDelegate : public QStyledItemDelegate {
public:
    FlexDelegate(FlexGrid *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const FlexGrid *g = m_grid;
        const int row = index.row();
        const int col = index.column();
        const bool fixed = col < g->m_fixedCols;
        // Cells of the fixed columns keep their own look even in a selected row.
        const bool selected = (option.state & QStyle::State_Selected) && !fixed;
        const bool node = index.data(FlexGridModel::NodeRole).toBool();
        const QVariant back = index.data(Qt::BackgroundRole);
        const QVariant fore = index.data(Qt::ForegroundRole);

        QColor bg;
        // The order is the rule: fixed columns first, then the selection, the cell's own colour,
        // the shade of group rows, the alternate colour of every second row, and last the plain
        // background.
        if (fixed)
            bg = g->m_backColorFixed;
        else if (selected)
            bg = g->m_backColorSel;
        else if (back.isValid())
            bg = back.value<QColor>();
        else if (node)
            bg = QColor(0xEC, 0xEC, 0xE6);
        else if (row % 2 == 1 && g->m_backColorAlternate.isValid())
            bg = g->m_backColorAlternate;
        else
            bg = g->m_backColor;
        // A cell's own text colour (a mark such as a reversed document's
        // red) shows on a selected row too; the selection is its background.
        QColor ink;
        if (fixed)
            ink = g->m_foreColorFixed;
        else if (fore.isValid())
            ink = fore.value<QColor>();
        else if (selected)
            ink = g->m_foreColorSel;
        else
            ink = g->m_foreColor;

        const QRect r = option.rect;
        p->fillRect(r, bg);

        const QVariant check = index.data(Qt::CheckStateRole);
        // A cell with a check state shows the box alone; its text is not drawn.
        if (check.isValid()) {
            DrawCheckBox(p, r, check.toInt() == Qt::Checked, ink);
        } else {
            QRect textRect = r.adjusted(kTextPadding, 0, -kTextPadding, 0);
            if (node && g->m_outlineBar != 0 && col == g->m_outlineCol) {
                const QRect box(r.x() + 3, r.y() + (r.height() - kOutlineBox) / 2, kOutlineBox, kOutlineBox);
                p->save();
                p->setPen(QColor(0x80, 0x80, 0x80));
                p->setBrush(Qt::white);
                p->drawRect(box.adjusted(0, 0, -1, -1));
                p->setPen(QColor(0x20, 0x20, 0x20));
                const int cy = box.center().y();
                // The level stroke is drawn for both states and reads as a minus; a collapsed
                // group adds the upright one and turns it into a plus.
                p->drawLine(box.left() + 2, cy, box.right() - 2, cy);
                if (index.data(FlexGridModel::CollapsedRole).toBool())
                    p->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
                p->restore();
                // The caption starts behind the box: in a cell at x = 0 the box covers 3 to 11 and
                // the text begins at 15.
                textRect.setLeft(box.right() + 4);
            }
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.isEmpty()) {
                const int align = index.data(Qt::TextAlignmentRole).toInt();
                p->setPen(ink);
                QFont f = option.font;
                if (node)
                    f.setBold(true);
                p->setFont(f);
                const QFontMetrics fm(f);
                // The view's own word wrap stays off; the delegate decides between wrapped lines
                // and one line cut with an ellipsis.
                if (g->m_wordWrap)
                    p->drawText(textRect, align | WrapFlags(fm, textRect.width(), text), text);
                else
                    p->drawText(textRect, align, fm.elidedText(text, Qt::ElideRight, textRect.width()));
            }
        }

        // The table's own grid is switched off, so each cell draws its lines on its right and
        // bottom edge, after the background that would cover them.
        const auto [horizontal, vertical] = LineSet(fixed ? g->m_gridLinesFixed : g->m_gridLines);
        if (horizontal || vertical) {
            p->setPen(fixed ? g->m_gridColorFixed : g->m_gridColor);
            if (horizontal)
                p->drawLine(r.bottomLeft(), r.bottomRight());
            if (vertical)
                p->drawLine(r.topRight(), r.bottomRight());
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        return QSize(option.fontMetrics.horizontalAdvance(text) + 2 * kTextPadding, m_grid->defaultRowHeight());
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        ui::DropNulCharacters(editor);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(index.data(Qt::EditRole).toString());
            line->selectAll();
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The text does not go to the model that was passed in but through commitEdit, which fires
        // AfterEdit and ignores an editor that closes while the grid is being destroyed.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            m_grid->commitEdit(index, line->text());
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // One pixel is left free at the right and the bottom, so the grid lines stay visible
        // around the open editor.
        editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
    }

private:
    FlexGrid *m_grid;
};

// ---------------------------------------------------------------- view

class FlexTableView : public QTableView {
public:
    FlexTableView(FlexGrid *grid, bool frozen, QWidget *parent)
        : QTableView(parent), m_grid(grid), m_isFrozen(frozen)
    {
        setHorizontalHeader(new FlexHeader(grid, this));
        setShowGrid(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setTabKeyNavigation(false);
        verticalHeader()->hide();
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Both views scroll by whole rows, so a scroll bar value is a row position and can be
        // copied from one view to the other.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        // Only these triggers count as a user's attempt and go through the checks; any other
        // trigger is passed on to the base class as it is.
        const bool attempt = trigger == DoubleClicked || trigger == EditKeyPressed || trigger == AnyKeyPressed
            || trigger == AllEditTriggers;
        if (attempt) {
            if (!index.isValid())
                return false;
            if (indexWidget(index))
                return QTableView::edit(index, trigger, event); // its editor is open already
            // A leading column lies beneath the overlay, where an editor of the main view would be
            // covered. The overlay takes the request over and runs the checks below itself.
            if (!m_isFrozen && index.column() < m_grid->frozenCount() && m_grid->m_frozen->isVisible())
                return m_grid->m_frozen->edit(index, trigger, event);
            if (!m_grid->mayEdit(index, trigger != DoubleClicked))
                return false;
            // A trigger that is switched off has to stop here, before confirmEdit, or BeforeEdit
            // would fire for an editor that does not open.
            if (!(editTriggers() & trigger) && trigger != AllEditTriggers)
                return false;
            // The handlers are asked last, when all other tests have passed.
            if (!m_grid->confirmEdit(index))
                return false;
        }
        return QTableView::edit(index, trigger, event);
    }

    // Qt's search would move the current row to a text that starts with the typed characters. Here
    // typed characters belong to KeyPress and to editing.
    void keyboardSearch(const QString &) override {}

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        if (m_isFrozen) {
            // The overlay shows only its own columns and never scrolls
            // sideways; its rows stay in step with the main view.
            QTableView::scrollTo(index, hint);
            return;
        }
        const int frozen = m_grid->frozenCount();
        QTableView::scrollTo(index, hint);
        // To the base class a cell behind the overlay counts as visible. With an overlay of 120
        // pixels and a cell that starts at 80, the bar goes back by 40 and the cell moves to 120,
        // right beside the overlay.
        if (frozen > 0 && index.isValid() && index.column() >= frozen && m_grid->m_frozen->isVisible()) {
            const int covered = m_grid->m_frozen->width();
            const QRect r = visualRect(index);
            if (r.left() < covered)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (covered - r.left()));
        }
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        int ascii = 0;
        const QString text = event->text();
        // The typed character is the key code. Enter, Backspace and Escape have fixed codes for
        // the case that their event carries no text; other keys without text stay at 0 and fire no
        // KeyPress.
        if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            ascii = text.at(0).unicode();
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ascii = 13;
        else if (event->key() == Qt::Key_Backspace)
            ascii = 8;
        else if (event->key() == Qt::Key_Escape)
            ascii = 27;
        // While an editor is open its keys are not offered to KeyPress.
        if (ascii != 0 && state() != EditingState && !m_replaying) {
            int key = ascii;
            // The handlers get the code by reference: 0 swallows the key, and another value
            // replaces it.
            Q_EMIT m_grid->KeyPress(key);
            if (key == 0) {
                event->accept();
                return;
            }
            if (key != ascii) {
                const QString replaced = QString(QChar(char16_t(key)));
                QKeyEvent other(QEvent::KeyPress, key == 32 ? int(Qt::Key_Space) : int(Qt::Key_unknown),
                                event->modifiers(), replaced, event->isAutoRepeat());
                // The flag keeps the replaced key from being offered to KeyPress again. A handler
                // that swaps upper and lower case would otherwise change it back and forth without
                // end.
                m_replaying = true;
                keyPressEvent(&other);
                m_replaying = false;
                event->setAccepted(other.isAccepted());
                return;
            }
        }
        if (event->key() == Qt::Key_Space && state() != EditingState) {
            const QModelIndex i = currentIndex();
            // Space on a check box cell is used up here even while editing is off, so the base
            // class does not act on it as well. ToggleCheck makes the remaining tests.
            if (i.isValid() && m_grid->m_model->data(i, Qt::CheckStateRole).isValid()) {
                if (m_grid->m_editable != EditNone)
                    m_grid->ToggleCheck(i.row() + 1, i.column());
                event->accept();
                return;
            }
        }
        QTableView::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A click on the outline box only opens or closes the group: the base class does not see
        // it, so neither the current cell nor the selection moves.
        if (event->button() == Qt::LeftButton && m_grid->outlineHit(this, event->position().toPoint())) {
            const QModelIndex i = indexAt(event->position().toPoint());
            m_grid->IsCollapsed(i.row() + 1, !m_grid->IsCollapsed(i.row() + 1));
            event->accept();
            return;
        }
        // The base class goes first, so the clicked cell is already current when toggleAt fires
        // BeforeEdit and a handler asks for Row or Col.
        QTableView::mousePressEvent(event);
        m_pressed = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton)
            toggleAt(m_pressed);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        // Qt sends a double click in place of the second press, so without this the second of two
        // fast clicks on a check box would be lost.
        if (event->button() == Qt::LeftButton)
            toggleAt(indexAt(event->position().toPoint()));
        Q_EMIT m_grid->DblClick();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QTableView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            Q_EMIT m_grid->Click();
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        // The overlay is placed by the sizes of the main view, so only that one reports its
        // changes; the overlay must not trigger its own placement.
        if (!m_isFrozen)
            m_grid->updateFrozenGeometry();
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex next = QTableView::moveCursor(action, modifiers);
        if (!m_isFrozen && next.isValid())
            scrollTo(next);
        return next;
    }

private:
    void toggleAt(const QModelIndex &i)
    {
        // The mouse toggles only under EditKeyboardMouse, while Space in keyPressEvent works under
        // any setting except EditNone.
        if (!i.isValid() || m_grid->m_editable != EditKeyboardMouse)
            return;
        if (!m_grid->m_model->data(i, Qt::CheckStateRole).isValid() || i.column() < m_grid->m_fixedCols)
            return;
        m_grid->ToggleCheck(i.row() + 1, i.column());
    }

    FlexGrid *m_grid;
    bool m_isFrozen;
    bool m_replaying = false;
    QPersistentModelIndex m_pressed;
};

// ---------------------------------------------------------------- grid

FlexGrid::FlexGrid(QWidget *parent)
    : QWidget(parent),
      m_model(new FlexGridModel(this)),
      m_backColor(Qt::white),
      m_foreColor(Qt::black),
      m_backColorSel(0x31, 0x6A, 0xC5),
      m_foreColorSel(Qt::white),
      m_backColorFixed(0xF0, 0xF0, 0xF0),
      m_foreColorFixed(Qt::black),
      m_backColorBkg(Qt::white),
      m_sheetBorder(0x80, 0x80, 0x80),
      m_gridColor(0xD4, 0xD4, 0xD4),
      m_gridColorFixed(0xA0, 0xA0, 0xA0)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new FlexTableView(this, false, this);
    layout->addWidget(m_view);
    m_view->setModel(m_model);
    m_delegate = new FlexDelegate(this, m_view);
    m_view->setItemDelegate(m_delegate);

    m_frozen = new FlexTableView(this, true, m_view);
    m_frozen->setModel(m_model);
    // Sharing the selection model gives both views one current cell and one selection. It has to
    // follow setModel, which installs a fresh selection model in the view.
    m_frozen->setSelectionModel(m_view->selectionModel());
    m_frozen->setItemDelegate(new FlexDelegate(this, m_frozen));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->horizontalHeader()->setSectionsMovable(false);
    m_frozen->hide();

    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)}) {
        // The filter sees mouse events before the views and headers do, which lets eventFilter
        // stop a press for either view.
        v->viewport()->installEventFilter(this);
        v->horizontalHeader()->viewport()->installEventFilter(this);
        v->horizontalHeader()->installEventFilter(this);
        connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, &FlexGrid::onSectionClicked);
        connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, &FlexGrid::onSectionResized);
    }
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, &FlexGrid::onSectionMoved);
    // The bars are linked both ways, so scrolling in either view moves the other. This comes to
    // rest at once, because valueChanged fires only when the value really changes.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &FlexGrid::onCurrentChanged);
    // The ranges cached by selectedRanges are row numbers, so they are dropped on each change of
    // the selection and on each model change that can shift rows.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { invalidateSelection(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { invalidateSelection(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { invalidateSelection(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { invalidateSelection(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { invalidateSelection(); });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &, int first, int last) {
        // New columns start in the views with Qt's own width and visible in the overlay as well;
        // the stored column settings must be pushed into them.
        for (int c = first; c <= last; ++c)
            applyColumn(c);
        updateFrozenView();
    });

    // The setters are called rather than the members filled, because they also hand their values
    // to the views. The grid starts with its title row alone and no columns.
    applyLook();
    applySelectionMode();
    RowHeightMin(0);
    Editable(int(EditNone));
    AllowUserResizing(0);
    ScrollTrack(false);
    Rows(1);
    Cols(0);
}

FlexGrid::~FlexGrid()
{
    // An editor still open loses its focus while the widgets go: nothing of
    // it is committed and no event reaches a window that is going away.
    m_destroying = true;
    // With the signals blocked no handler hears of changes made while the child widgets are
    // destroyed.
    blockSignals(true);
}

QTableView *FlexGrid::view() const { return m_view; }
QTableView *FlexGrid::frozenView() const { return m_frozen; }

bool FlexGrid::Create(QWidget *parent, int left, int top, int width, int height, int)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(left, top, width, height);
    show();
    return true;
}

bool FlexGrid::Move(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    return true;
}

// ---- shape and text

int FlexGrid::Rows() const { return m_model->rowCount() + 1; }

void FlexGrid::Rows(int rows)
{
    const int before = m_model->rowCount();
    // The count includes the title row: Rows(11) leaves 10 records, and 0 or less counts as 1.
    m_model->setRowCount(qMax(1, rows) - 1);
    if (m_model->rowCount() < before) {
        // Group rows may be among the rows cut off, so they are counted again. Growing the grid
        // skips this.
        m_nodeCount = 0;
        for (const RowRecord &r : m_model->records())
            m_nodeCount += r.node ? 1 : 0;
    }
}

int FlexGrid::Cols() const { return m_model->columnCount(); }

void FlexGrid::Cols(int cols)
{
    m_model->setColumnCount(cols);
    // The outline box needs a column that exists, so it falls back to the first one.
    if (m_outlineCol >= Cols())
        m_outlineCol = 0;
    updateFrozenView();
}

void FlexGrid::FixedCols(int cols)
{
    m_fixedCols = qMax(0, cols);
    m_model->setFixedCols(m_fixedCols);
    updateFrozenView();
    Refresh();
}

void FlexGrid::FrozenCols(int cols)
{
    m_frozenCols = qMax(0, cols);
    updateFrozenView();
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    if (!validCol(col))
        return QString();
    if (row == 0)
        return m_model->columns()[size_t(col)].title;
    return m_model->text(row - 1, col);
}

void FlexGrid::TextMatrix(int row, int col, const QString &text)
{
    if (!validCol(col))
        return;
    if (row == 0) {
        m_model->columns()[size_t(col)].title = text;
        m_model->notifyHeaderChanged(col, col);
        return;
    }
    m_model->setText(row - 1, col, text);
}

double FlexGrid::ValueMatrix(int row, int col) const
{
    // A stored number is read as it is (rounded as its text shows it),
    // without making the text: summing a long list stays cheap.
    if (row >= 1) {
        // Without a stored value, or with one of another type, the method goes on to the text
        // below.
        if (const QVariant *stored = m_model->storedValue(row - 1, col)) {
            const void *v = stored->constData();
            switch (stored->typeId()) {
            case QMetaType::Int: return *static_cast<const int *>(v);
            case QMetaType::UInt: return *static_cast<const uint *>(v);
            case QMetaType::LongLong: return double(*static_cast<const qlonglong *>(v));
            case QMetaType::ULongLong: return double(*static_cast<const qulonglong *>(v));
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = stored->typeId() == QMetaType::Double ? *static_cast<const double *>(v)
                                                                       : *static_cast<const float *>(v);
                // The rounding to 4 decimals matches what the number texts show, so a sum of these
                // values agrees with the figures on screen. Infinite and undefined values count as
                // 0.
                return std::isfinite(d) ? std::round(d * 10000.0) / 10000.0 : 0.0;
            }
            // True is -1, the same value that ToggleCheck writes for a checked cell.
            case QMetaType::Bool: return *static_cast<const bool *>(v) ? -1.0 : 0.0;
            default: break;
            }
        }
    }
    const QString t = TextMatrix(row, col).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    // A check column whose text is no number answers by its check state instead.
    if (row >= 1 && validCol(col) && m_model->columns()[size_t(col)].dataType == DataBoolean)
        return m_model->isChecked(row - 1, col) ? -1.0 : 0.0;
    return 0.0;
}

QString FlexGrid::Text() const
{
    const QModelIndex i = m_view->currentIndex();
    // Without a current cell the title of the remembered column is returned.
    return i.isValid() ? m_model->text(i.row(), i.column()) : TextMatrix(0, Col());
}

void FlexGrid::Text(const QString &text)
{
    const QModelIndex i = m_view->currentIndex();
    if (i.isValid())
        m_model->setText(i.row(), i.column(), text);
}

void FlexGrid::FormatString(const QString &format)
{
    m_formatString = format;
    QString head = format;
    const qsizetype semicolon = head.indexOf(QLatin1Char(';'));
    // Only the part before the first semicolon describes columns. "<Name|>Price;x" gives two: Name
    // aligned left and Price aligned right.
    if (semicolon >= 0)
        head.truncate(semicolon);
    const QStringList fields = head.split(QLatin1Char('|'));
    // The columns must exist before their entries are filled in the loop.
    Cols(int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        QString title = fields.at(c);
        ColumnInfo &info = m_model->columns()[size_t(c)];
        // One leading mark sets the alignment and is taken off the title. A title without a mark
        // leaves the alignment of its column alone.
        if (title.startsWith(QLatin1Char('<'))) {
            info.alignment = AlignLeftCenter;
            title.remove(0, 1);
        } else if (title.startsWith(QLatin1Char('^'))) {
            info.alignment = AlignCenterCenter;
            title.remove(0, 1);
        } else if (title.startsWith(QLatin1Char('>'))) {
            info.alignment = AlignRightCenter;
            title.remove(0, 1);
        }
        info.title = title;
    }
    m_model->notifyAllChanged();
}

void FlexGrid::Clear()
{
    m_model->clearRows();
    // The number of group rows and the sort mark describe the rows that are gone, so both are
    // reset before the views are brought up to date.
    m_nodeCount = 0;
    m_sortColumn = -1;
    afterReset();
}

void FlexGrid::AddItem(const QString &item, int index)
{
    RowRecord record;
    const QStringList fields = item.split(QLatin1Char('\t'));
    // The row gets one cell for each column: fields beyond the last column are dropped and missing
    // ones stay empty.
    record.cells.resize(size_t(Cols()));
    for (int c = 0; c < Cols() && c < fields.size(); ++c)
        record.cells[size_t(c)] = fields.at(c);
    // The index counts the title row as 0. With 3 records, index 1 inserts at the top, while 0, a
    // negative index or one above 3 appends.
    const int at = (index >= 1 && index <= Rows() - 1) ? index - 1 : m_model->rowCount();
    m_model->insertRecord(at, std::move(record));
    // Spans are kept by row number and have to follow the shifted rows, and a row added inside a
    // collapsed group must be hidden.
    if (m_nodeCount > 0) {
        applySpans();
        applyRowVisibility();
    }
}

void FlexGrid::RemoveItem(int row)
{
    if (!validRow(row))
        return;
    // Read before the record is removed. When a group row goes, the rows beneath it fall to the
    // group above, so spans and visibility are worked out again.
    const bool node = m_model->records()[size_t(row - 1)].node;
    m_model->removeRecord(row - 1);
    if (node) {
        --m_nodeCount;
        applySpans();
        applyRowVisibility();
    }
}

int FlexGrid::Row() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void FlexGrid::Row(int row)
{
    QItemSelectionModel *sm = m_view->selectionModel();
    // Row 0 leaves no current cell and no selection.
    if (row == 0) {
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    if (!validRow(row) || Cols() == 0)
        return;
    const int col = qBound(0, Col(), Cols() - 1);
    // The selection model is called directly and does not know the selection mode of the views, so
    // the flags must widen the selection to whole rows or columns.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_selectionMode == SelectionByRow || m_selectionMode == SelectionListBox)
        flags |= QItemSelectionModel::Rows;
    else if (m_selectionMode == SelectionByColumn)
        flags |= QItemSelectionModel::Columns;
    sm->setCurrentIndex(m_model->index(row - 1, col), flags);
}

int FlexGrid::Col() const
{
    const QModelIndex i = m_view->currentIndex();
    if (i.isValid())
        return i.column();
    // Without a current cell the last column is remembered, held within the columns there are.
    return Cols() > 0 ? qBound(0, m_pendingCol, Cols() - 1) : m_pendingCol;
}

void FlexGrid::Col(int col)
{
    if (!validCol(col))
        return;
    const QModelIndex i = m_view->currentIndex();
    if (!i.isValid()) {
        m_pendingCol = col;
        return;
    }
    // NoUpdate moves the current cell alone and leaves the selection as it is.
    m_view->selectionModel()->setCurrentIndex(m_model->index(i.row(), col), QItemSelectionModel::NoUpdate);
}

QVariant FlexGrid::RowData(int row) const
{
    if (row == 0)
        return m_titleRowData;
    if (!validRow(row))
        return QVariant();
    const std::unique_ptr<QVariant> &data = m_model->records()[size_t(row - 1)].data;
    // A row without stored data has no variant at all and answers with an empty one.
    return data ? *data : QVariant();
}

void FlexGrid::RowData(int row, const QVariant &data)
{
    if (row == 0)
        m_titleRowData = data;
    else if (validRow(row))
        m_model->records()[size_t(row - 1)].data = std::make_unique<QVariant>(data);
}

bool FlexGrid::RowHidden(int row) const
{
    return validRow(row) && m_model->records()[size_t(row - 1)].hidden;
}

void FlexGrid::RowHidden(int row, bool hidden)
{
    if (!validRow(row))
        return;
    m_model->records()[size_t(row - 1)].hidden = hidden;
    // With groups a row may also be hidden by its collapsed group, so all rows are worked out
    // together. During a replacement only the flag is set, since bind and Subtotal apply the flags
    // in afterReset.
    if (m_nodeCount > 0 || m_model->replacing()) {
        if (!m_model->replacing())
            applyRowVisibility();
        return;
    }
    m_view->setRowHidden(row - 1, hidden);
    m_frozen->setRowHidden(row - 1, hidden);
}

int FlexGrid::defaultRowHeight() const
{
    return qMax(m_rowHeightMin, m_view->fontMetrics().height() + 6);
}

int FlexGrid::headerHeight() const
{
    // A negative height means that none was set, and the height follows the font.
    return m_headerHeight >= 0 ? m_headerHeight : m_view->fontMetrics().height() + 8;
}

int FlexGrid::RowHeight(int row) const
{
    if (row == 0)
        return headerHeight() * kTwipsPerPixel;
    if (!validRow(row))
        return 0;
    const int h = m_view->rowHeight(row - 1);
    // Qt reports height 0 for a hidden row; the default height is returned for it instead.
    return (h > 0 ? h : defaultRowHeight()) * kTwipsPerPixel;
}

void FlexGrid::RowHeight(int row, int twips)
{
    const int px = twips < 0 ? -1 : PixelsFromTwips(twips);
    if (row == 0) {
        m_headerHeight = px;
        for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)})
            v->horizontalHeader()->setFixedHeight(headerHeight());
        updateFrozenGeometry();
        return;
    }
    if (!validRow(row))
        return;
    // A negative height asks for the default one; any other is raised to the minimum row height.
    const int size = px < 0 ? defaultRowHeight() : qMax(px, m_rowHeightMin);
    m_view->setRowHeight(row - 1, size);
    m_frozen->setRowHeight(row - 1, size);
}

void FlexGrid::RowHeightMin(int twips)
{
    // The twips are kept beside the pixels because the rounding cannot be undone: 100 twips give 7
    // pixels, which would read back as 105.
    m_rowHeightMinTwips = qMax(0, twips);
    m_rowHeightMin = PixelsFromTwips(m_rowHeightMinTwips);
    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)}) {
        v->verticalHeader()->setDefaultSectionSize(defaultRowHeight());
        v->horizontalHeader()->setFixedHeight(headerHeight());
    }
}

int FlexGrid::RowPos(int row) const
{
    if (row == 0)
        return 0;
    if (!validRow(row))
        return 0;
    // The view counts from below its header, so the height of the header is added. A row scrolled
    // off the top gives a position above the end of the header.
    const int y = m_view->horizontalHeader()->height() + m_view->rowViewportPosition(row - 1);
    return y * kTwipsPerPixel;
}

int FlexGrid::ColPos(int col) const
{
    if (!validCol(col))
        return 0;
    // Leading columns are asked of the overlay, where they stand still; in the main view they
    // scroll away beneath it.
    const QTableView *v = col < frozenCount() && m_frozen->isVisible() ? m_frozen : m_view;
    return v->columnViewportPosition(col) * kTwipsPerPixel;
}

// ---- columns

bool FlexGrid::ColHidden(int col) const { return validCol(col) && m_model->columns()[size_t(col)].hidden; }

void FlexGrid::ColHidden(int col, bool hidden)
{
    if (!validCol(col))
        return;
    m_model->columns()[size_t(col)].hidden = hidden;
    applyColumn(col);
    updateFrozenView();
}

int FlexGrid::ColWidth(int col) const
{
    if (!validCol(col))
        return 0;
    const ColumnInfo &info = m_model->columns()[size_t(col)];
    // Qt reports width 0 for a hidden column, so the stored width is returned, the one the column
    // will have when it is shown again.
    if (info.hidden)
        return (info.width >= 0 ? info.width : kDefaultColumnWidth) * kTwipsPerPixel;
    return m_view->columnWidth(col) * kTwipsPerPixel;
}

int FlexGrid::NaturalColWidth(int col) const
{
    if (!validCol(col))
        return 0;
    const ColumnInfo &info = m_model->columns()[size_t(col)];
    // A last column stretched to fill the view answers with the width it was given, not with the
    // one it has on screen.
    if (info.hidden || (m_extendLastCol && col == lastVisibleColumn()))
        return (info.width >= 0 ? info.width : kDefaultColumnWidth) * kTwipsPerPixel;
    return m_view->columnWidth(col) * kTwipsPerPixel;
}

void FlexGrid::ColWidth(int col, int twips)
{
    if (!validCol(col))
        return;
    // -1 stands for "not set" and is read as the default width wherever the column is applied.
    m_model->columns()[size_t(col)].width = twips < 0 ? -1 : PixelsFromTwips(twips);
    applyColumn(col);
    updateFrozenGeometry();
}

QString FlexGrid::ColFormat(int col) const { return validCol(col) ? m_model->columns()[size_t(col)].format : QString(); }

void FlexGrid::ColFormat(int col, const QString &format)
{
    if (!validCol(col))
        return;
    m_model->columns()[size_t(col)].format = format;
    m_model->notifyColumnsChanged(col, col);
}

QString FlexGrid::ColKey(int col) const { return validCol(col) ? m_model->columns()[size_t(col)].key : QString(); }

void FlexGrid::ColKey(int col, const QString &key)
{
    if (validCol(col))
        m_model->columns()[size_t(col)].key = key;
}

int FlexGrid::ColIndex(const QString &key) const
{
    // The first match wins and case counts. An empty key finds the first column without a key.
    for (int c = 0; c < Cols(); ++c) {
        if (m_model->columns()[size_t(c)].key == key)
            return c;
    }
    return -1;
}

int FlexGrid::ColDataType(int col) const { return validCol(col) ? m_model->columns()[size_t(col)].dataType : 0; }

void FlexGrid::ColDataType(int col, int type)
{
    if (!validCol(col))
        return;
    m_model->columns()[size_t(col)].dataType = type;
    m_model->notifyColumnsChanged(col, col);
}

int FlexGrid::ColAlignment(int col) const
{
    return validCol(col) ? m_model->columns()[size_t(col)].alignment : int(AlignGeneral);
}

void FlexGrid::ColAlignment(int col, int alignment)
{
    if (!validCol(col))
        return;
    m_model->columns()[size_t(col)].alignment = alignment;
    m_model->notifyColumnsChanged(col, col);
}

int FlexGrid::FixedAlignment(int col) const
{
    return validCol(col) ? m_model->columns()[size_t(col)].fixedAlignment : int(AlignGeneral);
}

void FlexGrid::FixedAlignment(int col, int alignment)
{
    if (!validCol(col))
        return;
    m_model->columns()[size_t(col)].fixedAlignment = alignment;
    m_model->notifyHeaderChanged(col, col);
}

std::vector<int> FlexGrid::measureColumns(int c1, int c2) const
{
    // Texts are measured for a bounded sample only: per column the longest
    // cells by a cheap weight, the first and last rows and the rows in view.
    // Bound cells were weighed by the recordset as it read them; their texts
    // are made for the chosen ones only.
    const int count = c2 - c1 + 1;
    const auto &rows = m_model->records();
    const int n = int(rows.size());
    using Weighted = std::pair<int, int>; // (weight, id): id >= 0 a stored row, < 0 grid row -id - 1
    using Longest = std::priority_queue<Weighted, std::vector<Weighted>, std::greater<Weighted>>;
    // Each heap has its smallest weight on top, so once it is full a heavier text pushes out the
    // lightest of the sample; an equal weight changes nothing.
    std::vector<Longest> longest(static_cast<size_t>(count));
    const auto offerTo = [](Longest &heap, int weight, int id) {
        if (weight <= 0)
            return;
        if (int(heap.size()) < kAutoSizeSample)
            heap.emplace(weight, id);
        else if (weight > heap.top().first) {
            heap.pop();
            heap.emplace(weight, id);
        }
    };
    const auto offer = [&](int c, int weight, int id) { offerTo(longest[size_t(c - c1)], weight, id); };
    std::vector<char> measured(size_t(count), 0);
    for (int c = c1; c <= c2; ++c)
        measured[size_t(c - c1)] = m_model->columns()[size_t(c)].dataType != DataBoolean;

    // Bound cells: the heaviest values of each field, weighed when the
    // recordset read its rows.
    const db::RecordsetData *source = m_model->source();
    const int first = m_model->sourceFirstColumn();
    if (source && m_model->boundRowCount() > 0) {
        const int fields = int(source->heaviest.size());
        // Field f stands in column first + f, so the loop covers the overlap of the requested
        // columns with the bound ones.
        for (int c = qMax(c1, first); c <= qMin(c2, first + fields - 1); ++c) {
            if (!measured[size_t(c - c1)])
                continue;
            // Here the id is the row number in the recordset, not in the grid, so it stays right
            // after the grid was sorted.
            for (const auto &[weight, r] : source->heaviest[size_t(c - first)])
                offer(c, weight, r);
        }
    }
    if (n > m_model->boundRowCount()) {
        // The step rounds up to stay within the scan limit: 450000 rows give (450000 + 199999) /
        // 200000 = 3, so every third row is weighed.
        const int step = n > kAutoSizeScan ? (n + kAutoSizeScan - 1) / kAutoSizeScan : 1;
        for (int r = 0; r < n; r += step) {
            const RowRecord &rec = rows[size_t(r)];
            // Group rows are left out of the measuring, and bound rows were already offered above
            // by their recordset.
            if (rec.node || rec.source >= 0)
                continue;
            for (int c = c1; c <= c2 && size_t(c) < rec.cells.size(); ++c) {
                // Grid rows are stored as negative ids to tell them from recordset rows: row 0
                // becomes -1, and -id - 1 gives 0 back.
                if (measured[size_t(c - c1)])
                    offer(c, db::TextWeight(rec.cells[size_t(c)]), -r - 1);
            }
        }
    }
    std::vector<int> shown;
    for (int r = 0; r < qMin(n, kAutoSizeEnds); ++r)
        shown.push_back(r);
    // Starting no lower than kAutoSizeEnds keeps the two loops apart: with 150 rows the first
    // takes 0 to 99 and this one 100 to 149.
    for (int r = qMax(kAutoSizeEnds, n - kAutoSizeEnds); r < n; ++r)
        shown.push_back(r);
    const int firstShown = m_view->rowAt(0);
    // Rows in view near the top are in the list already. Rows near the end may come twice, which
    // the removal of equal texts below absorbs.
    if (firstShown >= kAutoSizeEnds) {
        int lastShown = m_view->rowAt(m_view->viewport()->height() - 1);
        // No row reaches the bottom edge when the list ends above it; then up to 100 rows after
        // the first visible one are taken.
        if (lastShown < 0)
            lastShown = qMin(n - 1, firstShown + 100);
        for (int r = firstShown; r <= lastShown; ++r)
            shown.push_back(r);
    }

    const QFontMetrics header(m_view->horizontalHeader()->font());
    const QFontMetrics fm(m_view->font());
    QChar widestDigit = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d) {
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widestDigit))
            widestDigit = QChar(d);
    }
    std::vector<int> widths(static_cast<size_t>(count));
    for (int c = c1; c <= c2; ++c) {
        const ColumnInfo &info = m_model->columns()[size_t(c)];
        int best = header.horizontalAdvance(info.title) + 2 * kTextPadding + 2;
        // Room for the sort mark is kept in each column, so the title still fits once the column
        // is sorted.
        if (m_explorerBar & 4)
            best += 12;
        // A check column shows no text, so its title decides, with 24 pixels as the least.
        if (!measured[size_t(c - c1)]) {
            widths[size_t(c - c1)] = qMax(best, 24);
            continue;
        }
        // Lists repeat their texts (units, departments, dates), and texts
        // that differ in their digits alone (numbers, codes, dates) take one
        // width: each distinct text is measured once, with the widest digit
        // standing for every digit.
        std::vector<QString> texts;
        texts.reserve(longest[size_t(c - c1)].size() + shown.size());
        const auto fit = [&](QString text) {
            if (text.isEmpty())
                return;
            for (QChar &ch : text) {
                if (ch.unicode() >= u'0' && ch.unicode() <= u'9')
                    ch = widestDigit;
            }
            texts.push_back(std::move(text));
        };
        // Popping empties the heap, so each sample can be read only once.
        for (Longest &heap = longest[size_t(c - c1)]; !heap.empty(); heap.pop()) {
            const int id = heap.top().second;
            if (id >= 0)
                fit(ui::FormatNumber(db::FieldValue(source->cell(id, c - first)).ToText(), info.format));
            else
                fit(m_model->displayText(-id - 1, c));
        }
        for (int r : shown) {
            if (!rows[size_t(r)].node)
                fit(m_model->displayText(r, c));
        }
        // Sorting brings equal texts together, as std::unique removes only neighbours.
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        for (const QString &text : texts)
            best = qMax(best, fm.horizontalAdvance(text) + 2 * kTextPadding + 2);
        // The upper limit holds for a long title as well as for the texts.
        widths[size_t(c - c1)] = qMin(best, kAutoSizeMax);
    }
    return widths;
}

void FlexGrid::AutoSize(int c1, int c2)
{
    // A negative second column means the first one alone.
    if (c2 < 0)
        c2 = c1;
    if (c1 > c2)
        std::swap(c1, c2);
    c1 = qMax(0, c1);
    c2 = qMin(c2, Cols() - 1);
    if (c1 > c2)
        return;
    // Mode 1 fits the heights of the rows to the columns as they are; mode 0 fits the widths of
    // the columns.
    if (m_autoSizeMode == 1) {
        fitRowHeights(c1, c2);
        return;
    }
    if (m_autoSizeMode != 0)
        return;
    const std::vector<int> widths = measureColumns(c1, c2);
    for (int c = c1; c <= c2; ++c) {
        // The width is stored with the column before it is applied, so a later afterReset sets the
        // same width again.
        m_model->columns()[size_t(c)].width = widths[size_t(c - c1)];
        applyColumn(c);
    }
    updateFrozenGeometry();
}

void FlexGrid::fitRowHeights(int c1, int c2)
{
    const QFontMetrics fm(m_view->font());
    for (int row = 1; row < Rows(); ++row) {
        int height = defaultRowHeight();
        for (int col = c1; col <= c2; ++col) {
            const QString text = TextMatrix(row, col);
            // The text has the same padding as in the delegate, so its lines break here where they
            // break on screen.
            const int width = m_view->columnWidth(col) - 2 * kTextPadding;
            if (text.isEmpty() || ColHidden(col) || width <= 0)
                continue;
            const int flags = m_wordWrap ? WrapFlags(fm, width, text) : 0;
            // Without word wrap only line breaks inside the text add to the height. The 6 extra
            // pixels are those of defaultRowHeight.
            height = qMax(height, fm.boundingRect(QRect(0, 0, width, 1 << 20), flags, text).height() + 6);
        }
        m_view->setRowHeight(row - 1, height);
        m_frozen->setRowHeight(row - 1, height);
    }
}

void FlexGrid::WordWrap(bool on)
{
    // Only the drawing changes. The row heights stay until AutoSize runs in mode 1.
    m_wordWrap = on;
    m_view->viewport()->update();
    m_frozen->viewport()->update();
}

void FlexGrid::WidenToFit(int col, int row)
{
    if (!validCol(col) || !validRow(row) || m_autoSizeMode != 0)
        return;
    ColumnInfo &info = m_model->columns()[size_t(col)];
    if (info.dataType == DataBoolean)
        return;
    const QFontMetrics fm(m_view->font());
    const int needed = qMin(fm.horizontalAdvance(m_model->displayText(row - 1, col)) + 2 * kTextPadding + 2, kAutoSizeMax);
    // The stored width is compared, not the one on screen, and the column only ever grows: a text
    // that fits changes nothing.
    const int width = info.width >= 0 ? info.width : kDefaultColumnWidth;
    if (needed <= width)
        return;
    info.width = needed;
    applyColumn(col);
    updateFrozenGeometry();
}

void FlexGrid::WidenColumnsToFit(int row)
{
    for (int col = 0; col < Cols(); ++col)
        if (!ColHidden(col))
            WidenToFit(col, row);
}

void FlexGrid::ExtendLastCol(bool on)
{
    m_extendLastCol = on;
    // Only the main view stretches; the overlay ends at its own columns.
    m_view->horizontalHeader()->setStretchLastSection(on);
}

// ---- look

QVariant FlexGrid::Cell(CellProperty property, int row, int col) const
{
    if (property == CellProperty::Text)
        return TextMatrix(row, col);
    if (!validRow(row) || !validCol(col))
        return QVariant();
    m_model->ruleRow(row - 1); // FilterData may colour the row
    const RowRecord &rec = m_model->records()[size_t(row - 1)];
    QColor c;
    // A row has colours only after Cell has set one, and columns added later may lie beyond the
    // end of its list.
    if (rec.colors && size_t(col) < rec.colors->size())
        c = property == CellProperty::BackColor ? (*rec.colors)[size_t(col)].back : (*rec.colors)[size_t(col)].fore;
    if (!c.isValid())
        c = property == CellProperty::BackColor ? m_backColor : m_foreColor;
    return ui::ToWinColor(c);
}

void FlexGrid::Cell(CellProperty property, int r1, int c1, int r2, int c2, const QVariant &value)
{
    if (Cols() == 0)
        return;
    if (r1 > r2)
        std::swap(r1, r2);
    if (c1 > c2)
        std::swap(c1, c2);
    // The range is clipped to the rows below the titles, so neither a text nor a colour set this
    // way reaches row 0.
    r1 = qMax(1, r1);
    r2 = qMin(r2, Rows() - 1);
    c1 = qMax(0, c1);
    c2 = qMin(c2, Cols() - 1);
    if (r1 > r2 || c1 > c2)
        return;
    if (property == CellProperty::Text) {
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                TextMatrix(r, c, value.toString());
        return;
    }
    const QColor color = ColorFromValue(value);
    for (int r = r1; r <= r2; ++r) {
        RowRecord &rec = m_model->records()[size_t(r - 1)];
        if (!rec.colors)
            rec.colors = std::make_unique<std::vector<CellColors>>();
        // The list is brought up to the present number of columns, so the writes below stay within
        // it.
        if (rec.colors->size() < size_t(Cols()))
            rec.colors->resize(size_t(Cols()));
        for (int c = c1; c <= c2; ++c) {
            if (property == CellProperty::BackColor)
                (*rec.colors)[size_t(c)].back = color;
            else
                (*rec.colors)[size_t(c)].fore = color;
        }
    }
    // One notice covers the whole block instead of one for each cell.
    m_model->notifyRangeChanged(r1 - 1, c1, r2 - 1, c2);
}

// Each use makes a getter and a setter for one colour. The setter ends in applyLook, so both views
// repaint with the new value.
#define FLEX_COLOR_PROPERTY(Name, member)                                                                    \
    qint64 FlexGrid::Name() const { return ui::ToWinColor(member); }                                        \
    void FlexGrid::Name(qint64 color)                                                                        \
    {                                                                                                        \
        member = ui::FromWinColor(color);                                                                    \
        applyLook();                                                                                         \
    }

FLEX_COLOR_PROPERTY(BackColor, m_backColor)
FLEX_COLOR_PROPERTY(ForeColor, m_foreColor)
FLEX_COLOR_PROPERTY(BackColorSel, m_backColorSel)
FLEX_COLOR_PROPERTY(ForeColorSel, m_foreColorSel)
FLEX_COLOR_PROPERTY(BackColorFixed, m_backColorFixed)
FLEX_COLOR_PROPERTY(ForeColorFixed, m_foreColorFixed)
FLEX_COLOR_PROPERTY(BackColorBkg, m_backColorBkg)
FLEX_COLOR_PROPERTY(SheetBorder, m_sheetBorder)
FLEX_COLOR_PROPERTY(GridColor, m_gridColor)

#undef FLEX_COLOR_PROPERTY

qint64 FlexGrid::BackColorAlternate() const
{
    // Without an alternate colour the rows all use the plain background, and that is the colour
    // reported.
    return ui::ToWinColor(m_backColorAlternate.isValid() ? m_backColorAlternate : m_backColor);
}

void FlexGrid::BackColorAlternate(qint64 color)
{
    m_backColorAlternate = ui::FromWinColor(color);
    applyLook();
}

void FlexGrid::GridLines(int style)
{
    m_gridLines = style;
    applyLook();
}

void FlexGrid::GridLinesFixed(int style)
{
    m_gridLinesFixed = style;
    applyLook();
}

void FlexGrid::Appearance(int value)
{
    m_appearance = value;
    applyLook();
}

void FlexGrid::BorderStyle(int value)
{
    m_borderStyle = value;
    applyLook();
}

void FlexGrid::ScrollTrack(bool on)
{
    m_scrollTrack = on;
    // Without tracking a bar reports its value only when it is released, so the rows stand still
    // while it is dragged.
    m_view->verticalScrollBar()->setTracking(on);
    m_view->horizontalScrollBar()->setTracking(on);
}

void FlexGrid::applyLook()
{
    m_view->setFrameShape(m_borderStyle == 0 ? QFrame::NoFrame
                                             : (m_appearance == 0 ? QFrame::Box : QFrame::StyledPanel));
    m_view->setFrameShadow(m_appearance == 0 ? QFrame::Plain : QFrame::Sunken);
    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)}) {
        // Both palette roles get the same colour, so the area without cells shows the background
        // in both views.
        QPalette pal = v->viewport()->palette();
        pal.setColor(QPalette::Base, m_backColorBkg);
        pal.setColor(QPalette::Window, m_backColorBkg);
        v->viewport()->setPalette(pal);
        v->viewport()->setAutoFillBackground(true);
        v->viewport()->update();
        v->horizontalHeader()->viewport()->update();
    }
    // The frame may just have become wider or narrower, and the overlay is placed by its width.
    updateFrozenGeometry();
}

// ---- behaviour

void FlexGrid::SelectionMode(int mode)
{
    m_selectionMode = mode;
    applySelectionMode();
}

void FlexGrid::applySelectionMode()
{
    QAbstractItemView::SelectionBehavior behavior = QAbstractItemView::SelectItems;
    QAbstractItemView::SelectionMode mode = QAbstractItemView::ContiguousSelection;
    // By row one row at a time is selected, in list box mode several that need not touch. Settings
    // that are not listed select a block of cells.
    switch (m_selectionMode) {
    case SelectionByRow:
        behavior = QAbstractItemView::SelectRows;
        mode = QAbstractItemView::SingleSelection;
        break;
    case SelectionByColumn:
        behavior = QAbstractItemView::SelectColumns;
        mode = QAbstractItemView::ContiguousSelection;
        break;
    case SelectionListBox:
        behavior = QAbstractItemView::SelectRows;
        mode = QAbstractItemView::ExtendedSelection;
        break;
    default:
        break;
    }
    // Both views need the same rules, because a click in either of them changes the shared
    // selection.
    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)}) {
        v->setSelectionBehavior(behavior);
        v->setSelectionMode(mode);
    }
    invalidateSelection();
}

const std::vector<std::pair<int, int>> &FlexGrid::selectedRanges() const
{
    if (m_selectionValid)
        return m_selection;
    m_selection.clear();
    const QItemSelection sel = m_view->selectionModel()->selection();
    for (const QItemSelectionRange &r : sel) {
        if (r.isValid())
            m_selection.emplace_back(r.top(), r.bottom());
    }
    // The merge looks only at the last range it kept, so the ranges must come in order. (3,5),
    // (0,2) and (9,9) become (0,5) and (9,9). Overlapping ranges melt too, so no row is counted
    // twice.
    std::sort(m_selection.begin(), m_selection.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &r : m_selection) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = qMax(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    m_selection.swap(merged);
    m_selectionValid = true;
    return m_selection;
}

int FlexGrid::SelectedRows() const
{
    // Outside list box mode the current row alone counts as selected.
    if (m_selectionMode != SelectionListBox)
        return Row() >= 1 ? 1 : 0;
    int count = 0;
    for (const auto &r : selectedRanges())
        count += r.second - r.first + 1;
    return count;
}

int FlexGrid::SelectedRow(int i) const
{
    if (m_selectionMode != SelectionListBox)
        return (i == 0 && Row() >= 1) ? Row() : -1;
    if (i < 0)
        return -1;
    // The index runs through the ranges in row order. With (1,3) and (7,8), index 4 passes the 3
    // rows of the first range, leaves 1, and gives 7 + 1 + 1 = grid row 9.
    for (const auto &r : selectedRanges()) {
        const int span = r.second - r.first + 1;
        if (i < span)
            return r.first + i + 1;
        i -= span;
    }
    return -1;
}

bool FlexGrid::IsSelected(int row) const
{
    if (!validRow(row))
        return false;
    if (m_selectionMode != SelectionListBox)
        return row == Row();
    const auto &ranges = selectedRanges();
    // The search finds the first range that starts below the row, so the one before it is the only
    // range that can hold the row; this works because the ranges are sorted and do not overlap.
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(row - 1, INT_MAX));
    return it != ranges.begin() && std::prev(it)->second >= row - 1;
}

void FlexGrid::ShowCell(int row, int col)
{
    if (!validCol(col))
        return;
    if (validRow(row)) {
        m_view->scrollTo(m_model->index(row - 1, col));
    } else if (row == 0 && m_model->rowCount() > 0) {
        // For the title row only the sideways movement is wanted, so the vertical position is put
        // back after scrolling to a cell of the first row.
        const int keep = m_view->verticalScrollBar()->value();
        m_view->scrollTo(m_model->index(0, col));
        m_view->verticalScrollBar()->setValue(keep);
    }
}

int FlexGrid::TopRow() const
{
    if (m_model->rowCount() == 0)
        return 0;
    const int row = m_view->rowAt(0);
    // When no row lies at the top edge, the first row is given.
    return row >= 0 ? row + 1 : 1;
}

void FlexGrid::TopRow(int row)
{
    if (!validRow(row))
        return;
    // Rows bound or sorted a moment ago: the scroll range must know them.
    m_view->doItemsLayout();
    for (int col = 0; col < Cols(); ++col)
        if (!m_view->isColumnHidden(col)) {
            // Qt does not scroll to a cell in a hidden column, so the first visible column is
            // used.
            m_view->scrollTo(m_model->index(row - 1, col), QAbstractItemView::PositionAtTop);
            return;
        }
}

void FlexGrid::Editable(int setting)
{
    // A negative setting counts as the fullest one, and a higher setting than that is cut down to
    // it.
    if (setting < 0)
        setting = EditKeyboardMouse;
    m_editable = qMin(setting, int(EditKeyboardMouse));
    m_model->setEditable(m_editable != EditNone);
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers;
    // Keys open an editor under any setting other than EditNone; the double click is added only
    // for keyboard and mouse.
    if (m_editable != EditNone)
        triggers = QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    if (m_editable == EditKeyboardMouse)
        triggers |= QAbstractItemView::DoubleClicked;
    m_view->setEditTriggers(triggers);
    m_frozen->setEditTriggers(triggers);
}

void FlexGrid::ExplorerBar(int setting)
{
    // The setting is a set of bits: 1 sorts on a click on a title, 2 lets columns be moved, 4
    // shows the sort mark. 7 switches on all three.
    m_explorerBar = setting;
    m_view->horizontalHeader()->setSectionsMovable((setting & 2) != 0);
    Refresh();
}

void FlexGrid::AllowUserResizing(int setting)
{
    m_allowUserResizing = setting;
    const bool columns = setting == 1 || setting == 3 || setting >= 4;
    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)})
        v->horizontalHeader()->setSectionResizeMode(columns ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (m_extendLastCol)
        m_view->horizontalHeader()->setStretchLastSection(true);
}

int FlexGrid::ColSort(int col) const { return validCol(col) ? m_model->columns()[size_t(col)].sort : 0; }

void FlexGrid::ColSort(int col, int setting)
{
    if (validCol(col))
        m_model->columns()[size_t(col)].sort = setting;
}

void FlexGrid::Sort(int setting)
{
    SortByColumn(Col(), setting);
}

void FlexGrid::SortByColumn(int col, int setting)
{
    if (!validCol(col))
        return;
    // The replacement comes before the range check, so a column without a usable sort setting of
    // its own is left unsorted.
    if (setting == SortUseColSort)
        setting = ColSort(col);
    if (setting <= SortNone || setting > SortStringDescending)
        return;
    sortRows(col, setting);
}

void FlexGrid::sortRows(int col, int setting)
{
    const int n = m_model->rowCount();
    // Node rows belong to their group; a grid with an outline is not resorted.
    if (m_nodeCount > 0)
        return;
    const bool descending = setting % 2 == 0;
    const bool numeric = setting == SortNumericAscending || setting == SortNumericDescending;
    const bool stringOnly = setting >= SortStringNoCaseAscending;

    // Keys: class (0 empty, 1 number, 2 text), then the number or the
    // collation key of the text.
    struct Key {
        int cls;
        double number;
        int text; // index into textKeys
    };
    std::vector<Key> keys(static_cast<size_t>(n));
    // Texts are compared by the rules of the Chinese locale rather than by code units. Case counts
    // only in the two plain string settings.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity((setting == SortStringAscending || setting == SortStringDescending)
                                    ? Qt::CaseSensitive
                                    : Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> textKeys;
    for (int r = 0; r < n; ++r) {
        const QString t = m_model->text(r, col);
        Key &k = keys[size_t(r)];
        if (numeric) {
            bool ok = false;
            const double v = t.trimmed().toDouble(&ok);
            // A numeric sort puts each row in one class, with 0 for a text that is no number, so
            // such rows stand among the numbers.
            k = {1, ok && std::isfinite(v) ? v : 0.0, -1};
        } else if (t.isEmpty()) {
            k = {0, 0.0, -1};
        } else if (!stringOnly && ui::IsNumberText(t)) {
            // In a generic sort numbers compare by value, 2 before 10, and come after the empty
            // cells and before the texts.
            k = {1, t.trimmed().toDouble(), -1};
        } else {
            // The costly key of a text is made once for each row and not at each comparison.
            textKeys.push_back(collator.sortKey(t));
            k = {2, 0.0, int(textKeys.size()) - 1};
        }
    }
    const auto compare = [&](int a, int b) {
        const Key &x = keys[size_t(a)];
        const Key &y = keys[size_t(b)];
        if (x.cls != y.cls)
            return x.cls < y.cls ? -1 : 1;
        if (x.cls == 1)
            return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
        if (x.cls == 2)
            return textKeys[size_t(x.text)].compare(textKeys[size_t(y.text)]);
        return 0;
    };
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // Rows with equal keys keep their order. Descending turns the test round instead of reversing
    // the result, so that holds in both directions.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    m_model->reorder(order);
    // The hidden flag belongs to a record, while the views hide by position, so the hidden rows
    // are set anew after the move.
    applyRowVisibility();
    // The header draws its mark from these two, and onSectionClicked uses them to turn the
    // direction round.
    m_sortColumn = col;
    m_sortSetting = setting;
    invalidateSelection();
    Refresh();
}

void FlexGrid::OutlineBar(int setting)
{
    m_outlineBar = setting;
    Refresh();
}

void FlexGrid::OutlineCol(int col)
{
    m_outlineCol = qMax(0, col);
    Refresh();
}

void FlexGrid::MergeCells(int setting)
{
    m_mergeCells = setting;
    applySpans();
}

void FlexGrid::Subtotal(int setting, int groupOn, int)
{
    auto &rows = m_model->records();
    m_model->beginReplace();
    if (m_nodeCount > 0) {
        // Old group rows are taken out first, so calling this again replaces the groups and does
        // not add a second set.
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const RowRecord &r) { return r.node; }), rows.end());
        m_nodeCount = 0;
    }
    if (setting != SubtotalClear && validCol(groupOn)) {
        std::vector<RowRecord> grouped;
        grouped.reserve(rows.size() + 16);
        QString previous;
        bool first = true;
        for (int r = 0; r < int(rows.size()); ++r) {
            RowRecord &rec = rows[size_t(r)];
            // The text is read before the record is moved away. The new list is built beside the
            // old one, so row numbers stay right until the swap.
            const QString value = m_model->text(r, groupOn);
            // Only neighbouring rows with the same value form a group: A, A, B, A gives three
            // groups, so the list should be sorted beforehand. The first row needs its own test,
            // because its value may be empty, just like the start value of previous.
            if (first || value != previous) {
                RowRecord node;
                node.node = true;
                // A group row holds the value in the grouping column and leaves its other cells
                // empty.
                node.cells.resize(size_t(Cols()));
                node.cells[size_t(groupOn)] = value;
                grouped.push_back(std::move(node));
                ++m_nodeCount;
            }
            grouped.push_back(std::move(rec));
            previous = value;
            first = false;
        }
        rows.swap(grouped);
        m_subtotalCol = groupOn;
    }
    m_model->endReplace();
    afterReset();
}

bool FlexGrid::IsSubtotal(int row) const { return validRow(row) && m_model->records()[size_t(row - 1)].node; }

bool FlexGrid::IsCollapsed(int row) const
{
    return IsSubtotal(row) && m_model->records()[size_t(row - 1)].collapsed;
}

void FlexGrid::IsCollapsed(int row, bool collapsed)
{
    if (!IsSubtotal(row))
        return;
    m_model->records()[size_t(row - 1)].collapsed = collapsed;
    m_model->notifyRowChanged(row - 1);
    // The flag alone hides nothing; the rows beneath the group row are hidden or shown here.
    applyRowVisibility();
}

bool FlexGrid::outlineHit(QTableView *view, const QPoint &pos) const
{
    if (m_outlineBar == 0 || m_nodeCount == 0)
        return false;
    const QModelIndex i = view->indexAt(pos);
    if (!i.isValid() || !m_model->records()[size_t(i.row())].node)
        return false;
    // The cell is looked up in the outline column, because the click may have hit another column
    // of the row. The zone is 15 pixels wide, a little more than the drawn box that ends at 11.
    const QRect cell = view->visualRect(m_model->index(i.row(), m_outlineCol));
    return pos.x() >= cell.left() && pos.x() <= cell.left() + kOutlineBox + 6 && cell.contains(cell.left() + 1, pos.y());
}

void FlexGrid::DataSource(db::Recordset *recordset)
{
    m_source = recordset;
    bind(true);
}

void FlexGrid::DataRefresh()
{
    if (m_source)
        bind(true);
}

void FlexGrid::bind(bool fireEvents)
{
    const db::Recordset *rs = m_source;
    // A missing or closed recordset gives no data, and the grid ends with no columns and no rows.
    const bool open = rs && rs->State() == 1;
    std::shared_ptr<const db::RecordsetData> data = open ? rs->Data() : nullptr;
    const int fields = data ? data->columnCount() : 0;
    const int count = data ? int(data->rowCount) : 0;
    // Field f shows in column FixedCols() + f; the fixed columns stay empty.
    const int first = fields > 0 ? m_fixedCols : 0;

    m_model->beginReplace();
    auto &columns = m_model->columns();
    // The columns start afresh: widths, formats and alignments set before a binding are lost and
    // have to be set after it.
    columns.assign(size_t(first + fields), ColumnInfo());
    for (int f = 0; f < fields; ++f) {
        ColumnInfo &info = columns[size_t(first + f)];
        info.title = data->columns.at(f);
        info.key = info.title;
        if (rs->FieldIsBoolean(f)) {
            info.dataType = DataBoolean;
        } else if (rs->FieldIsNumber(f)) {
            info.dataType = DataDouble;
        } else {
            info.dataType = DataString;
            // When the recordset names no type, the first value that is not null within 16 rows
            // decides; the break behind the switch ends the search.
            for (int r = 0; r < count && r < 16; ++r) {
                const QVariant &v = data->cell(r, f);
                if (v.isNull())
                    continue;
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::ULongLong: info.dataType = DataLong; break;
                case QMetaType::Double:
                case QMetaType::Float: info.dataType = DataDouble; break;
                case QMetaType::QDate:
                case QMetaType::QDateTime: info.dataType = DataDate; break;
                default: break;
                }
                break;
            }
        }
    }
    // The rows read the recordset's storage: no text is made here.
    auto &rows = m_model->records();
    rows.clear();
    rows.shrink_to_fit();
    rows.resize(size_t(count));
    // The number of the recordset row stays with the record, so a sorted row still finds its
    // values.
    for (int r = 0; r < count; ++r)
        rows[size_t(r)].source = r;
    // The data is handed over here; the counts needed further down were copied before.
    m_model->setSource(count > 0 ? std::move(data) : nullptr, first);
    m_nodeCount = 0;
    m_sortColumn = -1;
    // FilterData runs for a row when it is first painted or read, for the
    // columns its handler still wants in this binding.
    m_model->ruleFields().assign(size_t(fields), 1);
    // Without a listener no rule is installed, so painting and reading cells cost no call for each
    // row.
    if (isSignalConnected(QMetaMethod::fromSignal(&FlexGrid::FilterData)))
        m_model->setRowRule([this](int row) { filterRow(row); });
    else
        m_model->setRowRule({});
    m_model->endReplace();

    afterReset();
    // Measuring has to wait until the replacement is finished and the views know the new rows and
    // columns.
    if (m_autoResize && fields > 0)
        AutoSize(0, first + fields - 1);
    m_pendingCol = qBound(0, m_pendingCol, qMax(0, first + fields - 1));
    // Making the first row current fires AfterRowColChange, so its handlers run before those of
    // AfterDataRefresh.
    if (count > 0)
        Row(1);
    if (fireEvents)
        Q_EMIT AfterDataRefresh();
}

void FlexGrid::filterRow(int row)
{
    const int first = m_model->sourceFirstColumn();
    std::vector<char> &wanted = m_model->ruleFields();
    for (int f = 0; f < int(wanted.size()); ++f) {
        // The flags are shared by all rows: once a handler has declined a column, it is not asked
        // about that column for any later row of this binding.
        if (!wanted[size_t(f)])
            continue;
        const int col = first + f;
        const QString before = m_model->text(row, col);
        QString value = before;
        // The answer starts as false at each call, so a handler must set it again for each row to
        // keep receiving the column.
        bool wantColumn = false;
        Q_EMIT FilterData(row + 1, col, value, wantColumn);
        // Only a changed value is written, so an untouched cell goes on as it was.
        if (value != before)
            m_model->setText(row, col, value);
        if (!wantColumn)
            wanted[size_t(f)] = 0;
    }
}

void FlexGrid::Refresh()
{
    m_view->viewport()->update();
    m_view->horizontalHeader()->viewport()->update();
    m_frozen->viewport()->update();
    m_frozen->horizontalHeader()->viewport()->update();
}

// ---- view upkeep

int FlexGrid::frozenCount() const { return qMin(Cols(), m_fixedCols + m_frozenCols); }

void FlexGrid::applyColumn(int col)
{
    if (!validCol(col))
        return;
    const ColumnInfo &info = m_model->columns()[size_t(col)];
    const int width = info.width >= 0 ? info.width : kDefaultColumnWidth;
    // Setting sizes makes the headers report them. The flag tells onSectionResized that no user
    // did this, so the size is not stored as a new width.
    m_resizing = true;
    m_view->setColumnHidden(col, info.hidden);
    m_view->setColumnWidth(col, width);
    const bool inFrozen = col < frozenCount();
    // The overlay holds the whole model, so each column beyond the leading ones has to be hidden
    // in it.
    m_frozen->setColumnHidden(col, info.hidden || !inFrozen);
    m_frozen->setColumnWidth(col, width);
    m_resizing = false;
}

void FlexGrid::applyColumns()
{
    for (int c = 0; c < Cols(); ++c)
        applyColumn(c);
}

void FlexGrid::applyRowVisibility()
{
    const auto &rows = m_model->records();
    bool collapsed = false;
    const bool frozen = frozenCount() > 0;
    // A view that hides no row is asked about the rows to hide only.
    const bool viewHides = m_view->verticalHeader()->hiddenSectionCount() > 0;
    const bool frozenHides = frozen && m_frozen->verticalHeader()->hiddenSectionCount() > 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        const RowRecord &rec = rows[size_t(i)];
        bool hide;
        // The state of a group row carries down to the rows beneath it until the next group row.
        // The group row itself stays visible when collapsed, and rows above the first group follow
        // their own flag alone.
        if (rec.node) {
            collapsed = rec.collapsed;
            hide = rec.hidden;
        } else {
            hide = rec.hidden || collapsed;
        }
        if ((hide || viewHides) && m_view->isRowHidden(i) != hide)
            m_view->setRowHidden(i, hide);
        if (frozen && (hide || frozenHides) && m_frozen->isRowHidden(i) != hide)
            m_frozen->setRowHidden(i, hide);
    }
}

void FlexGrid::applySpans()
{
    // Spans are bound to row numbers, so the old ones go before the group rows are marked anew.
    m_view->clearSpans();
    m_frozen->clearSpans();
    if (m_mergeCells == 0 || m_nodeCount == 0 || !validCol(m_subtotalCol))
        return;
    const auto &rows = m_model->records();
    // A group row is merged from the grouping column to the last one. When that is a single column
    // there is nothing to merge.
    const int span = Cols() - m_subtotalCol;
    if (span < 2)
        return;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[size_t(i)].node)
            m_view->setSpan(i, m_subtotalCol, 1, span);
    }
}

void FlexGrid::afterReset()
{
    // The columns come first, because updateFrozenView copies its widths from the main view.
    applyColumns();
    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)})
        v->verticalHeader()->setDefaultSectionSize(defaultRowHeight());
    applyRowVisibility();
    applySpans();
    updateFrozenView();
    invalidateSelection();
}

void FlexGrid::updateFrozenView()
{
    const int n = frozenCount();
    if (n == 0) {
        m_frozen->hide();
        return;
    }
    // isHidden tells whether the overlay itself was hidden. It does not depend on the window being
    // shown, so it also works while the window is being built.
    const bool appearing = m_frozen->isHidden();
    m_resizing = true;
    for (int c = 0; c < Cols(); ++c) {
        const bool hidden = c >= n || m_model->columns()[size_t(c)].hidden;
        m_frozen->setColumnHidden(c, hidden);
        if (!hidden)
            m_frozen->setColumnWidth(c, m_view->columnWidth(c));
    }
    m_resizing = false;
    m_frozen->horizontalHeader()->setFixedHeight(headerHeight());
    m_frozen->show();
    m_frozen->raise();
    if (appearing) {
        // The overlay takes over the rows the main view hides.
        for (int i = 0; i < m_model->rowCount(); ++i) {
            const bool hide = m_view->isRowHidden(i);
            if (m_frozen->isRowHidden(i) != hide)
                m_frozen->setRowHidden(i, hide);
        }
    }
    updateFrozenGeometry();
}

void FlexGrid::updateFrozenGeometry()
{
    // The main view can report a layout while the constructor is still at work and the overlay
    // does not exist yet.
    if (!m_frozen || !m_view)
        return;
    const int n = frozenCount();
    if (n == 0 || m_frozen->isHidden())
        return;
    int width = 0;
    for (int c = 0; c < n; ++c) {
        if (!m_view->isColumnHidden(c))
            width += m_view->columnWidth(c);
    }
    const int frame = m_view->frameWidth();
    // Header and viewport are covered, but not the horizontal scroll bar, which stays free for the
    // mouse.
    const int height = m_view->viewport()->height() + m_view->horizontalHeader()->height();
    m_frozen->setGeometry(frame, frame, width, height);
    // A resize can change how far the rows are scrolled, so the overlay takes the position over
    // again.
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFrozenGeometry();
}

void FlexGrid::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    const int oldRow = previous.isValid() ? previous.row() + 1 : 0;
    // The remembered column must be read before the next step overwrites it. It stands in for a
    // cell that does not exist, so a handler gets a column in that case as well.
    const int oldCol = previous.isValid() ? previous.column() : m_pendingCol;
    if (current.isValid())
        m_pendingCol = current.column();
    const int newRow = current.isValid() ? current.row() + 1 : 0;
    const int newCol = current.isValid() ? current.column() : m_pendingCol;
    Q_EMIT AfterRowColChange(oldRow, oldCol, newRow, newCol);
}

void FlexGrid::onSectionClicked(int logical)
{
    if (!(m_explorerBar & 1) || !validCol(logical) || m_nodeCount > 0)
        return;
    // Clicks on one title alternate between ascending and descending. Another column, or one last
    // sorted by a different setting, starts with ascending.
    const int setting = (m_sortColumn == logical && m_sortSetting == SortGenericAscending) ? SortGenericDescending
                                                                                          : SortGenericAscending;
    sortRows(logical, setting);
}

void FlexGrid::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (m_moving)
        return;
    const int n = frozenCount();
    if (n > 0 && (oldVisual < n || newVisual < n)) {
        // The fixed and frozen columns keep their places.
        m_moving = true;
        // A move that touches the leading columns is undone by the opposite move. That reports a
        // move too, and the flag keeps this method from answering it.
        m_view->horizontalHeader()->moveSection(newVisual, oldVisual);
        m_moving = false;
    }
}

void FlexGrid::onSectionResized(int logical, int, int newSize)
{
    if (m_resizing || !validCol(logical))
        return;
    ColumnInfo &info = m_model->columns()[size_t(logical)];
    // The stretched last column keeps the width it was given.
    const bool stretched = m_extendLastCol && logical == lastVisibleColumn();
    // A column that is being hidden reports size 0, which must not replace its stored width.
    if (newSize > 0 && !info.hidden && !stretched)
        info.width = newSize;
    m_resizing = true;
    // The other view gets the same width, so the overlay still covers exactly its columns. The
    // flag keeps that change from coming back here as a new one.
    if (logical < frozenCount()) {
        if (sender() == m_frozen->horizontalHeader())
            m_view->setColumnWidth(logical, newSize);
        else if (!m_frozen->isColumnHidden(logical))
            m_frozen->setColumnWidth(logical, newSize);
    }
    m_resizing = false;
    updateFrozenGeometry();
}

int FlexGrid::lastVisibleColumn() const
{
    const QHeaderView *header = m_view->horizontalHeader();
    // The search follows the order on screen, as columns can be dragged: the last one seen need
    // not have the highest number.
    for (int v = header->count() - 1; v >= 0; --v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void FlexGrid::trackMouse(QWidget *source, const QPoint &pos)
{
    for (QTableView *v : {static_cast<QTableView *>(m_view), static_cast<QTableView *>(m_frozen)}) {
        QHeaderView *h = v->horizontalHeader();
        if (source == h || source == h->viewport()) {
            // Row 0 means the titles; -1, set further down, means the empty area below or beside
            // the cells.
            m_mouseRow = 0;
            m_mouseCol = h->logicalIndexAt(pos.x());
            return;
        }
        if (source == v->viewport()) {
            const QModelIndex i = v->indexAt(pos);
            m_mouseRow = i.isValid() ? i.row() + 1 : -1;
            // Below the last row the column under the pointer is still found.
            m_mouseCol = i.isValid() ? i.column() : v->columnAt(pos.x());
            return;
        }
    }
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        if (!w)
            break;
        const QPoint pos = me->position().toPoint();
        // The position is stored before BeforeMouseDown fires, so a handler that asks for the
        // mouse row or column gets those of this press.
        trackMouse(w, pos);
        // Only a plain press is announced; the second press of a double click arrives as another
        // event type.
        if (event->type() == QEvent::MouseButtonPress) {
            int button = 0;
            if (me->button() == Qt::LeftButton)
                button = 1;
            else if (me->button() == Qt::RightButton)
                button = 2;
            else if (me->button() == Qt::MiddleButton)
                button = 4;
            // The modifier keys add up as bits: Shift with Ctrl gives 3.
            int shift = 0;
            if (me->modifiers() & Qt::ShiftModifier)
                shift |= 1;
            if (me->modifiers() & Qt::ControlModifier)
                shift |= 2;
            if (me->modifiers() & Qt::AltModifier)
                shift |= 4;
            // The handlers get pixels counted from the corner of the grid, whichever view or
            // header was hit.
            const QPoint at = w->mapTo(this, pos);
            bool cancel = false;
            Q_EMIT BeforeMouseDown(button, shift, at.x(), at.y(), cancel);
            // A cancelled press ends here: the view does not see it, so it neither selects a cell
            // nor starts an edit.
            if (cancel)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- editing

bool FlexGrid::mayEdit(const QModelIndex &index, bool keyboard) const
{
    if (!index.isValid() || m_editable == EditNone)
        return false;
    if (!keyboard && m_editable != EditKeyboardMouse)
        return false;
    // The model has the last word on whether this cell can be edited.
    return (m_model->flags(index) & Qt::ItemIsEditable) != 0;
}

bool FlexGrid::confirmEdit(const QModelIndex &index)
{
    bool cancel = false;
    Q_EMIT BeforeEdit(index.row() + 1, index.column(), cancel);
    return !cancel;
}

void FlexGrid::commitEdit(const QModelIndex &index, const QString &text)
{
    // A closing editor may still deliver its text while the grid is being destroyed; it is
    // dropped.
    if (!index.isValid() || m_destroying)
        return;
    // A NUL cannot be stored in either database: it is gone at the edit.
    m_model->setText(index.row(), index.column(), ui::WithoutNul(text));
    // AfterEdit also fires when the text is the same as before.
    Q_EMIT AfterEdit(index.row() + 1, index.column());
}

bool FlexGrid::EditCell(int row, int col, const QString &text)
{
    if (!validRow(row) || !validCol(col))
        return false;
    const QModelIndex i = m_model->index(row - 1, col);
    // An edit made by the program follows the same path as a typed one: the same tests apply,
    // BeforeEdit can refuse it, and commitEdit fires AfterEdit.
    if (!mayEdit(i, true) || !confirmEdit(i))
        return false;
    commitEdit(i, text);
    return true;
}

bool FlexGrid::ToggleCheck(int row, int col)
{
    if (!validRow(row) || !validCol(col) || m_editable == EditNone || col < m_fixedCols)
        return false;
    // Only a check column can be toggled, and a group row has no box of its own.
    if (m_model->columns()[size_t(col)].dataType != DataBoolean || m_model->records()[size_t(row - 1)].node)
        return false;
    const QModelIndex i = m_model->index(row - 1, col);
    if (!confirmEdit(i))
        return false;
    // The state is read after BeforeEdit, so a change made by its handler is taken into account.
    const bool checked = m_model->isChecked(row - 1, col);
    m_model->setText(row - 1, col, checked ? QStringLiteral("0") : QStringLiteral("-1"));
    Q_EMIT AfterEdit(row, col);
    return true;
}

} // namespace grid
