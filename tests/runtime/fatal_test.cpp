/*
 * Checks what a fatal stop leaves behind: the exit status, the text in error.txt or on standard
 * error, and the calls that give the desktop back. exitStatusOf runs the stopping call and the
 * test then continues in the same process, so files, globals and the fake's log can be inspected.
 * FatalError writes the report file, while ioFailure names the data file on standard error and
 * ends with the status it is given. Both go through one replaceable teardown function, which the
 * last test swaps and has to put back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "display.h"
#include "fatal.h"
#include "os_fake.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

namespace {

// A file that cannot be opened reads as an empty string, and binary mode keeps the CR LF pairs for
// the exact comparisons.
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

  // This report is shorter than the first, so bytes left over from the earlier one would show at
  // the end.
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

// A report that cannot be written goes to standard error, after the display is down, and the
// process ends with the error's number; no empty or cut-off error.txt stays behind.
TEST_F(FatalErrorTest, UnwritableReportGoesToStandardErrorAfterTheTeardown) {
  struct Case {
    const char* what;
    void (*prepare)();
    int status;
    bool reportLeft;  // something named error.txt that was there before and is not ours to remove
  };
  // A directory in the report's place makes opening it fail, and it stays. The link to /dev/full
  // can be opened but writing fails with ENOSPC, so the link is removed as an incomplete report.
  const Case cases[] = {
      {"cannot be created", [] { std::filesystem::create_directory("error.txt"); }, EISDIR, true},
      {"disk full", [] { std::filesystem::create_symlink("/dev/full", "error.txt"); }, ENOSPC, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each row: the directory named error.txt from the first row would
    // otherwise block the link made in the second.
    TempWorkingDir caseDir;
    fakeos::reset();
    displayState = DisplayState{};
    // Set by hand without opening a display, so that the teardown has a mode and a cursor to give
    // back. No hide came before, which is why the cursor counter ends at 1 and not 0.
    displayState.fullscreen = true;
    c.prepare();
    testing::internal::CaptureStderr();
    const int status = exitStatusOf([] { FatalError("kglTexture", "Could not load Texture"); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_NE(err.find("error.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("kglTexture: Could not load Texture"), std::string::npos) << err;
    // symlink_status looks at the link itself and does not follow it to /dev/full, so this asks
    // whether the name error.txt still exists.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("error.txt")), c.reportLeft);
    EXPECT_EQ(fakeos::countCalls("changeDisplaySettings restore"), 1);
    EXPECT_EQ(fakeos::cursorCount(), 1);
  }
}

TEST_F(FatalErrorTest, IoFailureNamesTheFileAndGivesTheDesktopBack) {
  displayState.fullscreen = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitStatusOf([] { ioFailure(kExitFileMissing, "data/flare.hwl: file not found"); }), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("data/flare.hwl"), std::string::npos);
  // An I/O failure reports on standard error alone and creates no report file.
  EXPECT_FALSE(std::filesystem::exists("error.txt"));
  EXPECT_EQ(fakeos::countCalls("changeDisplaySettings restore"), 1);
  EXPECT_EQ(fakeos::cursorCount(), 1);
}

// A teardown that fails in turn: the first report and status stand, and the teardown runs once.
int teardownRuns = 0;

TEST_F(FatalErrorTest, AFailureInsideTheTeardownEndsWithTheFirstStop) {
  struct Case {
    const char* what;
    void (*fail)();
    void (*again)();
    int status;
  };
  const Case cases[] = {
      {"fatal error, then a missing file", [] { FatalError("kglTexture", "Could not load Texture"); },
       [] { ioFailure(kExitFileMissing, "data/x.hwl: file not found"); }, kExitFatalError},
      {"missing file, then a fatal error", [] { ioFailure(kExitFileShort, "data/x.hwl: file is short"); },
       [] { FatalError("kglWinAPI", "Could not create kglWindow!"); }, kExitFileShort},
  };
  // Static, so that the teardown lambda below can call it without a capture.
  static void (*again)() = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first row leaves a report behind, and the second expects that none exists.
    std::filesystem::remove("error.txt");
    teardownRuns = 0;
    again = c.again;
    // The stop in c.fail starts this teardown, which then stops a second time from inside. A count
    // of 1 shows that the nested stop did not start it again, and the status checked is that of
    // c.fail.
    setFatalTeardown([] {
      ++teardownRuns;
      again();
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(exitStatusOf(c.fail), c.status);
    // Ends the capture started above; the text itself is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(teardownRuns, 1);
    // Which report exists depends on the first stop: the second row began as an I/O failure, so
    // its nested FatalError must not create error.txt.
    if (c.status == kExitFatalError) EXPECT_NE(readFile("error.txt").find("kglTexture"), std::string::npos);
    else EXPECT_FALSE(std::filesystem::exists("error.txt"));
  }
  // Without this, later stops in the same process would still run the lambda and fail inside their
  // teardown.
  setFatalTeardown(tearDownDisplay);
  // Afterwards the next stop is a whole one again.
  EXPECT_EQ(exitStatusOf([] { FatalError("FMOD", "File not found"); }), 1);
  EXPECT_NE(readFile("error.txt").find("FMOD"), std::string::npos);
}

}  // namespace
