#pragma once
// Typed texts that can be stored, the rule of every field where a text is
// typed - an edit field, a text box, a grid cell, the input box:
//   - a NUL character cannot be stored in either database (and cuts an SQL
//     text short): it is removed;
//   - a text with an unpaired UTF-16 surrogate (half of a character, as a
//     paste from another program may bring it) cannot be stored as it is
//     shown: it is refused as it enters the field, typed, pasted or set by
//     the program alike. The field keeps what it held and a message names
//     the field, so no save, by whatever button, ever sees such a text.
//
// The rule lives here once: the grids apply it to their cell editors, the
// window registry applies it with DropNulCharactersIn to every window it
// opens or tracks, and the shared dialog frames apply it to the dialogs
// built on them, also where one is made without the registry. The database
// layer makes every value it quotes or binds well-formed all the same.

#include <QString>

class QLineEdit;
class QWidget;

namespace ui {

// The text without its NUL characters.
QString WithoutNul(QString text);

// Whether a text can enter a field: it holds no unpaired surrogate.
bool IsWellFormedText(const QString &text);

// The message that refuses a text with an unpaired surrogate in the field
// named `caption`.
QString BrokenCharacterRefusal(const QString &caption);

// The name a message gives a field, as the user sees it: the column of a
// cell editor, the text of the label that names it (its buddy, or the label
// before it in its row, without colons and blanks: "名　　称：" names
// "名称"), the name of the field itself ("Edit_商品名称" is "商品名称"); the
// window's title when nothing names it. An input box's prompt names its
// field without its "请输入".
QString FieldCaption(const QWidget *field);
// A label's or a prompt's words as the name of its field ("名　　称：" ->
// "名称", "请输入新分类名称" -> "新分类名称").
QString CaptionOfLabel(const QString &text);

// Tells the user that the text meant for the field `caption` was refused
// (BrokenCharacterRefusal, information icon, over `parent`), once the event
// that brought the text is over.
void RefuseBrokenText(const QString &caption, QWidget *parent);

// Makes the edit field follow the rule (typed, pasted or set); a validator
// the field has keeps checking what is left.
void DropNulCharacters(QLineEdit *edit);

// The same for every field of a window: its line edits (those of editable
// combo boxes included) and its text boxes, those it has now and those it
// has when it is shown. Spin and date boxes, which check their own input,
// are left alone.
void DropNulCharactersIn(QWidget *window);

} // namespace ui
