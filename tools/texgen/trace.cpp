#include "trace.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files.h"
#include "picture_io.h"
#include "texgen.h"

namespace {

struct Step {
  std::string file;  // the PNG of the history's own layer, inside the folder
  std::vector<std::pair<int, std::string>> others;  // other layers the command changed, and PNGs
  std::string text;  // the command as the script's text form writes it
  int layer = 0;
  double ms = 0;
};

std::string escapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// FNV-1a over a whole layer, eight bytes a step: tells which layers a command changed without
// keeping copies of them.
uint64_t fingerprint(int layer) {
  uint64_t h = 14695981039346656037u;
  const uint8_t* p = layers[layer];
  const size_t n = static_cast<size_t>(layerWidth) * layerHeight * 3;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    h = (h ^ word) * 1099511628211u;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211u;
  return h;
}

// Writes the layer after each command. A command of one layer's history may write another layer
// (a history can build a helper layer it then combines); such a layer gets a PNG of its own in the
// same step. The time covers the command alone.
class TraceWriter : public ReplayObserver {
 public:
  explicit TraceWriter(std::filesystem::path dir) : dir_(std::move(dir)) {}

  void before(int layer, int) override {
    for (int l = 0; l < kLayerCount; ++l)
      if (l != layer) before_[l] = fingerprint(l);
    start_ = std::chrono::steady_clock::now();
  }

  void after(int layer, int index) override {
    const auto end = std::chrono::steady_clock::now();
    const int32_t id = commandStore.layer[layer].ids[index];
    const CommandRecord& record = commandStore.layer[layer].records[index];
    const Operation* op = findOperation(id);
    Step step;
    step.layer = layer;
    step.ms = std::chrono::duration<double, std::milli>(end - start_).count();
    step.text = commandText(id, record);
    step.file = write(layer, op);
    for (int l = 0; l < kLayerCount; ++l)
      if (l != layer && fingerprint(l) != before_[l]) step.others.emplace_back(l, write(l, op));
    steps_.push_back(std::move(step));
  }

  const std::vector<Step>& steps() const { return steps_; }
  const std::string& error() const { return error_; }  // the first PNG that was not written

 private:
  // Writes `layer` as this step's PNG; returns its name.
  std::string write(int layer, const Operation* op) {
    char name[64];
    std::snprintf(name, sizeof name, "%04zu-layer%d-%s.png", steps_.size() + 1, layer,
                  op ? op->name : "unknown");
    if (error_.empty()) {
      Picture picture;
      picture.width = layerWidth;
      picture.height = layerHeight;
      picture.channels = 3;
      const uint8_t* p = layers[layer];
      picture.pixels.assign(p, p + static_cast<size_t>(layerWidth) * layerHeight * 3);
      writePicture((dir_ / name).string(), picture, error_);
    }
    return name;
  }

  std::filesystem::path dir_;
  uint64_t before_[kLayerCount] = {};
  std::chrono::steady_clock::time_point start_;
  std::vector<Step> steps_;
  std::string error_;
};

std::string indexPage(const char* script, int size, const std::vector<Step>& steps) {
  double total = 0;
  for (const Step& s : steps) total += s.ms;
  const std::string title = escapeHtml(script);
  char line[256];
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>trace of " + title +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; background: #222; color: #ddd; }\n"
      ".grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); "
      "gap: 12px; }\n"
      ".step { background: #333; padding: 6px; }\n"
      ".step img { width: 256px; height: 256px; image-rendering: pixelated; display: block; }\n"
      ".step code { display: block; word-break: break-all; color: #fff; }\n"
      ".also img { width: 96px; height: 96px; image-rendering: pixelated; display: block; }\n"
      "</style></head><body>\n<h1>" + title + "</h1>\n";
  std::snprintf(line, sizeof line,
                "<p>%d &times; %d, %zu commands in replay order, %.3f ms in all; the picture is "
                "layer 4 after the last step.</p>\n<div class=\"grid\">\n",
                size, size, steps.size(), total);
  html += line;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    std::snprintf(line, sizeof line,
                  "<div class=\"step\"><a href=\"%s\"><img src=\"%s\" alt=\"step %zu\"></a>"
                  "step %zu, layer %d, %.3f ms",
                  s.file.c_str(), s.file.c_str(), i + 1, i + 1, s.layer, s.ms);
    html += line;
    html += "<code>" + escapeHtml(s.text) + "</code>";
    for (const auto& [layer, file] : s.others) {
      std::snprintf(line, sizeof line,
                    "<p class=\"also\">also changed layer %d:<a href=\"%s\"><img src=\"%s\" "
                    "alt=\"layer %d\"></a></p>",
                    layer, file.c_str(), file.c_str(), layer);
      html += line;
    }
    html += "</div>\n";
  }
  html += "</div>\n</body></html>\n";
  return html;
}

}  // namespace

int traceScript(const char* script, int size, const char* dir) {
  // The script is read and checked before the folder is made, so a bad one leaves nothing behind.
  static uint8_t bytes[kTexScriptSize];
  TexResult result = readTexBytes(script, bytes);
  if (result.ok()) {
    static CommandStore store;
    decodeCommandStore(bytes, store);
    result = checkCounts(store, script);
  }
  if (result.ok()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec && !std::filesystem::is_directory(dir, ec))
      ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) result = TexResult{kTexWriteFailed, std::string(dir) + ": " + ec.message()};
  }
  TraceWriter writer{std::filesystem::path(dir)};
  uint32_t* pixels = nullptr;
  if (result.ok())
    result = loadTexScriptFromMemory(pixels, bytes, kTexScriptSize, script, size, size, true, &writer);
  std::free(pixels);
  if (result.ok() && !writer.error().empty()) result = TexResult{kTexWriteFailed, writer.error()};
  if (result.ok()) {
    const std::string html = indexPage(script, size, writer.steps());
    std::string error;
    const std::string index = (std::filesystem::path(dir) / "index.html").string();
    if (!replaceFile(index, html.data(), html.size(), error))
      result = TexResult{kTexWriteFailed, error};
  }
  if (result.ok()) return 0;
  std::fprintf(stderr, "texgen: %s\n", result.message.c_str());
  return result.exitCode;
}
