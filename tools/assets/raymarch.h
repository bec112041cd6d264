// A small signed-distance ray marcher for the cut-out pictures and title graphics: sphere tracing
// inside a bounding sphere, tetrahedral normals, soft shadows from a key light, ambient occlusion,
// a studio environment for reflections, and adaptive anti-aliasing that spends many samples only on
// pixels at silhouettes and material borders (so masks get smooth edges at little cost).
#pragma once

#include "canvas.h"
#include "vec.h"

// What a surface point looks like. Colours are linear light.
struct Surface {
  Vec3 albedo{0.8, 0.8, 0.8};
  double specular = 0.3;    // strength of the key light's highlight
  double shininess = 40;    // Blinn-Phong exponent
  double reflect = 0.1;     // strength of environment reflection at normal incidence
  double metal = 0;         // 0: white highlights and reflections; 1: tinted by albedo
  Vec3 emission{};          // added as is (glowing parts)
};

struct Light {
  Vec3 direction{0, 1, 0};  // towards the light
  Vec3 colour{1, 1, 1};
  double shadowSharpness = 0;  // 0: no shadow; larger: harder soft shadow (8..32 typical)
};

struct SdfScene {
  // Distance to the nearest surface (a lower bound is enough) and the material id there.
  double (*distance)(const Vec3& p, int& material, const void* params) = nullptr;
  // The look of material `material` at point p with normal n.
  Surface (*surface)(int material, const Vec3& p, const Vec3& n, const void* params) = nullptr;
  const void* params = nullptr;

  Vec3 boundCentre{};       // everything lies inside this sphere
  double boundRadius = 10;

  Vec3 eye{0, 0, 5};
  Vec3 target{};
  Vec3 up{0, 1, 0};
  double fovY = 40;         // degrees
  double aspect = 1;        // width / height of the view; a square picture with 4/3 is pre-squeezed

  Light lights[3];
  int lightCount = 0;
  Vec3 skyAmbient{0.18, 0.2, 0.25};
  Vec3 groundAmbient{0.05, 0.04, 0.04};
  double exposure = 1.0;
  double stepScale = 0.9;   // below 1 for distance fields that are only approximately exact
};

struct RenderOptions {
  int edgeSamples = 3;      // n x n samples on edge pixels
};

// Renders into c (its size decides the resolution): tone-mapped colour of the hit samples only
// (not darkened by the background at silhouettes) and the fraction of samples that hit.
void renderSdf(const SdfScene& scene, Canvas& c, const RenderOptions& options = RenderOptions{});

// Primitive distances (exact or bounds), for the scene files.
double sdSphere(Vec3 p, double r);
double sdBox(Vec3 p, Vec3 halfSize, double round = 0);
double sdTorus(Vec3 p, double major, double minor);          // in the xz plane
double sdCapsule(Vec3 p, Vec3 a, Vec3 b, double r);
double sdCylinder(Vec3 p, double halfHeight, double r, double round = 0);  // axis y
double sdEllipsoid(Vec3 p, Vec3 radii);
double smoothUnion(double a, double b, double k);
double smoothSubtract(double a, double b, double k);      // a minus b
