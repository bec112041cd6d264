/*
 * Turns a recipe into numbered lines of words and offers the strict conversions for reading
 * numbers from them. readRecipe first loads the whole text into memory, then cuts it up in one
 * pass and stops at the first error, so a false return may leave some lines in `out`. It gives
 * words no meaning: a caller converts them and reports a bad one through recipeError, which uses
 * the name and line number stored here.
 */
#include "recipe.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files.h"

namespace {
constexpr size_t kMaxRecipeBytes = 1 << 20;
}

bool readRecipe(const std::string& path, RecipeFile& out, std::string& error) {
  out = RecipeFile{};
  out.name = path;
  // Only a regular file: a FIFO would block the open for good, a device never end.
  std::string why;
  std::FILE* f = openRegularFile(path, why);
  if (!f) {
    error = path + ": cannot open the recipe: " + why;
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, got);
    if (text.size() > kMaxRecipeBytes) break;
  }
  const bool failed = std::ferror(f) != 0;
  // fclose may change errno, so the reason for a failed read is saved first.
  const int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": cannot read the recipe: " + std::strerror(readErrno);
    return false;
  }
  if (text.size() > kMaxRecipeBytes) {
    error = path + ": recipe is larger than 1 MiB";
    return false;
  }
  int lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline ends with the text; pos then passes text.size() and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    RecipeLine rl;
    rl.number = lineNo;
    size_t i = 0;
    while (i < line.size()) {
      const char ch = line[i];
      if (ch == '\0') {
        error = path + ":" + std::to_string(lineNo) + ": NUL byte in a recipe";
        return false;
      }
      if (ch == ' ' || ch == '\t' || ch == '\r') { ++i; continue; }
      if (ch == '#') break;
      std::string word;
      if (ch == '"') {
        // A quoted word keeps its blanks and '#' and may be empty. There is no escape, so the next
        // quote ends it.
        const size_t close = line.find('"', i + 1);
        if (close == std::string::npos) {
          error = path + ":" + std::to_string(lineNo) + ": unterminated quote";
          return false;
        }
        word = line.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') ++i;
        word = line.substr(start, i - start);
      }
      rl.words.push_back(word);
    }
    if (!rl.words.empty()) out.lines.push_back(std::move(rl));
  }
  return true;
}

std::string recipeError(const RecipeFile& f, const RecipeLine& line, const std::string& message) {
  return f.name + ":" + std::to_string(line.number) + ": " + message;
}

bool parseDouble(const std::string& word, double& out) {
  if (word.empty()) return false;
  const char* first = word.data();
  const char* last = first + word.size();
  // from_chars accepts a minus but no plus.
  if (*first == '+') ++first;
  double v = 0;
  const auto r = std::from_chars(first, last, v);
  // The whole word must be used up, so "12px" fails. from_chars also reads "inf" and "nan", which
  // isfinite refuses.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseInt(const std::string& word, long min, long max, long& out) {
  if (word.empty()) return false;
  long v = 0;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size() || v < min || v > max) return false;
  out = v;
  return true;
}
