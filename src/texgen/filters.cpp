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
constexpr int kChunkSlack = 32;  // >= kColumns - 6 + kChunk - 1, whole chunks past the row end
}  // namespace

namespace {

void copyToScratch(int source) {
  std::memcpy(layers[kScratch], layers[source], static_cast<size_t>(layerWidth) * layerHeight * 3);
}

// Calls kernel(above, here, below, out, n) for every row, with n = 3 * W channel bytes and the
// three rows padded as described at the top of the file.
template <class Kernel>
void filterRows(int source, int destination, Kernel kernel) {
  copyToScratch(source);
  // kChunkSlack zero bytes after each padded row let the chunked kernels read whole chunks.
  const int w = layerWidth, h = layerHeight, n = w * 3, stride = n + 6 + kChunkSlack;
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

// The rank filters work on chunks of 16 output bytes with fixed-length inner loops over small
// local arrays: that shape lets the compiler turn them into byte-wise vector min/max.
constexpr int kChunk = 16, kColumns = 32;  // columns j .. j + 21 of a chunk, rounded up

inline uint8_t min8(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t max8(uint8_t a, uint8_t b) { return a < b ? b : a; }

// Calls chunk(first, result) for each chunk of 16 output bytes and stores the valid ones.
template <class Chunk>
void byChunks(uint8_t* out, int n, Chunk chunk) {
  for (int j = 0; j < n; j += kChunk) {
    uint8_t result[kChunk];
    chunk(j, result);
    std::memcpy(out + j, result, static_cast<size_t>(n - j < kChunk ? n - j : kChunk));
  }
}

// Sorted columns of three: lo, mid, hi of (a, b, c) at kColumns consecutive bytes.
struct SortedColumns {
  uint8_t lo[kColumns], mid[kColumns], hi[kColumns];
  SortedColumns(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c) {
    for (int i = 0; i < kColumns; ++i) {
      const uint8_t x = a[i], y = b[i], z = c[i];
      const uint8_t mn = min8(x, y), mx = max8(x, y);
      lo[i] = min8(mn, z);
      hi[i] = max8(mx, z);
      mid[i] = max8(mn, min8(mx, z));
    }
  }
};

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
    byChunks(out, n, [&](int j, uint8_t* result) {
      const SortedColumns col(a + j, b + j, c + j);
      for (int i = 0; i < kChunk; ++i) result[i] = min8(min8(col.lo[i], col.lo[i + 3]), col.lo[i + 6]);
    });
  });
}

void dilateLayer(int source, int destination) {
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    byChunks(out, n, [&](int j, uint8_t* result) {
      const SortedColumns col(a + j, b + j, c + j);
      for (int i = 0; i < kChunk; ++i) result[i] = max8(max8(col.hi[i], col.hi[i + 3]), col.hi[i + 6]);
    });
  });
}

void medianLayer(int source, int destination) {
  // With each column of three sorted, the median of the nine is the median of the largest of
  // the three minima, the median of the three medians and the smallest of the three maxima.
  filterRows(source, destination, [](const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
    byChunks(out, n, [&](int j, uint8_t* result) {
      const SortedColumns col(a + j, b + j, c + j);
      for (int i = 0; i < kChunk; ++i) {
        const uint8_t lo = max8(max8(col.lo[i], col.lo[i + 3]), col.lo[i + 6]);
        const uint8_t hi = min8(min8(col.hi[i], col.hi[i + 3]), col.hi[i + 6]);
        const uint8_t m0 = col.mid[i], m1 = col.mid[i + 3], m2 = col.mid[i + 6];
        const uint8_t mid = max8(min8(m0, m1), min8(max8(m0, m1), m2));
        result[i] = max8(min8(lo, mid), min8(max8(lo, mid), hi));
      }
    });
  });
}
