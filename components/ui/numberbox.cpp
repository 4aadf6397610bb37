#include "components/ui/numberbox.h"

#include "components/base/decimal.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace ui {

namespace {

// The texts a box shows for a value: its own textFromValue, which Qt keeps
// protected, reached through a pointer to the member.
struct WholeBoxText : QSpinBox {
    using QSpinBox::textFromValue;
};
struct DecimalBoxText : QDoubleSpinBox {
    using QDoubleSpinBox::textFromValue;
};

// The line edit a spin box types into (its own child, which Qt keeps
// protected as well).
QLineEdit *TypingEditOf(const QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

double BoxValue(const QAbstractSpinBox *box)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return whole->value();
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box))
        return decimal->value();
    return 0;
}

void SetBoxValue(QAbstractSpinBox *box, double value)
{
    if (auto *whole = qobject_cast<QSpinBox *>(box))
        whole->setValue(int(value));
    else if (auto *decimal = qobject_cast<QDoubleSpinBox *>(box))
        decimal->setValue(value);
}

// What the box shows for the value it holds: prefix, number, suffix (or
// its special text).
QString ShownValue(const QAbstractSpinBox *box)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        if (!whole->specialValueText().isEmpty() && whole->value() == whole->minimum())
            return whole->specialValueText();
        constexpr auto text = &WholeBoxText::textFromValue;
        return whole->prefix() + (whole->*text)(whole->value()) + whole->suffix();
    }
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) {
        if (!decimal->specialValueText().isEmpty() && decimal->value() == decimal->minimum())
            return decimal->specialValueText();
        constexpr auto text = &DecimalBoxText::textFromValue;
        return decimal->prefix() + (decimal->*text)(decimal->value()) + decimal->suffix();
    }
    return QString();
}

// The number typed into the box: its text without the box's prefix and
// suffix (when they are still there) and without NUL characters.
QString TypedNumberOf(const QAbstractSpinBox *box, QString text)
{
    QString prefix, suffix;
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        prefix = whole->prefix();
        suffix = whole->suffix();
    } else if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) {
        prefix = decimal->prefix();
        suffix = decimal->suffix();
    }
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return WithoutNul(text);
}

// The box's range in exact numbers, with the decimals it keeps.
struct BoxRange {
    base::Decimal minimum;
    base::Decimal maximum;
    int places = 0;
};

BoxRange RangeOf(const QAbstractSpinBox *box)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return {base::Decimal::FromInteger(whole->minimum()), base::Decimal::FromInteger(whole->maximum()), 0};
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box))
        return {base::Decimal::FromDouble(decimal->minimum()).value_or(base::Decimal()),
                base::Decimal::FromDouble(decimal->maximum()).value_or(base::Decimal()),
                std::clamp(decimal->decimals(), 0, base::Decimal::kPlaces)};
    return {};
}

struct BoxReading {
    bool accepted = false;
    base::Decimal value;
    QString refusal;
};

// Reads a typed text as the door reads it, within the box's range: a box
// from 0 takes what is not below 0, a box from its smallest step above 0
// what is above 0, a box from a larger minimum what is not below it.
BoxReading ReadBoxText(const QAbstractSpinBox *box, const QString &name, const QString &text)
{
    const BoxRange range = RangeOf(box);
    qint64 stepUnits = 1;
    for (int i = range.places; i < base::Decimal::kPlaces; ++i)
        stepUnits *= 10;
    const base::Decimal step = base::Decimal::FromUnits(stepUnits);
    const bool aboveZero = range.minimum > base::Decimal() && range.minimum <= step;
    const base::NumberRule rule = aboveZero ? base::NumberRule::UpTo(range.maximum, range.places, true)
                                            : base::NumberRule::Between(range.minimum, range.maximum, range.places);
    const base::TypedNumber typed = base::ReadTypedNumber(TypedNumberOf(box, text), rule);
    BoxReading reading;
    if (typed.value) {
        reading.accepted = true;
        reading.value = *typed.value;
        return reading;
    }
    reading.refusal = base::NumberRefusalText(name, rule, typed.refusal);
    return reading;
}

// The box's own check of each key, except that it never refuses a key:
// what the box cannot take stays as typed until the box reads it.
class KeepEveryKey : public QValidator {
public:
    KeepEveryKey(const QValidator *own, QObject *parent) : QValidator(parent), m_own(own) {}
    State validate(QString &input, int &pos) const override
    {
        if (!m_own)
            return Intermediate;
        QString checked = input;
        int checkedPos = pos;
        const State state = m_own->validate(checked, checkedPos);
        if (state == Invalid)
            return Intermediate;
        input = checked;
        pos = checkedPos;
        return state;
    }
    void fixup(QString &input) const override
    {
        if (m_own)
            m_own->fixup(input);
    }

private:
    QPointer<const QValidator> m_own;
};

constexpr char kNumberBoxDoorName[] = "vedarudNumberBox";

class NumberBoxDoor : public QObject {
public:
    enum class Tell { AtOnce, Later };

    NumberBoxDoor(QAbstractSpinBox *box, const QString &name)
        : QObject(box), m_box(box), m_edit(TypingEditOf(box)), m_name(name), m_held(BoxValue(box))
    {
        setObjectName(QString::fromLatin1(kNumberBoxDoorName));
        if (m_edit) {
            m_edit->setValidator(new KeepEveryKey(m_edit->validator(), m_edit));
            m_edit->installEventFilter(this);
        }
        box->installEventFilter(this);
    }
    void setName(const QString &name) { m_name = name; }

    // The box holds a text the user typed and the box did not read: an
    // edit since the program last set the text, or a text that is not the
    // box's value as shown. (A box that follows the keys holds the numbers
    // on the way, "1" of "14", which it shows as its own.)
    bool typed() const
    {
        return m_edit && m_box && (m_edit->isModified() || m_edit->text() != ShownValue(m_box));
    }

    // Reads the typed text; false when it is refused (the box shows its
    // previous value again, and the refusal is told).
    bool read(Tell tell)
    {
        const BoxReading reading = ReadBoxText(m_box, m_name, m_edit->text());
        // Setting the value shows it, in place of the typed text.
        SetBoxValue(m_box, reading.accepted ? reading.value.ToDouble() : m_held);
        m_edit->setModified(false);
        m_held = BoxValue(m_box);
        if (reading.accepted)
            return true;
        if (tell == Tell::AtOnce)
            refuse(reading.refusal);
        else
            QTimer::singleShot(0, this, [this, refusal = reading.refusal] { refuse(refusal); });
        return false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!m_edit || !m_box || !(IsInput(type) || type == QEvent::FocusOut || type == QEvent::Hide))
            return false;
        if (!typed()) {
            // What the box shows as its own is what a refusal goes back to.
            if (IsInput(type))
                m_held = BoxValue(m_box);
            return false;
        }
        if (watched != m_box)
            return false;
        switch (type) {
        case QEvent::KeyPress:
            // A refused text neither steps nor reaches a dialog's default
            // button.
            return ReadsOnKey(static_cast<QKeyEvent *>(event)->key()) && !read(Tell::AtOnce);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return !read(Tell::Later);
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                // The box would put its value back: only its edit hears of
                // it (its cursor stops), and the text stays as typed.
                QCoreApplication::sendEvent(m_edit, event);
                m_box->update();
                return true;
            }
            read(Tell::Later);
            return false;
        }
        case QEvent::Hide:
            // The window minimized: the text stays as typed, as above.
            if (event->spontaneous())
                return true;
            read(Tell::Later);
            return false;
        default:
            return false;
        }
    }

private:
    // Enter, and the keys that step the box.
    static bool ReadsOnKey(int key)
    {
        return key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Up || key == Qt::Key_Down
               || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    }

    // The events that can start the typing of a text.
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::FocusIn:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

    void refuse(const QString &refusal)
    {
        // A box whose window was closed meanwhile is left without a word.
        if (!m_box || !m_box->window()->isVisible())
            return;
        MsgBox(refusal, QString(), Icon::Information, Buttons::OK, m_box->window());
        if (!m_box)
            return;
        ShowPageOf(m_box);
        m_box->setFocus();
        m_box->selectAll();
    }

    QPointer<QAbstractSpinBox> m_box;
    QPointer<QLineEdit> m_edit;
    QString m_name;
    double m_held; // the value the box last showed as its own
};

NumberBoxDoor *BoxDoorOf(const QAbstractSpinBox *box)
{
    if (!box)
        return nullptr;
    return dynamic_cast<NumberBoxDoor *>(
        box->findChild<QObject *>(QString::fromLatin1(kNumberBoxDoorName), Qt::FindDirectChildrenOnly));
}

} // namespace

void SetNumberBox(QAbstractSpinBox *box, const QString &name)
{
    if (!box)
        return;
    Q_ASSERT_X(qobject_cast<QSpinBox *>(box) || qobject_cast<QDoubleSpinBox *>(box), "ui::SetNumberBox",
               "a spin box of numbers");
    Q_ASSERT_X(!(RangeOf(box).minimum < base::Decimal()), "ui::SetNumberBox", "a range from 0 or above");
    if (NumberBoxDoor *door = BoxDoorOf(box))
        door->setName(name);
    else
        new NumberBoxDoor(box, name);
}

bool IsNumberBox(const QAbstractSpinBox *box) { return BoxDoorOf(box) != nullptr; }

bool ReadNumberBoxes(QWidget *within)
{
    if (!within)
        return true;
    const QWidget *top = within->window();
    for (QAbstractSpinBox *box : within->findChildren<QAbstractSpinBox *>()) {
        NumberBoxDoor *door = BoxDoorOf(box);
        if (door && box->window() == top && door->typed() && !door->read(NumberBoxDoor::Tell::AtOnce))
            return false;
    }
    return true;
}

} // namespace ui
