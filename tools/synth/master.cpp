#include "master.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace synth {

namespace {

constexpr int kOversample = 4;
constexpr int kTapsPerPhase = 32;

// Kaiser-windowed sinc interpolation for the in-between points. A long window keeps the pass band
// flat to about 20 kHz, where a short one would under-read the peaks of bright material. Each phase
// is scaled to unit DC gain.
struct Interpolator {
  double taps[kOversample][kTapsPerPhase];
  Interpolator() {
    const int half = kTapsPerPhase / 2;
    const double beta = 8.0;
    for (int p = 0; p < kOversample; ++p) {
      double sum = 0.0;
      for (int j = 0; j < kTapsPerPhase; ++j) {
        // Tap j weighs sample n - half + j for the point p/4 of a sample before n.
        double tau = half - j - static_cast<double>(p) / kOversample;
        double sinc = std::abs(tau) < 1e-12 ? 1.0 : std::sin(kPi * tau) / (kPi * tau);
        double r = tau / half;
        double kaiser = r >= 1.0 || r <= -1.0 ? 0.0 : besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
        taps[p][j] = sinc * kaiser;
        sum += taps[p][j];
      }
      for (int j = 0; j < kTapsPerPhase; ++j) taps[p][j] /= sum;
    }
  }
  static double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
      term *= (x / (2.0 * k)) * (x / (2.0 * k));
      sum += term;
    }
    return sum;
  }
};

const Interpolator& interpolator() {
  static const Interpolator kInterpolator;
  return kInterpolator;
}

// Largest oversampled magnitude of one channel around each sample n (the in-between points that
// lead up to n, and n itself), merged into `out`. Points between samples never rise far above their
// neighbours in real material, so they are computed only where the nearby samples reach `floor`
// (half the level of interest): the rest of the signal cannot matter and costs nothing.
void channelPeaks(const float* x, int64_t count, float floor, std::vector<float>& out) {
  const Interpolator& ip = interpolator();
  const int half = kTapsPerPhase / 2;
  for (int64_t n = 0; n < count; ++n) {
    float a = std::abs(x[n]);
    float near = std::max(a, n > 0 ? std::abs(x[n - 1]) : 0.0f);
    if (n > 1) near = std::max(near, std::abs(x[n - 2]));
    if (n + 1 < count) near = std::max(near, std::abs(x[n + 1]));
    double peak = a;
    if (near >= floor) {
      for (int p = 1; p < kOversample; ++p) {
        double acc = 0.0;
        if (n >= half && n + half <= count) {
          const float* s = x + (n - half);
          for (int j = 0; j < kTapsPerPhase; ++j) acc += ip.taps[p][j] * s[j];
        } else {
          for (int j = 0; j < kTapsPerPhase; ++j) {
            int64_t k = n - half + j;
            if (k >= 0 && k < count) acc += ip.taps[p][j] * x[k];
          }
        }
        peak = std::max(peak, std::abs(acc));
      }
    }
    out[n] = std::max(out[n], static_cast<float>(peak));
  }
}

// Mean square of the K-weighted signal in every 100 ms step (summed over both channels).
std::vector<double> stepEnergies(const float* left, const float* right, int64_t count, double rate) {
  Biquad s[2], h[2];
  kWeightingFilters(rate, &s[0], &h[0]);
  s[1] = s[0];
  h[1] = h[0];
  int64_t step = roundToInt64(rate / 10.0);
  std::vector<double> sums;
  double acc = 0.0;
  int64_t inStep = 0;
  for (int64_t n = 0; n < count; ++n) {
    double l = biquadProcess(h[0], biquadProcess(s[0], left[n]));
    double r = biquadProcess(h[1], biquadProcess(s[1], right[n]));
    acc += l * l + r * r;
    if (++inStep == step) {
      sums.push_back(acc / static_cast<double>(step));
      acc = 0.0;
      inStep = 0;
    }
  }
  return sums;
}

double blockLoudness(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

}  // namespace

void kWeightingFilters(double rate, Biquad* shelf, Biquad* highPass) {
  // Analogue prototype parameters of the weighting curve, mapped with the bilinear transform so
  // the curve is the same at any sample rate.
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / rate);
  double vh = std::pow(10.0, gainDb / 20.0);
  double vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  *shelf = Biquad{};
  shelf->b0 = (vh + vb * k / q + k * k) / a0;
  shelf->b1 = 2.0 * (k * k - vh) / a0;
  shelf->b2 = (vh - vb * k / q + k * k) / a0;
  shelf->a1 = 2.0 * (k * k - 1.0) / a0;
  shelf->a2 = (1.0 - k / q + k * k) / a0;

  const double f1 = 38.13547087602444, q1 = 0.5003270373238773;
  k = std::tan(kPi * f1 / rate);
  double d = 1.0 + k / q1 + k * k;
  *highPass = Biquad{};
  highPass->b0 = 1.0;
  highPass->b1 = -2.0;
  highPass->b2 = 1.0;
  highPass->a1 = 2.0 * (k * k - 1.0) / d;
  highPass->a2 = (1.0 - k / q1 + k * k) / d;
}

double integratedLoudness(const float* left, const float* right, int64_t count, double rate) {
  std::vector<double> steps = stepEnergies(left, right, count, rate);
  std::vector<double> blocks;
  for (std::size_t i = 3; i < steps.size(); ++i) {
    blocks.push_back((steps[i - 3] + steps[i - 2] + steps[i - 1] + steps[i]) / 4.0);
  }
  double sum = 0.0;
  int n = 0;
  for (double b : blocks) {
    if (b > 0.0 && blockLoudness(b) > -70.0) {
      sum += b;
      ++n;
    }
  }
  if (n == 0) return -HUGE_VAL;
  double relativeGate = blockLoudness(sum / n) - 10.0;
  sum = 0.0;
  n = 0;
  for (double b : blocks) {
    if (b > 0.0 && blockLoudness(b) > -70.0 && blockLoudness(b) > relativeGate) {
      sum += b;
      ++n;
    }
  }
  return n == 0 ? -HUGE_VAL : blockLoudness(sum / n);
}

std::vector<float> truePeakEnvelope(const float* left, const float* right, int64_t count, float floor) {
  std::vector<float> peaks(static_cast<std::size_t>(count), 0.0f);
  channelPeaks(left, count, floor, peaks);
  channelPeaks(right, count, floor, peaks);
  return peaks;
}

double truePeakDb(const float* left, const float* right, int64_t count) {
  // Only points near the loudest samples can be the true peak.
  float samplePeak = 0.0f;
  for (int64_t n = 0; n < count; ++n) samplePeak = std::max({samplePeak, std::abs(left[n]), std::abs(right[n])});
  std::vector<float> peaks = truePeakEnvelope(left, right, count, samplePeak * 0.5f);
  float m = 0.0f;
  for (float p : peaks) m = std::max(m, p);
  return gainToDb(m);
}

namespace {

// Stereo-linked feed-forward compressor on the smoothed mean square, soft knee of 6 dB.
void compress(std::vector<float>& left, std::vector<float>& right, double thresholdDb, double ratio) {
  const double attack = std::exp(-1.0 / (0.010 * kSampleRate));
  const double release = std::exp(-1.0 / (0.200 * kSampleRate));
  const double knee = 6.0;
  double ms = 0.0;
  for (std::size_t n = 0; n < left.size(); ++n) {
    double x = 0.5 * (static_cast<double>(left[n]) * left[n] + static_cast<double>(right[n]) * right[n]);
    double coeff = x > ms ? attack : release;
    ms = x + coeff * (ms - x);
    double level = 10.0 * std::log10(ms + 1e-20);
    double over = level - thresholdDb;
    double reduction = 0.0;
    if (over > knee / 2) {
      reduction = over * (1.0 - 1.0 / ratio);
    } else if (over > -knee / 2) {
      double t = over + knee / 2;
      reduction = (1.0 - 1.0 / ratio) * t * t / (2.0 * knee);
    }
    double g = std::exp(-reduction * (std::log(10.0) / 20.0));
    left[n] = static_cast<float>(left[n] * g);
    right[n] = static_cast<float>(right[n] * g);
  }
}

// Sliding minimum over [n - radius, n + radius] (monotonic queue in a ring, linear time).
void slidingMin(const std::vector<float>& x, int radius, std::vector<std::size_t>& queue, std::vector<float>& out) {
  const std::size_t n = x.size();
  queue.resize(static_cast<std::size_t>(2 * radius + 2));
  const std::size_t cap = queue.size();
  std::size_t head = 0, size = 0, next = 0;
  auto at = [&](std::size_t k) -> std::size_t& { return queue[(head + k) % cap]; };
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t hi = std::min(n - 1, i + radius);
    while (next <= hi) {
      while (size > 0 && x[at(size - 1)] >= x[next]) --size;
      at(size++) = next++;
    }
    while (at(0) + radius < i) {
      head = (head + 1) % cap;
      --size;
    }
    out[i] = x[at(0)];
  }
}

// Buffers for the limiter, kept across the level-finding rounds (the piece is millions of samples;
// allocating them afresh each round costs more than the arithmetic).
struct LimiterScratch {
  std::vector<float> need, held, gain;
  std::vector<std::size_t> queue;
};

// Gain curve that keeps gain x peak under the ceiling. The sliding minimum looks ahead by
// `radius`; the release recovers slowly; the centred average of half that width keeps every
// sample at or under the gain its own peak needs (each averaged value already saw that peak).
// The result is in scratch.gain.
void limiterGain(const std::vector<float>& peaks, double gain, double ceiling, LimiterScratch& scratch,
                 double* minGain) {
  const int radius = 96;
  const std::size_t n = peaks.size();
  std::vector<float>& need = scratch.need;
  std::vector<float>& held = scratch.held;
  std::vector<float>& out = scratch.gain;
  need.resize(n);
  held.resize(n);
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    double p = peaks[i] * gain;
    need[i] = static_cast<float>(p > ceiling ? ceiling / p : 1.0);
  }
  slidingMin(need, radius, scratch.queue, held);
  const double recover = 1.0 - std::exp(-1.0 / (0.080 * kSampleRate));
  double r = 1.0;
  for (float& h : held) {
    r = std::min(static_cast<double>(h), r + (1.0 - r) * recover);
    h = static_cast<float>(r);
  }
  const int half = radius / 2;
  double sum = 0.0;
  auto at = [&](int64_t i) { return i < 0 || i >= static_cast<int64_t>(n) ? 1.0 : static_cast<double>(held[i]); };
  for (int i = -half; i <= half; ++i) sum += at(i);
  double lowest = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Never above the sample's own need: guards the float rounding of the running sum.
    double g = std::min(sum / (2 * half + 1), static_cast<double>(need[i]));
    out[i] = static_cast<float>(g);
    lowest = std::min(lowest, g);
    sum += at(static_cast<int64_t>(i) + half + 1) - at(static_cast<int64_t>(i) - half);
  }
  *minGain = lowest;
}

double fadeGain(int64_t n, const MasterSettings& s) {
  if (s.fadeEnd <= s.fadeStart || n < s.fadeStart) return 1.0;
  if (n >= s.fadeEnd) return 0.0;
  double t = static_cast<double>(n - s.fadeStart) / static_cast<double>(s.fadeEnd - s.fadeStart);
  return 0.5 + 0.5 * std::cos(kPi * t);
}

void applyOutput(const std::vector<float>& inL, const std::vector<float>& inR, const std::vector<float>& gainCurve,
                 double gain, const MasterSettings& s, std::vector<float>& outL, std::vector<float>& outR) {
  for (std::size_t n = 0; n < inL.size(); ++n) {
    double g = gain * gainCurve[n] * fadeGain(static_cast<int64_t>(n), s);
    outL[n] = static_cast<float>(inL[n] * g);
    outR[n] = static_cast<float>(inR[n] * g);
  }
}

}  // namespace

void masterProcess(std::vector<float>& left, std::vector<float>& right, const MasterSettings& s,
                   MasterReport* report) {
  const int64_t count = static_cast<int64_t>(left.size());
  Biquad hl = biquadHighPass(22.0, 0.7071, kSampleRate), hr = hl;
  for (int64_t n = 0; n < count; ++n) {
    left[n] = static_cast<float>(biquadProcess(hl, left[n]));
    right[n] = static_cast<float>(biquadProcess(hr, right[n]));
  }
  compress(left, right, s.compressorThresholdDb, s.compressorRatio);

  const double ceiling = dbToGain(s.ceilingDbtp);
  double gainDb = s.targetLufs - integratedLoudness(left.data(), right.data(), count, kSampleRate);
  if (!std::isfinite(gainDb)) gainDb = 0.0;
  // The corrections below raise the level by a few dB at most (only limiting lowers loudness), so
  // peaks that stay under half the ceiling even 6 dB up never reach the limiter.
  float floor = static_cast<float>(0.5 * ceiling / dbToGain(gainDb + 6.0));
  std::vector<float> peaks = truePeakEnvelope(left.data(), right.data(), count, floor);
  std::vector<float> outL(left.size()), outR(right.size());
  double minGain = 1.0;
  // The limiter takes off more as the level rises, so aim, measure and correct. Loudness grows
  // more slowly than the level once the limiter works hard, so corrections after the first use
  // the slope seen so far (a secant step), which lands within a few hundredths in a few rounds.
  double lastGain = 0.0, lastMeasured = 0.0;
  LimiterScratch scratch;
  for (int round = 0; round < 8; ++round) {
    limiterGain(peaks, dbToGain(gainDb), ceiling, scratch, &minGain);
    applyOutput(left, right, scratch.gain, dbToGain(gainDb), s, outL, outR);
    double measured = integratedLoudness(outL.data(), outR.data(), count, kSampleRate);
    if (!std::isfinite(measured)) break;
    double miss = s.targetLufs - measured;
    if (round == 7 || std::abs(miss) < 0.02) break;
    double slope = 1.0;
    if (round > 0 && gainDb != lastGain) slope = std::clamp((measured - lastMeasured) / (gainDb - lastGain), 0.1, 1.0);
    lastGain = gainDb;
    lastMeasured = measured;
    gainDb += miss / slope;
  }
  left.swap(outL);
  right.swap(outR);

  MasterReport r;
  r.gainDb = gainDb;
  r.maxReductionDb = -gainToDb(minGain);
  r.loudnessLufs = integratedLoudness(left.data(), right.data(), count, kSampleRate);
  r.truePeakDbtp = truePeakDb(left.data(), right.data(), count);
  double peak = 0.0, sumL = 0.0, sumR = 0.0;
  for (int64_t n = 0; n < count; ++n) {
    peak = std::max({peak, std::abs(static_cast<double>(left[n])), std::abs(static_cast<double>(right[n]))});
    sumL += left[n];
    sumR += right[n];
  }
  r.samplePeakDb = gainToDb(peak);
  r.dcOffset[0] = count ? sumL / count : 0.0;
  r.dcOffset[1] = count ? sumR / count : 0.0;
  if (report) *report = r;
}

}  // namespace synth
