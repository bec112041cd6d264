// Tables behind embossLayer and sculptureLayer, built once per process from the exact formulas.
#include <cmath>
#include <cstring>

#include "filters_local.h"
#include "pixel.h"

const uint8_t* embossRootTable() {
  static const struct Table {
    uint8_t root[kEmbossRootSize];
    Table() {
      for (unsigned n = 0; n < kEmbossRootSize; ++n) {
        const uint32_t r = intSqrt(n);
        root[n] = static_cast<uint8_t>(r < 255 ? r : 255);
      }
    }
  } table;
  return table.root;
}

namespace {

// gx > 0: a * k + 127.5 truncated; gx < 0: a * k truncated (before the low 8 bits are taken).
int sculptureSigned(bool right, double ratio) {
  const float a = static_cast<float>(std::atan(ratio));
  return truncToInt(static_cast<double>(a) * kSculptureScale + (right ? 127.5 : 0.0));
}

// Doubles ordered as integers: the key grows with the value over the whole real line.
int64_t orderKey(double v) {
  int64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits >= 0 ? bits : -(bits & INT64_MAX);
}
double fromKey(int64_t key) {
  const int64_t bits = key >= 0 ? key : (-key) | INT64_MIN;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void buildHalf(SculptureHalf& half, bool right, int offset) {
  const double lo = -1024.0, hi = 1024.0;
  half.lowest = sculptureSigned(right, lo) + offset;
  half.highest = sculptureSigned(right, hi) + offset;
  for (double& t : half.threshold) t = 0.0;
  for (int m = half.lowest + 1; m <= half.highest; ++m) {
    // Invariant: value(a) < m <= value(b).
    int64_t a = orderKey(lo), b = orderKey(hi);
    // The keys span more than half the int64 range: differences are taken unsigned.
    while (static_cast<uint64_t>(b) - static_cast<uint64_t>(a) > 1) {
      const int64_t mid = static_cast<int64_t>(static_cast<uint64_t>(a) + (static_cast<uint64_t>(b) - static_cast<uint64_t>(a)) / 2);
      if (sculptureSigned(right, fromKey(mid)) + offset >= m)
        b = mid;
      else
        a = mid;
    }
    half.threshold[m] = fromKey(b);
  }
}

}  // namespace

const SculptureTable& sculptureTable() {
  static const SculptureTable& table = *[] {
    static SculptureTable t;
    buildHalf(t.right, true, 0);
    buildHalf(t.left, false, 64);
    for (int gy = -kSculptureNear; gy <= kSculptureNear; ++gy)
      for (int gx = -kSculptureNear; gx <= kSculptureNear; ++gx)
        t.near[(gy + kSculptureNear) * kSculptureSide + gx + kSculptureNear] = sculptureFar(t, gx, gy);
    return &t;
  }();
  return table;
}
