#pragma once
// Typed texts that can be stored: a NUL character cannot be stored in
// either database (and cuts an SQL text short), so it is removed where a
// text is typed - in an edit field, a text box or a grid cell.
//
// The rule lives here once: the grids apply it to their cell editors, the
// window registry applies it with DropNulCharactersIn to every window it
// opens or tracks, and the shared dialog frames apply it to the dialogs
// built on them, also where one is made without the registry. The database
// layer drops a NUL from every value it quotes or binds all the same.

#include <QString>

class QLineEdit;
class QWidget;

namespace ui {

// The text without its NUL characters.
QString WithoutNul(QString text);

// Makes the edit field drop every NUL character that reaches it (typed,
// pasted or set); a validator the field has keeps checking what is left.
void DropNulCharacters(QLineEdit *edit);

// The same for every field of a window: its line edits (those of editable
// combo boxes included) and its text boxes, those it has now and those it
// has when it is shown. Spin and date boxes, which check their own input,
// are left alone.
void DropNulCharactersIn(QWidget *window);

} // namespace ui
