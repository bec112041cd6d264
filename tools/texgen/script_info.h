// The read-only views of a script for `texgen list` and `texgen info`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "store.h"

// One line per layer heading and per recorded command. Counts outside 0..100 list nothing.
void listScript(const CommandStore& store, std::FILE* out);

// Problems a replay would skip over or that lie outside what an operation supports, one line each.
std::vector<std::string> findProblems(const CommandStore& store);
