// Arbitrary bytes as a score: the input is split at its first two zero bytes into the instrument,
// pattern and arrangement texts, and compiled. Damaged scores must give a message, never a crash,
// a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\0');
  const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  synth::ScoreText text;
  text.instrumentsName = "instruments.txt";
  text.patternsName = "patterns.txt";
  text.arrangementName = "arrangement.txt";
  text.instruments = input.substr(0, first);
  if (first != std::string::npos) text.patterns = input.substr(first + 1, second - first - 1);
  if (second != std::string::npos) text.arrangement = input.substr(second + 1);
  synth::Score score;
  std::string error;
  synth::compileScore(text, &score, &error);
  return 0;
}
