// The filters with a parameter: the horizontal triangular blur and the seam blending.
#include <cstring>
#include <vector>

#include "filters.h"
#include "filters_local.h"
#include "layers.h"
#include "pixel.h"

namespace {

void copyToScratch(int source) {
  std::memcpy(layers[kScratch], layers[source], static_cast<size_t>(layerWidth) * layerHeight * 3);
}

// One channel of one row of the triangular blur. The triangle of weights radius + 1 - |k| is two
// boxes of radius + 1 taps run one after the other: box(x) = S(x) + ... + S(x + radius), and
// sum(x) = box(x) + box(x - 1) + ... + box(x - radius). Both are kept as running sums around the
// circular row, so the cost per value is constant whatever the radius; windows longer than the
// row add whole turns, which the first value of each sum counts with a multiplication. Acc must
// hold 255 * (radius + 1)^2.
template <class Acc>
void blurChannel(const uint8_t* in, uint8_t* out, int w, int64_t radius, std::vector<Acc>& box) {
  const int64_t taps = radius + 1;
  const int mask = w - 1;
  const Acc turns = static_cast<Acc>(taps / w);
  const int rest = static_cast<int>(taps % w);
  const int ahead = static_cast<int>(taps & mask), behind = static_cast<int>(radius & mask);

  Acc total = 0, first = 0;
  for (int x = 0; x < w; ++x) total += in[3 * x];
  for (int x = 0; x < rest; ++x) first += in[3 * x];
  box[0] = turns * total + first;
  for (int x = 0; x + 1 < w; ++x) box[x + 1] = box[x] - in[3 * x] + in[3 * ((x + ahead) & mask)];

  Acc boxTotal = 0, sum = 0;
  for (int x = 0; x < w; ++x) boxTotal += box[x];
  for (int j = 0; j < rest; ++j) sum += box[(w - j) & mask];
  sum += turns * boxTotal;

  const Acc norm = static_cast<Acc>(taps) * static_cast<Acc>(taps);
  const double inverse = 1.0 / static_cast<double>(norm);
  for (int x = 0;; ++x) {
    // The double quotient is within one of the exact one; the two checks make it exact.
    Acc q = static_cast<Acc>(static_cast<double>(sum) * inverse);
    if (q * norm > sum) --q;
    if ((q + 1) * norm <= sum) ++q;
    out[3 * x] = static_cast<uint8_t>(q);
    if (x + 1 == w) break;
    sum += box[x + 1] - box[(x - behind) & mask];
  }
}

template <class Acc>
void blurRows(int destination, int64_t radius) {
  const int w = layerWidth;
  std::vector<Acc> box(static_cast<size_t>(w));
  for (int y = 0; y < layerHeight; ++y) {
    const uint8_t* in = pixelAt(kScratch, 0, y);
    uint8_t* out = pixelAt(destination, 0, y);
    for (int c = 0; c < 3; ++c) blurChannel<Acc>(in + c, out + c, w, radius, box);
  }
}

}  // namespace

void motionBlur(int source, int destination, int radius) {
  if (radius < 0) return;  // the weights would not add up to a positive norm
  copyToScratch(source);
  // 64 bits hold 255 * (radius + 1)^2 up to radius + 1 = 2^27; wider radii take 128 bits.
  if (radius < (1 << 27))
    blurRows<int64_t>(destination, radius);
  else
    blurRows<__int128>(destination, radius);
}

void makeTilable(int source, int destination, int border) {
  copyToScratch(source);
  const int w = layerWidth, h = layerHeight, hw = w / 2, hh = h / 2;
  const int64_t r = hw - static_cast<int64_t>(border);
  const float r2 = static_cast<float>(static_cast<double>(r) * static_cast<double>(r));
  const float den = static_cast<float>(static_cast<double>(static_cast<int64_t>(hw) * hh) - r2);
  const float scale = den != 0.0f ? static_cast<float>(0.75 / den) : 75000.0f;
  for (int y = 0; y < h; ++y) {
    const int64_t dy2 = static_cast<int64_t>(y - hh) * (y - hh);
    const uint8_t* here = pixelAt(kScratch, 0, y);
    const uint8_t* mirrorRow = pixelAt(kScratch, 0, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const int64_t dx2 = static_cast<int64_t>(x - hw) * (x - hw);
      const float d = static_cast<float>(static_cast<double>(dx2 + dy2) - r2);
      if (!(d > 0.0f)) continue;  // inside the circle: the destination keeps its pixel
      float t = static_cast<float>(static_cast<double>(d) * scale);
      float a;
      if (t > 0.75) {
        a = 0.25f;
        t = 0.25f;
      } else {
        a = static_cast<float>(1.0 - t);
        t = static_cast<float>(t * 0.333333);
      }
      const uint8_t* p = here + 3 * x;
      const uint8_t* mx = here + 3 * (w - 1 - x);
      const uint8_t* mxy = mirrorRow + 3 * (w - 1 - x);
      const uint8_t* my = mirrorRow + 3 * x;
      uint8_t* out = pixelAt(destination, x, y);
      for (int c = 0; c < 3; ++c) {
        const int mirrors = mx[c] + mxy[c] + my[c];
        const double v = p[c] * static_cast<double>(a) + mirrors * static_cast<double>(t);
        out[c] = static_cast<uint8_t>(truncToInt(v) & 255);
      }
    }
  }
}
