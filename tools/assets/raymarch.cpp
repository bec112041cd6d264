/*
 * Turns a scene given as distance and surface callbacks into colour and coverage. renderSdf builds
 * the camera and traces one ray per pixel centre, then traces again, more densely, where
 * neighbouring results differ; the second pass reads the rows above and below, so the first must
 * be complete. Each ray is marched by trace, which shades a hit with the normal, shadow, occlusion
 * and environment helpers. The primitives at the top are building blocks for the distance
 * callbacks.
 */
#include "raymarch.h"

#include <cmath>
#include <vector>

double sdSphere(Vec3 p, double r) { return length(p) - r; }

// The box is shrunk by `round` and the result grown by it again, so the outer size stays b. With b
// = (1,1,1), round 0.2 and p = (1.5,0,0), q.x is 0.7 and the distance 0.5.
double sdBox(Vec3 p, Vec3 b, double round) {
  const Vec3 q = vabs(p) - b + v3(round);
  return length(vmax(q, 0)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0) - round;
}

double sdTorus(Vec3 p, double major, double minor) {
  const double qx = std::sqrt(p.x * p.x + p.z * p.z) - major;
  return std::sqrt(qx * qx + p.y * p.y) - minor;
}

// h is the nearest point's position along the segment, clamped to its ends. a and b must differ,
// since their squared distance is the divisor.
double sdCapsule(Vec3 p, Vec3 a, Vec3 b, double r) {
  const Vec3 pa = p - a, ba = b - a;
  const double h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h) - r;
}

double sdCylinder(Vec3 p, double halfHeight, double r, double round) {
  const double dx = std::sqrt(p.x * p.x + p.z * p.z) - r + round;
  const double dy = std::fabs(p.y) - halfHeight + round;
  const double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
  return std::min(std::max(dx, dy), 0.0) + std::sqrt(ox * ox + oy * oy) - round;
}

// An approximation except in special cases such as a sphere. At the centre k1 is 0, so the
// shortest radius is returned, negated.
double sdEllipsoid(Vec3 p, Vec3 r) {
  const double k0 = length(Vec3{p.x / r.x, p.y / r.y, p.z / r.z});
  const double k1 = length(Vec3{p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)});
  return k1 > 0 ? k0 * (k0 - 1.0) / k1 : -std::min(r.x, std::min(r.y, r.z));
}

// Where a and b differ by k or more this is the plain minimum; the blend is deepest at a = b,
// where it lowers the distance by k/4. k must be above 0.
double smoothUnion(double a, double b, double k) {
  const double h = clamp01(0.5 + 0.5 * (b - a) / k);
  return mixd(b, a, h) - k * h * (1.0 - h);
}

double smoothSubtract(double a, double b, double k) {
  const double h = clamp01(0.5 - 0.5 * (a + b) / k);
  return mixd(a, -b, h) + k * h * (1.0 - h);
}

namespace {

struct Sample {
  bool hit = false;
  int material = -1;
  double depth = 0;
  Vec3 colour{};
};

struct Camera {
  Vec3 eye, forward, right, up;
  double tanHalf, aspect;
};

double sceneDistance(const SdfScene& s, Vec3 p, int& m) { return s.distance(p, m, s.params); }

// The four offsets sum to zero, so the distance they share cancels and the gradient's direction
// remains, for four scene calls instead of the six of central differences.
Vec3 normalAt(const SdfScene& s, Vec3 p, double eps) {
  int m;
  const Vec3 k0{1, -1, -1}, k1{-1, -1, 1}, k2{-1, 1, -1}, k3{1, 1, 1};
  return normalize(k0 * sceneDistance(s, p + k0 * eps, m) + k1 * sceneDistance(s, p + k1 * eps, m) +
                   k2 * sceneDistance(s, p + k2 * eps, m) + k3 * sceneDistance(s, p + k3 * eps, m));
}

// Keeps the smallest ratio of clearance to distance travelled, scaled by k: a clearance of 0.1 at
// distance 2 with k = 8 gives 0.4, which smoothstep turns into 0.352. The huge first `prev` makes
// the correction y vanish on the first step.
double softShadow(const SdfScene& s, Vec3 p, Vec3 dir, double k) {
  double res = 1.0, t = 0.02, prev = 1e20;
  const double tMax = s.boundRadius * 2.2;
  int m;
  for (int i = 0; i < 64 && t < tMax; ++i) {
    const double h = sceneDistance(s, p + dir * t, m);
    if (h < 1e-4) return 0.0;
    // Improved penumbra estimate: uses the previous step to find the closest approach.
    const double y = h * h / (2.0 * prev);
    const double d = std::sqrt(std::max(0.0, h * h - y * y));
    res = std::min(res, k * d / std::max(1e-6, t - y));
    prev = h;
    // The lower limit keeps the march moving near grazing surfaces, the upper one keeps it from
    // striding past the closest approach.
    t += std::clamp(h, 0.01, 0.4);
  }
  return smoothstep(0.0, 1.0, res);
}

// Probes 0.09 to 0.37 units along the normal. Over an open plane each distance equals h and
// nothing is occluded; nearer geometry makes it smaller. These lengths are absolute, so the
// scene's scale matters.
double ambientOcclusion(const SdfScene& s, Vec3 p, Vec3 n) {
  double occ = 0, weight = 1;
  int m;
  for (int i = 1; i <= 5; ++i) {
    const double h = 0.02 + 0.07 * i;
    occ += (h - sceneDistance(s, p + n * h, m)) * weight;
    weight *= 0.7;
  }
  return clamp01(1.0 - 2.2 * occ);
}

// A photographer's studio: dark floor, soft grey walls, two bright soft boxes up left and right.
Vec3 environment(Vec3 d) {
  const double up = d.y;
  Vec3 c = mix(Vec3{0.06, 0.05, 0.05}, Vec3{0.42, 0.42, 0.46}, smoothstep(-0.3, 0.7, up));
  // A warm horizon band gives polished metal a bright edge to reflect.
  c += Vec3{0.5, 0.4, 0.3} * std::exp(-up * up * 18.0);
  const Vec3 box1 = normalize(Vec3{-0.6, 0.7, 0.4}), box2 = normalize(Vec3{0.8, 0.35, 0.3});
  c += Vec3{2.6, 2.45, 2.2} * std::pow(std::max(0.0, dot(d, box1)), 30.0);
  c += Vec3{0.9, 1.0, 1.2} * std::pow(std::max(0.0, dot(d, box2)), 20.0);
  return c;
}

Sample trace(const SdfScene& s, const Camera& cam, double u, double v) {
  Sample out;
  const Vec3 dir = normalize(cam.forward + cam.right * (u * cam.tanHalf * cam.aspect) + cam.up * (v * cam.tanHalf));
  // Clip the ray to the bounding sphere.
  const Vec3 oc = cam.eye - s.boundCentre;
  const double b = dot(oc, dir), cc = dot(oc, oc) - s.boundRadius * s.boundRadius;
  const double disc = b * b - cc;
  if (disc < 0) return out;
  const double sq = std::sqrt(disc);
  // An eye inside the sphere starts at 0. With the sphere behind the eye tEnd is negative, and the
  // loop never runs.
  double t = std::max(0.0, -b - sq);
  const double tEnd = -b + sq;
  int material = -1;
  bool hit = false;
  for (int i = 0; i < 256 && t < tEnd; ++i) {
    const double h = sceneDistance(s, cam.eye + dir * t, material);
    // The tolerance grows with distance, as does the normal's offset below. Running out of steps
    // counts as a miss.
    if (h < 2e-4 * (1.0 + t)) { hit = true; break; }
    t += h * s.stepScale;
  }
  if (!hit) return out;

  const Vec3 p = cam.eye + dir * t;
  const Vec3 n = normalAt(s, p, 1e-4 * (1.0 + t));
  const Surface surf = s.surface(material, p, n, s.params);
  const Vec3 view = -dir;
  const double ndv = std::max(0.0, dot(n, view));
  // With reflect 0.1 this runs from 0.1 head-on to 0.64 at grazing angles.
  const double fresnel = surf.reflect + (1.0 - surf.reflect) * std::pow(1.0 - ndv, 5.0) * 0.6;
  const Vec3 specTint = mix(v3(1), surf.albedo, surf.metal);
  const double ao = ambientOcclusion(s, p + n * 1e-3, n);

  Vec3 col = mix(s.groundAmbient, s.skyAmbient, 0.5 + 0.5 * n.y) * surf.albedo * ao * (1.0 - surf.metal * 0.7);
  for (int li = 0; li < s.lightCount; ++li) {
    const Light& L = s.lights[li];
    const Vec3 ld = normalize(L.direction);
    const double diff = std::max(0.0, dot(n, ld));
    // Skipped before the costly shadow march.
    if (diff <= 0) continue;
    // Starts slightly off the surface so that the point does not shadow itself.
    const double shadow = L.shadowSharpness > 0 ? softShadow(s, p + n * 2e-3, ld, L.shadowSharpness) : 1.0;
    const Vec3 half = normalize(ld + view);
    const double highlight = std::pow(std::max(0.0, dot(n, half)), surf.shininess) * surf.specular *
                        (surf.shininess + 8) / 24.0;
    col += L.colour * shadow * (surf.albedo * diff * (1.0 - surf.metal * 0.8) + specTint * highlight * diff);
  }
  col += environment(reflect(dir, n)) * specTint * fresnel * (0.35 + 0.65 * ao);
  col += surf.emission;
  out.hit = true;
  out.material = material;
  out.depth = t;
  out.colour = toneMap(col * s.exposure);
  return out;
}

}  // namespace

void renderSdf(const SdfScene& s, Canvas& c, const RenderOptions& options) {
  Camera cam;
  cam.eye = s.eye;
  // The view direction must not be parallel to s.up, or the cross product below is zero.
  cam.forward = normalize(s.target - s.eye);
  cam.right = normalize(cross(cam.forward, s.up));
  cam.up = cross(cam.right, cam.forward);
  cam.tanHalf = std::tan(s.fovY * 0.5 * 3.14159265358979323846 / 180.0);
  cam.aspect = s.aspect;
  const int w = c.width, h = c.height;
  auto toU = [&](double px) { return (px / w) * 2.0 - 1.0; };
  // Flipped because row 0 is the top of the picture.
  auto toV = [&](double py) { return 1.0 - (py / h) * 2.0; };

  // Pass 1: one sample at every pixel centre.
  std::vector<Sample> centre(static_cast<size_t>(w) * h);
  forEachRow(h, [&](int y) {
    for (int x = 0; x < w; ++x) centre[static_cast<size_t>(y) * w + x] = trace(s, cam, toU(x + 0.5), toV(y + 0.5));
  });

  // Pass 2: pixels whose neighbourhood changes hit, material or depth get n x n samples.
  const int n = std::max(1, options.edgeSamples);
  forEachRow(h, [&](int y) {
    for (int x = 0; x < w; ++x) {
      const Sample& me = centre[static_cast<size_t>(y) * w + x];
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          const Sample& o = centre[static_cast<size_t>(yy) * w + xx];
          // Both samples hit in the second test, so their depths are comparable: at depth 5 a step
          // above 0.15 counts as an edge.
          if (o.hit != me.hit || o.material != me.material) edge = true;
          else if (me.hit && std::fabs(o.depth - me.depth) > 0.03 * me.depth) edge = true;
        }
      Vec3 sum{};
      int hits = 0, count = 1;
      if (!edge) {
        if (me.hit) { sum = me.colour; hits = 1; }
      } else {
        count = n * n;
        for (int sy = 0; sy < n; ++sy)
          for (int sx = 0; sx < n; ++sx) {
            const Sample smp = trace(s, cam, toU(x + (sx + 0.5) / n), toV(y + (sy + 0.5) / n));
            if (smp.hit) { sum += smp.colour; ++hits; }
          }
      }
      // Colour is averaged over hits, coverage over all samples: 3 hits of 9 give their mean
      // colour and coverage 0.333.
      c.at(x, y) = hits > 0 ? sum / hits : Vec3{};
      c.coverAt(x, y) = static_cast<double>(hits) / count;
    }
  });
}
