#pragma once
// The end of the program, as any room may ask for it: the start-up
// (shell/startup.h) runs the program and hands the exit code back to main;
// a restart, an update or a failed sign-in end it from wherever they are.

// A new run begins: nothing of an earlier one's end counts.
void BeginProgramRun();

// Ends the program with an exit code: main returns it; an event loop that is
// running is left.
void EndProgram(int code);
bool ProgramEnded();
int ProgramExitCode();
