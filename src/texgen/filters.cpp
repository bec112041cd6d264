// The 3 x 3 neighbourhood filters. Each copies its source into scratch and then walks scratch row
// by row through a ring of three padded rows: a padded row repeats the last pixel before the first
// and the first after the last, so the wrap-around at the left and right edges costs nothing in the
// inner loops and each channel byte j sees its left and right neighbours at j and j + 6 (centre
// j + 3). The inner loops are plain integer code over bytes, which the compiler vectorises.
#include "filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "filters_local.h"
#include "layers.h"
#include "pixel.h"

namespace {

void copyToScratch(int source) {
  std::memcpy(layers[kScratch], layers[source], static_cast<size_t>(layerWidth) * layerHeight * 3);
}

// Calls kernel(above, here, below, out, n) for every row, with n = 3 * W channel bytes and the
// three rows padded as described at the top of the file.
template <class Kernel>
void filterRows(int source, int destination, Kernel kernel) {
  copyToScratch(source);
  const int w = layerWidth, h = layerHeight, n = w * 3, stride = n + 6;
  std::vector<uint8_t> ring(static_cast<size_t>(stride) * 3);
  const uint8_t* scratch = layers[kScratch];
  auto pad = [&](int y, uint8_t* dst) {
    const uint8_t* src = scratch + static_cast<size_t>(y) * n;
    std::memcpy(dst, src + n - 3, 3);
    std::memcpy(dst + 3, src, n);
    std::memcpy(dst + 3 + n, src, 3);
  };
  uint8_t* slot[3] = {ring.data(), ring.data() + stride, ring.data() + 2 * stride};
  pad(h - 1, slot[0]);
  pad(0, slot[1]);
  for (int y = 0; y < h; ++y) {
    pad((y + 1) & heightMask, slot[2]);
    kernel(slot[0], slot[1], slot[2], layers[destination] + static_cast<size_t>(y) * n, n);
    std::rotate(slot, slot + 1, slot + 3);
  }
}

inline int sort2Min(int a, int b) { return a < b ? a : b; }
inline int sort2Max(int a, int b) { return a < b ? b : a; }

}  // namespace

void blurLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      const unsigned sum = a[j] + 2u * a[j + 3] + a[j + 6] + 2u * b[j] + 4u * b[j + 3] + 2u * b[j + 6] +
                           c[j] + 2u * c[j + 3] + c[j + 6];
      out[j] = static_cast<uint8_t>(sum >> 4);
    }
  });
}

void sharpenLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      const int v = (5 * b[j + 3]) / 2 - (a[j] + c[j] + a[j + 6] + c[j + 6]) / 8 -
                    (b[j] + b[j + 6] + a[j + 3] + c[j + 3]) / 4;
      out[j] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
    }
  });
}

void edgeHLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    (void)b;
    for (int j = 0; j < n; ++j) {
      const int g = a[j] + 2 * a[j + 3] + a[j + 6] - c[j] - 2 * c[j + 3] - c[j + 6];
      out[j] = static_cast<uint8_t>(std::min(255, 2 * std::abs(g)));
    }
  });
}

void edgeVLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      const int g = a[j] + 2 * b[j] + c[j] - a[j + 6] - 2 * b[j + 6] - c[j + 6];
      out[j] = static_cast<uint8_t>(std::min(255, 2 * std::abs(g)));
    }
  });
}

void embossLayer(int source, int destination) {
  const uint8_t* root = embossRootTable();
  filterRows(source, destination, [root](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      const int gx = 128 - a[j] - b[j] - c[j] + a[j + 6] + b[j + 6] + c[j + 6];
      const int gy = 128 - a[j] - a[j + 3] - a[j + 6] + c[j] + c[j + 3] + c[j + 6];
      const unsigned q = static_cast<unsigned>(gx * gx + gy * gy);
      out[j] = q < kEmbossRootSize ? root[q] : 255;
    }
  });
}

void sculptureLayer(int source, int destination) {
  const SculptureTable& table = sculptureTable();
  filterRows(source, destination, [&table](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      const int gx = a[j] + 2 * b[j] + c[j] - a[j + 6] - 2 * b[j + 6] - c[j + 6];
      const int gy = a[j] + 2 * a[j + 3] + a[j + 6] - c[j] - 2 * c[j + 3] - c[j + 6];
      out[j] = sculptureValue(table, gx, gy);
    }
  });
}

void erodeLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      uint8_t m = std::min(std::min(a[j], a[j + 3]), a[j + 6]);
      m = std::min(m, std::min(std::min(b[j], b[j + 3]), b[j + 6]));
      out[j] = std::min(m, std::min(std::min(c[j], c[j + 3]), c[j + 6]));
    }
  });
}

void dilateLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      uint8_t m = std::max(std::max(a[j], a[j + 3]), a[j + 6]);
      m = std::max(m, std::max(std::max(b[j], b[j + 3]), b[j + 6]));
      out[j] = std::max(m, std::max(std::max(c[j], c[j + 3]), c[j + 6]));
    }
  });
}

void medianLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    for (int j = 0; j < n; ++j) {
      // Sort each column of three, then the median of nine is the median of (largest of the
      // minima, median of the medians, smallest of the maxima).
      int a0 = a[j], a1 = b[j], a2 = c[j];
      int b0 = a[j + 3], b1 = b[j + 3], b2 = c[j + 3];
      int c0 = a[j + 6], c1 = b[j + 6], c2 = c[j + 6];
      auto sort3 = [](int& x, int& y, int& z) {
        int t = sort2Min(x, y); y = sort2Max(x, y); x = t;
        t = sort2Min(y, z); z = sort2Max(y, z); y = t;
        t = sort2Min(x, y); y = sort2Max(x, y); x = t;
      };
      sort3(a0, a1, a2);
      sort3(b0, b1, b2);
      sort3(c0, c1, c2);
      const int lo = sort2Max(sort2Max(a0, b0), c0);
      const int hi = sort2Min(sort2Min(a2, b2), c2);
      int m0 = a1, m1 = b1, m2 = c1;
      sort3(m0, m1, m2);
      int x = lo, y = m1, z = hi;
      sort3(x, y, z);
      out[j] = static_cast<uint8_t>(y);
    }
  });
}
