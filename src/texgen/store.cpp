#include "store.h"

CommandStore commandStore;
