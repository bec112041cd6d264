/*
 * Checks that frames handed over through nextBuffer and submit reach a sink in order, and that a
 * failing sink ends the supply of buffers. A test fills the buffer it was given, submits it and
 * asks for the next, while the sink takes 2 ms per frame. The frame's number travels in its first
 * byte, so the sink's list can be compared with what was submitted. That list is read after
 * finish, when no more writes are due.
 */
#include "frame_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Notes each frame's number (its first byte) and buffer; slow, so that the renderer runs ahead
// and has to wait for buffers; fails from frame `failAt` on.
class SlowSink : public FrameSink {
 public:
  explicit SlowSink(size_t failAt = SIZE_MAX) : failAt_(failAt) {}
  bool write(const uint8_t* rgb, int, int) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (frames.size() >= failAt_) {
      error_ = "ffmpeg stopped taking frames";
      return false;
    }
    frames.push_back(rgb[0]);
    buffers.insert(rgb);
    return true;
  }
  bool close(std::string&) override { return true; }
  void abort() override {}
  std::vector<int> frames;
  std::set<const uint8_t*> buffers;

 private:
  size_t failAt_;
};

TEST(FrameWriter, WritesEveryFrameInOrderFromAFewReusedBuffers) {
  SlowSink sink;
  std::vector<int> submitted;
  {
    FrameWriter writer(sink, 8, 4, 3);
    for (int k = 0; k < 40; ++k) {
      uint8_t* buffer = writer.nextBuffer();
      ASSERT_NE(buffer, nullptr);
      buffer[0] = static_cast<uint8_t>(k);
      buffer[8 * 4 * 3 - 1] = 1;  // the whole frame is there
      writer.submit();
      submitted.push_back(k);
    }
    EXPECT_TRUE(writer.finish());
  }
  EXPECT_EQ(sink.frames, submitted);
  EXPECT_LE(sink.buffers.size(), 3u);
}

TEST(FrameWriter, AFailedWriteStopsTheFramesAfterIt) {
  SlowSink sink(5);
  FrameWriter writer(sink, 8, 4, 2);
  int handed = 0;
  // Frames queued before the failure is noticed may push handed past 5, so only the sink's list, 0
  // to 4, is exact.
  while (uint8_t* buffer = writer.nextBuffer()) {
    buffer[0] = static_cast<uint8_t>(handed++);
    writer.submit();
    ASSERT_LT(handed, 100) << "the writer never reported its failure";
  }
  EXPECT_TRUE(writer.failed());
  EXPECT_FALSE(writer.finish());
  EXPECT_EQ(sink.frames, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(sink.error(), "ffmpeg stopped taking frames");
}

}  // namespace
