/*
 * Text passes a NUL filter in the line edit and again at commit, and a number cell then asks
 * KeepTypedNumber, storing what it returns or leaving the model untouched when it returns nothing.
 */
#include "components/ui/celleditors.h"

#include "components/ui/typedtext.h"

#include <QLineEdit>

namespace ui {

QWidget *TextCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        DropNulCharacters(line);
    return editor;
}

void TextCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, WithoutNul(line->text()), Qt::EditRole);
        return;
    }
    // Reached when the editor is no line edit, such as the spin box Qt makes for an int value.
    QStyledItemDelegate::setModelData(editor, model, index);
}

NumberCellDelegate::NumberCellDelegate(const NumberInput &input, QObject *parent)
    : TextCellDelegate(parent), m_input(input)
{
}

void NumberCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        TextCellDelegate::setModelData(editor, model, index);
        return;
    }
    // A commit arriving while KeepTypedNumber still runs ends here, so the outer call alone
    // decides what is stored.
    if (m_checking)
        return;
    m_checking = true;
    const std::optional<QString> kept = KeepTypedNumber(WithoutNul(line->text()), m_input, editor->window());
    m_checking = false;
    if (kept)
        model->setData(index, *kept, Qt::EditRole);
}

} // namespace ui
