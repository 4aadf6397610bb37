#pragma once
// Number boxes: spin boxes (QSpinBox, QDoubleSpinBox) that read what is
// typed into them through the number door (numberfield.h) instead of
// dropping every key their own check does not take.
//
// No key is dropped: a typed text stays in the box as typed until the box
// reads it, which it does when Enter is pressed, when the box is left or
// hidden, when its arrows step it (the keys Up, Down, Page Up and Page Down,
// the mouse, the wheel), and when its window reads its boxes before it
// saves (ReadNumberBoxes). The text is read as the door reads a number
// field: full-width digits, point and minus (an input method in full-width
// mode), blanks around the number and an exponent are read in their ASCII
// forms, more decimals than the box keeps are rounded half away from zero,
// and the box then holds the value and shows it its own way ("１２" in a
// box of lengths: 12, "12.000 cm"). A text it cannot read, or a value
// outside its range, is refused with the door's message naming the box:
// "纸宽不能超过100！", "边框必须是不小于0的数字！", for a box from its
// smallest step above 0 (a page number from 1) "页码必须是大于0的数字！", for
// a box from a larger minimum "字号必须是不小于6的数字！". The box then shows
// again the value it last showed as its own, with its text selected and the
// focus. Enter and the arrow keys say so at once (and a refused text does
// not step the box); leaving or hiding the box, its mouse and wheel say so
// as soon as the focus has moved, and the box takes the focus back (its
// page shown), as a number field does.
//
// While another window or a pop-up has the focus (another program, a
// message box, the box's own menu) or the window is minimized, a typed
// text stays as typed. The value
// the box shows without typing (set by the program, stepped by its arrows)
// is never read again. With keyboard tracking on, what the box itself
// takes while the user types (ASCII digits within its range) changes its
// value at each key as before.

#include <QString>

class QAbstractSpinBox;
class QWidget;

namespace ui {

// Makes `box` (a QSpinBox or a QDoubleSpinBox whose range does not reach
// below 0) a number box called `name` in its messages: "纸宽", "页码". Its
// range, decimals, steps, prefix and suffix stay its own and are read when
// the box reads its text (a range that grows as pages are found included).
void SetNumberBox(QAbstractSpinBox *box, const QString &name);
// Whether `box` was made a number box.
bool IsNumberBox(const QAbstractSpinBox *box);

// Reads every number box inside `within` (of its window, not of another
// window it opened) that holds a typed text not read yet, as the box reads
// it when it is left. True when each took its text; otherwise the first
// that refused has shown its message, shows its previous value again and
// has the focus, and a save stops there.
bool ReadNumberBoxes(QWidget *within);

} // namespace ui
