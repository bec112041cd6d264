/*
 * Defines the single state object to which the header's names bind.
 */
#include "generator_state.h"

GeneratorState generator;
