// The benchmark mode: load time, and per scene the frame rate with the real clock, each frame's
// time split into our callbacks and the buffer swap (where the rasteriser does its work).
#pragma once

#include "options.h"

int benchmarkScenes(const CaptureOptions& options, double loadSeconds);
