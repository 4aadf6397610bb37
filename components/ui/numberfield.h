#pragma once
// The one door for typed numbers: every field and cell a user types a
// number into reads it here, by the rules of base/decimal.h. A text that is
// not a number, or breaks the rule, is refused with a message naming the
// field as the user sees it; an accepted number with more decimals than the
// rule keeps is shown as it will be stored. Nothing is ever stored as 0 in
// place of a refused text.
//
// A number field (a line edit) is made one with SetNumberField: the field
// then carries what it takes (NumberFieldInput finds it, so a window's
// number fields can be found from outside), is checked when the user leaves
// it after typing, and is read at the save: a save reads every number field
// of its window at once with ReadNumberFields and builds its statements from
// the values read, so no save lists the fields it checks. A cell of a table
// checks its typed text with KeepTypedNumber (the grids' cells through
// grid::KeepTypedNumberCell).
//
// No number field filters keys: what the door cannot read is refused with
// its message, never dropped without a word. Full-width digits, point and
// signs (an input method in full-width mode) and blanks around the number
// are read as their ASCII forms and shown that way once read.

#include "components/base/decimal.h"
#include "components/ui/messagebox.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace ui {

// What a number field or cell takes.
struct NumberInput {
    QString name; // as the user sees it: "借用数量"
    base::NumberRule rule = base::NumberRule::NotNegative;
    bool emptyAllowed = false; // an empty text is accepted, as no value
    // The field's own refusal of an empty text or a value that is 0 or less
    // (shown with the warning icon), where its window has one:
    // "借用数量为0,请重新设定!"; otherwise the shared message.
    QString zeroText;
};

// A typed text read under a NumberInput, without a word.
struct NumberReading {
    bool accepted = false;
    std::optional<base::Decimal> value; // none for an accepted empty text
    QString refusal;                    // the message of a refused text
    Icon icon = Icon::Information;      // and its icon
    std::optional<QString> shown;       // what an accepted text is shown as, when it differs
};
NumberReading ReadTypedText(const QString &text, const NumberInput &input);

// The page of every page control around `widget` (a tab page, a stacked
// page) turns to the one that holds it, as a refusal shows the field it names.
void ShowPageOf(QWidget *widget);

// ---- fields

struct NumberField {
    bool accepted = false;
    std::optional<base::Decimal> value; // none for an accepted empty field
};

// Makes `field` a number field that takes `input`. When the user leaves it
// after typing a text it refuses, the refusal is shown and the field gets
// the focus back with its text selected (the text stays as typed); an empty
// field is left to the save.
void SetNumberField(QLineEdit *field, const NumberInput &input);
// What a number field takes; nothing for any other field.
std::optional<NumberInput> NumberFieldInput(const QLineEdit *field);

// Reads a number field by what it takes. A refused text shows its message
// (parented to `parent`), and the field gets the focus with its text
// selected; an accepted number with more decimals than the rule keeps is
// shown as it will be stored. A field that is no number field is refused.
NumberField ReadNumberField(QLineEdit *field, QWidget *parent = nullptr);
// The same for a field read under a rule given here (`name` in the message);
// an empty field is accepted without a value when `emptyAllowed`.
NumberField ReadNumberField(QLineEdit *field, const QString &name, const base::NumberRule &rule, bool emptyAllowed,
                            QWidget *parent = nullptr);
// What a number field holds, without a word: for a save that reads its form
// first and reports later.
NumberReading NumberFieldReading(const QLineEdit *field);

// ---- the save

// The values of a window's number fields, as its save read them.
class NumberFields {
public:
    // The value of the number field with this objectName (or this field):
    // nothing for an empty field. Asking for a field that was not read is a
    // fault of the caller: asserted, and nothing.
    std::optional<base::Decimal> Value(const QString &objectName) const;
    std::optional<base::Decimal> Value(const QLineEdit *field) const;
    // The fields read, in the order they were read.
    std::vector<const QLineEdit *> Fields() const;

private:
    friend struct NumberFieldsReading;
    friend std::optional<NumberFields> ReadNumberFields(QWidget *window, QWidget *parent);
    struct Read {
        QPointer<QLineEdit> field;
        QString name;
        std::optional<base::Decimal> value;
    };
    std::vector<Read> m_read;
};

// Reads every number field of `window` (each field made one with
// SetNumberField, also one added after the window was built or lying on a
// page not shown; not those of another window it opened), in the order the
// focus moves through them, each as ReadNumberField reads it. The first one
// refused shows its message, naming the field, and gets the focus, its page
// shown: nothing then, and the save stops there.
std::optional<NumberFields> ReadNumberFields(QWidget *window, QWidget *parent = nullptr);

// The same without a word and without touching a field, for a save that
// reads its form first and reports in its own order: the values of the
// fields before the first refused one, that field and its reading.
struct NumberFieldsReading {
    explicit NumberFieldsReading(const QWidget *window);
    bool Accepted() const { return !refused; }

    NumberFields values;
    const QLineEdit *refused = nullptr;
    NumberReading refusal;
};

// ---- cells

// The check of a cell's typed text: the text the cell keeps (the stored
// number where the typing held more decimals), or nothing when the text is
// refused, after its message was shown (parented to `parent`).
std::optional<QString> KeepTypedNumber(const QString &typed, const NumberInput &input, QWidget *parent);

// The number cells of the line grids (the document lines, the asset
// accessories, the members of a package): 数量 must be a number above 0,
// 单价 a number not below 0, both within the money columns.
enum class NumberCell { Quantity, Price };
NumberInput NumberCellInput(NumberCell cell);
// The rule of a column title (数量, 单价); nothing for other columns.
std::optional<NumberCell> NumberCellOf(const QString &title);
// The value `text` keeps in such a cell, rounded to 4 decimals, or why the
// cell refuses it.
base::TypedNumber NumberCellValue(NumberCell cell, const QString &text);
// "数量必须是大于0的数字！" / "单价必须是不小于0的数字！", or for a value
// beyond the limit "数量不能超过99999999999.9999（…）！".
QString NumberCellRefusal(NumberCell cell, base::NumberRefusal refusal = base::NumberRefusal::OutOfRule);
// A line's amount (数量 × 单价) or a document's amounts beyond the limit:
// "金额不能超过…！".
QString AmountRefusal();

} // namespace ui
