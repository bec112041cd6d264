#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "fsound.h"
#include "music.h"
#include "os_fake.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

namespace {

// One second of a 440 Hz sine as an MP3 at the given rate and channel count.
void writeSineMp3(const char* name, int rate, int channels) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 128);
  lame_set_bWriteVbrTag(lame, 0);
  ASSERT_GE(lame_init_params(lame), 0);
  std::vector<short> pcm(static_cast<size_t>(rate));
  for (int i = 0; i < rate; ++i) pcm[i] = static_cast<short>(12000 * std::sin(2 * M_PI * 440.0 * i / rate));
  std::vector<unsigned char> mp3(2 * pcm.size() + 8192);
  int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), rate, mp3.data(), static_cast<int>(mp3.size()));
  n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
  lame_close(lame);
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<char*>(mp3.data()), n);
}

std::string report() {
  std::ifstream in("error.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    writeSineMp3("song.mp3", 44100, 2);
    std::ofstream("notes.mp3") << "these are not sound frames\n";
    fsoundTrace(&calls);
  }
  void TearDown() override {
    fsoundTrace(nullptr);
    FSOUND_Close();  // a fatal stop leaves the library open, as the process end would close it
    os::clearFaults();
  }
  TempWorkingDir dir;
  std::vector<std::string> calls;
};

TEST_F(MusicTest, MakesTheSameCallsWithMusicOnAndOff) {
  for (bool music : {true, false}) {
    SCOPED_TRACE(music ? "music on" : "music off");
    calls.clear();
    startMusic("song.mp3", music);
    stopMusic();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         music ? "FSOUND_SetOutput 1" : "FSOUND_SetOutput 0", "FSOUND_SetDriver 0",
                         "FSOUND_Init 44100 16 0", "FSOUND_Stream_SetBufferSize 800",
                         "FSOUND_Stream_OpenFile song.mp3 43 0", "FSOUND_Stream_Play -1",
                         "FSOUND_Stream_Close", "FSOUND_Close"}));
  }
}

TEST_F(MusicTest, SilentOutputStillPlaysTheStreamInRealTime) {
  startMusic("song.mp3", false);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const int64_t played = fsoundStreamPositionMs(musicStream());
  stopMusic();
  EXPECT_GT(played, 100);
  EXPECT_LT(played, 1200);
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The disk driver writes every sample it is handed to a file: with music on that is the tune, and
// with music off, even when the environment names that driver, nothing but zeros (or no file).
TEST_F(MusicTest, SilentOutputIsSilentWhateverDriverTheEnvironmentNames) {
  for (bool music : {true, false}) {
    SCOPED_TRACE(music ? "music on" : "music off");
    const char* file = music ? "audible.raw" : "silent.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv output("SDL_DISKAUDIOFILE", file);
    startMusic("song.mp3", music);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopMusic();
    std::ifstream in(file, std::ios::binary);
    const std::string samples{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto loud = std::count_if(samples.begin(), samples.end(), [](char c) { return c != 0; });
    if (music) {
      EXPECT_GT(loud, 10000) << samples.size() << " bytes written";
    } else {
      EXPECT_EQ(loud, 0) << "of " << samples.size() << " bytes";
    }
  }
}

TEST_F(MusicTest, EveryFailureIsAFatalReportWithTheLibrarysText) {
  struct Case {
    const char* file;
    bool music;
    os::Op fault;
    bool inject;
    const char* text;
  };
  const Case cases[] = {
      {"missing.mp3", true, os::Op::Count, false, "File not found"},
      {"missing.mp3", false, os::Op::Count, false, "File not found"},
      {"notes.mp3", false, os::Op::Count, false, "Unknown file format"},
      {"song.mp3", true, os::Op::AudioDevice, true, "Error initializing output device"},
      {"song.mp3", false, os::Op::AudioChannel, true, "Failed to allocate a new channel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    os::clearFaults();
    if (c.inject) os::setFault(c.fault, true);
    EXPECT_EQ(exitStatusOf([&] { startMusic(c.file, c.music); }), 1);
    EXPECT_EQ(report(), std::string("Sorry, but the following module had something to say:\r\n\r\nFMOD\r\n") +
                            c.text + "\r\n");
    EXPECT_EQ(calls.back(), "FSOUND_GetError");
    FSOUND_Close();
  }
}

// Only a regular file is a soundtrack: a FIFO would block the decoder's open for good (the alarm
// ends a run that hangs), and a folder is not a file.
TEST_F(MusicTest, AnythingButARegularFileIsNotFound) {
  ASSERT_EQ(mkfifo("fifo.mp3", 0600), 0);
  ASSERT_EQ(mkdir("folder.mp3", 0700), 0);
  for (const char* file : {"fifo.mp3", "folder.mp3"}) {
    SCOPED_TRACE(file);
    alarm(10);
    EXPECT_EQ(exitStatusOf([&] { startMusic(file, false); }), 1);
    alarm(0);
    EXPECT_EQ(report(), "Sorry, but the following module had something to say:\r\n\r\nFMOD\r\n"
                        "File not found\r\n");
    FSOUND_Close();
  }
}

TEST_F(MusicTest, StreamsAtOtherRatesAndInMonoKeepTheirPitch) {
  writeSineMp3("mono22k.mp3", 22050, 1);
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile("mono22k.mp3", 43, 0);
  ASSERT_NE(stream, nullptr);
  std::vector<int16_t> pcm(2 * 44100);
  const int frames = fsoundStreamRead(stream, pcm.data(), 44100);
  FSOUND_Stream_Close(stream);
  EXPECT_GT(frames, 40000);  // one second at the output's rate, give or take the codec's padding
  // Upward crossings with hysteresis, so that codec noise around zero does not count.
  int periods = 0, first = -1, last = -1;
  bool high = true;
  for (int i = 0; i < frames; ++i) {
    const int v = pcm[2 * i];
    if (high && v < -3000) high = false;
    if (!high && v > 3000) {
      high = true;
      if (first < 0) first = i;
      else ++periods;
      last = i;
    }
  }
  ASSERT_GT(periods, 100);
  EXPECT_NEAR(periods * 44100.0 / (last - first), 440, 2);
  EXPECT_EQ(pcm[2 * 1000], pcm[2 * 1000 + 1]);         // mono on both sides
}

// The soundtrack the show plays, from the built data folder.
std::string soundtrack() {
  const char* data = std::getenv("DATA_DIR");
  return std::string(data ? data : "data") + "/ostravel.mp3";
}

// Every sample frame of the soundtrack, read from the start once (stereo, interleaved).
const std::vector<int16_t>& wholeSoundtrack() {
  static std::vector<int16_t> pcm;
  if (pcm.empty()) {
    const bool wasOpen = FSOUND_Init(44100, 16, 0);
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(soundtrack().c_str(), 43, 0);
    if (!stream) return pcm;
    std::vector<int16_t> chunk(2 * 65536);
    while (const int frames = fsoundStreamRead(stream, chunk.data(), 65536))
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + 2 * frames);
    FSOUND_Stream_Close(stream);
    if (wasOpen) FSOUND_Close();
  }
  return pcm;
}

class MusicSeekTest : public MusicTest {
 protected:
  void SetUp() override {
    MusicTest::SetUp();
    ASSERT_GT(wholeSoundtrack().size(), 2u * 44100 * 60) << soundtrack();
  }
  static int64_t totalFrames() { return static_cast<int64_t>(wholeSoundtrack().size() / 2); }
  // The frames a read from the start gives at `frame`: `frames` of them or up to the end.
  static std::vector<int16_t> expected(int64_t frame, int64_t frames) {
    const auto& all = wholeSoundtrack();
    const int64_t end = std::min(totalFrames(), frame + frames);
    return {all.begin() + 2 * frame, all.begin() + 2 * end};
  }
};

TEST_F(MusicSeekTest, ASeekReadsExactlyWhatAReadFromTheStartGivesThere) {
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(soundtrack().c_str(), 43, 0);
  ASSERT_NE(stream, nullptr);
  std::vector<int16_t> lead(2 * 5000);
  ASSERT_EQ(fsoundStreamRead(stream, lead.data(), 5000), 5000);  // decoded ahead, then dropped
  EXPECT_EQ(fsoundStreamLength(stream), totalFrames());
  const int64_t last = totalFrames() - 44100;
  struct Case {
    int64_t to, landsOn;
  };
  const Case cases[] = {
      {3'000'017, 3'000'017},  // forwards, mid-frame
      {0, 0},
      {1, 1},
      {last, last},  // the last second
      {1'234'567, 1'234'567},  // backwards
      {totalFrames(), totalFrames()},
      {totalFrames() + 99'999, totalFrames()},  // past the end: at the end
      {-5, 0},
  };
  std::vector<int16_t> got(2 * 44100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(fsoundStreamSeek(stream, c.to), c.landsOn);
    const int frames = fsoundStreamRead(stream, got.data(), 44100);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 2 * frames), expected(c.landsOn, 44100));
  }
  FSOUND_Stream_Close(stream);
}

TEST_F(MusicTest, ControlsDoNothingWithoutMusic) {
  seekMusic(1000);
  pauseMusic(true);
  muteMusic(true);
  EXPECT_EQ(musicPositionMs(), -1);
  EXPECT_EQ(fsoundStreamSeek(nullptr, 10), -1);
  EXPECT_EQ(fsoundStreamHeardFrame(nullptr), -1);
  startMusic("song.mp3", false);
  stopMusic();
  EXPECT_EQ(musicPositionMs(), -1);
}

// A seek to a millisecond goes to the first frame at or after its start (ms * 44.1): on the very
// frame where the ms starts on one, one frame on otherwise. A frame more or less reads back as the
// same ms, so the frames are compared.
TEST_F(MusicSeekTest, ASeekToAMillisecondLandsOnItsFirstFrame) {
  struct Case {
    int32_t ms;
    int64_t frame;
  };
  const int32_t lengthMs = static_cast<int32_t>(totalFrames() * 1000 / 44100);
  const Case cases[] = {
      {0, 0},
      {1, 45},                  // 44.1
      {10, 441},                // a ms that starts on a frame
      {999, 44'056},            // 44 055.9
      {1'000, 44'100},
      {40'000, 1'764'000},
      {50'003, 2'205'133},      // 2 205 132.3
      {120'001, 5'292'045},     // 5 292 044.1
      {-7, 0},
      {lengthMs + 5'000, totalFrames()},
  };
  startMusic(soundtrack().c_str(), false);
  pauseMusic(true);  // the heard frame stands where the seek put it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    seekMusic(c.ms);
    EXPECT_EQ(fsoundStreamHeardFrame(musicStream()), c.frame);
  }
  stopMusic();
}

// The position heard follows the clock from where a seek put it, stops at the end, and stands
// still while paused. The new sound starts with the output's next buffer (1024 frames, 23 ms).
TEST_F(MusicSeekTest, ThePositionFollowsTheClockFromASeekAndStandsWhilePaused) {
  using Clock = std::chrono::steady_clock;
  const int32_t length = static_cast<int32_t>(totalFrames() * 1000 / 44100);
  startMusic(soundtrack().c_str(), false);
  for (int32_t target : {90'000, 1'000, 0, length - 200}) {
    SCOPED_TRACE(target);
    seekMusic(target);
    const Clock::time_point sought = Clock::now();
    const int32_t at = musicPositionMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int32_t after = musicPositionMs();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sought).count();
    EXPECT_GE(at, target);
    EXPECT_LE(at, target + 30);
    const int64_t expected = std::min<int64_t>(length, target + elapsed);
    EXPECT_LE(after, expected + 2);  // never ahead of the clock
    // Behind it by up to a buffer, and more only where a busy machine has the output take its
    // buffers late (65 ms seen under the sanitizers at a load of 11).
    EXPECT_GE(after, expected - 150);
  }
  pauseMusic(true);
  seekMusic(40'000);
  EXPECT_EQ(musicPositionMs(), 40'000);  // a seek reads back as the ms it went to
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  seekMusic(50'003);
  EXPECT_EQ(musicPositionMs(), 50'003);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(musicPositionMs(), 50'003);
  EXPECT_EQ(fsoundStreamHeardFrame(musicStream()), 2'205'133);
  muteMusic(true);  // muted, it plays on
  pauseMusic(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(musicPositionMs(), 50'003 + 200);
  EXPECT_LT(musicPositionMs(), 50'003 + 400);
  stopMusic();
}

// What the output is handed, written by SDL's disk driver: the soundtrack from the seek's frame
// on, silence while paused or muted, and after a pause the sound goes on with the frame after the
// last one it had.
TEST_F(MusicSeekTest, TheOutputGetsTheSoundOfTheNewPositionAndSilenceWhilePausedOrMuted) {
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", "out.raw");
  const int64_t start = 60 * 44100, target = 5'292'045;  // the first frame in ms 120 001 (44.1 frames a ms)
  startMusic(soundtrack().c_str(), true);
  seekMusic(60'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pauseMusic(true);
  const int64_t stopped = fsoundStreamHeardFrame(musicStream());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pauseMusic(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pauseMusic(true);
  seekMusic(120'001);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pauseMusic(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  muteMusic(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stopMusic();

  std::ifstream in("out.raw", std::ios::binary);
  std::vector<int16_t> out;
  int16_t sample;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) out.push_back(sample);
  const auto& all = wholeSoundtrack();
  const int64_t written = static_cast<int64_t>(out.size() / 2);
  const auto silent = [](const std::vector<int16_t>& pcm, int64_t f) { return pcm[2 * f] == 0 && pcm[2 * f + 1] == 0; };
  struct Match {
    int64_t at, frames;
  };
  // From output frame `i`: skips silence, then counts the frames that equal the soundtrack's
  // from `frame` on (past the soundtrack's own silent frames there).
  const auto follow = [&](int64_t i, int64_t frame) {
    while (i < written && silent(out, i)) ++i;
    while (frame < totalFrames() && silent(all, frame)) ++frame;
    Match m{i, 0};
    while (i + m.frames < written && frame + m.frames < totalFrames() &&
           out[2 * (i + m.frames)] == all[2 * (frame + m.frames)] &&
           out[2 * (i + m.frames) + 1] == all[2 * (frame + m.frames) + 1])
      ++m.frames;
    return m;
  };
  // Before the first seek the output may have had the start of the soundtrack.
  const auto first = std::search(out.begin(), out.end(), all.begin() + 2 * start, all.begin() + 2 * (start + 1024));
  ASSERT_NE(first, out.end());
  ASSERT_EQ((first - out.begin()) % 2, 0);
  const Match played{(first - out.begin()) / 2, follow((first - out.begin()) / 2, start).frames};
  EXPECT_GE(played.frames, 4410);
  // The output plays out every buffer it was given, so the sound stopped after the last frame it
  // got before the pause, the position stood there, and the first frame after the pause is the
  // next one: not one again, none left out.
  const int64_t next = start + played.frames;
  EXPECT_EQ(stopped, next) << "the position while paused";
  const Match resumed = follow(played.at + played.frames, next);
  EXPECT_GE(resumed.at - (played.at + played.frames), 2 * 1024) << "silence while paused";
  EXPECT_GE(resumed.frames, 4410) << "the sound goes on after the last frame before the pause";
  const Match sought = follow(resumed.at + resumed.frames, target);
  EXPECT_GE(sought.frames, 4410) << "after the seek, the sound of the new position and nothing else";
  int64_t muted = 0;
  for (int64_t f = sought.at + sought.frames; f < written; ++f) muted += silent(out, f);
  EXPECT_EQ(muted, written - (sought.at + sought.frames)) << "silence while muted";
  EXPECT_GE(muted, 2 * 1024);
}

TEST(SoundErrorText, CoversTheTableAndEverythingElse) {
  EXPECT_STREQ(soundErrorText(0), "No errors");
  EXPECT_STREQ(soundErrorText(1), "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first");
  EXPECT_STREQ(soundErrorText(18), "Required Mediaplayer codec is not installed");
  EXPECT_STREQ(soundErrorText(19), "Unknown error");
  EXPECT_STREQ(soundErrorText(-1), "Unknown error");
}

}  // namespace
