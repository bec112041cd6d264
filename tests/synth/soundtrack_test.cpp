// The shipped soundtrack, built once for this binary (twice, for the determinism check): its files,
// its loudness and peaks, its silence at the end, its place on the show's schedule and the accents
// the blue-cube scene flashes on.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsp.h"
#include "encode.h"
#include "master.h"
#include "soundtrack.h"
#include "temp_dir.h"

using namespace synth;

namespace {

std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

struct Pcm {
  long rate = 0;
  int channels = 0;
  std::vector<float> left, right;
};

Pcm decodeMp3(const std::string& path, std::string* error) {
  Pcm pcm;
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) {
    *error = "mpg123_new failed";
    return pcm;
  }
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO | MPG123_MONO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
    *error = std::string("cannot open: ") + mpg123_strerror(mh);
    mpg123_delete(mh);
    return pcm;
  }
  int encoding = 0;
  mpg123_getformat(mh, &pcm.rate, &pcm.channels, &encoding);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t got = 0;
    int rc = mpg123_read(mh, buffer.data(), buffer.size(), &got);
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
    for (size_t i = 0; i + 1 < got / 2; i += 2) {
      pcm.left.push_back(s[i] / 32768.0f);
      pcm.right.push_back(s[i + 1] / 32768.0f);
    }
    if (rc == MPG123_DONE) break;
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
      *error = std::string("decode error: ") + mpg123_strerror(mh);
      break;
    }
  }
  mpg123_close(mh);
  mpg123_delete(mh);
  return pcm;
}

Pcm readWav16(const std::vector<unsigned char>& bytes) {
  Pcm pcm;
  if (bytes.size() < sizeof(WavHeader)) return pcm;
  pcm.rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | bytes[27] << 24;
  pcm.channels = bytes[22] | bytes[23] << 8;
  for (std::size_t i = sizeof(WavHeader); i + 3 < bytes.size(); i += 4) {
    pcm.left.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8) / 32768.0f);
    pcm.right.push_back(static_cast<int16_t>(bytes[i + 2] | bytes[i + 3] << 8) / 32768.0f);
  }
  return pcm;
}

double energy(const Pcm& p, double fromMs, double lengthMs) {
  int64_t a = roundToInt64(fromMs * 44.1), b = a + roundToInt64(lengthMs * 44.1);
  double e = 0;
  for (int64_t n = a; n < b && n < static_cast<int64_t>(p.left.size()); ++n) {
    e += static_cast<double>(p.left[n]) * p.left[n] + static_cast<double>(p.right[n]) * p.right[n];
  }
  return e;
}

// The two builds come from ctest's set-up step when it ran one (VIREOLUX_SOUNDTRACK_DIR holds a.mp3,
// a.wav, b.mp3 and b.wav), so the test processes share them; run alone, the binary builds them itself.
class Soundtrack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    error_ = new std::string();
    const char* shared = std::getenv("VIREOLUX_SOUNDTRACK_DIR");
    if (shared && std::ifstream(std::string(shared) + "/b.wav").good()) {
      prefix_ = new std::string(std::string(shared) + "/");
      built_ = true;
    } else {
      dir_ = new TempWorkingDir();
      prefix_ = new std::string();
      built_ = buildSoundtrack(VIREOLUX_MUSIC_DIR, "a.mp3", "a.wav", error_) &&
               buildSoundtrack(VIREOLUX_MUSIC_DIR, "b.mp3", "b.wav", error_);
    }
    if (!built_) return;
    mp3_ = new Pcm(decodeMp3(path("a.mp3"), error_));
    wav_ = new Pcm(readWav16(readBytes(path("a.wav"))));
  }
  static void TearDownTestSuite() {
    delete mp3_;
    delete wav_;
    delete error_;
    delete prefix_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(built_) << *error_;
    ASSERT_TRUE(error_->empty()) << *error_;
  }
  static std::string path(const char* name) { return *prefix_ + name; }

  static TempWorkingDir* dir_;
  static std::string* prefix_;
  static bool built_;
  static std::string* error_;
  static Pcm* mp3_;
  static Pcm* wav_;
};

TempWorkingDir* Soundtrack::dir_ = nullptr;
std::string* Soundtrack::prefix_ = nullptr;
bool Soundtrack::built_ = false;
std::string* Soundtrack::error_ = nullptr;
Pcm* Soundtrack::mp3_ = nullptr;
Pcm* Soundtrack::wav_ = nullptr;

}  // namespace

TEST_F(Soundtrack, TwoBuildsGiveTheSameBytes) {
  std::vector<unsigned char> a = readBytes(path("a.mp3")), b = readBytes(path("b.mp3"));
  ASSERT_GT(a.size(), 4000000u) << "about 192 kbit/s for three minutes";
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(readBytes(path("a.wav")) == readBytes(path("b.wav")));
  // Plain MPEG frames from the first byte: no ID3 tag in front, none (TAG) at the end.
  EXPECT_EQ(a[0], 0xFF);
  EXPECT_EQ(a[1] & 0xE0, 0xE0);
  EXPECT_NE(std::string(a.end() - 128, a.end() - 125), "TAG");
}

TEST_F(Soundtrack, Mp3DecodesToTheWholeShowInStereo) {
  EXPECT_EQ(mp3_->rate, 44100);
  EXPECT_EQ(mp3_->channels, 2);
  EXPECT_GE(mp3_->left.size(), static_cast<std::size_t>(176.5 * 44100));
  EXPECT_EQ(wav_->rate, 44100);
  EXPECT_EQ(wav_->channels, 2);
  EXPECT_GE(wav_->left.size(), static_cast<std::size_t>(176.5 * 44100));
}

TEST_F(Soundtrack, Mp3IsInTimeWithTheShow) {
  // The encoder's delay is taken off in front, so the decoded stream lines up with the WAV (which is
  // the show's own time line): the best match of a second around the blue cube's first flash lies
  // within a millisecond.
  const int64_t at = roundToInt64(143.9 * 44100), span = 44100;
  int bestLag = 0;
  double best = -1e300;
  for (int lag = -2000; lag <= 2000; lag += 1) {
    double c = 0;
    for (int64_t n = at; n < at + span; n += 3) c += static_cast<double>(wav_->left[n]) * mp3_->left[n + lag];
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  EXPECT_LE(std::abs(bestLag), 44) << "decoded stream is off by " << bestLag << " samples";
}

TEST_F(Soundtrack, LoudnessAndPeaksInRange) {
  const int64_t n = static_cast<int64_t>(mp3_->left.size());
  double lufs = integratedLoudness(mp3_->left.data(), mp3_->right.data(), n, 44100);
  double peak = truePeakDb(mp3_->left.data(), mp3_->right.data(), n);
  EXPECT_NEAR(lufs, -14.0, 1.0);
  EXPECT_LT(peak, -1.0);
  // The WAV: nothing at full scale, no DC.
  double sum[2] = {0, 0};
  for (std::size_t i = 0; i < wav_->left.size(); ++i) {
    ASSERT_LT(std::abs(wav_->left[i]), 0.999f) << i;
    ASSERT_LT(std::abs(wav_->right[i]), 0.999f) << i;
    sum[0] += wav_->left[i];
    sum[1] += wav_->right[i];
  }
  EXPECT_LT(std::abs(sum[0] / wav_->left.size()), 1e-3);
  EXPECT_LT(std::abs(sum[1] / wav_->right.size()), 1e-3);
}

TEST_F(Soundtrack, SilentWhenTheShowEnds) {
  for (std::size_t i = static_cast<std::size_t>(175.9 * 44100); i < wav_->left.size(); ++i) {
    ASSERT_EQ(wav_->left[i], 0.0f) << i;
    ASSERT_EQ(wav_->right[i], 0.0f) << i;
  }
  double e = energy(*mp3_, 175950, 500);
  EXPECT_LT(e / (0.5 * 44100 * 2), 1e-7) << "decoded tail below -70 dBFS";
  // Still music right before the fade.
  EXPECT_GT(energy(*wav_, 168000, 1000) / (44100 * 2), 1e-3);
}

TEST_F(Soundtrack, BlueCubeAccentsStandOut) {
  // The scene flashes at 2764 + k x 2664 ms; each flash must be clearly louder (5 dB in its first
  // 120 ms) than any other beat of its bar.
  for (int k = 53; k <= 60; ++k) {
    double t = 2764.0 + k * 2664.0;
    double accent = energy(*wav_, t, 120);
    double others = 0;
    for (int beat = 1; beat < 4; ++beat) others = std::max(others, energy(*wav_, t + beat * 666.0, 120));
    EXPECT_GT(accent, 3.16 * others) << "flash at " << t << " ms: " << 10 * std::log10(accent / others) << " dB";
  }
}

TEST(ShippedScore, EveryCutAndEveryFlashIsADownbeat) {
  Score score;
  std::string error;
  ASSERT_TRUE(loadScore(VIREOLUX_MUSIC_DIR, &score, &error)) << error;
  // Scene changes of the show, in milliseconds; each opens a section of the score, on its first
  // beat, within 10 ms (the title's first beat comes after the pick-up that sounds on frame one).
  const double scenes[] = {0, 9375, 26673, 37364, 58679, 80081, 90653, 111961, 122635, 143942, 165213};
  ASSERT_EQ(score.sections.size(), std::size(scenes));
  for (std::size_t i = 0; i < std::size(scenes); ++i) {
    EXPECT_NEAR(score.sections[i].ms, scenes[i], i == 0 ? 100.0 : 10.0) << score.sections[i].name;
  }
  // The blue cube flashes every 2664 ms from 143956 ms, eight times in its scene: each flash within
  // 10 ms of a downbeat (every fourth beat from the section's start), where its accent is written.
  const SectionMark& cube = score.sections[9];
  ASSERT_EQ(cube.name, "bluecube");
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(score.beatToMs(cube.beat + 4 * k), 143956.0 + 2664.0 * k, 10.0) << "flash " << k;
  }
  EXPECT_GT(score.fadeStartMs, 165213.0);
  EXPECT_LE(score.fadeEndMs, 175900.0);
  EXPECT_GE(score.lengthMs, 176500.0);
}
