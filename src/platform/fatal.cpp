#include "fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ProcessExit processExit = nullptr;
FatalTeardown teardown = nullptr;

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
  errno = 0;
  const bool written = writeReport(module, message);
  const int error = errno;
  // The display goes first in any case: the message below must not wait behind a full-screen mode.
  tearDown();
  if (!written) {
    std::fprintf(stderr, "vireolux: cannot write error.txt (%s); the report was: %s: %s\n",
                 error ? std::strerror(error) : "write failed", module, message);
    endProcess(error > 0 && error < 256 ? error : kExitFatalError);
  }
  endProcess(kExitFatalError);
}

void ioFailure(int exitStatus, const std::string& message) {
  std::fprintf(stderr, "vireolux: %s\n", message.c_str());
  tearDown();
  endProcess(exitStatus);
}
