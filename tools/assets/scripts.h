// Texture scripts: a readable recipe (one operation per line, filed under a layer history) is
// recorded through the generator's own addCommand and saved with its script writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptBuild {
  std::string name;              // e.g. "greenwobbel"
  int size = 256;                // side the presentation replays it at
  std::vector<uint8_t> bytes;    // the saved 22020-byte script
  std::vector<uint8_t> rgb;      // the picture it replays to at `size`, R, G, B interleaved
  int commands = 0;
};

// Compiles the recipe at `recipePath` and writes `outPath`. Refuses recipes that would not replay
// to the same picture on every load: a generator that is not first in its history (appending it
// would drop the commands before it), a random operation whose seed 0 would continue whatever
// sequence an earlier load left, or a replay that differs from the recording.
bool buildScript(const std::string& recipePath, const std::string& outPath, ScriptBuild& out, std::string& error);
