/*
 * Compiles a recipe into a saved texture script and proves that the script replays to one fixed
 * picture. The recipe is checked completely and collected in a pending list before any layer is
 * allocated, so a bad line costs no rendering. The list is then recorded into the global command
 * store, written to disk, read back and replayed twice from different values of the global
 * randomSeed. Both globals are overwritten on the way, so two builds must not run at the same
 * time. After a failure the results may be partly filled.
 */
#include "scripts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "recipe.h"
#include "texgen.h"

namespace {

const Operation* operationNamed(const std::string& name) {
  for (const Operation& op : kOperations)
    if (name == op.name) return &op;
  return nullptr;
}

// Record fields an operation reads: the highest field named by its arguments, plus one.
int fieldsUsed(const Operation& op) {
  // Counts up to the highest field, not the number of arguments: a RealDiff with field 2 and other
  // 4 makes the count 5.
  int n = 0;
  for (int i = 0; i < op.argCount; ++i) {
    const auto& a = op.args[i];
    if (a.kind == ArgKind::Bailout) continue;
    n = std::max(n, a.field + 1);
    if (a.kind == ArgKind::RealDiff) n = std::max(n, a.other + 1);
  }
  return n;
}

bool isFlagField(const Operation& op, int field) {
  for (int i = 0; i < op.argCount; ++i)
    if (op.args[i].kind == ArgKind::Flag && op.args[i].field == field) return true;
  return false;
}

// Seeds that, when 0, keep the random sequence of whatever ran before.
bool seedZeroContinues(const Operation& op, int field) {
  const std::string n = op.name;
  return (n == "subPlasma" || n == "perlinNoise") && field == 2;
}

// A real may be written "k tau/N" as one word, e.g. "3tau/256" = 3 * 2 pi / 256: the frequency
// that repeats k times across N pixels, which is how a sine stays seamless when tiled.
bool parseReal(const std::string& word, double& out) {
  const size_t t = word.find("tau/");
  if (t == std::string::npos) return parseDouble(word, out);
  // "3tau/256" splits into k = 3 and n = 256 and gives about 0.0736. Without a factor k stays 1,
  // but a lone sign is no number: "-tau/64" is refused and has to be written "-1tau/64".
  double k = 1, n = 0;
  if (t > 0 && !parseDouble(word.substr(0, t), k)) return false;
  if (!parseDouble(word.substr(t + 4), n) || n == 0) return false;
  out = k * 2.0 * 3.14159265358979323846 / n;
  return true;
}

}  // namespace

bool buildScript(const std::string& recipePath, const std::string& outPath, ScriptBuild& out, std::string& error) {
  RecipeFile f;
  if (!readRecipe(recipePath, f, error)) return false;
  out.size = 0;
  out.commands = 0;
  int history = -1;
  bool sizeSeen = false;

  // Unused slots are written as they stand; clearing the store keeps them zero on every build.
  commandStore = CommandStore{};
  randomSeed = 0;
  struct Pending { int history; int32_t id; CommandRecord record; };
  std::vector<Pending> pending;

  for (const RecipeLine& line : f.lines) {
    // readRecipe keeps only lines that have words, so words[0] exists.
    const std::string& head = line.words[0];
    if (head == "size") {
      long v = 0;
      // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is 64
      // and is refused.
      if (line.words.size() != 2 || !parseInt(line.words[1], 2, 4096, v) || (v & (v - 1)) != 0) {
        error = recipeError(f, line, "size needs one power of two from 2 to 4096");
        return false;
      }
      out.size = static_cast<int>(v);
      sizeSeen = true;
      continue;
    }
    if (head == "history") {
      long v = 0;
      // history starts at -1, so the first layer may be any of 0..4; after that each must be above
      // the last, which also rules out duplicates.
      if (line.words.size() != 2 || !parseInt(line.words[1], 0, 4, v) || v <= history) {
        error = recipeError(f, line, "history needs a layer number 0..4, each once and in rising order");
        return false;
      }
      history = static_cast<int>(v);
      continue;
    }
    const Operation* op = operationNamed(head);
    if (!op) {
      error = recipeError(f, line, "unknown operation '" + head + "'");
      return false;
    }
    if (history < 0) {
      error = recipeError(f, line, "an operation before the first 'history' line");
      return false;
    }
    const int fields = fieldsUsed(*op);
    if (static_cast<int>(line.words.size()) - 1 != fields) {
      error = recipeError(f, line, std::string(op->name) + " takes " + std::to_string(fields) + " values, " +
                                       std::to_string(line.words.size() - 1) + " given");
      return false;
    }
    // Starts all zero, so fields the operation does not read are the same on every build.
    CommandRecord rec{};
    for (int k = 0; k < fields; ++k) {
      const std::string& w = line.words[k + 1];
      double v = 0;
      if (isFlagField(*op, k)) {
        if (w != "true" && w != "false") {
          error = recipeError(f, line, "value " + std::to_string(k + 1) + " is a flag: true or false");
          return false;
        }
        v = w == "true" ? 1.0 : 0.0;
      } else if (!parseReal(w, v) || std::fabs(v) > 1e7) {
        error = recipeError(f, line, "value " + std::to_string(k + 1) + " ('" + w + "') is not a number");
        return false;
      }
      // The seed is tested as a whole number, so 0.5 counts as 0 too.
      if (seedZeroContinues(*op, k) && static_cast<long>(v) == 0) {
        error = recipeError(f, line, "seed 0 would continue the random sequence of an earlier script");
        return false;
      }
      rec.param[k] = static_cast<float>(v);
    }
    Arg args[9];
    // Called only for its verdict here; the converted arguments are dropped, and the raw record is
    // what gets stored.
    if (!convertArguments(*op, rec, args)) {
      error = recipeError(f, line, "a layer number outside 0..4");
      return false;
    }
    if (op->id < 10) {
      // Layers come in rising order, so a pending entry with this history means that its block
      // already holds a command.
      for (const Pending& p : pending)
        if (p.history == history) {
          error = recipeError(f, line, "a generator must come first in its history: recording it would drop the commands before it");
          return false;
        }
    }
    pending.push_back({history, op->id, rec});
  }
  if (!sizeSeen) {
    error = recipePath + ": no 'size' line";
    return false;
  }
  if (pending.empty()) {
    error = recipePath + ": no operations";
    return false;
  }

  // Record at the presentation's size, running every command as it is appended.
  if (!initLayers(out.size, out.size)) {
    error = recipePath + ": cannot allocate the layers";
    return false;
  }
  for (const Pending& p : pending) {
    if (!addCommand(p.history, true, p.id, p.record, -1)) {
      freeLayers();
      error = recipePath + ": history " + std::to_string(p.history) + " is full (100 commands)";
      return false;
    }
    ++out.commands;
  }
  freeLayers();
  const TexResult written = writeTexScript(outPath.c_str());
  if (!written.ok()) {
    error = written.message;
    return false;
  }
  // Reading the file back makes the replay test what is on disk. A file that cannot be opened
  // yields no bytes and fails the size check.
  std::ifstream in(outPath, std::ios::binary);
  out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (out.bytes.size() != kTexScriptSize) {
    error = outPath + ": the saved script is not " + std::to_string(kTexScriptSize) + " bytes";
    return false;
  }

  // Replay twice from different random states: the picture must not depend on what ran before.
  const size_t n = static_cast<size_t>(out.size) * out.size;
  std::vector<uint32_t> a(n), b(n);
  for (int pass = 0; pass < 2; ++pass) {
    randomSeed = pass == 0 ? 0u : 0x1234567u;
    uint32_t* pixels = pass == 0 ? a.data() : b.data();
    const TexResult r = loadTexScriptFromMemory(pixels, out.bytes.data(), out.bytes.size(), outPath.c_str(),
                                                out.size, out.size, false);
    if (!r.ok()) {
      error = r.message;
      return false;
    }
  }
  // Compares whole 32-bit pixels, including the top byte that the RGB copy below leaves out.
  if (a != b) {
    error = recipePath + ": the picture depends on the random state left by earlier scripts";
    return false;
  }
  out.rgb.resize(n * 3);
  for (size_t i = 0; i < n; ++i) {
    // Pixels hold red in bits 16-23, green in 8-15 and blue in 0-7: 0x00112233 becomes 0x11, 0x22,
    // 0x33.
    out.rgb[3 * i] = static_cast<uint8_t>(a[i] >> 16);
    out.rgb[3 * i + 1] = static_cast<uint8_t>(a[i] >> 8);
    out.rgb[3 * i + 2] = static_cast<uint8_t>(a[i]);
  }
  return true;
}
