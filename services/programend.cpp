#include "services/programend.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool g_programEnded = false;
int g_exitCode = 0;

} // namespace

void BeginProgramRun()
{
    g_programEnded = false;
    g_exitCode = 0;
}

void EndProgram(int code)
{
    g_programEnded = true;
    g_exitCode = code;
    // Only a running loop is told; QCoreApplication::exit outside one would
    // leave a quit flag behind for the next loop of this thread.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

bool ProgramEnded()
{
    return g_programEnded;
}

int ProgramExitCode()
{
    return g_exitCode;
}
