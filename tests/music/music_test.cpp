#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

TEST(SoundErrorText, CoversTheTableAndEverythingElse) {
  EXPECT_STREQ(soundErrorText(0), "No errors");
  EXPECT_STREQ(soundErrorText(1), "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first");
  EXPECT_STREQ(soundErrorText(18), "Required Mediaplayer codec is not installed");
  EXPECT_STREQ(soundErrorText(19), "Unknown error");
  EXPECT_STREQ(soundErrorText(-1), "Unknown error");
}

}  // namespace
