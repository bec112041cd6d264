// The airship: an ivory envelope held by brass ribs, a brass gondola whose windows glow warm, a
// lantern at its bow and two propellers spinning as pale discs, seen from the front left and a
// little above. helikopter (the slot's name) is the
// airship in its colours (mask picture); helikopter2 is the same craft in white porcelain
// (own alpha).
#include <cmath>

#include "pictures.h"
#include "studio.h"

namespace {

enum {
  kEnvelope = 1, kRib = 2, kBrass = 3, kWindow = 4, kLantern = 5, kDisc = 6, kDark = 7,
  kPorcelain = 8, kPorcelainGlow = 9,
};

constexpr double kPi = 3.14159265358979323846;

struct AirshipParams {
  bool porcelain = false;
};

// A cylinder along x.
double cylinderX(Vec3 p, double halfLength, double r, double round = 0) {
  return sdCylinder(rotZ(p, kPi / 2), halfLength, r, round);
}

double airshipDistance(const Vec3& p, int& m, const void* params) {
  const bool porcelain = static_cast<const AirshipParams*>(params)->porcelain;
  // Envelope: a long ellipsoid, fuller at the bow (negative x), with brass ribs running along it
  // and hoops around it.
  const double sx = p.x < 0 ? 1.0 : 1.0 - 0.12 * p.x / 1.7;
  double d = sdEllipsoid(Vec3{p.x, p.y / sx, p.z / sx}, Vec3{1.7, 0.56, 0.56}) * sx;
  {
    const double around = std::atan2(p.z, p.y) * 10 / (2 * kPi);
    const double ribPhase = std::fabs(around - std::floor(around + 0.5));
    const double hoop = std::fabs(p.x * 2.2 - std::floor(p.x * 2.2 + 0.5));
    m = (ribPhase < 0.05 || hoop < 0.035) ? kRib : kEnvelope;
  }
  // Nose cap.
  const double nose = sdSphere(p - Vec3{-1.68, 0, 0}, 0.09);
  if (nose < d) { d = nose; m = kBrass; }
  // Four tail fins in a cross.
  for (int k = 0; k < 4; ++k) {
    const Vec3 q = rotX(p - Vec3{1.45, 0, 0}, k * kPi / 2);
    const double fin = sdBox(rotZ(q - Vec3{0.1, 0.48, 0}, -0.35), Vec3{0.26, 0.2, 0.018}, 0.015);
    if (fin < d) { d = fin; m = kBrass; }
  }
  // Gondola under the envelope: a rounded brass cabin with a row of windows, hung on struts.
  const Vec3 g = p - Vec3{-0.15, -0.82, 0};
  const double cabin = sdBox(g, Vec3{0.52, 0.13, 0.15}, 0.07);
  if (cabin < d) {
    d = cabin;
    const double slot = std::fabs(g.x * 5 - std::floor(g.x * 5 + 0.5));
    m = (std::fabs(g.y - 0.01) < 0.07 && std::fabs(g.x) < 0.48 && slot < 0.32 && std::fabs(g.z) > 0.1) ? kWindow
                                                                                                          : kBrass;
  }
  const double keel = sdBox(g - Vec3{0, -0.2, 0}, Vec3{0.4, 0.02, 0.08}, 0.02);
  if (keel < d) { d = keel; m = kDark; }
  for (int s = -1; s <= 1; s += 2)
    for (int k = -1; k <= 1; k += 2) {
      const double strut = sdCapsule(p, Vec3{-0.15 + 0.4 * k, -0.66, 0.1 * s}, Vec3{-0.15 + 0.5 * k, -0.45, 0.2 * s}, 0.014);
      if (strut < d) { d = strut; m = kDark; }
    }
  // Bow lantern.
  const double lantern = sdSphere(g - Vec3{-0.66, 0, 0}, 0.075);
  if (lantern < d) { d = lantern; m = kLantern; }
  // Two engine pods behind the cabin on outriggers, each with a spinning propeller seen as a disc.
  for (int s = -1; s <= 1; s += 2) {
    const Vec3 e = g - Vec3{0.45, 0.12, 0.42 * s};
    const double arm = sdCapsule(g, Vec3{0.3, 0.1, 0.12 * s}, Vec3{0.4, 0.12, 0.42 * s}, 0.018);
    if (arm < d) { d = arm; m = kDark; }
    const double pod = sdEllipsoid(e, Vec3{0.16, 0.06, 0.06});
    if (pod < d) { d = pod; m = kBrass; }
    const double disc = cylinderX(e - Vec3{0.19, 0, 0}, 0.006, 0.23, 0.004);
    if (disc < d) { d = disc; m = kDisc; }
  }
  if (porcelain) m = (m == kWindow || m == kLantern) ? kPorcelainGlow : kPorcelain;
  return d;
}

Surface airshipSurface(int m, const Vec3& p, const Vec3&, const void*) {
  switch (m) {
    case kEnvelope: { Surface s = glazeSurface({0.66, 0.6, 0.5}, 0.1, 50); s.specular = 0.5; return s; }
    case kRib: return metalSurface({1.0, 0.72, 0.3}, 90);
    case kBrass: return metalSurface({0.95, 0.66, 0.28}, 80);
    case kWindow: { Surface s = glazeSurface({0.3, 0.2, 0.1}, 0.2, 80); s.emission = {1.9, 1.25, 0.55}; return s; }
    case kLantern: { Surface s = glazeSurface({1, 0.9, 0.7}, 0.1, 40); s.emission = {2.4, 1.9, 1.0}; return s; }
    case kDisc: {
      // The blur of the blades: a dim, faintly streaked glow.
      Surface s = glazeSurface({0.12, 0.1, 0.08}, 0.25, 30);
      s.specular = 0.2;
      s.emission = Vec3{0.32, 0.26, 0.18} * (0.7 + 0.3 * std::sin(std::atan2(p.z, p.y) * 6));
      return s;
    }
    case kDark: return metalSurface({0.35, 0.28, 0.2}, 60);
    case kPorcelainGlow: { Surface s = glazeSurface({0.8, 0.9, 1.0}, 0.2, 80); s.emission = {0.5, 0.7, 1.0}; return s; }
    default: return glazeSurface({0.9, 0.93, 1.0}, 0.12, 70);
  }
}

void renderAirship(Canvas& c, bool porcelain, double yaw, double pitch, double dist, Vec3 target) {
  AirshipParams ap;
  ap.porcelain = porcelain;
  SdfScene s;
  s.distance = airshipDistance;
  s.surface = airshipSurface;
  s.params = &ap;
  s.boundCentre = {0.0, -0.2, 0};
  s.boundRadius = 2.2;
  s.stepScale = 0.8;
  studioLights(s);
  orbitCamera(s, target, yaw, pitch, dist, 38);
  renderSdf(s, c);
}

// Lays `top` over `c` by its coverage (colour and coverage both).
void over(Canvas& c, const Canvas& top) {
  for (size_t i = 0; i < c.rgb.size(); ++i) {
    const double a = top.cover[i];
    if (a <= 0) continue;
    c.rgb[i] = mix(c.rgb[i], top.rgb[i], c.cover[i] > 0 ? a : 1.0);
    c.cover[i] = a + c.cover[i] * (1 - a);
  }
}

}  // namespace

// The ring tunnel's camera flies through this picture's plane twice, close to its middle, and
// looks along the plane as it passes, in a direction that turns with time: whatever lies within
// half the picture's half-width of the middle then fills half the frame, enlarged many times. So
// the middle is left clear (the tunnel shows through) and the craft fly near the edges: a
// flagship along the top and a smaller escort further off in the lower right corner, where the
// fly-bys enlarge them about twice and only for a moment. (At 2048 pixels they would stay near
// their own size, but the capture's memory limit leaves no room for it.) The camera aims below
// the flagship, so it is seen a little from beneath, as an airship overhead. The mask is softened
// by a texel so that its edges, enlarged in the fly-bys, stay smooth ramps, not stair steps.
bool renderHelikopter(const PictureContext&, Canvas& c, std::string&) {
  renderAirship(c, false, -38, 2, 10.6, {0.05, -2.8, 0});
  Canvas escort = makeCanvas(c.width, c.height);
  renderAirship(escort, false, -52, 4, 20.0, {-2.54, 3.85, -3.24});
  over(escort, c);
  c = escort;
  bleedColour(c, 4);
  Canvas soft = c;
  blurCanvas(soft, c.width / 900.0);
  c.cover = soft.cover;
  return true;
}

bool renderHelikopter2(const PictureContext&, Canvas& c, std::string&) {
  renderAirship(c, true, -65, 12, 5.8, {0.0, -0.2, 0});
  composeOwnAlpha(c, 0.8, {1.0, 0.78, 0.6});  // the tunnel's embers, in ivory
  return true;
}
