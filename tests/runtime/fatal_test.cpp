#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "display.h"
#include "fatal.h"
#include "os_fake.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

namespace {

std::string readFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FatalErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    displayState = DisplayState{};
  }
  TempWorkingDir dir;
};

TEST_F(FatalErrorTest, WritesFourCrLfLinesAndEachReportReplacesTheLast) {
  EXPECT_EQ(exitStatusOf([] { FatalError("kglParticle", "Too many Particles initialized"); }), 1);
  EXPECT_EQ(readFile("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\nkglParticle\r\n"
            "Too many Particles initialized\r\n");

  EXPECT_EQ(exitStatusOf([] { FatalError("FMOD", "File not found"); }), 1);
  EXPECT_EQ(readFile("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\nFMOD\r\nFile not found\r\n");
}

TEST_F(FatalErrorTest, BeforeAnyDisplayOnlyReleasesEmptyHandles) {
  EXPECT_EQ(exitStatusOf([] { FatalError("Startup Dialog", "Can`t create startup dialog"); }), 1);
  EXPECT_FALSE(fakeos::called("changeDisplaySettings"));
  EXPECT_FALSE(fakeos::called("showCursor"));
  EXPECT_EQ(fakeos::cursorCount(), 0);
}

TEST_F(FatalErrorTest, UnwritableReportEndsWithAnIoErrorAndNoTeardown) {
  std::filesystem::create_directory("error.txt");  // fopen fails even for root
  displayState.fullscreen = true;
  testing::internal::CaptureStderr();
  const int status = exitStatusOf([] { FatalError("kglTexture", "Could not load Texture"); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, EISDIR);
  EXPECT_NE(err.find("error.txt"), std::string::npos) << err;
  EXPECT_NE(err.find("Could not load Texture"), std::string::npos) << err;
  EXPECT_TRUE(fakeos::calls().empty());
}

TEST_F(FatalErrorTest, IoFailureNamesTheFileAndGivesTheDesktopBack) {
  displayState.fullscreen = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitStatusOf([] { ioFailure(kExitFileMissing, "data/flare.hwl: file not found"); }), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("data/flare.hwl"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("error.txt"));
  EXPECT_EQ(fakeos::countCalls("changeDisplaySettings restore"), 1);
  EXPECT_EQ(fakeos::cursorCount(), 1);
}

}  // namespace
