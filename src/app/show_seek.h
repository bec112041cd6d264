// Seeking: bringing the show's state to any moment without drawing the frames before it in full.
#pragma once

#include <cstdint>

// Takes note of the show's state as loading leaves it, which every seek starts again from (as a
// fresh start of the program does). loadShow calls it as its last step.
void rememberShowStart();

// The first millisecond of the scene that `ms` falls in.
int32_t sceneStartAt(int32_t ms);

// Frame k of the grid of fpsNumerator/fpsDenominator frames a second that starts at `origin`:
// origin + floor(k * 1000 * fpsDenominator / fpsNumerator).
int32_t frameGridTime(int32_t origin, int64_t k, int64_t fpsNumerator, int64_t fpsDenominator);

// Brings the show's state (scene set-ups, after-swap values, particles, camera lag, echoes,
// random sequence, ...) to where a continuous run has it just before drawing the frame at
// `targetMs`, when that run drew frames on the grid of fpsNumerator/fpsDenominator frames a second
// from the start of targetMs's scene: exactly the frames `vireolux-capture --frame targetMs` draws
// before its captured one. Every callback of every skipped frame runs; rasterisation is skipped
// where that cannot change the frame at targetMs. Works forwards and backwards, into the same
// scene or another, any number of times. The caller then draws the frame at targetMs as usual
// (clear, set elapsedMs, set-up, draw, swap, after-swap). targetMs is clamped to the timeline.
struct SeekReport {
  int frames = 0;      // frames stepped before targetMs
  double seconds = 0;  // wall time the stepping took
};
SeekReport prepareShowAt(int32_t targetMs, int fpsNumerator = 60, int fpsDenominator = 1);

// How the skipped frames reach the driver. Quick (what prepareShowAt above does): only the scene's
// first frame and the one before the target do, the others run with no GL context current; a seek
// into the longest scene takes under a second. AllGeometry: every frame sends its geometry, with
// nothing rasterised, several times slower. The driver's picture depends slightly on how much
// geometry it was sent before (an edge pixel may move by one colour step), so only AllGeometry,
// right after loadShow, gives byte for byte the frame of a fresh run that drew every frame.
enum class SeekStepping { Quick, AllGeometry };
SeekReport prepareShowAt(int32_t targetMs, int fpsNumerator, int fpsDenominator, SeekStepping stepping);
