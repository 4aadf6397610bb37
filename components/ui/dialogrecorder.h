#pragma once
// The test hook for message boxes and input boxes.
//
// A DialogRecorder installs itself as the message hook and the input hook
// while it lives (restoring the previous hooks afterwards). It records every
// box with its exact text, title, icon and buttons, and answers from a script
// that the test writes before the action:
//
//     ui::DialogRecorder boxes;
//     boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
//     boxes.ExpectMessage(ui::Answer::Yes);               // the next box is answered Yes
//     boxes.ExpectMessage("保存成功！", ui::Answer::OK);   // ... and must have this text
//     window.Button_保存_Click();
//     EXPECT_EQ(boxes.MessageTexts(), QStringList{...});
//     EXPECT_TRUE(boxes.Clean());                         // no surprise, nothing left over
//
// A box that the script did not expect is a problem: it is recorded, counted,
// passed to the problem handler, and answered with the safe answer of its
// buttons (Cancel, else No, else OK). With SetAutoAnswerOk(true), boxes that
// have only an OK button are answered OK without a script entry and are not
// problems.

#include "components/ui/messagebox.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

struct RecordedMessage {
    MessageRequest request;
    Answer answer = Answer::OK;
    bool expected = true; // false: no script entry was there for it
};

struct RecordedInput {
    InputRequest request;
    InputAnswer answer;
    bool expected = true;
};

class DialogRecorder {
public:
    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    // The script, consumed in order.
    void ExpectMessage(Answer answer);
    void ExpectMessage(const QString &text, Answer answer); // the text must match exactly
    void ExpectInput(const QString &text);                  // confirmed with this text
    void ExpectInputCancel();                               // cancelled
    void SetAutoAnswerOk(bool on) { m_autoOk = on; }

    // Called once per problem (unexpected box, text mismatch, answer that the
    // box's buttons cannot give).
    void SetProblemHandler(std::function<void(const QString &problem)> handler)
    {
        m_problemHandler = std::move(handler);
    }

    const std::vector<RecordedMessage> &Messages() const { return m_messages; }
    const std::vector<RecordedInput> &Inputs() const { return m_inputs; }
    QStringList MessageTexts() const;
    QString LastMessageText() const; // empty when there was none
    const RecordedMessage *LastMessage() const;

    QStringList Problems() const { return m_problems; }
    int UnexpectedCount() const { return m_unexpected; }
    int PendingMessageAnswers() const { return int(m_messageScript.size()); }
    int PendingInputAnswers() const { return int(m_inputScript.size()); }
    // No problem happened and the whole script was used.
    bool Clean() const;

    // Forgets the records, problems and the rest of the script.
    void Clear();

private:
    struct ScriptedMessage {
        std::optional<QString> text;
        Answer answer;
    };
    Answer onMessage(const MessageRequest &request);
    InputAnswer onInput(const InputRequest &request);
    void problem(const QString &text);

    MessageHook m_previousMessageHook;
    InputHook m_previousInputHook;
    std::deque<ScriptedMessage> m_messageScript;
    std::deque<InputAnswer> m_inputScript;
    std::vector<RecordedMessage> m_messages;
    std::vector<RecordedInput> m_inputs;
    QStringList m_problems;
    int m_unexpected = 0;
    bool m_autoOk = false;
    std::function<void(const QString &)> m_problemHandler;
};

} // namespace ui
