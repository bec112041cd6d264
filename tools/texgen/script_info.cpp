#include "script_info.h"

#include <cmath>
#include <cstdio>

#include "dispatch.h"
#include "layers.h"
#include "pixel.h"
#include "text.h"

namespace {

int usedCount(const LayerHistory& h) { return h.count < 0 || h.count > kMaxCommands ? 0 : h.count; }

std::string where(int layer, int slot) {
  return "layer " + std::to_string(layer) + " slot " + std::to_string(slot) + ": ";
}

// Argument limits of single operations (ids and the index of the argument in the table row).
std::string limitProblem(int32_t id, const Arg* a) {
  switch (id) {
    case 0:
    case 2:
      if (a[1].i < 1) return "step " + std::to_string(a[1].i) + " is below 1 (command does nothing)";
      break;
    case 5:
      if (a[1].i == 0 || a[2].i == 0) return "a cell size of 0 (command does nothing)";
      break;
    case 6:
      if (a[2].i > 16) return "blob count " + std::to_string(a[2].i) + " above 16 (16 are used)";
      break;
    case 37:
      if (a[2].i < 0) return "negative motion blur radius";
      break;
    case 41:
      if (a[3].f == 0.0f) return "twirl radius 0";
      break;
    case 46:
      if (a[2].i < 1 || a[2].i > 4) return "kaleidoscope corner " + std::to_string(a[2].i) + " outside 1 to 4";
      break;
    default:
      break;
  }
  return {};
}

// A field as the file holds it, in text that reads back as the same float; nan, inf, -inf.
std::string fieldText(float v) {
  char text[48];
  const double d = v;
  // Whole numbers in full (-2147483904 rather than -2.1474839e+09), others to float precision.
  if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::trunc(d))
    std::snprintf(text, sizeof text, "%.0f", d);
  else
    std::snprintf(text, sizeof text, "%.9g", d);
  return text;
}

// What the dispatcher does with one argument that it cannot take as it stands, or "" when it can.
// Only ints saturate; reals are passed on as they are, NaN and infinities included.
std::string argumentProblem(const ArgSpec& form, const CommandRecord& r) {
  const float v = r.param[form.field];
  switch (form.kind) {
    case ArgKind::Layer:
      if (std::isnan(v) || truncToInt(v) < 0 || truncToInt(v) >= kLayerCount)
        return "names layer " + fieldText(v) + ", not a layer from 0 to 4 (skipped)";
      return {};
    case ArgKind::Int:
      if (std::isnan(v)) return "is nan (taken as 0)";
      // -2^31 itself is a 32-bit integer; the next float below it is not.
      if (v >= 2147483648.0f || v < -2147483648.0f)
        return "is " + fieldText(v) + " (saturated to " + std::to_string(truncToInt(v)) + ")";
      return {};
    case ArgKind::Real:
      if (!std::isfinite(v)) return "is " + fieldText(v) + " (a real, passed on as it is)";
      return {};
    case ArgKind::RealDiff: {
      const float diff = static_cast<float>(static_cast<double>(v) - r.param[form.other]);
      if (!std::isfinite(diff))
        return "is " + fieldText(diff) + " (the difference of fields " + std::to_string(form.field) +
               " and " + std::to_string(form.other) + ", a real, passed on as it is)";
      return {};
    }
    case ArgKind::Flag:     // anything but 1.0 is false, NaN included
    case ArgKind::Bailout:  // held by no field
      return {};
  }
  return {};
}

}  // namespace

void listScript(const CommandStore& store, std::FILE* out) {
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const LayerHistory& h = store.layer[layer];
    std::fprintf(out, "layer %d: %d command%s\n", layer, h.count, h.count == 1 ? "" : "s");
    for (int n = 0; n < usedCount(h); ++n)
      std::fprintf(out, "%s\n", commandText(h.ids[n], h.records[n]).c_str());
  }
}

std::vector<std::string> findProblems(const CommandStore& store) {
  std::vector<std::string> problems;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const LayerHistory& h = store.layer[layer];
    if (h.count < 0 || h.count > kMaxCommands)
      problems.push_back("layer " + std::to_string(layer) + ": command count " +
                         std::to_string(h.count) + " outside 0 to 100 (the script is refused)");
    for (int n = 0; n < usedCount(h); ++n) {
      const int32_t id = h.ids[n];
      const CommandRecord& r = h.records[n];
      const Operation* op = findOperation(id);
      if (!op) {
        problems.push_back(where(layer, n) + "unknown command id " + std::to_string(id) + " (skipped)");
        continue;
      }
      for (int k = 0; k < op->argCount; ++k) {
        const std::string problem = argumentProblem(op->args[k], r);
        if (!problem.empty())
          problems.push_back(where(layer, n) + op->name + " argument " + std::to_string(k + 1) +
                             " " + problem);
      }
      Arg args[9];
      if (convertArguments(*op, r, args)) {
        const std::string limit = limitProblem(id, args);
        if (!limit.empty()) problems.push_back(where(layer, n) + op->name + ": " + limit);
      }
    }
  }
  return problems;
}
