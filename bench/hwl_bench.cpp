// Wavelet image decoding speed beside libjpeg-turbo (quality-85 JPEG) and libpng, on the same
// 512 x 512 colour picture (HWL at the encoder's defaults); rates are output pixels per second
// (items = pixels).
//
//   bench_hwl                 the benchmarks
//   bench_hwl --rd_table      file size and PSNR of HWL at a few settings beside JPEG at
//                             similar sizes, for three procedural pictures
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hwl.h"

namespace {

constexpr int kSize = 512;

// ---- Procedural pictures: smooth gradients, shapes with soft edges, texture and noise ----

uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

double lattice(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFF) / 65535.0; }

// Smoothly interpolated value noise in 0..1.
double valueNoise(double x, double y, uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
  const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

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

uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Landscape: sky gradient, sun, layered hills with grass texture, a lake.
Rgb landscape(double x, double y) {
  Rgb c = mix({70, 120, 200}, {230, 200, 170}, y * 1.3);
  const double sun = std::hypot(x - 0.72, y - 0.25);
  c = mix(c, {255, 240, 200}, 1 - smoothstep(0.05, 0.07, sun));
  c = mix(c, {255, 250, 230}, 0.3 * (1 - smoothstep(0.0, 0.25, sun)));
  const double cloud = fbm(x * 6, y * 12, 5, 3);
  c = mix(c, {245, 245, 250}, smoothstep(0.55, 0.75, cloud) * (1 - smoothstep(0.3, 0.5, y)));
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
  if (y > 0.82 && std::fabs(x - 0.35) < 0.25 - (y - 0.82)) {
    const double ripple = 0.5 + 0.5 * std::sin(y * 300 + 8 * fbm(x * 20, y * 20, 3, 11));
    c = mix({60, 110, 170}, {120, 170, 220}, ripple * 0.6);
  }
  return c;
}

// Still life: vignetted backdrop with wood grain, shaded spheres with highlights and shadows.
Rgb stillLife(double x, double y) {
  const double grain = 0.5 + 0.5 * std::sin((x * 40 + 6 * fbm(x * 3, y * 12, 4, 21)) * 3.14159);
  Rgb c = y > 0.6 ? mix({120, 80, 50}, {160, 110, 70}, grain) : Rgb{90, 95, 110};
  c = mix(c, {20, 20, 25}, smoothstep(0.4, 0.9, std::hypot(x - 0.5, y - 0.45)));
  struct Ball {
    double cx, cy, r;
    Rgb colour;
  };
  const Ball balls[] = {{0.3, 0.55, 0.14, {200, 40, 30}},
                        {0.62, 0.5, 0.18, {230, 190, 60}},
                        {0.48, 0.72, 0.09, {60, 140, 70}}};
  for (const Ball& b : balls) {
    const double shadow = std::hypot((x - b.cx - 0.05) / 1.6, (y - b.cy - b.r * 0.9) * 3);
    if (y > 0.6) c = mix(c, {30, 20, 15}, 0.6 * (1 - smoothstep(b.r * 0.5, b.r, shadow)));
  }
  for (const Ball& b : balls) {
    const double dx = (x - b.cx) / b.r, dy = (y - b.cy) / b.r, d2 = dx * dx + dy * dy;
    if (d2 >= 1.0) continue;
    const double nz = std::sqrt(1 - d2);
    const double light = std::fmax(0.0, -0.5 * dx - 0.6 * dy + 0.62 * nz);
    Rgb shade = {b.colour.r * (0.2 + 0.8 * light), b.colour.g * (0.2 + 0.8 * light),
                 b.colour.b * (0.2 + 0.8 * light)};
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
    const double left = i * 0.15 - 0.05 + 0.03 * lattice(i, 1, 41);
    const double right = left + 0.11 + 0.03 * lattice(i, 2, 41);
    const double top = 0.2 + 0.4 * lattice(i, 3, 41);
    if (x < left || x > right || y < top) continue;
    const Rgb wall = {100 + 80 * lattice(i, 4, 41), 90 + 60 * lattice(i, 5, 41),
                      80 + 50 * lattice(i, 6, 41)};
    c = mix(wall, {60, 60, 60}, 0.3 * fbm(x * 80, y * 80, 3, 51));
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

std::vector<uint8_t> makePicture(Scene scene, uint32_t seed) {
  std::vector<uint8_t> rgb(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Rgb c = scene((x + 0.5) / kSize, (y + 0.5) / kSize);
      const double grain = (lattice(x, y, seed) - 0.5) * 6;  // sensor-like noise
      uint8_t* p = &rgb[(y * kSize + x) * 3];
      p[0] = toByte(c.r + grain);
      p[1] = toByte(c.g + grain);
      p[2] = toByte(c.b + grain);
    }
  return rgb;
}

const std::vector<uint8_t>& benchPicture() {
  static const std::vector<uint8_t> picture = makePicture(landscape, 1);
  return picture;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), kSize, 0, kSize, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
              TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

std::vector<uint8_t> decodeJpeg(tjhandle tj, const std::vector<uint8_t>& jpeg, int format,
                                int channels) {
  std::vector<uint8_t> out(kSize * kSize * channels);
  tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), kSize, 0, kSize, format, 0);
  return out;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kSize;
  image.height = kSize;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<uint8_t> encodeHwlPicture(const std::vector<uint8_t>& rgb,
                                      const HwlEncodeSettings& settings) {
  std::vector<uint8_t> out;
  const HwlResult r = encodeHwl({kSize, kSize, 3, rgb.data()}, settings, out);
  if (!r.ok()) std::fprintf(stderr, "bench_hwl: %s\n", r.message.c_str());
  return out;
}

void setRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kSize) * kSize / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HwlDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = encodeHwlPicture(benchPicture(), HwlEncodeSettings{});
  HwlHeader header;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    decodeHwlMemory(file.data(), file.size(), "bench", header, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
  setRate(state);
}
BENCHMARK(BM_HwlDecode)->Unit(benchmark::kMillisecond);


void BM_JpegDecode(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = encodeJpeg(benchPicture(), 85);
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> out(kSize * kSize * 4);
  for (auto _ : state) {
    tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), kSize, 0, kSize, TJPF_BGRX, 0);
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.counters["bytes"] = static_cast<double>(jpeg.size());
  setRate(state);
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
  const std::vector<uint8_t> png = encodePng(benchPicture());
  std::vector<uint8_t> out(kSize * kSize * 4);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
  setRate(state);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_HwlEncode(benchmark::State& state) {
  std::vector<uint8_t> out;
  for (auto _ : state) {
    encodeHwl({kSize, kSize, 3, benchPicture().data()}, HwlEncodeSettings{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state);
}
BENCHMARK(BM_HwlEncode)->Unit(benchmark::kMillisecond);

// ---- Rate-distortion table ----

double psnr(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& decoded, int stride,
            const int order[3]) {
  double sum = 0;
  for (int i = 0; i < kSize * kSize; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(decoded[i * stride + order[c]]) - rgb[i * 3 + c];
      sum += d * d;
    }
  const double mse = sum / (3.0 * kSize * kSize);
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
    const std::vector<uint8_t> q85 = encodeJpeg(rgb, 85);
    std::printf("%-11s %-18s %9s %7s %8s | %7d %9zu %7.3f %8.2f\n", p.name, "", "", "", "", 85,
                q85.size(), q85.size() * 8.0 / (kSize * kSize),
                psnr(rgb, decodeJpeg(tj, q85, TJPF_RGB, 3), 3, rgbOrder));
  }
  tjDestroy(tj);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--rd_table") == 0) {
      printRateDistortion();
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
