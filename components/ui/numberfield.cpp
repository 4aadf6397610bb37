#include "components/ui/numberfield.h"

#include "components/ui/messagebox.h"

#include <QLineEdit>

namespace ui {

NumberField ReadNumberField(QLineEdit *field, const QString &name, base::NumberRule rule, bool emptyAllowed,
                            QWidget *parent)
{
    NumberField read;
    if (!field)
        return read;
    const QString text = field->text();
    if (emptyAllowed && text.trimmed().isEmpty()) {
        read.accepted = true;
        return read;
    }
    const base::TypedNumber typed = base::ReadTypedNumber(text, rule);
    if (!typed.value) {
        MsgBox(base::NumberRefusalText(name, rule, typed.refusal), QString(), Icon::Information, Buttons::OK,
               parent);
        field->setFocus();
        field->selectAll();
        return read;
    }
    // More than 4 decimals: the field shows what is stored.
    if (const std::optional<QString> shown = base::StoredTextToShow(text, *typed.value))
        field->setText(*shown);
    read.accepted = true;
    read.value = typed.value;
    return read;
}

} // namespace ui
