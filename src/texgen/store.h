// The command store's operations (its layout and the store itself are in generator_state.h).
#pragma once

#include <cstdint>

#include "generator_state.h"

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

// Told about each command a replay runs: before() just ahead of it, after() once it is done (also
// for a command that did nothing), with the layer and slot. The layers may be read in after().
class ReplayObserver {
 public:
  virtual ~ReplayObserver() = default;
  virtual void before(int layer, int index) = 0;
  virtual void after(int layer, int index) = 0;
};

// Runs slots 0..count-1 of `layer`'s history (a count outside 0..100 is taken as 0 or 100),
// telling `observer` (optional) about each.
void replayHistory(int layer, ReplayObserver* observer = nullptr);
