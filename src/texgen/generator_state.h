// Everything the texture generator holds between calls, in one place: the six layers and their
// size, the command store that a .tex script is a dump of, and the generator's random sequence.
// The generator's code uses the names below (layers, layerWidth, commandStore, randomSeed ...),
// which are bound to the members of `generator`.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kLayerCount = 5;   // layers a command may name
constexpr int kScratch = 5;      // the working buffer index
constexpr int kBufferCount = 6;
constexpr int kMaxCommands = 100;

// The command store: five layer histories of up to 100 commands each. A .tex script is exactly this
// store written out little-endian (22020 bytes, no header), so the records below pin the layout.
struct CommandRecord {
  float param[10];  // param[0..8] carry the operation's arguments in table order; param[9] unused
};

struct LayerHistory {
  int32_t count;                               // valid slots, 0..100
  int32_t ids[100];                            // command id of each slot
  CommandRecord records[100];                  // arguments of each slot
};

struct CommandStore {
  LayerHistory layer[5];
};

static_assert(sizeof(CommandRecord) == 40, "a command record is ten floats");
static_assert(offsetof(LayerHistory, ids) == 4 && offsetof(LayerHistory, records) == 404,
              "history layout of a .tex file");
static_assert(sizeof(LayerHistory) == 4404, "one history is 4404 bytes");
static_assert(sizeof(CommandStore) == 22020, "a .tex script is 22020 bytes");

constexpr size_t kTexScriptSize = sizeof(CommandStore);

struct GeneratorState {
  uint8_t* layers[kBufferCount] = {};  // layerWidth * layerHeight * 3 bytes each, RGB, rows top down
  int layerWidth = 0, layerHeight = 0, widthMask = 0, heightMask = 0;
  uint32_t randomSeed = 0;  // 0 at start, survives script loads
  CommandStore commandStore{};
};

extern GeneratorState generator;

inline constexpr uint8_t* (&layers)[kBufferCount] = generator.layers;
inline constexpr int& layerWidth = generator.layerWidth;
inline constexpr int& layerHeight = generator.layerHeight;
inline constexpr int& widthMask = generator.widthMask;
inline constexpr int& heightMask = generator.heightMask;
inline constexpr uint32_t& randomSeed = generator.randomSeed;
inline constexpr CommandStore& commandStore = generator.commandStore;
