#pragma once
// Typed texts that can be stored: a NUL character cannot be stored in
// either database (and cuts an SQL text short), so it is removed where a
// text is typed - in an edit field or a grid cell.

#include <QString>

class QLineEdit;

namespace ui {

// The text without its NUL characters.
QString WithoutNul(QString text);

// Makes the edit field drop every NUL character that reaches it (typed,
// pasted or set).
void DropNulCharacters(QLineEdit *edit);

} // namespace ui
