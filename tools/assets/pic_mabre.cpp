// The mabre family: veined marble, polished. mabre1 is a pendant hanging from a rod (drawn
// upright here and turned 180 degrees at the end, because the scene shows it turned); mabre2 is
// three interlinked marble rings in white.
#include <cmath>

#include "noise.h"
#include "pictures.h"
#include "studio.h"

namespace {

enum { kMarble = 1, kSilver = 2, kPorcelain = 3 };

struct MabreParams {
  int variant = 0;
};

double pendant(const Vec3& p, int& m) {
  // Rod across the top, a chain of beads, and an egg-shaped marble drop with a silver collar.
  double d = sdCapsule(p, Vec3{-1.1, 1.45, 0}, Vec3{1.1, 1.45, 0}, 0.06);
  m = kSilver;
  for (int k = 0; k < 6; ++k) {
    const double bead = sdSphere(p - Vec3{0, 1.3 - k * 0.17, 0}, 0.065 + 0.01 * (k % 2));
    if (bead < d) { d = bead; m = k % 2 ? kMarble : kSilver; }
  }
  const Vec3 q = p - Vec3{0, -0.15, 0};
  const double egg = sdEllipsoid(q, Vec3{0.55, 0.75, 0.55});
  const double drop = smoothUnion(egg, sdCapsule(q, Vec3{0, 0.5, 0}, Vec3{0, 0.95, 0}, 0.08), 0.2);
  if (drop < d) { d = drop; m = kMarble; }
  const double collar = sdTorus(q - Vec3{0, 0.72, 0}, 0.13, 0.04);
  if (collar < d) { d = collar; m = kSilver; }
  // Two smaller drops on threads at the sides.
  for (int s = -1; s <= 1; s += 2) {
    const double thread = sdCapsule(p, Vec3{0.85 * s, 1.45, 0}, Vec3{0.85 * s, 0.55, 0}, 0.015);
    if (thread < d) { d = thread; m = kSilver; }
    const double small = sdEllipsoid(p - Vec3{0.85 * s, 0.3, 0}, Vec3{0.2, 0.28, 0.2});
    if (small < d) { d = small; m = kMarble; }
  }
  return d;
}

double rings(const Vec3& p, int& m) {
  m = kPorcelain;
  const double a = sdTorus(rotX(p - Vec3{-0.5, 0.15, 0}, 1.3), 0.62, 0.13);
  const double b = sdTorus(rotZ(rotX(p - Vec3{0.5, 0.15, 0}, 0.2), 0.35), 0.62, 0.13);
  const double c = sdTorus(rotY(rotX(p - Vec3{0, -0.55, 0}, 1.1), 0.9), 0.62, 0.13);
  return std::min(a, std::min(b, c));
}

double mabreDistance(const Vec3& p, int& m, const void* params) {
  return static_cast<const MabreParams*>(params)->variant == 0 ? pendant(p, m) : rings(p, m);
}

Surface mabreSurface(int m, const Vec3& p, const Vec3&, const void*) {
  if (m == kSilver) return metalSurface({0.86, 0.88, 0.92}, 120);
  // Marble: a warm white body with dark plum veins from folded noise.
  const double warp = fbm(p * 1.7, 4, 21u);
  const double v = std::fabs(std::sin((p.x * 1.3 + p.y * 2.4 + p.z + warp * 5.0) * 2.2));
  const double vein = std::pow(1.0 - v, 6.0);
  const double cloud = fbm(p * 4.0, 3, 23u);
  Vec3 base = m == kPorcelain ? Vec3{0.9, 0.92, 1.0} : Vec3{0.9, 0.84, 0.86};
  Vec3 veinCol = m == kPorcelain ? Vec3{0.55, 0.6, 0.85} : Vec3{0.32, 0.12, 0.28};
  Surface s = glazeSurface(mix(base * (0.88 + 0.12 * cloud), veinCol, vein * 0.85), 0.12, 90);
  s.specular = 0.7;
  return s;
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
  s.boundCentre = {0, -0.05, 0};
  s.boundRadius = 1.6;
  s.stepScale = 0.9;
  studioLights(s);
  orbitCamera(s, {0, -0.05, 0}, -15, 20, 4.6, 40);
  renderSdf(s, c);
  composeOwnAlpha(c, 0.8);
  return true;
}
