#pragma once
// The cell editors of the item views a user types into (the tables of the
// report designer, and any other table of text cells): a cell is edited in
// a line edit that drops NUL characters (typedtext.h), and a cell that takes
// a number reads it through the door of numberfield.h.

#include "components/ui/numberfield.h"

#include <QStyledItemDelegate>

namespace ui {

// Text cells: a NUL never reaches the cell.
class TextCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Number cells: the cell keeps a typed text only when `input` takes it (the
// stored number where the typing held more decimals); a refused text is
// answered with its message and the cell keeps what it held.
class NumberCellDelegate : public TextCellDelegate {
public:
    NumberCellDelegate(const NumberInput &input, QObject *parent);
    const NumberInput &input() const { return m_input; }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    NumberInput m_input;
    // The message box of a refusal takes the focus from the editor, which
    // commits it once more: that commit is the same edit.
    mutable bool m_checking = false;
};

} // namespace ui
