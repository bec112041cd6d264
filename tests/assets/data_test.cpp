// The data the builder writes: built twice from the repository's recipes, it must be the same
// bytes, and every file must load with the presentation's readers and look as its scene needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "hwl.h"
#include "run_builder.h"
#include "texgen.h"

namespace {

enum class Alpha { None, Own, Mask };

struct PictureCase {
  const char* name;
  Alpha alpha;
};

// Every picture of data/ with how the presentation gives it alpha; masks are NAME_alpha.
const PictureCase kPictures[] = {
    {"loading", Alpha::None},   {"cloud1", Alpha::Own},      {"flare", Alpha::None},
    {"intro1", Alpha::None},    {"intro2", Alpha::None},     {"text1", Alpha::Own},
    {"text2", Alpha::Own},      {"text3", Alpha::Own},       {"text4", Alpha::Own},
    {"quilsen1", Alpha::Mask},  {"quilsen2", Alpha::Own},    {"quilsen3", Alpha::Mask},
    {"quilsen4", Alpha::Own},   {"quilsen5", Alpha::Mask},   {"orvin1", Alpha::Mask},
    {"orvin2", Alpha::Own},     {"mabre1", Alpha::Mask},     {"mabre2", Alpha::Own},
    {"helikopter", Alpha::Mask}, {"helikopter2", Alpha::Own},
};

struct ScriptCase {
  const char* name;
  int size;      // as the presentation replays it
  int dominant;  // 0 red, 1 green, 2 blue: the hue its name promises
};

const ScriptCase kScripts[] = {
    {"sinetunnel", 512, 2}, {"greenwobbel", 256, 1}, {"redwobbel", 256, 0}, {"bluesine", 256, 2}};

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  uint8_t at(int x, int y, int channel) const { return bgra[(static_cast<size_t>(y) * width + x) * 4 + channel]; }
};

class Data : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = makeTempDir("assets");
    first_ = runBuilder(VIREOLUX_RECIPES_DIR, root_ / "a");
    second_ = runBuilder(VIREOLUX_RECIPES_DIR, root_ / "b");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void SetUp() override {
    ASSERT_EQ(first_.exitCode, 0) << first_.output;
    ASSERT_EQ(second_.exitCode, 0) << second_.output;
  }

  static Decoded decode(const std::string& name) {
    Decoded d;
    HwlHeader h;
    const HwlResult r = decodeHwl((root_ / "a" / (name + ".hwl")).string(), h, d.bgra);
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(h.depth, 24) << name;
    d.width = h.width;
    d.height = h.height;
    return d;
  }

  static fs::path root_;
  static BuilderRun first_, second_;
};

fs::path Data::root_;
BuilderRun Data::first_, Data::second_;

TEST_F(Data, TwoRunsWriteTheSameBytes) {
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "a")) {
    const fs::path other = root_ / "b" / entry.path().filename();
    ASSERT_TRUE(fs::exists(other)) << other;
    EXPECT_EQ(readFile(entry.path()), readFile(other)) << entry.path().filename();
    ++files;
  }
  // 4 scripts, 20 pictures, 6 masks and the soundtrack.
  EXPECT_EQ(files, 31u);
}

TEST_F(Data, ScriptsReplayTiledInTheirHue) {
  for (const ScriptCase& s : kScripts) {
    SCOPED_TRACE(s.name);
    uint32_t* pixels = nullptr;
    const TexResult r = loadTexScript(pixels, (root_ / "a" / (std::string(s.name) + ".tex")).c_str(), s.size, s.size, true);
    ASSERT_TRUE(r.ok()) << r.message;
    const int n = s.size;
    auto channel = [&](int x, int y, int c) { return static_cast<int>((pixels[y * n + x] >> (16 - 8 * c)) & 255); };
    double mean[3] = {0, 0, 0};
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c) mean[c] += channel(x, y, c);
    for (double& m : mean) m /= n * n;
    for (int c = 0; c < 3; ++c) {
      if (c == s.dominant) continue;
      EXPECT_GT(mean[s.dominant], mean[c] * 1.2) << "channel " << c;
    }
    // Seamless: the step from the last column to the first (and from the last row to the first)
    // is like the steps on either side of it; a seam stands out as a jump between smooth steps.
    auto columnStep = [&](int a, int b) {
      double sum = 0;
      for (int y = 0; y < n; ++y)
        for (int c = 0; c < 3; ++c) sum += std::abs(channel(a, y, c) - channel(b, y, c));
      return sum;
    };
    auto rowStep = [&](int a, int b) {
      double sum = 0;
      for (int x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c) sum += std::abs(channel(x, a, c) - channel(x, b, c));
      return sum;
    };
    EXPECT_LE(columnStep(n - 1, 0), 2 * std::max(columnStep(n - 2, n - 1), columnStep(0, 1)) + n);
    EXPECT_LE(rowStep(n - 1, 0), 2 * std::max(rowStep(n - 2, n - 1), rowStep(0, 1)) + n);
    std::free(pixels);
  }
}

TEST_F(Data, PicturesDecodeWithinTheBudget) {
  size_t total = 0;
  auto check = [&](const std::string& name) {
    const Decoded d = decode(name);
    EXPECT_EQ(d.width, d.height) << name;
    EXPECT_TRUE(d.width >= 64 && (d.width & (d.width - 1)) == 0) << name;
    total += fs::file_size(root_ / "a" / (name + ".hwl"));
  };
  for (const PictureCase& p : kPictures) {
    check(p.name);
    if (p.alpha == Alpha::Mask) check(std::string(p.name) + "_alpha");
  }
  EXPECT_LE(total, 2u << 20);  // 2 MiB
}

// Opacity (blue of the picture itself, or of its mask) is nil at the border, so cut-outs have no
// frame or fog around them, and the shape itself is there: solid for a masked picture, at least
// clearly visible for an own-alpha one (those are ghosts, translucent by design: a tinted ghost's
// opacity is its tint's blue share of the shading, under half for the warm ones).
TEST_F(Data, CutOutsHaveOpaqueShapesAndClearSurroundings) {
  for (const PictureCase& p : kPictures) {
    if (p.alpha == Alpha::None) continue;
    SCOPED_TRACE(p.name);
    const Decoded d = decode(p.alpha == Alpha::Mask ? std::string(p.name) + "_alpha" : p.name);
    const int solid = p.alpha == Alpha::Mask ? 200 : 100;
    int borderMax = 0;
    size_t opaque = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const int blue = d.at(x, y, 0);
        if (x < 2 || y < 2 || x >= d.width - 2 || y >= d.height - 2) borderMax = std::max(borderMax, blue);
        if (blue >= solid) ++opaque;
      }
    EXPECT_LE(borderMax, 2);
    EXPECT_GT(opaque, static_cast<size_t>(d.width) * d.height / 100);
  }
}

TEST_F(Data, GlowsFadeToBlackAtTheEdges) {
  for (const char* name : {"flare", "cloud1"}) {
    SCOPED_TRACE(name);
    const Decoded d = decode(name);
    for (int i = 0; i < d.width; ++i)
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(d.at(i, 0, c), 0);
        ASSERT_EQ(d.at(i, d.height - 1, c), 0);
        ASSERT_EQ(d.at(0, i, c), 0);
        ASSERT_EQ(d.at(d.width - 1, i, c), 0);
      }
    EXPECT_GE(d.at(d.width / 2, d.height / 2, 0), 200);
  }
}

TEST_F(Data, LoadingPictureLeavesADarkTrackForTheBar) {
  const Decoded d = decode("loading");
  auto rowMean = [&](int y) {
    double sum = 0;
    for (int x = 0; x < d.width; ++x) sum += d.at(x, y, 0) + d.at(x, y, 1) + d.at(x, y, 2);
    return sum / (3.0 * d.width);
  };
  // The bar covers rows 90 % to 95 % from the top.
  const int top = static_cast<int>(std::ceil(d.height * 0.9)), bottom = static_cast<int>(d.height * 0.95);
  for (int y = top; y < bottom; ++y) EXPECT_LT(rowMean(y), 12.0) << "row " << y;
  // A frame just outside the track is lighter than the track.
  double above = 0, below = 0;
  for (int k = 1; k <= 8; ++k) {
    above = std::max(above, rowMean(top - k));
    below = std::max(below, rowMean(bottom + k));
  }
  EXPECT_GT(above, 40.0);
  EXPECT_GT(below, 40.0);
}

}  // namespace
