/*
 * Puts the program's questions to the user as modal Qt boxes, or hands them to an installed hook.
 * MsgBox and InputBox try three routes in the same order: the hook, then a fallback when there is
 * no QApplication, then a real dialog run by exec. The two hook slots are shared by the whole
 * process. The enum helpers settle which answers a set of buttons allows and what a dismissed box
 * returns.
 */
#include "components/ui/messagebox.h"

#include "components/ui/typedtext.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace ui {

namespace {

MessageHook &messageHook()
{
    // Built on first call, so a hook can be set even from another file's static initializer.
    static MessageHook hook;
    return hook;
}

InputHook &inputHook()
{
    static InputHook hook;
    return hook;
}

bool haveWidgets()
{
    // The cast fails both for no application object and for a plain QCoreApplication; widgets
    // cannot be created in either case.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QString shownTitle(const QString &title)
{
    // Applied only to boxes really shown: a hook receives the title as passed, empty included.
    if (!title.isEmpty())
        return title;
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return name;
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString DisplayText(const QString &text)
{
    QString shown = text;
    // Pairs go first. Were each "\r" replaced first, "a\r\nb" would turn into "a\n\nb", with a
    // blank line in between.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

bool AnswerFits(Buttons buttons, Answer answer)
{
    switch (buttons) {
    case Buttons::OK: return answer == Answer::OK;
    case Buttons::OKCancel: return answer == Answer::OK || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel:
        return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    }
    return false;
}

Answer DismissAnswer(Buttons buttons)
{
    // Takes the least committing button that is there: Cancel, else No, else OK. The escape
    // buttons in MsgBox follow the same choice, so change both together.
    switch (buttons) {
    case Buttons::OK: return Answer::OK;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OKCancel:
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

const char *IconName(Icon icon)
{
    switch (icon) {
    case Icon::None: return "None";
    case Icon::Critical: return "Critical";
    case Icon::Question: return "Question";
    case Icon::Warning: return "Warning";
    case Icon::Information: return "Information";
    }
    return "?";
}

const char *ButtonsName(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK: return "OK";
    case Buttons::OKCancel: return "OKCancel";
    case Buttons::YesNo: return "YesNo";
    case Buttons::YesNoCancel: return "YesNoCancel";
    }
    return "?";
}

const char *AnswerName(Answer answer)
{
    switch (answer) {
    case Answer::OK: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    }
    return "?";
}

MessageHook SetMessageHook(MessageHook hook)
{
    // A moved-from std::function is valid but unspecified, so the slot is assigned straight away;
    // an empty hook leaves it empty.
    MessageHook old = std::move(messageHook());
    messageHook() = std::move(hook);
    return old;
}

InputHook SetInputHook(InputHook hook)
{
    InputHook old = std::move(inputHook());
    inputHook() = std::move(hook);
    return old;
}

Answer MsgBox(const QString &text, const QString &title, Icon icon, Buttons buttons,
              QWidget *parent)
{
    if (messageHook()) {
        // Copy: the hook may replace itself while it runs.
        MessageHook hook = messageHook();
        return hook(MessageRequest{text, title, icon, buttons});
    }
    // With no widgets nobody can answer, so the text goes to stderr and the caller goes on at once
    // with the dismiss answer.
    if (!haveWidgets()) {
        std::fprintf(stderr, "%s\n", qPrintable(DisplayText(text)));
        return DismissAnswer(buttons);
    }

    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(shownTitle(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));
    box.setIcon(qtIcon(icon));

    QMessageBox::StandardButtons standard;
    // Enter picks this button: Ok for the OK and OKCancel boxes, Yes for the other two.
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::OK:
        standard = QMessageBox::Ok;
        break;
    case Buttons::OKCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        defaultButton = QMessageBox::Yes;
        break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        defaultButton = QMessageBox::Yes;
        break;
    }
    // Standard buttons come first: the default and escape buttons are looked up among those the
    // box already has.
    box.setStandardButtons(standard);
    box.setDefaultButton(defaultButton);
    switch (buttons) {
    case Buttons::OK: box.setEscapeButton(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setEscapeButton(QMessageBox::No); break;
    default: box.setEscapeButton(QMessageBox::Cancel); break;
    }

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // clickedButton can be null, for instance when the box is closed from code; NoButton then
    // leads to the dismiss answer below.
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Ok: return Answer::OK;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
    }
    return DismissAnswer(buttons);
}

void Inform(QWidget *parent, const QString &text, Icon icon)
{
    MsgBox(text, QString(), icon, Buttons::OK, parent);
}

InputAnswer InputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     QWidget *parent)
{
    // The answer follows the typed-text rule of the box's field: no NUL, and
    // a text with an unpaired surrogate refused (the field keeps what it
    // held).
    if (inputHook()) {
        InputHook hook = inputHook();
        InputAnswer answer = hook(InputRequest{prompt, title, defaultText});
        // A hook's answer gets the same cleaning as typed text. If the hook returns a broken text
        // and the default is "12", the caller gets "12" with accepted as the hook set it; a broken
        // default gives an empty text.
        answer.text = WithoutNul(answer.text);
        if (!IsWellFormedText(answer.text)) {
            RefuseBrokenText(CaptionOfLabel(prompt), parent);
            answer.text = IsWellFormedText(defaultText) ? WithoutNul(defaultText) : QString();
        }
        return answer;
    }
    // Without widgets the input counts as cancelled, so the default text is not returned.
    if (!haveWidgets())
        return InputAnswer{};

    // The dialog lives on the stack and owns the widgets made below, so they go with it on return.
    QDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(shownTitle(title));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(DisplayText(prompt), &dialog);
    label->setObjectName(QStringLiteral("InputBox_Prompt"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto *edit = new QLineEdit(defaultText, &dialog);
    edit->setObjectName(QStringLiteral("InputBox_Text"));
    label->setBuddy(edit);
    DropNulCharacters(edit);
    edit->selectAll();
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.setMinimumWidth(360);

    // Escape and the window's close button also end in a rejection, so they count as cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return InputAnswer{};
    return InputAnswer{true, edit->text()};
}

} // namespace ui
