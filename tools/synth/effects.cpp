/*
 * Turns the mono sum of a stereo input into wet-only echoes or reverberation, one sample at a
 * time. Both effects first subtract a one-pole low-pass to thin the bass, then feed circular delay
 * lines. Each line is read before it is written for the same sample, which makes the delay its
 * full length. All filter and line state is local to a call, so a piece split over two calls would
 * lose its tail at the join.
 */
#include "effects.h"

#include <cmath>

#include "dsp.h"
#include "filter.h"

namespace synth {

namespace {

// A circular delay line of fixed length.
struct DelayLine {
  std::vector<float> data;
  std::size_t pos = 0;
  explicit DelayLine(std::size_t length) : data(length < 1 ? 1 : length, 0.0f) {}
  float read() const { return data[pos]; }  // the sample written `length` samples ago
  void write(double v) {
    data[pos] = static_cast<float>(v);
    if (++pos == data.size()) pos = 0;
  }
};

// Storing v and returning delayed - gain * v smears a click without colouring the spectrum. With
// gain 0.6, an input of 1 gives -0.6 at once and 1 - 0.36 = 0.64 one line length later.
struct AllPass {
  DelayLine line;
  double gain;
  AllPass(std::size_t length, double g) : line(length), gain(g) {}
  double process(double x) {
    double delayed = line.read();
    double v = x + gain * delayed;
    line.write(v);
    return delayed - gain * v;
  }
};

}  // namespace

void pingPongDelay(const float* inL, const float* inR, float* outL, float* outR, int64_t count,
                   const DelaySettings& s) {
  std::size_t length = static_cast<std::size_t>(std::max<int64_t>(1, roundToInt64(s.seconds * kSampleRate)));
  DelayLine left(length), right(length);
  OnePole dampL, dampR, lowCut;
  onePoleSet(dampL, s.dampingHz, kSampleRate);
  onePoleSet(dampR, s.dampingHz, kSampleRate);
  onePoleSet(lowCut, 180.0, kSampleRate);
  for (int64_t n = 0; n < count; ++n) {
    double x = 0.5 * (static_cast<double>(inL[n]) + inR[n]);
    x -= onePoleLow(lowCut, x);
    double yl = left.read();
    double yr = right.read();
    // Input enters the left line only and each line feeds the other, so echoes alternate. With
    // feedback 0.35, before damping, left sounds 1 after one length, right 0.35 after two, left
    // 0.1225 after three.
    left.write(x + s.feedback * onePoleLow(dampR, yr));
    right.write(s.feedback * onePoleLow(dampL, yl));
    outL[n] = static_cast<float>(yl);
    outR[n] = static_cast<float>(yr);
  }
}

void reverb(const float* inL, const float* inR, float* outL, float* outR, int64_t count, const ReverbSettings& s) {
  static const std::size_t kLengths[8] = {1051, 1249, 1427, 1597, 1811, 1999, 2239, 2477};
  static const double kLeftSigns[8] = {1, -1, 1, -1, 1, -1, 1, -1};
  static const double kRightSigns[8] = {1, 1, -1, -1, 1, 1, -1, -1};
  std::vector<DelayLine> lines;
  double loss[8];
  OnePole damp[8];
  for (int i = 0; i < 8; ++i) {
    lines.emplace_back(kLengths[i]);
    // A pass through line i costs its share of the 60 dB decay, so long and short lines fade at
    // the same rate. At 44.1 kHz and 2.5 s, 1051 samples give about 0.936.
    loss[i] = std::pow(10.0, -3.0 * static_cast<double>(kLengths[i]) / (s.seconds * kSampleRate));
    onePoleSet(damp[i], s.dampingHz, kSampleRate);
  }
  DelayLine preDelay(static_cast<std::size_t>(std::max<int64_t>(1, roundToInt64(s.preDelaySeconds * kSampleRate))));
  AllPass diffusers[4] = {AllPass(113, 0.6), AllPass(163, 0.6), AllPass(241, 0.55), AllPass(347, 0.5)};
  OnePole lowCut;
  onePoleSet(lowCut, 120.0, kSampleRate);
  const double kNorm = 1.0 / std::sqrt(8.0);
  for (int64_t n = 0; n < count; ++n) {
    double x = 0.5 * (static_cast<double>(inL[n]) + inR[n]);
    x -= onePoleLow(lowCut, x);
    double d = preDelay.read();
    preDelay.write(x);
    for (AllPass& a : diffusers) d = a.process(d);
    double v[8];
    double l = 0.0, r = 0.0;
    for (int i = 0; i < 8; ++i) {
      v[i] = lines[i].read();
      l += kLeftSigns[i] * v[i];
      r += kRightSigns[i] * v[i];
    }
    // In-place fast Walsh-Hadamard transform: an energy-preserving mix of all eight lines.
    for (int h = 1; h < 8; h *= 2) {
      for (int i = 0; i < 8; i += 2 * h) {
        for (int j = i; j < i + h; ++j) {
          double a = v[j], b = v[j + h];
          v[j] = a + b;
          v[j + h] = a - b;
        }
      }
    }
    for (int i = 0; i < 8; ++i) {
      // The three butterfly passes multiply the total energy by 8; kNorm undoes that, leaving loss
      // and damping to set the decay.
      double fed = v[i] * kNorm * loss[i] + (i % 2 == 0 ? d : -d) * 0.5;
      lines[i].write(onePoleLow(damp[i], fed));
    }
    outL[n] = static_cast<float>(l * kNorm);
    outR[n] = static_cast<float>(r * kNorm);
  }
}

}  // namespace synth
