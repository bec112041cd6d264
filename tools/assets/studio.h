// A shared three-light set-up for the sculpture pictures: a warm key light with soft shadows from
// the upper left, a cool fill from the right and a rim light from behind.
#pragma once

#include "raymarch.h"

inline void studioLights(SdfScene& s, Vec3 key = {1.9, 1.8, 1.65}, Vec3 fill = {0.35, 0.45, 0.65},
                         Vec3 rim = {0.9, 0.8, 0.7}) {
  s.lights[0] = Light{normalize(Vec3{-0.6, 0.8, 0.55}), key, 10.0};
  s.lights[1] = Light{normalize(Vec3{0.9, 0.1, 0.4}), fill, 0.0};
  s.lights[2] = Light{normalize(Vec3{0.3, 0.5, -0.9}), rim, 0.0};
  s.lightCount = 3;
}

// Looks at `target` from a direction given by yaw and pitch (degrees) at distance `dist`.
inline void orbitCamera(SdfScene& s, Vec3 target, double yawDeg, double pitchDeg, double dist, double fov) {
  const double yaw = yawDeg * 3.14159265358979323846 / 180, pitch = pitchDeg * 3.14159265358979323846 / 180;
  s.target = target;
  s.eye = target + Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)} * dist;
  s.fovY = fov;
}

// The polished and glazed materials the families share.
inline Surface metalSurface(Vec3 albedo, double shininess = 90) {
  Surface m;
  m.albedo = albedo;
  m.metal = 1;
  m.reflect = 0.65;
  m.specular = 0.9;
  m.shininess = shininess;
  return m;
}

inline Surface glazeSurface(Vec3 albedo, double reflect = 0.08, double shininess = 40) {
  Surface m;
  m.albedo = albedo;
  m.metal = 0;
  m.reflect = reflect;
  m.specular = 0.5;
  m.shininess = shininess;
  return m;
}
