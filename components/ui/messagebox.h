#pragma once
// Message boxes and the input box.
//
// Every message box of the program goes through MsgBox, every input box
// through InputBox. Tests replace both with a hook (see dialogrecorder.h) to
// read the exact text and to answer.
//
// Texts are passed on exactly as given. The system writes line breaks as
// "\r\n"; the box shows them as line breaks. Texts are always shown as plain
// text, never as rich text.

#include <QString>

#include <functional>

class QWidget;

namespace ui {

// Numbered as the system's message boxes number them.
enum class Icon {
    None = 0,
    Critical = 16,
    Question = 32,
    Warning = 48,
    Information = 64,
};

enum class Buttons {
    OK = 0,
    OKCancel = 1,
    YesNoCancel = 3,
    YesNo = 4,
};

enum class Answer {
    OK = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

struct MessageRequest {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OK;
};

// Shows a modal message box and returns the button the user chose. An empty
// title shows the application name. Closing the box without a button answers
// Cancel where there is a Cancel button, No for Yes/No, OK for OK.
Answer MsgBox(const QString &text, const QString &title = QString(), Icon icon = Icon::None,
              Buttons buttons = Buttons::OK, QWidget *parent = nullptr);

// The plain notice of a window: an OK box with the information icon (or
// `icon`) and the application name as title, over `parent`.
void Inform(QWidget *parent, const QString &text, Icon icon = Icon::Information);

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

struct InputAnswer {
    bool accepted = false; // false: the user cancelled
    QString text;          // the entered text; empty when cancelled
};

// Shows a modal input box with a prompt, a title and a default text.
InputAnswer InputBox(const QString &prompt, const QString &title = QString(),
                     const QString &defaultText = QString(), QWidget *parent = nullptr);

// The hooks. When a hook is installed, MsgBox / InputBox call it instead of
// showing anything and return its answer. Setting an empty function removes
// the hook. Each setter returns the hook it replaced.
using MessageHook = std::function<Answer(const MessageRequest &)>;
using InputHook = std::function<InputAnswer(const InputRequest &)>;
MessageHook SetMessageHook(MessageHook hook);
InputHook SetInputHook(InputHook hook);

// The answers a box with these buttons can give.
bool AnswerFits(Buttons buttons, Answer answer);
// The answer of closing a box without choosing a button.
Answer DismissAnswer(Buttons buttons);

// Display helpers (also used by the tests).
QString DisplayText(const QString &text); // "\r\n" and lone "\r" become "\n"
const char *IconName(Icon icon);
const char *ButtonsName(Buttons buttons);
const char *AnswerName(Answer answer);

} // namespace ui
