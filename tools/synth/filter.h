// Filters. The resonant filter is a state-variable filter in trapezoidal (topology-preserving)
// form: its cutoff and resonance can change every few samples, even at full resonance, without the
// blow-ups a direct-form biquad suffers under modulation. Biquads are used only with fixed
// coefficients (the master stage and the loudness meter).
#pragma once

namespace synth {

enum class FilterMode : unsigned char { Low, Band, High };

struct Svf {
  double ic1 = 0.0, ic2 = 0.0;  // the two integrator states
  double k = 1.41421356, a1 = 1.0, a2 = 0.0, a3 = 0.0;
};

// Cutoff is clamped to 10 Hz .. 0.45 x the sample rate, q to 0.5 .. 40 (0.7071 is flat).
void svfSet(Svf& f, double cutoffHz, double q, double sampleRate);
struct SvfOut {
  double low, band, high;
};
inline SvfOut svfProcess(Svf& f, double v0) {
  double v3 = v0 - f.ic2;
  double v1 = f.a1 * f.ic1 + f.a2 * v3;
  double v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
  f.ic1 = 2.0 * v1 - f.ic1;
  f.ic2 = 2.0 * v2 - f.ic2;
  return {v2, v1, v0 - f.k * v1 - v2};
}
inline double svfPick(const SvfOut& o, FilterMode m) {
  return m == FilterMode::Low ? o.low : (m == FilterMode::Band ? o.band : o.high);
}
// Maps a 0..1 resonance setting to q: 0 is flat (0.7071), 1 is 28, evenly in decibels.
double resonanceToQ(double resonance);

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
};
inline double biquadProcess(Biquad& f, double x) {
  double y = f.b0 * x + f.z1;
  f.z1 = f.b1 * x - f.a1 * y + f.z2;
  f.z2 = f.b2 * x - f.a2 * y;
  return y;
}
Biquad biquadHighPass(double cutoffHz, double q, double sampleRate);

// One-pole low-pass (smoothing, damping in feedback loops).
struct OnePole {
  double a = 0.0, z = 0.0;
};
void onePoleSet(OnePole& f, double cutoffHz, double sampleRate);
inline double onePoleLow(OnePole& f, double x) {
  f.z += f.a * (x - f.z);
  return f.z;
}

}  // namespace synth
