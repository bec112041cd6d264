// The program's two ways of ending on a condition it cannot continue from.
//
// FatalError: a condition the program detects itself. Writes "error.txt" (four CR LF lines) in the
// working directory, takes down the OpenGL context and the window, gives the desktop its display
// mode and cursor back if the display was opened full screen, and ends the process with status 1.
// When "error.txt" cannot be written, none is left behind: the display is taken down all the same,
// the report goes to standard error and the process ends with the error's number (errno) instead.
//
// ioFailure: a data file that cannot be opened (exit status 2) or is shorter than its contents
// announce (100), or whose buffers cannot be allocated (71). The message, which names the file, goes to standard error; no report file is
// written, but the display is taken down the same way so that a full-screen run never leaves the
// desktop in the wrong mode.
//
// Both end once: a failure inside their teardown (which calls either again) ends the process at
// once with the first stop's status and report.
#pragma once

#include <string>

[[noreturn]] void FatalError(const char* module, const char* message);
[[noreturn]] void ioFailure(int exitStatus, const std::string& message);

// What both take down before the process ends (the display: its context, window, and a switched
// display mode and hidden cursor); the application layer sets it, nullptr: nothing.
using FatalTeardown = void (*)();
void setFatalTeardown(FatalTeardown teardown);

// Ends the process; tests replace it with a function that throws, to look at what happened
// before the end. nullptr restores std::exit.
using ProcessExit = void (*)(int status);
void setProcessExit(ProcessExit exitFunction);
[[noreturn]] void endProcess(int status);

// Exit statuses.
constexpr int kExitFatalError = 1;
constexpr int kExitFileMissing = 2;
constexpr int kExitFileShort = 100;
