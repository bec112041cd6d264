#include "fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

ProcessExit processExit = nullptr;
FatalTeardown teardown = nullptr;

// A fatal stop under way: its exit status (0: none) and the message it still has to print. A
// failure inside the teardown (FatalError or ioFailure again) then ends the process with the first
// stop's status and report instead of starting a second teardown. Cleared when the stop unwinds
// (tests end the process by throwing).
struct FatalStop {
  FatalStop(int status, std::string message) {
    active = status;
    pending = std::move(message);
  }
  ~FatalStop() {
    active = 0;
    pending.clear();
  }
  static int active;
  static std::string pending;
};
int FatalStop::active = 0;
std::string FatalStop::pending;

void endReentered() {
  if (FatalStop::active == 0) return;
  const int status = FatalStop::active;
  if (!FatalStop::pending.empty()) std::fputs(FatalStop::pending.c_str(), stderr);
  FatalStop::active = 0;
  FatalStop::pending.clear();
  endProcess(status);
}

void tearDown() {
  if (teardown) teardown();
}

// On failure (full disk, read-only folder) nothing is left behind: an empty or cut-off report
// would look like the whole story. errno tells why.
bool writeReport(const char* module, const char* message) {
  FILE* file = std::fopen("error.txt", "wb");
  if (!file) return false;
  std::fprintf(file, "Sorry, but the following module had something to say:\r\n\r\n%s\r\n%s\r\n",
               module, message);
  bool failed = std::ferror(file) != 0;
  int error = errno;
  if (std::fclose(file) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return true;
  std::remove("error.txt");
  errno = error;
  return false;
}

}  // namespace

void setProcessExit(ProcessExit exitFunction) { processExit = exitFunction; }
void setFatalTeardown(FatalTeardown function) { teardown = function; }

void endProcess(int status) {
  std::fflush(nullptr);
  if (processExit) processExit(status);
  std::exit(status);
}

void FatalError(const char* module, const char* message) {
  endReentered();
  errno = 0;
  const bool written = writeReport(module, message);
  const int error = errno;
  std::string report;
  int status = kExitFatalError;
  if (!written) {
    report = std::string("vireolux: cannot write error.txt (") +
             (error ? std::strerror(error) : "write failed") + "); the report was: " + module + ": " +
             message + "\n";
    if (error > 0 && error < 256) status = error;
  }
  const FatalStop stop(status, report);
  // The display goes first in any case: the message below must not wait behind a full-screen mode.
  tearDown();
  if (!written) std::fputs(report.c_str(), stderr);
  endProcess(status);
}

void ioFailure(int exitStatus, const std::string& message) {
  endReentered();
  std::fprintf(stderr, "vireolux: %s\n", message.c_str());
  const FatalStop stop(exitStatus, "");
  tearDown();
  endProcess(exitStatus);
}
