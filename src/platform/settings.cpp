/*
 * Defines the one shared settings object, starting from the header's defaults.
 */
#include "settings.h"

StartupSettings startupSettings;
