#pragma once
// Starting other programs: the program's own file (sign in again), the
// desktop's calculator and text editor.
//
// Every start goes through StartDetachedProgram, which tests intercept with a
// ProcessRecorder the way DialogRecorder intercepts message boxes:
//
//     ui::ProcessRecorder starts;           // nothing is really started
//     window.RestartProgramLogged();
//     ASSERT_EQ(starts.Starts().size(), 1u);
//     EXPECT_EQ(starts.Starts()[0].program, QCoreApplication::applicationFilePath());
//
// Ending the program is EndProgram (services/programend.h).

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ui {

struct ProgramStart {
    QString program;   // absolute path
    QStringList arguments;
};

// Starts a program without waiting for it, in this program's environment and
// working folder. False when it could not be started (nothing is shown).
bool StartDetachedProgram(const QString &program, const QStringList &arguments = {});

// The executable of the first name found on PATH ("" when none is).
QString FindProgramOnPath(const QStringList &names);

// The desktop's calculator / text editor ("" when none is installed).
QString DesktopCalculator();
QString DesktopTextEditor();

// The program's own file (QCoreApplication::applicationFilePath(): the real
// executable, wherever VEDARUD_HOME points the program folder).
QString OwnProgramFile();

// A hook that replaces the real start; it returns what the start should report.
using StartProgramHook = std::function<bool(const ProgramStart &)>;
StartProgramHook SetStartProgramHook(StartProgramHook hook); // returns the previous one

// Test helper: records every start while it lives and starts nothing.
class ProcessRecorder {
public:
    explicit ProcessRecorder(bool startsSucceed = true);
    ~ProcessRecorder();
    ProcessRecorder(const ProcessRecorder &) = delete;
    ProcessRecorder &operator=(const ProcessRecorder &) = delete;

    const std::vector<ProgramStart> &Starts() const { return m_starts; }

private:
    std::vector<ProgramStart> m_starts;
    StartProgramHook m_previous;
};

} // namespace ui
