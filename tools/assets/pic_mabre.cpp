// The mabre family: a lighthouse lens of glass prism rings in brass around a glowing lamp.
// mabre1 hangs it on a chain from a rod (drawn upright here and turned 180 degrees at the end,
// because the scene shows it turned); mabre2 is the lens alone in white porcelain.
#include <cmath>

#include "noise.h"
#include "pictures.h"
#include "studio.h"

namespace {

enum { kBrass = 1, kGlass = 2, kLamp = 3, kPorcelain = 4, kPorcelainGlow = 5 };

struct MabreParams {
  int variant = 0;
};

// A lighthouse lens: a beehive of glass prism rings around a glowing lamp, between a brass
// dome and a brass base ring, held by brass bars. Centred at the origin, about 0.62 high and 0.56
// wide each way.
double lighthouseLens(const Vec3& q, int& m, bool porcelain) {
  double d = sdSphere(q, 0.17);
  m = porcelain ? kPorcelainGlow : kLamp;
  const double r = std::sqrt(q.x * q.x + q.z * q.z);
  // Prism rings: the beehive's outline is an ellipse 0.52 wide and 0.5 high.
  // The rings lie inside a cylinder 0.6 wide and 0.5 high: farther out, its distance will do.
  const double bound = std::max(std::fabs(q.y) - 0.5, r - 0.6);
  if (bound < 0.05) {
    for (int k = -5; k <= 5; ++k) {
      const double y = k * 0.085;
      const double major = 0.52 * std::sqrt(std::max(0.0, 1.0 - (y / 0.5) * (y / 0.5)));
      const double ring = sdTorus(q - Vec3{0, y, 0}, major, k == 0 ? 0.055 : 0.036);
      if (ring < d) { d = ring; m = porcelain ? kPorcelain : kGlass; }
    }
  } else {
    d = std::min(d, bound);
  }
  const double dome = sdEllipsoid(q - Vec3{0, 0.5, 0}, Vec3{0.3, 0.16, 0.3});
  if (dome < d) { d = dome; m = porcelain ? kPorcelain : kBrass; }
  const double finial = sdSphere(q - Vec3{0, 0.7, 0}, 0.05);
  if (finial < d) { d = finial; m = porcelain ? kPorcelain : kBrass; }
  const double base = sdTorus(q - Vec3{0, -0.5, 0}, 0.27, 0.045);
  if (base < d) { d = base; m = porcelain ? kPorcelain : kBrass; }
  for (int k = 0; k < 4; ++k) {
    const double a = 0.4 + k * 1.5707963267948966;
    const Vec3 top{0.24 * std::cos(a), 0.48, 0.24 * std::sin(a)};
    const Vec3 mid{0.57 * std::cos(a), 0, 0.57 * std::sin(a)};
    const Vec3 low{0.27 * std::cos(a), -0.5, 0.27 * std::sin(a)};
    const double bar = std::min(sdCapsule(q, top, mid, 0.016), sdCapsule(q, mid, low, 0.016));
    if (bar < d) { d = bar; m = porcelain ? kPorcelain : kBrass; }
  }
  return d;
}

// mabre1: the lens hanging on a chain from a brass rod (drawn upright here; the scene shows the
// picture turned by 180 degrees, so it is turned at the end).
double hangingLens(const Vec3& p, int& m) {
  double d = sdCapsule(p, Vec3{-1.1, 1.45, 0}, Vec3{1.1, 1.45, 0}, 0.05);
  m = kBrass;
  for (int k = 0; k < 5; ++k) {
    // Chain links, each turned a quarter about the chain against the one before.
    const Vec3 q = rotX(p - Vec3{0, 1.33 - k * 0.1, 0}, 1.5707963267948966);
    const double l = sdTorus(k % 2 ? rotZ(q, 1.5707963267948966) : q, 0.045, 0.013);
    if (l < d) { d = l; m = kBrass; }
  }
  int lm = 0;
  const double lens = lighthouseLens((p - Vec3{0, 0.12, 0}) * (1.0 / 1.45), lm, false) * 1.45;
  if (lens < d) { d = lens; m = lm; }
  return d;
}

double mabreDistance(const Vec3& p, int& m, const void* params) {
  if (static_cast<const MabreParams*>(params)->variant == 0) return hangingLens(p, m);
  int lm = 0;
  const double d = lighthouseLens(p * (1.0 / 2.2), lm, true) * 2.2;
  m = lm;
  return d;
}

Surface mabreSurface(int m, const Vec3& p, const Vec3&, const void*) {
  switch (m) {
    case kBrass: return metalSurface({0.95, 0.66, 0.28}, 90);
    case kGlass: {
      // Prism glass: a pale green-blue glaze that carries the lamp's light, strongest on the
      // rings level with the lamp.
      Surface s = glazeSurface({0.2, 0.3, 0.3}, 0.5, 160);
      s.specular = 0.9;
      const double level = std::exp(-p.y * p.y * 10.0);
      s.emission = Vec3{0.9, 0.68, 0.32} * (0.12 + 0.88 * level);
      return s;
    }
    case kLamp: { Surface s = glazeSurface({1, 0.9, 0.7}, 0.1, 40); s.emission = {2.6, 2.0, 1.1}; return s; }
    case kPorcelainGlow: { Surface s = glazeSurface({0.8, 0.9, 1.0}, 0.2, 80); s.emission = {0.6, 0.8, 1.1}; return s; }
    default: return glazeSurface({0.9, 0.93, 1.0}, 0.12, 70);
  }
}

}  // namespace

bool renderMabre1(const PictureContext&, Canvas& c, std::string&) {
  MabreParams mp;
  mp.variant = 0;
  SdfScene s;
  s.distance = mabreDistance;
  s.surface = mabreSurface;
  s.params = &mp;
  s.boundCentre = {0, 0.35, 0};
  s.boundRadius = 1.75;
  s.stepScale = 0.85;
  studioLights(s);
  orbitCamera(s, {0, 0.3, 0}, 20, 6, 5.0, 40);
  renderSdf(s, c);
  bleedColour(c, 4);
  rotate180(c);
  return true;
}

bool renderMabre2(const PictureContext&, Canvas& c, std::string&) {
  MabreParams mp;
  mp.variant = 1;
  SdfScene s;
  s.distance = mabreDistance;
  s.surface = mabreSurface;
  s.params = &mp;
  s.boundCentre = {0, 0.1, 0};
  s.boundRadius = 1.75;
  s.stepScale = 0.9;
  studioLights(s);
  orbitCamera(s, {0, 0.1, 0}, -15, 14, 5.8, 40);
  renderSdf(s, c);
  composeOwnAlpha(c, 0.8, {0.4, 1.0, 0.82});  // the wave grid's jade
  return true;
}
