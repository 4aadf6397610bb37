/*
 * Tints a field the user still has to fill, moves the focus and undoes the tint once the field
 * changes. The state sits in dynamic properties on the widget itself, so there is no list to keep
 * and it goes when the widget dies. MarkMissingField saves the old palette and calls WatchChanges,
 * whose connections lead back to ClearMissingMark.
 */
#include "components/ui/missingfield.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const char kMissingMark[] = "vedarudMissingMark";       // marked now
const char kOwnPalette[] = "vedarudPaletteBeforeMark";  // the palette it had set, if any
const char kMarkWatched[] = "vedarudMissingMarkWatched"; // its changes take the mark away

// The field's changes end the mark; connected once per field.
void WatchChanges(QWidget *field)
{
    // The connections outlive the mark and do nothing while the field is unmarked; without this
    // test each new mark would add another set.
    if (field->property(kMarkWatched).toBool())
        return;
    field->setProperty(kMarkWatched, true);
    const auto clear = [field] { ClearMissingMark(field); };
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        QObject::connect(edit, &QLineEdit::textChanged, field, clear);
    else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, field, clear);
        QObject::connect(combo, &QComboBox::editTextChanged, field, clear);
    } else if (auto *date = qobject_cast<QDateTimeEdit *>(field))
        QObject::connect(date, &QDateTimeEdit::dateTimeChanged, field, clear);
    else if (auto *button = qobject_cast<QAbstractButton *>(field))
        QObject::connect(button, &QAbstractButton::clicked, field, clear);
}

} // namespace

void MarkMissingField(QWidget *field, QWidget *focus)
{
    if (!field)
        return;
    if (!IsMarkedMissing(field)) {
        // Saved only when the field is not yet marked: a second save would store the tinted
        // palette as the field's own. An invalid QVariant means no palette was set on it.
        field->setProperty(kOwnPalette, field->testAttribute(Qt::WA_SetPalette) ? QVariant(field->palette())
                                                                                : QVariant());
        QPalette marked = field->palette();
        const QColor tint(255, 210, 210);
        marked.setColor(QPalette::Base, tint);
        marked.setColor(QPalette::Button, tint);
        marked.setColor(QPalette::Window, tint);
        field->setPalette(marked);
        field->setProperty(kMissingMark, true);
        WatchChanges(field);
    }
    QWidget *target = focus ? focus : field;
    if (target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

bool IsMarkedMissing(const QWidget *field) { return field && field->property(kMissingMark).toBool(); }

void ClearMissingMark(QWidget *field)
{
    if (!IsMarkedMissing(field))
        return;
    const QVariant own = field->property(kOwnPalette);
    // A default-constructed palette drops the field's own setting, so it follows its parent or the
    // style again.
    field->setPalette(own.isValid() ? own.value<QPalette>() : QPalette());
    field->setProperty(kOwnPalette, QVariant());
    field->setProperty(kMissingMark, false);
}

} // namespace ui
