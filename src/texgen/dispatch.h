// The command dispatcher: one table row per operation (id, name, how each argument is taken from
// the command record, and the call). runCommand, commandText and the tools read the same table.
#pragma once

#include <cstdint>

#include "generator_state.h"

enum class ArgKind : uint8_t {
  Layer,     // int naming a layer: must truncate to 0..4 (NaN does not) or the command is skipped
  Int,       // the field truncated toward zero (saturating)
  Real,      // the field unchanged
  Flag,      // true exactly when the field equals 1.0
  RealDiff,  // param[field] - param[other], rounded to float (mandelBrot's spans)
  Bailout,   // mandelBrot's fixed 16.0, held by no field
};

struct ArgSpec {
  ArgKind kind;
  uint8_t field;
  uint8_t other;  // RealDiff only
};

struct Arg {
  int32_t i;
  float f;
  bool b;
};

struct Operation {
  int32_t id;
  const char* name;
  int argCount;
  ArgSpec args[9];
  void (*call)(const Arg* args);
};

constexpr int kOperationCount = 46;
extern const Operation (&kOperations)[kOperationCount];

// The table row of `id`, or nullptr for ids no operation has (negative, 9, 18, 19, 27..29, > 51).
const Operation* findOperation(int32_t id);

// Converts the record's fields into the operation's arguments. Returns false when an argument
// that names a layer is NaN or lies outside 0..4 after truncation.
bool convertArguments(const Operation& op, const CommandRecord& record, Arg out[9]);

// Runs command `id` on the current layers. Unknown ids, layer arguments outside 0..4 and calls
// made while no layers are allocated do nothing. Returns whether the operation ran.
bool runCommand(int32_t id, const CommandRecord& record);
