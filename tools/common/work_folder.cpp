#include "work_folder.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Everything the signal handler touches is ready before the folder exists: it may only call
// async-signal-safe functions on memory that no longer changes.
char folderPath[PATH_MAX];
char linkPath[PATH_MAX];
char reportPath[PATH_MAX];
char toolName[64];
volatile sig_atomic_t folderMade = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// Async-signal-safe; harmless when run twice (a signal during the exit handler).
void removeFolder() {
  if (!folderMade) return;
  unlink(linkPath);  // the link only, never what it points to
  unlink(reportPath);
  rmdir(folderPath);
}

void onSignal(int signalNumber) {
  removeFolder();
  // End the way the signal itself would, so that the parent sees it.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// The show writes its report as CR LF lines; on a terminal those are plain lines.
void showReport() {
  FILE* file = std::fopen(reportPath, "rb");
  if (!file) return;
  std::fprintf(stderr, "%s: the show stopped with this report:\n", toolName);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    if (c != '\r') std::fputc(c, stderr);
  std::fclose(file);
}

void onExit() {
  if (!folderMade) return;
  showReport();
  removeFolder();
  folderMade = 0;
}

bool fits(const std::string& path) { return path.size() < PATH_MAX; }

}  // namespace

bool enterWorkFolder(const std::string& dataDir, std::string& error, const char* tool) {
  std::snprintf(toolName, sizeof toolName, "%s", tool);
  std::error_code ec;
  if (!fs::is_directory(dataDir, ec)) {
    error = "no data folder at '" + dataDir + "' (scripts/setup builds it)";
    return false;
  }
  const fs::path data = fs::absolute(dataDir, ec);
  const std::string pattern = (fs::temp_directory_path(ec) / (std::string(toolName) + "-XXXXXX")).string();
  if (ec || !fits(pattern + "/error.txt")) {
    error = "no usable temporary folder (TMPDIR)";
    return false;
  }
  pattern.copy(folderPath, pattern.size());
  folderPath[pattern.size()] = '\0';

  // Handlers first, so that no signal can fall between making the folder and guarding it. A signal
  // that was ignored when the capture started (nohup, a background job) stays ignored.
  for (int s : kSignals) {
    struct sigaction old = {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int blocked : kSignals) sigaddset(&action.sa_mask, blocked);
    sigaction(s, &action, nullptr);
  }
  if (!mkdtemp(folderPath)) {
    error = "cannot make a working folder in '" + fs::path(pattern).parent_path().string() + "'";
    return false;
  }
  const std::string folder = folderPath;
  (folder + "/data").copy(linkPath, folder.size() + 5);
  (folder + "/error.txt").copy(reportPath, folder.size() + 10);
  folderMade = 1;
  std::atexit(onExit);

  fs::create_directory_symlink(data, fs::path(folder) / "data", ec);
  if (!ec) fs::current_path(folder, ec);
  if (ec) {
    error = "cannot prepare the working folder '" + folder + "': " + ec.message();
    return false;
  }
  return true;
}

void leaveWorkFolder() { onExit(); }
