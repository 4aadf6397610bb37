#pragma once
// Number fields of the dialogs (a price, a limit, a quantity typed into a
// line edit), read by the rules of base/decimal.h and refused in the field:
// the message names the field, the field gets the focus with its text
// selected, and nothing of the form is lost.

#include "components/base/decimal.h"

#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace ui {

struct NumberField {
    bool accepted = false;
    std::optional<base::Decimal> value; // none for an accepted empty field
};

// Reads `field` under `rule`; an empty field is accepted without a value when
// `emptyAllowed`. A refused text shows base::NumberRefusalText(name, ...)
// (information icon, parented to `parent`). An accepted number with more
// than 4 decimals is shown as it will be stored.
NumberField ReadNumberField(QLineEdit *field, const QString &name, base::NumberRule rule, bool emptyAllowed,
                            QWidget *parent = nullptr);

} // namespace ui
