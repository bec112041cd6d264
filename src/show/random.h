// The show's shared random sequence: a uniform integer in 0 .. n-1 (0 for n <= 0). It is never
// seeded, so every run draws the same numbers in the same order; the light beam's textures and the
// flare-field and finale scenes take their draws from it in a fixed order. (The texture generator
// has a sequence of its own.)
#pragma once

#include <cstdint>

int32_t randomInt(int32_t n);

// Back to the state at program start (tests and the offline renderer, which replays the show).
void resetRandom();

// Where the sequence stands, and putting it back there: the next draws then repeat the ones that
// followed that point.
uint32_t randomPosition();
void setRandomPosition(uint32_t position);
