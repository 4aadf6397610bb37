/*
 * Swaps scripted answers in for the program's message and input boxes and records what was asked.
 * The constructor puts two callbacks into the global hook slots; MsgBox and InputBox then land in
 * onMessage and onInput, which take the front entry of their script, report trouble through
 * problem and return the answer. The two scripts are separate queues, so the order between a
 * message box and an input box is not checked.
 */
#include "components/ui/dialogrecorder.h"

namespace ui {

namespace {

QString describe(const MessageRequest &r)
{
    // One arg call substitutes all four values in a single pass, so a "%1" inside a box's text
    // stays as it is.
    return QStringLiteral("message box \"%1\" (title \"%2\", icon %3, buttons %4)")
        .arg(r.text, r.title, QLatin1String(IconName(r.icon)),
             QLatin1String(ButtonsName(r.buttons)));
}

} // namespace

DialogRecorder::DialogRecorder()
{
    m_previousMessageHook =
        SetMessageHook([this](const MessageRequest &r) { return onMessage(r); });
    m_previousInputHook = SetInputHook([this](const InputRequest &r) { return onInput(r); });
}

DialogRecorder::~DialogRecorder()
{
    // The callbacks capture this, so they must leave the slots before the object dies. Overlapping
    // recorders have to be destroyed in reverse order of creation, or the later one would put back
    // hooks of a recorder already gone.
    SetMessageHook(std::move(m_previousMessageHook));
    SetInputHook(std::move(m_previousInputHook));
}

void DialogRecorder::ExpectMessage(Answer answer)
{
    m_messageScript.push_back(ScriptedMessage{std::nullopt, answer});
}

void DialogRecorder::ExpectMessage(const QString &text, Answer answer)
{
    m_messageScript.push_back(ScriptedMessage{text, answer});
}

void DialogRecorder::ExpectInput(const QString &text)
{
    m_inputScript.push_back(InputAnswer{true, text});
}

void DialogRecorder::ExpectInputCancel()
{
    m_inputScript.push_back(InputAnswer{false, QString()});
}

QStringList DialogRecorder::MessageTexts() const
{
    QStringList texts;
    for (const RecordedMessage &m : m_messages)
        texts << m.request.text;
    return texts;
}

QString DialogRecorder::LastMessageText() const
{
    return m_messages.empty() ? QString() : m_messages.back().request.text;
}

const RecordedMessage *DialogRecorder::LastMessage() const
{
    return m_messages.empty() ? nullptr : &m_messages.back();
}

bool DialogRecorder::Clean() const
{
    return m_problems.isEmpty() && m_messageScript.empty() && m_inputScript.empty();
}

void DialogRecorder::Clear()
{
    // The auto-OK setting, the problem handler and the installed hooks stay.
    m_messageScript.clear();
    m_inputScript.clear();
    m_messages.clear();
    m_inputs.clear();
    m_problems.clear();
    m_unexpected = 0;
}

void DialogRecorder::problem(const QString &text)
{
    m_problems << text;
    if (m_problemHandler)
        m_problemHandler(text);
}

Answer DialogRecorder::onMessage(const MessageRequest &request)
{
    RecordedMessage record{request, DismissAnswer(request.buttons), true};
    if (!m_messageScript.empty()) {
        const ScriptedMessage scripted = m_messageScript.front();
        m_messageScript.pop_front();
        // A wrong text still uses up the entry. One box can raise two problems: an entry "Saved"
        // with Yes, met by an OK box "Failed", reports the text, then the answer, and the box gets
        // OK from DismissAnswer.
        if (scripted.text && *scripted.text != request.text)
            problem(QStringLiteral("expected the message \"%1\", got %2")
                        .arg(*scripted.text, describe(request)));
        if (AnswerFits(request.buttons, scripted.answer))
            record.answer = scripted.answer;
        else
            problem(QStringLiteral("the answer %1 does not fit %2")
                        .arg(QLatin1String(AnswerName(scripted.answer)), describe(request)));
    } else if (m_autoOk && request.buttons == Buttons::OK) {
        record.answer = Answer::OK;
    } else {
        record.expected = false;
        ++m_unexpected;
        problem(QStringLiteral("unexpected %1").arg(describe(request)));
    }
    m_messages.push_back(record);
    return record.answer;
}

InputAnswer DialogRecorder::onInput(const InputRequest &request)
{
    RecordedInput record{request, InputAnswer{}, true};
    if (!m_inputScript.empty()) {
        record.answer = m_inputScript.front();
        m_inputScript.pop_front();
    } else {
        record.expected = false;
        ++m_unexpected;
        problem(QStringLiteral("unexpected input box \"%1\" (title \"%2\", default \"%3\")")
                    .arg(request.prompt, request.title, request.defaultText));
    }
    // InputBox cleans the text after this returns, so the record holds the answer as scripted.
    m_inputs.push_back(record);
    return record.answer;
}

} // namespace ui
