/*
 * Computes pictures from nothing but their parameters: interpolated noise, sine waves, a radial
 * glow, flat colour, checkers, blobs, the Mandelbrot set and a cellular automaton. The functions
 * write straight into the RGB bytes of the layer they are given and take its size and wrap masks
 * from the shared state. The random ones draw from one shared sequence, so the number and order of
 * draws decide the picture. perlinNoise builds on subPlasma and overwrites the scratch buffer. The
 * casts between double and float fix where rounding happens, so a rearranged formula can change
 * output bytes.
 */
#include "generators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "layers.h"
#include "pixel.h"

// The cast comes first so that the whole product is formed in size_t rather than int.
static size_t layerBytes() { return static_cast<size_t>(layerWidth) * layerHeight * 3; }

static void setGrey(uint8_t* p, uint8_t v) { p[0] = p[1] = p[2] = v; }

// Weights of the interpolation offsets first, first + 1, ..., last - 1 along one axis.
static std::vector<float> plasmaWeights(int64_t first, int64_t last, float inv) {
  std::vector<float> w;
  w.reserve(static_cast<size_t>(last - first));
  for (int64_t j = first; j < last; ++j)
    w.push_back(cosineWeight(static_cast<float>(static_cast<double>(j) * inv)));
  return w;
}

// Places random values on a grid of spacing step, then fills each cell by blending its four
// corners. Seed 0 continues the running random sequence instead of restarting it, which
// perlinNoise relies on for its later octaves.
void subPlasma(int layer, int step, int seed, int amplitude, bool rgb) {
  if (step < 1) return;
  std::memset(layers[layer], 0, layerBytes());
  if (seed != 0) randomSeed = static_cast<uint32_t>(seed);
  // The mask gives an even range only for powers of two: amplitude 64 yields 0..63, but 96 gives
  // mask 95 (binary 1011111), which can never produce 32..63. Amplitude 1 gives mask 0 and a black
  // grid; amplitude 0 wraps to all ones and keeps the full byte.
  const uint32_t mask = static_cast<uint32_t>(amplitude) - 1u;
  // 64-bit loop counters: a huge step must end the loop, not overflow it.
  for (int64_t y = 0; y < layerHeight; y += step) {
    for (int64_t x = 0; x < layerWidth; x += step) {
      uint8_t* p = pixelAt(layer, static_cast<int>(x), static_cast<int>(y));
      // Draws run row by row, one per grid point or three in red, green, blue order; another order
      // would give another picture for the same seed.
      p[0] = static_cast<uint8_t>(nextRandom() & mask);
      if (rgb) {
        p[1] = static_cast<uint8_t>(nextRandom() & mask);
        p[2] = static_cast<uint8_t>(nextRandom() & mask);
      } else {
        p[1] = p[2] = p[0];
      }
    }
  }
  // With step 1 every pixel is already a grid point, so there is nothing to interpolate.
  if (step < 2) return;

  const float inv = static_cast<float>(1.0 / step);
  // A cell writes step x step pixels with wrap-around. When step exceeds a side, several offsets
  // land on the same pixel and only the last one in loop order survives (the corners are read
  // before the cell writes), so only the last `side` offsets of each axis need computing. This
  // keeps huge steps cheap and gives the same bytes as the full loop.
  const int64_t firstJ = std::max<int64_t>(0, static_cast<int64_t>(step) - layerWidth);
  // For example, step 1024 on a side of 256 starts at offset 768 and computes 256 weights instead
  // of 1024.
  const int64_t firstI = std::max<int64_t>(0, static_cast<int64_t>(step) - layerHeight);
  const std::vector<float> wx = plasmaWeights(firstJ, step, inv);
  const std::vector<float> wy = plasmaWeights(firstI, step, inv);
  const uint32_t wm = static_cast<uint32_t>(widthMask), hm = static_cast<uint32_t>(heightMask);

  // The four corner weights of every offset, as blendWeighted forms them, shared by all cells.
  // Steps above 256 (one or two cells per side, at most) blend directly instead of building a
  // table of up to a whole layer.
  if (wx.size() * wy.size() > 256 * 256) {
    for (int64_t y = 0; y < layerHeight; y += step) {
      for (int64_t x = 0; x < layerWidth; x += step) {
        const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
        // The mask joins the last cell to the first, which makes the noise tile: with width 256,
        // mask 255 and step 64, the cell at 192 takes its right corners from 256 & 255 = 0.
        const uint32_t x1 = (x0 + static_cast<uint32_t>(step)) & wm;
        const uint32_t y1 = (y0 + static_cast<uint32_t>(step)) & hm;
        // The corners are copied out because the loops below overwrite those same pixels while the
        // blend still needs their old values.
        uint8_t c00[3], c10[3], c01[3], c11[3];
        std::memcpy(c00, pixelAt(layer, x0, y0), 3);
        std::memcpy(c10, pixelAt(layer, x1, y0), 3);
        std::memcpy(c01, pixelAt(layer, x0, y1), 3);
        std::memcpy(c11, pixelAt(layer, x1, y1), 3);
        for (size_t i = 0; i < wy.size(); ++i) {
          const int py = static_cast<int>((y0 + static_cast<uint32_t>(firstI + i)) & hm);
          for (size_t j = 0; j < wx.size(); ++j) {
            const int px = static_cast<int>((x0 + static_cast<uint32_t>(firstJ + j)) & wm);
            blendWeighted(c00, c10, c01, c11, wx[j], wy[i], pixelAt(layer, px, py));
          }
        }
      }
    }
    return;
  }
  struct Weights { float w00, w10, w01, w11; };
  std::vector<Weights> table(wy.size() * wx.size());
  for (size_t i = 0; i < wy.size(); ++i)
    for (size_t j = 0; j < wx.size(); ++j) {
      const double ax = wx[j], ay = wy[i];
      // Each product is narrowed to float before it is used, so keeping the weights in double
      // could change the truncated bytes.
      table[i * wx.size() + j] = {static_cast<float>((1.0 - ax) * (1.0 - ay)),
                                  static_cast<float>(ax * (1.0 - ay)),
                                  static_cast<float>((1.0 - ax) * ay), static_cast<float>(ax * ay)};
    }

  for (int64_t y = 0; y < layerHeight; y += step) {
    for (int64_t x = 0; x < layerWidth; x += step) {
      const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
      const uint32_t x1 = (x0 + static_cast<uint32_t>(step)) & wm;
      const uint32_t y1 = (y0 + static_cast<uint32_t>(step)) & hm;
      double c[4][3];  // corners 00, 10, 01, 11, read before the cell writes over them
      const uint8_t* corners[4] = {pixelAt(layer, x0, y0), pixelAt(layer, x1, y0),
                                   pixelAt(layer, x0, y1), pixelAt(layer, x1, y1)};
      for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 3; ++ch) c[k][ch] = corners[k][ch];
      // The pointer restarts for each cell and advances with j, so the loops must visit the
      // offsets in the same row-major order in which the table was filled.
      const Weights* w = table.data();
      for (size_t i = 0; i < wy.size(); ++i) {
        const int py = static_cast<int>((y0 + static_cast<uint32_t>(firstI + i)) & hm);
        uint8_t* row = pixelAt(layer, 0, py);
        for (size_t j = 0; j < wx.size(); ++j, ++w) {
          uint8_t* p = row + 3 * ((x0 + static_cast<uint32_t>(firstJ + j)) & wm);
          for (int ch = 0; ch < 3; ++ch)
            p[ch] = static_cast<uint8_t>(truncToInt(c[0][ch] * w->w00 + c[1][ch] * w->w10 +
                                                    c[2][ch] * w->w01 + c[3][ch] * w->w11));
        }
      }
    }
  }
}

void sinePlasma(int layer, float freqX, float freqY, float amplitude) {
  const float a = static_cast<float>(amplitude * 0.00390625);
  // The horizontal term depends on x alone, so it is computed once and reused by every row.
  std::vector<double> column(static_cast<size_t>(layerWidth));
  for (int x = 0; x < layerWidth; ++x)
    column[x] = std::sin(static_cast<double>(x) * freqX) * 63.5;
  for (int y = 0; y < layerHeight; ++y) {
    const float r = static_cast<float>(std::sin(static_cast<double>(y) * freqY) * 63.5 + 127.0);
    uint8_t* p = pixelAt(layer, 0, y);
    for (int x = 0; x < layerWidth; ++x, p += 3)
      setGrey(p, static_cast<uint8_t>(truncToInt((column[x] + r) * a)));
  }
}

// Sums octaves of subPlasma, halving the step and scaling the amplitude by persistence / 256 each
// round. The layer must not be the scratch buffer, since each octave clears that buffer before it
// is added. With octaves at 1 or less the layer stays black.
void perlinNoise(int layer, int step, int seed, int amplitude, int persistence, int octaves,
                 bool rgb) {
  if (step < 1) return;
  // Amplitude 1 leaves the layer black; this call only seeds and advances the random sequence.
  subPlasma(layer, step, seed, 1, rgb);
  uint32_t amp = static_cast<uint32_t>(amplitude);
  // At most 31 rounds: step halves each time and the loop ends when it reaches 0.
  for (int octave = 1; octave < octaves; ++octave) {
    // Amplitude is scaled before its first use: 128 with persistence 128 gives octaves of 64, 32,
    // 16 and so on. Stopping at 0 matters because subPlasma would turn amplitude 0 into a
    // full-range mask.
    amp = (amp * static_cast<uint32_t>(persistence)) >> 8;
    if (amp == 0) break;
    step >>= 1;
    if (step <= 0) break;
    // Seed 0 lets each octave continue the sequence, so the octaves do not restart from the same
    // draws.
    subPlasma(kScratch, step, 0, static_cast<int>(amp), rgb);
    uint8_t* dst = layers[layer];
    const uint8_t* src = layers[kScratch];
    const size_t n = layerBytes();
    // The sum is formed in int and saturates, so bright spots stay at 255 instead of wrapping to
    // dark.
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(std::min(255, dst[i] + src[i]));
  }
}

// Draws a glow that is 255 at the centre and falls linearly with distance. Distances are scaled by
// the half sides, so the glow is an ellipse on a layer that is not square. With falloff 1 the
// middle of the left edge has d = 1 and gets about 255 - 180 = 75.
void particle(int layer, float falloff) {
  const int hw = layerWidth / 2, hh = layerHeight / 2;
  const float ix = static_cast<float>(1.0 / hw), iy = static_cast<float>(1.0 / hh);
  const float f = static_cast<float>(falloff * 180.0);
  std::vector<float> nxs(static_cast<size_t>(layerWidth));
  for (int x = 0; x < layerWidth; ++x) nxs[x] = static_cast<float>((x - hw) * static_cast<double>(ix));
  for (int y = 0; y < layerHeight; ++y) {
    const float ny = static_cast<float>((y - hh) * static_cast<double>(iy));
    const double ny2 = static_cast<double>(ny) * ny;
    uint8_t* p = pixelAt(layer, 0, y);
    for (int x = 0; x < layerWidth; ++x, p += 3) {
      const double nx = nxs[x];
      const float d = fastSqrt(static_cast<float>(nx * nx + ny2));
      setGrey(p, clampByte(static_cast<float>(255.0 - static_cast<double>(d) * f)));
    }
  }
}

// Only the low 8 bits of each component are used, so 256 counts as 0.
void colorLayer(int layer, int red, int green, int blue) {
  const uint8_t c[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                        static_cast<uint8_t>(blue)};
  uint8_t* p = layers[layer];
  const size_t n = static_cast<size_t>(layerWidth) * layerHeight;
  for (size_t i = 0; i < n; ++i, p += 3) std::memcpy(p, c, 3);
}

void checkerBoardLayer(int layer, int cellWidth, int cellHeight, int red1, int green1, int blue1,
                       int red2, int green2, int blue2) {
  // A zero cell size would divide by zero below; the layer is then left untouched.
  if (cellWidth == 0 || cellHeight == 0) return;
  uint8_t first[3] = {static_cast<uint8_t>(red1), static_cast<uint8_t>(green1),
                      static_cast<uint8_t>(blue1)};
  uint8_t second[3] = {static_cast<uint8_t>(red2), static_cast<uint8_t>(green2),
                       static_cast<uint8_t>(blue2)};
  uint8_t pen[3];
  // Each call loads the pen with first and exchanges the two colours, so successive calls
  // alternate the pen. At the top left both the row test and the column test fire, so the first
  // cell is drawn in the second colour.
  auto swap = [&] {
    std::memcpy(pen, first, 3);
    std::memcpy(first, second, 3);
    std::memcpy(second, pen, 3);
  };
  // Division and remainder by a negative cell size are defined in C++ (x >= 0, so no INT_MIN / -1).
  const bool extra = (layerWidth / cellWidth) % 2 == 0 && layerWidth % cellWidth != 0;
  for (int y = 0; y < layerHeight; ++y) {
    if (y % cellHeight == 0) swap();
    uint8_t* p = pixelAt(layer, 0, y);
    for (int x = 0; x < layerWidth; ++x, p += 3) {
      if (x % cellWidth == 0) swap();
      std::memcpy(p, pen, 3);
    }
    // Restores the parity when a row makes an odd number of swaps because of a partial last cell.
    // Width 256 with cells of 100 swaps at 0, 100 and 200; the extra swap makes four, so the next
    // row begins with the same colour.
    if (extra) swap();
  }
}

// Sums a smooth falloff around up to 16 random centres. Unlike subPlasma it reseeds even when seed
// is 0. Distances do not wrap, so a blob near an edge is cut off there.
void blobsLayer(int layer, int seed, int blobCount, bool rgb) {
  constexpr int kMaxBlobs = 16;
  randomSeed = static_cast<uint32_t>(seed);
  const int count = std::clamp(blobCount, 0, kMaxBlobs);
  int bx[kMaxBlobs], by[kMaxBlobs];
  float c[3][kMaxBlobs];
  auto brightness = [] {
    // Maps the low byte of a draw to a peak brightness between 15 and 165.
    return static_cast<float>(((nextRandom() & 255) * 0.00392156862745 + 0.1) * 150.0);
  };
  for (int i = 0; i < count; ++i) {
    bx[i] = static_cast<int>(((nextRandom() * static_cast<uint32_t>(layerWidth)) >> 8) &
                             static_cast<uint32_t>(widthMask));
    by[i] = static_cast<int>(((nextRandom() * static_cast<uint32_t>(layerHeight)) >> 8) &
                             static_cast<uint32_t>(heightMask));
    c[0][i] = brightness();
    if (rgb) {
      c[1][i] = brightness();
      c[2][i] = brightness();
    }
  }
  // Scales squared distance so that a reaches 1 at about a third of the layer's area: on 256 x 256
  // that is a distance of about 148 pixels.
  const double k = static_cast<float>(1.0 / (layerWidth * layerHeight * 0.333333));
  for (int y = 0; y < layerHeight; ++y) {
    uint8_t* p = pixelAt(layer, 0, y);
    for (int x = 0; x < layerWidth; ++x, p += 3) {
      float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
      for (int i = 0; i < count; ++i) {
        const int dx = bx[i] - x, dy = by[i] - y;
        const double a = static_cast<float>((dx * dx + dy * dy) * k);
        const double b = static_cast<float>(a * a);
        // The cubic is 1 at the centre and falls to about 0 at a = 1. There is no cutoff: it rises
        // slightly again and turns negative beyond a = 2.25, so a distant blob darkens the sum.
        const double f =
            static_cast<float>(b * (-0.444444) * a + b * 1.888888 - a * 2.444444 + 1.0);
        s0 = static_cast<float>(s0 + f * c[0][i]);
        if (rgb) {
          s1 = static_cast<float>(s1 + f * c[1][i]);
          s2 = static_cast<float>(s2 + f * c[2][i]);
        }
      }
      p[0] = clampByte(s0);
      p[1] = rgb ? clampByte(s1) : p[0];
      p[2] = rgb ? clampByte(s2) : p[0];
    }
  }
}

// Iterates z = z * z + c from z = c and returns the number of steps before the squared length
// exceeds bailout, at most 255. With c = 1 and bailout 4, z runs 1, 2, 5: 4 is not above 4 but 25
// is, so the result is 2.
static int escapeCount(float cx, float cy, double bailout) {
  float zr = cx, zi = cy;
  for (int n = 0;; ++n) {
    const float zr2 = static_cast<float>(static_cast<double>(zr) * zr);
    const float zi2 = static_cast<float>(static_cast<double>(zi) * zi);
    if (static_cast<double>(zr2) + zi2 > bailout) return n;
    // The imaginary part must be updated first, because it needs the old zr; the real part uses
    // the squares saved above.
    zi = static_cast<float>(2.0 * zr * zi + cy);
    zr = static_cast<float>(static_cast<double>(zr2) - zi2 + cx);
    if (n >= 255) return 255;
  }
}

void mandelBrot(int layer, float left, float spanX, float top, float spanY, float bailout) {
  const float dx = static_cast<float>(static_cast<double>(spanX) / layerWidth);
  const float dy = static_cast<float>(static_cast<double>(spanY) / layerHeight);
  float cy = top;
  for (int y = 0; y < layerHeight; ++y) {
    float cx = left;
    uint8_t* p = pixelAt(layer, 0, y);
    for (int x = 0; x < layerWidth; ++x, p += 3) {
      const int n = escapeCount(cx, cy, bailout);
      // Points that never escape come out pure red (255, 0, 0), and those that escape at once come
      // out cyan (0, 255, 255).
      p[0] = static_cast<uint8_t>(n);
      p[1] = p[2] = static_cast<uint8_t>(255 - n);
      // The coordinate is accumulated in float, so its rounding builds up along the row; computing
      // left + x * dx instead could change counts near the set's border.
      cx = static_cast<float>(static_cast<double>(cx) + dx);
    }
    cy = static_cast<float>(static_cast<double>(cy) + dy);
  }
}

// Runs a one-dimensional automaton down the layer: row 0 is random and each later row follows from
// the one above, so rows must be filled from top to bottom. The initial clear matters because only
// lit cells are written.
void cellMachine(int layer, int seed, int rule) {
  randomSeed = static_cast<uint32_t>(seed);
  std::memset(layers[layer], 0, layerBytes());
  for (int x = 0; x < layerWidth; ++x)
    if ((nextRandom() >> 10) == 0) setGrey(pixelAt(layer, x, 0), 255);
  const uint32_t bits = static_cast<uint32_t>(rule);
  for (int y = 1; y < layerHeight; ++y) {
    for (int x = 0; x < layerWidth; ++x) {
      // The left neighbour is bit 0, the centre bit 1 and the right bit 2, with wrap-around at the
      // sides. Rule 2 has only bit 1 set, so a cell lights when just its left neighbour is lit (n
      // = 1), and a lone dot moves one pixel right per row. Rule bits above 7 have no effect.
      const int n = (pixelAt(layer, (x - 1) & widthMask, y - 1)[0] != 0 ? 1 : 0) +
                    (pixelAt(layer, x, y - 1)[0] != 0 ? 2 : 0) +
                    (pixelAt(layer, (x + 1) & widthMask, y - 1)[0] != 0 ? 4 : 0);
      if ((bits >> n) & 1u) setGrey(pixelAt(layer, x, y), 255);
    }
  }
}
