// Wavelet image decoding speed beside libjpeg-turbo (quality-85 JPEG) and libpng, on the same
// colour picture (HWL at the encoder's defaults) at 128, 512 and 2048 pixels square; rates are
// output pixels per second (items = pixels). Each decoder runs on one thread (rate from CPU time)
// and on every hardware thread at once, each decoding its own copy (rate from wall time). A table
// at the end gives HWL's rate as a ratio to the other two measured in the same run.
//
//   bench_hwl                 the benchmarks
//   bench_hwl --rd_table      file size and PSNR of HWL at a few settings beside JPEG at
//                             similar sizes, for three procedural pictures
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwl.h"

namespace {

// Side of the pictures in the size and quality table and in the encode benchmark. decodeJpeg works
// at this side only, while the other helpers take it as a default.
constexpr int kSize = 512;

// ---- Procedural pictures: smooth gradients, shapes with soft edges, texture and noise ----

uint32_t hash(int x, int y, uint32_t seed) {
  // The coordinates are made unsigned first, so negative ones and large products wrap instead of
  // overflowing a signed type.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  // The shifts fold high bits into the low ones, which matters because lattice keeps only the low
  // 16 bits.
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

double lattice(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFF) / 65535.0; }

// Smoothly interpolated value noise in 0..1.
double valueNoise(double x, double y, uint32_t seed) {
  // Floor, not a plain cast, keeps the fractions in 0..1 for negative input: -0.25 gives cell -1
  // and fraction 0.75, where a cast would give cell 0 and -0.25.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  // This curve has zero slope at 0 and 1, so neighbouring cells meet without a visible crease; a
  // fraction of 0.25 becomes about 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
  const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Sums octaves of valueNoise, each with about twice the frequency and half the weight of the one
// before. Dividing by the summed weights (0.875 for three octaves) keeps the result in 0..1, so at
// least one octave is required.
double fbm(double x, double y, int octaves, uint32_t seed) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * valueNoise(x, y, seed + o);
    total += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

// Eased step from 0 at e0 to 1 at e1, clamped outside them. The edges must differ but may be given
// in falling order, which reverses the step: stillLife's (1.0, 0.96) gives 1 below 0.96, 0.5 at
// 0.98 and 0 from 1.0 on.
double smoothstep(double e0, double e1, double v) {
  const double t = std::fmin(1.0, std::fmax(0.0, (v - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
}

struct Rgb {
  double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Clamping comes before the conversion because the noise added in makePicture can push a channel
// below 0 or above 255, which the cast could not represent.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Landscape: sky gradient, sun, layered hills with grass texture, a lake.
Rgb landscape(double x, double y) {
  // mix does not clamp its factor, but the hills replace this colour below y = 0.65 at the latest,
  // so where the sky shows the factor stays under 0.85.
  Rgb c = mix({70, 120, 200}, {230, 200, 170}, y * 1.3);
  const double sun = std::hypot(x - 0.72, y - 0.25);
  c = mix(c, {255, 240, 200}, 1 - smoothstep(0.05, 0.07, sun));
  c = mix(c, {255, 250, 230}, 0.3 * (1 - smoothstep(0.0, 0.25, sun)));
  const double cloud = fbm(x * 6, y * 12, 5, 3);
  // Only noise above 0.55 shows as cloud, and the second factor fades the clouds out between y =
  // 0.3 and 0.5, before the hills begin.
  c = mix(c, {245, 245, 250}, smoothstep(0.55, 0.75, cloud) * (1 - smoothstep(0.3, 0.5, y)));
  // With the second noise coordinate fixed, the noise varies along x only and gives one ridge
  // height per column. y grows downwards, so a larger y lies below the ridge. The layers are
  // painted from back to front, each replacing what is behind it.
  const double hill1 = 0.55 + 0.06 * std::sin(x * 7 + 1) + 0.04 * fbm(x * 8, 0.5, 4, 9);
  const double hill2 = 0.68 + 0.05 * std::sin(x * 11 + 3) + 0.05 * fbm(x * 10, 1.5, 4, 19);
  if (y > hill1) {
    const double grass = fbm(x * 60, y * 60, 4, 5);
    c = mix({60, 90, 110}, {90, 120, 80}, smoothstep(hill1, hill1 + 0.1, y));
    c = mix(c, {50, 80, 40}, grass * 0.6);
  }
  if (y > hill2) {
    const double grass = fbm(x * 90, y * 90, 5, 7);
    c = mix({80, 140, 50}, {120, 160, 60}, grass);
    c = mix(c, {40, 60, 30}, smoothstep(0.7, 1.0, y) * 0.5);
  }
  // The lake's half width shrinks with depth, from 0.25 at y = 0.82 to 0.15 at y = 0.92. The front
  // ridge is never lower than y = 0.78, so the lake always lies on the front hill.
  if (y > 0.82 && std::fabs(x - 0.35) < 0.25 - (y - 0.82)) {
    const double ripple = 0.5 + 0.5 * std::sin(y * 300 + 8 * fbm(x * 20, y * 20, 3, 11));
    c = mix({60, 110, 170}, {120, 170, 220}, ripple * 0.6);
  }
  return c;
}

// Still life: vignetted backdrop with wood grain, shaded spheres with highlights and shadows.
Rgb stillLife(double x, double y) {
  // The stripes repeat 20 times across the picture, and the noise shifts them by up to three
  // periods, which bends them into grain.
  const double grain = 0.5 + 0.5 * std::sin((x * 40 + 6 * fbm(x * 3, y * 12, 4, 21)) * 3.14159);
  Rgb c = y > 0.6 ? mix({120, 80, 50}, {160, 110, 70}, grain) : Rgb{90, 95, 110};
  // The darkening starts 0.4 from the centre point and would be complete at 0.9; the farthest
  // corners, about 0.74 away, reach roughly 0.77 of it.
  c = mix(c, {20, 20, 25}, smoothstep(0.4, 0.9, std::hypot(x - 0.5, y - 0.45)));
  struct Ball {
    double cx, cy, r;
    Rgb colour;
  };
  const Ball balls[] = {{0.3, 0.55, 0.14, {200, 40, 30}},
                        {0.62, 0.5, 0.18, {230, 190, 60}},
                        {0.48, 0.72, 0.09, {60, 140, 70}}};
  // Every shadow is laid down before the first ball is drawn, so no shadow falls across a ball.
  for (const Ball& b : balls) {
    // Scaling the offsets turns a circle into a flat ellipse, shifted right and towards the ball's
    // base: a radius of 0.14 reaches about 0.22 sideways but only 0.05 up and down.
    const double shadow = std::hypot((x - b.cx - 0.05) / 1.6, (y - b.cy - b.r * 0.9) * 3);
    if (y > 0.6) c = mix(c, {30, 20, 15}, 0.6 * (1 - smoothstep(b.r * 0.5, b.r, shadow)));
  }
  for (const Ball& b : balls) {
    const double dx = (x - b.cx) / b.r, dy = (y - b.cy) / b.r, d2 = dx * dx + dy * dy;
    // Besides skipping pixels outside the ball, this keeps the square root below from getting a
    // negative argument.
    if (d2 >= 1.0) continue;
    const double nz = std::sqrt(1 - d2);
    // (dx, dy, nz) is the unit normal of the sphere, and its product with a nearly unit vector
    // gives light from the upper left front. Parts facing away are cut to 0 and keep only the 0.2
    // ambient share.
    const double light = std::fmax(0.0, -0.5 * dx - 0.6 * dy + 0.62 * nz);
    Rgb shade = {b.colour.r * (0.2 + 0.8 * light), b.colour.g * (0.2 + 0.8 * light),
                 b.colour.b * (0.2 + 0.8 * light)};
    // The high power confines the highlight to normals close to the light direction: light 0.9
    // adds only about 4 percent white.
    shade = mix(shade, {255, 255, 255}, std::pow(light, 30));
    c = mix(c, shade, smoothstep(1.0, 0.96, d2));
  }
  return c;
}

// City: sky with clouds, façades with windows, a street with noise.
Rgb city(double x, double y) {
  Rgb c = mix({150, 170, 200}, {200, 210, 220}, y);
  c = mix(c, {240, 240, 245}, smoothstep(0.5, 0.8, fbm(x * 5, y * 5, 6, 31)) * 0.8);
  for (int i = 0; i < 7; ++i) {
    // The second lattice argument picks an independent random value for each property of building
    // i, so the layout is the same on every run. Neighbours can overlap by up to 0.02, and the
    // later building then covers the earlier.
    const double left = i * 0.15 - 0.05 + 0.03 * lattice(i, 1, 41);
    const double right = left + 0.11 + 0.03 * lattice(i, 2, 41);
    const double top = 0.2 + 0.4 * lattice(i, 3, 41);
    if (x < left || x > right || y < top) continue;
    const Rgb wall = {100 + 80 * lattice(i, 4, 41), 90 + 60 * lattice(i, 5, 41),
                      80 + 50 * lattice(i, 6, 41)};
    c = mix(wall, {60, 60, 60}, 0.3 * fbm(x * 80, y * 80, 3, 51));
    // Position inside a window cell, counted from the building's top left corner. The test above
    // has already ruled out points left of or above it, so neither remainder is negative.
    const double wx = std::fmod((x - left) * 60, 1.0), wy = std::fmod((y - top) * 40, 1.0);
    if (wx > 0.3 && wx < 0.75 && wy > 0.3 && wy < 0.8)
      c = lattice(static_cast<int>(x * 60), static_cast<int>(y * 40), 61) > 0.6
              ? Rgb{250, 220, 140}
              : Rgb{40, 50, 70};
  }
  if (y > 0.85) c = mix({70, 70, 75}, {110, 110, 115}, fbm(x * 200, y * 200, 2, 71));
  return c;
}

using Scene = Rgb (*)(double, double);

// The seed changes only the per-pixel noise; the scenes carry their own fixed seeds, so their
// shapes stay the same.
std::vector<uint8_t> makePicture(Scene scene, uint32_t seed, int size = kSize) {
  std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at pixel centres in 0..1 coordinates gives the same composition at every size.
      const Rgb c = scene((x + 0.5) / size, (y + 0.5) / size);
      // One value in -3..3 is added to all three channels, so the noise changes brightness rather
      // than hue.
      const double grain = (lattice(x, y, seed) - 0.5) * 6;  // sensor-like noise
      uint8_t* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
      p[0] = toByte(c.r + grain);
      p[1] = toByte(c.g + grain);
      p[2] = toByte(c.b + grain);
    }
  return rgb;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, int quality, int side = kSize) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The null pointer lets the library allocate the output, which must go back through tjFree once
  // copied. A pitch of 0 means tightly packed rows.
  tjCompress2(tj, rgb.data(), side, 0, side, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
              TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

// The format and channel count must agree, since the buffer is sized from channels while the
// library writes whole pixels of the given format.
std::vector<uint8_t> decodeJpeg(tjhandle tj, const std::vector<uint8_t>& jpeg, int format,
                                int channels) {
  std::vector<uint8_t> out(kSize * kSize * channels);
  tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), kSize, 0, kSize, format, 0);
  return out;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgb, int side) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Called with no buffer, this only reports the space needed; the second call writes the file and
  // updates size to the bytes used.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<uint8_t> encodeHwlPicture(const std::vector<uint8_t>& rgb,
                                      const HwlEncodeSettings& settings, int side = kSize) {
  std::vector<uint8_t> out;
  const HwlResult r = encodeHwl({side, side, 3, rgb.data()}, settings, out);
  if (!r.ok()) std::fprintf(stderr, "bench_hwl: %s\n", r.message.c_str());
  return out;
}

// The bench picture at one size in the three formats, made once (benchmarks on several threads
// ask for it at the same time).
struct Files {
  std::vector<uint8_t> hwl, png, jpeg;
};

const Files& files(int side) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<Files>> made;
  // The lock is held while a picture is made, so other threads asking for it wait instead of
  // making it again. The returned reference stays valid after unlocking because entries are never
  // replaced or erased.
  const std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<Files>& f = made[side];
  if (!f) {
    const std::vector<uint8_t> rgb = makePicture(landscape, 1, side);
    f.reset(new Files{encodeHwlPicture(rgb, HwlEncodeSettings{}, side), encodePng(rgb, side),
                      encodeJpeg(rgb, 85, side)});
  }
  return *f;
}

void setRate(benchmark::State& state, int side, size_t bytes) {
  const double pixels = static_cast<double>(side) * side;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
  // This kind of counter is multiplied by the iteration count by the library, so it takes the
  // pixels of one iteration, 0.262 million at 512, unlike the total given to SetItemsProcessed.
  state.counters["Mpixel/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_HwlDecode(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  // Fetched before the timed loop, so making the picture and encoding it do not count towards the
  // decode time.
  const std::vector<uint8_t>& file = files(side).hwl;
  HwlHeader header;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    decodeHwlMemory(file.data(), file.size(), "bench", header, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  setRate(state, side, file.size());
}

void BM_PngDecode(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& png = files(side).png;
  std::vector<uint8_t> out(static_cast<size_t>(side) * side * 4);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    // The format is set after the begin call, which fills in the file's own format and would
    // overwrite an earlier choice. Four-byte BGRA matches the layout of HWL's colour output.
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state, side, png.size());
}

void BM_JpegDecode(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& jpeg = files(side).jpeg;
  // Each benchmark thread runs this function and so gets its own handle and output buffer; a
  // handle must not be used by two threads at once.
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> out(static_cast<size_t>(side) * side * 4);
  for (auto _ : state) {
    tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), side, 0, side, TJPF_BGRX, 0);
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  setRate(state, side, jpeg.size());
}

void BM_HwlEncode(benchmark::State& state) {
  const std::vector<uint8_t> rgb = makePicture(landscape, 1);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    encodeHwl({kSize, kSize, 3, rgb.data()}, HwlEncodeSettings{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state, kSize, out.size());
}
BENCHMARK(BM_HwlEncode)->Unit(benchmark::kMillisecond);

// ---- Rate-distortion table ----

double psnr(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& decoded, int stride,
            const int order[3]) {
  double sum = 0;
  for (int i = 0; i < kSize * kSize; ++i)
    for (int c = 0; c < 3; ++c) {
      // order gives the byte offset of red, green and blue inside a decoded pixel of stride bytes,
      // so BGRA and RGB output can both be compared with the RGB source.
      const double d = double(decoded[i * stride + order[c]]) - rgb[i * 3 + c];
      sum += d * d;
    }
  const double mse = sum / (3.0 * kSize * kSize);
  // Identical pictures have no finite PSNR, so 99 is reported for them. Otherwise a mean squared
  // error of 6.5025, for example, gives 40 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void printRateDistortion() {
  struct Named {
    const char* name;
    Scene scene;
  };
  const Named pictures[] = {{"landscape", landscape}, {"still life", stillLife}, {"city", city}};
  struct Setting {
    int bits[3];
    double threshold;
  };
  const Setting settings[] = {{{8, 7, 7}, 0}, {{8, 6, 6}, 2}, {{7, 5, 5}, 2}, {{7, 5, 5}, 4},
                              {{6, 4, 4}, 8}, {{5, 3, 3}, 12}};
  const int bgra[3] = {2, 1, 0}, rgbOrder[3] = {0, 1, 2};
  tjhandle tj = tjInitDecompress();
  // The level count and subsampling in this heading are fixed text and do not follow changes to
  // the encoder settings.
  std::printf("%dx%d colour pictures; HWL levels 4; JPEG 4:2:0 at the quality whose size is "
              "closest\n\n",
              kSize, kSize);
  std::printf("%-11s %-18s %9s %7s %8s | %7s %9s %7s %8s\n", "picture", "HWL bits / thresh",
              "bytes", "bpp", "PSNR dB", "JPEG q", "bytes", "bpp", "PSNR dB");
  for (const Named& p : pictures) {
    const std::vector<uint8_t> rgb = makePicture(p.scene, 7);
    for (const Setting& s : settings) {
      HwlEncodeSettings hs;
      std::copy(s.bits, s.bits + 3, hs.valueBits);
      hs.threshold = s.threshold;
      const std::vector<uint8_t> file = encodeHwlPicture(rgb, hs);
      HwlHeader header;
      std::vector<uint8_t> pixels;
      decodeHwlMemory(file.data(), file.size(), "rd", header, pixels);
      const double hwlPsnr = psnr(rgb, pixels, 4, bgra);

      int bestQ = 1;
      size_t bestSize = 0;
      // Every quality is tried, and a bestSize of 0 means none has been kept yet. Sizes are
      // compared as signed numbers so that a smaller file gives a negative difference instead of
      // wrapping; on a tie the lower quality stays.
      for (int q = 1; q <= 100; ++q) {
        const size_t size = encodeJpeg(rgb, q).size();
        if (bestSize == 0 || std::labs(long(size) - long(file.size())) <
                                 std::labs(long(bestSize) - long(file.size()))) {
          bestQ = q;
          bestSize = size;
        }
      }
      const std::vector<uint8_t> jpeg = encodeJpeg(rgb, bestQ);
      const double jpegPsnr = psnr(rgb, decodeJpeg(tj, jpeg, TJPF_RGB, 3), 3, rgbOrder);
      char label[32];
      std::snprintf(label, sizeof label, "%d,%d,%d / %g", s.bits[0], s.bits[1], s.bits[2],
                    s.threshold);
      std::printf("%-11s %-18s %9zu %7.3f %8.2f | %7d %9zu %7.3f %8.2f\n", p.name, label,
                  file.size(), file.size() * 8.0 / (kSize * kSize), hwlPsnr, bestQ, jpeg.size(),
                  jpeg.size() * 8.0 / (kSize * kSize), jpegPsnr);
    }
    // A closing row for each picture shows JPEG at the speed benchmarks' quality, with the HWL
    // columns left blank but padded to keep the alignment.
    const std::vector<uint8_t> q85 = encodeJpeg(rgb, 85);
    std::printf("%-11s %-18s %9s %7s %8s | %7d %9zu %7.3f %8.2f\n", p.name, "", "", "", "", 85,
                q85.size(), q85.size() * 8.0 / (kSize * kSize),
                psnr(rgb, decodeJpeg(tj, q85, TJPF_RGB, 3), 3, rgbOrder));
  }
  tjDestroy(tj);
}

// The console output as usual, then one line per size and thread count: each decoder's rate
// and HWL's as a ratio to libpng and libjpeg-turbo. With repetitions the best run of each counts:
// on a shared machine other work only ever slows a run down.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      // Aggregates such as mean and median are skipped, as are failed runs and runs without an
      // item rate, so only real measurements compete for the best.
      if (run.run_type != Run::RT_Iteration || run.error_occurred || rate == run.counters.end())
        continue;
      const std::string& codec = run.run_name.function_name;
      // Keeps the encode benchmark out of the table. The decoders' registered names must therefore
      // contain this word and match those looked up in Finalize.
      if (codec.find("Decode") == std::string::npos) continue;
      // A new entry starts at 0, so the first measured rate always replaces it.
      double& best =
          rates_[{std::atoi(run.run_name.args.c_str()), static_cast<int>(run.threads)}][codec];
      best = std::max(best, rate->second.value / 1e6);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %-7s %11s %11s %11s %9s %9s\n", "size", "threads", "HWL Mpx/s",
                "PNG Mpx/s", "JPEG Mpx/s", "HWL/PNG", "HWL/JPEG");
    for (const auto& [key, r] : rates_) {
      auto get = [&](const char* name) {
        const auto it = r.find(name);
        // A decoder left out by a benchmark filter has no entry; it prints as 0, and the checks
        // below avoid dividing by it.
        return it == r.end() ? 0.0 : it->second;
      };
      const double hwl = get("BM_HwlDecode"), png = get("BM_PngDecode"),
                   jpeg = get("BM_JpegDecode");
      std::printf("%-6d %-7d %11.1f %11.1f %11.1f %8.2fx %8.3fx\n", key.first, key.second, hwl,
                  png, jpeg, png > 0 ? hwl / png : 0.0, jpeg > 0 ? hwl / jpeg : 0.0);
    }
  }

 private:
  // Best rate in megapixels per second, keyed by side and thread count, then by benchmark name;
  // the ordered key also sorts the printed lines.
  std::map<std::pair<int, int>, std::map<std::string, double>> rates_;
};

void registerDecoders() {
  // hardware_concurrency may return 0 when the count is unknown, which becomes one thread.
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const struct {
    const char* name;
    void (*run)(benchmark::State&);
  } decoders[] = {{"BM_HwlDecode", BM_HwlDecode},
                  {"BM_PngDecode", BM_PngDecode},
                  {"BM_JpegDecode", BM_JpegDecode}};
  for (int side : {128, 512, 2048})
    for (const auto& d : decoders) {
      benchmark::RegisterBenchmark(d.name, d.run)->Arg(side)->Unit(benchmark::kMillisecond);
      // On a single hardware thread the second registration would only repeat the first.
      if (threads > 1)
        benchmark::RegisterBenchmark(d.name, d.run)
            ->Arg(side)
            ->Threads(threads)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for before the benchmark library parses the arguments, which would report this option
  // as unrecognised.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--rd_table") == 0) {
      printRateDistortion();
      return 0;
    }
  registerDecoders();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
