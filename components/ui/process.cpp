/*
 * Starts other programs detached and looks up desktop helpers by name on PATH. A start asks the
 * hook kept in startHook() first: a set hook receives the program and its arguments, and its
 * answer stands in for a real start. ProcessRecorder sets such a hook while it lives and puts back
 * the one it replaced, so nested recorders must end in reverse order.
 */
#include "components/ui/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace ui {

namespace {

StartProgramHook &startHook()
{
    static StartProgramHook hook;
    return hook;
}

} // namespace

bool StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    const ProgramStart start{program, arguments};
    // Called through a copy, so a hook that replaces itself while it runs does not destroy the
    // function being executed.
    if (const StartProgramHook hook = startHook())
        return hook(start);
    // QProcess::startDetached hands the child this process's environment
    // and working folder.
    return QProcess::startDetached(program, arguments, QDir::currentPath());
}

QString FindProgramOnPath(const QStringList &names)
{
    for (const QString &name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString DesktopCalculator()
{
    // The order is the preference: with both kcalc and xcalc installed, kcalc is returned.
    return FindProgramOnPath({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                              QStringLiteral("qalculate-gtk"), QStringLiteral("galculator"),
                              QStringLiteral("mate-calc"), QStringLiteral("xcalc")});
}

QString DesktopTextEditor()
{
    return FindProgramOnPath({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
                              QStringLiteral("kate"), QStringLiteral("kwrite"),
                              QStringLiteral("mousepad"), QStringLiteral("pluma"),
                              QStringLiteral("xed"), QStringLiteral("leafpad")});
}

QString OwnProgramFile()
{
    return QCoreApplication::applicationFilePath();
}

StartProgramHook SetStartProgramHook(StartProgramHook hook)
{
    StartProgramHook previous = std::move(startHook());
    startHook() = std::move(hook);
    return previous;
}

ProcessRecorder::ProcessRecorder(bool startsSucceed)
{
    // The hook holds this recorder's address, so the recorder must stay where it is until the
    // destructor removes the hook.
    m_previous = SetStartProgramHook([this, startsSucceed](const ProgramStart &start) {
        m_starts.push_back(start);
        return startsSucceed;
    });
}

ProcessRecorder::~ProcessRecorder()
{
    SetStartProgramHook(std::move(m_previous));
}

} // namespace ui
