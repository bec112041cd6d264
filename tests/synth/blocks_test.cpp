// The synthesiser's building blocks, where a fault would hide under the rest of the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp.h"
#include "envelope.h"
#include "filter.h"
#include "master.h"
#include "oscillator.h"
#include "voice.h"

using namespace synth;

namespace {

std::vector<double> render(Wave wave, double hz, int count, double phase = 0.0) {
  Oscillator osc;
  oscillatorStart(osc, wave, phase, 1);
  std::vector<double> out(count);
  for (double& v : out) v = oscillatorNext(osc, hz / kSampleRate);
  return out;
}

// Frequency from the upward zero crossings, interpolated between samples, after removing the mean.
double measuredHz(const std::vector<double>& x) {
  double mean = 0;
  for (double v : x) mean += v;
  mean /= x.size();
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t n = 1; n < x.size(); ++n) {
    double a = x[n - 1] - mean, b = x[n] - mean;
    if (a < 0 && b >= 0) {
      double t = (n - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * kSampleRate / (last - first);
}

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w(std::cos(-2 * kPi / len), std::sin(-2 * kPi / len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> u(1, 0);
      for (std::size_t j = 0; j < len / 2; ++j, u *= w) {
        std::complex<double> x = a[i + j], y = a[i + j + len / 2] * u;
        a[i + j] = x + y;
        a[i + j + len / 2] = x - y;
      }
    }
  }
}

// Share of the power that lies off the harmonics of `bin` (the fundamental's FFT bin), in dB.
double aliasedPowerDb(const std::vector<double>& x, std::size_t bin) {
  std::vector<std::complex<double>> a(x.begin(), x.end());
  fft(a);
  double harmonic = 0, total = 0;
  for (std::size_t k = 1; k < a.size() / 2; ++k) {
    double p = std::norm(a[k]);
    total += p;
    if (k % bin == 0) harmonic += p;
  }
  return 10 * std::log10((total - harmonic) / total);
}

double steadyAmplitude(FilterMode mode, double cutoff, double q, double hz) {
  Svf f;
  svfSet(f, cutoff, q, kSampleRate);
  double peak = 0;
  for (int n = 0; n < kSampleRate; ++n) {
    double y = svfPick(svfProcess(f, std::sin(2 * kPi * hz * n / kSampleRate)), mode);
    if (n > kSampleRate / 2) peak = std::max(peak, std::abs(y));
  }
  return peak;
}

}  // namespace

TEST(Oscillator, EveryWaveformPlaysItsPitch) {
  for (Wave w : {Wave::Sine, Wave::Triangle, Wave::Saw, Wave::Square}) {
    for (double hz : {55.0, 440.0, 1234.5, 5000.0}) {
      EXPECT_NEAR(measuredHz(render(w, hz, kSampleRate)), hz, hz * 1e-4) << static_cast<int>(w) << " at " << hz;
    }
  }
}

TEST(Oscillator, SawAndSquareStayBandLimited) {
  // A high note whose harmonics fold back many times: the naive saw puts -11 dB of its power on the
  // aliases; the corrected waveforms must stay far below (they measure about -27 dB).
  const std::size_t n = 1 << 15, bin = 1931;  // 2599 Hz, on an exact FFT bin
  const double hz = static_cast<double>(bin) * kSampleRate / n;
  for (Wave w : {Wave::Saw, Wave::Square, Wave::Triangle}) {
    EXPECT_LT(aliasedPowerDb(render(w, hz, n), bin), -24.0) << static_cast<int>(w);
  }
  std::vector<double> naive(n);
  for (std::size_t i = 0; i < n; ++i) naive[i] = 2 * std::fmod(hz * i / kSampleRate, 1.0) - 1;
  EXPECT_GT(aliasedPowerDb(naive, bin), -20.0) << "the measurement must see aliasing where it exists";
}

TEST(Oscillator, FastSineMatchesTheLibrary) {
  for (int i = -4000; i <= 4000; ++i) {
    double phase = i / 997.0;
    ASSERT_NEAR(sinCycle(phase), std::sin(2 * kPi * phase), 2e-7) << phase;
  }
}

// An FM note on an exact FFT bin: power at the harmonics k x f (k = 1..6) and at the sidebands
// f + k x ratio x f that a ratio of 3.5 puts between them, in dB relative to the whole, over a
// stretch that starts `fromSeconds` into the note.
struct FmSpectrum {
  double harmonicDb[7] = {};
  double halfwayDb = 0;  // power at 2.5 f, 4.5 f, ... (only an inharmonic ratio puts any there)
};
FmSpectrum fmSpectrum(double ratio, double index, double decay, double sustain, double fromSeconds) {
  const std::size_t n = 1 << 13, bin = 80;  // about 430 Hz
  Patch p;
  p.osc1 = Wave::Sine;
  p.randomPhase = 0;
  p.amp = AdsrTimes{0.0, 0.0, 1.0, 0.01};
  p.fmRatio = ratio;
  p.fmIndex = index;
  p.fmDecay = decay;
  p.fmSustain = sustain;
  NoteEvent e;
  e.note = 69 + 12 * std::log2(static_cast<double>(bin) * kSampleRate / n / 440.0);
  e.velocity = 1.0;
  const int64_t from = static_cast<int64_t>(fromSeconds * kSampleRate);
  e.length = from + static_cast<int64_t>(n);
  std::vector<float> l(e.length + kSampleRate), r(l.size());
  renderSynthNote(p, e, {}, {}, l.data(), r.data(), static_cast<int64_t>(l.size()));
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = l[from + i];
  fft(a);
  double total = 0;
  for (std::size_t k = 1; k < n / 2; ++k) total += std::norm(a[k]);
  auto at = [&](std::size_t k) { return 10 * std::log10((std::norm(a[k - 1]) + std::norm(a[k]) + std::norm(a[k + 1])) / total + 1e-30); };
  FmSpectrum s;
  double halfway = 0;
  for (int k = 1; k <= 6; ++k) {
    s.harmonicDb[k] = at(k * bin);
    halfway += std::pow(10.0, at(k * bin + bin / 2) / 10);
  }
  s.halfwayDb = 10 * std::log10(halfway + 1e-30);
  return s;
}

TEST(Voice, FmAddsOvertonesThatFadeWithTheIndex) {
  // No index: a pure sine. A held index of 2 at ratio 1: strong 2nd and 3rd harmonics (the Bessel
  // sidebands), nothing in between.
  FmSpectrum pure = fmSpectrum(1, 0, 1, 1, 0.1);
  EXPECT_LT(pure.harmonicDb[2], -60);
  FmSpectrum held = fmSpectrum(1, 2, 1, 1, 0.1);
  EXPECT_GT(held.harmonicDb[2], -10);
  EXPECT_GT(held.harmonicDb[3], -15);
  EXPECT_LT(held.halfwayDb, -50);
  // The index falls to nothing in about 50 ms: bright at the strike, a pure tone a second later.
  FmSpectrum struck = fmSpectrum(1, 4, 0.05, 0, 0.0), late = fmSpectrum(1, 4, 0.05, 0, 1.0);
  EXPECT_GT(struck.harmonicDb[3], -25);
  EXPECT_LT(late.harmonicDb[2], -60);
  // Ratio 3.5 (a bell): the partials fall halfway between the harmonics.
  EXPECT_GT(fmSpectrum(3.5, 2, 1, 1, 0.1).halfwayDb, -10);
}

TEST(Envelope, ReachesEachStageOnTime) {
  AdsrTimes t{0.010, 0.050, 0.5, 0.100};
  const int64_t gate = kSampleRate / 5;  // 200 ms
  Envelope env;
  envelopeStart(env, t, gate);
  ASSERT_EQ(envelopeLength(env), gate + kSampleRate / 10);
  std::vector<double> v;
  for (int64_t n = 0; n < envelopeLength(env) + 100; ++n) v.push_back(envelopeNext(env));
  const int64_t attack = 441;
  EXPECT_EQ(v[0], 0.0) << "a note starts from silence";
  EXPECT_DOUBLE_EQ(v[attack], 1.0);
  EXPECT_LT(v[attack - 1], 1.0);
  for (int64_t n = 1; n <= attack; ++n) ASSERT_GT(v[n], v[n - 1]);
  EXPECT_NEAR(v[attack + 2205], 0.5 + 0.5 * std::exp(-5.0), 1e-3) << "decay settles after its time";
  EXPECT_NEAR(v[gate - 1], 0.5, 1e-3);
  for (int64_t n = gate; n < gate + 4410; ++n) ASSERT_LE(v[n], v[n - 1] + 1e-12);
  EXPECT_GT(v[gate + 4409], 0.0);
  for (std::size_t n = gate + 4410; n < v.size(); ++n) ASSERT_EQ(v[n], 0.0) << "silent after the release";
  // No step anywhere larger than the attack's own slope: nothing clicks.
  for (std::size_t n = 1; n < v.size(); ++n) ASSERT_LE(std::abs(v[n] - v[n - 1]), 1.0 / attack + 1e-9) << n;
}

TEST(Envelope, ReleasesFromWhereAShortNoteGotTo) {
  AdsrTimes t{0.100, 0.1, 1.0, 0.050};
  Envelope env;
  envelopeStart(env, t, 441);  // let go a tenth of the way up the attack
  double last = 0;
  for (int n = 0; n < 441; ++n) last = envelopeNext(env);
  EXPECT_NEAR(last, 0.1, 0.001);
  EXPECT_LE(envelopeNext(env), last);
}

TEST(Filter, CutoffAndSlopesWhereTheyBelong) {
  const double q = 0.70710678;
  struct Case {
    FilterMode mode;
    double hz, expected, tolerance;
  } cases[] = {
      {FilterMode::Low, 1000, 0.7071, 0.01},   // -3 dB at the cutoff
      {FilterMode::Low, 100, 1.0, 0.01},       // flat an octave band below
      {FilterMode::Low, 8000, 1.0 / 64, 0.005},  // 12 dB an octave above
      {FilterMode::High, 1000, 0.7071, 0.01},
      {FilterMode::High, 125, 1.0 / 64, 0.005},
      {FilterMode::Band, 1000, q, 0.01},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(steadyAmplitude(c.mode, 1000, q, c.hz), c.expected, c.tolerance)
        << static_cast<int>(c.mode) << " at " << c.hz;
  }
  EXPECT_NEAR(steadyAmplitude(FilterMode::Low, 1000, resonanceToQ(1.0), 1000), 28.0, 0.5) << "full resonance";
}

TEST(Filter, StaysBoundedUnderWildModulation) {
  Svf f;
  NoiseSource noise;
  Oscillator sq;
  oscillatorStart(sq, Wave::Square, 0, 1);
  double worst = 0;
  for (int n = 0; n < 4 * kSampleRate; ++n) {
    if (n % 4 == 0) {
      double cutoff = std::exp2(4.0 + 11.0 * (0.5 + 0.5 * noiseNext(noise)));  // 16 Hz .. 32 kHz, jumping
      svfSet(f, cutoff, resonanceToQ(1.0), kSampleRate);
    }
    double y = svfProcess(f, oscillatorNext(sq, 110.0 / kSampleRate)).low;
    ASSERT_TRUE(std::isfinite(y)) << n;
    worst = std::max(worst, std::abs(y));
  }
  EXPECT_LT(worst, 100.0);
}

TEST(Meter, SineOfKnownLoudness) {
  // 997 Hz in both channels at -23 dBFS amplitude reads -23 LUFS.
  const int n = 20 * kSampleRate;
  std::vector<float> l(n), r(n);
  const double amplitude = dbToGain(-23.0);
  for (int i = 0; i < n; ++i) l[i] = r[i] = static_cast<float>(amplitude * std::sin(2 * kPi * 997.0 * i / kSampleRate));
  EXPECT_NEAR(integratedLoudness(l.data(), r.data(), n, kSampleRate), -23.0, 0.1);
  // Silence is gated out entirely.
  std::vector<float> zero(n, 0.0f);
  EXPECT_EQ(integratedLoudness(zero.data(), zero.data(), n, kSampleRate), -HUGE_VAL);
}

TEST(Meter, WeightingMatchesThePublishedCoefficientsAt48k) {
  Biquad shelf, highPass;
  kWeightingFilters(48000, &shelf, &highPass);
  EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
  EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
}

TEST(Meter, TruePeakSeesBetweenTheSamples) {
  // A quarter-rate sine sampled 45 degrees off its crests: every sample is at 0.707, the wave at 1.
  const int n = 4096;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(kPi / 2 * i + kPi / 4));
  EXPECT_NEAR(truePeakDb(x.data(), x.data(), n), 0.0, 0.2);
  double samplePeak = 0;
  for (float v : x) samplePeak = std::max(samplePeak, std::abs(static_cast<double>(v)));
  EXPECT_NEAR(gainToDb(samplePeak), -3.01, 0.01);
}

TEST(Master, LimitsTruePeaksAndHitsTheLoudness) {
  // Loud drum-like bursts over a quiet bed: the level must rise, and the bursts be held down.
  const int n = 30 * kSampleRate;
  std::vector<float> l(n), r(n);
  NoiseSource noise;
  for (int i = 0; i < n; ++i) {
    double bed = 0.05 * std::sin(2 * kPi * 220.0 * i / kSampleRate);
    int inBeat = i % (kSampleRate / 2);
    double hit = inBeat < 4000 ? 0.9 * std::exp(-inBeat / 800.0) * std::sin(2 * kPi * 60.0 * inBeat / kSampleRate) : 0;
    l[i] = static_cast<float>(bed + hit + 0.01 * noiseNext(noise));
    r[i] = static_cast<float>(bed + hit);
  }
  MasterSettings s;
  s.targetLufs = -14.0;
  s.ceilingDbtp = -1.5;
  s.fadeStart = n - kSampleRate;
  s.fadeEnd = n - kSampleRate / 2;
  MasterReport report;
  masterProcess(l, r, s, &report);
  EXPECT_NEAR(integratedLoudness(l.data(), r.data(), n, kSampleRate), -14.0, 0.1);
  EXPECT_LE(truePeakDb(l.data(), r.data(), n), -1.5 + 0.05);
  EXPECT_NEAR(report.loudnessLufs, -14.0, 0.1);
  for (int i = s.fadeEnd; i < n; ++i) ASSERT_EQ(l[i], 0.0f);
}

TEST(Voice, DrumLowPassDarkensTheTopAndLeavesTheBody) {
  // A hat's metal through its high-pass reaches the top of the band; a low-pass at 6 kHz takes the
  // band above 12 kHz down by far more than the hat's body under the corner.
  auto hit = [](double lowpass) {
    Patch p;
    p.kind = PatchKind::Hat;
    p.pitch = 400;
    p.tone = 0.85;
    p.cutoff = 5000;
    p.decay = 0.2;
    p.lowpass = lowpass;
    NoteEvent e;
    e.velocity = 1.0;
    e.seed = 7;
    std::vector<float> l(8192), r(8192);
    renderDrumHit(p, e, l.data(), r.data(), static_cast<int64_t>(l.size()));
    return l;
  };
  auto bandDb = [](const std::vector<float>& x, double fromHz, double toHz) {
    std::vector<std::complex<double>> a(x.begin(), x.end());
    fft(a);
    double e = 0;
    for (std::size_t k = 1; k < a.size() / 2; ++k) {
      double hz = static_cast<double>(k) * kSampleRate / a.size();
      if (hz >= fromHz && hz < toHz) e += std::norm(a[k]);
    }
    return 10 * std::log10(e + 1e-30);
  };
  const std::vector<float> bright = hit(0), dark = hit(6000);
  const double topDrop = bandDb(bright, 12000, 20000) - bandDb(dark, 12000, 20000);
  const double bodyDrop = bandDb(bright, 4000, 5000) - bandDb(dark, 4000, 5000);
  EXPECT_GT(topDrop, 24.0);
  EXPECT_LT(bodyDrop, 3.0);
  EXPECT_GT(topDrop - bodyDrop, 20.0);
}
