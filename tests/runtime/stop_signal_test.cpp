#include <gtest/gtest.h>

#include <signal.h>

#include "stop_signal.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

class StopSignalTest : public ::testing::Test {
 protected:
  void SetUp() override { resetStopSignals(); }
  void TearDown() override { resetStopSignals(); }
};

TEST_F(StopSignalTest, EachSignalIsRecordedAndTheProcessCarriesOn) {
  for (int signal : kStopSignals) {
    SCOPED_TRACE(signal);
    resetStopSignals();
    catchStopSignals();
    EXPECT_EQ(stopSignal(), 0);
    raise(signal);
    EXPECT_EQ(stopSignal(), signal);
    // A second one, of another kind, does not replace the first.
    raise(signal == SIGINT ? SIGTERM : SIGINT);
    EXPECT_EQ(stopSignal(), signal);
  }
}

TEST_F(StopSignalTest, ASignalIgnoredAtStartStaysIgnored) {
  signal(SIGHUP, SIG_IGN);  // as under nohup
  catchStopSignals();
  raise(SIGHUP);
  EXPECT_EQ(stopSignal(), 0);
  raise(SIGTERM);
  EXPECT_EQ(stopSignal(), SIGTERM);
}

TEST_F(StopSignalTest, NothingHappensWithoutASignal) {
  catchStopSignals();
  endByStopSignal();
  SUCCEED();
}

// The parent must see the process ended by the signal itself, not an exit status.
TEST_F(StopSignalTest, TheProcessEndsByTheSignalItReceived) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : kStopSignals) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          catchStopSignals();
          raise(signal);
          // Blocked signals are delivered anyway: the end does not depend on the caller's mask.
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          endByStopSignal();
          _exit(0);
        },
        ::testing::KilledBySignal(signal), "");
  }
}

}  // namespace
