// Small vector maths for the picture renderers: plain structs and inline free functions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 v3(double x, double y, double z) { return Vec3{x, y, z}; }
inline Vec3 v3(double s) { return Vec3{s, s, s}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { a = a + b; return a; }
inline Vec3& operator*=(Vec3& a, double s) { a = a * s; return a; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) {
  const double l = length(a);
  return l > 0 ? a / l : Vec3{0, 0, 1};
}
inline Vec3 mix(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }
inline Vec3 vmax(Vec3 a, double s) { return {std::max(a.x, s), std::max(a.y, s), std::max(a.z, s)}; }
inline Vec3 vabs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }
inline Vec3 reflect(Vec3 d, Vec3 n) { return d - n * (2 * dot(d, n)); }

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double mixd(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Cosine and sine of an angle. Models rotate their parts by a handful of fixed angles millions of
// times, so a small per-thread cache keyed by the angle's bits saves most of the trigonometry; the
// values are the same either way.
struct CosSin {
  double c, s;
};
inline CosSin cosSin(double a) {
  struct Entry {
    double angle;
    CosSin cs;
    bool valid;
  };
  thread_local Entry cache[256] = {};
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  Entry& e = cache[(bits ^ (bits >> 29) ^ (bits >> 47)) & 255];
  if (!e.valid || std::memcmp(&e.angle, &a, sizeof a) != 0) e = Entry{a, {std::cos(a), std::sin(a)}, true};
  return e.cs;
}

// Rotations about the axes (angles in radians), for posing parts of a model.
inline Vec3 rotX(Vec3 p, double a) {
  const CosSin r = cosSin(a);
  return {p.x, r.c * p.y - r.s * p.z, r.s * p.y + r.c * p.z};
}
inline Vec3 rotY(Vec3 p, double a) {
  const CosSin r = cosSin(a);
  return {r.c * p.x + r.s * p.z, p.y, -r.s * p.x + r.c * p.z};
}
inline Vec3 rotZ(Vec3 p, double a) {
  const CosSin r = cosSin(a);
  return {r.c * p.x - r.s * p.y, r.s * p.x + r.c * p.y, p.z};
}
