/*
 * Computes filter coefficients for the per-sample functions in the header; the two setters leave
 * the running state alone, so a sounding filter can be retuned.
 */
#include "filter.h"

#include <cmath>

#include "dsp.h"

namespace synth {

void svfSet(Svf& f, double cutoffHz, double q, double sampleRate) {
  double fc = cutoffHz;
  // The negated test also catches NaN, which becomes 10 Hz here and 0.5 for q below.
  if (!(fc >= 10.0)) fc = 10.0;
  if (fc > 0.45 * sampleRate) fc = 0.45 * sampleRate;
  if (!(q >= 0.5)) q = 0.5;
  if (q > 40.0) q = 40.0;
  double g = std::tan(kPi * fc / sampleRate);
  f.k = 1.0 / q;
  f.a1 = 1.0 / (1.0 + g * (g + f.k));
  f.a2 = g * f.a1;
  f.a3 = g * f.a2;
}

double resonanceToQ(double resonance) {
  double r = resonance < 0.0 ? 0.0 : (resonance > 1.0 ? 1.0 : resonance);
  // Equal steps multiply q equally: 0 gives 0.7071, 0.5 about 4.45, 1 gives 28.
  return 0.70710678 * std::pow(39.6, r);
}

Biquad biquadHighPass(double cutoffHz, double q, double sampleRate) {
  double w = 2.0 * kPi * cutoffHz / sampleRate;
  double alpha = std::sin(w) / (2.0 * q);
  double c = std::cos(w);
  double a0 = 1.0 + alpha;
  Biquad f;
  f.b0 = (1.0 + c) / 2.0 / a0;
  f.b1 = -(1.0 + c) / a0;
  f.b2 = f.b0;
  f.a1 = -2.0 * c / a0;
  f.a2 = (1.0 - alpha) / a0;
  return f;
}

void onePoleSet(OnePole& f, double cutoffHz, double sampleRate) {
  double fc = cutoffHz < 1.0 ? 1.0 : (cutoffHz > 0.45 * sampleRate ? 0.45 * sampleRate : cutoffHz);
  f.a = 1.0 - std::exp(-2.0 * kPi * fc / sampleRate);
}

}  // namespace synth
