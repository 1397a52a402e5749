/*
 * Makes ReleaseAppState run whether the program ends through exit or through quick_exit, and gives
 * the program a way to end with its output flushed.
 */
#include "app/ExitRoutine.h"

#include <cstdio>
#include <cstdlib>

#include "settings/AppState.h"

namespace tavelo {

namespace {

void RunExitRoutine() {
    ReleaseAppState();
}

}  // namespace

void RegisterExitRoutine() {
    // A function-local static initializer runs once, so the handlers are registered at most once
    // however often this is called.
    static const bool registered = [] {
        std::atexit(RunExitRoutine);
        std::at_quick_exit(RunExitRoutine);
        return true;
    }();
    static_cast<void>(registered);
}

void EndProgram(int exitCode) {
    // quick_exit does not flush stdio streams, so every open output stream is flushed here first.
    std::fflush(nullptr);
    std::quick_exit(exitCode);
}

}  // namespace tavelo
