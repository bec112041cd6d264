// The title pictures: the loading screen, intro1 (a glowing emblem) and intro2 (three bands: the
// name, a graphic, a subtitle). All are added to a black screen, so black is "nothing".
#include <cmath>

#include "noise.h"
#include "pictures.h"
#include "studio.h"
#include "text_render.h"

namespace {

enum { kChrome = 1, kCore = 2, kBead = 3 };

// The emblem: a chrome ring around a glowing core, small beads orbiting on a tilted path.
double emblemDistance(const Vec3& p, int& m, const void*) {
  double d = sdTorus(rotX(p, 1.2), 1.0, 0.16);
  m = kChrome;
  const double ring2 = sdTorus(rotZ(rotX(p, 1.2), 0.0) - Vec3{0, 0, 0}, 1.35, 0.04);
  if (ring2 < d) { d = ring2; m = kChrome; }
  const double core = sdSphere(p, 0.45);
  if (core < d) { d = core; m = kCore; }
  // Beads on a tilted circle; the whole circle is skipped when the point is far from it.
  static const struct Beads {
    Vec3 at[9];
    Beads() {
      for (int k = 0; k < 9; ++k) at[k] = rotZ(Vec3{std::cos(k * 0.698) * 1.7, 0, std::sin(k * 0.698) * 1.7}, 0.45);
    }
  } beads;
  const Vec3 tilted = rotZ(p, -0.45);
  const double nearCircle = std::sqrt(std::pow(std::sqrt(tilted.x * tilted.x + tilted.z * tilted.z) - 1.7, 2) +
                                      tilted.y * tilted.y) - 0.1;
  if (nearCircle > d) return d;
  for (int k = 0; k < 9; ++k) {
    const double bead = sdSphere(p - beads.at[k], 0.06 + 0.02 * (k % 3));
    if (bead < d) { d = bead; m = kBead; }
  }
  return d;
}

Surface emblemSurface(int m, const Vec3& p, const Vec3& n, const void*) {
  if (m == kCore) {
    Surface s = glazeSurface({0.2, 0.3, 0.6}, 0.3, 100);
    const double f = fbm(p * 5.0, 4, 31u);
    s.emission = mix(Vec3{0.2, 0.6, 1.6}, Vec3{1.4, 1.6, 2.2}, f) * (0.6 + 0.6 * std::fabs(n.z));
    return s;
  }
  if (m == kBead) {
    Surface s = glazeSurface({0.6, 0.8, 1.0}, 0.3, 100);
    s.emission = {0.5, 0.8, 1.3};
    return s;
  }
  return metalSurface({0.85, 0.88, 0.95}, 120);
}

void renderEmblem(Canvas& c, double aspect, double yaw, double pitch, double dist) {
  SdfScene s;
  s.distance = emblemDistance;
  s.surface = emblemSurface;
  s.boundCentre = {};
  s.boundRadius = 2.0;
  s.aspect = aspect;
  studioLights(s, {1.6, 1.5, 1.4}, {0.3, 0.45, 0.9}, {0.6, 0.7, 1.2});
  s.lights[0].direction = normalize(Vec3{-0.4, 0.8, 0.6});
  orbitCamera(s, {0, 0, 0}, yaw, pitch, dist, 40);
  renderSdf(s, c);
  for (size_t i = 0; i < c.rgb.size(); ++i) c.rgb[i] = c.rgb[i] * c.cover[i];  // over black
}

// The graphic band of intro2: glowing glass beads riding a chrome wire bent into a sine wave,
// warm at the left and cool at the right, wide enough to fill the band as it slides.
enum { kWire = 10, kWaveBead = 11 };

double waveY(double x) { return 0.38 * std::sin(x * 1.35 + 0.4); }

double waveDistance(const Vec3& p, int& m, const void*) {
  // The wire: capsules along the curve, only the few segments near p.
  double d = 1e9;
  const double step = 0.15;
  const int k0 = static_cast<int>(std::floor((p.x + 3.6) / step));
  for (int k = k0 - 2; k <= k0 + 2; ++k) {
    const double xa = -3.6 + k * step, xb = xa + step;
    if (xa < -3.6 || xb > 3.6 + 1e-9) continue;
    d = std::min(d, sdCapsule(p, Vec3{xa, waveY(xa), 0}, Vec3{xb, waveY(xb), 0}, 0.035));
  }
  m = kWire;
  for (int k = 0; k < 11; ++k) {
    const double x = -3.0 + k * 0.6;
    const double r = 0.13 + 0.07 * std::fabs(std::sin(k * 1.7));
    const double bead = sdSphere(p - Vec3{x, waveY(x), 0}, r);
    if (bead < d) { d = bead; m = kWaveBead; }
  }
  return d;
}

Surface waveSurface(int m, const Vec3& p, const Vec3& n, const void*) {
  if (m == kWire) return metalSurface({0.9, 0.92, 0.98}, 100);
  const double t = clamp01((p.x + 3.2) / 6.4);
  const Vec3 tint = mix(Vec3{1.5, 0.45, 0.1}, Vec3{0.15, 0.5, 1.7}, t);
  Surface s = glazeSurface(tint * 0.3, 0.35, 150);
  // Brighter where the bead faces the viewer: a glowing core inside glass.
  s.emission = tint * (0.25 + 0.75 * std::pow(std::fabs(n.z), 3.0));
  return s;
}

void renderWave(Canvas& c) {
  SdfScene s;
  s.distance = waveDistance;
  s.surface = waveSurface;
  s.boundCentre = {};
  s.boundRadius = 3.8;
  s.aspect = static_cast<double>(c.width) / c.height;
  studioLights(s, {1.4, 1.35, 1.3}, {0.3, 0.45, 0.9}, {0.6, 0.7, 1.2});
  s.lights[0].direction = normalize(Vec3{-0.3, 0.8, 0.7});
  orbitCamera(s, {0, 0, 0}, 0, 8, 6.4, 20);
  renderSdf(s, c);
  for (size_t i = 0; i < c.rgb.size(); ++i) c.rgb[i] = c.rgb[i] * c.cover[i];  // over black
}

// Adds a soft glow of the picture onto itself.
void addGlow(Canvas& c, double sigma, double strength) {
  Canvas g = c;
  blurCanvas(g, sigma);
  for (size_t i = 0; i < c.rgb.size(); ++i) c.rgb[i] = c.rgb[i] + g.rgb[i] * strength;
}

// Text with a colour gradient from top to bottom of the letters, over whatever is there.
bool gradientText(Canvas& c, const TextStyle& style, const std::string& text, double cx, double baseline,
                  Vec3 top, Vec3 bottom, std::string& error) {
  Canvas t = makeCanvas(c.width, c.height);
  if (!drawTextCentred(t, style, text, cx, baseline, v3(1), error)) return false;
  const double y0 = baseline - style.size * 0.75, y1 = baseline;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const double a = t.coverAt(x, y);
      if (a <= 0) continue;
      const Vec3 col = mix(top, bottom, clamp01((y - y0) / (y1 - y0)));
      c.at(x, y) = mix(c.at(x, y), col, a);
      c.coverAt(x, y) = std::max(c.coverAt(x, y), a);
    }
  return true;
}

}  // namespace

bool renderLoading(const PictureContext& ctx, Canvas& c, std::string& error) {
  const double n = c.width;
  // Night-blue background with a soft light from the top centre and faint fine noise.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const double u = x / n - 0.5, v = y / n;
      const double light = std::exp(-(u * u * 3.0 + (v - 0.35) * (v - 0.35) * 5.0));
      c.at(x, y) = Vec3{0.02, 0.03, 0.07} + Vec3{0.05, 0.09, 0.2} * light;
    }
  // A small emblem above the title.
  Canvas emblem = makeCanvas(c.width / 2, c.height / 2);
  renderEmblem(emblem, 1.0, 15, 20, 6.0);
  for (int y = 0; y < emblem.height; ++y)
    for (int x = 0; x < emblem.width; ++x) {
      const int tx = x + c.width / 4, ty = y + static_cast<int>(n * 0.06);
      c.at(tx, ty) = c.at(tx, ty) + emblem.at(x, y);
    }
  const auto* title = ctx.lines("title", error);
  const auto* loading = ctx.lines("loading", error);
  if (!title || !loading) return false;
  TextStyle big;
  big.size = n * 0.14;
  big.tracking = n * 0.012;
  if (!gradientText(c, big, (*title)[0], n * 0.5, n * 0.7, {0.85, 0.95, 1.0}, {0.3, 0.55, 1.0}, error)) return false;
  TextStyle small;
  small.font = "DejaVuSans.ttf";
  small.size = n * 0.045;
  small.tracking = n * 0.01;
  if (!drawTextCentred(c, small, (*loading)[0], n * 0.5, n * 0.83, {0.6, 0.7, 0.85}, error)) return false;
  // The progress track: the bar is drawn over rows 90 % to 95 % of the height, from the left edge
  // to the full width. A dark inside and a thin frame just outside those rows.
  const double top = n * 0.9, bottom = n * 0.95, frame = n * 0.006;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const double yc = y + 0.5;
      if (yc >= top - frame * 2 && yc < bottom + frame * 2) {
        const bool onFrame = yc < top - frame || yc >= bottom + frame;
        c.at(x, y) = onFrame ? Vec3{0.3, 0.42, 0.65} : Vec3{0.01, 0.012, 0.02};
      }
    }
  return true;
}

// A dim echo of a picture: smeared sideways (a running mean over `radius` pixels) with a faint
// trace of the sharp picture kept, so that the title scene's strips, which slide copies of
// intro2 across the screen, read as light trails of the title rather than as second copies.
static void streakEcho(Canvas& c, int radius, double sharp, double smear) {
  std::vector<Vec3> row(static_cast<size_t>(c.width));
  for (int y = 0; y < c.height; ++y) {
    Vec3 sum{};
    for (int x = -radius; x < c.width + radius; ++x) {
      if (x + radius < c.width) sum += c.at(x + radius, y);
      if (x - radius - 1 >= 0) sum = sum - c.at(x - radius - 1, y);
      if (x >= 0 && x < c.width) row[static_cast<size_t>(x)] = sum / (2.0 * radius + 1);
    }
    for (int x = 0; x < c.width; ++x) c.at(x, y) = c.at(x, y) * sharp + row[static_cast<size_t>(x)] * smear;
  }
}

bool renderIntro1(const PictureContext& ctx, Canvas& c, std::string& error) {
  // The emblem, a little smaller and raised, and the name under it: the title itself.
  const double n = c.width;
  Canvas emblem = makeCanvas(c.width, c.height);
  renderEmblem(emblem, 1.0, 25, 15, 6.4);
  const int lift = static_cast<int>(n * 0.1);
  for (int y = 0; y + lift < c.height; ++y)
    for (int x = 0; x < c.width; ++x) c.at(x, y) = emblem.at(x, y + lift);
  const auto* title = ctx.lines("title", error);
  if (!title) return false;
  TextStyle big;
  big.size = n * 0.15;
  big.tracking = n * 0.008;
  while (measureText(big, (*title)[0]) > n * 0.92) big.size *= 0.95;
  if (!gradientText(c, big, (*title)[0], n * 0.5, n * 0.93, {1.0, 0.95, 0.8}, {1.0, 0.55, 0.2}, error)) return false;
  addGlow(c, c.width / 40.0, 0.6);
  return true;
}

bool renderIntro2(const PictureContext& ctx, Canvas& c, std::string& error) {
  const double n = c.width;
  const auto* title = ctx.lines("title", error);
  const auto* subtitle = ctx.lines("subtitle", error);
  if (!title || !subtitle) return false;
  // Band 1 (rows 0..33 %): a dim light trail of the name.
  TextStyle big;
  big.size = n * 0.16;
  big.tracking = n * 0.008;
  while (measureText(big, (*title)[0]) > n * 0.9) big.size *= 0.95;
  Canvas name = makeCanvas(c.width, c.height);
  if (!gradientText(name, big, (*title)[0], n * 0.5, n * 0.235, {1.0, 0.95, 0.8}, {1.0, 0.55, 0.2}, error))
    return false;
  streakEcho(name, static_cast<int>(n / 14), 0.12, 0.55);
  // Band 2 (rows 33..76 %): glowing beads on a wire wave, ray-marched into the band, fading out
  // towards both ends so that the chain has no hard edge where the strip ends.
  const int bandTop = static_cast<int>(n * 0.36), bandHeight = static_cast<int>(n * 0.38);
  Canvas band = makeCanvas(c.width, bandHeight);
  renderWave(band);
  for (int y = 0; y < bandHeight; ++y)
    for (int x = 0; x < c.width; ++x) {
      const double u = (x + 0.5) / c.width;
      const double fade = smoothstep(0.0, 0.22, u) * smoothstep(0.0, 0.22, 1.0 - u);
      c.at(x, y + bandTop) = c.at(x, y + bandTop) + band.at(x, y) * fade;
    }
  // Band 3 (rows 76..100 %): a dim light trail of the subtitle.
  TextStyle small;
  small.font = "DejaVuSans.ttf";
  small.size = n * 0.06;
  small.tracking = n * 0.004;
  while (measureText(small, (*subtitle)[0]) > n * 0.9) small.size *= 0.95;
  Canvas sub = makeCanvas(c.width, c.height);
  if (!drawTextCentred(sub, small, (*subtitle)[0], n * 0.5, n * 0.9, {0.75, 0.85, 1.0}, error)) return false;
  streakEcho(sub, static_cast<int>(n / 20), 0.2, 0.6);
  for (size_t i = 0; i < c.rgb.size(); ++i) c.rgb[i] = c.rgb[i] + name.rgb[i] + sub.rgb[i];
  addGlow(c, n / 60.0, 0.4);
  return true;
}
