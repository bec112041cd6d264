#include "show_clock.h"

int32_t elapsedMs = 0;
uint32_t startTick = 0;
bool demoRunning = false;
