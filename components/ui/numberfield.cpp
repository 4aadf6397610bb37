/*
 * Turns text typed into line edits and cells into checked decimals and refuses the rest with a
 * message. ReadTypedText judges a text without touching a widget; the field and window readers and
 * KeepTypedNumber build on it. SetNumberField hangs a NumberFieldDoor on the field as a child
 * object and DoorOf finds it again, so what a field takes lives with the field. The door's m_typed
 * flag ties typing, leaving and saving together: typing sets it, ReadNumberField clears it, and
 * leaving the field checks the text only while it is set.
 */
#include "components/ui/numberfield.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace ui {

namespace {

// The texts of the line cells (the grids find their columns by these titles).
const QString kQuantityTitle = QStringLiteral("数量");
const QString kPriceTitle = QStringLiteral("单价");
const QString kAmountTitle = QStringLiteral("金额");

// What a number field takes, kept on the field; it also checks the field
// when the user leaves it after typing.
class NumberFieldDoor : public QObject {
public:
    NumberFieldDoor(QLineEdit *field, const NumberInput &input) : QObject(field), m_field(field), m_input(input)
    {
        // DoorOf looks the door up by this name, so both literals must stay the same; otherwise
        // the field would count as no number field and be refused when read.
        setObjectName(QStringLiteral("vedarudNumberField"));
        // textEdited comes from the user's editing, not from setText, so a value set by the
        // program is not checked on leaving.
        connect(field, &QLineEdit::textEdited, this, [this] { m_typed = true; });
        field->installEventFilter(this);
    }
    const NumberInput &input() const { return m_input; }
    void setInput(const NumberInput &input) { m_input = input; }
    // A read at the save answers for what was typed so far.
    void markRead() { m_typed = false; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field || event->type() != QEvent::FocusOut)
            return false;
        // Another window (a message box) or a pop-up taking the focus is
        // no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // Tested here and again in checkTyped, since a save may read the field before the queued
        // check runs.
        if (m_typed)
            // Once the focus has moved: the field can then take it back.
            QTimer::singleShot(0, this, [this] { checkTyped(); });
        return false;
    }

private:
    void checkTyped()
    {
        // A field whose window was closed meanwhile is left without a word.
        if (!m_typed || !m_field || m_field->isReadOnly() || !m_field->isEnabled() || !m_field->isVisible())
            return;
        // Cleared whatever the outcome: after a refusal, leaving the field again without typing
        // shows no second message, and only the save reads it anew.
        m_typed = false;
        if (m_field->text().trimmed().isEmpty())
            return;
        ReadNumberField(m_field, m_field->window());
    }

    QPointer<QLineEdit> m_field;
    NumberInput m_input;
    bool m_typed = false;
};

// A null field gives null, so callers may pass one on untested. It takes a dynamic_cast because
// the class has no Q_OBJECT, which qobject_cast needs.
NumberFieldDoor *DoorOf(const QLineEdit *field)
{
    if (!field)
        return nullptr;
    return dynamic_cast<NumberFieldDoor *>(
        field->findChild<QObject *>(QStringLiteral("vedarudNumberField"), Qt::FindDirectChildrenOnly));
}

} // namespace

void ShowPageOf(QWidget *widget)
{
    if (!widget)
        return;
    // `inner` stays one step behind `outer`, so at a stacked widget it is the page to show. The
    // walk goes on up to the window, so nested page controls all turn.
    for (QWidget *inner = widget, *outer = widget->parentWidget(); outer && !inner->isWindow();
         inner = outer, outer = outer->parentWidget()) {
        if (auto *pages = qobject_cast<QStackedWidget *>(outer)) {
            // A page control's own pages turn with its tabs.
            if (auto *tabs = qobject_cast<QTabWidget *>(pages->parentWidget()); tabs && tabs->indexOf(inner) >= 0)
                tabs->setCurrentWidget(inner);
            else
                pages->setCurrentWidget(inner);
        }
    }
}

namespace {

NumberField Refuse(QLineEdit *field, const NumberReading &reading, QWidget *parent)
{
    MsgBox(reading.refusal, QString(), reading.icon, Buttons::OK, parent);
    // The page turns before the focus is set, because a field on a hidden page cannot take the
    // focus at once.
    ShowPageOf(field);
    field->setFocus();
    field->selectAll();
    return NumberField();
}

} // namespace

NumberReading ReadTypedText(const QString &text, const NumberInput &input)
{
    NumberReading reading;
    const bool empty = text.trimmed().isEmpty();
    // Comes before the zeroText test, so an allowed empty text is accepted even where the field
    // has its own refusal for nothing. The value stays unset, which keeps empty apart from 0.
    if (empty && input.emptyAllowed) {
        reading.accepted = true;
        return reading;
    }
    const base::TypedNumber typed = base::ReadTypedNumber(text, input.rule);
    if (!input.zeroText.isEmpty()) {
        // The field's own text for nothing, or for nothing to speak of.
        const std::optional<QString> rounded = base::RoundDecimalText(text, input.rule.places);
        const bool nothing = empty
                             || (rounded && (*rounded == QLatin1String("0") || rounded->startsWith(QLatin1Char('-'))));
        if (nothing) {
            reading.refusal = input.zeroText;
            reading.icon = Icon::Warning;
            return reading;
        }
    }
    if (!typed.value) {
        reading.refusal = base::NumberRefusalText(input.name, input.rule, typed.refusal);
        return reading;
    }
    reading.accepted = true;
    reading.value = typed.value;
    reading.shown = base::StoredTextToShow(text, *typed.value);
    return reading;
}

void SetNumberField(QLineEdit *field, const NumberInput &input)
{
    if (!field)
        return;
    // A second call only swaps the input. Another door would install a second event filter, while
    // DoorOf returns just one of them. The field owns the door as its parent.
    if (NumberFieldDoor *door = DoorOf(field))
        door->setInput(input);
    else
        new NumberFieldDoor(field, input);
}

std::optional<NumberInput> NumberFieldInput(const QLineEdit *field)
{
    if (const NumberFieldDoor *door = DoorOf(field))
        return door->input();
    return std::nullopt;
}

NumberReading NumberFieldReading(const QLineEdit *field)
{
    // Leaves m_typed as it is, so the check on leaving stays due. Without a door the reading is
    // not accepted and its message is empty.
    const NumberFieldDoor *door = DoorOf(field);
    if (!door)
        return NumberReading();
    return ReadTypedText(field->text(), door->input());
}

NumberField ReadNumberField(QLineEdit *field, QWidget *parent)
{
    NumberFieldDoor *door = DoorOf(field);
    if (!door)
        return NumberField();
    // A check on leaving that is still queued then finds the flag cleared and does not repeat the
    // message.
    door->markRead();
    const NumberReading reading = ReadTypedText(field->text(), door->input());
    if (!reading.accepted)
        return Refuse(field, reading, parent);
    if (reading.shown)
        field->setText(*reading.shown);
    return NumberField{true, reading.value};
}

NumberField ReadNumberField(QLineEdit *field, const QString &name, const base::NumberRule &rule, bool emptyAllowed,
                            QWidget *parent)
{
    if (!field)
        return NumberField();
    // The rule comes from the arguments, so the field needs no door; one that has a door is still
    // marked as read.
    if (NumberFieldDoor *door = DoorOf(field))
        door->markRead();
    const NumberReading reading = ReadTypedText(field->text(), NumberInput{name, rule, emptyAllowed, QString()});
    if (!reading.accepted)
        return Refuse(field, reading, parent);
    if (reading.shown)
        field->setText(*reading.shown);
    return NumberField{true, reading.value};
}

std::optional<base::Decimal> NumberFields::Value(const QString &objectName) const
{
    // The first match wins, so fields sharing an objectName can be told apart only by the overload
    // that takes the field.
    for (const Read &read : m_read)
        if (read.name == objectName)
            return read.value;
    Q_ASSERT_X(false, "ui::NumberFields::Value", "a field the save did not read");
    return std::nullopt;
}

std::optional<base::Decimal> NumberFields::Value(const QLineEdit *field) const
{
    for (const Read &read : m_read)
        if (read.field == field)
            return read.value;
    Q_ASSERT_X(false, "ui::NumberFields::Value", "a field the save did not read");
    return std::nullopt;
}

std::vector<const QLineEdit *> NumberFields::Fields() const
{
    // A field destroyed since the read appears here as null, as the entries hold QPointers.
    std::vector<const QLineEdit *> fields;
    for (const Read &read : m_read)
        fields.push_back(read.field);
    return fields;
}

namespace {

// The number fields of a window, in the order the focus moves through them
// (the order of the form; a page turned to front does not change it).
std::vector<QLineEdit *> NumberFieldsOf(const QWidget *window)
{
    std::vector<QLineEdit *> fields;
    if (!window)
        return fields;
    const QWidget *top = window->window();
    // The search covers the widgets below `window`, hidden pages included; comparing windows drops
    // the fields of dialogs that are its children.
    for (QLineEdit *field : window->findChildren<QLineEdit *>())
        if (field->window() == top && DoorOf(field))
            fields.push_back(field);
    QHash<const QWidget *, int> place;
    int next = 0;
    // The focus chain is a ring: the walk ends back at the window, or at a widget already placed,
    // so it cannot run forever.
    for (const QWidget *w = top->nextInFocusChain(); w && w != top && !place.contains(w); w = w->nextInFocusChain())
        place.insert(w, next++);
    // A field outside the chain gets `next`, one more than the last place, and so sorts to the
    // end; with three widgets placed 0 to 2 it gets 3. The stable sort keeps such fields in the
    // order found.
    std::stable_sort(fields.begin(), fields.end(), [&place, next](const QLineEdit *a, const QLineEdit *b) {
        return place.value(a, next) < place.value(b, next);
    });
    return fields;
}

} // namespace

std::optional<NumberFields> ReadNumberFields(QWidget *window, QWidget *parent)
{
    NumberFields fields;
    for (QLineEdit *field : NumberFieldsOf(window)) {
        // Fields before the refused one may already show their rounded text, though their values
        // are thrown away.
        const NumberField read = ReadNumberField(field, parent);
        if (!read.accepted)
            return std::nullopt;
        fields.m_read.push_back({field, field->objectName(), read.value});
    }
    return fields;
}

NumberFieldsReading::NumberFieldsReading(const QWidget *window)
{
    for (QLineEdit *field : NumberFieldsOf(window)) {
        NumberReading reading = NumberFieldReading(field);
        // `values` keeps what was read before this field, and the fields after it are not looked
        // at.
        if (!reading.accepted) {
            refused = field;
            refusal = std::move(reading);
            return;
        }
        values.m_read.push_back({field, field->objectName(), reading.value});
    }
}

std::optional<QString> KeepTypedNumber(const QString &typed, const NumberInput &input, QWidget *parent)
{
    const NumberReading reading = ReadTypedText(typed, input);
    if (!reading.accepted) {
        MsgBox(reading.refusal, QString(), reading.icon, Buttons::OK, parent);
        return std::nullopt;
    }
    // `shown` is unset when the text needs no change, and for an accepted empty text, which is
    // kept as typed.
    return reading.shown.value_or(typed);
}

NumberInput NumberCellInput(NumberCell cell)
{
    // The column title doubles as the name in the message, so renaming a column here changes both
    // the lookup and the wording.
    return cell == NumberCell::Quantity ? NumberInput{kQuantityTitle, base::NumberRule::AboveZero, false, QString()}
                                        : NumberInput{kPriceTitle, base::NumberRule::NotNegative, false, QString()};
}

std::optional<NumberCell> NumberCellOf(const QString &title)
{
    if (title == kQuantityTitle)
        return NumberCell::Quantity;
    if (title == kPriceTitle)
        return NumberCell::Price;
    return std::nullopt;
}

base::TypedNumber NumberCellValue(NumberCell cell, const QString &text)
{
    // Goes straight to the rule and shows nothing; the refusal it returns can be handed to
    // NumberCellRefusal for the message.
    return base::ReadTypedNumber(text, NumberCellInput(cell).rule);
}

QString NumberCellRefusal(NumberCell cell, base::NumberRefusal refusal)
{
    const NumberInput input = NumberCellInput(cell);
    return base::NumberRefusalText(input.name, input.rule, refusal);
}

QString AmountRefusal()
{
    // An amount has no NumberCell of its own, so its name and rule are given here.
    return base::NumberRefusalText(kAmountTitle, base::NumberRule::NotNegative, base::NumberRefusal::TooLarge);
}

} // namespace ui
