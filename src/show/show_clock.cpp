/*
 * Defines the single showState object that the header's references alias.
 */
#include "show_clock.h"

ShowClock showState;
