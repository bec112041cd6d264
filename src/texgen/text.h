// Readable text of one recorded command, e.g. "colorLayer(2,255,128,0);": the operation's name
// and the values it would receive, converted exactly as runCommand converts them. Unknown ids
// give a single space.
#pragma once

#include <cstdint>
#include <string>

#include "store.h"

std::string commandText(int32_t id, const CommandRecord& record);
