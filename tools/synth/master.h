// The master stage and the meters it steers by. Loudness is integrated programme loudness in
// LUFS (K-weighted, 400 ms blocks with 75 % overlap, absolute gate at -70 LUFS, relative gate 10 LU
// below); the true peak is the largest magnitude of the signal oversampled four times.
#pragma once

#include <cstdint>
#include <vector>

#include "filter.h"

namespace synth {

// The two K-weighting stages (a high shelf of about +4 dB above 1.5 kHz, then a high-pass near
// 38 Hz) for the given sample rate.
void kWeightingFilters(double sampleRate, Biquad* shelf, Biquad* highPass);
// Integrated loudness of a stereo signal; -HUGE_VAL when every block is gated out.
double integratedLoudness(const float* left, const float* right, int64_t count, double sampleRate);
// The largest magnitude of the four-times oversampled signal, in dBFS (dBTP).
double truePeakDb(const float* left, const float* right, int64_t count);
// Per sample: the largest oversampled magnitude of either channel between the previous sample and
// this one. The limiter keeps these values under its ceiling. In-between points are computed only
// where a nearby sample reaches `floor`; elsewhere the sample's own magnitude stands.
std::vector<float> truePeakEnvelope(const float* left, const float* right, int64_t count, float floor);

struct MasterSettings {
  double targetLufs = -14.0;
  double ceilingDbtp = -1.5;
  double compressorThresholdDb = -18.0;
  double compressorRatio = 2.0;
  int64_t fadeStart = 0, fadeEnd = 0;  // samples; equal: no fade
};

struct MasterReport {
  double loudnessLufs = 0.0;
  double truePeakDbtp = 0.0;
  double samplePeakDb = 0.0;
  double gainDb = 0.0;       // the level applied to reach the target loudness
  double maxReductionDb = 0; // the most the limiter took off
  double dcOffset[2] = {0, 0};
};

// In place: removes DC and sub-sonic rumble, compresses gently, sets the level so the result
// measures `targetLufs`, keeps every true peak under the ceiling with a look-ahead limiter, and
// fades out. The level is found by measuring the limited result and correcting a few times.
void masterProcess(std::vector<float>& left, std::vector<float>& right, const MasterSettings& settings,
                   MasterReport* report);

}  // namespace synth
