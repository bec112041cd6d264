// texgen: renders, lists and inspects texture scripts.
//   texgen render SCRIPT.tex SIZE OUT.png|OUT.ppm
//   texgen list SCRIPT.tex
//   texgen info SCRIPT.tex
//   texgen trace SCRIPT.tex SIZE DIR/
// Exit status: 0 on success (and for --help, which prints to standard output), 64 for usage errors
// (a wrong size or output name included), otherwise the script loader's code (2 missing,
// unreadable or not a regular file, 100 too short or no script at all, 65 bad history count, 71
// out of memory, 74 output or folder not written). Pictures are written to a temporary file and
// renamed into place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script_info.h"
#include "picture_io.h"
#include "texgen.h"
#include "trace.h"

namespace {

constexpr int kUsageError = 64;

// The stream is the caller's choice because --help is output and goes to stdout, while usage
// errors go to stderr.
void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: texgen render SCRIPT.tex SIZE OUT.png|OUT.ppm\n"
               "       texgen list SCRIPT.tex\n"
               "       texgen info SCRIPT.tex\n"
               "       texgen trace SCRIPT.tex SIZE DIR/\n"
               "SIZE is a power of two from %d to %d. trace writes the layer after every command\n"
               "as DIR/NNNN-layerL-OPERATION.png and DIR/index.html listing them.\n"
               "Exit status: 0 done, 64 usage error, 2 script cannot be opened, 100 script too\n"
               "short (or not a script), 65 bad command count, 71 out of memory, 74 picture or\n"
               "folder not written.\n",
               kMinLayerSize, kMaxLayerSize);
}

// Called with no text when the caller has already printed what was wrong; the exit code is 64
// either way.
int usage(const std::string& problem = "") {
  if (!problem.empty()) std::fprintf(stderr, "texgen: %s\n", problem.c_str());
  printUsage(stderr);
  return kUsageError;
}

int report(const TexResult& r) {
  std::fprintf(stderr, "texgen: %s\n", r.message.c_str());
  return r.exitCode;
}

bool parseSize(const std::string& text, int& size) {
  // At most five digits, so atoi cannot overflow. Signs and spaces are refused, but leading zeros
  // pass: 00256 reads as 256.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  size = std::atoi(text.c_str());
  // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is 296.
  // size is written even when this test fails, so use it only on true.
  return size >= kMinLayerSize && size <= kMaxLayerSize && (size & (size - 1)) == 0;
}

bool checkSize(const char* sizeText, int& size) {
  if (parseSize(sizeText, size)) return true;
  std::fprintf(stderr, "texgen: size %s is not a power of two from %d to %d\n", sizeText,
               kMinLayerSize, kMaxLayerSize);
  return false;
}

// Size and output name are checked before the script is loaded, so a mistyped command costs no
// rendering.
int render(const char* script, const char* sizeText, const std::string& out) {
  int size = 0;
  if (!checkSize(sizeText, size)) return usage();
  // Case matters here, so OUT.PNG is refused, and so is a bare .png with no name before it.
  const bool png = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0;
  const bool ppm = out.size() > 4 && out.compare(out.size() - 4, 4, ".ppm") == 0;
  if (!png && !ppm) {
    std::fprintf(stderr, "texgen: %s: output must end in .png or .ppm\n", out.c_str());
    return usage();
  }
  uint32_t* pixels = nullptr;
  const TexResult loaded = loadTexScript(pixels, script, size, size, true);
  if (!loaded.ok()) return report(loaded);
  const size_t count = static_cast<size_t>(size) * size;
  Picture picture;
  picture.width = size;
  picture.height = size;
  picture.channels = 3;
  picture.pixels.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    // The pixels are packed with red in bits 16 to 23: 0x00FF8040 becomes 255, 128, 64. The top
    // byte is dropped.
    picture.pixels[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    picture.pixels[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    picture.pixels[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // The loader's buffer is this function's to release, and picture now holds its own copy.
  std::free(pixels);
  std::string error;
  if (!writePicture(out, picture, error)) return report(TexResult{kTexWriteFailed, error});
  return 0;
}

// Returns 0, or an exit code whose message is already printed. The counts in store are not checked
// here, so each caller runs checkCounts itself. list passes a null fileSize because it has no use
// for it.
int readStore(const char* script, CommandStore& store, size_t* fileSize) {
  static uint8_t bytes[kTexScriptSize];
  const TexResult read = readTexBytes(script, bytes, fileSize);
  if (!read.ok()) return report(read);
  decodeCommandStore(bytes, store);
  return 0;
}

int list(const char* script) {
  static CommandStore store;
  if (int code = readStore(script, store, nullptr)) return code;
  const TexResult counts = checkCounts(store, script);
  if (!counts.ok()) return report(counts);
  listScript(store, stdout);
  return 0;
}

int info(const char* script) {
  static CommandStore store;
  size_t fileSize = 0;
  if (int code = readStore(script, store, &fileSize)) return code;
  std::printf("%s: %zu bytes\n", script, fileSize);
  // The test also keeps the unsigned subtraction from wrapping.
  if (fileSize > kTexScriptSize)
    std::printf("  %zu bytes after the script are ignored\n", fileSize - kTexScriptSize);
  for (int layer = 0; layer < kLayerCount; ++layer)
    std::printf("layer %d: %d command%s\n", layer, store.layer[layer].count,
                store.layer[layer].count == 1 ? "" : "s");
  const std::vector<std::string> problems = findProblems(store);
  if (problems.empty()) std::printf("no problems found\n");
  for (const std::string& p : problems) std::printf("problem: %s\n", p.c_str());
  // Checked last, unlike in list, so a script with bad counts is still described before the exit
  // code refuses it.
  const TexResult counts = checkCounts(store, script);
  return counts.ok() ? 0 : report(counts);
}

int trace(const char* script, const char* sizeText, const char* dir) {
  int size = 0;
  if (!checkSize(sizeText, size)) return usage();
  return traceScript(script, size, dir);
}

}  // namespace

int main(int argc, char** argv) {
  // Help wins wherever it stands: texgen render -h prints the usage and returns 0 without looking
  // at the other arguments.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      printUsage(stdout);
      return 0;
    }
  if (argc < 2) return usage();
  const std::string command = argv[1];
  struct Command {
    const char* name;
    int arguments;
    const char* takes;
  };
  static const Command commands[] = {{"render", 3, "a script, a size and an output picture"},
                                     {"list", 1, "one script"},
                                     {"info", 1, "one script"},
                                     {"trace", 3, "a script, a size and an output folder"}};
  for (const Command& c : commands) {
    if (command != c.name) continue;
    // argc counts the program and command names too: texgen info a.tex has 3, leaving 1. Passing
    // this test is what makes the argv entries read below exist.
    if (argc - 2 != c.arguments) return usage(command + " takes " + c.takes);
    if (command == "render") return render(argv[2], argv[3], argv[4]);
    if (command == "list") return list(argv[2]);
    if (command == "info") return info(argv[2]);
    // Whatever the table lists without a branch above lands here, so a new command needs its own
    // test first.
    return trace(argv[2], argv[3], argv[4]);
  }
  return usage((command[0] == '-' ? "unknown option " : "unknown command ") + command);
}
