// The command store: five layer histories of up to 100 commands each. A .tex script is exactly this
// store written out little-endian (22020 bytes, no header), so the records below pin the layout.
#pragma once

#include <cstddef>
#include <cstdint>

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

extern CommandStore commandStore;

// Stores a command in `layer`'s history. index >= 0 overwrites that slot only (count unchanged,
// nothing runs). index < 0 appends: a generator (id < 10) first empties the history, then the
// command goes into slot count, count grows, and with `execute` it runs at once.
// Refused (false, nothing changes): a layer outside 0..4, an index above 99, an append to a full
// history (100 commands) of a non-generator.
bool addCommand(int layer, bool execute, int32_t id, const CommandRecord& record, int index);

// Stores id and record in slot `index` without changing the count or running anything.
// Refused (false) for a layer outside 0..4 or an index outside 0..99.
bool setCommand(int layer, int index, int32_t id, const CommandRecord& record);

// Drops the last command of `layer`'s history; with `replay` runs what remains (a history left
// empty blacks the layer). Refused (false) for a layer outside 0..4; an empty history stays empty.
bool undoCommand(int layer, bool replay);

// Runs slots 0..count-1 of `layer`'s history (a count outside 0..100 is taken as 0 or 100).
void replayHistory(int layer);
