/*
 * Holds the shared steps for rendered pictures: storage, parallel rows, blur, rotation, tone
 * mapping and conversion to bytes. A canvas keeps colour and coverage as two row-major planes of
 * equal size, and the blur and rotation treat both alike so they stay aligned. Values remain
 * floating point until the byte functions clamp and round them.
 */
#include "canvas.h"

#include <algorithm>
#include <atomic>
#include <thread>

Canvas makeCanvas(int width, int height) {
  Canvas c;
  c.width = width;
  c.height = height;
  // The cast comes before the multiplication, so the product is computed as size_t and not as int.
  c.rgb.assign(static_cast<size_t>(width) * height, Vec3{});
  c.cover.assign(static_cast<size_t>(width) * height, 0.0);
  return c;
}

void forEachRow(int height, const std::function<void(int)>& body) {
  const unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, which is treated as one thread.
  const int threads = static_cast<int>(std::clamp(hw == 0 ? 1u : hw, 1u, 8u));
  std::atomic<int> next{0};
  auto worker = [&] {
    // The atomic counter hands each row to exactly one worker. Rows run at the same time and in no
    // fixed order, so body must not depend on another row or write to shared data unguarded.
    for (int y = next++; y < height; y = next++) body(y);
  };
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works as well.
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // The workers hold references to next and body, so they must finish before this function
  // returns.
  for (auto& t : pool) t.join();
}

uint8_t toByte(double v) {
  if (!(v > 0)) return 0;  // NaN as well
  if (v >= 1) return 255;
  // Adding 0.5 rounds to the nearest step: 0.5 becomes floor(128.0) = 128.
  return static_cast<uint8_t>(std::min(255.0, std::floor(v * 255.0 + 0.5)));
}

std::vector<uint8_t> canvasBytes(const Canvas& c) {
  std::vector<uint8_t> out(c.rgb.size() * 3);
  for (size_t i = 0; i < c.rgb.size(); ++i) {
    out[3 * i] = toByte(c.rgb[i].x);
    out[3 * i + 1] = toByte(c.rgb[i].y);
    out[3 * i + 2] = toByte(c.rgb[i].z);
  }
  return out;
}

std::vector<uint8_t> coverageBytes(const Canvas& c) {
  std::vector<uint8_t> out(c.cover.size() * 3);
  for (size_t i = 0; i < c.cover.size(); ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = toByte(c.cover[i]);
  return out;
}

namespace {

std::vector<double> gaussianKernel(double sigma) {
  // Three sigmas on each side cover nearly the whole curve; sigma 1 gives 7 weights. Sigma must be
  // above 0, since it is a divisor below.
  const int r = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<double> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5 * i * i / (sigma * sigma));
  // Weights that sum to 1 keep the brightness of even areas.
  for (double& v : k) v /= sum;
  return k;
}

template <typename T>
void blurPlane(std::vector<T>& plane, int w, int h, const std::vector<double>& k) {
  const int r = static_cast<int>(k.size() / 2);
  // Rows are blurred into tmp and columns back into plane. Two passes cost 2 * (2r + 1) samples a
  // pixel instead of (2r + 1) squared, and the copy keeps blurred values out of later sums.
  std::vector<T> tmp(plane.size(), T{});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      T acc{};
      for (int i = -r; i <= r; ++i) {
        const int xx = x + i;
        // Samples outside the picture count as zero and the weights are not rescaled, so the edges
        // fade.
        if (xx >= 0 && xx < w) acc = acc + plane[static_cast<size_t>(y) * w + xx] * k[i + r];
      }
      tmp[static_cast<size_t>(y) * w + x] = acc;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      T acc{};
      for (int i = -r; i <= r; ++i) {
        const int yy = y + i;
        if (yy >= 0 && yy < h) acc = acc + tmp[static_cast<size_t>(yy) * w + x] * k[i + r];
      }
      plane[static_cast<size_t>(y) * w + x] = acc;
    }
}

}  // namespace

void blurCanvas(Canvas& c, double sigma) {
  const auto k = gaussianKernel(sigma);
  blurPlane(c.rgb, c.width, c.height, k);
  blurPlane(c.cover, c.width, c.height, k);
}

void rotate180(Canvas& c) {
  // Reversing a row-major plane sends (x, y) to (width - 1 - x, height - 1 - y), which is a half
  // turn.
  std::reverse(c.rgb.begin(), c.rgb.end());
  std::reverse(c.cover.begin(), c.cover.end());
}

Vec3 toneMap(Vec3 l) {
  auto curve = [](double v) {
    v = std::max(0.0, v);
    const double t = v / (1.0 + v * 0.55);  // soft shoulder keeps highlights from clipping flat
    // An input of 1 gives about 0.91, and full white is reached near 1.43. The clamp to 0 above
    // keeps pow from getting a negative base.
    return std::pow(std::min(1.0, t * 1.25), 1.0 / 2.2);
  };
  return {curve(l.x), curve(l.y), curve(l.z)};
}
