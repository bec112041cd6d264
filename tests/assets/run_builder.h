// Running vireolux-assets from a test, in a fresh temporary directory.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline fs::path makeTempDir(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("vireolux-") + tag + "-XXXXXX")).string();
  return fs::path(mkdtemp(pattern.data()));
}

struct BuilderRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs the builder with the given recipes into out/ (previews into preview/ when not empty).
// `shell` runs first in the same shell, e.g. to limit what the builder may write.
inline BuilderRun runBuilder(const fs::path& recipes, const fs::path& out, const std::string& only = "",
                             const fs::path& preview = {}, const std::string& shell = "") {
  const fs::path log = out.parent_path() / (out.filename().string() + ".log");
  std::string cmd = shell + "'" + VIREOLUX_ASSETS_BIN + "' --recipes '" + recipes.string() + "' --out '" +
                    out.string() + "'";
  if (!preview.empty()) cmd += " --preview '" + preview.string() + "'";
  if (!only.empty()) cmd += " --only " + only;
  cmd += " > '" + log.string() + "' 2>&1";
  BuilderRun r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

inline std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
