// The orvin family: clockwork in polished jade with brass axles, gears meshing at angles. The
// own-alpha member is the same clockwork in white porcelain.
#include <cmath>

#include "noise.h"
#include "pictures.h"
#include "studio.h"

namespace {

enum { kJade = 1, kBrass = 2, kPorcelain = 3 };

struct OrvinParams {
  bool porcelain = false;
};

// A gear lying in the xz plane: a toothed rim, a thin web with round holes, a hub.
double gear(Vec3 p, double radius, int teeth, double thickness) {
  const double r = std::sqrt(p.x * p.x + p.z * p.z);
  // Far from the gear a plain cylinder bound will do and spares the trigonometry.
  const double bound = std::max(r - radius * 1.13, std::fabs(p.y) - thickness);
  if (bound > 0.05) return bound;
  const double a = std::atan2(p.z, p.x);
  const double tooth = std::clamp(std::cos(a * teeth) * 2.5, -1.0, 1.0) * 0.5 + 0.5;
  const double outer = r - (radius + tooth * radius * 0.12);
  double d = std::max(outer * 0.6, std::fabs(p.y) - thickness);
  // Web: thinner between the hub and the rim, with holes.
  const double webCut = std::max(std::max(r - radius * 0.8, radius * 0.3 - r), thickness * 0.45 - std::fabs(p.y));
  d = std::max(d, -webCut);
  const double sector = std::remainder(a, 2 * 3.14159265358979323846 / 5);
  const Vec3 hp{std::cos(sector) * r - radius * 0.55, p.y, std::sin(sector) * r};
  const double hole = std::sqrt(hp.x * hp.x + hp.z * hp.z) - radius * 0.16;
  d = std::max(d, -hole);
  return d;
}

double orvinDistance(const Vec3& p, int& m, const void* params) {
  const bool porcelain = static_cast<const OrvinParams*>(params)->porcelain;
  const int jade = porcelain ? kPorcelain : kJade, brass = porcelain ? kPorcelain : kBrass;
  // Three gears on axles at different angles.
  const Vec3 c1{-0.35, 0.25, 0}, c2{0.72, -0.2, 0.1}, c3{0.15, -0.95, 0.3};
  Vec3 q1 = rotX(p - c1, 1.45);
  Vec3 q2 = rotX(rotZ(p - c2, 0.1), 1.45);
  Vec3 q3 = rotX(rotZ(p - c3, -0.5), 0.9);
  double d = gear(q1, 0.78, 18, 0.09);
  m = jade;
  const double g2 = gear(rotY(q2, 0.17), 0.42, 10, 0.08);
  if (g2 < d) { d = g2; m = jade; }
  const double g3 = gear(q3, 0.35, 8, 0.07);
  if (g3 < d) { d = g3; m = jade; }
  const double axle1 = sdCylinder(q1, 0.32, 0.07, 0.02);
  const double axle2 = sdCylinder(q2, 0.28, 0.06, 0.02);
  const double axle3 = sdCylinder(q3, 0.25, 0.05, 0.02);
  const double axles = std::min(axle1, std::min(axle2, axle3));
  if (axles < d) { d = axles; m = brass; }
  // A brass frame arc holding the large gear.
  const double arc = sdTorus(rotX(p - c1, 0.0) - Vec3{0, 0, -0.2}, 1.05, 0.03);
  const double arcCut = std::max(arc, -(p.y - c1.y + 0.1));
  if (arcCut < d) { d = arcCut; m = brass; }
  return d;
}

Surface orvinSurface(int m, const Vec3& p, const Vec3&, const void*) {
  switch (m) {
    case kJade: {
      const double vein = fbm(p * 3.0 + Vec3{fbm(p * 2.0, 3, 9u) * 2.0, 0, 0}, 4, 3u);
      Surface s = glazeSurface(mix(Vec3{0.05, 0.42, 0.26}, Vec3{0.35, 0.85, 0.6}, smoothstep(0.35, 0.75, vein)), 0.2, 120);
      s.specular = 0.8;
      return s;
    }
    case kBrass: return metalSurface({0.9, 0.72, 0.36}, 80);
    default: return glazeSurface({0.9, 0.94, 1.0}, 0.12, 70);
  }
}

bool renderOrvin(Canvas& c, bool porcelain, double yaw, double pitch) {
  OrvinParams op;
  op.porcelain = porcelain;
  SdfScene s;
  s.distance = orvinDistance;
  s.surface = orvinSurface;
  s.params = &op;
  s.boundCentre = {0.1, -0.2, 0.1};
  s.boundRadius = 1.9;
  s.stepScale = 0.6;
  studioLights(s);
  orbitCamera(s, {0.15, -0.2, 0.1}, yaw, pitch, 5.4, 38);
  renderSdf(s, c);
  if (porcelain) composeOwnAlpha(c, 0.8, {0.4, 1.0, 0.82});  // the wave grid's jade
  else bleedColour(c, 4);
  return true;
}

}  // namespace

bool renderOrvin1(const PictureContext&, Canvas& c, std::string&) { return renderOrvin(c, false, -20, 15); }
bool renderOrvin2(const PictureContext&, Canvas& c, std::string&) { return renderOrvin(c, true, 25, 10); }
