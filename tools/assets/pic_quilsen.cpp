// The quilsen family: travel instruments in polished copper and gold with ivory enamel (a
// twisted column, an armillary, a telescope, a ship's lantern). The own-alpha members are the
// same forms in white porcelain.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "pictures.h"
#include "studio.h"

namespace {

enum { kCopper = 1, kGold = 2, kIvory = 3, kPorcelain = 4, kLens = 5, kFlame = 6 };

struct QuilsenParams {
  bool porcelain = false;
  int variant = 0;
};

int pick(bool porcelain, int m) { return porcelain ? kPorcelain : m; }

// A twisted square column standing on a plinth, a sphere on top held by two crossed rings.
double column(Vec3 p, int& m, bool porcelain, double twist, double height) {
  double d = sdCylinder(p - Vec3{0, -height - 0.1, 0}, 0.1, 0.55, 0.04);
  m = pick(porcelain, kCopper);
  // The twisted column lies inside a cylinder of radius 0.25; the twist is only worked out near it.
  const double colBound = sdCylinder(p, height, 0.26);
  const double col = colBound > 0.05 ? colBound : sdBox(rotY(p, p.y * twist), Vec3{0.17, height, 0.17}, 0.05) * 0.75;
  if (col < d) { d = col; m = pick(porcelain, kGold); }
  const Vec3 top = p - Vec3{0, height + 0.38, 0};
  const double ball = sdSphere(top, 0.3);
  if (ball < d) { d = ball; m = pick(porcelain, kIvory); }
  const double ring1 = sdTorus(rotZ(top, 0.6), 0.45, 0.035);
  const double ring2 = sdTorus(rotX(rotZ(top, -0.6), 0.5), 0.45, 0.035);
  const double rings = std::min(ring1, ring2);
  if (rings < d) { d = rings; m = pick(porcelain, kCopper); }
  return d;
}

// An orrery: a large sphere in three tilted rings with small spheres riding on them.
double orrery(Vec3 p, int& m, bool porcelain) {
  double d = sdSphere(p, 0.55);
  m = pick(porcelain, kGold);
  const double tilts[3][2] = {{0.35, 0.1}, {-0.5, 0.9}, {0.15, -1.1}};
  const double radii[3] = {0.85, 1.05, 1.25};
  for (int k = 0; k < 3; ++k) {
    const Vec3 q = rotX(rotZ(p, tilts[k][0]), tilts[k][1]);
    const double ring = sdTorus(q, radii[k], 0.028);
    if (ring < d) { d = ring; m = pick(porcelain, kCopper); }
    static const struct Moons {
      Vec3 at[3];
      Moons() {
        const double r[3] = {0.85, 1.05, 1.25};
        for (int i = 0; i < 3; ++i) at[i] = Vec3{std::cos(0.8 + i * 2.1) * r[i], 0, std::sin(0.8 + i * 2.1) * r[i]};
      }
    } moons;
    const double moon = sdSphere(q - moons.at[k], 0.09 + 0.03 * k);
    if (moon < d) { d = moon; m = pick(porcelain, kIvory); }
  }
  // A slim stand below.
  const double stand = sdCapsule(p, Vec3{0, -0.5, 0}, Vec3{0, -1.45, 0}, 0.05);
  if (stand < d) { d = stand; m = pick(porcelain, kCopper); }
  const double foot = sdCylinder(p - Vec3{0, -1.5, 0}, 0.05, 0.45, 0.03);
  if (foot < d) { d = foot; m = pick(porcelain, kGold); }
  return d;
}

// A ship's lantern: a round base, a glass chimney in a cage of bars with a flame inside, a
// vented cap and a ring handle on top.
double lantern(Vec3 p, int& m, bool porcelain) {
  double d = sdCylinder(p - Vec3{0, -1.05, 0}, 0.12, 0.5, 0.05);
  m = pick(porcelain, kCopper);
  const double foot = sdTorus(p - Vec3{0, -0.9, 0}, 0.45, 0.05);
  if (foot < d) { d = foot; m = pick(porcelain, kGold); }
  const double r = std::sqrt(p.x * p.x + p.z * p.z);
  // Chimney: a glass barrel, fuller in the middle.
  const double bulge = 0.36 + 0.06 * std::cos(p.y * 1.6);
  const double glass = std::max(std::fabs(r - bulge) - 0.012, std::fabs(p.y + 0.15) - 0.72);
  if (glass < d) { d = glass; m = porcelain ? kPorcelain : kIvory; }
  for (int k = 0; k < 6; ++k) {
    const double a = k * 3.14159265358979323846 / 3 + 0.3;
    const Vec3 c{std::cos(a), 0, std::sin(a)};
    const double bar = sdCapsule(p, c * 0.4 + Vec3{0, -0.88, 0}, c * 0.4 + Vec3{0, 0.58, 0}, 0.03);
    if (bar < d) { d = bar; m = pick(porcelain, kGold); }
  }
  for (int k = -1; k <= 1; ++k) {
    const double hoop = sdTorus(p - Vec3{0, -0.15 + k * 0.5, 0}, 0.43 + (k == 0 ? 0.03 : 0.0), 0.03);
    if (hoop < d) { d = hoop; m = pick(porcelain, kCopper); }
  }
  const double flame = sdEllipsoid(p - Vec3{0, -0.35, 0}, Vec3{0.09, 0.22, 0.09});
  if (flame < d) { d = flame; m = kFlame; }
  // Cap: a cone with a chimney pipe, and the ring handle.
  const Vec3 cap = p - Vec3{0, 0.62, 0};
  const double cone = std::max(cap.y * 0.8 + r * 0.6 - 0.3, -cap.y) * 0.8;
  if (cone < d) { d = cone; m = pick(porcelain, kCopper); }
  const double pipe = sdCylinder(cap - Vec3{0, 0.42, 0}, 0.08, 0.1, 0.02);
  if (pipe < d) { d = pipe; m = pick(porcelain, kGold); }
  const double handle = sdTorus(rotX(cap - Vec3{0, 0.78, 0}, 1.5707963267948966), 0.22, 0.035);
  if (handle < d) { d = handle; m = pick(porcelain, kGold); }
  return d;
}

// A brass travelling telescope on a tripod, tilted up towards the upper left, its objective lens
// glowing where it gathers light: a wide composition.
double telescope(Vec3 p, int& m, bool porcelain) {
  // Tube: three drawn sections along an axis tilted up by about 25 degrees.
  const Vec3 pivot{0.2, -0.1, 0};
  const Vec3 q = rotZ(p - pivot, 0.44);  // tube axis along -x in q
  double d = 1e9;
  const double radii[3] = {0.2, 0.16, 0.125};
  const double starts[3] = {-1.55, -0.55, 0.25};
  const double ends[3] = {-0.5, 0.3, 0.95};
  for (int k = 0; k < 3; ++k) {
    const double mid = 0.5 * (starts[k] + ends[k]), half = 0.5 * (ends[k] - starts[k]);
    const double tube = sdCylinder(rotZ(q - Vec3{mid, 0, 0}, 1.5707963267948966), half, radii[k], 0.01);
    if (tube < d) { d = tube; m = pick(porcelain, k == 1 ? kCopper : kGold); }
    const double ring = sdTorus(rotZ(q - Vec3{starts[k] + 0.03, 0, 0}, 1.5707963267948966), radii[k], 0.025);
    if (ring < d) { d = ring; m = pick(porcelain, kCopper); }
  }
  // Dew cap and the glowing objective at the open (upper left) end.
  const double cap = sdCylinder(rotZ(q - Vec3{-1.62, 0, 0}, 1.5707963267948966), 0.09, 0.24, 0.015);
  if (cap < d) { d = cap; m = pick(porcelain, kGold); }
  const double lens = sdEllipsoid(q - Vec3{-1.68, 0, 0}, Vec3{0.04, 0.2, 0.2});
  if (lens < d) { d = lens; m = porcelain ? kPorcelain : kLens; }
  // Eyepiece.
  const double eye = sdCylinder(rotZ(q - Vec3{1.05, 0, 0}, 1.5707963267948966), 0.1, 0.06, 0.01);
  if (eye < d) { d = eye; m = pick(porcelain, kIvory); }
  // Mount and tripod.
  const double mount = sdSphere(p - pivot, 0.14);
  if (mount < d) { d = mount; m = pick(porcelain, kCopper); }
  const double feet[3][2] = {{-0.45, 0.45}, {0.85, 0.35}, {0.25, -0.6}};
  for (const auto& f : feet) {
    const double leg = sdCapsule(p, pivot - Vec3{0, 0.12, 0}, Vec3{f[0], -1.35, f[1]}, 0.035);
    if (leg < d) { d = leg; m = pick(porcelain, kCopper); }
    const double foot = sdSphere(p - Vec3{f[0], -1.36, f[1]}, 0.05);
    if (foot < d) { d = foot; m = pick(porcelain, kGold); }
  }
  return d;
}

double quilsenDistance(const Vec3& p, int& m, const void* params) {
  const auto* qp = static_cast<const QuilsenParams*>(params);
  switch (qp->variant) {
    case 0: return column(p, m, qp->porcelain, 2.2, 0.9);
    case 1: return orrery(p, m, qp->porcelain);
    case 2: return telescope(p, m, qp->porcelain);
    default: return lantern(p, m, qp->porcelain);
  }
}

Surface quilsenSurface(int m, const Vec3& p, const Vec3&, const void*) {
  switch (m) {
    case kCopper: return metalSurface({0.95, 0.46, 0.26}, 70);
    case kGold: return metalSurface({1.0, 0.7, 0.26}, 110);
    case kIvory: {
      const double grain = fbm(p * 6.0, 3, 5u);
      return glazeSurface(Vec3{0.92, 0.86, 0.74} * (0.9 + 0.15 * grain), 0.1, 60);
    }
    case kFlame: {
      Surface s = glazeSurface({1.0, 0.8, 0.5}, 0.0, 20);
      s.emission = {2.2, 1.5, 0.6};
      return s;
    }
    case kLens: {
      Surface s = glazeSurface({0.4, 0.55, 0.7}, 0.5, 150);
      s.emission = {1.2, 1.5, 1.9};
      return s;
    }
    default: return glazeSurface({0.9, 0.93, 1.0}, 0.12, 70);
  }
}

// The wave grid's jade and the flare field's gold, for the porcelain forms' ghosts.
const Vec3 kJadeGhost{0.4, 1.0, 0.82};
const Vec3 kGoldGhost{1.0, 0.84, 0.56};

bool renderQuilsen(Canvas& c, int variant, bool porcelain, double yaw, double pitch, double dist, double aspect,
                   Vec3 target, double bound, Vec3 ghostTint = kJadeGhost) {
  QuilsenParams qp;
  qp.variant = variant;
  qp.porcelain = porcelain;
  SdfScene s;
  s.distance = quilsenDistance;
  s.surface = quilsenSurface;
  s.params = &qp;
  s.boundCentre = target;
  s.boundRadius = bound;
  s.aspect = aspect;
  s.stepScale = 0.8;
  studioLights(s);
  orbitCamera(s, target, yaw, pitch, dist, 36);
  renderSdf(s, c);
  if (porcelain) composeOwnAlpha(c, 0.8, ghostTint);
  else bleedColour(c, 4);
  return true;
}

}  // namespace

bool renderQuilsen1(const PictureContext&, Canvas& c, std::string&) {
  return renderQuilsen(c, 0, false, 25, 12, 5.2, 1.0, {0, 0.25, 0}, 2.2);
}
bool renderQuilsen2(const PictureContext&, Canvas& c, std::string&) {
  return renderQuilsen(c, 3, true, -20, 12, 5.9, 1.0, {0, -0.05, 0}, 2.2);
}
bool renderQuilsen3(const PictureContext&, Canvas& c, std::string&) {
  // The flare field shows this picture with its right tenth and bottom tenth off screen: the
  // armillary sits up and to the left, wholly in the part that is seen.
  return renderQuilsen(c, 1, false, 30, 18, 6.1, 1.0, {0.2, -0.32, 0}, 2.6);
}
bool renderQuilsen4(const PictureContext&, Canvas& c, std::string&) {
  // The flare field shows this picture's bottom sixth below the frame's edge: the armillary,
  // stand and foot included, stays in the top three quarters.
  return renderQuilsen(c, 1, true, -35, 25, 6.9, 1.0, {0, -0.55, 0}, 2.4, kGoldGhost);
}
// The red panel scene lays this picture over a plain red panel and shows the red wherever the
// picture is clear. So the picture is an observatory window with the panel as its dusk: a bronze
// casement with an arched opening, glazing bars and a sill, covering the panel's border, and the
// telescope standing in front of it, its tube raised across the glowing panes.
//
// Where the panel lies in the picture, in display units from its top left corner (the picture
// is shown 4 wide and 3 high): x 1.151 .. 2.761, y 0.42 .. 2.371.
namespace {

constexpr double kPanelX0 = 1.151, kPanelX1 = 2.761, kPanelY0 = 0.42, kPanelY1 = 2.371;

// Inside the casement (wood and bars) and not in a pane: 1, else 0. x, y in display units.
double casement(double x, double y) {
  const double cx = 0.5 * (kPanelX0 + kPanelX1);
  const double overhang = 0.1;  // beyond the panel, so its edge never shows
  if (x < kPanelX0 - overhang || x > kPanelX1 + overhang || y < kPanelY0 - overhang) return 0;
  // The sill: a deeper ledge under the window.
  if (y > kPanelY1 + overhang) return (y < kPanelY1 + overhang + 0.12 && std::fabs(x - cx) < 0.5 * (kPanelX1 - kPanelX0) + 0.22) ? 1 : 0;
  const double frame = 0.13;
  const double ox0 = kPanelX0 + frame, ox1 = kPanelX1 - frame, oy1 = kPanelY1 - frame;
  const double r = 0.5 * (ox1 - ox0);
  const double spring = kPanelY0 + frame + r;  // where the arch meets the straight sides
  const double dx = x - cx, dy = y - spring;
  const bool opening = x > ox0 && x < ox1 && y < oy1 && (y > spring || dx * dx + dy * dy < r * r);
  if (!opening) return 1;
  const double bar = 0.022;
  if (std::fabs(dx) < bar) return 1;                          // the middle bar
  if (std::fabs(y - spring) < bar) return 1;                  // the transom at the spring line
  if (std::fabs(y - (spring + oy1) * 0.5) < bar * 0.8) return 1;  // a lower rail
  if (y < spring) {                                           // the fanlight: radial bars, a hoop
    const double rr = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(rr - r * 0.42) < bar) return 1;
    const double angle = std::atan2(-dy, dx);
    for (double a : {0.6, 2.54}) {
      const double across = std::fabs(std::sin(angle - a)) * rr;
      if (across < bar && rr > r * 0.42) return 1;
    }
  }
  return 0;
}

// The casement drawn flat in bronze, with bevelled edges lit from the upper left: the shape is
// sampled 4 x 4 per pixel, blurred into a relief and shaded from the relief's slope.
void drawCasement(Canvas& c) {
  const int w = c.width, h = c.height;
  const double sx = 4.0 / w, sy = 3.0 / h;
  Canvas shape = makeCanvas(w, h);
  forEachRow(h, [&](int y) {
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) sum += casement((x + (i + 0.5) / 4) * sx, (y + (j + 0.5) / 4) * sy);
      shape.coverAt(x, y) = sum / 16;
    }
  });
  Canvas relief = shape;
  blurCanvas(relief, w / 300.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double a = shape.coverAt(x, y);
      if (a <= 0) continue;
      const double gx = relief.coverAt(std::min(x + 1, w - 1), y) - relief.coverAt(std::max(x - 1, 0), y);
      const double gy = relief.coverAt(x, std::min(y + 1, h - 1)) - relief.coverAt(x, std::max(y - 1, 0));
      const double steep = 3.0 * w / 512.0;  // the same bevel at any size
      const Vec3 n = normalize(Vec3{-gx * steep, gy * steep, 1.0});
      const Vec3 light = normalize(Vec3{-0.6, 0.7, 0.6});
      const double diff = std::max(0.0, dot(n, light));
      const double specular = std::pow(std::max(0.0, dot(normalize(light + Vec3{0, 0, 1}), n)), 40.0);
      const double grain = fbm(Vec3{x * sx * 3.0, y * sy * 40.0, 0.5}, 4, 17u);
      const Vec3 bronze = Vec3{0.2, 0.1, 0.04} * (0.8 + 0.35 * grain);
      const Vec3 col = bronze * (0.3 + 0.9 * diff) + Vec3{1.0, 0.7, 0.35} * (specular * 0.6);
      c.at(x, y) = toneMap(col);
      c.coverAt(x, y) = a;
    }
}

}  // namespace

bool renderQuilsen5(const PictureContext&, Canvas& c, std::string&) {
  // Shown stretched to 4:3: the telescope is rendered with a 4:3 view squeezed into the square.
  drawCasement(c);
  // The telescope is drawn with its objective to the upper left and mirrored, so that it stands
  // at the lower left and points up and to the right, across the window.
  Canvas scope = makeCanvas(c.width, c.height);
  renderQuilsen(scope, 2, false, -35, 10, 6.2, 4.0 / 3.0, {-1.19, 0.3, -0.62}, 3.4);
  for (int y = 0; y < scope.height; ++y) {
    std::reverse(scope.rgb.begin() + static_cast<long>(y) * scope.width, scope.rgb.begin() + static_cast<long>(y + 1) * scope.width);
    std::reverse(scope.cover.begin() + static_cast<long>(y) * scope.width, scope.cover.begin() + static_cast<long>(y + 1) * scope.width);
  }
  for (size_t i = 0; i < c.rgb.size(); ++i) {
    const double a = scope.cover[i];
    if (a <= 0) continue;
    c.rgb[i] = c.cover[i] > 0 ? mix(c.rgb[i], scope.rgb[i], a) : scope.rgb[i];
    c.cover[i] = a + c.cover[i] * (1 - a);
  }
  bleedColour(c, 4);
  return true;
}
