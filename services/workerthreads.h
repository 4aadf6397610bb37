#pragma once
// Worker threads of the program: each runs one routine and is tracked until
// it ends, so that the end of the program (and the application's quit) can
// wait for every one of them. The routines open their own connections and
// hand results back to the UI thread by queued signals.

#include <functional>

// Runs `routine` on a new thread. The thread is tracked until it ends, so
// that WaitForWorkerThreads (and the application's exit) can wait for it.
// Returns false when no thread could be started.
bool RunInThread(std::function<void()> routine);

// Blocks until every worker started by RunInThread has ended; true when none
// is left running. Called when the application is about to quit.
bool WaitForWorkerThreads(int timeoutMs = -1);
int RunningWorkerThreads();
