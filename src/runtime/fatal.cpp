#include "fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "os.h"

namespace {

ProcessExit processExit = nullptr;

// Steps 4 to 6 of a fatal stop. Each call is harmless on an empty handle.
void tearDownDisplay() {
  os::makeCurrent(displayState.deviceContext, 0);
  os::deleteContext(displayState.renderContext);
  os::releaseDC(displayState.window, displayState.deviceContext);
  os::destroyWindow(displayState.window);
  // The flag is set before anything in openDisplay can fail, so this also runs when the failure
  // came before the switch itself.
  if (displayState.fullscreen) {
    os::changeDisplaySettings(nullptr, 0);
    os::showCursor(true);
  }
}

bool writeReport(const char* module, const char* message) {
  FILE* file = std::fopen("error.txt", "wb");
  if (!file) return false;
  std::fprintf(file, "Sorry, but the following module had something to say:\r\n\r\n%s\r\n%s\r\n",
               module, message);
  const bool written = !std::ferror(file);
  return std::fclose(file) == 0 && written;
}

}  // namespace

void setProcessExit(ProcessExit exitFunction) { processExit = exitFunction; }

void endProcess(int status) {
  std::fflush(nullptr);
  if (processExit) processExit(status);
  std::exit(status);
}

void FatalError(const char* module, const char* message) {
  errno = 0;
  if (!writeReport(module, message)) {
    const int error = errno;
    std::fprintf(stderr, "vireolux: cannot write error.txt (%s); the report was: %s: %s\n",
                 error ? std::strerror(error) : "write failed", module, message);
    endProcess(error > 0 && error < 256 ? error : kExitFatalError);
  }
  tearDownDisplay();
  endProcess(kExitFatalError);
}

void ioFailure(int exitStatus, const std::string& message) {
  std::fprintf(stderr, "vireolux: %s\n", message.c_str());
  tearDownDisplay();
  endProcess(exitStatus);
}
