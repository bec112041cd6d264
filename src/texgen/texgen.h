// Public interface of the procedural texture generator: layers and the random sequence, the
// command store with its recording operations, the dispatcher, script loading and writing, and
// the text form of commands. All state is global and single; nothing here is thread-safe.
#pragma once

#include "dispatch.h"
#include "layers.h"
#include "script.h"
#include "store.h"
#include "text.h"
