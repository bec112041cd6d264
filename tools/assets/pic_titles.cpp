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

// The title scene draws intro1 on the left and intro2 overlapping its right half, adds copies of
// intro1 that are larger, shifted up and tilting (at alpha 0.2 and 0.1), and repeats three
// horizontal bands of intro2 elsewhere: its top third slides across the middle of the screen, its
// middle band is drawn again a little lower, its bottom quarter goes to the lower left. What each
// picture holds follows from that:
//  - Lettering only in intro1's top seventh: the enlarged copies put that part above the frame,
//    so the lettering has no ghosts (a row v of intro1 shows again at row 1.3 v - 0.4 in the
//    first copy, off the frame for v below about 0.15 even when the tilt leans it away). The name
//    is set in spaced capitals with the subtitle in italics beneath it, between two hairlines.
//  - intro1's lower part holds the emblem, whose copies grow out of it as faint rings.
//  - intro2's bands hold light that may repeat: a comet streak (sliding, it sweeps under the
//    name), the bead wave, and a horizon of light with stars that fills the bottom of the frame.

namespace {

const Vec3 kGoldTop{1.0, 0.93, 0.74}, kGoldBottom{0.95, 0.55, 0.2};

// Lays `layer` onto `c` additively, moved by (dx, dy) pixels.
void addAt(Canvas& c, const Canvas& layer, int dx, int dy) {
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x) {
      const int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= c.width || ty >= c.height) continue;
      c.at(tx, ty) = c.at(tx, ty) + layer.at(x, y);
    }
}

// A hairline from x0 to x1 at row y, fading out towards its far end (`fadeRight`: towards x1).
void hairline(Canvas& c, double x0, double x1, double y, Vec3 colour, bool fadeRight) {
  for (int py = static_cast<int>(y) - 2; py <= static_cast<int>(y) + 2; ++py)
    for (int px = static_cast<int>(x0); px <= static_cast<int>(x1); ++px) {
      if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
      const double along = (px - x0) / (x1 - x0);
      const double fade = fadeRight ? 1.0 - along : along;
      const double across = std::exp(-std::pow((py + 0.5 - y) / 0.7, 2));
      c.at(px, py) = c.at(px, py) + colour * (across * smoothstep(0.0, 0.6, fade));
    }
}

}  // namespace

bool renderIntro1(const PictureContext& ctx, Canvas& c, std::string& error) {
  const double n = c.width;
  const auto* title = ctx.lines("title", error);
  const auto* subtitle = ctx.lines("subtitle", error);
  if (!title || !subtitle) return false;
  // The lettering's centre: right of the picture's middle, so that it stands over the middle of
  // both pictures together.
  const double cx = n * 0.6;
  TextStyle name;
  name.font = kSerif;
  name.size = n * 0.12;  // caps 0.08 of the side high, clear of the top edge with their glow
  name.tracking = name.size * 0.16;
  while (measureText(name, (*title)[0]) > n * 0.74) {
    name.size *= 0.97;
    name.tracking = name.size * 0.16;
  }
  const double baseline = n * 0.092;
  Canvas letters = makeCanvas(c.width, c.height);
  if (!drawTextCentred(letters, name, (*title)[0], cx, baseline, v3(1), error)) return false;
  const double capTop = baseline - name.size * 0.66;
  Canvas lit = metalLettering(letters, capTop, baseline, kGoldTop, kGoldBottom, 0.35, n / 60.0);
  addAt(c, lit, 0, 0);

  TextStyle sub;
  sub.font = kSerifItalic;
  sub.size = n * 0.05;
  sub.tracking = sub.size * 0.04;
  const double subBase = baseline + n * 0.044;
  Canvas subLetters = makeCanvas(c.width, c.height);
  if (!drawTextCentred(subLetters, sub, (*subtitle)[0], cx, subBase, v3(1), error)) return false;
  addAt(c, metalLettering(subLetters, subBase - sub.size * 0.5, subBase, {0.8, 0.88, 1.0}, {0.55, 0.7, 1.0}, 0.2,
                          n / 120.0),
        0, 0);
  const double half = measureText(sub, (*subtitle)[0]) * 0.5, gap = n * 0.025;
  const double rule = std::min(n * 0.12, n * 0.985 - (cx + half + gap));
  const double ruleY = subBase - sub.size * 0.22;
  hairline(c, cx - half - gap - rule, cx - half - gap, ruleY, {0.7, 0.6, 0.4}, false);
  hairline(c, cx + half + gap, cx + half + gap + rule, ruleY, {0.7, 0.6, 0.4}, true);

  // The emblem, lower left, small.
  Canvas emblem = makeCanvas(c.width / 2, c.height / 2);
  renderEmblem(emblem, 1.0, 25, 15, 6.4);
  addGlow(emblem, emblem.width / 30.0, 0.5);
  addAt(c, emblem, static_cast<int>(n * 0.1), static_cast<int>(n * 0.42));
  return true;
}

bool renderIntro2(const PictureContext&, Canvas& c, std::string&) {
  const double n = c.width;
  // Band 1 (rows 0..33 %): a comet streak, its head right of the middle, its tail thinning out to
  // the left.
  const double headX = n * 0.74, headY = n * 0.26;
  for (int y = 0; y < static_cast<int>(n * 0.32); ++y)
    for (int x = 0; x < c.width; ++x) {
      const double dx = (x + 0.5 - headX) / n, dy = (y + 0.5 - headY) / n;
      const double head = std::exp(-(dx * dx + dy * dy) / (2 * 0.012 * 0.012));
      const double halo = std::exp(-(dx * dx + dy * dy) / (2 * 0.04 * 0.04)) * 0.25;
      double tail = 0;
      if (dx < 0) {
        const double along = -dx / 0.66;  // 0 at the head, 1 at the tail's end
        const double width = 0.003 + 0.01 * along;
        tail = std::exp(-dy * dy / (2 * width * width)) * std::pow(std::max(0.0, 1.0 - along), 2.0) * 0.7;
      }
      const Vec3 hot{1.0, 0.97, 0.9}, warm{1.0, 0.68, 0.3};
      c.at(x, y) = hot * (head * 1.4) + mix(hot, warm, 0.5) * halo + warm * tail;
    }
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
  // Band 3 (rows 76..100 %): a horizon of light with stars above it; the bottom strip carries it
  // into the lower left of the frame.
  const double horizon = n * 0.9;
  for (int y = static_cast<int>(n * 0.78); y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const double u = (x + 0.5) / n;
      const double ends = smoothstep(0.0, 0.3, u) * smoothstep(0.0, 0.3, 1.0 - u);
      const double dy = (y + 0.5 - horizon) / n;
      const double line = std::exp(-dy * dy / (2 * 0.004 * 0.004)) * 0.8 + std::exp(-dy * dy / (2 * 0.025 * 0.025)) * 0.18;
      c.at(x, y) = c.at(x, y) + Vec3{0.45, 0.62, 1.0} * (line * ends);
    }
  for (int k = 0; k < 46; ++k) {
    const double sx = (0.04 + 0.92 * hashUnit(k, 1, 0, 71u)) * n;
    const double sy = (0.8 + 0.085 * hashUnit(k, 2, 0, 71u)) * n;
    const double b = 0.25 + 0.75 * std::pow(hashUnit(k, 3, 0, 71u), 3.0);
    const double r = n * (0.0025 + 0.003 * b);
    for (int y = static_cast<int>(sy - 6 * r); y <= static_cast<int>(sy + 6 * r); ++y)
      for (int x = static_cast<int>(sx - 6 * r); x <= static_cast<int>(sx + 6 * r); ++x) {
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
        const double d2 = ((x + 0.5 - sx) * (x + 0.5 - sx) + (y + 0.5 - sy) * (y + 0.5 - sy)) / (r * r);
        c.at(x, y) = c.at(x, y) + Vec3{0.85, 0.9, 1.0} * (b * std::exp(-d2 * 0.5));
      }
  }
  addGlow(c, n / 60.0, 0.3);
  return true;
}
