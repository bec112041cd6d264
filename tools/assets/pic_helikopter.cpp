// The helicopter: a small utility helicopter built from rounded primitives, seen from the front
// left and a little above. helikopter is painted red with a white band (mask picture);
// helikopter2 is the same machine in white porcelain (own alpha).
#include <cmath>

#include "pictures.h"
#include "studio.h"

namespace {

enum { kPaint = 1, kStripe = 2, kGlass = 3, kMetal = 4, kDark = 5, kPorcelain = 6, kPorcelainGlass = 7 };

struct HeliParams {
  bool porcelain = false;
};

double heliDistance(const Vec3& p, int& m, const void* params) {
  const bool porcelain = static_cast<const HeliParams*>(params)->porcelain;
  // Body: a long ellipsoid blended into a tapering boom.
  const double body = sdEllipsoid(p - Vec3{0.15, 0, 0}, Vec3{0.95, 0.5, 0.45});
  const double boom = sdCapsule(p, Vec3{0.6, 0.1, 0}, Vec3{2.0, 0.3, 0}, 0.09 - 0.0 * p.x);
  double d = smoothUnion(body, boom, 0.18);
  m = (p.y > -0.06 && p.y < 0.06 && p.x < 0.9) ? kStripe : kPaint;
  // Cockpit canopy: the front of the body, glazed.
  const double canopy = sdEllipsoid(p - Vec3{-0.35, 0.12, 0}, Vec3{0.55, 0.4, 0.42});
  if (canopy < d + 0.01 && p.x < -0.05 && p.y > -0.05) { d = std::min(d, canopy); m = kGlass; }
  // Tail fin and tail rotor.
  const double fin = sdBox(rotZ(p - Vec3{2.05, 0.5, 0}, -0.35), Vec3{0.12, 0.28, 0.025}, 0.02);
  if (fin < d) { d = fin; m = kPaint; }
  const double stab = sdBox(p - Vec3{1.75, 0.28, 0}, Vec3{0.1, 0.02, 0.28}, 0.015);
  if (stab < d) { d = stab; m = kPaint; }
  const Vec3 tr = p - Vec3{2.08, 0.5, 0.07};
  const double tailRotor = std::min(sdBox(rotZ(tr, 0.5), Vec3{0.3, 0.025, 0.008}, 0.004),
                                    sdBox(rotZ(tr, 0.5 + 1.5708), Vec3{0.3, 0.025, 0.008}, 0.004));
  if (tailRotor < d) { d = tailRotor; m = kDark; }
  // Mast, hub and main rotor (two long blades, slightly drooping).
  const double mast = sdCylinder(p - Vec3{0.2, 0.58, 0}, 0.1, 0.06, 0.01);
  if (mast < d) { d = mast; m = kMetal; }
  const Vec3 hub = p - Vec3{0.2, 0.7, 0};
  const double hubD = sdEllipsoid(hub, Vec3{0.12, 0.06, 0.12});
  if (hubD < d) { d = hubD; m = kMetal; }
  for (int k = 0; k < 2; ++k) {
    Vec3 q = rotY(hub, 0.55 + k * 3.14159265358979323846);
    q.y += 0.02 * (q.x * q.x);  // blade droop
    const double blade = sdBox(q - Vec3{0.95, 0, 0}, Vec3{0.9, 0.012, 0.065}, 0.008);
    if (blade < d) { d = blade; m = kDark; }
  }
  // Landing skids with two struts each.
  for (int s = -1; s <= 1; s += 2) {
    const double skid = sdCapsule(p, Vec3{-0.75, -0.62, 0.38 * s}, Vec3{0.75, -0.62, 0.38 * s}, 0.035);
    const double tip = sdCapsule(p, Vec3{-0.75, -0.62, 0.38 * s}, Vec3{-0.88, -0.52, 0.38 * s}, 0.035);
    const double strut1 = sdCapsule(p, Vec3{-0.35, -0.62, 0.38 * s}, Vec3{-0.3, -0.3, 0.25 * s}, 0.03);
    const double strut2 = sdCapsule(p, Vec3{0.45, -0.62, 0.38 * s}, Vec3{0.4, -0.3, 0.25 * s}, 0.03);
    const double gear = std::min(std::min(skid, tip), std::min(strut1, strut2));
    if (gear < d) { d = gear; m = kMetal; }
  }
  if (porcelain) m = m == kGlass ? kPorcelainGlass : kPorcelain;
  return d;
}

Surface heliSurface(int m, const Vec3&, const Vec3&, const void*) {
  switch (m) {
    case kPaint: { Surface s = glazeSurface({0.75, 0.06, 0.04}, 0.15, 80); s.specular = 0.9; return s; }
    case kStripe: return glazeSurface({0.92, 0.92, 0.9}, 0.15, 80);
    case kGlass: { Surface s = metalSurface({0.15, 0.25, 0.4}, 150); s.metal = 0.3; s.reflect = 0.5; return s; }
    case kMetal: return metalSurface({0.7, 0.72, 0.75}, 60);
    case kDark: return glazeSurface({0.08, 0.08, 0.09}, 0.2, 60);
    case kPorcelainGlass: { Surface s = glazeSurface({0.6, 0.75, 1.0}, 0.4, 150); return s; }
    default: return glazeSurface({0.9, 0.93, 1.0}, 0.12, 70);
  }
}

void renderHeli(Canvas& c, bool porcelain, double yaw, double pitch) {
  HeliParams hp;
  hp.porcelain = porcelain;
  SdfScene s;
  s.distance = heliDistance;
  s.surface = heliSurface;
  s.params = &hp;
  s.boundCentre = {0.5, 0.0, 0};
  s.boundRadius = 2.4;
  s.stepScale = 0.8;
  studioLights(s);
  orbitCamera(s, {0.55, 0.05, 0}, yaw, pitch, 6.8, 38);
  renderSdf(s, c);
}

}  // namespace

bool renderHelikopter(const PictureContext&, Canvas& c, std::string&) {
  renderHeli(c, false, -35, 14);
  bleedColour(c, 4);
  return true;
}

bool renderHelikopter2(const PictureContext&, Canvas& c, std::string&) {
  renderHeli(c, true, -60, 8);
  composeOwnAlpha(c, 0.8);
  return true;
}
