#pragma once
// A save refused for incomplete input points at the first field it misses:
// the field is marked (its background turns light red) and gets the focus.
// The mark goes as soon as the field changes (a text typed, an item chosen,
// a date set) or, on a button, when the button is pressed; a field marked
// again keeps one mark.

class QWidget;

namespace ui {

// Marks `field` and gives the focus to `focus`, or to the field itself when
// `focus` is null (a read-only field filled through a pick button gives it
// to the button). Nothing for a null field.
void MarkMissingField(QWidget *field, QWidget *focus = nullptr);
// Whether `field` carries the mark now.
bool IsMarkedMissing(const QWidget *field);
// Takes the mark away (the field's own colours back).
void ClearMissingMark(QWidget *field);

} // namespace ui
