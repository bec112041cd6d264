/*
 * Writes a command record out as a call in source form; the operation found by id supplies the
 * name and the table that says which record fields are printed and how.
 */
#include "text.h"

#include <cstdio>

#include "dispatch.h"
#include "pixel.h"

std::string commandText(int32_t id, const CommandRecord& record) {
  const Operation* op = findOperation(id);
  if (!op) return " ";
  std::string line = op->name;
  line += '(';
  const float* p = record.param;
  char number[64];
  for (int n = 0; n < op->argCount; ++n) {
    const ArgSpec& form = op->args[n];
    if (n > 0) line += ',';
    switch (form.kind) {
      case ArgKind::Layer:
      case ArgKind::Int:
        line += std::to_string(truncToInt(p[form.field]));
        break;
      case ArgKind::Real:
      case ArgKind::RealDiff:
      case ArgKind::Bailout: {
        // Bailout prints 16 whatever the record holds. RealDiff subtracts in double and then
        // rounds to float: 0.75 and 0.5 give 0.25.
        const double v = form.kind == ArgKind::Real ? p[form.field]
                         : form.kind == ArgKind::Bailout
                             ? 16.0
                             : static_cast<float>(static_cast<double>(p[form.field]) - p[form.other]);
        // Fifteen digits show the float's actual value, so 0.1f prints as 0.100000001490116.
        std::snprintf(number, sizeof number, "%.15g", v);
        line += number;
        break;
      }
      case ArgKind::Flag:
        // A flag is always the last argument and carries the line's ending.
        line += p[form.field] == 1.0f ? "true);" : "false);";
        return line;
    }
  }
  return line + ");";
}
